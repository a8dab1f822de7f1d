/*
 * Carries out the button clicks and the back key of the two options menus and keeps the hotspot
 * caption current. The click methods are registered by name during static initialisation and use
 * the menus functions for the tap, the return targets and the navigation. Those that open a menu
 * with a way back go through OpenWithReturn, and the mute switches through FlipMusic and
 * FlipSound, which change the audio manager and then raise the menu's event. Each menu listens for
 * the back key from OnEnable to OnDisable.
 */
#include "game/ui/option_menus.h"

#include <memory>
#include <string>

#include "engine/content/reflect.h"
#include "engine/log.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_constants.h"
#include "game/core/game_manager.h"
#include "game/core/hotspots.h"
#include "game/core/pack_config_manager.h"
#include "game/settings/game_packs.h"
#include "toolkit/label.h"
#include "toolkit/localization.h"
#include "toolkit/operations.h"

namespace keyhole {

KEYHOLE_COMPONENT(GameplayOptionsMenuController).Base<AudioOptionsMenu>();
KEYHOLE_COMPONENT(OptionsMenuController).Base<AudioOptionsMenu>();
KEYHOLE_COMPONENT(HotspotsLabelController);

namespace {

using Gameplay = GameplayOptionsMenuController;
using Options = OptionsMenuController;

// The strings are the names the operations are found by, so renaming a method must leave its
// string alone. The && chain stops at the first registration that returns false, and the later
// ones are then not made.
[[maybe_unused]] const bool kGameplayOperations =
    toolkit::RegisterOperation<Gameplay>("OnButtonBackClick", &Gameplay::OnButtonBackClick) &&
    toolkit::RegisterOperation<Gameplay>("OnMoreGamesButtonClick",
                                         &Gameplay::OnMoreGamesButtonClick) &&
    toolkit::RegisterOperation<Gameplay>("OnHowToPlayButtonClick",
                                         &Gameplay::OnHowToPlayButtonClick) &&
    toolkit::RegisterOperation<Gameplay>("OnWalkthroughsButtonClick",
                                         &Gameplay::OnWalkthroughsButtonClick) &&
    toolkit::RegisterOperation<Gameplay>("OnSoundButtonClick", &Gameplay::OnSoundButtonClick) &&
    toolkit::RegisterOperation<Gameplay>("OnMusicButtonClick", &Gameplay::OnMusicButtonClick) &&
    toolkit::RegisterOperation<Gameplay>("OnMenuButtonClick", &Gameplay::OnMenuButtonClick) &&
    toolkit::RegisterOperation<Gameplay>("OnHotspotsButtonClick",
                                         &Gameplay::OnHotspotsButtonClick) &&
    toolkit::RegisterOperation<Gameplay>("OnSelectLevelButtonClick",
                                         &Gameplay::OnSelectLevelButtonClick);

// The mute buttons have other operation names here than in the level's options:
// OnMuteSFXButtonClick instead of OnSoundButtonClick, for example.
[[maybe_unused]] const bool kOptionsOperations =
    toolkit::RegisterOperation<Options>("OnButtonBackClick", &Options::OnButtonBackClick) &&
    toolkit::RegisterOperation<Options>("OnMoreGamesButtonClick",
                                        &Options::OnMoreGamesButtonClick) &&
    toolkit::RegisterOperation<Options>("OnHowToPlayButtonClick",
                                        &Options::OnHowToPlayButtonClick) &&
    toolkit::RegisterOperation<Options>("OnRateButtonClick", &Options::OnRateButtonClick) &&
    toolkit::RegisterOperation<Options>("OnWalkthroughsButtonClick",
                                        &Options::OnWalkthroughsButtonClick) &&
    toolkit::RegisterOperation<Options>("OnMuteMusicButtonClick",
                                        &Options::OnMuteMusicButtonClick) &&
    toolkit::RegisterOperation<Options>("OnMuteSFXButtonClick", &Options::OnMuteSFXButtonClick);

AudioManager* Audio() {
  GameManager* game = GameManager::Instance();
  return game ? &game->AudioManager() : nullptr;
}

void FlipMusic(AudioOptionsMenu& menu) {
  // The new state is derived from the current one: with music playing, MuteMusic is false and
  // SetMuteMusic receives true.
  if (AudioManager* audio = Audio()) audio->SetMuteMusic(!audio->MuteMusic());
  // Raised after the switch has changed, so a listener that reads it gets the new state. It is
  // raised even when there is no audio manager and nothing changed.
  menu.eventOnMusicChange.Raise();
}

void FlipSound(AudioOptionsMenu& menu) {
  if (AudioManager* audio = Audio()) audio->SetMuteSFX(!audio->MuteSFX());
  menu.eventOnSoundChange.Raise();
}

// Stores `from` as the return target of the menu kind and opens that menu: a panel switch in a
// level, else a scene load (switch) or always a scene load (!switch).
void OpenWithReturn(TransitionMenuType type, const char* menu, const char* from, bool viaHost) {
  menus::PlayTap();
  // Stored before the menu opens, because its Back reads the entry through ReturnTo. How-to-play
  // opened from a level stores the options name, and Back then finds a panel of that name and
  // switches to it.
  menus::SetReturnTarget(type, from);
  if (viaHost) {
    menus::SwitchTo(menu);
  } else {
    // Loads the scene without asking for a host, even if one is registered.
    menus::LoadScene(menu);
  }
}

}  // namespace

// --- In-level options -----------------------------------------------------------------------

void GameplayOptionsMenuController::OnEnable() {
  // The handler captures this, so it must not outlive the component; OnDisable removes it, and the
  // destructor of back_ does so as well.
  back_.Listen([this] { OnButtonBackClick(); });
}

void GameplayOptionsMenuController::OnDisable() {
  back_.Stop();
}

void GameplayOptionsMenuController::OnButtonBackClick() {
  menus::PlayTap();
  if (InGameMenuController* host = menus::Host()) {
    host->CloseMenu();
    return;
  }
  PackConfigManager* catalogue = PackConfigManager::Instance();
  // A missing catalogue and a catalogue without an actual level both end up as null and share the
  // fallback below. The shared pointer keeps the level alive while its scene name is read.
  std::shared_ptr<GameLevel> level = catalogue ? catalogue->GetActualLevel() : nullptr;
  if (!level) {
    engine::log::Warning("The options have no level to return to; going to the start menu");
    menus::LoadScene(GameConstants::SceneStartMenu);
    return;
  }
  menus::LoadLevelScene(level->LevelSceneName());
}

void GameplayOptionsMenuController::OnMoreGamesButtonClick() {
  // The kind must be the one the opened menu passes to ReturnTo; under another kind its Back would
  // miss this target.
  OpenWithReturn(TransitionMenuType::transition_MoreGamesAndroid, GameConstants::SceneMoreGamesMenu,
                 GameConstants::SceneGameplayOptionsMenu, true);
}

void GameplayOptionsMenuController::OnHowToPlayButtonClick() {
  OpenWithReturn(TransitionMenuType::transition_HowToPlay, GameConstants::SceneHowToPlayMenu,
                 GameConstants::SceneGameplayOptionsMenu, true);
}

void GameplayOptionsMenuController::OnWalkthroughsButtonClick() {
  OpenWithReturn(TransitionMenuType::transition_Walkthroughs, GameConstants::SceneWalkthroughsMenu,
                 GameConstants::SceneGameplayOptionsMenu, true);
}

void GameplayOptionsMenuController::OnSoundButtonClick() {
  FlipSound(*this);
  menus::PlayTap();
}

void GameplayOptionsMenuController::OnMusicButtonClick() {
  FlipMusic(*this);
  menus::PlayTap();
}

void GameplayOptionsMenuController::OnHotspotsButtonClick() {
  menus::PlayTap();
  // Passes the wanted state, the opposite of the present one. The caption is not told; it notices
  // the change in its own Update.
  SwitchHotspots(!HotspotsSwitchedOn());
}

void HotspotsLabelController::Update() {
  // Polling also catches a switch made elsewhere, while the label and its text are only looked up
  // when the state differs.
  if (HotspotsSwitchedOn() != shown_) Refresh();
}

// Start calls this without comparing: shown_ begins as false, so with the switch off Update would
// see no difference and the caption would not be written.
void HotspotsLabelController::Refresh() {
  // Recorded even when the node has no Label, so Update does not repeat the lookup every frame.
  shown_ = HotspotsSwitchedOn();
  if (auto* label = node().GetComponent<toolkit::Label>())
    label->text = toolkit::Localization::Current().Get(shown_ ? "hotspots_on" : "hotspots_off");
}

void GameplayOptionsMenuController::OnMenuButtonClick() {
  menus::PlayTap();
  // A direct scene load, not SwitchTo: in a level that would look for a panel, and the host's
  // table has none for the start menu.
  menus::LoadScene(GameConstants::SceneStartMenu);
}

void GameplayOptionsMenuController::OnSelectLevelButtonClick() {
  menus::PlayTap();
  menus::LoadScene(GameConstants::SceneSelectLevel);
}

// --- Start-menu options ---------------------------------------------------------------------

void OptionsMenuController::OnEnable() {
  back_.Listen([this] { OnButtonBackClick(); });
}

void OptionsMenuController::OnDisable() {
  back_.Stop();
}

void OptionsMenuController::OnApplicationPause(bool paused) {
  // Only resuming matters, and a menu that is not shown must leave the game's state alone.
  if (paused || !activeAndEnabled()) return;
  if (GameManager* game = GameManager::Instance())
    game->SwitchToGameTransitionState(GameTransitionState::MainMenu);
}

void OptionsMenuController::OnButtonBackClick() {
  menus::PlayTap();
  menus::LoadScene(GameConstants::SceneStartMenu);
}

void OptionsMenuController::OnMoreGamesButtonClick() {
  OpenWithReturn(TransitionMenuType::transition_MoreGamesAndroid, GameConstants::SceneMoreGamesMenu,
                 GameConstants::SceneOptionsMenu, false);
}

void OptionsMenuController::OnHowToPlayButtonClick() {
  OpenWithReturn(TransitionMenuType::transition_HowToPlay, GameConstants::SceneHowToPlayMenu,
                 GameConstants::SceneOptionsMenu, false);
}

void OptionsMenuController::OnRateButtonClick() {
  // Stores the options scene under the rate kind, so outside a level Back from the rate menu loads
  // "OptionsMenu" again.
  OpenWithReturn(TransitionMenuType::transition_Rate, GameConstants::SceneRateMenu,
                 GameConstants::SceneOptionsMenu, false);
}

void OptionsMenuController::OnWalkthroughsButtonClick() {
  OpenWithReturn(TransitionMenuType::transition_Walkthroughs, GameConstants::SceneWalkthroughsMenu,
                 GameConstants::SceneOptionsMenu, false);
}

void OptionsMenuController::OnMuteMusicButtonClick() {
  menus::PlayTap();
  // The switch is held by the audio manager, not by this menu, so this also reverses a choice made
  // in a level's options.
  FlipMusic(*this);
}

void OptionsMenuController::OnMuteSFXButtonClick() {
  FlipSound(*this);
  menus::PlayTap();
}

}  // namespace keyhole
