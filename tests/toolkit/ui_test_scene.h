// A small interface built in code for the toolkit tests: a UI root with one event camera, on a
// 1280 x 720 screen unless told otherwise (one UI unit is one pixel; world (0, 0) is the screen
// centre), a recorder of touch notifications and a draggable piece.
#pragma once

#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "tests/support/harness.h"
#include "toolkit/collider_fit.h"
#include "toolkit/event_camera.h"
#include "toolkit/panel.h"
#include "toolkit/root.h"
#include "toolkit/sprite.h"
#include "toolkit/touch_dispatcher.h"

namespace keyhole::toolkit::testing {

// Records every notification as "<node>:<event>@<touch id>".
class Recorder final : public engine::Component, public TouchHandler {
 public:
  explicit Recorder(std::vector<std::string>* log) : log_(log) {}
  std::function<void()> onDrag;          // runs inside OnDrag (to ask for distance judging, say)
  std::vector<engine::Camera*> cameras;  // the camera of each notification

  void OnPress(bool pressed) override { Add(pressed ? "press" : "release"); }
  void OnClick() override { Add("click"); }
  void OnDragStart() override { Add("dragstart"); }
  void OnDrag(glm::vec2) override {
    Add("drag");
    if (onDrag) onDrag();
  }
  void OnDragEnd() override { Add("dragend"); }
  void OnScroll(float delta) override { Add("scroll" + std::to_string(static_cast<int>(delta))); }

 private:
  void Add(const std::string& what) {
    const TouchDispatcher& touches = TouchDispatcher::Get();
    log_->push_back(node().name() + ":" + what + "@" + std::to_string(touches.currentTouchId()));
    if (touches.currentCamera()) cameras.push_back(touches.currentCamera());
  }
  std::vector<std::string>* log_;
};

// Follows the finger that drags it: the grabbed point stays under that finger. It reads only
// the record of the finger being dispatched (its hit when pressed, then its position).
class DragPiece final : public engine::Component, public TouchHandler {
 public:
  void OnPress(bool pressed) override {
    const TouchState* touch = TouchDispatcher::Get().currentTouch();
    if (pressed) grab_ = transform().position() - touch->hit.point;
  }
  void OnDrag(glm::vec2) override {
    const TouchState* touch = TouchDispatcher::Get().currentTouch();
    glm::vec3 finger = touch->camera->ScreenToWorldPoint({touch->position, 0.0f});
    transform().SetPosition({glm::vec2(finger + grab_), transform().position().z});
  }

 private:
  glm::vec3 grab_{0.0f};
};

using UiScene = InterfaceRoot;

// Loads a scene built by `build` under a fresh UI root and steps one frame.
inline UiScene LoadUiScene(keyhole::testing::TestGame& game,
                           const std::function<void(UiScene&)>& build) {
  UiScene ui;
  game.engine().scenes().RegisterBuilder("ToolkitTest", [&](engine::Scene& scene) {
    ui = CreateInterfaceRoot(scene);
    build(ui);
  });
  game.engine().scenes().LoadSceneNow("ToolkitTest");
  game.Step();
  return ui;
}

// A sprite with a fitted collider at a world position, under `parent`.
inline engine::Node* AddTouchable(engine::Node& parent, const std::string& name, glm::vec3 at,
                                  glm::ivec2 size = {100, 100}, int depth = 0) {
  engine::Node* node = parent.CreateChild(name);
  node->transform().SetLocalPosition(at);
  auto* sprite = node->AddComponent<Sprite>();
  sprite->SetSpriteName("white");
  sprite->SetSize(size.x, size.y);
  sprite->depth = depth;
  AddWidgetCollider(*node);
  return node;
}

inline engine::Node* AddPanel(engine::Node& parent, const std::string& name, int sortingOrder) {
  engine::Node* node = parent.CreateChild(name);
  node->AddComponent<Panel>()->sortingOrder = sortingOrder;
  return node;
}

// The screen point of a world point on the 1280 x 720 test screen.
inline glm::vec2 Screen(glm::vec2 world) {
  return world + glm::vec2(640.0f, 360.0f);
}

}  // namespace keyhole::toolkit::testing
