// The first menus: the start menu (Play, Options, More games) and the level selection, a carousel
// of level tiles over every level of every pack.
//
// StartMenuController: when its scene starts it clears the actual pack and level and puts the
// game into the main-menu state. Play makes the last pack the actual one and opens
// "SelectLevelMenu"; the back key quits the application.
// SelectLevelMenuController: fills its carousel, then shows the scroll buttons that lead
// somewhere; Back (and the back key) returns to "StartMenu".
// LevelUIClickController: a level tile's tap, bound to its button as the tile's one operation.
#pragma once

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/node.h"
#include "engine/object.h"
#include "game/ui/carousel.h"
#include "game/ui/menus.h"
#include "game/ui/scroll_item.h"

namespace keyhole {

class StartMenuController final : public engine::Component {
 public:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void OnPlayButtonClick();
  void OnOptionsButtonClick();
  void OnMoreGamesButtonClick();
  // The back key on the start menu.
  void OnQuit();

  KEYHOLE_REFLECTED(StartMenuController);
  const char* TypeName() const override { return "StartMenuController"; }

 private:
  MenuBackKey back_;
};

class SelectLevelMenuController final : public engine::Component {
 public:
  engine::Ref<SelectLevelPrefabsController> levelUIController;
  engine::Ref<engine::Node> leftButton;
  engine::Ref<engine::Node> rightButton;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void OnBackButtonClick();
  void OnLeftButtonClick();
  void OnRightButtonClick();
  // The bonus level when every item is collected, else the collected-items screen.
  void OnSecretRoomButtonClick();
  void OnMoreGamesButtonClick();
  void OnFacebookButtonClick();
  // Shows the left button while a position lies before the row, the right one while one lies
  // after it.
  void CheckButtons();

  KEYHOLE_REFLECTED(SelectLevelMenuController);
  const char* TypeName() const override { return "SelectLevelMenuController"; }

 private:
  MenuBackKey back_;
};

// The tap on a level tile: nothing for a closed or locked tile; otherwise the tile's level
// becomes the actual one and its scene loads behind the loading overlay. A tile that shows no
// catalogue level (never loaded, or hidden) does nothing either.
class LevelUIClickController final : public ScrollItemClick {
 public:
  void OnClick();
  KEYHOLE_REFLECTED(LevelUIClickController);
  const char* TypeName() const override { return "LevelUIClickController"; }
};

}  // namespace keyhole
