// The audit's findings merged over the languages audited: as a level author reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/solve/touch_audit.h"

namespace keyhole::testing {
namespace {

// MergeLanguages takes the language names and one list of findings per language, in the same
// order, and folds equal findings into one. Findings are equal here only if their texts match too:
// the 30x30 and 30x40 targets of UI Root/A stay apart.
TEST(TouchAudit, AFindingInEveryLanguageIsOneLineAndOthersNameTheirLanguages) {
  const solve::TouchFinding small{
      "UI Root/A", "tap target 30x30 points at 1024x768", "under 44 points a side", {}};
  const solve::TouchFinding wider{
      "UI Root/A", "tap target 30x40 points at 1024x768", "under 44 points a side", {}};
  const solve::TouchFinding overlap{"UI Root/B",
                                    "tap target overlaps UI Root/C by 20x72 points",
                                    "a tap near their shared edge may reach the one not aimed at",
                                    {}};
  const std::vector<std::string> languages = {"English", "German", "French"};
  std::vector<solve::TouchFinding> merged =
      solve::MergeLanguages(languages, {{small}, {overlap, small}, {wider, small, overlap}});
  // Found in three runs of three, the 30x30 finding names no language; the overlap, in runs two
  // and three, names German and French. The order is that of first appearance, so the 30x40
  // finding comes last although the French run lists it first.
  std::vector<std::string> messages;
  for (const solve::TouchFinding& finding : merged)
    messages.push_back(finding.node + ": " + finding.message());
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "UI Root/A: tap target 30x30 points at 1024x768: under 44 points a side",
                          "UI Root/B: tap target overlaps UI Root/C by 20x72 points in German and "
                          "French: a tap near their shared edge may reach the one not aimed at",
                          "UI Root/A: tap target 30x40 points at 1024x768 in French: under 44 "
                          "points a side"}));
  // Content without a localisation table: one run, no language.
  merged = solve::MergeLanguages({}, {{overlap}});
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].languages, "");
}

}  // namespace
}  // namespace keyhole::testing
