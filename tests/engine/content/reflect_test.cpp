/*
 * Registers a small family of types through the reflection macros and reads them back from the
 * registry, checking field order, type descriptions, enum names and inherited fields. The
 * registrations stand at namespace scope, so they are in place before a test runs. The registry is
 * shared by the whole program, and one name can belong to one type only.
 */
#include "engine/content/reflect.h"

#include <gtest/gtest.h>

#include "engine/physics.h"

namespace keyhole::testing {
namespace {

using engine::content::Registry;
using engine::content::ValueKind;

// The gap between 0 and 3 tells a lookup by value from one by position.
enum class Mood { Mood_Calm = 0, Mood_Angry = 3 };

struct IntPair {
  int x = 0;
  int y = 0;
};

struct Step {
  KEYHOLE_REFLECTED(Step);
  std::string say;
  Mood mood = Mood::Mood_Calm;
};

// The field _isRoot is private, yet the registration below takes its address, so it relies on the
// access that KEYHOLE_REFLECTED gives. TypeName() differs from the registered name, and lookups in
// the registry use the latter.
class Speaker : public engine::Component {
 public:
  float loudness = 0.5f;
  const char* TypeName() const override { return "Speaker"; }

 private:
  KEYHOLE_REFLECTED(Speaker);
  bool _isRoot = true;
};

class LoudSpeaker : public Speaker {
 public:
  KEYHOLE_REFLECTED(LoudSpeaker);
  std::vector<Step> steps;
  std::array<IntPair, 2> corners{};
  engine::Ref<engine::Node> target;
  engine::Ref<engine::BoxCollider> box;
};

KEYHOLE_ENUM(Mood).Value("Mood_Calm", Mood::Mood_Calm).Value("Mood_Angry", Mood::Mood_Angry);
KEYHOLE_INT_VECTOR2(IntPair, x, y);
KEYHOLE_RECORD_NAMED(Step, "ReflectTestStep")
    .Field("say", &Step::say)
    .LocalizationKey()
    .Field("mood", &Step::mood);

KEYHOLE_COMPONENT_NAMED(Speaker, "ReflectTestSpeaker")
    .Field("loudness", &Speaker::loudness)
    .Field("_isRoot", &Speaker::_isRoot);

KEYHOLE_COMPONENT_NAMED(LoudSpeaker, "ReflectTestLoudSpeaker")
    .Base<Speaker>()
    .Field("steps", &LoudSpeaker::steps)
    .Field("corners", &LoudSpeaker::corners)
    .Field("target", &LoudSpeaker::target)
    .Field("box", &LoudSpeaker::box)
    .ConflictsWith({"BoxCollider"});

// Keeps the order of AllFields, inherited fields included, so callers can compare order as well as
// content.
std::vector<std::string> FieldNames(const engine::content::TypeInfo& type) {
  std::vector<std::string> names;
  for (const auto& flat : type.AllFields())
    names.push_back(flat.field->name);
  return names;
}

TEST(Reflect, DerivedTypesInheritFieldsAndEveryComponentHasEnabled) {
  const auto* loud = Registry::Get().Find("ReflectTestLoudSpeaker");
  ASSERT_NE(loud, nullptr);
  // Base fields come first, then the type's own in the order they were registered. "enabled" leads
  // although Speaker neither registers it nor names a base.
  EXPECT_EQ(FieldNames(*loud), (std::vector<std::string>{"enabled", "loudness", "_isRoot", "steps",
                                                         "corners", "target", "box"}));
  LoudSpeaker object;
  auto* flat = loud->FindField("_isRoot");
  ASSERT_NE(flat, nullptr);
  *static_cast<bool*>(flat->Address(&object)) = false;
  // Address returns an untyped pointer, so the field's kind is what makes the cast to bool* above
  // correct.
  EXPECT_EQ(flat->field->type->kind, ValueKind::Bool);
  EXPECT_EQ(loud->FindField("corners")->field->type->Display(), "array of 2 integer 2-vector");
  // Descriptions use the registered name, not the C++ name Step.
  EXPECT_EQ(loud->FindField("steps")->field->type->Display(), "list of ReflectTestStep");
  EXPECT_EQ(loud->FindField("box")->field->type->Display(), "BoxCollider");
  EXPECT_EQ(loud->FindField("box")->field->type->kind, ValueKind::ComponentRef);
  EXPECT_EQ(loud->FindField("target")->field->type->kind, ValueKind::NodeRef);
}

TEST(Reflect, EnumsKnowTheirNamesAndTheEngineComponentsAreRegistered) {
  const auto& mood = engine::content::ValueTypeOf<Mood>();
  ASSERT_NE(mood.Enum(), nullptr);
  EXPECT_EQ(*mood.Enum()->ValueOf("Mood_Angry"), 3);
  EXPECT_EQ(*mood.Enum()->NameOf(0), "Mood_Calm");
  for (const char* name : {"BoxCollider", "Camera", "AudioPlayer"}) {
    const auto* type = Registry::Get().Find(name);
    ASSERT_NE(type, nullptr) << name;
    EXPECT_TRUE(type->instantiable);
    EXPECT_NE(type->FindField("enabled"), nullptr);
  }
  // A difference in letter case still counts as near; when nothing is close the answer is an empty
  // string.
  EXPECT_EQ(engine::content::NearestName("dragcoef", {"dragCoef", "mass"}), "dragCoef");
  EXPECT_EQ(engine::content::NearestName("zzzzzz", {"dragCoef", "mass"}), "");
}

TEST(ReflectDeathTest, ASecondTypeUnderATakenNameStopsWithTheName) {
#ifdef NDEBUG
  GTEST_SKIP() << "contract checks are on in debug and sanitizer builds";
#else
  // This style starts the test program again for the child instead of continuing from a fork,
  // which matters if threads are already running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Step is a record and the name belongs to a component, so the two kinds share one set of names.
  EXPECT_DEATH(engine::content::TypeBuilder<Step>::Record("ReflectTestSpeaker"),
               "registered under the name 'ReflectTestSpeaker'");
#endif
}

}  // namespace
}  // namespace keyhole::testing
