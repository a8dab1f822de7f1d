/*
 * Runs the content checker on a fixture folder that holds known faults and compares its problem
 * lines with a fixed list. The other tests call the parts directly: CSV text goes into the
 * localisation key reader, which returns a set of keys and can also fill a vector of problems, and
 * a check is registered under a name already in use. Message texts are matched literally, so
 * rewording one in the checker means changing it here as well.
 */
#include "engine/content/check.h"

#include <gtest/gtest.h>

#include "tests/engine/content/test_types.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

TEST(ContentCheck, ReportsEveryKnownFaultOfTheFixtureAndNothingElse) {
  TestGameOptions options;
  options.content = FixtureDir("content/faulty");
  options.renderFrames = false;
  TestGame game(options);
  auto report = engine::content::CheckContent(options.content);
  EXPECT_EQ(report.scenes, 4u);
  EXPECT_EQ(report.templates, 1u);

  const std::string at = "Scenes/Faulty.json: nodes[0].components[";
  const std::vector<std::string> expected = {
      at + "0].fields.spriteName: missing sprite 'mising_sprite'",
      at + "0].fields.soundName: missing sound 'nope' (no file in Resources/Sounds)",
      at + "0].fields.templateName: missing template 'Test/Gone'",
      at + "0].fields.sceneName: missing scene 'Elsewhere'",
      at + "0].fields.textKey: missing localisation key 'helo'; did you mean 'hello'?",
      at + "1].fields.clip: missing sound 'nope' (no file in Resources/Sounds)",
      at + "2].fields.ops[0]: missing required field 'action' on LoaderTestOperation",
      at + "2].fields.target: dangling reference 'ghost': no node or asset has that id",
      at + "2].fields.action: 'a' is a node, expected the id of a LoaderTestAction asset",
      "Scenes/Faulty.json: nodes[0]: node 'A' has both LoaderTestEverything and LoaderTestLonely, "
      "which must not share a node",
      "Scenes/Faulty.json: nodes[1]: duplicate id 'a'; ids must be unique within a file",
      "Scenes/Faulty.json: nodes[3].template: missing template 'Test/Absent' (no file "
      "Resources/Test/Absent.json)",
      "Scenes/Syntax.json:1:14: syntax error: expected a value",
      // Layer names hold game-wide, so two files may not give one name different numbers.
      "Scenes/LayersB.json: layers.Props: layer 'Props' is already layer 8",
  };
  std::vector<std::string> found;
  for (const auto& problem : report.problems.items)
    found.push_back(problem.ToString());
  // The order of the reports is left open. The expected lines all differ, so finding each one and
  // then matching the counts also rules out an extra report.
  for (const std::string& line : expected) {
    EXPECT_NE(std::find(found.begin(), found.end(), line), found.end()) << "missing: " << line;
  }
  EXPECT_EQ(found.size(), expected.size()) << report.problems.Summary(100);
}

TEST(ContentCheck, LocalizationKeysAreTheFirstColumnAfterTheHeader) {
  // The hex escape ends at K only because K is no hex digit; a header starting with A to F would
  // be read into it. Inside quotes a doubled quote stands for one, and commas and newlines are
  // plain text, so "multi" is one row over two lines.
  auto keys = engine::content::ReadLocalizationKeys(
      "\xEF\xBB\xBFKEY,English\nplain,Plain\n\"with \"\"quotes\"\", and comma\",x\n"
      "multi,\"line one\nline two\"\nlast,Last");
  EXPECT_EQ(keys, (std::set<std::string>{"plain", "with \"quotes\", and comma", "multi", "last"}));
}

TEST(ContentCheck, ALocalizationTableTheGameWouldMisreadIsReported) {
  // Rows count from 1 with the header included, so the third line of each table is row 3.
  const std::pair<std::string, std::string> cases[] = {
      {"KEY,English\nok,Fine\nbad,\"never closed\nnext,Next\n", "row 3: a quote is never closed"},
      {"KEY,English\nsame,One\nsame,Two\n", "row 3: the key 'same' is given twice"},
      {"KEY,English\nok,Fine\n,No key\n", "row 3: no key"},
  };
  for (const auto& [csv, wanted] : cases) {
    std::vector<std::string> problems;
    engine::content::ReadLocalizationKeys(csv, &problems);
    ASSERT_EQ(problems.size(), 1u) << csv;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the message may go on.
    EXPECT_EQ(problems[0].rfind(wanted, 0), 0u) << problems[0];
  }
  std::vector<std::string> none;
  engine::content::ReadLocalizationKeys("KEY,English\nok,Fine\n\n", &none);
  // The streamed part runs only on failure, so front() is not called on an empty vector.
  EXPECT_TRUE(none.empty()) << none.front();
}

TEST(ContentCheck, RegisteringTwoChecksUnderOneNameIsAMistake) {
#ifdef NDEBUG
  GTEST_SKIP() << "contracts are checked in debug and sanitizer builds";
#endif
  // Borrowing a registered name avoids hard-coding one. The death test registers in a child
  // process, so this process keeps its list unchanged.
  const std::string taken = engine::content::ContentChecks().front().name;
  EXPECT_DEATH(engine::content::RegisterContentCheck({taken, nullptr}), "registered twice");
}

}  // namespace
}  // namespace keyhole::testing
