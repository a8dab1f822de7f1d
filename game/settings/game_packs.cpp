/*
 * Loads and saves the catalogue of packs and their levels, and answers count and index queries on
 * a pack. Reading descends from GamePacks through GamePack to GameLevel, and a SettingsFormatError
 * at one level ends the whole load; writing takes the same path down. Level states travel as text
 * through one name table that serves both directions.
 */
#include "game/settings/game_packs.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "engine/log.h"

namespace keyhole {
namespace {

// Both lookups below search this table, so a new LevelState needs a row here before it can be
// saved and loaded.
constexpr std::array<std::pair<LevelState, const char*>, 4> kStateNames{{
    {LevelState::Level_Close, "Level_Close"},
    {LevelState::Level_Open, "Level_Open"},
    {LevelState::Level_Complete, "Level_Complete"},
    {LevelState::Level_Hidden, "Level_Hidden"},
}};

// The one child element `name` of `parent`; throws when there is none.
pugi::xml_node RequireChild(const pugi::xml_node& parent, const char* name) {
  // pugixml gives a null node for an absent child, and reading on from it would look like an empty
  // list instead of an error.
  pugi::xml_node child = parent.child(name);
  if (!child) {
    throw SettingsFormatError(fmt::format("<{}> has no <{}>", parent.name(), name));
  }
  return child;
}

}  // namespace

// A value without a row gives an empty string, which ReadXml would reject as a state.
const char* LevelStateName(LevelState state) {
  for (const auto& [value, name] : kStateNames) {
    if (value == state) return name;
  }
  return "";
}

// The match is exact and case-sensitive: "Level_Open" gives Level_Open, "level_open" gives
// nullopt.
std::optional<LevelState> LevelStateFromName(std::string_view name) {
  for (const auto& [value, text] : kStateNames) {
    if (name == text) return value;
  }
  return std::nullopt;
}

// Absent text attributes become empty strings; only the state is mandatory. The scene name is read
// before the state so that both errors can name the level.
void GameLevel::ReadXml(const pugi::xml_node& element) {
  localizationNameKey = element.attribute("localizationNameKey").value();
  sceneName = element.attribute("sceneName").value();
  iconName = element.attribute("iconName").value();
  pugi::xml_attribute state = element.attribute("currentLevelState");
  if (!state) {
    throw SettingsFormatError(fmt::format("level \"{}\" has no currentLevelState", sceneName));
  }
  auto parsed = LevelStateFromName(state.value());
  if (!parsed) {
    throw SettingsFormatError(
        fmt::format("level \"{}\": \"{}\" names no level state", sceneName, state.value()));
  }
  currentLevelState = *parsed;
}

void GameLevel::WriteXml(pugi::xml_node& element) const {
  element.append_attribute("localizationNameKey") = localizationNameKey.c_str();
  element.append_attribute("sceneName") = sceneName.c_str();
  element.append_attribute("iconName") = iconName.c_str();
  element.append_attribute("currentLevelState") = LevelStateName(currentLevelState);
}

// An empty list counts as not loaded and gives -1, not 0, so callers must not test for 0 to detect
// it.
int GamePack::GetLevelsCount() const {
  if (levelList.empty()) {
    engine::log::Error("Levels was not loaded for current pack");
    return -1;
  }
  return static_cast<int>(levelList.size());
}

std::shared_ptr<GameLevel> GamePack::GetLevelByIndex(int index) const {
  // The negative test comes first because the cast to size_t below would turn -1 into a huge
  // index. With 10 levels, 0 to 9 pass and 10 is refused.
  if (index < 0 || index >= static_cast<int>(levelList.size())) {
    engine::log::Error("Incorrect index - more than levels in GamePack");
    return nullptr;
  }
  return levelList[static_cast<size_t>(index)];
}

void GamePack::ReadXml(const pugi::xml_node& element) {
  packName = element.attribute("packNameKey").value();
  pugi::xml_attribute hosted = element.attribute("IsHostedContent");
  IsHostedContent =
      hosted ? xml_values::ParseBoolIgnoreCase(hosted.value(), "IsHostedContent") : false;

  pugi::xml_node levels = RequireChild(element, "PackLevelsList");
  // The loop below reads every child as a level whatever its name, so the names are checked
  // beforehand.
  RequireOnlyChildren(levels, GameLevel::kRootName);
  if (!levels.first_child()) {
    throw SettingsFormatError(fmt::format("pack \"{}\" has no levels", packName));
  }
  levelList.clear();
  for (pugi::xml_node levelElement : levels.children()) {
    auto level = std::make_shared<GameLevel>();
    level->ReadXml(levelElement);
    levelList.push_back(std::move(level));
  }
}

void GamePack::WriteXml(pugi::xml_node& element) const {
  element.append_attribute("packNameKey") = packName.c_str();
  element.append_attribute("IsHostedContent") = IsHostedContent ? "True" : "False";
  pugi::xml_node levels = element.append_child("PackLevelsList");
  for (const auto& level : levelList) {
    // A string_view promises no terminating zero, which pugixml's name argument needs, hence the
    // temporary string.
    pugi::xml_node levelElement = levels.append_child(std::string(GameLevel::kRootName).c_str());
    level->WriteXml(levelElement);
  }
}

void GamePacks::ReadXml(const pugi::xml_node& root) {
  RequireOnlyChildren(root, GamePack::kRootName);
  if (!root.first_child()) throw SettingsFormatError("the catalogue has no packs");
  // Clearing waits until the root's checks have passed, but a bad pack further down still leaves
  // the list partly filled. Settings::Load drops such a record.
  Packs.clear();
  for (pugi::xml_node packElement : root.children()) {
    auto pack = std::make_shared<GamePack>();
    pack->ReadXml(packElement);
    Packs.push_back(std::move(pack));
  }
}

void GamePacks::WriteXml(pugi::xml_node& root) const {
  for (const auto& pack : Packs) {
    pugi::xml_node packElement = root.append_child(std::string(GamePack::kRootName).c_str());
    pack->WriteXml(packElement);
  }
}

}  // namespace keyhole
