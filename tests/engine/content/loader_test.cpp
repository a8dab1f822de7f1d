/*
 * Feeds JSON scenes and templates to the content loader and checks what comes out: nodes with
 * resolved references, or a refusal whose message names the place and the problem. Good input
 * comes from the fixture folder and is checked after loading and again after being written out and
 * reloaded. Bad input is mostly inline text, matched against part of the collected diagnostics.
 * Each test first builds a game on the fixture content, and that game has to outlive the scenes
 * and nodes the test reads.
 */
#include "engine/content/loader.h"

#include <gtest/gtest.h>

#include "engine/audio.h"
#include "engine/camera.h"
#include "tests/engine/content/test_types.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

using content::Kind;
using content::LoaderTestAction;
using content::LoaderTestAwake;
using content::LoaderTestCounter;
using content::LoaderTestEverything;
using engine::content::Diagnostics;

// Points the game at the fixture folder, so that scene names such as "Awake" and template names
// such as "Test/Crate" resolve there. Frame rendering is switched off because the tests look at
// loaded state and not at pixels.
TestGameOptions FixtureGame() {
  TestGameOptions options;
  options.content = FixtureDir("content/loader");
  options.renderFrames = false;
  return options;
}

// Compares the node's name, not the id used in the JSON, and gives null when nothing matches. If
// names repeat, the first node visited wins.
engine::Node* FindById(engine::Scene& scene, std::string_view name) {
  engine::Node* found = nullptr;
  // The walk has to include inactive nodes, because "Later" is looked up this way and is itself
  // switched off.
  scene.VisitNodes(true, [&](const engine::Node& node) {
    // The visitor hands out const nodes. Casting that away is acceptable here because the caller
    // passed in a mutable scene.
    if (node.name() == name) found = const_cast<engine::Node*>(&node);
    // Returning false once a node is found asks the walk to stop, so a later node of the same name
    // does not replace it.
    return found == nullptr;
  });
  return found;
}

