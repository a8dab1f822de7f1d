// What the content checker says about minigames: one level with a minigame of each mechanic
// passes clean, and each row breaks it in one way that the checker must name.
#include <gtest/gtest.h>

#include "engine/content/check.h"
#include "tests/game/minigames/minigame_fixture.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

// Builds a small level as JSON text, writes it into a temporary content folder, runs the content
// checker over it and searches the checker's summary for an expected phrase. Node texts are nested
// into a game, games into a scene, and the level struct keeps every fragment as a separate string
// so that a test row can damage one and leave the rest whole. The edits match exact text, spaces
// and line breaks included, so changing the layout of a builder's output means changing the edits
// that look for it.
std::string PieceText(const std::string& id, const std::string& extra = "", int x = 0) {
  return R"({ "id": ")" + id + R"(", "name": ")" + id + R"(", "transform": { "position": [)" +
         std::to_string(x) + R"(, 0, 0] }, "components": [ { "type": "Sprite", "fields": {} },
         { "type": "BoxCollider", "fields": {} }, { "type": "GameplayObject", "fields": {} })" +
         (extra.empty() ? "" : ", " + extra) + " ] }";
}
// A piece whose tap runs an operation (a press that the ordered panel's rule can count).
std::string Pressable(const std::string& id) {
  // The search text must match what PieceText writes, character for character. If it is not found,
  // replace() gets npos and throws std::out_of_range.
  std::string text = PieceText(id);
  const std::string plain = R"({ "type": "GameplayObject", "fields": {} })";
  text.replace(text.find(plain), plain.size(), R"({ "type": "GameplayObject", "fields": {
      "operationsList": [ { "gameEvent": "SimpleClick", "gameAction": "press" } ] } })");
  return text;
}
// `related` goes into the array as it stands, so the caller passes ids with their quotes, such as
// "t2" in quotes.
std::string Track(const std::string& id, int x, const std::string& related) {
  return R"({ "id": ")" + id + R"(", "name": ")" + id + R"(", "transform": { "position": [)" +
         std::to_string(x) + R"(, 100, 0] }, "components": [ { "type": "Node", "fields": {
         "RelatedNodes": [ )" +
         related + " ] } } ] }";
}
// `rule` is the id of an asset that the scene must also carry; `children` is a ready list of node
// objects with the commas already between them.
std::string Game(const std::string& id, const std::string& rule, const std::string& children) {
  return R"({ "id": ")" + id + R"(", "name": ")" + id +
         R"(", "components": [ { "type": "Minigame", "fields": { "_winRule": ")" + rule +
         R"(" } } ], "children": [ )" + children + " ] }";
}
// All games hang under one root location named Room, which is why the expected messages give paths
// such as Room/dial.
std::string Scene(const std::string& games, const std::string& assets) {
  return R"({ "nodes": [ { "id": "room", "name": "Room", "components": [
      { "type": "GameLocation", "fields": { "_isRoot": true } } ], "children": [ )" +
         games + R"( ] } ], "assets": [ )" + assets + " ] }";
}

const char* kDrag = R"({ "type": "DragComponent", "fields": {} })";
// What stops the slide's block on its mark: an obstacle (layer 8) whose face is 100.5 away.
const char* kSlideStop = R"({ "id": "stop", "name": "stop", "layer": 8,
    "transform": { "position": [120, 0, 0] },
    "components": [ { "type": "BoxCollider", "fields": { "size": [39, 200, 1] } } ] })";
const char* kRotate = R"({ "type": "RotateComponent", "fields": {} })";
// Two components in one string, joined by their own comma; PieceText adds only the comma before
// the first. The row that strips the nTransform therefore has to take this inner comma along.
const char* kOnT1 =
    R"({ "type": "nTransform", "fields": { "_state": "Fixed", "CurrentNode": "t1" } },
       { "type": "NodeDragComponent", "fields": {} })";

