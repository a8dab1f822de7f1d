// Contract checks: a programmer mistake stops the program with a message in debug and sanitizer
// builds (NDEBUG not defined) and costs nothing in release builds. Bad data from files or the
// network never goes through here; it logs and returns a usable value instead.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace keyhole::engine::detail {

[[noreturn]] inline void AssertFailed(const char* condition, const char* message, const char* file,
                                      int line) {
  std::fprintf(stderr, "%s:%d: contract broken (%s): %s\n", file, line, condition, message);
  std::fflush(stderr);
  std::abort();
}

}  // namespace keyhole::engine::detail

#ifdef NDEBUG
#define KEYHOLE_ASSERT(cond, msg) static_cast<void>(sizeof(static_cast<bool>(cond)))
#else
#define KEYHOLE_ASSERT(cond, msg) \
  ((cond) ? static_cast<void>(0)  \
          : ::keyhole::engine::detail::AssertFailed(#cond, (msg), __FILE__, __LINE__))
#endif
