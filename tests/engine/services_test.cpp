/*
 * Exercises the services an engine gives to game code: routines and delayed calls, input, language
 * and links, text resources and sound playback. Each test builds its own TestGame, sets something
 * going and calls Step, because routines, timers, input and voices move on with frames. The
 * routines under test report through references to the test's local variables, so those must stay
 * valid for as long as a routine can still be resumed. Time is counted in frames of 1/60 second,
 * which makes the step counts exact enough to check both sides of a deadline.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/routine.h"
#include "tests/support/harness.h"

namespace keyhole::engine {
namespace {

using testing::TestGame;
using testing::TestGameOptions;

TestGameOptions Plain() {
  return TestGameOptions{.renderFrames = false, .installPlugins = false};
}

// Counts before it waits, so after the last count one more resume is needed to see the limit and
// end. The coroutine keeps a reference to `frames`, not a copy.
Routine CountFrames(int& frames, int limit) {
  while (frames < limit) {
    ++frames;
    co_await NextFrame{};
  }
}

Routine WaitThenMark(bool& done, double seconds) {
  co_await WaitSeconds{seconds};
  done = true;
}

TEST(Routines, ResumeOncePerFrameAndEndWithTheirOwner) {
  TestGame game(Plain());
  int frames = 0;
  routines().Start(CountFrames(frames, 3));
  // More steps than the limit needs: three resumes count, the next one leaves the loop, and the
  // rest find no routine to run.
  game.Step(10);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(routines().activeCount(), 0u);

  Node* owner = game.scene().CreateNode("Owner");
  int owned = 0;
  routines().Start(CountFrames(owned, 100), owner);
  EXPECT_EQ(routines().activeCount(), 1u);
  game.Step(1);
  EXPECT_EQ(owned, 1);
  game.Step(1);
  Destroy(owner);
  // The count stands at 2 when Destroy is called. The first of these five frames makes it 3, the
  // other four add nothing.
  game.Step(5);
  // The owner lives to the end of the frame in which it was destroyed, and so does its routine.
  EXPECT_EQ(owned, 3);
  EXPECT_EQ(routines().activeCount(), 0u);
}

// Waits for ever, holding `held` in its frame.
Routine HoldForever([[maybe_unused]] std::shared_ptr<int> held) {
  // There is no way out of the loop, so `held` is released only when the coroutine frame itself is
  // destroyed.
  for (;;)
    co_await NextFrame{};
}

// A routine without an owner that is still waiting when its engine ends is ended with it (its
// frame, and what the frame holds, destroyed), next to one stopped since the last pass.
TEST(Routines, ThoseAliveWhenTheEngineEndsEndWithIt) {
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  {
    TestGame game(Plain());
    // Moving `held` in leaves the routine with the only strong reference, so `watch` tells whether
    // its frame still exists.
    routines().Start(HoldForever(std::move(held)));
    int frames = 0;
    RoutineId stopped = routines().Start(CountFrames(frames, 100));
    game.Step(2);
    routines().Stop(stopped);
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(watch.expired());
}

// At 60 frames per second 0.1 s is 6 frames and 0.5 s is 30. The checks come after 5, 7, 27 and 32
// frames, on either side of each deadline and never on it, so rounding of the summed frame times
// can't change the result.
TEST(Routines, WaitSecondsAndDelayedCallsUseGameTime) {
  TestGame game(Plain());  // 60 frames per second
  bool done = false;
  int called = 0;
  routines().Start(WaitThenMark(done, 0.5));
  routines().Invoke(0.1, [&] { ++called; });
  // Adds 100 rather than 1, so a cancelled call that ran anyway would show up in `called`.
  RoutineId cancelled = routines().Invoke(0.1, [&] { called += 100; });
  EXPECT_TRUE(routines().CancelInvoke(cancelled));
  game.Step(5);
  EXPECT_EQ(called, 0);
  game.Step(2);
  EXPECT_EQ(called, 1);
  game.Step(20);
  EXPECT_FALSE(done);
  game.Step(5);
  EXPECT_TRUE(done);
}

// What the level solver asks to know that a move's delayed work is done: the calls made since a
// mark, those of a gone owner left out, the rest as the caller's filter has them.
TEST(Routines, PendingCallsSinceAMark) {
  TestGame game(Plain());
  auto any = [](const Object*) { return true; };
  routines().Invoke(5.0, [] {});
  // Ids serve as the mark: the 5 second call made above has this id and so doesn't count as made
  // since.
  const RoutineId mark = routines().lastId();
  EXPECT_FALSE(routines().HasPendingCallSince(mark, any));
  Node* owner = game.scene().CreateNode("Owner");
  routines().Invoke(
      0.1, [] {}, owner);
  EXPECT_TRUE(routines().HasPendingCallSince(mark, any));
  // The filter is given the owner of each call, and refusing this one leaves no call to report.
  EXPECT_FALSE(
      routines().HasPendingCallSince(mark, [owner](const Object* of) { return of != owner; }));
  Destroy(owner);
  // One frame is far short of 0.1 s, so the call disappears here because its owner is gone and not
  // because it ran.
  game.Step(1);
  EXPECT_FALSE(routines().HasPendingCallSince(mark, any));
  routines().Invoke(0.1, [] {});
  EXPECT_TRUE(routines().HasPendingCallSince(mark, any));
  // Seven frames are about 0.117 s, enough for the 0.1 s call to run.
  game.Step(7);
  EXPECT_FALSE(routines().HasPendingCallSince(mark, any));
  EXPECT_EQ(routines().pendingCalls(), 1u);  // the one made before the mark
}

// Injected events are seen from the next Step on. Down and up hold for the one frame in which the
// change arrives, while GetKey holds from press to release.
TEST(Input, KeysAndTouchesReadPerFrame) {
  TestGame game(Plain());
  Input& in = game.engine().input();
  game.engine().backend().Inject({InputEvent::Type::KeyDown, 0, {}, KeyCode::Escape});
  game.Step();
  EXPECT_TRUE(in.GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(in.GetKey(KeyCode::Escape));
  game.Step();
  EXPECT_FALSE(in.GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(in.GetKey(KeyCode::Escape));
  game.engine().backend().Inject({InputEvent::Type::KeyUp, 0, {}, KeyCode::Escape});
  game.Step();
  EXPECT_TRUE(in.GetKeyUp(KeyCode::Escape));
  EXPECT_FALSE(in.GetKey(KeyCode::Escape));

  game.Press({10, 20});
  game.Step();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
  // The first touch also reads as mouse button 0, both when it begins and when it ends.
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  game.MoveTo({15, 20});
  game.Step();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
  // The delta is the movement since the last frame: from (10, 20) to (15, 20) gives (5, 0).
  EXPECT_EQ(in.GetTouch(0).deltaPosition, glm::vec2(5, 0));
  game.Step();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
  game.Release({15, 20});
  game.Step();
  // An ended touch can still be read for this one frame, and the next Step removes it.
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  game.Step();
  EXPECT_EQ(in.touchCount(), 0);
}

// Only the language part of a locale counts; region, encoding and modifier are ignored, and a
// locale that names no language gives "Unknown".
TEST(Application, LanguageFromLocaleAndOverride) {
  struct Case {
    const char* locale;
    const char* language;
  };
  for (const Case& c :
       {Case{"de_DE.UTF-8", "German"}, Case{"fr", "French"}, Case{"en_GB@euro", "English"},
        Case{"C", "Unknown"}, Case{"pt_BR.UTF-8", "Portuguese"}}) {
    EXPECT_EQ(LanguageNameFromLocale(c.locale), c.language) << c.locale;
  }
  TestGame game(TestGameOptions{
      .language = std::string("French"), .renderFrames = false, .installPlugins = false});
  EXPECT_EQ(game.engine().app().systemLanguage(), "French");
  // Clearing the override makes the language come from the environment again. It is read when
  // asked for, so a variable set after the engine started still takes effect.
  game.engine().app().OverrideSystemLanguage(std::nullopt);
  setenv("LC_ALL", "de_AT.UTF-8", 1);
  EXPECT_EQ(game.engine().app().systemLanguage(), "German");
  unsetenv("LC_ALL");
}

// Besides the scheme, a link needs something after it and may hold no space or line break. A
// refused link returns false and is left out of openedUrls.
TEST(Application, OpensOnlyHttpAndHttpsLinks) {
  TestGame game(Plain());
  Application& app = game.engine().app();
  struct Case {
    const char* url;
    bool opened;
  };
  for (const Case& c : {Case{"https://example.org/game?id=1", true}, Case{"http://a.b/", true},
                        Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                        Case{"https://a b", false}, Case{"https://a\n; rm -rf ~", false},
                        Case{"https://", false}, Case{"", false}}) {
    EXPECT_EQ(app.OpenURL(c.url), c.opened) << c.url;
  }
  EXPECT_EQ(app.openedUrls(),
            (std::vector<std::string>{"https://example.org/game?id=1", "http://a.b/"}));
  EXPECT_TRUE(app.persistentDataPath() == game.dataDir());
}

TEST(Resources, TextByPathFoldersAndSafePaths) {
  testing::TempDir content;
  testing::WriteFile(content.path() / "Resources/Settings/Defaults.xml", "<a/>");
  testing::WriteFile(content.path() / "Resources/Settings/Notes.txt", "notes");
  // Lies in Resources but outside Settings, so the climbing path below names a file that exists:
  // it is the path that gets refused, not a missing file.
  testing::WriteFile(content.path() / "Resources/Secret.txt", "outside");
  TestGame game(
      TestGameOptions{.content = content.path(), .renderFrames = false, .installPlugins = false});
  Resources& res = game.engine().resources();
  EXPECT_EQ(res.LoadText("Settings/Defaults"), "<a/>");
  EXPECT_EQ(res.LoadText("Settings/Missing"), std::nullopt);
  EXPECT_EQ(res.LoadText("Settings/../Secret"), std::nullopt);
  EXPECT_EQ(res.LoadText("/etc/hostname"), std::nullopt);
  // Names are listed without their extension, the same form LoadText takes.
  EXPECT_EQ(res.ListFolder("Settings"), (std::vector<std::string>{"Defaults", "Notes"}));
  EXPECT_EQ(res.Sprite("nothing"), nullptr);
}

TEST(Audio, HeadlessVoicesPlayForTheClipLengthInFrameTime) {
  testing::TempDir content;
  // Half a second of 8-bit mono silence at 8 kHz.
  std::string wav = "RIFF";
  // WAV numbers are little-endian, low byte first: 4000 is 0x0FA0 and is written as A0 0F 00 00.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      wav.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto put16 = [&](uint16_t v) {
    wav.push_back(static_cast<char>(v & 0xff));
    wav.push_back(static_cast<char>(v >> 8));
  };
  const uint32_t samples = 4000;
  // The RIFF size counts all that follows it: 4 bytes for "WAVE", 24 for the format chunk, 8 for
  // the data chunk's header, then the samples.
  put32(36 + samples);
  wav += "WAVEfmt ";
  // The format chunk: 16 bytes long, PCM, one channel, 8000 samples and 8000 bytes per second, 1
  // byte per sample frame, 8 bits per sample.
  put32(16);
  put16(1);
  put16(1);
  put32(8000);
  put32(8000);
  put16(1);
  put16(8);
  wav += "data";
  put32(samples);
  // 8-bit PCM is unsigned, so silence is the middle value 128 and not 0.
  wav.append(samples, static_cast<char>(128));
  testing::WriteFile(content.path() / "Resources/Sounds/blip.wav", wav);

  TestGame game(
      TestGameOptions{.content = content.path(), .renderFrames = false, .installPlugins = false});
  auto clip = game.engine().resources().Sound("blip");
  ASSERT_NE(clip, nullptr);
  EXPECT_NEAR(clip->length(), 0.5, 1e-6);
  auto* source = game.scene().CreateNode("Speaker")->AddComponent<AudioPlayer>();
  source->clip = clip;
  source->Play();
  // The clip lasts 30 frames: it still plays after 20 and has ended after 35.
  game.Step(20);
  EXPECT_TRUE(source->isPlaying());
  game.Step(15);
  EXPECT_FALSE(source->isPlaying());
  source->loop = true;
  source->Play();
  // About 1.67 s, more than three times the clip's length, so only looping can keep it playing.
  game.Step(100);
  EXPECT_TRUE(source->isPlaying());
  // A looping voice keeps only its start on the device's clock; its time still counts frames.
  EXPECT_NEAR(source->time(), 100.0 / 60.0, 1e-9);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(game.engine().backend().audio().playingCount(), 0);
  source->Play();
  source->node().SetActive(false);  // disabling a player stops it
  EXPECT_FALSE(source->isPlaying());
}

}  // namespace
}  // namespace keyhole::engine
