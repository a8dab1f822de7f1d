// IResettable: a puzzle piece that a minigame can put back to its start-of-level state.
#pragma once

namespace keyhole {

class IResettable {
 public:
  virtual ~IResettable() = default;
  virtual void Reset() = 0;
};

}  // namespace keyhole
