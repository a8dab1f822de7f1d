#include "engine/cast.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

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

// Many types, half of them openable: the table grows past its first size and keeps every answer
// (a fixed table of sixteen sent the later types to dynamic_cast each time).
template <int N>
class Numbered final : public engine::Component, public Openable {
 public:
  int Opened() const override { return N; }
};
template <int N>
class Plain final : public engine::Component {};

template <int... N>
std::vector<std::unique_ptr<engine::Component>> ManyTypes(std::integer_sequence<int, N...>) {
  std::vector<std::unique_ptr<engine::Component>> out;
  (out.push_back(std::make_unique<Numbered<N>>()), ...);
  (out.push_back(std::make_unique<Plain<N>>()), ...);
  return out;
}

TEST(CachedCast, KeepsTheRightAnswerForEveryOneOfManyTypes) {
  const auto components = ManyTypes(std::make_integer_sequence<int, 60>());
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < components.size(); ++i) {
      engine::Component* c = components[i].get();
      Openable* cached = engine::CachedCast<Openable>(c);
      ASSERT_EQ(cached, dynamic_cast<Openable*>(c)) << "type " << i << ", round " << round;
      if (i < 60) {
        EXPECT_EQ(cached->Opened(), static_cast<int>(i));
      }
    }
  }
}

}  // namespace
}  // namespace keyhole::testing
