// The examples of the content format page are valid files.
#include <gtest/gtest.h>

#include "engine/content/json_text.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

TEST(ContentFormatPage, EveryExampleParses) {
  std::string page = ReadFile(std::filesystem::path(KEYHOLE_SOURCE_DIR) / "docs/content-format.md");
  size_t examples = 0;
  for (size_t at = page.find("```jsonc\n"); at != std::string::npos;
       at = page.find("```jsonc\n", at)) {
    // The opening fence is 9 characters long: three backticks, "jsonc" and the newline.
    size_t start = at + 9;
    size_t end = page.find("```", start);
    ASSERT_NE(end, std::string::npos);
    std::string example = page.substr(start, end - start);
    auto error = engine::content::FindSyntaxError(example);
    EXPECT_FALSE(error) << "example " << examples << " line " << error->line << ": "
                        << error->message;
    ++examples;
    // Resuming behind the closing fence keeps the search moving forward and out of the example
    // just read.
    at = end + 3;
  }
  // Without a minimum, a page whose fences are no longer tagged jsonc would pass with nothing
  // parsed.
  EXPECT_GE(examples, 3u);
}

}  // namespace
}  // namespace keyhole::testing
