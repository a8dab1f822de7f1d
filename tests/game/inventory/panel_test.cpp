// The inventory panel: the layout of the cells, filling, packing after removals and
// replacements, flights that are tapped or cut short, selection looks and the space key.
#include <gtest/gtest.h>

#include "engine/content/loader.h"
#include "game/inventory/inventory_panel.h"
#include "game/inventory/move_helper.h"
#include "game/logic/actions/inventory_actions.h"
#include "tests/game/inventory/inventory_fixture.h"
#include "toolkit/label.h"
#include "toolkit/localization.h"

namespace keyhole::testing {
namespace {

using State = UICellItemController::CellVisualState;

class Panel : public InventoryTest {
 protected:
  // A panel at the right of the screen; its first frame builds the cells.
  void BuildPanel(int backgroundWidth = 100, int backgroundHeight = 640) {
    engine::Node* panel = root_->CreateChild("InventoryPanel");
    panel->SetLayer(engine::Layers::kUI);
    panel->transform().SetLocalPosition({560, 0, 0});
    auto* background = panel->AddComponent<toolkit::Sprite>();
    background->SetSize(backgroundWidth, backgroundHeight);
    engine::Node* captionNode = panel->CreateChild("Caption");
    captionNode->transform().SetLocalPosition({0, 300, 0});
    auto* caption = captionNode->AddComponent<toolkit::Label>();
    caption->SetSize(100, 40);
    builder_ = panel->AddComponent<InventoryCellBuilder>();
    builder_->backgroundPanel = background;
    builder_->topCaption = caption;
    builder_->cellPrefab = "UI/InventoryCell";
    manager_ = panel->AddComponent<InventoryObjectsManager>();
    manager_->_cellBuilder = builder_;
    game_.Step();
  }

  // An item that is added and flies (or not) from the tapped node into its cell.
  InventoryObject* Take(InventoryObject* item, bool fly = false) {
    item->SetNeedAnimation(fly);
    if (!item->node().GetComponent<MoveHelper>()) item->node().AddComponent<MoveHelper>();
    inventory_->AddObject(item, fly ? tapped_ : nullptr);
    return item;
  }

  // The cells' contents, top to bottom ("-" for an empty cell, "*" for one in flight).
  std::string Column() const {
    std::string column;
    for (int i = 0; i < manager_->CellCountBuilt(); ++i) {
      UICellItemController* cell = manager_->Cell(i);
      InventoryObject* item = cell->GetObjectFromCell();
      std::string name = item ? item->node().name() : "-";
      if (cell->GetCellState() == State::cell_lock) name += "*";
      column += (i ? " " : "") + name;
    }
    return column;
  }

  void SetUp() override {
    for (const char* name : {"A", "B", "C", "D", "E"})
      items_.push_back(AddItem(name));
    tapped_ = AddWidgetNode("Drawer", {-300, 0, 0});
    inventory_ = &Start();
  }

