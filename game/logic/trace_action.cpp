/*
 * Logs the authored message and returns the authored result, so data alone decides whether an
 * object's run continues.
 */
#include "game/logic/trace_action.h"

#include "engine/content/reflect.h"
#include "engine/log.h"

namespace keyhole {

KEYHOLE_ASSET(TraceAction)
    .Base<GameplayAction>()
    .Field("Message", &TraceAction::Message)
    .Field("Result", &TraceAction::Result);

bool TraceAction::Invoke() {
  engine::log::Info("ACTION! {}", Message);
  return Result;
}

}  // namespace keyhole
