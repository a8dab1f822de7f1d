/*
 * Forwards each mentor action to a static call on MentorController and writes a log line first.
 * The registrations tie the authored field names to the members. The actions hold no link to a
 * particular mentor.
 */
#include "game/logic/actions/mentor_actions.h"

#include "engine/content/reflect.h"
#include "engine/log.h"
#include "game/mentor/mentor_controller.h"
#include "toolkit/localization.h"

namespace keyhole {

// LocalizationKey applies to the field declared just before it, MessageKey.
KEYHOLE_ASSET(ShowMessageAction)
    .Base<GameplayAction>()
    .Field("MessageKey", &ShowMessageAction::MessageKey)
    .LocalizationKey();
KEYHOLE_ASSET(ShowMentor).Base<GameplayAction>().Field("MessageText", &ShowMentor::MessageText);
KEYHOLE_ASSET(ShowRightMentor)
    .Base<GameplayAction>()
    .Field("MessageText", &ShowRightMentor::MessageText);
KEYHOLE_ASSET(ShowLeftMentor)
    .Base<GameplayAction>()
    .Field("MessageText", &ShowLeftMentor::MessageText);
KEYHOLE_ASSET(HideMentor).Base<GameplayAction>();

bool ShowMessageAction::Invoke() {
  // The key is looked up on each call, so the text comes from the localisation that is current
  // when the action runs, not when it was loaded.
  std::string text = toolkit::Localization::Current().Get(MessageKey);
  engine::log::Info("Show message: key: {}, txt: {} ", MessageKey, text);
  MentorController::ShowInstruction(text);
  return true;
}

bool ShowMentor::Invoke() {
  engine::log::Info("Show mentor");
  MentorController::ShowRightMentor();
  return true;
}

bool ShowRightMentor::Invoke() {
  engine::log::Info("Show right mentor");
  MentorController::ShowRightMentor();
  return true;
}

bool ShowLeftMentor::Invoke() {
  engine::log::Info("Show left mentor");
  MentorController::ShowLeftMentor();
  return true;
}

bool HideMentor::Invoke() {
  engine::log::Info("Hide mentor");
  MentorController::HideGameMentor();
  return true;
}

}  // namespace keyhole
