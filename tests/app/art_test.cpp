// `keyhole art DIR`: a content folder's sprites built from its SVG sources into the folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/image.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

namespace fs = std::filesystem;

ProgramRun Tool(const std::string& name, const fs::path& folder) {
  return RunCommand(std::string(KEYHOLE_GAME_PROGRAM) + " " + name + " '" + folder.string() + "'");
}

// A copy of the shipped content without its built sprites: the checker names every unbuilt SVG,
// `keyhole art` builds them again, and what it builds is what the repository ships (so the
// shipped PNGs cannot drift from their sources).
TEST(ArtTool, BuildsTheSpritesTheShippedContentCarries) {
  TempDir copy;
  const fs::path content = copy.path() / "content";
  fs::copy(DemoContentDir(), content, fs::copy_options::recursive);
  fs::remove_all(content / "Resources" / "Sprites");

  ProgramRun unbuilt = Tool("check", content);
  EXPECT_EQ(unbuilt.status, 1);
  EXPECT_TRUE(
      unbuilt.Has("Art/key.svg: no sprite built from it (Resources/Sprites/key.png); "
                  "run keyhole art"))
      << unbuilt.output;

  ProgramRun art = Tool("art", content);
  ASSERT_EQ(art.status, 0) << art.output;
  EXPECT_TRUE(art.Has("Art/key.svg -> Resources/Sprites/key.png (128x128)")) << art.output;
  size_t sources = 0;
  for (const auto& svg : fs::directory_iterator(DemoContentDir() / "Art")) {
    ++sources;
    const std::string png = "Resources/Sprites/" + svg.path().stem().string() + ".png";
    auto shipped = engine::Image::Load(DemoContentDir() / png);
    auto built = engine::Image::Load(content / png);
    ASSERT_TRUE(shipped && built) << png;
    ASSERT_EQ(shipped->width(), built->width()) << png;
    ASSERT_EQ(shipped->height(), built->height()) << png;
    EXPECT_TRUE(std::equal(shipped->data(), shipped->data() + shipped->width() * shipped->height(),
                           built->data()))
        << png << " differs from what keyhole art builds from " << svg.path().filename();
  }
  EXPECT_TRUE(art.Has(std::to_string(sources) + " sprites built, 0 failed")) << art.output;
  EXPECT_EQ(Tool("check", content).status, 0);
}

// A source that does not render is reported and leaves its old sprite; the others are built.
TEST(ArtTool, ASourceThatDoesNotRenderKeepsItsOldSprite) {
  TempDir content;
  WriteFile(content.path() / "Art" / "good.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="2">)"
            R"(<rect width="4" height="2" fill="#ff0000"/></svg>)");
  WriteFile(content.path() / "Art" / "broken.svg", "<svg this is not xml");
  WriteFile(content.path() / "Resources" / "Sprites" / "broken.png", "the old sprite");

  ProgramRun art = Tool("art", content.path());
  EXPECT_EQ(art.status, 1) << art.output;
  EXPECT_TRUE(art.Has("Art/broken.svg: rsvg-convert could not render it")) << art.output;
  EXPECT_TRUE(art.Has("1 sprite built, 1 failed")) << art.output;
  EXPECT_EQ(ReadFile(content.path() / "Resources" / "Sprites" / "broken.png"), "the old sprite");
  auto good = engine::Image::Load(content.path() / "Resources" / "Sprites" / "good.png");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->width(), 4);
  EXPECT_EQ(good->at(0, 0), (engine::Rgba8{255, 0, 0, 255}));

  EXPECT_EQ(Tool("art", content.path() / "missing").status, 2);
}

}  // namespace
}  // namespace keyhole::testing
