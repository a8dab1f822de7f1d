// The mentor: texts in parts with the tap sound, the lock screen, the left and right pictures,
// the close button, and the mentor actions run from a location operation.
#include <gtest/gtest.h>

#include "game/audio/audio_manager.h"
#include "game/core/game_manager.h"
#include "game/mentor/mentor_controller.h"
#include "game/mentor/mentor_widgets.h"
#include "tests/game/locations/level_fixture.h"
#include "toolkit/label.h"

namespace keyhole::testing {
namespace {

// A tappable widget node: a sprite with a fitted collider and the given components.
std::string Tappable(const std::string& id, int x, int y, int w, int h,
                     const std::string& components, int depth = 10) {
  // The components text is pasted straight after the BoxCollider element, so it must be empty or
  // begin with a comma. The collider takes the sprite's own width and height, so the whole picture
  // answers to taps.
  return R"({ "id": ")" + id + R"(", "name": ")" + id + R"(", "layer": "UI",
      "transform": { "position": [)" +
         std::to_string(x) + ", " + std::to_string(y) + R"(, 0] },
      "components": [ { "type": "Sprite", "fields": { "width": )" +
         std::to_string(w) + R"(, "height": )" + std::to_string(h) + R"(, "depth": )" +
         std::to_string(depth) + R"( } },
        { "type": "BoxCollider", "fields": { "size": [)" +
         std::to_string(w) + ", " + std::to_string(h) + R"(, 1] } } )" + components + " ] }";
}

// Child ids are built from the side, so "right" gives right-text, right-hint and right-continue.
// MentorNodes wires the controllers by exactly these ids, so a changed suffix has to change there
// too.
std::string Side(const std::string& side, int x) {
  return R"({ "id": ")" + side + R"(", "name": ")" + side + R"(", "layer": "UI",
      "transform": { "position": [)" +
         std::to_string(x) + R"(, -200, 0] },
      "children": [
        { "id": ")" +
         side + R"(-text", "name": ")" + side + R"(-text", "layer": "UI",
          "components": [ { "type": "Label", "fields": { "width": 400, "height": 80 } } ] },
        { "id": ")" +
         side + R"(-hint", "name": ")" + side + R"(-hint", "layer": "UI",
          "transform": { "position": [0, -60, 0] },
          "components": [ { "type": "Label", "fields": { "text": "tap", "width": 100, "height": 30 } },
                          { "type": "MentorContinueLabel", "fields": {} } ] },
        )" +
         Tappable(side + "-continue", 150, -60, 60, 40,
                  R"(, { "type": "MentorContinueButton", "fields": {} })") +
         " ] }";
}

// A mentor panel (tagged, with both sides and a close button) and a lock screen beside it.
std::string MentorNodes(bool showOnStart) {
  // The lock covers 1280x720 at depth 1 while the buttons keep the default 10, so a tap on the
  // close button reaches that button although the lock spreads over the same spot. The start text
  // has two parts, which leaves one still waiting when a test hides the mentor during the first.
  return Tappable("lock", 0, 0, 1280, 720, R"(, { "type": "MentorLockScreen", "fields": {} })", 1) +
         R"(, { "id": "mentor", "name": "Mentor", "tag": "MentorPanel", "layer": "UI",
      "components": [
        { "type": "MentorController", "fields": {
            "mentorTextLabel": "right-text", "continueButton": "right-continue",
            "continueLeftMentorButton": "left-continue", "continueLabel": "right-hint",
            "lockScreen": "lock", "mentorLeftRightController": "mentor", "MentorHider": "close",
            "ActivateMentorOnStart": )" +
         (showOnStart ? "true" : "false") + R"(, "StartMentorInstruction": "Hello<tc>There" } },
        { "type": "MentorLeftRightController", "fields": {
            "leftMentor": "left", "leftMentorTextLabel": "left-text",
            "leftContinueLabel": "left-hint", "leftContinueButton": "left-continue",
            "rightMentor": "right", "rightMentorTextLabel": "right-text",
            "rightContinueLabel": "right-hint", "rightContinueButton": "right-continue" } } ],
      "children": [ )" +
         Side("right", 300) + ", " + Side("left", -300) + ", " +
         Tappable("close", 560, 300, 60, 60,
                  R"(, { "type": "MentorHiderController", "fields": {} })") +
         " ] }";
}

// The three pointers stay null until LoadMentor has run. Tests that load a level of their own look
// up what they need themselves.
class MentorTest : public LevelTest {
 protected:
  // ASSERT_NE leaves this function by a plain return, so the function has to stay void. The step
  // comes before the static lookup so that the mentor has had a frame to start in.
  void LoadMentor(bool showOnStart = false) {
    Load(LevelText({{"A", R"("_isRoot": true)", "", ""}}, MentorNodes(showOnStart)));
    game_.Step();  // the mentor's first frame
    mentor = MentorController::mentorController();
    ASSERT_NE(mentor, nullptr);
    lock = Find<MentorLockScreen>("lock");
    text = Find<toolkit::Label>("right-text");
  }
  // Counts the players active at this moment, not the sounds played so far, so it only means
  // something next to a count taken shortly before.
  size_t Plays() { return GameManager::Instance()->AudioManager().ActivePlayerCount(); }

  MentorController* mentor = nullptr;
  MentorLockScreen* lock = nullptr;
  toolkit::Label* text = nullptr;
};

TEST_F(MentorTest, ATextInThreePartsAdvancesOnTapsAndHidesAfterTheLast) {
  LoadMentor();
  EXPECT_FALSE(mentor->IsMentorActive());
  EXPECT_FALSE(lock->IsActive());
  // The doubled marker and the one at the end leave empty pieces, which are dropped, so the parts
  // are A, B and C. Three taps follow: one to B, one to C and one that closes.
  MentorController::ShowGameMentor("A<tc>B<tc><tc>C<tc>");
  EXPECT_TRUE(mentor->node().activeSelf());
  EXPECT_TRUE(lock->IsActive());
  EXPECT_EQ(text->text, "A");
  TapNode("lock");
  EXPECT_EQ(text->text, "B");
  // The button and the lock screen drive the same sequence, so mixing them neither skips nor
  // repeats a part.
  TapNode("right-continue");
  EXPECT_EQ(text->text, "C");
  TapNode("lock");
  EXPECT_FALSE(mentor->IsMentorActive());
  EXPECT_FALSE(mentor->node().activeSelf());
  EXPECT_FALSE(lock->IsActive());
}

// Within one frame, so no effect has finished playing between the counts.
TEST_F(MentorTest, EveryPartButTheFirstAndTheClosingTapPlayTheTapSound) {
  LoadMentor();
  size_t plays = Plays();
  MentorController::ShowGameMentor("A<tc>B<tc>C");
  EXPECT_EQ(Plays(), plays) << "the first part comes without the sound";
  // OnClick is called directly, with no step in between, which keeps all the counts in the same
  // frame.
  lock->OnClick();
  EXPECT_EQ(Plays(), plays + 1);
  Find<MentorContinueButton>("right-continue")->OnClick();
  EXPECT_EQ(Plays(), plays + 2);
  lock->OnClick();
  // Three parts give three sounds: one for the change to B, one for the change to C and one for
  // the tap that closes the mentor.
  EXPECT_EQ(Plays(), plays + 3);
  EXPECT_FALSE(mentor->IsMentorActive());
}

TEST_F(MentorTest, AnInstructionWhileHiddenSetsTheTextButNeitherShowsNorLocks) {
  LoadMentor();
  // The marker splits an instruction as well, so the label gets only the first part even while the
  // panel is hidden.
  MentorController::ShowInstruction("Only<tc>text");
  EXPECT_EQ(text->text, "Only");
  EXPECT_FALSE(mentor->node().activeSelf());
  EXPECT_FALSE(lock->IsActive());
}

TEST_F(MentorTest, HidingMidTextTurnsTheLockScreenOff) {
  LoadMentor(true);
  EXPECT_TRUE(mentor->IsMentorActive());
  EXPECT_EQ(text->text, "Hello");
  // The lock has to be on here, or the check after hiding would pass without proving anything.
  ASSERT_TRUE(lock->IsActive());
  MentorController::HideGameMentor();
  EXPECT_FALSE(lock->IsActive());
  EXPECT_FALSE(mentor->node().activeSelf());
}

TEST_F(MentorTest, TheLeftPictureMirrorsTheRightOnesTextAndStates) {
  LoadMentor();
  MentorController::ShowRightMentor();
  EXPECT_TRUE(mentor->IsMentorActive());
  EXPECT_TRUE(Node("right")->activeSelf());
  // The controller's own text label is right-text, so the instruction lands on the right side
  // first. The left label can only show "Left" because the switch below carries the text over.
  MentorController::ShowInstruction("Left<tc>side");
  MentorController::ShowLeftMentor();
  // Find goes by the node name "Mentor", while the references inside the level text use the id
  // "mentor".
  EXPECT_TRUE(Find<MentorLeftRightController>("Mentor")->IsLeftMentorActive());
  EXPECT_FALSE(Find<MentorLeftRightController>("Mentor")->IsRightMentorActive());
  EXPECT_EQ(Find<toolkit::Label>("left-text")->text, "Left");
  EXPECT_TRUE(Find<MentorContinueButton>("left-continue")->IsEnabled());
  EXPECT_TRUE(Find<MentorContinueLabel>("left-hint")->IsEnabled());
  // A tap on the left button advances the shared text, and the left label has to follow to the
  // second part.
  TapNode("left-continue");
  EXPECT_EQ(Find<toolkit::Label>("left-text")->text, "side");
}

TEST_F(MentorTest, TheCloseButtonHidesTheMentorAndStaysHidden) {
  LoadMentor(true);
  TapNode("close");
  EXPECT_FALSE(mentor->IsMentorActive());
  EXPECT_FALSE(Find<MentorHiderController>("close")->node().activeSelf());
  // Showing the mentor again brings back the panel but not its close button, which stays hidden
  // once it has been used.
  MentorController::ShowGameMentor("Again");
  EXPECT_TRUE(mentor->IsMentorActive());
  EXPECT_FALSE(Find<MentorHiderController>("close")->node().activeSelf());
}

TEST_F(MentorTest, MentorActionsFromALocationOperationDriveTheMentor) {
  // The operation names the asset "say", so entering room B is what runs the message action.
  std::string ops = R"({ "locationEvent": "EnterLocation", "locationAction": "say" })";
  Load(LevelText(
      {{"A", R"("_isRoot": true)", "", ""}, {"B", "", ops, ""}}, MentorNodes(false),
      R"({ "id": "say", "type": "ShowMessageAction", "fields": { "MessageKey": "loading" } })"));
  game_.Step();
  // LoadMentor is not used here because this level needs the extra action asset, so the text label
  // is looked up by name below.
  mentor = MentorController::mentorController();
  LocationManager::Instance()->PushLocation(Room("B"), true, false);
  EXPECT_EQ(Find<toolkit::Label>("right-text")->text, "Loading...");
  EXPECT_FALSE(mentor->IsMentorActive()) << "a message sets the text only";
}

TEST_F(MentorTest, TheFullInventoryPanelHidesOnATap) {
  Load(LevelText({{"A", R"("_isRoot": true)", "", ""}},
                 Tappable("full", 0, 0, 400, 200,
                          R"(, { "type": "FullInventoryMentorController", "fields": {} })")));
  game_.Step();
  TapNode("full");
  EXPECT_FALSE(Find<FullInventoryMentorController>("full")->node().activeSelf());
}

// SplitParts is static and needs no level, hence a plain TEST without the fixture.
TEST(MentorText, SplitsAtTheMarkerAndDropsEmptyParts) {
  // Text made only of markers gives no parts at all, the same as empty text. An unfinished marker
  // is ordinary text, so "y<tc" survives whole.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"A<tc>B<tc>C", {"A", "B", "C"}},     {"<tc><tc>", {}}, {"", {}}, {"one", {"one"}},
      {"<tc>x<tc><tc>y<tc", {"x", "y<tc"}},
  };
  for (const auto& [text, parts] : cases)
    EXPECT_EQ(MentorController::SplitParts(text), parts) << text;
}

}  // namespace
}  // namespace keyhole::testing
