/*
 * Shows a tutorial speaker that delivers an instruction in tapped-through parts, optionally staged
 * on a left and a right side. Static calls look up the level's tagged mentor and forward to it. A
 * text is localized, split at its markers and stepped through by SwitchToTextPart; a tap on the
 * lock screen or a continue button raises the index, and stepping past the last part hides the
 * mentor. The _isMentorActive flag decides whether showing or hiding does anything and whether a
 * new text may block the scene. The side controller mirrors button, text and hint between the two
 * sides after each change.
 */
#include "game/mentor/mentor_controller.h"

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_constants.h"
#include "game/core/game_manager.h"
#include "game/mentor/mentor_widgets.h"
#include "toolkit/label.h"
#include "toolkit/localization.h"

namespace keyhole {

KEYHOLE_COMPONENT(MentorLeftRightController)
    .Field("leftMentor", &MentorLeftRightController::leftMentor)
    .Field("leftMentorTextLabel", &MentorLeftRightController::leftMentorTextLabel)
    .Field("leftContinueLabel", &MentorLeftRightController::leftContinueLabel)
    .Field("leftContinueButton", &MentorLeftRightController::leftContinueButton)
    .Field("rightMentor", &MentorLeftRightController::rightMentor)
    .Field("rightMentorTextLabel", &MentorLeftRightController::rightMentorTextLabel)
    .Field("rightContinueLabel", &MentorLeftRightController::rightContinueLabel)
    .Field("rightContinueButton", &MentorLeftRightController::rightContinueButton)
    .Field("isRightMentorActive", &MentorLeftRightController::isRightMentorActive)
    .State("isRightMentorActive", &MentorLeftRightController::isRightMentorActive);

KEYHOLE_COMPONENT(MentorController)
    .Field("mentorTextLabel", &MentorController::mentorTextLabel)
    .Field("continueButton", &MentorController::continueButton)
    .Field("continueLeftMentorButton", &MentorController::continueLeftMentorButton)
    .Field("continueLabel", &MentorController::continueLabel)
    .Field("lockScreen", &MentorController::lockScreen)
    .Field("ActivateMentorOnStart", &MentorController::ActivateMentorOnStart)
    .Field("StartMentorInstruction", &MentorController::StartMentorInstruction)
    .LocalizationKey()
    .Field("mentorLeftRightController", &MentorController::mentorLeftRightController)
    .Field("MentorHider", &MentorController::MentorHider)
    .Validate([](const MentorController& mentor, std::vector<std::string>& problems) {
      // mentorController() passes over a mentor with another tag, so without this tag the static
      // calls would find nothing.
      if (mentor.node().tag() != TagConstants::kMentorPanel) {
        problems.push_back(std::string("the mentor's node must be tagged ") +
                           TagConstants::kMentorPanel);
      }
      // Walks from the node itself up to the root, because one inactive ancestor is enough to keep
      // an unstarted mentor from being found. It stops at the first inactive node, so the problem
      // is reported once.
      for (const engine::Node* n = &mentor.node(); n; n = n->parent()) {
        if (!n->activeSelf()) {
          problems.push_back("the mentor's node must be active in the file (it hides itself)");
          break;
        }
      }
    })
    .State("_instructions", &MentorController::_instructions)
    .State("_isMentorActive", &MentorController::_isMentorActive)
    .State("_currentTextPathIndex", &MentorController::_currentTextPathIndex);

// Silent when no game manager exists.
void PlayMentorTapSound() {
  if (GameManager* game = GameManager::Instance()) {
    game->AudioManager().PlaySound(GameConstants::TapSFX);
  }
}

namespace {

// An unset or dead reference is passed over, so a level may leave either side unauthored.
void SetNodeActive(const engine::Ref<engine::Node>& ref, bool active) {
  if (engine::Node* node = ref.get()) node->SetActive(active);
}

// The level's mentor for a static call; logs when the level has none.
MentorController* MentorFor(const char* call) {
  MentorController* mentor = MentorController::mentorController();
  if (!mentor) engine::log::Warning("{}: the level has no mentor", call);
  return mentor;
}

}  // namespace

// --- Left and right -------------------------------------------------------------------------

void MentorLeftRightController::ShowMentor() {
  // With the right side chosen this leaves both nodes as they are, so showing the mentor does not
  // bring the left one up beside the right.
  if (!isRightMentorActive) SetNodeActive(leftMentor, true);
}

void MentorLeftRightController::HideMentor() {
  SetNodeActive(leftMentor, false);
}

void MentorLeftRightController::ShowLeftMentor() {
  SetNodeActive(leftMentor, true);
  // The other side is switched off and the flag cleared before the contents are synchronised, so a
  // later ShowMentor() keeps the left side.
  SetNodeActive(rightMentor, false);
  isRightMentorActive = false;
  SetActualInformation();
}

void MentorLeftRightController::ShowRightMentor() {
  SetNodeActive(rightMentor, true);
  SetNodeActive(leftMentor, false);
  isRightMentorActive = true;
  SetActualInformation();
}

// The copies run in different directions: button and hint state go from left to right, but the
// text goes from right to left. A text written only to the left label is therefore overwritten
// here. Each pair is skipped unless both of its ends exist.
void MentorLeftRightController::SetActualInformation() {
  if (rightContinueButton.get() && leftContinueButton.get()) {
    rightContinueButton.get()->SetSameValue(*leftContinueButton.get());
  }
  if (rightMentorTextLabel.get() && leftMentorTextLabel.get()) {
    leftMentorTextLabel.get()->text = rightMentorTextLabel.get()->text;
  }
  if (rightContinueLabel.get() && leftContinueLabel.get()) {
    rightContinueLabel.get()->SetSameValue(*leftContinueLabel.get());
  }
}

// Reads the node's own switch, not the isRightMentorActive flag or the parents' state, so it can
// be true while a parent hides the node.
bool MentorLeftRightController::IsLeftMentorActive() const {
  return leftMentor.get() && leftMentor.get()->activeSelf();
}

bool MentorLeftRightController::IsRightMentorActive() const {
  return rightMentor.get() && rightMentor.get()->activeSelf();
}

// Only switches one node on: the other side, the flag and the contents stay as they were, unlike
// ShowLeftMentor and ShowRightMentor.
void MentorLeftRightController::SetSimpleActiveMentor(bool isRight) {
  SetNodeActive(isRight ? rightMentor : leftMentor, true);
}

void MentorLeftRightController::SetActiveBoth() {
  SetNodeActive(leftMentor, true);
  SetNodeActive(rightMentor, true);
}

// --- Finding the mentor and the static operations -------------------------------------------

MentorController* MentorController::mentorController() {
  engine::Engine* running = engine::Engine::TryGet();
  if (!running) return nullptr;
  // A started mentor stays the level's mentor while it is hidden (its node inactive).
  for (MentorController* mentor : running->scenes().FindObjectsOfType<MentorController>(true)) {
    if (mentor->node().tag() != TagConstants::kMentorPanel) continue;
    // A mentor that has not started counts only while it is active in the hierarchy. The first
    // match is returned.
    if (mentor->startCalled() || mentor->node().activeInHierarchy()) return mentor;
  }
  return nullptr;
}

void MentorController::ShowGameMentor() {
  if (MentorController* mentor = MentorFor("ShowGameMentor")) mentor->ShowMentor();
}

void MentorController::ShowGameMentor(const std::string& instructionText) {
  if (MentorController* mentor = MentorFor("ShowGameMentor")) mentor->ShowMentor(instructionText);
}

void MentorController::HideGameMentor() {
  if (MentorController* mentor = MentorFor("HideGameMentor")) mentor->HideMentor();
}

// Replaces the text without showing a hidden mentor; ShowGameMentor(text) does both.
void MentorController::ShowInstruction(const std::string& instructionText) {
  if (MentorController* mentor = MentorFor("ShowInstruction")) {
    mentor->ShowInstructionText(instructionText);
  }
}

void MentorController::ShowLeftMentor() {
  if (MentorController* mentor = MentorFor("ShowLeftMentor")) mentor->ShowLeftMentors();
}

void MentorController::ShowRightMentor() {
  if (MentorController* mentor = MentorFor("ShowRightMentor")) mentor->ShowRightMentors();
}

// --- Lifecycle ------------------------------------------------------------------------------

void MentorController::Start() {
  // Must come first: HideMentor() below returns at once while the flag is false, so a mentor that
  // starts visible would stay on screen. With the flag true, ShowMentor(text) only sets the text.
  _isMentorActive = node().activeSelf();
  auto onContinue = [this](MentorContinueButton* sender) {
    HandleOnMentorContinueButtonClickEvent(sender);
  };
  if (MentorContinueButton* button = continueButton.get()) {
    continueToken_ = button->OnMentorContinueButtonClickEvent.Subscribe(onContinue);
  }
  if (MentorContinueButton* button = continueLeftMentorButton.get()) {
    continueLeftToken_ = button->OnMentorContinueButtonClickEvent.Subscribe(onContinue);
  }
  if (MentorLockScreen* lock = lockScreen.get()) {
    lockToken_ = lock->OnMentorLockScreenClickEvent.Subscribe(
        [this](MentorLockScreen* sender) { HandleOnMentorLockScreenClickEvent(sender); });
  }
  if (ActivateMentorOnStart) {
    ShowMentor(StartMentorInstruction);
  } else {
    HideMentor();
  }
}

// The handlers capture this object, so they are removed before it goes; a button or lock screen
// that is already gone is skipped.
void MentorController::OnDestroy() {
  if (MentorContinueButton* button = continueButton.get()) {
    button->OnMentorContinueButtonClickEvent.Unsubscribe(continueToken_);
  }
  if (MentorContinueButton* button = continueLeftMentorButton.get()) {
    button->OnMentorContinueButtonClickEvent.Unsubscribe(continueLeftToken_);
  }
  if (MentorLockScreen* lock = lockScreen.get()) {
    lock->OnMentorLockScreenClickEvent.Unsubscribe(lockToken_);
  }
}

// --- Showing and hiding ---------------------------------------------------------------------

void MentorController::SetLockScreen(bool active) {
  MentorLockScreen* lock = lockScreen.get();
  if (!lock) return;
  if (active) {
    lock->Activate();
  } else {
    lock->Deactivate();
  }
}

void MentorController::ShowMentor() {
  if (_isMentorActive) return;
  // Set before any text is shown, since SwitchToTextPart reads it to decide whether to lock the
  // scene.
  _isMentorActive = true;
  node().SetActive(true);
  if (auto* sides = mentorLeftRightController.get()) sides->ShowMentor();
  SetLockScreen(true);
}

void MentorController::ShowMentor(const std::string& instructionText) {
  if (_isMentorActive) {
    ShowInstructionText(instructionText);
    return;
  }
  ShowMentor();
  ShowInstructionText(instructionText);
  SetLockScreen(true);
}

// Does nothing when already hidden. The text parts and the index are kept, so a new text has to be
// set to start again from the first part.
void MentorController::HideMentor() {
  if (!_isMentorActive) return;
  _isMentorActive = false;
  node().SetActive(false);
  if (auto* sides = mentorLeftRightController.get()) sides->HideMentor();
  SetNodeActive(MentorHider, false);
  // Hiding mid-text must not leave the scene blocked.
  SetLockScreen(false);
}

// Cuts the text at each marker and drops empty pieces. "a<tc><tc>b" has 10 characters: "a" is
// taken at 0, the search from 5 finds a marker at once and adds nothing, and "b" is taken at 9.
// The next start is 14, past the end, which stops the loop. An empty text gives no parts.
std::vector<std::string> MentorController::SplitParts(const std::string& text) {
  static constexpr std::string_view kMarker = "<tc>";
  std::vector<std::string> parts;
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find(kMarker, begin);
    if (end == std::string::npos) end = text.size();
    if (end > begin) parts.push_back(text.substr(begin, end - begin));
    begin = end + kMarker.size();
  }
  return parts;
}

