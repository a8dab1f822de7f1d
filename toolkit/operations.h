// Bindable operations: public operations of components that content can name (a button's click
// runs "OnStartClick" of a component on a target node, say).
//
// Game components register their operations once, in their own source file:
//
//   static const bool kOps = toolkit::RegisterOperation<StartMenuController>(
//       "OnStartClick", &StartMenuController::OnStartClick);
//
// An Callback names a target node and an operation; Execute runs the operation on the first
// component of that node whose type registered it under that name.
#pragma once

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/node.h"

namespace keyhole::toolkit {

struct OperationBinding {
  std::function<bool(const engine::Component&)> accepts;  // is the component of the type?
  std::function<void(engine::Component&)> invoke;         // runs the operation on it
};

bool RegisterOperationBinding(const std::string& name, std::type_index type,
                              OperationBinding binding);

// Registers T::operation under `name`. Components of types derived from T have it too.
template <class T>
bool RegisterOperation(const std::string& name, void (T::*operation)()) {
  return RegisterOperationBinding(
      name, std::type_index(typeid(T)),
      {[](const engine::Component& c) { return dynamic_cast<const T*>(&c) != nullptr; },
       [operation](engine::Component& c) { (static_cast<T&>(c).*operation)(); }});
}

// Whether any type registered an operation of this name.
bool HasOperation(const std::string& name);
// Registered operation names, sorted.
std::vector<std::string> OperationNames();
// The component of `node` that would run the operation; nullptr when none would.
engine::Component* FindOperationTarget(const engine::Node& node, const std::string& name);
// Runs the operation on `node`; false (and a warning) when no component there has it.
bool InvokeOperation(engine::Node& node, const std::string& name);

struct Callback {
  engine::Ref<engine::Node> target;
  std::string methodName;

  bool isValid() const { return target.get() && !methodName.empty(); }
  // Runs the operation; false (and a warning) when the target or the operation is missing.
  bool Execute() const;
  static void Execute(const std::vector<Callback>& list);
  KEYHOLE_REFLECTED(Callback);
};

}  // namespace keyhole::toolkit