// Runs on the scene read from the fixture and again on its written copy, so a value checked here
// must survive writing as well as reading. A failed ASSERT returns from this helper alone; the
// calling test carries on.
void ExpectEverything(engine::Scene& scene) {
  engine::Node* holder = FindById(scene, "Holder");
  engine::Node* later = FindById(scene, "Later");
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(holder->tag(), "Player");
  EXPECT_EQ(holder->layer(), 12);
  EXPECT_EQ(holder->transform().localPosition(), glm::vec3(1.5f, -2.0f, 3.0f));
  // The comparison is exact, so a transform that gave back 89.99999 instead of 90 would fail.
  EXPECT_EQ(holder->transform().localEulerAngles(), glm::vec3(0.0f, 0.0f, 90.0f));
  EXPECT_EQ(holder->transform().localScale(), glm::vec3(2.0f));
  EXPECT_FALSE(later->activeSelf());

  auto* all = holder->GetComponent<LoaderTestEverything>();
  ASSERT_NE(all, nullptr);
  EXPECT_TRUE(all->flag);
  EXPECT_EQ(all->count, -7);
  EXPECT_FLOAT_EQ(all->ratio, 0.25f);
  // The inner quotes need escaping in JSON, so on the second pass this also checks that the writer
  // escapes them.
  EXPECT_EQ(all->label, "hello \"world\"");
  EXPECT_EQ(all->kind, Kind::Kind_B);
  // An enum field takes a value's name or its number, and both must end as the same value. A
  // number that matches no value is refused, as the case with kind 3 in the error table shows.
  EXPECT_EQ(all->kindByNumber, Kind::Kind_B);
  EXPECT_EQ(all->grid, (content::GridPos{3, -4}));
  EXPECT_EQ(all->cell, glm::ivec2(1, 2));
  EXPECT_EQ(all->flat, glm::vec2(0.5f, 1.5f));
  EXPECT_EQ(all->point, glm::vec3(1, 2, 3));
  // Alpha is a byte divided by 255: the pair 80 in "#RRGGBBAA" is 128, which gives about 0.502 and
  // not 0.5.
  EXPECT_EQ(all->tint, (engine::Color{1.0f, 0.0f, 0.0f, 128 / 255.0f}));
  EXPECT_EQ(all->numbers, (std::vector<int>{1, 2, 3}));
  // Compared exactly although 0.1, 0.2 and 0.3 have no exact binary form, so the writer must print
  // enough digits for the same floats to be read back.
  EXPECT_EQ(all->triple, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(all->baseValue, 11);
  EXPECT_TRUE(all->secret());
  EXPECT_FALSE(all->enabled());

  // References resolve by the field's type: a node, a component on it, an asset.
  EXPECT_EQ(all->target.get(), later);
  // A component field is filled from the id of the node that carries it. If that node has no such
  // component the load fails, as the BoxCollider case in the error table shows.
  EXPECT_EQ(all->box.get(), later->GetComponent<engine::BoxCollider>());
  ASSERT_NE(all->action.get(), nullptr);
  EXPECT_EQ(all->action->MessageKey, "hello_key");
  EXPECT_EQ(all->action->target.get(), holder);
  // Fields that name the same asset must share one object, not receive a copy each. The same holds
  // for the action inside ops[0] below.
  EXPECT_EQ(all->rawAction, all->action.get());
  // Asserted rather than expected, because indexing a shorter vector below would be undefined
  // behaviour.
  ASSERT_EQ(all->ops.size(), 2u);
  EXPECT_EQ(all->ops[0].action.get(), all->action.get());
  EXPECT_TRUE(all->ops[0].onlyOnce);
  EXPECT_EQ(all->ops[1].event, Kind::Kind_B);
  EXPECT_EQ(all->ops[1].action->GetName(), "Second");
  ASSERT_EQ(all->targets.size(), 3u);
  EXPECT_EQ(all->targets[0].get(), later);
  EXPECT_EQ(all->targets[1].get(), holder);
  // An empty reference keeps its slot in the list. Dropping it would shift the positions of the
  // entries after it.
  EXPECT_EQ(all->targets[2].get(), nullptr);

  auto* box = later->GetComponent<engine::BoxCollider>();
  EXPECT_EQ(box->center(), glm::vec3(1, 1, 0));
  EXPECT_EQ(box->size(), glm::vec3(10, 20, 1));
  engine::Node* camera = FindById(scene, "Scene Camera");
  ASSERT_NE(camera, nullptr);
  EXPECT_FLOAT_EQ(camera->GetComponent<engine::Camera>()->orthographicSize, 200.0f);
  EXPECT_TRUE(camera->GetComponent<engine::AudioPlayer>()->loop);
  EXPECT_FLOAT_EQ(camera->GetComponent<engine::AudioPlayer>()->volume(), 0.5f);
}

// Goes from file to scene to text to scene to text. The value checks run on both scenes, and the
// two texts are then compared with each other.
TEST(ContentLoader, EveryFieldKindLoadsAndRoundTrips) {
  TestGame game(FixtureGame());
  engine::Scene first("Everything");
  Diagnostics problems;
  ASSERT_TRUE(engine::content::LoadSceneFile(
      FixtureDir("content/loader") / "Scenes/Everything.json", first, problems))
      << problems.Summary();
  ExpectEverything(first);

  // The writer works from the live scene, so this text shows what can be recovered from the
  // objects alone, without the source file.
  std::string written = engine::content::WriteScene(first);
  engine::Scene second("Again");
  // The text is passed in directly; "written.json" is just the name that problems are reported
  // under. The written text is printed on failure because it exists nowhere else.
  ASSERT_TRUE(engine::content::LoadSceneText(written, "written.json", second, problems))
      << problems.Summary() << "\n"
      << written;
  ExpectEverything(second);
  // Writing must be stable: a second pass gives the same text, byte for byte. This also catches
  // differences in fields that ExpectEverything does not look at.
  EXPECT_EQ(engine::content::WriteScene(second), written);
}

// References have to be bound before Awake runs on the components, whichever order the nodes come
// in; otherwise a component could wake while its peer is still null.
TEST(ContentLoader, ScenesLoadByNameAndAwakeSeesResolvedReferences) {
  TestGame game(FixtureGame());
  ASSERT_TRUE(game.engine().scenes().LoadSceneNow("Awake"));
  engine::Scene& scene = game.scene();
  auto awake = game.engine().scenes().FindObjectsOfType<LoaderTestAwake>(true);
  // The count is asserted first, since an empty list would let the loop below pass without
  // checking anything.
  ASSERT_EQ(awake.size(), 3u);
  for (auto* component : awake)
    EXPECT_TRUE(component->peerSetAtAwake) << component->node().name();

  // The placed template: instance keys override the root, "overrides" reach its nodes, and
  // references inside it point at its own nodes; the scene reaches inside by "crate/lid".
  engine::Node* crate = FindById(scene, "PlacedCrate");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->transform().localPosition(), glm::vec3(5, 6, 0));
  auto* counter = crate->GetComponent<LoaderTestCounter>();
  // Setting fields on a placed template must change the component it already has, not add a second
  // one beside it. The assert also guards the reads through counter that follow.
  ASSERT_EQ(crate->GetComponents<LoaderTestCounter>().size(), 1u);
  // The template's own value is 1, as the untouched instance in the next test shows, so 40 can
  // only come from this placement.
  EXPECT_EQ(counter->count, 40);
  engine::Node* lid = crate->Find("Lid");
  ASSERT_NE(lid, nullptr);
  EXPECT_FALSE(lid->activeSelf());
  EXPECT_EQ(lid->tag(), "Lid");
  EXPECT_EQ(counter->lid.get(), lid);
  EXPECT_EQ(counter->action->MessageKey, "bump");
  EXPECT_EQ(FindById(scene, "pointsIntoCrate")->GetComponent<LoaderTestAwake>()->peer.get(), lid);
}

