/*
 * Shows how many items are found and decides where the player goes when the game ends. GameManager
 * holds the shared state: the count, whether all items are found, and the secret-room flag. The
 * menu screens read it when enabled or tapped, while the two count displays subscribe to its
 * change event in Start and unsubscribe in OnDestroy. Both ways into the secret room pass through
 * EnterSecretRoom, which raises the flag before the load. Return targets are likewise stored
 * before the scene that will use them is loaded.
 */
#include "game/ui/item_screens.h"

#include <algorithm>
#include <string>

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "game/core/game_constants.h"
#include "game/core/game_manager.h"
#include "game/ui/alert.h"
#include "toolkit/label.h"
#include "toolkit/localization.h"
#include "toolkit/operations.h"
#include "toolkit/sprite.h"

namespace keyhole {

KEYHOLE_COMPONENT(WinGameMenuController)
    .Field("mentorText", &WinGameMenuController::mentorText)
    .Field("manager", &WinGameMenuController::manager);
KEYHOLE_COMPONENT(ItemController)
    .Field("ownItemSprite", &ItemController::ownItemSprite)
    .Field("signItemSprite", &ItemController::signItemSprite);
KEYHOLE_COMPONENT(ItemsOpeningUIController).Field("itemsMas", &ItemsOpeningUIController::itemsMas);
KEYHOLE_COMPONENT(ItemsMenuCaptionController);
KEYHOLE_COMPONENT(SecretRoomMenuController)
    .Field("alert", &SecretRoomMenuController::alert)
    .Field("isStatusMenu", &SecretRoomMenuController::isStatusMenu)
    .Field("backButton", &SecretRoomMenuController::backButton)
    .Field("sceneButton", &SecretRoomMenuController::sceneButton)
    .Field("mentorLabel", &SecretRoomMenuController::mentorLabel)
    .Field("itemsOpening", &SecretRoomMenuController::itemsOpening);
// Reports the missing Sprite as a content problem; Hide still checks for it at run time.
KEYHOLE_COMPONENT(CollectedItem)
    .Validate([](const CollectedItem& item, std::vector<std::string>& problems) {
      if (!item.node().GetComponent<toolkit::Sprite>())
        problems.push_back("a CollectedItem needs a Sprite on its node");
    });
KEYHOLE_COMPONENT(CollectedItemsUI)
    .Field("items", &CollectedItemsUI::items)
    .Field("manager", &CollectedItemsUI::manager);
KEYHOLE_COMPONENT(UIItemsCountCaptionController)
    .Field("manager", &UIItemsCountCaptionController::manager);

namespace {

[[maybe_unused]] const bool kOperations =
    toolkit::RegisterOperation<WinGameMenuController>(
        "OnProceedButtonClick", &WinGameMenuController::OnProceedButtonClick) &&
    toolkit::RegisterOperation<SecretRoomMenuController>(
        "OnBackButtonClick", &SecretRoomMenuController::OnBackButtonClick) &&
    toolkit::RegisterOperation<SecretRoomMenuController>(
        "OnScreenClick", &SecretRoomMenuController::OnScreenClick) &&
    toolkit::RegisterOperation<ItemsOpeningUIController>(
        "ShowAndHideItems", &ItemsOpeningUIController::ShowAndHideItems);

// The manager a component names, else the game's.
GameManager* ManagerOr(const engine::Ref<GameManager>& manager) {
  if (GameManager* named = manager.get()) return named;
  return GameManager::Instance();
}

// Enters the secret room behind the loading overlay: the screen's own alert when it has one,
// else one made from the template. A scene that cannot be loaded shows no overlay and leaves the
// secret-room flag alone (the guarded load goes to the start menu).
void EnterSecretRoom(GameManager& game, AlertUIController* alert) {
  const bool loadable = engine::scenes().CanLoad(GameConstants::SceneSecretRoom);
  // Raised before the load, because the end-of-game menu later reads it to tell the secret room's
  // ending from the ordinary one. Raising it for a scene that cannot load would make the next
  // ordinary ending look like the secret room's.
  if (loadable) game.SetIsSecretRoom(true);
  // Without an alert, showing the overlay is left to LoadLevelScene; with one, the overlay is
  // raised here and the plain LoadScene follows.
  if (!alert) {
    menus::LoadLevelScene(GameConstants::SceneSecretRoom);
    return;
  }
  if (loadable) alert->SetAlertState(UIMiniMenuState::state_Loading);
  menus::LoadScene(GameConstants::SceneSecretRoom);
}

}  // namespace

// --- End of the game ------------------------------------------------------------------------

GameManager* WinGameMenuController::Manager() const {
  // Falls back again on each call, so a manager that was not yet available in Awake can still be
  // found later.
  return ManagerOr(manager);
}

void WinGameMenuController::Awake() {
  if (!manager.get()) manager = GameManager::Instance();
}

// The secret room is tested first because it is entered after every item has been found, so the
// second test can be true there as well. In the opposite order its ending would show the text for
// the ordinary complete ending.
std::string WinGameMenuController::MentorTextKey() const {
  GameManager* game = Manager();
  if (!game) return kItemsMissingKey;
  if (game->IsSecretRoom()) return kSecretRoomDoneKey;
  if (game->IsItemCollected()) return kAllItemsKey;
  return kItemsMissingKey;
}

void WinGameMenuController::OnEnable() {
  if (toolkit::Label* label = mentorText.get()) label->SetKey(MentorTextKey());
  back_.Listen([this] { OnProceedButtonClick(); });
}

void WinGameMenuController::OnDisable() {
  back_.Stop();
}

// The branches follow the same order as MentorTextKey. Keep the two in step, or the mentor's text
// will not match where Proceed leads.
void WinGameMenuController::OnProceedButtonClick() {
  menus::PlayTap();
  GameManager* game = Manager();
  if (!game) return;
  if (game->IsSecretRoom()) {
    menus::SetReturnTarget(TransitionMenuType::transition_MoreGamesAndroid,
                           GameConstants::SceneStartMenu);
    menus::LoadScene(GameConstants::SceneMoreGamesMenu);
  } else if (game->IsItemCollected()) {
    // This menu has no alert of its own, so null selects the overlay made from the template.
    EnterSecretRoom(*game, nullptr);
  } else {
    // Two targets are stored to form a chain: Back on the status screen leads to the more-games
    // menu, and Back there leads to the start menu. Both are set now because the status screen's
    // Back handler just follows its stored target.
    menus::SetReturnTarget(TransitionMenuType::transition_MoreGamesAndroid,
                           GameConstants::SceneStartMenu);
    menus::SetReturnTarget(TransitionMenuType::transition_SecretRoom,
                           GameConstants::SceneMoreGamesMenu);
    menus::LoadScene(GameConstants::SceneItemCollectionStatus);
  }
}

// --- Item status screen ---------------------------------------------------------------------

void ItemController::Show(bool found) {
  // The token's picture is the same whether found or not; the sign alone marks the difference.
  if (toolkit::Sprite* own = ownItemSprite.get()) own->SetSpriteName(kTokenSprite);
  if (toolkit::Sprite* sign = signItemSprite.get()) sign->SetEnabled(found);
}

void ItemController::OpenItem() {
  Show(true);
}

void ItemController::CloseItem() {
  Show(false);
}

toolkit::Sprite* ItemController::GetSignItemSprite() const {
  return signItemSprite.get();
}

void ItemsOpeningUIController::ShowAndHideItems() {
  if (itemsMas.empty()) {
    engine::log::Error("Items massive is null");
    return;
  }
  GameManager* game = GameManager::Instance();
  // Without a manager the count is 0, which closes every token.
  const int count = game ? game->CollectedItemsCount() : 0;
  // Spare tokens are fine, too few are not. With 5 tokens and a count of 3, tokens 0 to 2 open and
  // 3 and 4 close; with a count of 7 the method leaves before the loop, so the row is not half
  // updated.
  if (static_cast<int>(itemsMas.size()) < count) {
    engine::log::Warning("Items massive count != CollectedItemsCount");
    return;
  }
  for (size_t i = 0; i < itemsMas.size(); ++i) {
    ItemController* token = itemsMas[i].get();
    // An empty slot still uses up its position, so the tokens after it keep their numbers.
    if (!token) continue;
    if (static_cast<int>(i) < count) {
      token->OpenItem();
    } else {
      token->CloseItem();
    }
  }
}

void ItemsMenuCaptionController::Refresh() {
  auto* label = node().GetComponent<toolkit::Label>();
  GameManager* game = GameManager::Instance();
  if (!label || !game) return;
  if (game->IsItemCollected()) {
    label->SetKey(kCollectedKey);
    return;
  }
  std::string text = toolkit::Localization::Current().Get(kProgressKey);
  // Replaces the first occurrence and tolerates a missing mark, so a translation may reorder or
  // omit them. With 3 found of 12, "{0} of {1}" becomes "3 of 12".
  auto replace = [&text](const std::string& mark, int value) {
    if (size_t at = text.find(mark); at != std::string::npos)
      text.replace(at, mark.size(), std::to_string(value));
  };
  replace("{0}", game->CollectedItemsCount());
  replace("{1}", game->MaxItemsCount());
  // The text is assigned after SetKey, so nothing SetKey does to the label can overwrite the
  // composed caption.
  label->SetKey("");
  label->text = text;
}

void SecretRoomMenuController::OnEnable() {
  back_.Listen([this] { OnBackButtonClick(); });
}

void SecretRoomMenuController::OnDisable() {
  back_.Stop();
}

void SecretRoomMenuController::OnBackButtonClick() {
  menus::PlayTap();
  InGameMenuController* host = menus::Host();
  // Both conditions are needed: the status menu can also be open inside a level, and there it must
  // follow its return target instead of closing to the game.
  if (host && isStatusMenu) {
    host->CloseItemsMenu();
    return;
  }
  menus::ReturnTo(TransitionMenuType::transition_SecretRoom);
}

void SecretRoomMenuController::OnScreenClick() {
  GameManager* game = GameManager::Instance();
  if (game && game->IsItemCollected()) {
    // The alert may be unset; EnterSecretRoom then takes the template overlay.
    EnterSecretRoom(*game, alert.get());
    return;
  }
  menus::PlayTap();
}

// --- Collected-items displays ---------------------------------------------------------------

void CollectedItem::Hide(bool hideItem) {
  auto* sprite = node().GetComponent<toolkit::Sprite>();
  if (!sprite) {
    engine::log::Warning("CollectedItem {} has no Sprite", node().name());
    return;
  }
  // Hiding works through transparency, so the node stays active and keeps its place in the row.
  sprite->SetAlpha(hideItem ? 0.0f : 1.0f);
}

void CollectedItemsUI::Start() {
  GameManager* game = ManagerOr(manager);
  if (!game) return;
  // Remembers the manager actually subscribed to, because the token belongs to that one, while the
  // public manager field may be unset or changed later.
  subscribed_ = game;
  token_ = game->onItemsCountChanged.Subscribe([this](int count) { showItems(count); });
  // The event reports changes, so the count reached before this row started has to be shown once
  // by hand.
  showItems(game->CollectedItemsCount());
}

void CollectedItemsUI::OnDestroy() {
  // The callback captures this, so it must be removed before the component goes away. If the
  // manager is already gone, there is nothing left to unsubscribe from.
  if (GameManager* game = subscribed_.get()) game->onItemsCountChanged.Unsubscribe(token_);
  subscribed_ = nullptr;
  token_ = 0;
}

void CollectedItemsUI::showItems(int count) {
  // Limits the count to the row: with 5 pictures, 7 becomes 5 and -1 becomes 0. With a count of 2,
  // pictures 0 and 1 stay visible. An empty list gives the range 0 to 0, which clamp accepts.
  const int shown = std::clamp(count, 0, static_cast<int>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    if (CollectedItem* item = items[i].get()) item->Hide(static_cast<int>(i) >= shown);
  }
}

// A, B, C are stored as C, B, A, so a count of 1 shows C. Visibility is left as it was until the
// next showItems call.
void CollectedItemsUI::AddItems(const std::vector<CollectedItem*>& newItems) {
  items.clear();
  for (auto it = newItems.rbegin(); it != newItems.rend(); ++it)
    items.emplace_back(*it);
}

void UIItemsCountCaptionController::Start() {
  GameManager* game = ManagerOr(manager);
  // Without a manager the label keeps the text it came with and no subscription is made, which
  // leaves OnDestroy nothing to undo.
  if (!game) return;
  updateText(game->CollectedItemsCount());
  subscribed_ = game;
  token_ = game->onItemsCountChanged.Subscribe([this](int count) { updateText(count); });
}

void UIItemsCountCaptionController::OnDestroy() {
  // Uses the remembered manager, not the public field, so the token goes back to the event that
  // issued it.
  if (GameManager* game = subscribed_.get()) game->onItemsCountChanged.Unsubscribe(token_);
  subscribed_ = nullptr;
  token_ = 0;
}

void UIItemsCountCaptionController::updateText(int count) {
  // On a node without a Label the update is dropped silently, and the subscription stays in place.
  if (auto* label = node().GetComponent<toolkit::Label>()) {
    label->SetKey("");
    label->text = std::to_string(count);
  }
}

}  // namespace keyhole
