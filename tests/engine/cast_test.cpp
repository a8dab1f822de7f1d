#include "engine/cast.h"

#include <gtest/gtest.h>

#include "engine/component.h"

namespace keyhole::testing {
namespace {

// An interface beside the component base, so reaching it moves the pointer.
class Openable {
 public:
  virtual ~Openable() = default;
  virtual int Opened() const = 0;
  int padding = 0;
};

class Door final : public engine::Component, public Openable {
 public:
  int Opened() const override { return 7; }
};

class Lamp final : public engine::Component {};

// Each case asks twice: the first answer comes from dynamic_cast, the second from the table.
TEST(CachedCast, CrossCastsAndMissesAgreeWithDynamicCastEveryTime) {
  Door door;
  Lamp lamp;
  engine::Component* components[] = {&door, &lamp, nullptr};
  for (int round = 0; round < 2; ++round) {
    for (engine::Component* c : components) {
      EXPECT_EQ(engine::CachedCast<Openable>(c), dynamic_cast<Openable*>(c));
      EXPECT_EQ(engine::CachedCast<Door>(c), dynamic_cast<Door*>(c));
      const engine::Component* constant = c;
      EXPECT_EQ(engine::CachedCast<const Openable>(constant), dynamic_cast<const Openable*>(c));
    }
  }
  EXPECT_EQ(engine::CachedCast<Openable>(static_cast<engine::Component*>(&door))->Opened(), 7);
  EXPECT_EQ(engine::CachedCast<engine::Component>(&door), static_cast<engine::Component*>(&door));
}

}  // namespace
}  // namespace keyhole::testing
