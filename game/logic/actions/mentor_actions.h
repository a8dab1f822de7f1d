// The actions that show and hide the mentor and show messages in its panel.
//
// In a level without a mentor they log and do nothing; each returns true. The three show actions
// carry a text field, MessageText, that they do not use (the text comes from the mentor's own
// start text or from ShowMessageAction).
#pragma once

#include <string>

#include "engine/content/reflected.h"
#include "game/logic/gameplay_action.h"

namespace keyhole {

// Shows the localised text of MessageKey in the mentor's panel
// ("Show message: key: {key}, txt: {text} ").
class ShowMessageAction final : public GameplayAction {
 public:
  std::string MessageKey;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(ShowMessageAction);
};

// The same as ShowRightMentor ("Show mentor").
class ShowMentor final : public GameplayAction {
 public:
  std::string MessageText;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(ShowMentor);
};

class ShowRightMentor final : public GameplayAction {
 public:
  std::string MessageText;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(ShowRightMentor);
};

class ShowLeftMentor final : public GameplayAction {
 public:
  std::string MessageText;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(ShowLeftMentor);
};

class HideMentor final : public GameplayAction {
 public:
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(HideMentor);
};

}  // namespace keyhole
