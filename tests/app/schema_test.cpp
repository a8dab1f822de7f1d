// `keyhole schema`: the JSON Schema of the content format, checked with a real validator (the
// jsonschema module, tests/app/validate_content.py) against every shipped content file and
// against a file with the faults an editor should flag.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

class Schema : public ::testing::Test {
 protected:
  void SetUp() override {
    schema_ = dir_.path() / "keyhole.schema.json";
    ProgramRun run =
        RunCommand(std::string(KEYHOLE_GAME_PROGRAM) + " schema > '" + schema_.string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
  }
  ProgramRun Validate(const std::string& paths) {
    return RunCommand("python3 '" + std::string(KEYHOLE_SOURCE_DIR) +
                      "/tests/app/validate_content.py' '" + schema_.string() + "' " + paths);
  }
  TempDir dir_;
  std::filesystem::path schema_;
};

TEST_F(Schema, EveryShippedContentFileIsValid) {
  ProgramRun run = Validate("'" + DemoContentDir().string() + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.Has(" 0 faults")) << run.output;
}

// Each fault of the file is one the loader refuses too: an unknown field, an enumeration value
// that does not exist, a wrong value kind, an unknown component type, an asset without its id
// and a record without its required field.
TEST_F(Schema, FlagsWhatTheLoaderRefuses) {
  std::filesystem::path bad = dir_.path() / "Bad.json";
  std::ofstream(bad) << R"({
  // comments are allowed, as in every content file
  "nodes": [ { "id": "a", "layer": "UI", "components": [
    { "type": "BoxCollider", "fields": { "sise": [1, 1, 1] } },
    { "type": "Sprite", "fields": { "width": "wide" } },
    { "type": "NoSuchComponent" },
    { "type": "GameplayObject", "fields": { "operationsList": [ { "gameEvent": "Sometimes" } ] } } ] } ],
  "assets": [ { "type": "TraceAction", "fields": { "Message": "/* not a comment */" } } ]
})";
  ProgramRun run = Validate("'" + bad.string() + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  for (const char* where :
       {"nodes/0/components/0/fields", "nodes/0/components/1/fields/width",
        "nodes/0/components/2/type", "nodes/0/components/3/fields/operationsList/0", "assets/0"})
    EXPECT_TRUE(run.Has(std::string(": ") + where + ":")) << where << "\n" << run.output;
}

}  // namespace
}  // namespace keyhole::testing
