// A library opened at run time rather than linked, so the dynamic loader's work for it and the
// libraries it brings happens when it is first needed, not before the first frame. The opener
// fills a table of the library's functions and writes the first reason it falls short into the
// caller's `error` (empty while all is well).
#pragma once

#include <dlfcn.h>

#include <string>

namespace keyhole::engine {

class LibraryOpener {
 public:
  // `label` names the library in the reasons ("libcurl cannot be loaded: ...").
  LibraryOpener(const char* file, const char* label, std::string& error)
      : label_(label), error_(error), handle_(::dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) {
      const char* why = ::dlerror();
      error_ = std::string(label_) + " cannot be loaded: " + (why ? why : file);
    }
  }

  bool opened() const { return handle_ != nullptr; }

  // Looks `name` up into `function`; a missing one leaves it null and is the reason, if first.
  template <class F>
  void Find(F& function, const char* name) {
    function = handle_ ? reinterpret_cast<F>(::dlsym(handle_, name)) : nullptr;
    if (!function && error_.empty()) error_ = std::string(label_) + " lacks " + name;
  }

 private:
  const char* label_;
  std::string& error_;
  void* handle_;  // never closed: the functions found stay in use for the process's life
};

}  // namespace keyhole::engine
