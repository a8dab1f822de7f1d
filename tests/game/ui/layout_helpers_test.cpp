// The screen layout helpers: the aspect classes at their bounds, the UI root's fits, themed
// buttons per type, side and language, the layer controller, the particle controller's disable
// branches, the button hiding and anchor refresh, a minimised window, and the checker's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/content/check.h"
#include "engine/content/loader.h"
#include "engine/image.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "game/minigames/particle_controller.h"
#include "game/settings/font_config.h"
#include "game/settings/settings.h"
#include "game/ui/layout_helpers.h"
#include "tests/support/harness.h"
#include "toolkit/label.h"
#include "toolkit/localization.h"
#include "toolkit/panel.h"
#include "toolkit/root.h"
#include "toolkit/sprite.h"

namespace keyhole::testing {
namespace {

using H = UIScreenHeight;

// Loads `nodes` (JSON array elements) as the active scene "Layout".
void LoadNodes(TestGame& game, const std::string& nodes) {
  // The wrapper supplies the surrounding array, so a caller passes one node or several joined by
  // commas, with no brackets of its own.
  std::string text = R"({ "nodes": [ )" + nodes + " ] }";
  // The builder holds its own copy of the text, because the scene manager keeps it after this
  // function has returned. ThemedButtonTest registers "Layout" a second time in one of its tests,
  // so the newer builder has to replace the older one.
  game.engine().scenes().RegisterBuilder("Layout", [text](engine::Scene& scene) {
    engine::content::Diagnostics diagnostics;
    EXPECT_TRUE(engine::content::LoadSceneText(text, "Scenes/Layout.json", scene, diagnostics))
        << diagnostics.Summary();
  });
  // A failed ASSERT leaves LoadNodes only; the calling test goes on, with the failure recorded.
  ASSERT_TRUE(game.engine().scenes().LoadSceneNow("Layout"));
}

// Frames are not drawn here, since the tests that use these options read component values. The one
// test that samples pixels builds its own options.
TestGameOptions Screen(int width, int height) {
  TestGameOptions options;
  options.width = width;
  options.height = height;
  options.renderFrames = false;
  return options;
}

// The helper returns a value, so it can use only the non-fatal EXPECT. A missing node is reported
// by its name and gives null, and the caller continues.
template <class T>
T* Get(TestGame& game, const std::string& node) {
  engine::Node* found = game.engine().scenes().FindNode(node);
  EXPECT_NE(found, nullptr) << node;
  return found ? found->GetComponent<T>() : nullptr;
}

// Both iPhone5 ranges are open at each end: a ratio equal to a bound is already Default. The first
// runs from 1.52 to 1.6800001, the second from 1.6888889 to 1.8666667.
TEST(AspectClass, RowsJustInsideAndOutsideEachBound) {
  // The neighbouring float is the closest ratio that can still differ from the bound, so a
  // comparison that wrongly includes or excludes the bound itself shows up. The bound must stay a
  // float; a step in double would round back to it.
  auto below = [](float bound) { return std::nextafter(bound, -INFINITY); };
  auto above = [](float bound) { return std::nextafter(bound, INFINITY); };
  struct Row {
    float bound;
    H justBelow, at, justAbove;
  };
  // Each range has a lower row, where iPhone5 begins just above the bound, and an upper row, where
  // it ends just below it.
  const Row rows[] = {
      {1.52f, H::Default, H::Default, H::iPhone5},
      {1.6800001f, H::iPhone5, H::Default, H::Default},
      {1.6888889f, H::Default, H::Default, H::iPhone5},
      {1.8666667f, H::iPhone5, H::Default, H::Default},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(UIController::AspectClassOf(below(row.bound)), row.justBelow) << row.bound;
    EXPECT_EQ(UIController::AspectClassOf(row.bound), row.at) << row.bound;
    EXPECT_EQ(UIController::AspectClassOf(above(row.bound)), row.justAbove) << row.bound;
  }
  // Between the two iPhone5 ranges, inside the 4:3 range, and far outside.
  EXPECT_EQ(UIController::AspectClassOf(1.684f), H::Default);
  // 4:3 is about 1.333 and lies under the first bound, as 0.5 does; 3.0 lies over the last one.
  EXPECT_EQ(UIController::AspectClassOf(4.0f / 3.0f), H::Default);
  EXPECT_EQ(UIController::AspectClassOf(0.5f), H::Default);
  EXPECT_EQ(UIController::AspectClassOf(3.0f), H::Default);
}

// The ratio is height over width: 1136 / 640 = 1.775 falls in the second iPhone5 range and gives
// 1136, while 640 / 1136 = 0.56 is Default and gives 1024.
TEST(AspectClass, TheRootTakesTheDesignHeightOfItsScreen) {
  struct Case {
    int width, height, designHeight;
  };
  const Case cases[] = {
      {1136, 640, 1024},  // landscape, r = 0.56
      {640, 1136, 1136},  // r = 1.775
      {768, 1024, 1024},  // r = 1.3333
      {720, 1280, 1136},  // r = 1.7778
      {640, 960, 1024},   // r = 1.5, just under the first range
      {0, 1136, 720},     // a minimised window keeps the authored height
      {640, 0, 720},
  };
  for (const Case& c : cases) {
    TestGame game(Screen(c.width, c.height));
    // The authored 720 is neither 1024 nor 1136, so a root that was left alone can be told from
    // one that was given either class's height.
    LoadNodes(game, R"({ "id": "ui", "name": "UI Root", "components": [
        { "type": "Root", "fields": { "designHeight": 720 } }, { "type": "UIController" } ] })");
    EXPECT_EQ(Get<toolkit::Root>(game, "UI Root")->designHeight, c.designHeight)
        << c.width << "x" << c.height;
    game.Step();  // and a frame with it draws nothing wrong
  }
  // A minimised window keeps the class found last.
  EXPECT_EQ(UIController::AspectClassOf(0, 1136, H::iPhone5), H::iPhone5);
  // The fallback differs between these calls, which shows that a zero width or height returns the
  // class passed in and not a fixed one.
  EXPECT_EQ(UIController::AspectClassOf(640, 0, H::Default), H::Default);
  EXPECT_EQ(UIController::AspectClassOf(0, 0, H::iPhone5), H::iPhone5);
}

