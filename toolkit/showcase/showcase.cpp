#include "toolkit/showcase/showcase.h"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "engine/camera.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/plugin.h"
#include "toolkit/button.h"
#include "toolkit/collider_fit.h"
#include "toolkit/label.h"
#include "toolkit/panel.h"
#include "toolkit/root.h"
#include "toolkit/sprite.h"

namespace keyhole::toolkit {
namespace {

using engine::Color;
using engine::Node;

Node* Child(Node& parent, const std::string& name, glm::vec2 position) {
  Node* node = parent.CreateChild(name);
  node->SetLayer(engine::Layers::kUI);
  node->transform().SetLocalPosition({position, 0.0f});
  return node;
}

Sprite* AddSprite(Node& node, const std::string& sprite, int width, int height, int depth,
                  Color color = Color::White()) {
  auto* s = node.AddComponent<Sprite>();
  s->SetSpriteName(sprite);
  s->SetSize(width, height);
  s->depth = depth;
  s->SetColor(color);
  return s;
}

Label* AddLabel(Node& node, const std::string& text, int fontSize, int depth) {
  auto* label = node.AddComponent<Label>();
  label->text = text;
  label->fontSize = fontSize;
  label->depth = depth;
  label->fit = Label::TextFit::GrowBoth;
  return label;
}

}  // namespace

void ShowcaseController::OnTapButtonClick() {
  ++taps;
  if (Label* label = status.get()) {
    label->text = fmt::format("Tapped {} time{}", taps, taps == 1 ? "" : "s");
  }
}

void BuildShowcase(engine::Scene& scene) {
  InterfaceRoot ui = CreateInterfaceRoot(
      scene, {.layer = engine::Layers::kUI, .cullingMask = 1u << engine::Layers::kUI});
  Node* root = ui.root;
  Node* cameraNode = ui.cameraNode;

  // The back panel: a backdrop that covers the screen, a title, art and a red card.
  Node* back = Child(*cameraNode, "BackPanel", {0, 0});
  back->AddComponent<Panel>()->sortingOrder = 0;
  AddSprite(*Child(*back, "Backdrop", {0, 0}), "white", 100, 100, 0, Color::FromBytes(20, 30, 60))
      ->SetAnchor(root);
  AddLabel(*Child(*back, "Title", {0, 290}), "Keyhole toolkit", 48, 5);
  AddSprite(*Child(*back, "Keyhole", {-440, 100}), "keyhole", 128, 128, 1);
  AddSprite(*Child(*back, "Key", {-440, -100}), "key", 128, 128, 1);
  // Drawn under the green card although its depth is higher: its panel sorts lower.
  AddSprite(*Child(*back, "RedCard", {60, 60}), "white", 200, 200, 10,
            Color::FromBytes(200, 40, 40));

  // The front panel, drawn over the back one: a frame, a green card and the button.
  Node* front = Child(*cameraNode, "FrontPanel", {0, 0});
  front->AddComponent<Panel>()->sortingOrder = 1;
  AddSprite(*Child(*front, "Frame", {400, 40}), "panel_frame", 260, 260, 0);
  AddSprite(*Child(*front, "GreenCard", {160, 0}), "white", 200, 200, 0,
            Color::FromBytes(40, 180, 80));

  Node* controllerNode = Child(*root, "Controller", {0, 0});
  auto* controller = controllerNode->AddComponent<ShowcaseController>();

  Node* buttonNode = Child(*front, "Button", {0, -200});
  // Wider than its art: the rounded ends keep their shape, the middle stretches.
  Sprite* face = AddSprite(*buttonNode, "button_normal", 300, 80, 1);
  face->SetMode(Sprite::Mode::NineSlice);
  face->SetBorders(24, 24, 24, 24);
  AddWidgetCollider(*buttonNode);
  auto* button = buttonNode->AddComponent<Button>();
  button->restingSprite = "button_normal";
  button->downSprite = "button_pressed";
  button->AddOnClick(controllerNode, "OnTapButtonClick");
  AddLabel(*Child(*buttonNode, "ButtonLabel", {0, 0}), "Tap me", 32, 2);

  Label* status = AddLabel(*Child(*front, "Status", {0, -290}), "Not tapped yet", 28, 2);
  controller->status = status;
}

KEYHOLE_COMPONENT(ShowcaseController)
    .Field("status", &ShowcaseController::status)
    .Field("taps", &ShowcaseController::taps);

namespace {

[[maybe_unused]] const bool kOperations = RegisterOperation<ShowcaseController>(
    "OnTapButtonClick", &ShowcaseController::OnTapButtonClick);

// The content's Scenes/Showcase.json, when there is one, is the showcase; otherwise the scene is
// built in code (a content folder of fixtures, say).
void InstallShowcase(engine::Engine& engine) {
  std::error_code error;
  auto file = engine.resources().contentRoot() / "Scenes" / (std::string(kShowcaseScene) + ".json");
  if (!std::filesystem::exists(file, error)) {
    engine.scenes().RegisterBuilder(kShowcaseScene, BuildShowcase);
  }
}

[[maybe_unused]] const bool kPlugin =
    engine::RegisterPlugin({"toolkit.showcase", 110, InstallShowcase, nullptr});

}  // namespace
}  // namespace keyhole::toolkit
