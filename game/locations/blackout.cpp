/*
 * Shows one shared dimming sprite while a counter of open requests is above zero. The controller
 * caches no pointer: its calls search the scene for a usable panel, and opening calls build one
 * from the template when none is found. A BlackoutRequest remembers the panel it was counted on,
 * so that it counts out on that same panel.
 */
#include "game/locations/blackout.h"

#include "engine/content/loader.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "toolkit/sprite.h"

namespace keyhole {

KEYHOLE_COMPONENT(BlackoutPanelState);

// A panel is passed over when it or an ancestor is marked for destruction: marked nodes can still
// turn up in the search, and a request counted there would be lost with them.
BlackoutPanelState* BlackoutController::CurrentPanel() {
  engine::Engine* running = engine::Engine::TryGet();
  if (!running) return nullptr;
  for (BlackoutPanelState* panel : running->scenes().FindObjectsOfType<BlackoutPanelState>(true)) {
    engine::Node& node = panel->node();
    bool dying = false;
    for (engine::Node* n = &node; n && !dying; n = n->parent()) {
      dying = n->IsDestroyRequested();
    }
    // An empty sprite reference, as after the sprite was destroyed with a node it had been moved
    // under, also rules a panel out, so Panel builds a fresh one.
    if (!dying && panel->sprite()) return panel;
  }
  return nullptr;
}

BlackoutPanelState* BlackoutController::Panel() {
  if (BlackoutPanelState* existing = CurrentPanel()) return existing;
  engine::Engine* running = engine::Engine::TryGet();
  engine::Node* uiRoot = running ? running->scenes().FindNode(kUIRoot) : nullptr;
  if (!uiRoot || uiRoot->childCount() == 0) {
    engine::log::Error("The screen dimmer needs a node named \"{}\" with a child", kUIRoot);
    return nullptr;
  }
  engine::Node* instance = engine::content::Instantiate(kTemplate, uiRoot->child(0));
  if (!instance) {
    engine::log::Error("The screen dimmer's template {} could not be made", kTemplate);
    return nullptr;
  }
  auto* sprite = instance->GetComponentInChildren<toolkit::Sprite>(true);
  if (!sprite) {
    engine::log::Error("The screen dimmer's template {} has no sprite", kTemplate);
    engine::Destroy(instance);
    return nullptr;
  }
  auto* panel = instance->GetComponent<BlackoutPanelState>();
  if (!panel) panel = instance->AddComponent<BlackoutPanelState>();
  panel->_blackoutSprite = sprite;
  sprite->node().transform().SetLocalPosition({0, 0, 0});
  instance->transform().SetLocalPosition({0, 0, 0});
  sprite->SetAnchor(uiRoot, 0, 0, 0, 0);
  sprite->UpdateAnchors();
  return panel;
}

toolkit::Sprite* BlackoutController::BlackoutSprite() {
  BlackoutPanelState* panel = Panel();
  return panel ? panel->sprite() : nullptr;
}

void BlackoutController::MoveUnder(BlackoutPanelState& panel, engine::Node* parentObject) {
  toolkit::Sprite* sprite = panel.sprite();
  if (!sprite || !parentObject) return;
  engine::Node& spriteNode = sprite->node();
  if (spriteNode.parent() != parentObject) spriteNode.SetParent(parentObject, true);
}

// A close at 0 gives -1, which Apply resets to 0, so the next open reaches 1 and shows the dimmer.
void BlackoutController::Count(BlackoutPanelState& panel, bool enabled) {
  panel._blackoutCounter += enabled ? 1 : -1;
  Apply(panel);
}

void BlackoutController::Apply(BlackoutPanelState& panel) {
  if (panel._blackoutCounter <= 0) panel._blackoutCounter = 0;
  if (toolkit::Sprite* sprite = panel.sprite()) sprite->SetEnabled(panel._blackoutCounter > 0);
}

void BlackoutController::SetEnableBlackout(bool enabled) {
  // A close needs no new dimmer: with none there is nothing to count out.
  BlackoutPanelState* panel = enabled ? Panel() : CurrentPanel();
  if (panel) Count(*panel, enabled);
}

void BlackoutController::SetEnableBlackout(bool enabled, engine::Node* parentObject) {
  BlackoutPanelState* panel = enabled ? Panel() : CurrentPanel();
  if (!panel) return;
  MoveUnder(*panel, parentObject);
  Count(*panel, enabled);
}

void BlackoutController::SetActiveBlackoutIfNeed() {
  if (BlackoutPanelState* panel = CurrentPanel()) Apply(*panel);
}

void BlackoutRequest::Take(engine::Node* parentObject) {
  _parent = parentObject;
  // Already held: the count stays as it is, since one Give takes back only one.
  if (BlackoutPanelState* panel = _panel.get()) {
    BlackoutController::MoveUnder(*panel, parentObject);
    BlackoutController::Apply(*panel);
    return;
  }
  BlackoutPanelState* panel = BlackoutController::Panel();
  if (!panel) return;
  // Stored only once a panel exists, so after a failed first Take the matching Give has nothing to
  // count out.
  _panel = panel;
  BlackoutController::MoveUnder(*panel, parentObject);
  BlackoutController::Count(*panel, true);
}

void BlackoutRequest::Give(bool returnSprite) {
  BlackoutPanelState* panel = _panel.get();
  engine::Node* parent = _parent.get();
  // Emptied before the count changes, so a second Give returns early instead of lowering it again.
  _panel.reset();
  _parent.reset();
  if (!panel) return;
  toolkit::Sprite* sprite = panel->sprite();
  // If another request has since moved the sprite under its own node, the parents differ and the
  // sprite stays there.
  if (returnSprite && sprite && parent && sprite->node().parent() == parent) {
    BlackoutController::MoveUnder(*panel, &panel->node());
  }
  BlackoutController::Count(*panel, false);
}

}  // namespace keyhole