// The fitted height is the design width times screen height over screen width. For 1024x768 that
// is 960 x 768 / 1024 = 720. For 1920x1080 it would be 540, and there the width-and-height rule
// keeps the design's 640, while the width-only rule has no such lower stop and gives 432 on
// 2400x1080.
TEST(ProportionFit, KeepsTheDesignWidthVisible) {
  using R = ResolutionType;
  struct Case {
    R rule;
    int width, height;
    int designHeight, limits;  // limits 0: the rule leaves them alone
  };
  const Case cases[] = {
      {R::resolutionByWidthHeight, 1024, 768, 720, 640},   // 4:3, narrower than 3:2
      {R::resolutionByWidthHeight, 1920, 1080, 640, 640},  // 16:9, wider
      {R::resolutionByWidthHeight, 960, 640, 640, 640},    // exactly 3:2
      {R::resolutionByWidthOnly, 2400, 1080, 432, 0},      // 960 x 0.45 in single precision
      {R::resolutionByWidthOnly, 1024, 768, 720, 0},
  };
  for (const Case& c : cases) {
    // A new Fit for every case keeps setsLimits and the limits of the case before from passing as
    // this one's result.
    UIProportionController::Fit fit;
    ASSERT_TRUE(UIProportionController::FitFor(c.rule, 960, 640, c.width, c.height, fit));
    EXPECT_EQ(fit.designHeight, c.designHeight) << c.width << "x" << c.height;
    // The width-only rule must report that it sets no limits; the two limit values are then not
    // looked at.
    EXPECT_EQ(fit.setsLimits, c.limits != 0);
    if (c.limits) {
      EXPECT_EQ(fit.minHeight, c.limits);
      EXPECT_EQ(fit.maxHeight, c.limits);
    }
  }
  UIProportionController::Fit fit;
  // A zero screen width, screen height or design height gives no fit, and FitFor says so by
  // returning false. The contents of fit are not checked after a refusal.
  EXPECT_FALSE(UIProportionController::FitFor(R::resolutionByWidthOnly, 960, 640, 0, 1080, fit));
  EXPECT_FALSE(UIProportionController::FitFor(R::resolutionByWidthHeight, 960, 640, 2400, 0, fit));
  EXPECT_FALSE(UIProportionController::FitFor(R::resolutionByWidthHeight, 960, 0, 2400, 1080, fit));
}

