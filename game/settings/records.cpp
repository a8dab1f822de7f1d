/*
 * Reads, writes and converts the settings records that need more than a plain attribute table.
 * ItemSettings and WalkthroughLinks handle their own child elements, with ElementText refusing
 * nested markup. The AppSettings getters turn stored strings into numbers on demand, and
 * RequireValue reports a missing one by name.
 */
#include "game/settings/records.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/log.h"

namespace keyhole {
namespace {

// The text of an element that holds only text (an empty element gives "").
std::string ElementText(const pugi::xml_node& element) {
  // Without this check a nested element would be skipped silently, since text() looks only at the
  // node's own text.
  for (pugi::xml_node child : element.children()) {
    if (child.type() == pugi::node_element) {
      throw SettingsFormatError(
          fmt::format("<{}> holds <{}> where text belongs", element.name(), child.name()));
    }
  }
  return element.text().get();
}

// The result refers into the optional itself, so it is valid only while that field is unchanged.
const std::string& RequireValue(const std::optional<std::string>& value, std::string_view what) {
  if (!value) throw SettingsFormatError(fmt::format("{} has no value", what));
  return *value;
}

}  // namespace

bool ItemSettings::Contains(int id) const {
  return std::find(itemIDList.begin(), itemIDList.end(), id) != itemIDList.end();
}

// Each call scans the whole list, which keeps the order of collection without a second container.
void ItemSettings::AddID(int id) {
  if (!Contains(id)) itemIDList.push_back(id);
}

void ItemSettings::ReadXml(const pugi::xml_node& root) {
  pugi::xml_attribute count = root.attribute("itemsCount");
  if (!count) throw SettingsFormatError("<Items> has no itemsCount");
  // The total is independent of the list and is not compared with it: itemsCount="6" with the
  // single ItemID 3 gives a total of 6 and the list {3}.
  itemsCount = xml_values::ParseInt(count.value(), "itemsCount");

  // Cleared before the early return, so that a file without a list also empties a record that was
  // filled before.
  itemIDList.clear();
  // A file without the list holds no collected items yet.
  pugi::xml_node ids = root.child("CollectedIDs");
  if (!ids) return;
  RequireOnlyChildren(ids, "ItemID");
  for (pugi::xml_node id : ids.children()) {
    itemIDList.push_back(xml_values::ParseInt(ElementText(id), "ItemID"));
  }
}

void ItemSettings::WriteXml(pugi::xml_node& root) const {
  engine::log::Info("ItemSettings.WriteXml");
  root.append_attribute("itemsCount") = itemsCount;
  pugi::xml_node ids = root.append_child("CollectedIDs");
  for (int id : itemIDList)
    ids.append_child("ItemID").text().set(id);
}

// A missing value and one that does not parse both throw SettingsFormatError here, so callers need
// to expect it at every use. The three time getters below behave alike.
int AppSettings::GetCellsInInventoryCount() const {
  return xml_values::ParseInt(RequireValue(cellsInInventory, "cellsInInventory"),
                              "cellsInInventory");
}

float AppSettings::GetAnimationToInventoryTime() const {
  return static_cast<float>(
      xml_values::ParseDecimal(RequireValue(animationToInventoryTime, "animationToInventoryTime"),
                               "animationToInventoryTime"));
}

float AppSettings::GetAnimationInInventoryTime() const {
  return static_cast<float>(
      xml_values::ParseDecimal(RequireValue(animationInInventoryTime, "animationInInventoryTime"),
                               "animationInInventoryTime"));
}

float AppSettings::GetSpecialSignAnimationTime() const {
  return static_cast<float>(
      xml_values::ParseDecimal(RequireValue(specialSignAnimationTime, "specialSignAnimationTime"),
                               "specialSignAnimationTime"));
}

void WalkthroughLinks::ReadXml(const pugi::xml_node& root) {
  RequireOnlyChildren(root, "WalkthroughLink");
  if (!root.first_child()) throw SettingsFormatError("<WalkthroughLinks> holds no links");
  Links.clear();
  // An empty link still adds an entry "", which keeps later links at the index of their level.
  for (pugi::xml_node link : root.children())
    Links.push_back(ElementText(link));
}

void WalkthroughLinks::WriteXml(pugi::xml_node& root) const {
  for (const auto& link : Links)
    root.append_child("WalkthroughLink").text().set(link.c_str());
}

}  // namespace keyhole
