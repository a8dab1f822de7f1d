// The XML forms of the settings records: byte-for-byte round trips against hand-written files,
// the lenient reading of booleans, numbers and namespace declarations, and what fails a load.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game/settings/font_config.h"
#include "game/settings/game_packs.h"
#include "game/settings/records.h"
#include "tests/support/harness.h"

namespace keyhole {
namespace {

using testing::FixtureDir;
using testing::ReadFile;

using RecordFactory = std::function<std::unique_ptr<SettingsRecord>()>;

// Checks that settings records survive the trip from XML text to fields and back, and that text
// outside the accepted forms is refused. Make wraps each record type in a factory, so table-driven
// tests can create a fresh record of any type through the common SettingsRecord base. ParseRecord
// fills the record from the text and SerializeRecord writes it out, and most expectations compare
// whole texts or look at fields between the two calls. The texts come from the settings fixture
// folder, except for the short malformed ones written inline.
template <class T>
RecordFactory Make() {
  // The pointer converts to one of the base type as the lambda's result is returned through
  // RecordFactory, so T must derive from SettingsRecord.
  return [] { return std::make_unique<T>(); };
}

// Pairs a fixture file with the record type that reads it. The name is relative to the fixture
// folder, or to its in/ and out/ subfolders in the lenient test.
struct FormCase {
  const char* file;
  RecordFactory create;
};

std::string Fixture(const std::string& name) {
  return ReadFile(FixtureDir("settings") / name);
}

// Each call parses into a new record, so no field left from another case can hide a value that the
// parser failed to read. A parse error is thrown through to the caller.
std::string Reserialized(const FormCase& form, const std::string& text) {
  auto record = form.create();
  ParseRecord(*record, text);
  return SerializeRecord(*record);
}

TEST(SettingsRecordForms, ReadThenWrittenBackByteForByte) {
  const FormCase cases[] = {
      {"UserData.xml", Make<UserData>()},
      {"UserPrefs.xml", Make<UserPrefs>()},
      {"CollectedItems.xml", Make<ItemSettings>()},
      {"CollectedItems.empty.xml", Make<ItemSettings>()},
      {"AppSettings.xml", Make<AppSettings>()},
      {"AppSettings.partial.xml", Make<AppSettings>()},
      {"BuildDate.xml", Make<BuildDate>()},
      {"RateMeSettings.xml", Make<RateMeSettings>()},
      {"CustomPromotionSettings.xml", Make<CustomPromotionSettings>()},
      {"WalkthroughLinks.xml", Make<WalkthroughLinks>()},
      {"keyhole.AdNetworkSettings.xml", Make<AdNetworkSettings>()},
      {"PackConfig.xml", Make<GamePacks>()},
      {"FontConfig.xml", Make<FontConfig>()},
  };
  for (const auto& form : cases) {
    SCOPED_TRACE(form.file);
    std::string text = Fixture(form.file);
    // Guards the fixture rather than the code: it must start with the UTF-8 byte-order mark and
    // the declaration, ended by a bare line feed. A file whose line ends were converted on the way
    // would otherwise look like a fault in the writer.
    ASSERT_TRUE(text.starts_with("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"));
    EXPECT_EQ(Reserialized(form, text), text);
  }
}

TEST(SettingsRecordForms, LenientInputIsWrittenInTheCanonicalForm) {
  // Namespace declarations, "1"/"0", white space around numbers, comments, tabs, a missing
  // byte-order mark, absent optional attributes and the catalogue's flag in any letter case.
  const FormCase cases[] = {
      {"UserPrefs.namespaces.xml", Make<UserPrefs>()},
      {"PackConfig.lenient.xml", Make<GamePacks>()},
      {"CollectedItems.lenient.xml", Make<ItemSettings>()},
      {"FontConfig.gaps.xml", Make<FontConfig>()},
  };
  for (const auto& form : cases) {
    SCOPED_TRACE(form.file);
    // The same file name is used in both folders. The in/ file holds the loose spelling, and the
    // out/ file is exactly what the writer must produce from it. When adding a case, add both
    // files.
    EXPECT_EQ(Reserialized(form, Fixture(std::string("in/") + form.file)),
              Fixture(std::string("out/") + form.file));
  }
}

TEST(SettingsRecordForms, FieldsTakeTheFileValues) {
  ItemSettings items;
  ParseRecord(items, Fixture("CollectedItems.xml"));
  // The count is a value of its own, not the length of the list: it is 10 here while the list has
  // three IDs.
  EXPECT_EQ(items.ItemsCount(), 10);
  // The IDs keep the order of the file, and negative ones are accepted.
  EXPECT_EQ(items.itemIDList, (std::vector<int>{7, -2, 3}));

  GamePacks packs;
  ParseRecord(packs, Fixture("PackConfig.xml"));
  // Stops the test if the number of packs is wrong, since the checks below index into the list.
  ASSERT_EQ(packs.Packs.size(), 2u);
  EXPECT_EQ(packs.Packs[1]->PackName(), "pack_b");
  EXPECT_TRUE(packs.Packs[1]->IsHostedContent);
  EXPECT_EQ(packs.Packs[1]->GetLevelsCount(), 2);
  // Level indexes start at zero, so index 1 is the second of the two levels.
  EXPECT_EQ(packs.Packs[1]->GetLevelByIndex(1)->CurrentLevelState(), LevelState::Level_Hidden);
  EXPECT_EQ(packs.Packs[0]->GetLevelByIndex(1)->LevelSceneName(), "Level2");

  // A string attribute left out of the file stays none and is left out again when written.
  AppSettings app;
  ParseRecord(app, Fixture("AppSettings.partial.xml"));
  // This attribute is present but empty, unlike the next one, which is absent. The record must
  // tell the two apart, or writing would add an attribute or lose one.
  EXPECT_EQ(app.cellsInInventory, "");
  EXPECT_FALSE(app.animationInInventoryTime.has_value());
  // The field holds the decoded text. In the file the ampersand and the less-than sign have to be
  // written as entities, and the writer must escape them again.
  EXPECT_EQ(app.bundleVersion, "1 & 2 <beta> \"q\"");

  UserPrefs prefs;
  ParseRecord(prefs, Fixture("in/UserPrefs.namespaces.xml"));
  EXPECT_TRUE(prefs.MuteMusic);
  EXPECT_FALSE(prefs.IsAdEnable);  // absent: ads off
}

TEST(SettingsRecordForms, ConversionsOfTheTuningStringsFailOnlyTheCall) {
  AppSettings app;
  ParseRecord(app, Fixture("AppSettings.xml"));
  // These settings are kept as text and converted only when a getter is called, which is why a bad
  // value can load and fail later.
  EXPECT_EQ(app.GetCellsInInventoryCount(), 7);
  EXPECT_FLOAT_EQ(app.GetAnimationToInventoryTime(), 0.75f);
  EXPECT_FLOAT_EQ(app.GetAnimationInInventoryTime(), 0.2f);
  EXPECT_FLOAT_EQ(app.GetSpecialSignAnimationTime(), 1.5f);

  AppSettings partial;
  ParseRecord(partial, Fixture("AppSettings.partial.xml"));  // the load itself succeeds
  EXPECT_THROW(partial.GetCellsInInventoryCount(), SettingsFormatError);     // ""
  EXPECT_THROW(partial.GetAnimationToInventoryTime(), SettingsFormatError);  // "fast"
  EXPECT_THROW(partial.GetAnimationInInventoryTime(), SettingsFormatError);  // none
  // Writing the field directly is enough, because the getter converts whatever text the field
  // holds at the time of the call. A conversion that stopped at the comma would return 0 and hide
  // the mistake, so the whole text has to be a number.
  partial.specialSignAnimationTime = "0,5";  // a comma is not the separator on any device
  EXPECT_THROW(partial.GetSpecialSignAnimationTime(), SettingsFormatError);
}

TEST(SettingsRecordForms, DeviationsFailTheWholeLoad) {
  // The description is used only for the trace, so that a failure names the case that caused it.
  struct BadCase {
    const char* what;
    RecordFactory create;
    const char* text;
  };
  // Several cases sit right beside accepted input. 2147483648 is one more than the largest 32-bit
  // signed integer. "True" fails for a preference, whose booleans are lower-case words or digits,
  // while the hosted flag of a pack takes its words in any letter case but refuses "1". Where an
  // unexpected element is tested among packs, a valid pack follows it, so the stray element is the
  // only reason to fail.
  const BadCase cases[] = {
      {"malformed XML", Make<UserData>(), "<UserData savedlevelindex=\"1\""},
      {"empty file", Make<UserData>(), ""},
      {"two root elements", Make<UserData>(),
       "<UserData savedlevelindex=\"1\" /><UserData savedlevelindex=\"2\" />"},
      {"text after the root", Make<UserData>(), "<UserData savedlevelindex=\"1\" />junk"},
      {"duplicated attribute", Make<UserData>(),
       "<UserData savedlevelindex=\"1\" savedlevelindex=\"2\" />"},
      {"duplicated attribute inside", Make<ItemSettings>(),
       "<Items itemsCount=\"2\"><CollectedIDs a=\"1\" a=\"2\" /></Items>"},
      {"wrong root", Make<UserData>(), "<UserPrefs />"},
      {"integer", Make<UserData>(), "<UserData savedlevelindex=\"two\" />"},
      {"integer overflow", Make<UserData>(), "<UserData savedlevelindex=\"2147483648\" />"},
      {"double sign", Make<UserData>(), "<UserData savedlevelindex=\"+-1\" />"},
      {"boolean", Make<UserPrefs>(), "<UserPrefs mutesfx=\"yes\" />"},
      {"boolean case", Make<UserPrefs>(), "<UserPrefs mutesfx=\"True\" />"},
      {"no itemsCount", Make<ItemSettings>(), "<Items><CollectedIDs /></Items>"},
      {"ItemID text", Make<ItemSettings>(),
       "<Items itemsCount=\"2\"><CollectedIDs><ItemID>x</ItemID></CollectedIDs></Items>"},
      {"other element in list", Make<ItemSettings>(),
       "<Items itemsCount=\"2\"><CollectedIDs><Item>1</Item></CollectedIDs></Items>"},
      {"no links", Make<WalkthroughLinks>(), "<WalkthroughLinks />"},
      {"other link element", Make<WalkthroughLinks>(),
       "<WalkthroughLinks><Link>a</Link></WalkthroughLinks>"},
      {"no packs", Make<GamePacks>(), "<Packs />"},
      {"other element in packs", Make<GamePacks>(),
       "<Packs><Group /><Pack><PackLevelsList><Level currentLevelState=\"Level_Open\" />"
       "</PackLevelsList></Pack></Packs>"},
      {"no level list", Make<GamePacks>(), "<Packs><Pack packNameKey=\"p\" /></Packs>"},
      {"empty level list", Make<GamePacks>(), "<Packs><Pack><PackLevelsList /></Pack></Packs>"},
      {"other element in levels", Make<GamePacks>(),
       "<Packs><Pack><PackLevelsList><Stage currentLevelState=\"Level_Open\" />"
       "</PackLevelsList></Pack></Packs>"},
      {"no state", Make<GamePacks>(),
       "<Packs><Pack><PackLevelsList><Level sceneName=\"Level1\" /></PackLevelsList></Pack>"
       "</Packs>"},
      {"unknown state", Make<GamePacks>(),
       "<Packs><Pack><PackLevelsList><Level currentLevelState=\"Level_Done\" />"
       "</PackLevelsList></Pack></Packs>"},
      {"hosted flag", Make<GamePacks>(),
       "<Packs><Pack IsHostedContent=\"1\"><PackLevelsList><Level "
       "currentLevelState=\"Level_Open\" /></PackLevelsList></Pack></Packs>"},
      {"button metric", Make<FontConfig>(),
       "<Languages><Language><BaseButton fontSize=\"big\" /></Language></Languages>"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.what);
    auto record = bad.create();
    // Every kind of failure, from broken XML to a bad number, must surface as the same exception
    // type, so a caller needs one handler. What the record holds after a failed parse is not
    // checked here, so do not build on it.
    EXPECT_THROW(ParseRecord(*record, bad.text), SettingsFormatError);
  }
}

TEST(SettingsRecordForms, ItemSettingsNeverStoresADuplicate) {
  ItemSettings items;
  ParseRecord(items, Fixture("CollectedItems.xml"));
  std::string before = SerializeRecord(items);
  // The file already holds 7, -2 and 3. Comparing the serialized text shows that adding 3 again
  // changes nothing at all, the stored count included.
  items.AddID(3);
  EXPECT_EQ(SerializeRecord(items), before);
  items.AddID(11);
  EXPECT_TRUE(items.Contains(11));
  // A new ID goes to the end, so the list becomes 7, -2, 3, 11.
  EXPECT_EQ(items.itemIDList.back(), 11);
}

TEST(SettingsRecordForms, ButtonMetricsArePickedByPosition) {
  FontConfig config;
  ParseRecord(config, Fixture("FontConfig.xml"));
  EXPECT_EQ(config.GetLanguageConfig("German")->UIBaseButtonConfig().GetFontSize(), 31);
  EXPECT_EQ(config.GetLanguageConfig("Italian")->UIBigButtonConfig().GetBackgroundWidth(), 300);
  // The file's language attributes are not consulted.
  std::swap(config.languages[0].language, config.languages[1].language);
  // Only the language attributes of the first two entries were swapped, not their metrics. The
  // result is still 31, which shows that the position in the list decides. Reordering the entries
  // of the file would therefore change which metrics a language gets.
  EXPECT_EQ(config.GetLanguageConfig("German")->UIBaseButtonConfig().GetFontSize(), 31);
  // Fewer entries than the language's index: the first entry.
  EXPECT_EQ(config.GetLanguageConfig("Spanish"), &config.languages.front());
  // An index of 8 needs at least nine entries. The fixture has fewer, which is why the look-up
  // above falls back to the first one.
  EXPECT_EQ(FontConfig::LanguageIndex("Spanish"), 8);
  // With no entries there is no first one to fall back to, so the result is null and callers must
  // be ready for it.
  EXPECT_EQ(FontConfig().GetLanguageConfig("English"), nullptr);
}

TEST(SettingsRecordForms, WritingItemSettingsLeavesItsTraceLine) {
  // The capture has to exist before the write, because the trace line is logged during
  // serialization.
  engine::LogCapture log;
  SerializeRecord(ItemSettings{});
  // Even an empty record leaves exactly one line per write.
  EXPECT_EQ(log.Count("ItemSettings.WriteXml"), 1u);
}

}  // namespace
}  // namespace keyhole