TEST(ProportionFit, TheRootIsFittedAndTheStartPanelLaidOutAtOnce) {
  TestGame game(Screen(1024, 768));
  // The root is authored with another scaling mode and a height of 1000, so both must have been
  // changed by the controller. The JSON names no rule; the limits of 640 expected below are those
  // of the width-and-height rule.
  LoadNodes(game, R"({ "id": "ui", "name": "UI Root", "components": [
      { "type": "Root", "fields": { "scaling": "ScreenPixels", "designHeight": 1000 } },
      { "type": "UIProportionController", "fields": { "startPanel": "menu" } } ],
    "children": [
      { "id": "camera", "name": "Camera", "components": [ { "type": "Camera" } ] },
      { "id": "menu", "name": "Menu", "components": [ { "type": "Panel" } ], "children": [
        { "id": "corner", "name": "Corner", "components": [ { "type": "Sprite", "fields": {
            "width": 10, "height": 10, "pivot": "TopRight",
            "anchorRight": { "target": "ui", "fraction": 1 },
            "anchorTop": { "target": "ui", "fraction": 1 } } } ] } ] } ] })");
  auto* root = Get<toolkit::Root>(game, "UI Root");
  EXPECT_EQ(root->scaling, toolkit::Root::Scaling::DesignHeight);
  EXPECT_EQ(root->designHeight, 720);
  EXPECT_EQ(root->minHeight, 640);
  EXPECT_EQ(root->maxHeight, 640);
  // The limits of 640 do not cut the height down: under DesignHeight scaling the root still shows
  // 720 units.
  EXPECT_EQ(root->virtualHeight(), 720);
  // Before any frame: the anchored corner already sits at the top right of 960 x 720 units.
  auto* corner = Get<toolkit::Sprite>(game, "Corner");
  // Corner 2 is the top right one. The root is centred on the origin, so its corner is at half of
  // 960 and half of 720, that is 480 and 360.
  EXPECT_NEAR(corner->worldCorners()[2].x, 480.0f, 0.5f);
  EXPECT_NEAR(corner->worldCorners()[2].y, 360.0f, 0.5f);
  // No frame has been stepped, so this single rebuild is the one the controller asked of its start
  // panel.
  EXPECT_EQ(Get<toolkit::Panel>(game, "Menu")->rebuildCount(), 1);
}

// A content folder whose FontConfig gives every language, type and metric its own value, and a
// localisation table that knows the nine languages and Italian.
class ThemedButtonTest : public ::testing::Test {
 protected:
  // The position in this list is the entry number passed to Expected, and the order in which the
  // entries are written to the file. The lookup goes by position, so the order matters.
  static constexpr const char* kLanguages[] = {"English",    "German",  "Japanese",
                                               "French",     "Chinese", "Korean",
                                               "Portuguese", "Russian", "Spanish"};
  // In the order of the ButtonType values, because the tests cast the index straight to that type.
  static constexpr const char* kElements[] = {"BaseButton", "SpecialButton1", "SpecialButton2",
                                              "BigButton"};

  // Entry e, type t: font 10e + t + 1, width 100 + 10e + t, height 40 + t, shift 5 + e + t.
  static ButtonConfig Expected(int entry, int type) {
    // Entry 2, type 3 gives font 24, width 123, height 43 and shift 10. Font and width differ for
    // every pair of entry and type, so they reveal a wrong pick; the height follows the type
    // alone, and the shift is shared by pairs with the same sum.
    ButtonConfig c;
    c.fontSize = 10 * entry + type + 1;
    c.backgroundWidth = 100 + 10 * entry + type;
    c.backgroundHeight = 40 + type;
    c.shiftDistance = 5 + entry + type;
    return c;
  }

  // Options writes the content files while the argument is being evaluated, so they are on disk
  // before the game is constructed.
  ThemedButtonTest() : game_(Options(content_)) {}

