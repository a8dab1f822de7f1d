// Component, asset and record types registered for the content tests: one field of every kind,
// references of each sort, a required field, a conflict and a validator.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/content/reflect.h"
#include "engine/physics.h"

namespace keyhole::testing::content {

enum class Kind { Kind_A = 0, Kind_B = 5 };

struct GridPos {
  int x = 0;
  int y = 0;
  friend bool operator==(const GridPos&, const GridPos&) = default;
};

class LoaderTestAction : public engine::Object {
 public:
  KEYHOLE_REFLECTED(LoaderTestAction);
  std::string MessageKey;
  int uses = 0;
  engine::Ref<engine::Node> target;
};

struct LoaderTestOperation {
  KEYHOLE_REFLECTED(LoaderTestOperation);
  Kind event = Kind::Kind_A;
  engine::Ref<LoaderTestAction> action;
  bool onlyOnce = false;
};

class LoaderTestBase : public engine::Component {
 public:
  KEYHOLE_REFLECTED(LoaderTestBase);
  int baseValue = 3;
};

class LoaderTestEverything : public LoaderTestBase {
 public:
  KEYHOLE_REFLECTED(LoaderTestEverything);
  bool flag = false;
  int count = 0;
  float ratio = 1.0f;
  std::string label = "default";
  Kind kind = Kind::Kind_A;
  Kind kindByNumber = Kind::Kind_A;
  GridPos grid;
  glm::ivec2 cell{0};
  glm::vec2 flat{0.0f};
  glm::vec3 point{0.0f};
  engine::Color tint;
  engine::Ref<engine::Node> target;
  engine::Ref<engine::BoxCollider> box;
  engine::Ref<LoaderTestAction> action;
  LoaderTestAction* rawAction = nullptr;
  std::vector<int> numbers;
  std::array<float, 3> triple{};
  std::vector<LoaderTestOperation> ops;
  std::vector<engine::Ref<engine::Node>> targets;
  bool secret() const { return _secret; }

 private:
  bool _secret = false;
};

class LoaderTestLonely : public engine::Component {
 public:
  KEYHOLE_REFLECTED(LoaderTestLonely);
};

// Records whether its peer reference was already resolved when Awake ran.
class LoaderTestAwake : public engine::Component {
 public:
  KEYHOLE_REFLECTED(LoaderTestAwake);
  engine::Ref<engine::Node> peer;
  bool peerSetAtAwake = false;
  void Awake() override { peerSetAtAwake = peer.get() != nullptr; }
};

class LoaderTestCounter : public engine::Component {
 public:
  KEYHOLE_REFLECTED(LoaderTestCounter);
  int count = 0;
  engine::Ref<engine::Node> lid;
  engine::Ref<LoaderTestAction> action;
};

}  // namespace keyhole::testing::content

namespace keyhole::testing::content {

// Strings that name things in the content folder.
class LoaderTestNames : public engine::Component {
 public:
  KEYHOLE_REFLECTED(LoaderTestNames);
  std::string spriteName, soundName, templateName, sceneName, textKey;
};

}  // namespace keyhole::testing::content
