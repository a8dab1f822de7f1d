// The one rule for paths taken from data: plain names joined by single '/', nothing that climbs
// out of the folder or that another platform reads as a root, drive or separator.
#include <gtest/gtest.h>

#include <string>

#include "engine/resources.h"

namespace keyhole::engine {
namespace {

TEST(SafeRelativePath, AcceptsPlainNamesAndRefusesEverythingElse) {
  struct Case {
    std::string path;
    bool safe;
  };
  const Case cases[] = {
      {"Defaults", true},
      {"Settings/Defaults", true},
      {"Alerts/AlertPrefab", true},
      {"a.b/c..d/...", true},  // dots inside a name are part of the name
      {"Level 1/ünïcode", true},
      {"", false},
      {"/etc/hostname", false},
      {"//server/share", false},
      {"..", false},
      {"Settings/../Secret", false},
      {"Settings/..", false},
      {".", false},
      {"./Settings", false},
      {"Settings/.", false},
      {"Settings//Defaults", false},
      {"Settings/", false},
      {"Settings\\..\\Secret", false},
      {"C:Secret", false},
      {"C:/Secret", false},
      {std::string("Set\0tings", 9), false},
      {"Set\ntings", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSafeRelativePath(c.path), c.safe) << '"' << c.path << '"';
  }
}

}  // namespace
}  // namespace keyhole::engine