  static TestGameOptions Options(const TempDir& content) {
    std::string xml = "<Languages>\n";
    for (int e = 0; e < 9; ++e) {
      xml += std::string("<Language language=\"") + kLanguages[e] + "\">";
      for (int t = 0; t < 4; ++t) {
        ButtonConfig c = Expected(e, t);
        xml += std::string("<") + kElements[t] + " fontSize=\"" + std::to_string(c.fontSize) +
               "\" width=\"" + std::to_string(c.backgroundWidth) + "\" height=\"" +
               std::to_string(c.backgroundHeight) + "\" shiftDistance=\"" +
               std::to_string(c.shiftDistance) + "\" />";
      }
      xml += "</Language>\n";
    }
    WriteFile(content.path() / "Resources/ApplicationSettings/FontConfig.xml",
              xml + "</Languages>");
    std::string header = "KEY";
    for (const char* language : kLanguages)
      header += std::string(",") + language;
    // The header has KEY and ten languages, eleven columns; the row has its key and ten commas, so
    // eleven cells as well. Italian is added here and not in the font file, which makes it a
    // language that can be selected but has no metrics of its own.
    WriteFile(content.path() / "Resources/Localization.csv",
              header + ",Italian\nok" + std::string(10, ',') + "\n");
    // The authored 7 x 7 size is no width or height that Expected can return, so a sprite or
    // collider that was not resized fails the test. The collider's depth of 3 is there to be
    // preserved.
    WriteFile(content.path() / "Resources/Btn.json", R"({ "nodes": [
        { "id": "b", "name": "Btn", "transform": { "position": [100, 50, 0] },
          "components": [ { "type": "Sprite", "fields": { "width": 7, "height": 7 } },
                          { "type": "BoxCollider", "fields": { "size": [7, 7, 3] } },
                          { "type": "ButtonUIController" } ],
          "children": [ { "id": "l", "name": "Caption",
              "components": [ { "type": "Label", "fields": { "fontSize": 3 } } ] } ] } ] })");
    TestGameOptions options;
    options.content = content.path();
    options.renderFrames = false;
    return options;
  }

  void SetUp() override {
    // The holder starts inactive, so what is instantiated under it does not wake until Make has
    // set its fields.
    LoadNodes(game_, R"({ "id": "h", "name": "Holder", "active": false })");
    holder_ = game_.scene().roots().front().get();
  }

  // A button made from the template under the inactive holder, set up, then shown (its Awake).
  ButtonUIController* Make(ButtonType type, ShiftPositionVector side) {
    // The holder is still active from the previous call and has to be switched off before the next
    // button is instantiated; otherwise the button would wake with the template's type and side.
    // Earlier buttons remain under the holder, and the tests look only at the one returned.
    holder_->SetActive(false);
    engine::Node* node = engine::content::Instantiate("Btn", holder_);
    auto* button = node->GetComponent<ButtonUIController>();
    button->buttonType = type;
    button->shiftPositionVector = side;
    holder_->SetActive(true);
    return button;
  }

  // Must stay declared before game_: members are constructed in this order, and game_ reads the
  // folder that Options fills. They are destroyed in reverse, so the folder also outlives the
  // game.
  TempDir content_;
  TestGame game_;
  // Points into the scene SetUp loaded. A test that calls LoadNodes again replaces that scene and
  // must not use Make afterwards.
  engine::Node* holder_ = nullptr;
};

// Ten languages, four types and three sides make 120 buttons, each checked against Expected for
// its own combination.
TEST_F(ThemedButtonTest, TakesTheMetricsOfItsTypeAndLanguageAndShiftsSideways) {
  std::vector<std::pair<std::string, int>> languages;
  for (int e = 0; e < 9; ++e)
    languages.emplace_back(kLanguages[e], e);
  languages.emplace_back("Italian", 0);  // not in the table: the first entry
  // The float is the sign of the shift along x: none for Center, minus for Left, plus for Right.
  const std::pair<ShiftPositionVector, float> sides[] = {{ShiftPositionVector::Center, 0.0f},
                                                         {ShiftPositionVector::Left, -1.0f},
                                                         {ShiftPositionVector::Right, 1.0f}};
  for (const auto& [language, entry] : languages) {
    // The language has to be current before Make, since the button picks its metrics as it wakes.
    ASSERT_TRUE(toolkit::Localization::Current().SetCurrentLanguage(language));
    for (int t = 0; t < 4; ++t) {
      for (const auto& [side, direction] : sides) {
        SCOPED_TRACE(language + " " + kElements[t] + " side " +
                     std::to_string(static_cast<int>(side)));
        ButtonUIController* button = Make(static_cast<ButtonType>(t), side);
        ButtonConfig want = Expected(entry, t);
        EXPECT_EQ(button->fontSize, want.fontSize);
        EXPECT_EQ(button->buttonWidth, want.backgroundWidth);
        EXPECT_EQ(button->buttonHeight, want.backgroundHeight);
        EXPECT_EQ(button->shiftDistance, want.shiftDistance);
        engine::Node& node = button->node();
        EXPECT_EQ(node.GetComponentInChildren<toolkit::Label>()->fontSize, want.fontSize);
        auto* sprite = node.GetComponent<toolkit::Sprite>();
        EXPECT_EQ(sprite->width(), want.backgroundWidth);
        EXPECT_EQ(sprite->height(), want.backgroundHeight);
        EXPECT_EQ(node.GetComponent<engine::BoxCollider>()->size(),
                  glm::vec3(want.backgroundWidth, want.backgroundHeight, 3))
            << "the depth is kept";
        // The shift is added to the authored position. For Japanese, entry 2, and BigButton, type
        // 3, it is 10: Left ends at x 90 and Right at 110, with y still 50.
        EXPECT_EQ(node.transform().localPosition(),
                  glm::vec3(100 + direction * static_cast<float>(want.shiftDistance), 50, 0));
      }
    }
  }
}

