// The content checker's screen layout checks: a themed button (a node with a ButtonUIController)
// needs a label, a background sprite and a box collider, or it cannot be sized; a
// UILayerController needs a panel or a particle source beside it. Each problem names its node.
#include <string>

#include "engine/content/check.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "game/ui/layout_helpers.h"
#include "toolkit/panel.h"
#include "toolkit/sprite.h"

namespace keyhole {
namespace {

void CheckLayout(const engine::content::CheckedFile& file, engine::content::Diagnostics& out) {
  auto problem = [&](const engine::Node& at, std::string message) {
    out.items.push_back({file.file, 0, 0, engine::content::NodePath(at), std::move(message)});
  };
  for (const engine::Node* root : file.roots) {
    root->VisitDepthFirst(true, [&](const engine::Node& node) {
      if (const auto* button = node.GetComponent<ButtonUIController>()) {
        std::string missing;
        auto add = [&](const char* part) {
          missing += missing.empty() ? part : std::string(", ") + part;
        };
        if (!ButtonUIController::FirstLabel(node)) add("a Label");
        if (!button->background.get() && !ButtonUIController::FirstSprite(node)) add("a Sprite");
        if (!node.GetComponent<engine::BoxCollider>()) add("a BoxCollider on its node");
        if (!missing.empty())
          problem(node, "a themed button (ButtonUIController) needs " + missing +
                            "; without it the button cannot be sized");
      }
      if (node.GetComponent<UILayerController>() && !node.GetComponent<toolkit::Panel>() &&
          !node.GetComponent<engine::ParticleSource>()) {
        problem(node, "a UILayerController needs a Panel or a ParticleSource on its node");
      }
      return true;
    });
  }
}

[[maybe_unused]] const bool kRegistered =
    engine::content::RegisterContentCheck({"game.layout", CheckLayout});

}  // namespace
}  // namespace keyhole
