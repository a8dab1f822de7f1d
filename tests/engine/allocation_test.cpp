// A steady-state frame makes no heap allocation. Counts calls of the global operator new while
// frames run; the count, not a time, is what the test checks.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/event.h"
#include "tests/support/harness.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

}  // namespace

// Every form of the global operator new and delete is replaced, so that allocation and release
// always pair up (the sanitizer build checks that they do).
namespace {

void* Allocate(std::size_t size, std::size_t alignment = 0) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1);
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment = 0) {
  if (void* p = Allocate(size, alignment)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
  return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return AllocateOrThrow(size, static_cast<std::size_t>(a));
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
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace keyhole::engine {
namespace {

class Spinner final : public Component {
 public:
  void Update() override {
    transform().SetLocalEulerAngles(transform().localEulerAngles() + glm::vec3(0, 0, 1));
    spun.Raise(transform().localEulerAngles().z);
  }
  void LateUpdate() override { ++frames; }
  long frames = 0;
  Event<float> spun;
};

TEST(Allocation, SteadyStateFrameAllocatesNothing) {
  testing::TestGame game(
      testing::TestGameOptions{.width = 160, .height = 120, .installPlugins = false});
  Scene& scene = game.scene();
  scene.CreateNode("Camera")->AddComponent<Camera>();
  for (int i = 0; i < 200; ++i) {
    Node* node = scene.CreateNode("Node");
    auto* spinner = node->AddComponent<Spinner>();
    spinner->spun.Subscribe([spinner](float) { ++spinner->frames; });
    spinner->spun.Subscribe([](float) {});
    node->AddComponent<BoxCollider>();
    node->CreateChild("Child")->AddComponent<BoxCollider>();
  }
  game.Step(5);  // warm up: Starts run, lists settle
  // The first cast sizes its buffer of candidates.
  physics().Raycast({{0, 0, -100}, {0, 0, 1}});

  gAllocations = 0;
  gCounting = true;
  game.Step(30);
  physics().Raycast({{0, 0, -100}, {0, 0, 1}});
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
}

}  // namespace
}  // namespace keyhole::engine