// The node has a sprite and a label but no box collider. Sizing is all or nothing: with one part
// missing, the font, the sprite and even the requested shift to the left are not applied.
TEST_F(ThemedButtonTest, AButtonWithoutItsPartsIsLeftAsAuthored) {
  LoadNodes(game_, R"({ "id": "b", "name": "Bare", "transform": { "position": [100, 0, 0] },
      "components": [ { "type": "Sprite", "fields": { "width": 7, "height": 7 } },
                      { "type": "ButtonUIController", "fields": { "shiftPositionVector": "Left" } } ],
      "children": [ { "id": "l", "name": "Caption", "components": [ { "type": "Label" } ] } ] })");
  auto* button = Get<ButtonUIController>(game_, "Bare");
  EXPECT_EQ(button->fontSize, 0);
  EXPECT_EQ(button->node().GetComponent<toolkit::Sprite>()->width(), 7);
  EXPECT_EQ(button->node().transform().localPosition().x, 100.0f);
  EXPECT_TRUE(game_.log().Contains("Themed button Bare cannot be sized"));

  // A type outside the four: the base button's metrics, and a log line.
  Language entry;
  // Only these two fonts are set, so a result of 11 can come from nowhere but the base button's
  // entry.
  entry.baseButtonConfig.fontSize = 11;
  entry.bigButtonConfig.fontSize = 44;
  EXPECT_EQ(ButtonUIController::ConfigOf(entry, ButtonType::BigButton).fontSize, 44);
  EXPECT_EQ(ButtonUIController::ConfigOf(entry, static_cast<ButtonType>(7)).fontSize, 11);
  EXPECT_TRUE(game_.log().Contains("Incorrect state"));
}

TEST(ThemedButtonTemplate, TheShippedTemplateTakesTheShippedMetrics) {
  TestGame game(Screen(1280, 720));
  // Selected before the template is instantiated: the holder is active here, so the button wakes
  // inside Instantiate.
  ASSERT_TRUE(toolkit::Localization::Current().SetCurrentLanguage("German"));
  LoadNodes(game, R"({ "id": "h", "name": "Holder" })");
  engine::Node* node =
      engine::content::Instantiate("UI/ThemedButton", game.scene().roots()[0].get());
  ASSERT_NE(node, nullptr);
  auto* button = node->GetComponent<ButtonUIController>();
  ASSERT_NE(button, nullptr);
  // German's BaseButton in Resources/ApplicationSettings/FontConfig.xml.
  EXPECT_EQ(button->fontSize, 30);
  EXPECT_EQ(node->GetComponent<toolkit::Sprite>()->width(), 320);
  EXPECT_EQ(node->GetComponent<engine::BoxCollider>()->size(), glm::vec3(320, 72, 1));
  auto* label = node->GetComponentInChildren<toolkit::Label>();
  EXPECT_EQ(label->fontSize, 30);
  // The label is smaller than the 320 x 72 face by 32 units across and 16 in height, which leaves
  // 288 x 56.
  EXPECT_EQ(label->width(), 320 - 32) << "a shrinking label takes the button's face";
  EXPECT_EQ(label->height(), 72 - 16);
}

// The shipped file: the nine languages in the order their entries are picked by, every button
// of each with a font that fits its height and a face wider than high.
TEST(ThemedButtonTemplate, TheShippedMetricsCoverTheNineLanguages) {
  TestGame game(Screen(1280, 720));
  auto config = ApplicationSettings::Get<FontConfig>();
  const char* order[] = {"English", "German",     "Japanese", "French", "Chinese",
                         "Korean",  "Portuguese", "Russian",  "Spanish"};
  // Fatal on purpose, because the loop below indexes nine entries without a further check.
  ASSERT_EQ(config->languages.size(), 9u);
  for (int e = 0; e < 9; ++e) {
    const Language& entry = config->languages[static_cast<size_t>(e)];
    EXPECT_EQ(entry.language, order[e]);
    // LanguageIndex must give the entry's position in the file. Moving a language in one place and
    // not the other would hand its buttons another language's metrics.
    EXPECT_EQ(FontConfig::LanguageIndex(order[e]), e);
    for (int t = 0; t < 4; ++t) {
      const ButtonConfig& c = ButtonUIController::ConfigOf(entry, static_cast<ButtonType>(t));
      SCOPED_TRACE(std::string(order[e]) + " type " + std::to_string(t));
      EXPECT_GT(c.fontSize, 0);
      // The 16 is the height the label loses to the button's edge, as the template test above
      // shows; German's base button has font 30 against 72 - 16 = 56.
      EXPECT_LT(c.fontSize, c.backgroundHeight - 16);
      EXPECT_GT(c.backgroundWidth, c.backgroundHeight);
      EXPECT_GT(c.shiftDistance, 0);
    }
  }
}