// Places the same template twice under one parent, changes one copy and then destroys it, checking
// each time that the other copy is unaffected.
TEST(ContentLoader, TemplateInstancesHaveTheirOwnNodesAndAssets) {
  TestGame game(FixtureGame());
  engine::Node* parent = game.scene().CreateNode("Parent");
  engine::Node* one = engine::content::Instantiate("Test/Crate", parent);
  engine::Node* two = engine::content::Instantiate("Test/Crate", parent);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(one->parent(), parent);
  auto* a = one->GetComponent<LoaderTestCounter>();
  auto* b = two->GetComponent<LoaderTestCounter>();
  // The action is an asset declared along with the template. If the instances shared it, the
  // change to uses below would show up in both.
  EXPECT_NE(a->action.get(), b->action.get());
  EXPECT_EQ(a->lid.get(), one->Find("Lid"));
  EXPECT_EQ(b->lid.get(), two->Find("Lid"));
  a->action->uses = 5;
  a->count = 9;
  EXPECT_EQ(b->action->uses, 0);
  EXPECT_EQ(b->count, 1);

  // The assets end with their instance.
  engine::Ref<LoaderTestAction> gone = a->action;
  // The Ref is copied out beforehand because a and one must not be read after this call. Ref does
  // not keep its target alive: it turns null once the asset has ended with its node.
  engine::DestroyImmediate(one);
  EXPECT_EQ(gone.get(), nullptr);
  EXPECT_NE(b->action.get(), nullptr);

  // An unknown template is reported by a null result and a log line, so callers have to check the
  // pointer.
  EXPECT_EQ(engine::content::Instantiate("Test/Nothing", parent), nullptr);
  EXPECT_TRUE(game.log().Contains("missing template 'Test/Nothing'"));
}

