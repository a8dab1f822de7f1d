// The screens of the collected items and the end of the game.
//
//   WinGameMenuController       the "WinGameMenu" panel shown when the last level is won: a
//                               mentor text by how the game ended, and Proceed
//   SecretRoomMenuController    the item status screen: the "ItemCollectionStatus" menu and the
//                               level's "ScarabsStatus" panel (isStatusMenu); a tap on the
//                               screen enters the secret room once every item is found
//   ItemsOpeningUIController    its row of item tokens (ItemController), refreshed when shown
//   ItemsMenuCaptionController  its caption: all found, or how many of how many
//   CollectedItemsUI            a row of item pictures (CollectedItem) that follows the count
//   UIItemsCountCaptionController  a label that shows the count as a number
//
// The collected count and the maximum are GameManager's (CollectedItemsCount, MaxItemsCount).
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/object.h"
#include "game/ui/menus.h"

namespace keyhole::toolkit {
class Label;
class Sprite;
}  // namespace keyhole::toolkit

namespace keyhole {

class AlertUIController;
class GameManager;

class WinGameMenuController final : public engine::Component {
 public:
  static constexpr const char* kSecretRoomDoneKey = "mentor_win_game_text";
  static constexpr const char* kAllItemsKey = "mentor_end_with_items";
  static constexpr const char* kItemsMissingKey = "mentor_not_full_end_purchased";

  engine::Ref<toolkit::Label> mentorText;
  // The game manager; fetched when the menu is created if unset.
  engine::Ref<GameManager> manager;

  void Awake() override;
  // Each time the panel is shown: the mentor text for how the game ended.
  void OnEnable() override;
  void OnDisable() override;

  // Tap, then: after the secret room the more-games menu (back to the start menu); with every
  // item found the secret room, behind the loading overlay; else the item status screen, whose
  // Back leads to the more-games menu.
  void OnProceedButtonClick();
  // The key the mentor text shows now.
  std::string MentorTextKey() const;

  const char* TypeName() const override { return "WinGameMenuController"; }

 private:
  KEYHOLE_REFLECTED(WinGameMenuController);
  GameManager* Manager() const;
  MenuBackKey back_;
};

class ItemController final : public engine::Component {
 public:
  static constexpr const char* kTokenSprite = "art_token";

  engine::Ref<toolkit::Sprite> ownItemSprite;
  engine::Ref<toolkit::Sprite> signItemSprite;

  // The token's picture, with its sign shown (found) or hidden.
  void OpenItem();
  void CloseItem();
  toolkit::Sprite* GetSignItemSprite() const;

  const char* TypeName() const override { return "ItemController"; }

 private:
  KEYHOLE_REFLECTED(ItemController);
  void Show(bool found);
};

class ItemsOpeningUIController final : public engine::Component {
 public:
  // The tokens, in order: the first CollectedItemsCount of them show as found.
  std::vector<engine::Ref<ItemController>> itemsMas;

  void OnEnable() override { ShowAndHideItems(); }
  // Opens the first count tokens and closes the rest; with fewer tokens than the count it logs
  // and changes nothing.
  void ShowAndHideItems();

  const char* TypeName() const override { return "ItemsOpeningUIController"; }

 private:
  KEYHOLE_REFLECTED(ItemsOpeningUIController);
};

// On the node of the status screen's caption Label.
class ItemsMenuCaptionController final : public engine::Component {
 public:
  static constexpr const char* kCollectedKey = "items_collected";
  // "{0}" and "{1}" in its text stand for the found and the total count.
  static constexpr const char* kProgressKey = "items_progress";

  void OnEnable() override { Refresh(); }
  void Refresh();

  const char* TypeName() const override { return "ItemsMenuCaptionController"; }

 private:
  KEYHOLE_REFLECTED(ItemsMenuCaptionController);
};

class SecretRoomMenuController final : public engine::Component {
 public:
  engine::Ref<AlertUIController> alert;
  // True on the level's "ScarabsStatus" panel (Back closes it to the game), false on the
  // "ItemCollectionStatus" menu (Back goes to its return target).
  bool isStatusMenu = false;
  engine::Ref<engine::Node> backButton;
  engine::Ref<engine::Node> sceneButton;
  engine::Ref<toolkit::Label> mentorLabel;
  engine::Ref<ItemsOpeningUIController> itemsOpening;

  void OnEnable() override;
  void OnDisable() override;

  // Tap; in a level the status panel closes to the game, otherwise the screen goes to the
  // target stored under transition_SecretRoom.
  void OnBackButtonClick();
  // With every item found: the secret room, behind the loading overlay (no tap sound). Else
  // only the tap sound.
  void OnScreenClick();
  engine::Node* GetSceneButton() const { return sceneButton.get(); }

  const char* TypeName() const override { return "SecretRoomMenuController"; }

 private:
  KEYHOLE_REFLECTED(SecretRoomMenuController);
  MenuBackKey back_;
};

// One picture of a CollectedItemsUI row; needs a Sprite on its node.
class CollectedItem final : public engine::Component {
 public:
  // Alpha 0 when hiding, 1 otherwise.
  void Hide(bool hideItem);

  const char* TypeName() const override { return "CollectedItem"; }

 private:
  KEYHOLE_REFLECTED(CollectedItem);
};

class CollectedItemsUI final : public engine::Component {
 public:
  // The pictures, in display order.
  std::vector<engine::Ref<CollectedItem>> items;
  // The game manager; fetched when the row starts if unset.
  engine::Ref<GameManager> manager;

  // Shows the collected count and follows it until destroyed.
  void Start() override;
  void OnDestroy() override;

  // Shows the first min(count, n) pictures and hides the rest.
  void showItems(int count);
  // Replaces the list with these pictures in reverse order.
  void AddItems(const std::vector<CollectedItem*>& newItems);
  const std::vector<engine::Ref<CollectedItem>>& GetItems() const { return items; }

  const char* TypeName() const override { return "CollectedItemsUI"; }

 private:
  KEYHOLE_REFLECTED(CollectedItemsUI);
  engine::Ref<GameManager> subscribed_;
  engine::EventToken token_ = 0;
};

// On the node of a Label: the collected count as a decimal number, kept up to date.
class UIItemsCountCaptionController final : public engine::Component {
 public:
  engine::Ref<GameManager> manager;

  void Start() override;
  void OnDestroy() override;
  void updateText(int count);

  const char* TypeName() const override { return "UIItemsCountCaptionController"; }

 private:
  KEYHOLE_REFLECTED(UIItemsCountCaptionController);
  engine::Ref<GameManager> subscribed_;
  engine::EventToken token_ = 0;
};

}  // namespace keyhole