// The fixture scene on the demo content in French, as a player sees it: sampled at pixels that
// lie on a button only with the French metrics and the shifts applied.
TEST(ThemedButtonTemplate, TheScreenShowsTheButtonsSizedAndShifted) {
  // Frame drawing is left on here, because the test reads the canvas image.
  TestGameOptions options;
  options.language = "French";
  TestGame game(options);
  game.engine().scenes().RegisterBuilder("ThemedButtons", [](engine::Scene& scene) {
    engine::content::Diagnostics diagnostics;
    EXPECT_TRUE(engine::content::LoadSceneFile(FixtureDir("layout") / "ThemedButtons.json", scene,
                                               diagnostics))
        << diagnostics.Summary();
  });
  ASSERT_TRUE(game.engine().scenes().LoadSceneNow("ThemedButtons"));
  game.Step(2);
  ASSERT_EQ(Get<toolkit::Root>(game, "UI Root")->designHeight, 640) << "16:9, wider than 3:2";
  const engine::Image& shot = game.engine().canvas().image();
  // UI units from the screen centre to pixels: 720 / 640 pixels a unit.
  auto at = [&](float x, float y) {
    // UI y points up and image rows count down, so the row is flipped. The point (-150, 200)
    // becomes column 471 and, in an image 720 high, row 719 - 585 = 134.
    int px = static_cast<int>(640.0f + x * 1.125f);
    int row = shot.height() - 1 - static_cast<int>(360.0f + y * 1.125f);
    return shot.at(px, row);
  };
  // Wood is textured, so it is matched by a range: red over green over blue, with red from 60 to
  // 140. The flat backdrop is matched exactly, and as blue is its strongest channel it can never
  // pass for wood.
  auto wood = [](engine::Rgba8 c) { return c.r > c.g && c.g > c.b && c.r >= 60 && c.r <= 140; };
  auto backdrop = [](engine::Rgba8 c) { return c.r == 0x2B && c.g == 0x2F && c.b == 0x3A; };
  EXPECT_TRUE(backdrop(at(-600, -300)));
  // A width of 320 reaches 160 units from the centre and covers -150; the English 280 would reach
  // only 140 and leave backdrop here.
  EXPECT_TRUE(wood(at(-150, 200))) << "BaseButton 320 wide in French (280 in English)";
  // Shifted 16 to the left, a width of 260 covers -146 to 114. Unshifted it would cover -130 to
  // 130, so both this sample and the one at 122 would come out the other way.
  EXPECT_TRUE(wood(at(-134, 90))) << "SpecialButton1 260 wide, 16 units left";
  EXPECT_TRUE(backdrop(at(122, 90))) << "its right edge moved in with it";
  // Shifted 12 to the right, a width of 220 covers -98 to 122. Without the shift it would end at
  // 110, leaving 116 bare and covering -104.
  EXPECT_FALSE(backdrop(at(116, -10))) << "SpecialButton2 220 wide, 12 units right";
  EXPECT_TRUE(backdrop(at(-104, -10)));
  EXPECT_TRUE(wood(at(-186, -150))) << "BigButton 400 wide";
  EXPECT_TRUE(wood(at(-186, -110))) << "and 96 high";
}

TEST(ThemedButtonTemplate, AnUnreadableFontConfigLeavesTheButtonUnsized) {
  TestGame game(Screen(1280, 720));
  // The truncated file in the data folder takes the place of the shipped one, with no falling back
  // to it. It has to be written before the scene loads, because the button asks for its metrics as
  // it is created.
  WriteFile(game.dataDir() / "ApplicationSettings/FontConfig.xml", "<Languages><Language>");
  LoadNodes(game, R"({ "id": "b", "template": "UI/ThemedButton", "name": "Play" })");
  EXPECT_EQ(Get<ButtonUIController>(game, "Play")->fontSize, 0);
  EXPECT_TRUE(
      game.log().Contains("Themed button Play cannot be sized: For type FontConfig data "
                          "not found"));
}