// The two broken files fail at different stages: Broken is not valid JSON, while BadField parses
// and then fails when its references are resolved. Neither may disturb the scene already running.
TEST(ContentLoader, ABrokenSceneFailsWithItsMessageAndKeepsTheOldScene) {
  TestGame game(FixtureGame());
  ASSERT_TRUE(game.engine().scenes().LoadSceneNow("Awake"));
  EXPECT_FALSE(game.engine().scenes().LoadSceneNow("Broken"));
  EXPECT_TRUE(game.log().Contains("Scenes/Broken.json:4:5: syntax error"));
  EXPECT_FALSE(game.engine().scenes().LoadSceneNow("BadField"));
  EXPECT_TRUE(game.log().Contains(
      "Scenes/BadField.json: nodes[0].components[0].fields.peer: dangling reference 'nowhere'"));
  // Read after both failures, so a load that replaced the scene before it was known to be good
  // would show here. The name tried next leads back to the existing Awake file, so it has to be
  // refused for its form and not because nothing is found.
  EXPECT_EQ(game.engine().scenes().activeSceneName(), "Awake");
  // Names that would leave the scene folder are not scene files.
  EXPECT_FALSE(game.engine().scenes().LoadSceneNow("../Scenes/Awake"));
}

struct ErrorCase {
  const char* text;
  const char* message;
};

// Wraps the text of a JSON object, braces included, as the fields of one component on a node with
// id "n". Problems in it are therefore reported under nodes[0].components[0].fields, and cases can
// use "n" as a reference that does exist.
std::string Node(const std::string& fields) {
  return R"({"nodes":[{"id":"n","components":[{"type":"LoaderTestEverything","fields":)" + fields +
         "}]}]}";
}

// Covers two inputs that look odd but must load: a leading UTF-8 byte order mark and a number too
// small for a float.
TEST(ContentLoader, AByteOrderMarkBeforeTheTextIsSkipped) {
  TestGame game(FixtureGame());
  engine::Scene scene("Marked");
  Diagnostics problems;
  EXPECT_TRUE(engine::content::LoadSceneText("\xEF\xBB\xBF{\"nodes\":[{\"id\":\"n\"}]}", "t.json",
                                             scene, problems))
      << problems.Summary();
  // Counted before the next load, which goes into the same scene. Both texts use the id "n", so
  // ids have to be unique within one text and not across loads.
  EXPECT_EQ(scene.roots().size(), 1u);
  // Tiny numbers read as zero: out of range means too large only.
  EXPECT_TRUE(
      engine::content::LoadSceneText(Node(R"({"ratio":1e-999})"), "t.json", scene, problems))
      << problems.Summary();
}

