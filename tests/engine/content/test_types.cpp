/*
 * Registers the types declared in the header with the content system, pairing each exposed member
 * with the string that stands for it in content. The chained calls build one description per type.
 * A marker such as Required or Sprite follows the field it qualifies, so moving it would attach it
 * to another field. The compiler does not tie the strings to the member names, so renaming a
 * member leaves its string as it was.
 */
#include "tests/engine/content/test_types.h"

namespace keyhole::testing::content {

// Kind_B has the value 5, not 1, so a lookup by position in this list cannot pass for one by
// value.
KEYHOLE_ENUM(Kind).Value("Kind_A", Kind::Kind_A).Value("Kind_B", Kind::Kind_B);
KEYHOLE_INT_VECTOR2(GridPos, x, y);

KEYHOLE_ASSET(LoaderTestAction)
    .Field("MessageKey", &LoaderTestAction::MessageKey)
    .LocalizationKey()
    .Field("uses", &LoaderTestAction::uses)
    .Field("target", &LoaderTestAction::target)
    .Validate([](const LoaderTestAction& action, std::vector<std::string>& problems) {
      // Problems are appended to the caller's list. Zero uses pass; -1 adds this one message.
      if (action.uses < 0) problems.push_back("uses must not be negative");
    });

KEYHOLE_RECORD(LoaderTestOperation)
    .Field("event", &LoaderTestOperation::event)
    .Field("action", &LoaderTestOperation::action)
    .Required()
    .Field("onlyOnce", &LoaderTestOperation::onlyOnce);

KEYHOLE_COMPONENT(LoaderTestBase).Field("baseValue", &LoaderTestBase::baseValue);

// baseValue comes in through Base, so it has no Field line here. The conflict is given as a
// string, which renaming the class LoaderTestLonely would not update.
KEYHOLE_COMPONENT(LoaderTestEverything)
    .Base<LoaderTestBase>()
    .Field("flag", &LoaderTestEverything::flag)
    .Field("count", &LoaderTestEverything::count)
    .Field("ratio", &LoaderTestEverything::ratio)
    .Field("label", &LoaderTestEverything::label)
    .Field("kind", &LoaderTestEverything::kind)
    .Field("kindByNumber", &LoaderTestEverything::kindByNumber)
    .Field("grid", &LoaderTestEverything::grid)
    .Field("cell", &LoaderTestEverything::cell)
    .Field("flat", &LoaderTestEverything::flat)
    .Field("point", &LoaderTestEverything::point)
    .Field("tint", &LoaderTestEverything::tint)
    .Field("target", &LoaderTestEverything::target)
    .Field("box", &LoaderTestEverything::box)
    .Field("action", &LoaderTestEverything::action)
    .Field("rawAction", &LoaderTestEverything::rawAction)
    .Field("numbers", &LoaderTestEverything::numbers)
    .Field("triple", &LoaderTestEverything::triple)
    .Field("ops", &LoaderTestEverything::ops)
    .Field("targets", &LoaderTestEverything::targets)
    .Field("_secret", &LoaderTestEverything::_secret)
    .ConflictsWith({"LoaderTestLonely"});

KEYHOLE_COMPONENT(LoaderTestLonely);

KEYHOLE_COMPONENT(LoaderTestAwake).Field("peer", &LoaderTestAwake::peer);

KEYHOLE_COMPONENT(LoaderTestCounter)
    .Field("count", &LoaderTestCounter::count)
    .Field("lid", &LoaderTestCounter::lid)
    .Field("action", &LoaderTestCounter::action);

KEYHOLE_COMPONENT(LoaderTestNames)
    .Field("spriteName", &LoaderTestNames::spriteName)
    .Sprite()
    .Field("soundName", &LoaderTestNames::soundName)
    .Sound()
    .Field("templateName", &LoaderTestNames::templateName)
    .Template()
    .Field("sceneName", &LoaderTestNames::sceneName)
    .SceneName()
    .Field("textKey", &LoaderTestNames::textKey)
    .LocalizationKey();

}  // namespace keyhole::testing::content
