/*
 * Plays effects on reusable players and one looping track on a player of its own, with a mute
 * switch for each. Two start steps registered during static initialisation drive it: the first
 * makes the manager, the later one applies the saved switches and starts the track, so their order
 * matters. PlaySound moves a player from the free list to the active list, and the player's
 * PlayCompleted event brings it back through OnEffectCompleted. Nodes and players are held as
 * references that can turn null, so they are checked before use.
 */
#include "game/audio/audio_manager.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/core/game_constants.h"
#include "game/core/game_manager.h"
#include "game/core/game_start.h"
#include "game/core/user_records.h"
#include "game/settings/records.h"

namespace keyhole {
namespace fs = std::filesystem;

namespace {

// The extension is compared in lower case, so "Tap.WAV" passes as well as "tap.wav".
bool IsSoundFile(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
  return ext == ".wav" || ext == ".ogg";
}

// Stores a mute switch in UserPrefs and saves it.
template <class Apply>
void SavePrefs(Apply&& apply) {
  // The callers have already changed their own flag, so when the record is not found the switch
  // still works for this run and is just not remembered.
  try {
    auto prefs = UserSettings::Get<UserPrefs>();
    apply(*prefs);
    SaveUserRecord(prefs);
  } catch (const SettingsDataNotFound& error) {
    engine::log::Error("The sound switches could not be saved: {}", error.what());
  }
}

// A broken preferences file must not keep the game from starting: play with the defaults.
void StartBackgroundMusic(GameManager& game) {
  // Keeps its default values when the read below throws.
  UserPrefs prefs;
  try {
    prefs = *UserSettings::Get<UserPrefs>();
  } catch (const SettingsDataNotFound& error) {
    engine::log::Error("The sound switches could not be read: {}", error.what());
  }
  AudioManager& audio = game.AudioManager();
  // The clip must be set before the mute switch, because SetBackgroundSound does nothing once
  // music is muted. With MuteMusic saved as true, the clip is set but not started, then
  // SetMuteMusic(true) pauses the player, and a later unmute has a clip to play. With false, the
  // track starts here and SetMuteMusic(false) returns early, so it is not started twice.
  audio.SetBackgroundSound(GameConstants::BackgroundSound, !prefs.MuteMusic);
  audio.SetMuteMusic(prefs.MuteMusic);
  audio.SetMuteSFX(prefs.MuteSFX);
}

// The game's start-up makes the audio manager early (its player nodes come right after the game
// manager's node) and starts the background track once the saved level and the promotion are in.
[[maybe_unused]] const bool kCreateRegistered =
    RegisterGameStartStep({"audio", kGameStartAudio, [](GameManager& game) {
                             game.SetAudioManager(std::make_unique<AudioManager>());
                           }});
[[maybe_unused]] const bool kMusicRegistered =
    RegisterGameStartStep({"audio.music", kGameStartMusic, StartBackgroundMusic});

}  // namespace

AudioManager::AudioManager() {
  LoadClips();
  engine::Scene& scene = *engine::scenes().activeScene();
  engine::Node* pool = scene.CreateNode("SoundObjectsPool");
  pool->KeepAcrossLoads();
  _soundObjectsPoolGO = pool;

  _backgroundSound = pool->CreateChild("BackgroundSound")->AddComponent<SoundHandler>();
  // Prepared players go straight to the free list. With four of them, a fifth effect that overlaps
  // the others is the first to need a new node.
  for (int i = 0; i < kPreparedPlayers; ++i) {
    _soundObjectsPool.emplace_back(CreateEffectPlayer());
  }
}

AudioManager::~AudioManager() {
  // Each subscription captures this manager, so it is ended before the manager goes; otherwise a
  // player completing later would call into a dead object. The list covers free and active players
  // alike.
  for (const auto& subscription : subscriptions_) {
    if (SoundHandler* handler = subscription.handler.get()) {
      handler->PlayCompleted.Unsubscribe(subscription.token);
    }
  }
  // The manager can outlive the engine at shutdown, and then there is no engine left to destroy
  // the node with.
  if (engine::Node* pool = _soundObjectsPoolGO.get(); pool && engine::Engine::TryGet()) {
    engine::Destroy(pool);
  }
}

void AudioManager::LoadClips() {
  engine::Resources& resources = engine::resources();
  fs::path folder = resources.resourcesFolder() / kSoundFolder;
  std::error_code error;
  // Without the folder no clip is known, and playing any name does nothing.
  if (!fs::is_directory(folder, error)) return;
  std::vector<fs::path> files;
  // The error-code forms end the walk at the first failed step instead of throwing; files found
  // before it are still loaded.
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file() && IsSoundFile(it->path())) files.push_back(it->path());
  }
  // Sorted like the engine's own index, so the clip that keeps a name is the one it resolves.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::string name = file.stem().string();
    // The first file in path order keeps the name: "a/tap.ogg" wins over "b/tap.wav", since both
    // are called "tap".
    if (_audioClips.count(name)) {
      engine::log::Error("duplicate audio clip name: " + name);
      continue;
    }
    // The lookup goes by name, not by path. A clip that fails to load is left out of the map, so
    // Clip answers null for it.
    if (auto clip = resources.Sound(name)) _audioClips.emplace(name, std::move(clip));
  }
}

