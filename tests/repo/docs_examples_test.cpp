// The examples of the documentation are real content: every ```jsonc block of docs/*.md loads
// with the types the program registers, so a renamed field or a type that does not exist yet
// cannot hide in a page.
//
// A block whose first line names its file ("// Scenes/Cellar.json", "// Resources/Items/Key.json")
// is a whole file: the templates are written into a copy of the shipped content first, then each
// scene and template loads there with no problem at all. Any other block is a fragment (an asset, a
// list of assets, components or nodes): it loads in a file of its own, where the only problems
// allowed are references to ids the fragment does not hold.
#include <gtest/gtest.h>

#include <simdjson.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/json_text.h"
#include "engine/content/loader.h"
#include "engine/scene.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

namespace fs = std::filesystem;
namespace content = engine::content;

struct Example {
  std::string where;  // "docs/content-format.md:30"
  std::string file;   // the file it names, or empty for a fragment
  std::string text;
};

std::vector<Example> Examples() {
  std::vector<Example> examples;
  // "// Scenes/Level2.json (part)" names the file a fragment belongs to: still a fragment.
  static const std::regex kNamesItsFile(
      R"(^// ((Scenes|Resources)/[A-Za-z0-9_/]+\.json)(?! \(part\)))");
  std::vector<fs::path> pages;
  for (const auto& entry : fs::directory_iterator(fs::path(KEYHOLE_SOURCE_DIR) / "docs")) {
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  }
  std::sort(pages.begin(), pages.end());
  for (const fs::path& page : pages) {
    // Blocks may sit in a list item: the fence and the lines are indented alike.
    std::istringstream lines(ReadFile(page));
    std::string line;
    int number = 0;
    std::optional<Example> open;
    std::string indent;
    while (std::getline(lines, line)) {
      ++number;
      size_t text = line.find_first_not_of(' ');
      std::string_view body =
          text == std::string::npos ? std::string_view() : std::string_view(line).substr(text);
      if (!open) {
        if (body == "```jsonc") {
          open.emplace();
          open->where = "docs/" + page.filename().string() + ":" + std::to_string(number);
          indent = line.substr(0, text);
        }
        continue;
      }
      if (body == "```") {
        std::smatch match;
        if (std::regex_search(open->text, match, kNamesItsFile)) open->file = match[1];
        examples.push_back(std::move(*open));
        open.reset();
        continue;
      }
      open->text += (line.starts_with(indent) ? line.substr(indent.size()) : line) + "\n";
    }
  }
  return examples;
}

// A fragment as a scene file: an asset goes to "assets"; in a list, assets (with an id and a
// type) go there too, components (a type, no id) each get a node of their own, the rest are nodes.
std::string FragmentAsScene(const std::string& text) {
  simdjson::dom::parser parser;
  simdjson::padded_string json(content::BlankComments(text));
  simdjson::dom::element root = parser.parse(json);
  if (root.is_object() &&
      (root["nodes"].error() == simdjson::SUCCESS || root["assets"].error() == simdjson::SUCCESS)) {
    return std::string(json.data(), json.size());
  }
  std::vector<simdjson::dom::element> items;
  if (root.is_array()) {
    for (simdjson::dom::element item : root.get_array())
      items.push_back(item);
  } else {
    items.push_back(root);
  }
  std::string nodes;
  std::string assets;
  int pieces = 0;
  for (simdjson::dom::element item : items) {
    bool typed = item["type"].error() == simdjson::SUCCESS;
    bool named = item["id"].error() == simdjson::SUCCESS;
    std::string itemJson = simdjson::to_string(item);
    std::string& list = typed && named ? assets : nodes;
    if (!list.empty()) list += ",\n";
    if (typed && !named) {
      list += R"({ "id": "piece)" + std::to_string(++pieces) + R"(", "components": [)" + itemJson +
              "] }";
    } else {
      list += itemJson;
    }
  }
  return "{ \"nodes\": [" + nodes + "], \"assets\": [" + assets + "] }";
}

content::Diagnostics Load(const Example& example, const std::string& text, const fs::path& root) {
  content::Diagnostics problems;
  content::LoadOptions options;
  options.contentRoot = root;
  if (example.file.starts_with("Resources/")) {
    content::BuildTemplateText(text, example.file, problems, options);
  } else {
    engine::Scene scene("Example");
    content::LoadSceneText(text, example.file.empty() ? example.where : example.file, scene,
                           problems, options);
  }
  return problems;
}

TEST(DocsExamples, EveryExampleLoads) {
  std::vector<Example> examples = Examples();
  ASSERT_GE(examples.size(), 10u);
  // The shipped content, so that examples may place its templates, with the pages' own files.
  TempDir folder;
  const fs::path root = folder.path() / "content";
  fs::copy(DemoContentDir(), root, fs::copy_options::recursive);
  for (const Example& example : examples) {
    auto error = content::FindSyntaxError(example.text);
    ASSERT_FALSE(error) << example.where << " line " << error->line << ": " << error->message;
    if (example.file.starts_with("Resources/")) WriteFile(root / example.file, example.text);
  }
  TestGame game({.content = root});

  size_t files = 0;
  for (const Example& example : examples) {
    SCOPED_TRACE(example.where);
    if (!example.file.empty()) {
      ++files;
      content::Diagnostics problems = Load(example, example.text, root);
      EXPECT_TRUE(problems.empty()) << problems.Summary();
      continue;
    }
    content::Diagnostics problems = Load(example, FragmentAsScene(example.text), root);
    std::erase_if(problems.items, [](const content::Diagnostic& problem) {
      return problem.message.starts_with("dangling reference");
    });
    EXPECT_TRUE(problems.empty()) << problems.Summary();
  }
  EXPECT_GE(files, 5u) << "the whole files (Cellar, Treasure, Manor, Items/Key, UI/InventoryCell)";
}

// The play-script page's walkthrough is the fixture that the play-script tests run.
TEST(DocsExamples, ThePlayScriptExampleIsTheFixtureThatIsPlayed) {
  std::string page = ReadFile(fs::path(KEYHOLE_SOURCE_DIR) / "docs/play-scripts.md");
  size_t start = page.find("```\n# A player's walk");
  ASSERT_NE(start, std::string::npos);
  start += 4;
  std::string example = page.substr(start, page.find("```", start) - start);
  EXPECT_EQ(example, ReadFile(FixtureDir("scene") / "walkthrough.play"));
}

}  // namespace
}  // namespace keyhole::testing