TEST(ContentLoader, ErrorsNameTheFilePathAndProblem) {
  // Not used by name below, but the cases that place "Test/Crate" or "Test/Loop" need its content
  // folder.
  TestGame game(FixtureGame());
  // Pairs of input and expected message part. Where only the tail matters, the front of the path
  // is left out. Whole numbers are tried just past the 64-bit range: -9223372036854775809 is one
  // below the smallest. A near miss such as Kind_C gets a suggestion, while Elephant, close to
  // nothing, gets the list of values. The long layers case puts sixteen different keys before its
  // repeat, so finding duplicates must also work in larger objects.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\n  \"nodes\": [,]\n}", "t.json:2:13: syntax error: expected a value"},
      {"[]", "t.json: expected an object at the top of the file"},
      {"{\"nodes\": []}\n/* the rest", "t.json:2:1: syntax error: unterminated comment"},
      {"{\"nodes\": [{\"layer\": 1e999}]}", "t.json:1:22: syntax error: number out of range"},
      {"{\"nodes\": [{\"layer\": 123456789012345678901}]}",
       "t.json:1:22: syntax error: number out of range"},
      {"{\"nodes\": [{\"layer\": -9223372036854775809}]}",
       "t.json:1:22: syntax error: number out of range"},
      {Node(R"({"Ratio":1})"),
       "t.json: nodes[0].components[0].fields.Ratio: unknown field 'Ratio' on "
       "LoaderTestEverything; did you mean 'ratio'?"},
      {R"({"nodes":[{"components":[{"type":"LoaderTestEverythin"}]}]})",
       "nodes[0].components[0].type: unknown component type 'LoaderTestEverythin'; did you mean "
       "'LoaderTestEverything'?"},
      {R"({"assets":[{"id":"a","type":"LoaderTestActoin"}]})",
       "assets[0]: unknown asset type 'LoaderTestActoin'; did you mean 'LoaderTestAction'?"},
      {Node(R"({"count":"x"})"), "fields.count: expected an integer, found a string"},
      {Node(R"({"count":1.5})"), "fields.count: expected an integer, found a number"},
      {Node(R"({"flag":1})"), "fields.flag: expected true or false, found an integer"},
      {Node(R"({"kind":"Kind_C"})"), "unknown Kind value 'Kind_C'; did you mean 'Kind_A'?"},
      {Node(R"({"kind":"Elephant"})"),
       "unknown Kind value 'Elephant'; expected one of Kind_A, Kind_B"},
      {Node(R"({"kind":3})"), "fields.kind: 3 is not a value of Kind"},
      {Node(R"({"grid":[1.5,2]})"), "fields.grid: expected whole numbers"},
      {Node(R"({"point":[1]})"), "fields.point: expected 2 to 3 numbers, found 1"},
      {Node(R"({"tint":"red"})"), "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found 'red'"},
      {Node(R"({"triple":[1]})"), "fields.triple: expected 3 elements, found 1"},
      {Node(R"({"numbers":[1,"two"]})"), "fields.numbers[1]: expected an integer, found a string"},
      {Node(R"({"target":"nobody"})"),
       "fields.target: dangling reference 'nobody': no node or asset has that id"},
      {Node(R"({"action":"n"})"), "'n' is a node, expected the id of a LoaderTestAction asset"},
      {R"({"nodes":[{"id":"n","components":[{"type":"LoaderTestEverything","fields":{"target":"act"}}]}],)"
       R"("assets":[{"id":"act","type":"LoaderTestAction"}]})",
       "fields.target: 'act' is an asset, expected the id of a node"},
      {Node(R"({"box":"n"})"), "fields.box: node 'n' has no BoxCollider component"},
      {Node(R"({"ops":[{"event":"Kind_A"}]})"),
       "fields.ops[0]: missing required field 'action' on LoaderTestOperation"},
      {R"({"nodes":[{"id":"n"},{"id":"n"}]})", "nodes[1]: duplicate id 'n'"},
      {R"({"nodes":[{"id":"n","name":"N","components":[{"type":"LoaderTestEverything"},{"type":"LoaderTestLonely"}]}]})",
       "nodes[0]: node 'N' has both LoaderTestEverything and LoaderTestLonely, which must not "
       "share a node"},
      {R"({"assets":[{"id":"a","type":"LoaderTestAction","fields":{"uses":-1}}]})",
       "assets[0].fields: LoaderTestAction: uses must not be negative"},
      {R"({"nodes":[{"childs":[]}]})",
       "nodes[0].childs: unknown key 'childs' in a node; did you mean 'children'?"},
      {R"({"nodes":[{"template":"Nope/Missing"}]})",
       "nodes[0].template: missing template 'Nope/Missing'"},
      {R"({"nodes":[{"template":"../loader/Resources/Test/Crate"}]})", "missing template"},
      {R"({"nodes":[{"template":"Test/Loop"}]})", "template 'Test/Loop' includes itself"},
      {R"({"nodes":[{"layer":"Lava"}]})", "nodes[0].layer: unknown layer 'Lava'"},
      {R"({"layers":{"UI":7}})", "layers.UI: layer 'UI' is already layer 5"},
      {R"({"nodes":[{"components":[{"type":"Component"}]}]})",
       "component type 'Component' cannot be created (a base type)"},
      {R"({"node":[]})", "unknown key 'node' in the file; did you mean 'nodes'?"},
      // JSON keeps one of two equal keys: content must not lose the other silently.
      {Node(R"({"count":1,"ratio":2,"count":3})"),
       "nodes[0].components[0].fields.count: the key 'count' is given twice in one object"},
      {R"({"nodes":[{"components":[{"type":"LoaderTestEverything","fields":{"count":1},)"
       R"("fields":{"ratio":2}}]}]})",
       "nodes[0].components[0].fields: the key 'fields' is given twice in one object"},
      {R"({"nodes":[{"name":"A","children":[],"name":"B"}]})",
       "nodes[0].name: the key 'name' is given twice"},
      {R"({"nodes":[],"assets":[],"nodes":[]})", "t.json: nodes: the key 'nodes' is given twice"},
      {R"({"assets":[{"id":"a","type":"LoaderTestAction","id":"b"}]})",
       "assets[0].id: the key 'id' is given twice"},
      {R"({"nodes":[{"transform":{"position":[1,2],"position":[3,4]}}]})",
       "nodes[0].transform.position: the key 'position' is given twice"},
      {Node(R"({"point":{"x":1,"x":2}})"), "fields.point.x: the key 'x' is given twice"},
      {R"({"layers":{"Props":8,"Props":8}})", "layers.Props: the key 'Props' is given twice"},
      {R"({"layers":{"L8":8,"L9":9,"L10":10,"L11":11,"L12":12,"L13":13,"L14":14,"L15":15,)"
       R"("L16":16,"L17":17,"L18":18,"L19":19,"L20":20,"L21":21,"L22":22,"L23":23,"L10":10}})",
       "layers.L10: the key 'L10' is given twice"},
      {R"({"nodes":[{"template":"Test/Crate","overrides":{"lid":{},"lid":{}}}]})",
       "nodes[0].overrides.lid: the key 'lid' is given twice"},
      // Values a component cannot hold.
      {Node(R"({"tint":[1.5,0,0]})"), "fields.tint: colour components lie in 0..1, found 1.5"},
      {Node(R"({"tint":[0,0,0,-0.25]})"), "colour components lie in 0..1, found -0.25"},
      {R"({"nodes":[{"components":[{"type":"BoxCollider","fields":{"size":[-10,20,1]}}]}]})",
       "nodes[0].components[0].fields.size: cannot be negative, found -10"},
      {R"({"nodes":[{"components":[{"type":"Sprite","fields":{"width":-64}}]}]})",
       "fields.width: cannot be negative, found -64"},
      {R"({"nodes":[{"components":[{"type":"Camera","fields":{"orthographicSize":-1}}]}]})",
       "fields.orthographicSize: cannot be negative, found -1"},
      {R"({"nodes":[{"id":"","name":"A"}]})", "nodes[0].id: an empty id"},
      {R"({"nodes":[{"id":"","template":"Test/Crate"}]})", "nodes[0].id: an empty id"},
      {R"({"assets":[{"id":"","type":"LoaderTestAction"}]})",
       "assets[0]: an asset needs an \"id\""},
  };
  for (const auto& [text, message] : cases) {
    // A fresh scene and fresh diagnostics for each case, so a message left by an earlier input
    // cannot satisfy a later one.
    engine::Scene scene("Errors");
    Diagnostics problems;
    // Expected rather than asserted, so one failing case does not hide the rest; the input is
    // printed to tell which one it was.
    EXPECT_FALSE(engine::content::LoadSceneText(text, "t.json", scene, problems)) << text;
    // Looks for the message anywhere in the summary, so further problems reported for the same
    // input do not fail the case.
    EXPECT_NE(problems.Summary().find(message), std::string::npos)
        << "input: " << text << "\nwanted: " << message << "\ngot: " << problems.Summary();
  }
}

}  // namespace
}  // namespace keyhole::testing
