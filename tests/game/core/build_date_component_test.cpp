/*
 * Checks that the build date is drawn on the canvas when the BuildDate record allows it, and that
 * the component is gone after one frame when it does not.
 */
#include "game/core/build_date_component.h"

#include <gtest/gtest.h>

#include "tests/game/core/catalogue_fixture.h"
#include "tests/support/harness.h"

namespace keyhole {
namespace {

using testing::TestGame;

// The brightest pixel of the bottom-left corner where the date is drawn.
int BrightestInCorner(TestGame& game) {
  const engine::Canvas& canvas = game.engine().canvas();
  int brightest = 0;
  for (int x = 20; x < 220; ++x) {
    for (int y = 0; y < 40; ++y) {
      engine::Rgba8 p = canvas.PixelAt(x, y);
      // Taking the smallest channel makes only near-white pixels score high: pure red (255, 0, 0)
      // counts as 0.
      brightest = std::max(brightest, std::min({int(p.r), int(p.g), int(p.b)}));
    }
  }
  return brightest;
}

TEST(BuildDateComponent, DrawsTheDateOnlyWhenTheRecordSaysSo) {
  for (bool show : {true, false}) {
    SCOPED_TRACE(show ? "shown" : "hidden");
    TestGame game;
    // The record is written before the component is added, so the component finds this version.
    testing::WriteFile(game.dataDir() / "ApplicationSettings" / "BuildDate.xml",
                       std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<BuildDate "
                                   "Date=\"2026-12-22\" Show=\"") +
                           (show ? "true" : "false") + "\" />\n");
    engine::Node* node = game.scene().CreateNode("Build");
    auto* component = node->AddComponent<BuildDateComponent>();
    game.Step();
    // A hidden date removes the component, so the pointer is used only in the shown branch.
    EXPECT_EQ(node->GetComponent<BuildDateComponent>() != nullptr, show);
    if (show) {
      EXPECT_EQ(component->DateText(), "2026-12-22");
      EXPECT_GT(BrightestInCorner(game), 200);  // white text on the black screen
    } else {
      EXPECT_EQ(BrightestInCorner(game), 0);
    }
  }
}

}  // namespace
}  // namespace keyhole
