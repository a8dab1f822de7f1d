// MentorController: the level's guide character, a panel with a picture, a speech text, a
// continue button and hint, shown over a full-screen lock screen.
//
//   MentorController::ShowGameMentor("tutorial_hello");   // shows the panel with a text
//   MentorController::ShowInstruction("hint_drawer");     // sets the text, shown or not
//   MentorController::HideGameMentor();
//
// A text is a localisation key; its text may hold several parts separated by "<tc>", shown one
// after another: each tap on the lock screen or a continue button moves to the next part (with
// the tap sound), and after the last part the mentor hides itself. The character stands on the
// right (the main widgets) or on the left (a mirror that copies the right one's text and button
// states); MentorLeftRightController switches them.
//
// The static operations find the level's mentor: the controller on the node tagged
// "MentorPanel" once it has started, shown or hidden. In a level without one they log and do
// nothing. The lock screen is on only while the mentor is shown.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/object.h"

namespace keyhole::toolkit {
class Label;
}

namespace keyhole {

class MentorContinueButton;
class MentorContinueLabel;
class MentorLockScreen;

// Plays "Tap the screen" through the game's audio manager.
void PlayMentorTapSound();

class MentorLeftRightController final : public engine::Component {
 public:
  engine::Ref<engine::Node> leftMentor;
  engine::Ref<toolkit::Label> leftMentorTextLabel;
  engine::Ref<MentorContinueLabel> leftContinueLabel;
  engine::Ref<MentorContinueButton> leftContinueButton;
  engine::Ref<engine::Node> rightMentor;
  engine::Ref<toolkit::Label> rightMentorTextLabel;
  engine::Ref<MentorContinueLabel> rightContinueLabel;
  engine::Ref<MentorContinueButton> rightContinueButton;

  // Shows the left picture unless the right one is current.
  void ShowMentor();
  // Hides the left picture.
  void HideMentor();
  void ShowLeftMentor();
  void ShowRightMentor();
  // The left widgets take the right ones' text and states.
  void SetActualInformation();
  bool IsLeftMentorActive() const;
  bool IsRightMentorActive() const;
  // Activates only the right (true) or only the left picture.
  void SetSimpleActiveMentor(bool isRight);
  void SetActiveBoth();
  bool isRightMentorActive = true;

  const char* TypeName() const override { return "MentorLeftRightController"; }

 private:
  KEYHOLE_REFLECTED(MentorLeftRightController);
};

class MentorController final : public engine::Component {
 public:
  // The level's mentor, or nullptr.
  static MentorController* mentorController();

  static void ShowGameMentor();
  static void ShowGameMentor(const std::string& instructionText);
  static void HideGameMentor();
  static void ShowInstruction(const std::string& instructionText);
  static void ShowLeftMentor();
  static void ShowRightMentor();

  engine::Ref<toolkit::Label> mentorTextLabel;
  engine::Ref<MentorContinueButton> continueButton;
  engine::Ref<MentorContinueButton> continueLeftMentorButton;
  engine::Ref<MentorContinueLabel> continueLabel;
  engine::Ref<MentorLockScreen> lockScreen;
  bool ActivateMentorOnStart = false;
  std::string StartMentorInstruction;
  engine::Ref<MentorLeftRightController> mentorLeftRightController;
  engine::Ref<engine::Node> MentorHider;

  const std::string& GetStartInstruction() const { return StartMentorInstruction; }
  void SetStartInstruction(const std::string& text) { StartMentorInstruction = text; }

  void ShowMentor();
  void ShowMentor(const std::string& instructionText);
  void HideMentor();
  void ShowInstructionText(const std::string& instructionText);
  void SwitchToTextPart(int textPartIndex);
  void ShowLeftMentors();
  void ShowRightMentors();
  void HandleOnMentorLockScreenClickEvent(MentorLockScreen* sender);
  void HandleOnMentorContinueButtonClickEvent(MentorContinueButton* sender);

  bool IsMentorActive() const { return _isMentorActive; }
  const std::vector<std::string>& Instructions() const { return _instructions; }
  int CurrentTextPathIndex() const { return _currentTextPathIndex; }

  // The parts of a localised text: split at every "<tc>", empty parts dropped.
  static std::vector<std::string> SplitParts(const std::string& text);

  void Start() override;
  void OnDestroy() override;
  const char* TypeName() const override { return "MentorController"; }

 private:
  KEYHOLE_REFLECTED(MentorController);
  void SetLockScreen(bool active);

  std::vector<std::string> _instructions;
  bool _isMentorActive = false;
  int _currentTextPathIndex = 0;
  engine::EventToken lockToken_ = 0;
  engine::EventToken continueToken_ = 0;
  engine::EventToken continueLeftToken_ = 0;
};

}  // namespace keyhole
