// Shared by the scene and logic tests: a headless game with a UI root, an event camera, and
// helpers that build gameplay objects, record actions and stand in for a location and the
// inventory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/physics.h"
#include "game/logic/gameplay_action.h"
#include "game/logic/operations.h"
#include "game/scene/action_data.h"
#include "game/scene/gameplay_object.h"
#include "game/scene/ids/unique_goid_manager.h"
#include "game/scene/level_links.h"
#include "tests/support/harness.h"
#include "toolkit/root.h"
#include "toolkit/sprite.h"
#include "toolkit/touch_dispatcher.h"

namespace keyhole::testing {

// An action that records its runs into a shared journal and answers a chosen result.
class RecordingAction final : public GameplayAction {
 public:
  RecordingAction(std::string label, std::vector<std::string>* journal, bool result = true)
      : label_(std::move(label)), journal_(journal), result_(result) {
    SetName(label_);
  }
  bool Invoke() override {
    journal_->push_back(label_);
    return result_;
  }
  bool Invoke(const ActionData& data) override {
    journal_->push_back(label_ + "(data)");
    lastData = data;
    return result_;
  }
  // Lets a test pose as an action class whose data the owner supplies.
  ActionInput Input() const override { return input; }
  void SetResult(bool result) { result_ = result; }

  ActionInput input = ActionInput::None;
  ActionData lastData;

 private:
  std::string label_;
  std::vector<std::string>* journal_;
  bool result_;
};

// A location that keeps at most one selected object among the gameplay objects beneath it.
class TestLocation final : public engine::Component, public ObjectLocation {
 public:
  GameplayObject* SelectedObject() const override { return selected.get(); }
  // Follows the selection of an object, as locations do.
  void Track(GameplayObject& object) {
    object.SelectionChanged.Subscribe([this](GameplayObject* sender, bool isSelected) {
      if (isSelected) {
        if (GameplayObject* previous = selected.get(); previous && previous != sender) {
          previous->SetIsSelected(false);
        }
        selected = sender;
      } else if (selected.get() == sender) {
        selected.reset();
      }
    });
  }
  engine::Ref<GameplayObject> selected;
};

// An item of the inventory as a tap sees it: an interactive object that is not a gameplay
// object.
class TestItem final : public InteractiveObject {
 public:
  GOIDKind IdentityKind() const override { return GOIDKind::Inventory; }
};

// The inventory as a tap sees it: a held item and the sorting flag.
class TestInventory final : public InventoryLink {
 public:
  TestInventory() {
    LevelLinks::Current().findInventory = [this] { return this; };
  }
  ~TestInventory() override { LevelLinks::Current().findInventory = nullptr; }
  InteractiveObject* SelectedObject() const override { return held.get(); }
  void SetNeedSorting(bool needSorting) override { sortingSetTo.push_back(needSorting); }

  engine::Ref<InteractiveObject> held;
  std::vector<bool> sortingSetTo;
};

// A headless game whose active scene has a UI root (720 units high on a 1280x720 screen, so one
// unit is one pixel) with an event camera at its centre.
class SceneTest : public ::testing::Test {
 protected:
  SceneTest() : game_(Options()) {
    root_ = toolkit::CreateInterfaceRoot(game_.scene(), {.layer = engine::Layers::kUI}).root;
    UniqueGOIDManager::SeedGenerator(12345);
  }

  static TestGameOptions Options() {
    TestGameOptions options;
    options.renderFrames = false;
    return options;
  }

  // A node under `parent` (the UI root when null) with a sprite of the given size and a
  // collider fitted to it.
  engine::Node* AddWidgetNode(const std::string& name, glm::vec3 position,
                              engine::Node* parent = nullptr, glm::ivec2 size = {80, 60}) {
    engine::Node* node = (parent ? parent : root_)->CreateChild(name);
    node->SetLayer(engine::Layers::kUI);
    node->transform().SetLocalPosition(position);
    node->AddComponent<toolkit::Sprite>()->SetSize(size.x, size.y);
    node->AddComponent<engine::BoxCollider>()->SetSize({size.x, size.y, 1.0f});
    return node;
  }
  GameplayObject* AddObject(const std::string& name, glm::vec3 position = {0, 0, 0},
                            engine::Node* parent = nullptr) {
    return AddWidgetNode(name, position, parent)->AddComponent<GameplayObject>();
  }

  RecordingAction* Action(const std::string& label, bool result = true) {
    auto action = std::make_unique<RecordingAction>(label, &journal_, result);
    return static_cast<RecordingAction*>(game_.scene().AddAsset(std::move(action)));
  }
  static GameplayOperation Op(GameplayEvent event, GameplayAction* action, bool onlyOnce = false) {
    GameplayOperation op;
    op.gameEvent = event;
    op.gameAction = action;
    op.onlyOnce = onlyOnce;
    return op;
  }

  // Taps the screen over a node through the touch dispatcher.
  void TapOn(const engine::Node& node) {
    auto point = toolkit::ScreenPointOf(node);
    ASSERT_TRUE(point.has_value()) << node.name();
    game_.Tap(*point);
  }

  TestGame game_;
  engine::Node* root_ = nullptr;
  std::vector<std::string> journal_;
};

}  // namespace keyhole::testing
