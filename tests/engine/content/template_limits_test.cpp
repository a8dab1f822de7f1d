// Templates placing templates: each file is parsed once per load however often it is placed,
// the nodes the placed templates build are capped, and so is their nesting, each with a message
// that names the chain of templates.
#include <gtest/gtest.h>

#include "engine/content/loader.h"
#include "engine/scene.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

using engine::content::Diagnostics;
using engine::content::LoadOptions;

// "Resources/<name>.json" holding one root node with `children` (a JSON array's contents).
void WriteTemplate(const TempDir& dir, const std::string& name, const std::string& children) {
  WriteFile(dir.path() / "Resources" / (name + ".json"),
            R"({"nodes":[{"id":"root","children":[)" + children + "]}]}");
}

// Scenes live in an engine.
TestGameOptions Bare() {
  TestGameOptions options;
  options.renderFrames = false;
  return options;
}

std::string Places(const std::string& name, int times) {
  std::string list;
  for (int i = 0; i < times; ++i)
    list += std::string(i ? "," : "") + R"({"template":")" + name + R"("})";
  return list;
}

TEST(TemplateLimits, ATemplateFileIsReadOncePerLoad) {
  TempDir dir;
  WriteTemplate(dir, "Probe",
                R"({"components":[{"type":"LoaderTestNames","fields":{"spriteName":"x"}}]})");
  TestGame game(Bare());
  LoadOptions options;
  options.contentRoot = dir.path();
  // The file is gone once the first instance is read; the second is built from the same parse.
  options.onNamed = [&](const auto&) {
    std::filesystem::remove(dir.path() / "Resources/Probe.json");
  };
  engine::Scene scene("Twice");
  Diagnostics problems;
  EXPECT_TRUE(engine::content::LoadSceneText(R"({"nodes":[)" + Places("Probe", 2) + "]}", "t.json",
                                             scene, problems, options))
      << problems.Summary();
  EXPECT_EQ(scene.roots().size(), 2u);
}

TEST(TemplateLimits, AFanOutStopsAtTheNodeLimitAndNamesTheChain) {
  // Eight files each placing the next ten times: 10^7 nodes without a limit.
  TempDir dir;
  for (int level = 1; level < 8; ++level)
    WriteTemplate(dir, "F" + std::to_string(level), Places("F" + std::to_string(level + 1), 10));
  WriteTemplate(dir, "F8", "");
  TestGame game(Bare());
  LoadOptions options;
  options.contentRoot = dir.path();
  options.maxNodes = 50'000;
  engine::Scene scene("FanOut");
  Diagnostics problems;
  EXPECT_FALSE(engine::content::LoadSceneText(R"({"nodes":[{"template":"F1"}]})", "t.json", scene,
                                              problems, options));
  ASSERT_EQ(problems.items.size(), 1u) << problems.Summary();
  EXPECT_NE(problems.Summary().find("would build more than 50000 nodes (template chain F1 -> F2 "
                                    "-> F3"),
            std::string::npos)
      << problems.Summary();
  EXPECT_EQ(engine::content::kMaxTemplateNodes, 1'000'000u);
}

TEST(TemplateLimits, NestingDeeperThanTheLimitIsReportedWithTheChain) {
  TempDir dir;
  for (int level = 0; level < 20; ++level)
    WriteTemplate(dir, "D" + std::to_string(level), Places("D" + std::to_string(level + 1), 1));
  WriteTemplate(dir, "D20", "");
  TestGame game(Bare());
  LoadOptions options;
  options.contentRoot = dir.path();
  engine::Scene scene("Deep");
  Diagnostics problems;
  EXPECT_FALSE(engine::content::LoadSceneText(R"({"nodes":[{"template":"D0"}]})", "t.json", scene,
                                              problems, options));
  EXPECT_NE(problems.Summary().find("templates nest more than 16 deep (template chain D0 -> D1 -> "
                                    "D2"),
            std::string::npos)
      << problems.Summary();
  EXPECT_EQ(problems.Summary().find("includes itself"), std::string::npos) << problems.Summary();
}

TEST(TemplateLimits, AFileOverTheSizeLimitSaysSoWithTheLimit) {
  TempDir dir;
  TestGame game(Bare());
  WriteTemplate(dir, "Huge", "");
  std::filesystem::resize_file(dir.path() / "Resources/Huge.json", 65 * 1024 * 1024);
  LoadOptions options;
  options.contentRoot = dir.path();
  engine::Scene scene("Huge");
  Diagnostics problems;
  EXPECT_FALSE(engine::content::LoadSceneText(R"({"nodes":[{"template":"Huge"}]})", "t.json", scene,
                                              problems, options));
  EXPECT_NE(problems.Summary().find("template 'Huge': the file is too large (68157440 bytes, the "
                                    "limit is 67108864)"),
            std::string::npos)
      << problems.Summary();
}

}  // namespace
}  // namespace keyhole::testing
