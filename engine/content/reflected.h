// The one line a reflected class carries in its body: KEYHOLE_REFLECTED(Type);
//
// It declares the class's content registration (engine/content/reflect.h) as a static member, so
// the registration in the type's .cpp may name private fields. Light enough for any header.
#pragma once

namespace keyhole::engine::content {
template <class T>
class TypeBuilder;
}

#define KEYHOLE_REFLECTED(Type) \
  static const ::keyhole::engine::content::TypeBuilder<Type> keyholeContentType_
