#include "engine/cast.h"

#include <memory>
#include <vector>

namespace keyhole::engine::detail {
namespace {

// The slots of this thread's tables, freed when the thread ends; the tables are emptied then,
// so a cast asked later still in that thread's end (a destructor of another thread-local)
// gives the right answer without one.
struct CastSlots {
  std::vector<std::pair<CastTable*, std::unique_ptr<CastEntry[]>>> owned;
  ~CastSlots() {
    for (auto& [table, entries] : owned)
      *table = {};
    ending = true;
  }
  static thread_local bool ending;
};

thread_local bool CastSlots::ending = false;

CastSlots& SlotsOfThread() {
  thread_local CastSlots slots;
  return slots;
}

void Insert(CastEntry* entries, std::uint32_t mask, const CastEntry& entry) {
  for (std::uint32_t at = CastTable::Home(entry.type) & mask;; at = (at + 1) & mask) {
    if (!entries[at].type) {
      entries[at] = entry;
      return;
    }
  }
}

}  // namespace

void Remember(CastTable& table, const std::type_info* type, std::ptrdiff_t offset, bool ok) {
  if (CastSlots::ending || offset != static_cast<std::int32_t>(offset)) return;
  const std::uint32_t slots = table.entries ? table.mask + 1 : 0;
  if (!table.entries || (table.count + 1) * 2 > slots) {
    const std::uint32_t grown = slots ? slots * 2 : 32;
    auto entries = std::make_unique<CastEntry[]>(grown);  // value-initialised: all free
    for (std::uint32_t i = 0; i < slots; ++i) {
      if (table.entries[i].type) Insert(entries.get(), grown - 1, table.entries[i]);
    }
    CastSlots& owner = SlotsOfThread();
    if (CastSlots::ending) return;
    CastEntry* const kept = entries.get();
    bool replaced = false;
    for (auto& [known, owned] : owner.owned) {
      if (known == &table) {
        owned = std::move(entries);
        replaced = true;
        break;
      }
    }
    if (!replaced) owner.owned.emplace_back(&table, std::move(entries));
    table.entries = kept;
    table.mask = grown - 1;
  }
  Insert(table.entries, table.mask, {type, static_cast<std::int32_t>(offset), ok});
  ++table.count;
}

}  // namespace keyhole::engine::detail
