/*
 * Checks the game's sound manager: it finds clips by name, plays effects on a pool of reusable
 * players and keeps the music on a background player of its own. An effect moves a player from the
 * free to the active count, and its end, a Stop or muting moves it back. The mute switches act on
 * the players at once and are saved with the user's preferences, from which the next engine on the
 * same data folder takes them. Labels that show the switches don't watch the manager but wait for
 * an event from their menu.
 */
#include "game/audio/audio_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/engine.h"
#include "game/audio/mute_labels.h"
#include "game/core/game_constants.h"
#include "game/core/game_manager.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "tests/game/core/catalogue_fixture.h"
#include "tests/support/harness.h"
#include "toolkit/label.h"

namespace keyhole {
namespace {

using testing::TestGame;
using testing::UserFile;
namespace fs = std::filesystem;

// Starts a full game for each test. The game has to exist before GameManager::Instance is asked
// for its manager, and `audio_` is only borrowed, so it must not be used once `game_` is gone.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = std::make_unique<TestGame>();
    audio_ = &GameManager::Instance()->AudioManager();
  }
  TestGame& game() { return *game_; }
  AudioManager& audio() { return *audio_; }
  const char* tap = GameConstants::TapSFX;

 private:
  std::unique_ptr<TestGame> game_;
  AudioManager* audio_ = nullptr;
};

TEST_F(AudioTest, LoadsTheShippedClips) {
  // Every clip of the folder, by its file's base name, in name order.
  std::vector<std::string> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(testing::DemoContentDir() / "Resources" / "Sounds")) {
    if (entry.path().extension() == ".wav") files.push_back(entry.path().stem().string());
  }
  // A directory iterator gives no set order, while ClipNames is sorted by name.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(audio().ClipNames(), files);
  EXPECT_NE(std::find(files.begin(), files.end(), "loop1"), files.end());
  EXPECT_NEAR(audio().Clip("loop1")->length(), 4.0, 0.01);
  EXPECT_NEAR(audio().Clip(tap)->length(), 0.06, 0.01);
  // The pool starts with four effect players before any effect has been played; the background
  // player isn't counted among them.
  EXPECT_EQ(audio().FreePlayerCount(), 4u);
  EXPECT_EQ(audio().PoolNode()->scene(), &game().engine().scenes().persistentScene());
}

TEST_F(AudioTest, PoolGrowsForEffectsPlayingAtOnceAndNeverShrinks) {
  // One more than the pool holds: four effects take the free players and the fifth makes the pool
  // add one.
  for (int i = 0; i < 5; ++i)
    audio().PlaySound(tap);
  EXPECT_EQ(audio().ActivePlayerCount(), 5u);
  EXPECT_EQ(audio().FreePlayerCount(), 0u);
  EXPECT_EQ(audio().PoolNode()->childCount(), 6u);  // background + five effect players
  // Child 0 is the background player, so the effect players start at 1. A node's name shows the
  // state of its player and loses the prefix when the effect ends.
  EXPECT_EQ(audio().PoolNode()->child(1)->name(), "[Play] SoundHandler");

  game().StepSeconds(0.2);  // longer than the click
  EXPECT_EQ(audio().ActivePlayerCount(), 0u);
  // The added player stays in the pool, which now has five free instead of four.
  EXPECT_EQ(audio().FreePlayerCount(), 5u);
  EXPECT_EQ(audio().PoolNode()->child(1)->name(), "SoundHandler");

  audio().PlaySound(tap);  // reuses a free player
  EXPECT_EQ(audio().PoolNode()->childCount(), 6u);
  // An unknown name is ignored without taking a player, so the count remains at the one effect
  // started above.
  audio().PlaySound("no such clip");
  EXPECT_EQ(audio().ActivePlayerCount(), 1u);
}

TEST_F(AudioTest, MutingEffectsStopsThosePlayingAndIsSaved) {
  audio().PlaySound(tap);
  audio().PlaySound(tap);
  ASSERT_EQ(game().engine().backend().audio().playingCount(), 3);  // with the music

  audio().SetMuteSFX(true);
  // Muting doesn't let the effects play out: both players are back among the free ones without a
  // frame having run, and only the music's voice is left.
  EXPECT_EQ(audio().ActivePlayerCount(), 0u);
  EXPECT_EQ(audio().FreePlayerCount(), 4u);
  EXPECT_EQ(game().engine().backend().audio().playingCount(), 1);
  EXPECT_TRUE(UserSettings::Get<UserPrefs>()->MuteSFX);

  // While effects are muted, a request to play takes no player at all.
  audio().PlaySound(tap);
  EXPECT_EQ(audio().ActivePlayerCount(), 0u);
}

TEST_F(AudioTest, MutingMusicPausesAndUnmutingRestartsWithOneSaveEach) {
  SoundHandler* background = audio().BackgroundPlayer();
  ASSERT_TRUE(background->Audio()->isPlaying());
  const fs::path prefs = UserFile(game().dataDir(), "UserPrefs");

  // Removing the file before a switch shows whether that very call writes it: if the file is back,
  // the call has saved.
  fs::remove(prefs);
  audio().SetMuteMusic(true);
  EXPECT_FALSE(background->Audio()->isPlaying());
  EXPECT_EQ(background->node().name(), "[Pause] BackgroundSound");
  ASSERT_TRUE(fs::exists(prefs));
  EXPECT_NE(testing::ReadFile(prefs).find("mutemusic=\"true\""), std::string::npos);

  fs::remove(prefs);
  audio().SetMuteMusic(true);  // the same value again: nothing saved
  EXPECT_FALSE(fs::exists(prefs));

  audio().SetMuteMusic(false);
  EXPECT_TRUE(background->Audio()->isPlaying());
  EXPECT_EQ(background->node().name(), "[Play] BackgroundSound");
  EXPECT_NE(testing::ReadFile(prefs).find("mutemusic=\"false\""), std::string::npos);

  // The looping track keeps playing well past its length.
  game().StepSeconds(9);
  EXPECT_TRUE(background->Audio()->isPlaying());
  EXPECT_TRUE(background->IsPlaying());
}

