// TraceAction: an action that writes one trace line and answers a chosen result.
//
// Level authors use it to see, in the log and in play scripts, that an operation fired:
// "ACTION! <Message>". With Result false it stops an object's operation run, like an action
// that could not be done.
#pragma once

#include <string>

#include "engine/content/reflected.h"
#include "game/logic/gameplay_action.h"

namespace keyhole {

class TraceAction final : public GameplayAction {
 public:
  std::string Message;
  bool Result = true;

  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(TraceAction);
};

}  // namespace keyhole
