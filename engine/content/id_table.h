// The ids of one content file (internal to the loader).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace keyhole::engine {
class Node;
class Object;
}  // namespace keyhole::engine

namespace keyhole::engine::content {

// What an id names: a node or a data asset.
struct Target {
  Node* node = nullptr;
  Object* asset = nullptr;
};

// The ids of one file, in the order they were defined. Open addressing over a flat list: a scene
// of ten thousand nodes costs no allocation per id. The ids are views into the file's document,
// which outlives the table.
class IdTable {
 public:
  struct Entry {
    std::string_view id;
    Target target;
  };

  void reserve(size_t count);
  // False when the id is already taken.
  bool emplace(std::string_view id, Target target);
  const Target* find(std::string_view id) const;
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  static uint64_t Hash(std::string_view text) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (char c : text)
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash ^ (hash >> 29);
  }
  void Rehash(size_t capacity);

  // A slot: the high half of the id's hash over the 1-based index into entries_ (0: empty). A
  // probe compares the hash halves first, so it reads an entry's id (a random place in the
  // document) only when that id is almost surely the one sought.
  static uint64_t Slot(uint64_t hash, size_t index) { return (hash & ~0xffffffffull) | index; }
  static uint32_t IndexOf(uint64_t slot) { return static_cast<uint32_t>(slot); }
  static bool SameHash(uint64_t slot, uint64_t hash) { return (slot ^ hash) >> 32 == 0; }

  std::vector<Entry> entries_;
  std::vector<uint64_t> slots_;
};

}  // namespace keyhole::engine::content