  std::vector<InventoryObject*> items_;
  engine::Node* tapped_ = nullptr;
  Inventory* inventory_ = nullptr;
  InventoryCellBuilder* builder_ = nullptr;
  InventoryObjectsManager* manager_ = nullptr;
};

TEST_F(Panel, CellsShareTheActiveHeightAndKeepWithinTheBackground) {
  BuildPanel(100, 540);
  ASSERT_EQ(manager_->CellCountBuilt(), 6);
  UICellItemController* first = manager_->Cell(0);
  auto* sprite = first->node().GetComponent<toolkit::Sprite>();
  EXPECT_EQ(sprite->height(), 91);
  EXPECT_EQ(sprite->width(), 92);
  EXPECT_EQ(first->GetCellState(), State::cell_empty);
  // Below the caption (y 300, half height 20), the first cell's centre half a cell lower.
  EXPECT_EQ(first->transform().localPosition().y, 300 - 20 - 45);
  EXPECT_EQ(manager_->Cell(1)->transform().localPosition().y, 300 - 20 - 45 - 91);

  engine::Destroy(&builder_->node());
  game_.Step();
  BuildPanel(300, 640);
  EXPECT_EQ(manager_->Cell(0)->node().GetComponent<toolkit::Sprite>()->width(), 110);
}

TEST_F(Panel, ARemovalPacksTheColumnATenthOfASecondLater) {
  BuildPanel();
  for (int i = 0; i < 4; ++i)
    Take(items_[static_cast<size_t>(i)], true);
  game_.StepSeconds(1.0);
  EXPECT_EQ(Column(), "A B C D - -");
  inventory_->RemoveObject(items_[1]);
  EXPECT_EQ(Column(), "A - C D - -");
  EXPECT_FALSE(items_[1]->IsVisible());
  game_.StepSeconds(0.05);
  EXPECT_EQ(Column(), "A - C D - -");
  game_.StepSeconds(0.1);
  EXPECT_EQ(Column(), "A C* D* - - -");
  game_.StepSeconds(1.0);
  EXPECT_EQ(Column(), "A C D - - -");
  EXPECT_EQ(items_[2]->transform().position(), manager_->Cell(1)->transform().position());
}

// A combination inside the panel replaces B by E: E lands in B's cell, nothing packs meanwhile,
// and a later removal packs as usual.
TEST_F(Panel, AReplacementInsideThePanelPacksOnLandingAndLeavesNoGapAfter) {
  BuildPanel();
  for (int i = 0; i < 3; ++i)
    Take(items_[static_cast<size_t>(i)]);
  auto* replace = static_cast<RemoveObjectAndAddObjectToInventory*>(
      game_.scene().AddAsset(std::make_unique<RemoveObjectAndAddObjectToInventory>()));
  replace->RemoveObject = items_[1];
  replace->AddObject = items_[4];
  EXPECT_TRUE(items_[1]->InvokeGameplayAction(*replace));
  game_.Step();
  EXPECT_EQ(Column(), "A E* C - - -");
  game_.StepSeconds(1.0);
  EXPECT_EQ(Column(), "A E C - - -");
  EXPECT_FALSE(inventory_->NeedSorting());

  inventory_->RemoveObject(items_[0]);
  game_.StepSeconds(1.0);
  EXPECT_EQ(Column(), "E C - - - -");

  // A replacement that adds nothing (its new item is in already) removes C and packs all the
  // same: there is no landing to wait for.
  Take(items_[3]);
  replace->RemoveObject = items_[2];
  EXPECT_TRUE(items_[2]->InvokeGameplayAction(*replace));
  game_.StepSeconds(1.0);
  EXPECT_EQ(Column(), "E D - - - -");
  EXPECT_FALSE(inventory_->NeedSorting());
}

TEST_F(Panel, TapsOnAFlyingItemAreIgnoredAndARemovalCancelsItsFlight) {
  BuildPanel();
  Take(items_[0], true);
  game_.Step();
  EXPECT_EQ(Column(), "A* - - - - -");
  manager_->Cell(0)->OnClick();
  EXPECT_FALSE(items_[0]->IsSelected());

  inventory_->RemoveObject(items_[0]);
  Take(items_[1]);
  game_.StepSeconds(1.0);
  EXPECT_EQ(Column(), "B - - - - -");
  EXPECT_FALSE(items_[0]->node().GetComponent<MoveHelper>()->IsFlying());

  Take(items_[2], true);
  game_.StepSeconds(1.0);
  EXPECT_EQ(Column(), "B C - - - -");
  manager_->Cell(1)->OnClick();
  EXPECT_TRUE(items_[2]->IsSelected());
  EXPECT_EQ(manager_->Cell(1)->GetCellState(), State::cell_selected);
  manager_->Cell(0)->OnClick();
  EXPECT_EQ(manager_->Cell(1)->GetCellState(), State::cell_full);
  EXPECT_EQ(manager_->Cell(0)->GetCellState(), State::cell_selected);
}

TEST_F(Panel, SelectWhenFinishSelectsOnLandingAndTheSpaceKeyPacks) {
  BuildPanel();
  items_[2]->selectWhenFinish = true;
  Take(items_[0]);
  Take(items_[1]);
  Take(items_[2]);
  EXPECT_EQ(inventory_->SelectedObject(), items_[2]);
  // A gap that the delayed packing missed (taken out of the column only).
  manager_->Cell(0)->RemoveInventoryObjectInformation();
  manager_->Cell(0)->SetCellState(State::cell_empty);
  game_.Key(engine::KeyCode::Space);
  game_.StepSeconds(1.0);
  EXPECT_EQ(Column(), "B C - - - -");
  EXPECT_EQ(manager_->Cell(1)->GetCellState(), State::cell_selected);
}

TEST_F(Panel, ItemsTakenBeforeThePanelExistedAreShownWhenItStarts) {
  Take(items_[0]);
  Take(items_[1]);
  BuildPanel();
  EXPECT_EQ(Column(), "A B - - - -");
}

// Outside a level of the catalogue the caption names the panel: the table's "inventory", or the
// English word when the table lacks the key.
TEST_F(Panel, TheCaptionOutsideALevelNamesThePanelFromTheTable) {
  const struct {
    const char* table;
    const char* caption;
  } cases[] = {{"KEY,English\ninventory,Bag\n", "Bag"},
               {"KEY,English\nother,Other\n", "Inventory"}};
  for (const auto& c : cases) {
    BuildPanel();
    toolkit::Localization::Current() = toolkit::Localization::Parse(c.table);
    toolkit::Label* caption = builder_->topCaption.get();
    ASSERT_NE(caption, nullptr);
    caption->node().AddComponent<UIInventoryCaptionController>();
    game_.Step();
    EXPECT_EQ(caption->text, c.caption) << c.table;
  }
}

}  // namespace
}  // namespace keyhole::testing
