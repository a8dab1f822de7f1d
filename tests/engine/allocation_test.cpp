// A steady-state frame makes no heap allocation. Counts calls of the global operator new while
// frames run; the count, not a time, is what the test checks.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/camera.h"
#include "engine/engine.h"
#include "tests/support/harness.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

}  // namespace

void* operator new(std::size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace keyhole::engine {
namespace {

class Spinner final : public Component {
 public:
  void Update() override {
    transform().SetLocalEulerAngles(transform().localEulerAngles() + glm::vec3(0, 0, 1));
  }
  void LateUpdate() override { ++frames; }
  long frames = 0;
};

TEST(Allocation, SteadyStateFrameAllocatesNothing) {
  testing::TestGame game(
      testing::TestGameOptions{.width = 160, .height = 120, .installPlugins = false});
  Scene& scene = game.scene();
  scene.CreateNode("Camera")->AddComponent<Camera>();
  for (int i = 0; i < 200; ++i) {
    Node* node = scene.CreateNode("Node");
    node->AddComponent<Spinner>();
    node->AddComponent<BoxCollider>();
    node->CreateChild("Child")->AddComponent<BoxCollider>();
  }
  game.Step(5);  // warm up: Starts run, lists settle

  gAllocations = 0;
  gCounting = true;
  game.Step(30);
  physics().Raycast({{0, 0, -100}, {0, 0, 1}});
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
}

}  // namespace
}  // namespace keyhole::engine
