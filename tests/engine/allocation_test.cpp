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

#include "tests/support/counting_new.h"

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
