// What the content checker rejects in levels with locations, navigation, actions and a mentor:
// each problem names its file and node.
#include <gtest/gtest.h>

#include "engine/content/check.h"
#include "game/logic/actions/level_checks.h"
#include "tests/game/locations/level_fixture.h"

namespace keyhole::testing {
namespace {

// A bare component object with no comma around it, so that Object can put it first in a component
// list.
std::string Sprite() {
  return R"({ "type": "Sprite", "fields": { "width": 40, "height": 40 } })";
}
// The id doubles as the name, so one word serves both for references from other JSON, such as the
// group member "key", and for messages that name the node.
std::string Object(const std::string& id) {
  return R"({ "id": ")" + id + R"(", "name": ")" + id + R"(", "components": [ )" + Sprite() +
         R"(, { "type": "GameplayObject", "fields": {} } ] })";
}
// The optional parts are pasted in as they are. `extra` follows the GameLocation component and so
// must begin with its own comma, while `children` fills an array by itself and must not. `fields`
// may be empty, which gives a plain location that is neither root, last nor popup.
std::string Loc(const std::string& id, const std::string& fields, const std::string& extra = "",
                const std::string& children = "") {
  return R"({ "id": ")" + id + R"(", "name": ")" + id +
         R"(", "components": [ { "type": "GameLocation", "fields": { )" + fields + " } }" + extra +
         R"( ], "children": [ )" + children + " ] }";
}
// Both arguments are comma-separated array elements. Left empty, `assets` still gives a valid
// empty array.
std::string Scene(const std::string& nodes, const std::string& assets = "") {
  return R"({ "nodes": [ )" + nodes + R"( ], "assets": [ )" + assets + " ] }";
}
// One field without braces or commas, so a case that needs more fields joins them with ", ". It is
// a plain C string: wrap it in std::string before adding a literal, since two character pointers
// cannot be added.
const char* kRoot = R"("_isRoot": true)";

// These tests fill an engine::Scene of their own instead of calling Load, because Load reports a
// failed load as a test failure and then starts the level.
class ContentChecks : public LevelTest {};

// Problems that a single object shows: the file does not load, and the message says why.
TEST_F(ContentChecks, ObjectsWithAuthoringMistakesAreRejected) {
  // Each pair holds a scene text and a piece of the message it must cause. Apart from the mistake
  // under test, a text should stay valid: the group case, for example, defines the group "pair"
  // and a working manager, so that only the unknown name "trio" can be to blame.
  const std::pair<std::string, std::string> cases[] = {
      {Scene(R"({ "id": "a", "name": "A", "components": [ { "type": "GameLocation", "fields": {} },
            { "type": "Location", "fields": {} } ] })"),
       "node 'A' has both GameLocation and Location, which must not share a node"},
      {Scene(Loc("a", kRoot, "", Loc("b", ""))),
       "location b lies inside location a but is not a popup"},
      {Scene(
           Loc("a", R"("_isRoot": true, "operationsList": [
            { "locationEvent": "LeaveLocation", "locationAction": "go" } ])"),
           R"({ "id": "go", "type": "SwitchLocationAction", "fields": { "LocationToSwitch": "a" } })"),
       "operationsList[0]: a LeaveLocation operation must not switch location"},
      {Scene(Loc("a", kRoot, R"(, { "type": "LocationTransitionController", "fields": {
            "useLeftButton": true, "leftButtonTransition": "plain" } })") +
             R"(, { "id": "plain", "name": "Plain" })"),
       "the transition target Plain has no GameLocation"},
      {Scene(R"({ "id": "b", "name": "Button", "components": [
            { "type": "UIChangeLocationButtonController", "fields": {} } ] })"),
       "a navigation button needs a sprite"},
      {Scene(
           R"({ "id": "m", "name": "Mentor", "components": [ { "type": "MentorController", "fields": {} } ] })"),
       "the mentor's node must be tagged MentorPanel"},
      {Scene(R"({ "id": "m", "name": "Mentor", "tag": "MentorPanel", "active": false,
            "components": [ { "type": "MentorController", "fields": {} } ] })"),
       "the mentor's node must be active in the file"},
      {Scene(Object("key"), R"({ "id": "hide", "type": "HideAction", "fields": {} })"),
       "ActionObject: no target is set"},
      {Scene(Object("key"),
             R"({ "id": "move", "type": "ChangeGameplayObjectPositionToAction", "fields": {} })"),
       "missing required field 'ActionObject'"},
      {Scene(Object("key") + R"(, { "id": "g", "name": "Groups", "components": [
            { "type": "GroupManager", "fields": { "groupsList": [ { "groupName": "pair", "members": [ "key" ] } ] } } ] })",
             R"({ "id": "hide", "type": "HideAction", "fields": {
                 "IsGroupAction": true, "GroupName": "trio", "LevelGroupManager": "g" } })"),
       "GroupName: the group manager has no group 'trio'"},
      {Scene(Object("key"), R"({ "id": "hide", "type": "HideAction", "fields": {
                 "IsGroupAction": true, "GroupName": "trio" } })"),
       "LevelGroupManager: a group action needs the level's group manager"},
  };
  // The scene and the diagnostics are made anew for each case, so a message left by one case
  // cannot satisfy the next.
  for (const auto& [text, problem] : cases) {
    engine::Scene scene("Bad");
    engine::content::Diagnostics diagnostics;
    // The cases have no titles, so the expected message is printed to show which one loaded by
    // mistake.
    EXPECT_FALSE(engine::content::LoadSceneText(text, "Scenes/Bad.json", scene, diagnostics))
        << problem;
    // The search is for a substring, so further problems in the same text do not fail the case.
    // The level test below is stricter and compares whole lists.
    std::string summary = diagnostics.Summary();
    EXPECT_NE(summary.find(problem), std::string::npos) << summary;
    EXPECT_NE(summary.find("Scenes/Bad.json"), std::string::npos) << summary;
  }
}

