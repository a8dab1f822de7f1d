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

struct CastEntry {
  const std::type_info* type;
  std::ptrdiff_t offset;
  bool ok;
};

// Trivial, so the thread-local table needs no guard on each use.
struct CastTable {
  static constexpr int kSize = 16;
  CastEntry entries[kSize];
  int count;
};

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
    for (int i = 0; i < table.count; ++i) {
      const detail::CastEntry& entry = table.entries[i];
      if (entry.type != type) continue;
      if (!entry.ok) return nullptr;
      using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
      return reinterpret_cast<T*>(reinterpret_cast<Byte*>(from) + entry.offset);
    }
    T* cast = dynamic_cast<T*>(from);
    if (table.count < detail::CastTable::kSize) {
      std::ptrdiff_t offset =
          cast ? reinterpret_cast<const char*>(cast) - reinterpret_cast<const char*>(from) : 0;
      table.entries[table.count++] = {type, offset, cast != nullptr};
    }
    return cast;
  }
}

}  // namespace keyhole::engine