TEST_F(AudioTest, WhileMusicIsMutedTheBackgroundClipStays) {
  // A request for another track is dropped while the music is muted: the clip is not exchanged,
  // and nothing starts to play.
  audio().SetMuteMusic(true);
  audio().SetBackgroundSound(tap, true);
  EXPECT_EQ(audio().BackgroundPlayer()->Audio()->clip->name(), "loop1");
  EXPECT_FALSE(audio().BackgroundPlayer()->Audio()->isPlaying());
}

TEST_F(AudioTest, StoppingAFreePlayerDoesNotListItTwice) {
  audio().PlaySound(tap);
  // With the background player as child 0, the four effect players are children 1 to 4. The single
  // effect goes to the last of them, which the assertion below confirms before the test relies on
  // it.
  SoundHandler* player = audio().PoolNode()->child(4)->GetComponent<SoundHandler>();
  ASSERT_TRUE(player->IsPlaying());
  player->Stop();
  // The player is already free here. Were it listed again, the free count would be 5, and two
  // later effects could be given the same player.
  player->Stop();
  EXPECT_EQ(audio().FreePlayerCount(), 4u);
  EXPECT_EQ(audio().ActivePlayerCount(), 0u);
}

TEST(AudioSwitches, SurviveARestartWithTheSameDataFolder) {
  // Declared outside the loop so that the folder outlives both engines; it is all that passes from
  // the first run to the second.
  testing::TempDir data;
  engine::EngineConfig config;
  config.backend = "headless";
  config.contentDir = testing::DemoContentDir();
  config.dataDir = data.path();
  config.language = "English";
  config.logToConsole = false;
  for (int run = 0; run < 2; ++run) {
    // Ends with each pass of the loop, so the first engine is gone before the second one starts
    // and reads the saved switches.
    engine::Engine engine(config);
    AudioManager& audio = GameManager::Instance()->AudioManager();
    if (run == 0) {
      EXPECT_FALSE(audio.MuteMusic());
      audio.SetMuteMusic(true);
      audio.SetMuteSFX(true);
    } else {
      EXPECT_TRUE(audio.MuteMusic());
      EXPECT_TRUE(audio.MuteSFX());
      EXPECT_FALSE(audio.BackgroundPlayer()->Audio()->isPlaying());
    }
  }
}

TEST(AudioClips, ADuplicateNameKeepsTheFirstClip) {
  testing::TempDir content;
  const fs::path sounds = content.path() / "Resources" / "Sounds";
  fs::create_directories(sounds / "more");
  const fs::path shipped = testing::DemoContentDir() / "Resources" / "Sounds";
  // The two files share the base name "beep" but hold clips of different length, so the length
  // shows which one was kept: about 4 s means loop1.
  fs::copy_file(shipped / "loop1.wav", sounds / "beep.wav");
  fs::copy_file(shipped / "Tap the screen.wav", sounds / "more" / "beep.wav");
  testing::TestGameOptions options;
  options.content = content.path();
  TestGame game(options);
  AudioManager audio;
  EXPECT_TRUE(game.log().Contains("duplicate audio clip name: beep"));
  EXPECT_EQ(audio.ClipNames(), std::vector<std::string>{"beep"});
  EXPECT_NEAR(audio.Clip("beep")->length(), 4.0, 0.01);  // the first in path order
}

TEST_F(AudioTest, LabelsShowTheSwitchesAndFollowTheirMenu) {
  engine::Scene& scene = game().scene();
  auto* menu = scene.CreateNode("Options")->AddComponent<AudioOptionsMenu>();
  engine::Node* musicNode = scene.CreateNode("MusicCaption");
  auto* musicLabel = musicNode->AddComponent<toolkit::Label>();
  // The menu is set before the first Step, by the end of which the controllers have filled in
  // their labels and listen to the menu's events.
  musicNode->AddComponent<OptionsMenuMusicLabelController>()->optMenuController = menu;
  engine::Node* soundNode = scene.CreateNode("SoundCaption");
  auto* soundLabel = soundNode->AddComponent<toolkit::Label>();
  soundNode->AddComponent<GameplaySoundLabelController>()->optMenuController = menu;
  game().Step();
  EXPECT_EQ(musicLabel->text, "Music: on");
  EXPECT_EQ(soundLabel->text, "Sound effects: on");

  audio().SetMuteMusic(true);
  EXPECT_EQ(musicLabel->text, "Music: on");  // until the menu says so
  menu->eventOnMusicChange.Raise();
  EXPECT_EQ(musicLabel->text, "Music: off");
  EXPECT_EQ(soundLabel->text, "Sound effects: on");  // follows the other event
  audio().SetMuteSFX(true);
  menu->eventOnSoundChange.Raise();
  EXPECT_EQ(soundLabel->text, "Sound effects: off");

  engine::Destroy(musicNode);
  engine::Destroy(soundNode);
  // Destroy takes effect with the frame, so the counts are read after a Step. The menu outlives
  // both labels, and a subscription left behind would call into a destroyed controller.
  game().Step();
  EXPECT_EQ(menu->eventOnMusicChange.SubscriberCount(), 0u);
  EXPECT_EQ(menu->eventOnSoundChange.SubscriberCount(), 0u);
}

}  // namespace
}  // namespace keyhole