// A level with every mechanic: a slide that stops on its mark, a dial, a track, a needle, a
// sequence, an ordered panel whose presses run an operation, and a particle effect of the shipped
// template.
struct Level {
  // The stop's near face is its centre less half its width: 120 - 39 / 2 = 100.5, just past the
  // mark at x 100 that the slide rule names.
  std::string slide = Game("slide", "slide-rule", PieceText("block", kDrag) + ", " + kSlideStop);
  std::string dial = Game("dial", "dial-rule", PieceText("knob", kRotate));
  // The two track nodes link to each other, and the cart starts on t1. Its goal in the track rule,
  // (200, 100), is exactly where t2 stands.
  std::string tracks = Game("tracks", "track-rule",
                            Track("t1", 0, R"("t2")") + ", " + Track("t2", 200, R"("t1")") + ", " +
                                PieceText("cart", kOnT1));
  // The target is the cart of the tracks game, so this reference crosses from one minigame into
  // another.
  std::string needle =
      Game("needle", "needle-rule", PieceText("hand", R"({ "type": "LookAtComponent",
      "fields": { "rotateTarget": "cart" } })"));
  std::string faces =
      Game("faces", "face-rule",
           PieceText("face0", "", -100) + ", " + PieceText("face1", "", 100) + ", " +
               R"({ "id": "drum", "name": "Drum", "components": [
      { "type": "Sequence", "fields": { "sequenceType": "PingPong", "sequenceElements": [
        { "sequenceGameplayObject": "face0", "sequenceIndex": 0 },
        { "sequenceGameplayObject": "face1", "sequenceIndex": 1 } ] } } ] })");
  std::string panel = Game("panel", "panel-rule", Pressable("b1") + ", " + Pressable("b2"));
  std::string slideRule = R"({ "id": "slide-rule", "type": "PositionRule", "fields": {
      "PositionBlocks": [ { "gameplayObject": "block", "deltaDistance": 1.5, "positions": [[100, 0]] } ] } })";
  // -179 and 180 are the two ends of the accepted range, so the intact level also proves that the
  // limits themselves pass.
  std::string dialRule = R"({ "id": "dial-rule", "type": "RotationRule", "fields": {
      "RotationBlocks": [ { "gameplayObject": "knob", "delta": 5, "angles": [90, -179, 180] } ] } })";
  std::string trackRule = R"({ "id": "track-rule", "type": "PositionRule", "fields": {
      "PositionBlocks": [ { "gameplayObject": "cart", "positions": [[200, 100]] } ] } })";
  // No delta is given here, nor a deltaDistance in the track rule; the intact level passing shows
  // that both may be left out.
  std::string needleRule = R"({ "id": "needle-rule", "type": "RotationRule", "fields": {
      "RotationBlocks": [ { "gameplayObject": "hand", "angles": [-90] } ] } })";
  std::string faceRule = R"({ "id": "face-rule", "type": "StateRule", "fields": {
      "StateBlocks": [ { "gameplayObject": "face1" } ] } })";
  std::string panelRule = R"({ "id": "panel-rule", "type": "SequenceStateRule", "fields": {
      "StateBlocks": [ { "gameplayObject": "b1", "isActive": false },
                       { "gameplayObject": "b2", "isActive": false } ] } })";
  // The id is what the gameAction in Pressable refers to.
  std::string press =
      R"({ "id": "press", "type": "TraceAction", "fields": { "Message": "press" } })";
  // The id is lower case on purpose for the edits: a search for "Sparkle" skips it and first hits
  // particleName.
  std::string sparkle = R"({ "id": "sparkle", "type": "StartParticleAction", "fields": {
      "particleName": "Sparkle", "actionObject": "block" } })";

  // Commas are put between the fragments unconditionally, so an edit must leave each one a
  // complete JSON object; an emptied fragment would leave two commas in a row.
  std::string Text() const {
    return Scene(slide + ", " + dial + ", " + tracks + ", " + needle + ", " + faces + ", " + panel,
                 slideRule + ", " + dialRule + ", " + trackRule + ", " + needleRule + ", " +
                     faceRule + ", " + panelRule + ", " + press + ", " + sparkle);
  }
};

// Changes the first match only. ASSERT_NE needs a void function and leaves just this one, so after
// a failed search the row still goes on, with its level unedited.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

class MinigameChecks : public MinigameTest {
 protected:
  // Returns the problems as text, empty when there are none. The particle template is written
  // beside the level because the sparkle action names it; without it even the intact level would
  // be reported.
  std::string Check(const Level& level) {
    TempDir content;
    WriteFile(content.path() / "Scenes" / "Level.json", level.Text());
    WriteFile(content.path() / "Resources" / "Particles" / "Sparkle.json",
              R"({ "nodes": [ { "name": "Sparkle" } ] })");
    return engine::content::CheckContent(content.path()).problems.Summary(100);
  }
};