std::shared_ptr<const engine::AudioClip> AudioManager::Clip(const std::string& name) const {
  auto it = _audioClips.find(name);
  return it == _audioClips.end() ? nullptr : it->second;
}

std::vector<std::string> AudioManager::ClipNames() const {
  std::vector<std::string> names;
  for (const auto& [name, clip] : _audioClips)
    names.push_back(name);
  return names;
}

// Makes a player that is in neither list yet; the caller must put it in one. Returns null when the
// pool node is gone.
SoundHandler* AudioManager::CreateEffectPlayer() {
  engine::Node* pool = _soundObjectsPoolGO.get();
  if (!pool) return nullptr;
  auto* handler = pool->CreateChild("SoundHandler")->AddComponent<SoundHandler>();
  engine::EventToken token =
      handler->PlayCompleted.Subscribe([this](SoundHandler* done) { OnEffectCompleted(done); });
  subscriptions_.push_back({handler, token});
  return handler;
}

// Hands out a player that is no longer in the free list. The caller must add it to the active
// list, because OnEffectCompleted ignores players it does not find there and the player would
// never be reused.
SoundHandler* AudioManager::TakeFreePlayer() {
  while (!_soundObjectsPool.empty()) {
    engine::Ref<SoundHandler> last = _soundObjectsPool.back();
    _soundObjectsPool.pop_back();
    // Entries whose player has been destroyed are dropped here, and the search goes on to the next
    // one.
    if (SoundHandler* handler = last.get()) return handler;
  }
  return CreateEffectPlayer();
}

void AudioManager::OnEffectCompleted(SoundHandler* handler) {
  auto active = std::find(_activeSoundObjectsPool.begin(), _activeSoundObjectsPool.end(),
                          engine::Ref<SoundHandler>(handler));
  // A player that was not playing (stopped twice) is already free: never list it twice.
  if (active == _activeSoundObjectsPool.end()) return;
  _activeSoundObjectsPool.erase(active);
  _soundObjectsPool.emplace_back(handler);
}

void AudioManager::PlaySound(const std::string& soundName) {
  if (_muteSFX) return;
  auto clip = Clip(soundName);
  // An unknown name leaves before a player is taken, so the pool stays as it was.
  if (!clip) return;
  SoundHandler* player = TakeFreePlayer();
  if (!player) return;
  // Listed as active before it plays, so that its completion finds it there.
  _activeSoundObjectsPool.emplace_back(player);
  player->SetParameters({clip, 1.0f, false});
  player->Play();
}

void AudioManager::SetBackgroundSound(const std::string& soundName, bool play) {
  if (_muteMusic) return;
  auto clip = Clip(soundName);
  SoundHandler* background = _backgroundSound.get();
  if (!clip || !background) return;
  background->SetParameters({clip, 1.0f, true});
  if (play) background->Play();
}

void AudioManager::SetMuteMusic(bool mute) {
  if (mute == _muteMusic) return;
  _muteMusic = mute;
  SavePrefs([mute](UserPrefs& prefs) { prefs.MuteMusic = mute; });
  SoundHandler* background = _backgroundSound.get();
  if (!background) return;
  if (mute) {
    background->Pause();
  } else {
    // Plays whatever clip was last given to the background player.
    background->Play();
  }
}

void AudioManager::SetMuteSFX(bool mute) {
  if (mute == _muteSFX) return;
  _muteSFX = mute;
  SavePrefs([mute](UserPrefs& prefs) { prefs.MuteSFX = mute; });
  // Unmuting has nothing to restart: effects stopped by muting are not resumed.
  if (!mute) return;
  // Stopping completes each player, which moves it back to the free pool: iterate a copy.
  std::vector<engine::Ref<SoundHandler>> playing = _activeSoundObjectsPool;
  for (const auto& ref : playing) {
    if (SoundHandler* handler = ref.get()) handler->Stop();
  }
}

}  // namespace keyhole
