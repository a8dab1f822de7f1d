// A scratch value of a reflected type, built in place (on the stack when it is small), for
// properties that are read and written through accessors.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/content/reflect.h"

namespace keyhole::engine::content {

// A value of a property's type, on the stack when it is small.
class Scratch {
 public:
  explicit Scratch(const ValueType& type) : type_(type) {
    bool fits = type.byteSize <= sizeof(buffer_) && type.alignment <= alignof(std::max_align_t);
    if (!fits)
      heap_ = std::make_unique<std::max_align_t[]>((type.byteSize + sizeof(std::max_align_t) - 1) /
                                                   sizeof(std::max_align_t));
    value_ = fits ? static_cast<void*>(buffer_) : static_cast<void*>(heap_.get());
    type_.construct(value_);
  }
  ~Scratch() { type_.destruct(value_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  void* get() const { return value_; }

 private:
  const ValueType& type_;
  alignas(std::max_align_t) unsigned char buffer_[128];
  std::unique_ptr<std::max_align_t[]> heap_;
  void* value_;
};

}  // namespace keyhole::engine::content