// Problems of the whole level: the file loads, the level check names them.
TEST_F(ContentChecks, LevelsWithConflictingLocationsOrSwitchCyclesAreRejected) {
  // Builds the asset that an operation refers to by `id`; `to` is the id of the location to switch
  // to. The id must equal the `action` given to enter().
  auto go = [](const std::string& id, const std::string& to) {
    return R"({ "id": ")" + id +
           R"(", "type": "SwitchLocationAction", "fields": { "LocationToSwitch": ")" + to +
           R"(" } })";
  };
  // Gives a whole operationsList field, so it can be used once per location and is joined to other
  // fields with a comma. `once` decides whether a ring of switches is endless or runs out.
  auto enter = [](const std::string& action, bool once = false) {
    return R"("operationsList": [ { "locationEvent": "EnterLocation", "onlyOnce": )" +
           std::string(once ? "true" : "false") + R"(, "locationAction": ")" + action + R"(" } ])";
  };
  // Each mentor is tagged MentorPanel and not switched off, so each passes the checks made on
  // loading. Only a look at the whole level can find that there are two.
  std::string mentor =
      R"({ "id": "m1", "name": "Mentor1", "tag": "MentorPanel", "components": [ { "type": "MentorController", "fields": {} } ] },
      { "id": "m2", "name": "Mentor2", "tag": "MentorPanel", "components": [ { "type": "MentorController", "fields": {} } ] })";
  // The lists hold full messages in the order the check reports them. The ring a, b, c is named
  // with its start repeated at the end. The ring of a and b made of once-only switches expects an
  // empty list, because each switch runs a single time and the ring comes to an end.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {Scene(Loc("a", "") + ", " + Loc("b", "")), {"no location is the root (_isRoot)"}},
      {Scene(Loc("a", kRoot) + ", " + Loc("b", R"("_isRoot": true, "_isLast": true)") + ", " +
             Loc("c", R"("_isLast": true)")),
       {"several root locations: a, b", "several locations flagged last: b, c"}},
      {Scene(Loc("a", kRoot) + ", " + Loc("b", "") + R"(, { "id": "lm", "name": "LocationManager",
            "components": [ { "type": "LocationManager", "fields": { "Locations": [ "a", "a" ] } } ] })"),
       {"Locations: location a is listed 2 times", "Locations: location b is missing"}},
      {Scene(Loc("a", std::string(kRoot) + ", " + enter("to-b")) + ", " + Loc("b", enter("to-c")) +
                 ", " + Loc("c", enter("to-a")),
             go("to-b", "b") + ", " + go("to-c", "c") + ", " + go("to-a", "a")),
       {"EnterLocation switches go round without end: a -> b -> c -> a"}},
      {Scene(Loc("a", std::string(kRoot) + ", " + enter("to-b", true)) + ", " +
                 Loc("b", enter("to-a", true)),
             go("to-b", "b") + ", " + go("to-a", "a")),
       {}},
      {Scene(Loc("a", kRoot) + ", " + mentor), {"more than one mentor: Mentor1, Mentor2"}},
  };
  for (const auto& [text, problems] : cases) {
    engine::Scene scene("Level");
    engine::content::Diagnostics diagnostics;
    // A failed load ends the test here, since the level check would otherwise judge a scene that
    // is only partly built.
    ASSERT_TRUE(engine::content::LoadSceneText(text, "Scenes/Level.json", scene, diagnostics))
        << diagnostics.Summary();
    // The check takes plain pointers while the scene keeps ownership of the nodes, so `scene` must
    // outlive `roots`.
    std::vector<const engine::Node*> roots;
    for (const auto& root : scene.roots())
      roots.push_back(root.get());
    std::vector<std::string> messages;
    for (const LevelProblem& problem : CheckLevelScene(roots))
      messages.push_back(problem.message);
    // Comparing whole vectors pins order and number as well as wording. An unexpected extra
    // message fails too, which is what gives the case with the empty list its meaning.
    EXPECT_EQ(messages, problems);
  }
}

