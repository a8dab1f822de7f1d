/*
 * Feeds small CSV tables to Localization::Parse and checks the languages, texts and problems that
 * come out, then checks the demo content through the shared table behind Current(). Parse does not
 * stop at bad rows: they land in the problem list while the good ones stay readable, so the tests
 * look at both. Lookups follow the table's current language, so a test that switches it has to
 * switch back before it reads English again.
 */
#include "toolkit/localization.h"

#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace keyhole::toolkit {
namespace {

TEST(Localization, ReadsQuotedFieldsAndLooksUpTextsByLanguage) {
  // Starts with a UTF-8 byte order mark and mixes CRLF with LF line ends. If the mark were kept,
  // the first header cell would not read KEY.
  const std::string csv =
      "\xEF\xBB\xBF"
      "KEY,English,German\r\n"
      "hello,Hello,Hallo\r\n"
      "comma,\"One, two\",\"Eins, zwei\"\r\n"
      "quote,\"Say \"\"hi\"\"\",\"Sag \"\"hallo\"\"\"\n"
      "\n"
      "lines,\"First\nSecond\",\"Erste\r\nZweite\"\n"
      "untranslated,Only English,\n";
  std::vector<Localization::Problem> problems;
  Localization table = Localization::Parse(csv, &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(table.knownLanguages(), (std::vector<std::string>{"English", "German"}));
  EXPECT_EQ(table.currentLanguage(), "English");
  // The header and the blank line between rows add neither a key nor a problem.
  EXPECT_EQ(table.keyCount(), 5u);

  struct Case {
    const char* key;
    const char* english;
    const char* german;
  };
  // The last two cases are fallbacks: an empty German field gives the English text, an unknown key
  // gives the key itself. Line breaks inside quotes come back as written, CRLF included.
  for (Case c : {Case{"hello", "Hello", "Hallo"}, Case{"comma", "One, two", "Eins, zwei"},
                 Case{"quote", "Say \"hi\"", "Sag \"hallo\""},
                 Case{"lines", "First\nSecond", "Erste\r\nZweite"},
                 Case{"untranslated", "Only English", "Only English"},
                 Case{"missing_key", "missing_key", "missing_key"}}) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(table.SetCurrentLanguage("English"));
    EXPECT_EQ(table.Get(c.key), c.english);
    ASSERT_TRUE(table.SetCurrentLanguage("German"));
    EXPECT_EQ(table.Get(c.key), c.german);
  }
}

TEST(Localization, LanguageChoiceAndItsEvent) {
  Localization table = Localization::Parse("KEY,English,French\nyes,Yes,Oui\n");
  std::vector<std::string> changes;
  table.onLanguageChanged.Subscribe(
      [&](const std::string& language) { changes.push_back(language); });
  EXPECT_FALSE(table.SetCurrentLanguage("German"));
  EXPECT_EQ(table.currentLanguage(), "English");
  EXPECT_TRUE(table.SetCurrentLanguage("English"));  // already current: no event
  EXPECT_TRUE(table.SetCurrentLanguage("French"));
  EXPECT_EQ(table.Get("yes"), "Oui");
  // Neither the refused German nor the repeated English raised the event.
  EXPECT_EQ(changes, std::vector<std::string>{"French"});
  EXPECT_TRUE(table.IsKnownLanguage("French"));
  EXPECT_FALSE(table.IsKnownLanguage("french"));
}

TEST(Localization, ReportsBadRowsByLineAndKeepsTheGoodOnes) {
  const std::string csv =
      "KEY,English,German\n"
      "good,Good,Gut\n"
      "short,Only one\n"
      ",No key,Kein Schlüssel\n"
      "good,Again,Nochmal\n"
      "long,A,B,C\n"
      "\"multi\nline\",x,y\n"
      "after,After,Danach\n"
      "open,\"never closed,x\n";
  std::vector<Localization::Problem> problems;
  Localization table = Localization::Parse(csv, &problems);
  std::vector<int> lines;
  for (const auto& problem : problems)
    lines.push_back(problem.line);
  EXPECT_EQ(lines, (std::vector<int>{10, 3, 4, 5, 6}));
  EXPECT_NE(problems[0].message.find("never closed"), std::string::npos);
  EXPECT_NE(problems[1].message.find("expected 3 fields, found 2"), std::string::npos);
  EXPECT_NE(problems[3].message.find("'good' appears twice"), std::string::npos);
  EXPECT_EQ(table.Get("good"), "Good");  // the first row is kept
  EXPECT_EQ(table.Get("multi\nline"), "x");
  EXPECT_EQ(table.Get("after"), "After");  // rows after bad ones still load
  EXPECT_FALSE(table.HasKey("short"));
  EXPECT_FALSE(table.HasKey("open"));
}

TEST(Localization, RejectsATableWithoutTheKeyColumn) {
  // The third table has a row for x, yet Get returns the key and not y: without the KEY column no
  // text is taken from it.
  for (const char* csv : {"", "\xEF\xBB\xBF", "Name,English\nx,y\n"}) {
    std::vector<Localization::Problem> problems;
    Localization table = Localization::Parse(csv, &problems);
    EXPECT_EQ(problems.size(), 1u) << csv;
    EXPECT_TRUE(table.knownLanguages().empty());
    EXPECT_EQ(table.Get("x"), "x");
    EXPECT_EQ(table.currentLanguage(), "");
  }
}

TEST(Localization, TheDemoTableLoadsCompleteAndWithoutProblems) {
  testing::TestGame game;
  Localization& table = Localization::Current();
  EXPECT_EQ(&table, &Localization::Current());  // loaded once
  EXPECT_EQ(game.log().CountLevel(engine::LogLevel::Error), 0u);
  for (const char* language : {"English", "German", "French"})
    EXPECT_TRUE(table.IsKnownLanguage(language)) << language;

  const std::string csv =
      testing::ReadFile(testing::DemoContentDir() / "Resources" / "Localization.csv");
  std::vector<Localization::Problem> problems;
  Localization::Parse(csv, &problems);
  EXPECT_TRUE(problems.empty());
  // Every text the game itself asks for is there, in every language.
  for (const char* key : {"loading", "music_on", "music_off", "sound_fx_on", "sound_fx_off",
                          "internet_is_not_available"}) {
    EXPECT_TRUE(table.HasKey(key)) << key;
    std::string english = table.Get(key);
    for (const std::string& language : table.knownLanguages()) {
      table.SetCurrentLanguage(language);
      // A missing text comes back as its key and an untranslated one as English, so these two
      // comparisons reveal both gaps. A translation that happens to equal the English text fails
      // too.
      EXPECT_NE(table.Get(key), key) << key << " in " << language;
      if (language != "English") {
        EXPECT_NE(table.Get(key), english) << key << " in " << language;
      }
    }
    table.SetCurrentLanguage("English");
  }
}

TEST(Localization, AContentFolderWithoutATableShowsKeys) {
  testing::TempDir content;
  testing::TestGameOptions options;
  options.content = content.path();
  testing::TestGame game(options);
  EXPECT_EQ(Localization::Current().Get("music_on"), "music_on");
  EXPECT_TRUE(game.log().Contains("Localization.csv not found"));
}

}  // namespace
}  // namespace keyhole::toolkit