TEST_F(MinigameChecks, EachAuthoringMistakeIsNamed) {
  // Comes first because a problem already present in the base level could satisfy a row without
  // its edit doing anything.
  EXPECT_EQ(Check(Level{}), "") << "the intact level is clean";

  using Edit = void (*)(Level&);
  // The lambdas capture nothing, so they convert to plain function pointers. The second member is
  // a part of the message, not the whole summary.
  const std::pair<Edit, const char*> rows[] = {
      {[](Level& l) {
         // Another field takes the place of _winRule, the only one there, so the JSON stays well
         // formed and just the required field is gone.
         Replace(l.slide, R"("_winRule": "slide-rule")", R"("showContentAfterWin": true)");
       },
       "missing required field '_winRule'"},
      {[](Level& l) { Replace(l.dial, "dial-rule", "slide-rule"); },
       "Room/dial: the win rule 'slide-rule' is the rule of Room/slide too"},
      {[](Level& l) {
         Replace(l.slideRule,
                 R"({ "gameplayObject": "block", "deltaDistance": 1.5, "positions": [[100, 0]] })",
                 "");
       },
       "PositionBlocks: a rule needs blocks"},
      {[](Level& l) { Replace(l.faceRule, R"("gameplayObject": "face1")", R"("isActive": true)"); },
       "missing required field 'gameplayObject'"},
      {[](Level& l) { Replace(l.slideRule, "[[100, 0]]", "[]"); },
       "PositionBlocks[0]: a block needs positions"},
      {[](Level& l) { Replace(l.dialRule, R"("delta": 5)", R"("delta": -5)"); },
       "RotationBlocks[0]: delta must be a finite value of 0 or more"},
      {[](Level& l) { Replace(l.dialRule, "-179, 180", "-180, 270"); },
       "angle -180 lies outside -179..180"},
      {[](Level& l) { Replace(l.faces, R"("sequenceIndex": 1)", R"("sequenceIndex": 2)"); },
       "sequenceIndex 2 lies outside 0..1"},
      {[](Level& l) { Replace(l.faces, R"("sequenceIndex": 1)", R"("sequenceIndex": 0)"); },
       "step 1 is shown by no element"},
      {[](Level& l) {
         // The match begins at the comma after the first element, so one valid element remains.
         // Its index 0 leaves no gap in the steps, only too few elements.
         Replace(l.faces, R"(,
        { "sequenceGameplayObject": "face1", "sequenceIndex": 1 })",
                 "");
       },
       "a PingPong sequence needs at least two elements"},
      {[](Level& l) { Replace(l.panelRule, R"("b2", "isActive")", R"("b1", "isActive")"); },
       "StateBlocks[1]: b1 is named by block 0 already"},
      {[](Level& l) {
         Replace(l.panelRule, R"("StateBlocks")",
                 R"("FailGameplayObject": [ "b2" ], "StateBlocks")");
       },
       "FailGameplayObject[0]: b2 is named by a block too"},
      {[](Level& l) { Replace(l.slide, R"({ "type": "BoxCollider", "fields": {} }, )", ""); },
       "a DragComponent needs a BoxCollider on its node"},
      {[](Level& l) { Replace(l.slide, kDrag, std::string(kDrag) + ", " + kRotate); },
       "has both DragComponent and RotateComponent, which must not share a node"},
      {[](Level& l) {
         Replace(
             l.tracks,
             R"({ "type": "nTransform", "fields": { "_state": "Fixed", "CurrentNode": "t1" } },)",
             "");
       },
       "a NodeDragComponent needs an nTransform on its node"},
      {[](Level& l) { Replace(l.tracks, R"(, "CurrentNode": "t1")", ""); },
       "a Fixed piece needs a CurrentNode"},
      {[](Level& l) {
         // Only t2 lists t1, so this hits t2's links and points them back at t2 itself.
         Replace(l.tracks, R"("RelatedNodes": [ "t1" ])", R"("RelatedNodes": [ "t2" ])");
       },
       "RelatedNodes: a node cannot be linked to itself"},
      {[](Level& l) { Replace(l.tracks, R"([200, 100, 0])", R"([0, 100, 0])"); },
       "RelatedNodes: t2 stands at the same position (a link of zero length)"},
      {[](Level& l) {
         // The cart's text is rebuilt with the same call that made it, which finds it exactly; the
         // van is put after it, so the cart is the one reported as holding t1.
         Replace(l.tracks, PieceText("cart", kOnT1),
                 PieceText("cart", kOnT1) + ", " + PieceText("van", kOnT1));
       },
       "Room/tracks/van: starts on the track node t1, which cart holds; a node holds one piece"},
      {[](Level& l) { Replace(l.dial, R"({ "type": "BoxCollider", "fields": {} }, )", ""); },
       "a RotateComponent needs a BoxCollider on its node"},
      {[](Level& l) { Replace(l.needle, R"("rotateTarget": "cart")", ""); },
       "missing required field 'rotateTarget'"},
      {[](Level& l) {
         // The hand is the node that carries this LookAtComponent.
         Replace(l.needle, R"("rotateTarget": "cart")", R"("rotateTarget": "hand")");
       },
       "rotateTarget: a LookAtComponent cannot aim at its own node"},
      {[](Level& l) { Replace(l.sparkle, "Sparkle", "Glitter"); },
       "particleName: missing template 'Particles/Glitter'"},
  };
  // Each row edits a fresh Level, so damage never adds up. Other problems caused by the same edit
  // are tolerated, since the wanted phrase only has to occur somewhere; on failure the whole
  // summary is printed.
  for (const auto& [edit, wanted] : rows) {
    Level level;
    edit(level);
    std::string found = Check(level);
    EXPECT_NE(found.find(wanted), std::string::npos) << wanted << "\n" << found;
  }
}

}  // namespace
}  // namespace keyhole::testing