TEST_F(ContentChecks, TheCheckerReportsUnknownSoundsTextKeysAndLevelProblems) {
  TempDir content;
  // The table knows only "hello", so the message action's "helo" below is a key that cannot be
  // found. No sound file is written at all, which makes "boom" missing.
  WriteFile(content.path() / "Resources" / "Localization.csv", "KEY,English\nhello,Hello\n");
  WriteFile(content.path() / "Scenes" / "Level.json",
            Scene(Loc("a", kRoot),
                  R"({ "id": "s", "type": "PlaySoundAction", "fields": { "audioName": "boom" } },
              { "id": "m", "type": "ShowMessageAction", "fields": { "MessageKey": "helo" } })"));
  // Both locations are roots, which is a fault of the level and not of a single node. The problem
  // is reported on b, the second of the two.
  WriteFile(content.path() / "Scenes" / "Twins.json",
            Scene(Loc("a", kRoot) + ", " + Loc("b", kRoot)));
  // The checker gets the folder above Resources and Scenes, and its messages give paths relative
  // to that folder, as in "Scenes/Twins.json".
  engine::content::CheckReport report = engine::content::CheckContent(content.path());
  std::string summary = report.problems.Summary();
  EXPECT_NE(summary.find("missing sound 'boom'"), std::string::npos) << summary;
  EXPECT_NE(summary.find("missing localisation key 'helo'"), std::string::npos) << summary;
  // The level checks run on scene files and name the node.
  EXPECT_NE(summary.find("Scenes/Twins.json: b: several root locations: a, b"), std::string::npos)
      << summary;
}

}  // namespace
}  // namespace keyhole::testing
