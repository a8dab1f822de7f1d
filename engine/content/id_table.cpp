/*
 * Keeps entries in one list in definition order and finds them through a separate array of slots,
 * which hold 1-based positions in that list. Lookup and insertion start at the slot the hash picks
 * and step forward until they meet the id or an empty slot. Growing the slots rebuilds them from
 * the list.
 */
#include "engine/content/id_table.h"

#include <algorithm>

namespace keyhole::engine::content {

void IdTable::reserve(size_t count) {
  entries_.reserve(count);
  size_t capacity = 16;
  while (capacity < count * 2)
    capacity *= 2;
  Rehash(capacity);
}

bool IdTable::emplace(std::string_view id, Target target) {
  // This keeps at least half the slots empty, so the probe below meets an empty one; with 16 slots
  // the ninth id gives 18 > 16 and grows them to 32.
  if ((entries_.size() + 1) * 2 > slots_.size()) Rehash(std::max<size_t>(16, slots_.size() * 2));
  size_t mask = slots_.size() - 1;
  uint64_t hash = Hash(id);
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    if (slots_[i] == 0) {
      entries_.push_back({id, target});
      slots_[i] = Slot(hash, entries_.size());
      return true;
    }
    if (SameHash(slots_[i], hash) && entries_[IndexOf(slots_[i]) - 1].id == id) return false;
  }
}

const Target* IdTable::find(std::string_view id) const {
  if (slots_.empty()) return nullptr;
  size_t mask = slots_.size() - 1;
  uint64_t hash = Hash(id);
  for (size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
    if (!SameHash(slots_[i], hash)) continue;
    const Entry& entry = entries_[IndexOf(slots_[i]) - 1];
    if (entry.id == id) return &entry.target;
  }
  return nullptr;
}

void IdTable::Rehash(size_t capacity) {
  slots_.assign(capacity, 0);
  size_t mask = capacity - 1;
  for (size_t n = 0; n < entries_.size(); ++n) {
    uint64_t hash = Hash(entries_[n].id);
    size_t i = hash & mask;
    while (slots_[i] != 0)
      i = (i + 1) & mask;
    slots_[i] = Slot(hash, n + 1);
  }
}

}  // namespace keyhole::engine::content