// The argument goes through localization first, so the markers are looked for in the localized
// text. A text without parts makes index 0 out of range, which ends in the closing branch of
// SwitchToTextPart.
void MentorController::ShowInstructionText(const std::string& instructionText) {
  _currentTextPathIndex = 0;
  _instructions = SplitParts(toolkit::Localization::Current().Get(instructionText));
  SwitchToTextPart(0);
  if (auto* sides = mentorLeftRightController.get()) sides->SetActualInformation();
}

// An index outside the list means the text is finished. With three parts, taps lead to indices 1
// and 2, and the third tap asks for 3 and closes the mentor.
void MentorController::SwitchToTextPart(int textPartIndex) {
  if (textPartIndex >= 0 && textPartIndex < static_cast<int>(_instructions.size())) {
    if (toolkit::Label* label = mentorTextLabel.get()) {
      label->text = _instructions[static_cast<size_t>(textPartIndex)];
    }
    // The first part appears without a sound; later parts are reached by a tap.
    if (textPartIndex > 0) PlayMentorTapSound();
    if (MentorContinueButton* button = continueButton.get()) button->Activate();
    if (MentorContinueLabel* hint = continueLabel.get()) hint->Activate();
    // A text set while the mentor is hidden must not block the scene.
    SetLockScreen(_isMentorActive);
  } else {
    if (MentorContinueButton* button = continueButton.get()) button->Deactivate();
    // Needed besides HideMentor(), which returns early for a mentor that is already hidden and
    // would then leave the lock as it is.
    SetLockScreen(false);
    PlayMentorTapSound();
    HideMentor();
  }
  if (auto* sides = mentorLeftRightController.get()) sides->SetActualInformation();
}

void MentorController::ShowLeftMentors() {
  // The side is chosen before showing, because the side controller's ShowMentor() reads the flag
  // set here. If the mentor is already visible, only the side changes.
  if (auto* sides = mentorLeftRightController.get()) sides->ShowLeftMentor();
  ShowMentor();
}

void MentorController::ShowRightMentors() {
  // Sets the right-side flag first; otherwise ShowMentor() could switch the left node back on.
  if (auto* sides = mentorLeftRightController.get()) sides->ShowRightMentor();
  ShowMentor();
}

void MentorController::HandleOnMentorLockScreenClickEvent(MentorLockScreen* /*sender*/) {
  // Shares its index with the continue buttons, so either kind of tap moves the same text on by
  // one part. The index may pass the end, as SwitchToTextPart checks the range.
  ++_currentTextPathIndex;
  SwitchToTextPart(_currentTextPathIndex);
}

void MentorController::HandleOnMentorContinueButtonClickEvent(MentorContinueButton* /*sender*/) {
  ++_currentTextPathIndex;
  SwitchToTextPart(_currentTextPathIndex);
}

}  // namespace keyhole
