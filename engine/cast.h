// CachedCast<T>(p): dynamic_cast<T*>(p) for a polymorphic pointer, with the answer remembered per
// dynamic type.
//
// A cross-cast (to an interface a component also implements) or a failed cast walks the class
// hierarchy and compares type names; a scene going live asks the same few questions of thousands
// of objects of a handful of types. For one most-derived type the cast either always fails or
// always moves the pointer by the same amount, so that amount is what is kept: a small table per
// target type and thread, type facts rather than game state, shared by every Engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace keyhole::engine {

namespace detail {

// One most-derived type's answer: the pointer moves by `offset`, or the cast fails.
struct CastEntry {
  const std::type_info* type;  // null: a free slot
  std::int32_t offset;
  bool ok;
};

// Open addressing over the type's address, growing as types are met: a game has a hundred or
// more component types, and a fixed table that held only the first sixteen sent every later
// type to dynamic_cast on every ask. Trivial, so the thread-local table needs no guard on each
// use; its slots are owned by the thread (engine/cast.cpp) and freed when it ends.
struct CastTable {
  CastEntry* entries;  // null until the first answer
  std::uint32_t mask;  // slots - 1
  std::uint32_t count;

  static std::uint32_t Home(const std::type_info* type) {
    const auto bits = reinterpret_cast<std::uintptr_t>(type);
    return static_cast<std::uint32_t>((bits >> 3) * 0x9E3779B97F4A7C15ull >> 40);
  }
};

// Files an answer (growing the table first when it is half full); a thread that is ending
// keeps no new answers.
void Remember(CastTable& table, const std::type_info* type, std::ptrdiff_t offset, bool ok);

template <class T, class From>
CastTable& CastTableOf() {
  thread_local CastTable table;
  return table;
}

}  // namespace detail

template <class T, class From>
T* CachedCast(From* from) {
  static_assert(std::is_polymorphic_v<From>);
  if constexpr (std::is_base_of_v<T, From>) {
    return from;
  } else {
    if (!from) return nullptr;
    const std::type_info* type = &typeid(*from);
    detail::CastTable& table = detail::CastTableOf<std::remove_cv_t<T>, std::remove_cv_t<From>>();
    if (table.entries) {
      for (std::uint32_t at = detail::CastTable::Home(type) & table.mask;;
           at = (at + 1) & table.mask) {
        const detail::CastEntry& entry = table.entries[at];
        if (entry.type == type) {
          if (!entry.ok) return nullptr;
          using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
          return reinterpret_cast<T*>(reinterpret_cast<Byte*>(from) + entry.offset);
        }
        if (!entry.type) break;
      }
    }
    T* cast = dynamic_cast<T*>(from);
    detail::Remember(
        table, type,
        cast ? reinterpret_cast<const char*>(cast) - reinterpret_cast<const char*>(from) : 0,
        cast != nullptr);
    return cast;
  }
}

}  // namespace keyhole::engine