TEST(LayerController, SetsTheOrderOnTheFirstFrameAndLeavesAnEqualPanelAlone) {
  TestGame game(Screen(1280, 720));
  LoadNodes(game, R"(
      { "id": "a", "name": "Equal", "components": [ { "type": "Panel", "fields": { "sortingOrder": 3 } },
          { "type": "UILayerController", "fields": { "currentLayer": "popUpLayer" } } ] },
      { "id": "b", "name": "Raised", "components": [ { "type": "Panel" },
          { "type": "UILayerController", "fields": { "currentLayer": "UILayer" } } ] },
      { "id": "c", "name": "Sparks", "components": [ { "type": "ParticleSource", "fields": { "autoPlay": false } },
          { "type": "UILayerController", "fields": { "currentLayer": "inventoryLayerHigher" } } ] },
      { "id": "d", "name": "Nothing", "components": [ { "type": "UILayerController" } ] })");
  // The layer names stand for plain numbers: popUpLayer is 3, inventoryLayerHigher 7 and UILayer
  // 8. A panel and a particle source are both given theirs as sortingOrder.
  auto* raised = Get<toolkit::Panel>(game, "Raised");
  EXPECT_EQ(raised->sortingOrder, 0) << "not before the first frame";
  game.Step();
  auto* equal = Get<toolkit::Panel>(game, "Equal");
  EXPECT_EQ(equal->sortingOrder, 3);
  EXPECT_EQ(equal->rebuildCount(), 0) << "already at its order: no rebuild";
  EXPECT_EQ(raised->sortingOrder, 8);
  EXPECT_EQ(raised->rebuildCount(), 1);
  EXPECT_EQ(Get<engine::ParticleSource>(game, "Sparks")->sortingOrder, 7);
  EXPECT_TRUE(
      game.log().Contains("UILayerController on Nothing finds neither a panel nor a "
                          "particle source"));
}

