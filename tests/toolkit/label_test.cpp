// Labels: wrapped multi-line text as drawn (a headless screenshot), the overflow methods, line
// spacing, and labels that show a localisation key and follow language changes.
#include "toolkit/label.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/image.h"
#include "tests/toolkit/ui_test_scene.h"
#include "toolkit/localization.h"

namespace keyhole::toolkit {
namespace {

using keyhole::testing::TestGame;
using testing::LoadUiScene;
using testing::UiScene;

Label* AddLabel(UiScene& ui, const std::string& name, glm::vec3 at, glm::ivec2 size,
                const std::string& text) {
  engine::Node* node = ui.cameraNode->CreateChild(name);
  node->transform().SetLocalPosition(at);
  auto* label = node->AddComponent<Label>();
  label->text = text;
  label->SetSize(size.x, size.y);
  return label;
}

// The bands of screen rows (from the bottom) that hold text ink within columns [x0, x1): one a
// printed line.
struct Ink {
  std::vector<std::pair<int, int>> rowBands;
  int left = INT32_MAX, right = -1;
};

Ink FindInk(const engine::Image& shot, int x0, int x1, int y0, int y1) {
  Ink ink;
  for (int y = y0; y < y1; ++y) {
    bool any = false;
    for (int x = x0; x < x1; ++x) {
      if (shot.at(x, shot.height() - 1 - y).r > 128) {
        any = true;
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
      }
    }
    // A gap of a few rows (above an i's stem, say) stays inside the line.
    if (any && (ink.rowBands.empty() || y - ink.rowBands.back().second > 4))
      ink.rowBands.push_back({y, y});
    if (any) ink.rowBands.back().second = y;
  }
  return ink;
}

TEST(LabelText, ScreenshotShowsWrappedLinesWithinTheWidthAndAligned) {
  TestGame game;
  Label *left = nullptr, *right = nullptr;
  LoadUiScene(game, [&](UiScene& ui) {
    // 1280 x 720 screen, one unit a pixel: the labels span x 340..540 and 740..940.
    left = AddLabel(ui, "Left", {-200, 0, 0}, {200, 300}, "one two three four five\nsix");
    left->alignment = Label::Alignment::Left;
    right = AddLabel(ui, "Right", {200, 0, 0}, {200, 300}, "one two three four five\nsix");
    right->alignment = Label::Alignment::Right;
    right->lineSpacing = 10;
  });
  keyhole::testing::TempDir dir;
  ASSERT_TRUE(game.engine().SaveScreenshot(dir.path() / "labels.png"));
  auto shot = engine::Image::Load(dir.path() / "labels.png");
  ASSERT_TRUE(shot);

  std::vector<std::string> lines = left->lines();
  ASSERT_GE(lines.size(), 3u) << "wrapped at the width, and broken at the newline";
  EXPECT_EQ(lines.back(), "six");
  EXPECT_EQ(right->lines(), lines);

  // Ink of the left label: one band a line, all inside the label's columns, starting at its edge.
  Ink leftInk = FindInk(*shot, 300, 640, 150, 570);
  EXPECT_EQ(leftInk.rowBands.size(), lines.size());
  EXPECT_GE(leftInk.left, 340);
  EXPECT_LE(leftInk.left, 345);
  EXPECT_LE(leftInk.right, 540);
  // The right-aligned copy ends at its right edge, and its lines are 10 pixels further apart.
  Ink rightInk = FindInk(*shot, 640, 1000, 150, 570);
  ASSERT_EQ(rightInk.rowBands.size(), lines.size());
  EXPECT_GE(rightInk.right, 934);
  EXPECT_LE(rightInk.right, 940);
  EXPECT_GE(rightInk.left, 740);
  int leftSpan = leftInk.rowBands.back().second - leftInk.rowBands.front().second;
  int rightSpan = rightInk.rowBands.back().second - rightInk.rowBands.front().second;
  EXPECT_NEAR(rightSpan - leftSpan, 10 * static_cast<int>(lines.size() - 1), 1);
}

TEST(LabelText, OverflowClampsOrShrinksToTheRectangle) {
  TestGame game;
  const std::string text = "a long text that needs several lines in a narrow label";
  Label *clamped = nullptr, *shrunk = nullptr, *grown = nullptr;
  LoadUiScene(game, [&](UiScene& ui) {
    clamped = AddLabel(ui, "Clamped", {-300, 0, 0}, {150, 60}, text);
    shrunk = AddLabel(ui, "Shrunk", {0, 0, 0}, {150, 60}, text);
    shrunk->fit = Label::TextFit::Shrink;
    grown = AddLabel(ui, "Grown", {300, 0, 0}, {150, 60}, text);
    grown->fit = Label::TextFit::GrowHeight;
  });
  // Clamped: as many whole lines as the height holds, the font as set.
  const size_t all = grown->lines().size();
  ASSERT_GT(all, 3u);
  EXPECT_LT(clamped->lines().size(), all);
  EXPECT_GE(clamped->lines().size(), 1u);
  EXPECT_LE(clamped->printedSize().y, 60.0f);
  EXPECT_EQ(clamped->printedFontSize(), 20);
  // Shrunk: the whole text, at a smaller size that fits both sides.
  EXPECT_LT(shrunk->printedFontSize(), 20);
  EXPECT_LE(shrunk->printedSize().y, 60.0f);
  EXPECT_LE(shrunk->printedSize().x, 150.0f);
  std::string joined;
  for (const std::string& line : shrunk->lines())
    joined += (joined.empty() ? "" : " ") + line;
  EXPECT_EQ(joined, text);
  // Grown: the height follows the text.
  EXPECT_EQ(grown->height(), static_cast<int>(std::ceil(grown->printedSize().y)));
  EXPECT_GT(grown->height(), 60);
}

TEST(LocalizedLabel, ShowsItsKeyAndFollowsLanguageChangesWhileEnabled) {
  TestGame game;  // the demo content's table: English, German, French
  Label *music = nullptr, *missing = nullptr;
  LoadUiScene(game, [&](UiScene& ui) {
    music = AddLabel(ui, "Music", {0, 0, 0}, {300, 40}, "");
    music->key = "music_on";
    missing = AddLabel(ui, "Missing", {0, 100, 0}, {300, 40}, "");
    missing->key = "no_such_key";
  });
  Localization& table = Localization::Current();
  EXPECT_EQ(music->text, "Music: on");
  EXPECT_EQ(missing->text, "no_such_key");

  ASSERT_TRUE(table.SetCurrentLanguage("German"));
  EXPECT_EQ(music->text, "Musik: an") << "changed by the language event, before any frame";

  // A disabled label leaves the event; enabled again it shows the language of that moment.
  music->SetEnabled(false);
  ASSERT_TRUE(table.SetCurrentLanguage("French"));
  EXPECT_EQ(music->text, "Musik: an");
  music->SetEnabled(true);
  EXPECT_EQ(music->text, "Musique : activée");

  // A key changed in place is picked up when the label next draws.
  music->key = "music_off";
  game.Step();
  EXPECT_EQ(music->text, "Musique : désactivée");
  ASSERT_TRUE(table.SetCurrentLanguage("English"));
  EXPECT_EQ(music->text, "Music: off");
}

// Two games in one process: each has its own table, and a language change in one reaches only
// the labels of that one, even while the other engine is current.
TEST(LocalizedLabel, EachEngineHasItsOwnTableAndLabels) {
  TestGame a;
  TestGame b;
  auto addMusicLabel = [](TestGame& game) {
    game.engine().MakeCurrent();
    Label* label = nullptr;
    LoadUiScene(game, [&](UiScene& ui) {
      label = AddLabel(ui, "Music", {0, 0, 0}, {300, 40}, "");
      label->key = "music_on";
    });
    return label;
  };
  Label* labelA = addMusicLabel(a);
  Label* labelB = addMusicLabel(b);
  Localization& tableA = Localization::Of(a.engine());
  EXPECT_NE(&tableA, &Localization::Of(b.engine()));

  b.engine().MakeCurrent();
  ASSERT_TRUE(tableA.SetCurrentLanguage("German"));
  EXPECT_EQ(labelA->text, "Musik: an");
  EXPECT_EQ(labelB->text, "Music: on");
  EXPECT_EQ(Localization::Current().currentLanguage(), "English");
}

}  // namespace
}  // namespace keyhole::toolkit
