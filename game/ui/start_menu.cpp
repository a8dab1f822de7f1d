/*
 * Drives the start menu, the level selection and the taps on level tiles. The menus share their
 * choices through PackConfigManager, which holds the actual pack and level, and through
 * GameManager, which holds the secret-room flag and the transition state. Handlers write these,
 * along with the return target of the menu being opened, before they ask for the next scene. The
 * managers and the carousel are looked up on each use and may be null, in which case the step that
 * needs them is skipped.
 */
#include "game/ui/start_menu.h"

#include "engine/application.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/core/game_constants.h"
#include "game/core/game_manager.h"
#include "game/core/pack_config_manager.h"
#include "game/ui/menu_support.h"
#include "toolkit/operations.h"

namespace keyhole {

KEYHOLE_COMPONENT(StartMenuController);
KEYHOLE_COMPONENT(SelectLevelMenuController)
    .Field("levelUIController", &SelectLevelMenuController::levelUIController)
    .Field("leftButton", &SelectLevelMenuController::leftButton)
    .Field("rightButton", &SelectLevelMenuController::rightButton);
KEYHOLE_COMPONENT(LevelUIClickController).Base<ScrollItemClick>();

namespace {

using toolkit::RegisterOperation;

// OnMoreGamesButtonClick is registered for both the start menu and the level selection; each has
// its own handler, and they differ in the return target they store.
[[maybe_unused]] const bool kOperations =
    RegisterOperation<StartMenuController>("OnPlayButtonClick",
                                           &StartMenuController::OnPlayButtonClick) &&
    RegisterOperation<StartMenuController>("OnOptionsButtonClick",
                                           &StartMenuController::OnOptionsButtonClick) &&
    RegisterOperation<StartMenuController>("OnMoreGamesButtonClick",
                                           &StartMenuController::OnMoreGamesButtonClick) &&
    RegisterOperation<SelectLevelMenuController>("OnBackButtonClick",
                                                 &SelectLevelMenuController::OnBackButtonClick) &&
    RegisterOperation<SelectLevelMenuController>("OnLeftButtonClick",
                                                 &SelectLevelMenuController::OnLeftButtonClick) &&
    RegisterOperation<SelectLevelMenuController>("OnRightButtonClick",
                                                 &SelectLevelMenuController::OnRightButtonClick) &&
    RegisterOperation<SelectLevelMenuController>(
        "OnSecretRoomButtonClick", &SelectLevelMenuController::OnSecretRoomButtonClick) &&
    RegisterOperation<SelectLevelMenuController>(
        "OnMoreGamesButtonClick", &SelectLevelMenuController::OnMoreGamesButtonClick) &&
    RegisterOperation<SelectLevelMenuController>(
        "OnFacebookButtonClick", &SelectLevelMenuController::OnFacebookButtonClick) &&
    RegisterOperation<LevelUIClickController>("OnClick", &LevelUIClickController::OnClick);

// The scenes these menus are: the checker requires them in a game's content.
[[maybe_unused]] const bool kScenes =
    RegisterMenuScene(GameConstants::SceneStartMenu, "StartMenuController") &&
    RegisterMenuScene(GameConstants::SceneSelectLevel, "SelectLevelMenuController");

// An unset reference is ignored, so a scene may leave out either scroll button.
void SetShown(const engine::Ref<engine::Node>& node, bool shown) {
  if (engine::Node* n = node.get()) n->SetActive(shown);
}

}  // namespace

// Start menu ------------------------------------------------------------------------------------

void StartMenuController::Start() {
  if (PackConfigManager* catalogue = PackConfigManager::Instance()) {
    // -1 lies below the first valid index and stands for nothing chosen, so a choice made on an
    // earlier visit does not linger.
    catalogue->SetActualPackIndex(-1);
    catalogue->SetActualLevelIndex(-1);
  }
  if (GameManager* game = GameManager::Instance())
    game->SwitchToGameTransitionState(GameTransitionState::MainMenu);
}

void StartMenuController::OnEnable() {
  back_.Listen([this] { OnQuit(); });
}

void StartMenuController::OnDisable() {
  back_.Stop();
}

void StartMenuController::OnPlayButtonClick() {
  menus::PlayTap();
  // Indices start at 0, so with 4 packs this selects index 3. With no packs it yields -1, the same
  // value Start stores for no choice.
  if (PackConfigManager* catalogue = PackConfigManager::Instance())
    catalogue->SetActualPackIndex(catalogue->GetPacksCount() - 1);
  menus::LoadScene(GameConstants::SceneSelectLevel);
}

void StartMenuController::OnOptionsButtonClick() {
  menus::PlayTap();
  menus::LoadScene(GameConstants::SceneOptionsMenu);
}

void StartMenuController::OnMoreGamesButtonClick() {
  menus::PlayTap();
  // The more-games menu's Back goes to this target, so it is stored before that scene is opened.
  // The level selection stores its own scene under the same key.
  menus::SetReturnTarget(TransitionMenuType::transition_MoreGamesAndroid,
                         GameConstants::SceneStartMenu);
  menus::LoadScene(GameConstants::SceneMoreGamesMenu);
}

void StartMenuController::OnQuit() {
  engine::log::Info("Back key on the start menu: quitting");
  engine::app().Quit();
}

// Level selection -------------------------------------------------------------------------------

void SelectLevelMenuController::Start() {
  // Filling comes first because CheckButtons asks the carousel what lies before and after its row.
  if (SelectLevelPrefabsController* carousel = levelUIController.get()) carousel->Fill();
  CheckButtons();
}

void SelectLevelMenuController::OnEnable() {
  back_.Listen([this] { OnBackButtonClick(); });
}

void SelectLevelMenuController::OnDisable() {
  back_.Stop();
}

void SelectLevelMenuController::CheckButtons() {
  SelectLevelPrefabsController* carousel = levelUIController.get();
  // Without a carousel both conditions are false and both buttons are hidden.
  SetShown(leftButton, carousel && carousel->CanShowEarlier());
  SetShown(rightButton, carousel && carousel->CanShowLater());
}

void SelectLevelMenuController::OnBackButtonClick() {
  menus::PlayTap();
  menus::LoadScene(GameConstants::SceneStartMenu);
}

void SelectLevelMenuController::OnLeftButtonClick() {
  menus::PlayTap();
  // Moves the row by one position: from a start index of 3 the left button asks for 2 and the
  // right button for 4. The second argument is false for left and true for right.
  if (SelectLevelPrefabsController* carousel = levelUIController.get())
    carousel->MovePrefabsToSide(carousel->StartPrefabIndex() - 1, false);
  // Checked again after the move, since the new position may be the first one, where the left
  // button has to disappear, or may have made the right button useful again.
  CheckButtons();
}

void SelectLevelMenuController::OnRightButtonClick() {
  menus::PlayTap();
  if (SelectLevelPrefabsController* carousel = levelUIController.get())
    carousel->MovePrefabsToSide(carousel->StartPrefabIndex() + 1, true);
  CheckButtons();
}

void SelectLevelMenuController::OnSecretRoomButtonClick() {
  menus::PlayTap();
  GameManager* game = GameManager::Instance();
  if (!game) return;
  if (AllItemsCollected()) {
    // Set before the level scene is requested. The flag stays on until something clears it;
    // LevelUIClickController::OnClick does so when an ordinary level starts.
    game->SetIsSecretRoom(true);
    menus::LoadLevelScene(GameConstants::SceneSecretRoom);
    return;
  }
  // With items still to be found, the player is sent to the collection screen, and the level
  // selection is stored as the place to return to.
  menus::SetReturnTarget(TransitionMenuType::transition_SecretRoom,
                         GameConstants::SceneSelectLevel);
  menus::LoadScene(GameConstants::SceneItemCollectionStatus);
}

void SelectLevelMenuController::OnMoreGamesButtonClick() {
  menus::PlayTap();
  menus::SetReturnTarget(TransitionMenuType::transition_MoreGamesAndroid,
                         GameConstants::SceneSelectLevel);
  menus::LoadScene(GameConstants::SceneMoreGamesMenu);
}

void SelectLevelMenuController::OnFacebookButtonClick() {
  menus::PlayTap();
}

// Level tile ------------------------------------------------------------------------------------

void LevelUIClickController::OnClick() {
  // Played ahead of the checks, so a tap on a locked tile is heard even though it starts nothing.
  menus::PlayTap();
  // The state comes from the look component on the same node. A tile without one counts as closed,
  // so its tap is refused.
  const ScrollItemUIController* look = node().GetComponent<ScrollItemUIController>();
  const UIScrollItemState state = look ? look->GetItemState() : UIScrollItemState::item_Close;
  // item_Hidden passes this test and depends on the range check below, which stops it when its
  // index is -1 or the level count.
  if (state == UIScrollItemState::item_Close || state == UIScrollItemState::item_Lock) return;
  PackConfigManager* catalogue = PackConfigManager::Instance();
  if (!catalogue) return;
  const int levels = static_cast<int>(catalogue->GetFullLevelList().size());
  // With 20 levels the valid indices are 0 to 19. This turns away the -1 of a tile that was never
  // loaded and the 20 that the bonus tile carries.
  if (index < 0 || index >= levels) {
    engine::log::Warning("The level tile {} shows no level (index {}); nothing to start",
                         node().name(), index);
    return;
  }
  // index counts through the levels of all packs, so both the pack and the level are set from it.
  // GetActualLevel is called after the two, because it returns the level they select.
  catalogue->SetActualPackByFullIndex(index);
  catalogue->SetActualIndexByFull(index);
  std::shared_ptr<GameLevel> level = catalogue->GetActualLevel();
  // No scene is loaded in this case, but the actual pack and level have already been changed.
  if (!level) return;
  // Clears what OnSecretRoomButtonClick may have set, so that an ordinary level is not started as
  // the secret room.
  if (GameManager* game = GameManager::Instance()) game->SetIsSecretRoom(false);
  engine::log::Info("Level tile: starting level {} ({})", index, level->LevelSceneName());
  menus::LoadLevelScene(level->LevelSceneName());
}

}  // namespace keyhole