TEST(ParticleController, TakesItsOrderAndRemovesOrHidesTheEffectWhenDisabled) {
  TestGame game(Screen(1280, 720));
  // The flags are spliced in as raw JSON fields, so each effect names only those it sets, and the
  // rest keep their defaults. "Keep" relies on this for hideWhenDisable.
  auto effect = [](const char* name, const char* flags) {
    return std::string(R"({ "id": ")") + name + R"(", "name": ")" + name + R"(", "components": [
        { "type": "ParticleSource", "fields": { "rate": 50 } },
        { "type": "ParticleController", "fields": { )" +
           flags + " } } ] }";
  };
  LoadNodes(
      game,
      effect("Both", R"("removeWhenDisable": true, "hideWhenDisable": true)") + ", " +
          effect(
              "Hide",
              R"("removeWhenDisable": false, "hideWhenDisable": true, "currentLayer": "popUpLayer")") +
          ", " + effect("Keep", R"("removeWhenDisable": false)"));
  // Checked before any frame: unlike the layer controller, this one sets the order while the scene
  // loads.
  EXPECT_EQ(Get<engine::ParticleSource>(game, "Both")->sortingOrder, 1) << "baseLayerHigher";
  EXPECT_EQ(Get<engine::ParticleSource>(game, "Hide")->sortingOrder, 3);
  // At a rate of 50 a second this leaves about ten particles in each effect, so there is something
  // to clear in one and to keep in another.
  game.StepSeconds(0.2);
  // The pointers are gathered first, because disabling "Both" takes it out of the root list. After
  // the step below nodes[0] is gone, and only entries 1 and 2 may be used.
  std::vector<engine::Node*> nodes;
  for (const auto& root : game.scene().roots())
    nodes.push_back(root.get());
  for (engine::Node* node : nodes)
    node->SetActive(false);
  game.Step();
  EXPECT_EQ(game.scene().roots().size(), 2u) << "Both is removed: the hide branch is not taken";
  auto* hidden = nodes[1]->GetComponent<engine::ParticleSource>();
  EXPECT_FALSE(hidden->isAlive()) << "stopped and cleared";
  EXPECT_FALSE(hidden->autoPlay);
  EXPECT_FALSE(hidden->emitting);
  auto* kept = nodes[2]->GetComponent<engine::ParticleSource>();
  // The node is inactive, yet its source still counts as playing and holds its particles; hiding
  // the effect is the controller's work, not a result of SetActive.
  EXPECT_TRUE(kept->isPlaying()) << "neither flag: left as it was";
  EXPECT_GT(kept->particleCount(), 0u);
}

TEST(LayoutHelpers, MarkedButtonsHideAndAnchorsArePlacedWhenCreated) {
  TestGame game(Screen(1280, 720));
  // The button type is given once by name, once as a number and once not at all; the loader
  // accepts both forms, and the default leaves the button in place.
  LoadNodes(game, R"({ "id": "ui", "name": "UI Root", "components": [ { "type": "Root" } ],
      "children": [
        { "id": "camera", "name": "Camera", "components": [ { "type": "Camera" } ] },
        { "id": "more", "name": "More", "components": [
            { "type": "UIButtonPlatformChecker", "fields": { "currentButtonType": "btn_MoreGames" } } ] },
        { "id": "social", "name": "Social", "components": [
            { "type": "UIButtonPlatformChecker", "fields": { "currentButtonType": 2 } } ] },
        { "id": "kept", "name": "Kept", "components": [ { "type": "UIButtonPlatformChecker" } ] },
        { "id": "p", "name": "Menu", "components": [ { "type": "Panel" }, { "type": "AnchorsUpdater" },
            { "type": "GameplayPanelType", "fields": { "_gameplayType": "HelpMenu" } } ],
          "children": [ { "id": "bar", "name": "Bar", "components": [ { "type": "Sprite", "fields": {
              "anchorLeft": { "target": "ui", "fraction": 0 }, "anchorRight": { "target": "ui", "fraction": 1 },
              "height": 10 } } ] } ] } ] })");
  auto& scenes = game.engine().scenes();
  EXPECT_EQ(scenes.FindNode("More"), nullptr);
  EXPECT_EQ(scenes.FindNode("Social"), nullptr);
  EXPECT_NE(scenes.FindNode("Kept"), nullptr);
  // The bar is anchored to the root's left and right edges, so it takes the full 1280 of the
  // screen although its JSON gives no width.
  EXPECT_EQ(Get<toolkit::Sprite>(game, "Bar")->width(), 1280) << "anchored before any frame";
  EXPECT_EQ(Get<toolkit::Panel>(game, "Menu")->rebuildCount(), 2);
  EXPECT_EQ(Get<GameplayPanelType>(game, "Menu")->CurrentGameplayType(), GameplayType::HelpMenu);
}

// Loads the nodes into a scene of its own, apart from the scene manager, runs the layout check on
// it and returns each finding as "path: message".
std::vector<std::string> LayoutProblems(const std::string& nodes) {
  engine::Scene scene("Menu");
  engine::content::Diagnostics loading;
  EXPECT_TRUE(engine::content::LoadSceneText(R"({ "nodes": [ )" + nodes + " ] }",
                                             "Scenes/Menu.json", scene, loading))
      << loading.Summary();
  engine::content::CheckedFile file{"Scenes/Menu.json", {}};
  // These are plain pointers into the local scene, so the findings are turned into strings before
  // it goes away.
  for (const auto& root : scene.roots())
    file.roots.push_back(root.get());
  engine::content::Diagnostics out;
  for (const auto& check : engine::content::ContentChecks()) {
    // If no check had this name the result would be an empty list, the same as for sound content.
    // The test below therefore needs its failing case as well as its passing one.
    if (check.name == "game.layout") check.run(file, out);
  }
  std::vector<std::string> messages;
  for (const auto& item : out.items)
    messages.push_back(item.path + ": " + item.message);
  return messages;
}

TEST(LayoutChecks, AThemedButtonNeedsALabelASpriteAndACollider) {
  TestGame game(Screen(1280, 720));
  std::string good = R"({ "id": "ok", "name": "Ok", "components": [ { "type": "Sprite" },
        { "type": "BoxCollider" }, { "type": "ButtonUIController" } ],
      "children": [ { "id": "okl", "name": "L", "components": [ { "type": "Label" } ] } ] })";
  // A background named in the field may sit anywhere; an inactive child's label is not found.
  std::string named = R"({ "id": "bg", "name": "Backdrop", "components": [ { "type": "Sprite" } ] },
      { "id": "n", "name": "Named", "components": [ { "type": "Label" }, { "type": "BoxCollider" },
        { "type": "ButtonUIController", "fields": { "background": "bg" } } ],
      "children": [ { "id": "nl", "name": "Off", "active": false,
          "components": [ { "type": "Label" } ] } ] })";
  // The child has a label and a sprite, but it is inactive, so neither counts and all three parts
  // are reported missing.
  std::string bare =
      R"({ "id": "bare", "name": "Bare", "components": [ { "type": "ButtonUIController" } ],
      "children": [ { "id": "off", "name": "Off", "active": false,
          "components": [ { "type": "Label" }, { "type": "Sprite" } ] } ] })";
  std::string layer =
      R"({ "id": "lay", "name": "Layer", "components": [ { "type": "UILayerController" } ] })";
  EXPECT_EQ(LayoutProblems(good + ", " + named), std::vector<std::string>{});
  // One message per node, listing everything it lacks, in the order the nodes stand in the scene.
  EXPECT_EQ(LayoutProblems(bare + ", " + layer),
            (std::vector<std::string>{
                "Bare: a themed button (ButtonUIController) needs a Label, a Sprite, a BoxCollider "
                "on its node; without it the button cannot be sized",
                "Layer: a UILayerController needs a Panel or a ParticleSource on its node"}));
}

}  // namespace
}  // namespace keyhole::testing
