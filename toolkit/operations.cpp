/*
 * Keeps a process-wide registry from operation names to the component types that offer them, and
 * runs an operation by name on a node. Registration adds a type's binding under a name; a lookup
 * then walks the node's components and asks BindingFor which binding accepts each one.
 * Callback::Execute and the clip event fallback both end in InvokeOperation.
 */
#include "toolkit/operations.h"

#include <algorithm>
#include <map>

#include "engine/animation.h"
#include "engine/content/reflect.h"
#include "engine/log.h"

namespace keyhole::toolkit {
namespace {

struct Registered {
  std::type_index type;
  OperationBinding binding;
};

// The function-local static is built on first call, so static initialisers in other source files
// can register whatever order they run in.
std::map<std::string, std::vector<Registered>>& Registry() {
  static std::map<std::string, std::vector<Registered>> registry;
  return registry;
}

// Returns the first accepting entry in registration order. When a base and a derived type share a
// name, the one registered first wins for a derived component.
const Registered* BindingFor(const std::vector<Registered>& entries,
                             const engine::Component& component) {
  for (const Registered& r : entries) {
    if (r.binding.accepts(component)) return &r;
  }
  return nullptr;
}

}  // namespace

bool RegisterOperationBinding(const std::string& name, std::type_index type,
                              OperationBinding binding) {
  auto& entries = Registry()[name];
  auto same = [&](const Registered& r) { return r.type == type; };
  // Registering the same type and name again replaces the binding in place, so the entry keeps its
  // position in the search order.
  if (auto it = std::find_if(entries.begin(), entries.end(), same); it != entries.end()) {
    it->binding = std::move(binding);
  } else {
    entries.push_back({type, std::move(binding)});
  }
  return true;
}

bool HasOperation(const std::string& name) {
  return Registry().contains(name);
}

std::vector<std::string> OperationNames() {
  std::vector<std::string> names;
  for (const auto& [name, entries] : Registry())
    names.push_back(name);
  return names;
}

engine::Component* FindOperationTarget(const engine::Node& node, const std::string& name) {
  auto it = Registry().find(name);
  if (it == Registry().end()) return nullptr;
  // The order of the node's components decides, not the order of registration; InvokeOperation
  // searches the same way.
  for (const auto& component : node.components()) {
    if (BindingFor(it->second, *component)) return component.get();
  }
  return nullptr;
}

bool InvokeOperation(engine::Node& node, const std::string& name) {
  auto it = Registry().find(name);
  if (it != Registry().end()) {
    for (const auto& component : node.components()) {
      if (const Registered* r = BindingFor(it->second, *component)) {
        r->binding.invoke(*component);
        // Only the first match runs, and the loop is left right after it, so the component list is
        // not walked further once the operation has run.
        return true;
      }
    }
  }
  engine::log::Warning("Operation '{}' not found on {}", name, node.name());
  return false;
}

bool Callback::Execute() const {
  engine::Node* node = target.get();
  if (!node || methodName.empty()) {
    engine::log::Warning("Callback '{}' has no target", methodName);
    return false;
  }
  return InvokeOperation(*node, methodName);
}

void Callback::Execute(const std::vector<Callback>& list) {
  // The list may change while it runs (an operation that rebinds a button).
  auto snapshot = list;
  for (const Callback& d : snapshot)
    d.Execute();
}

// Clip events (engine/animation.h) reach every bindable operation of the player's node too.
[[maybe_unused]] static const bool kClipEventsRunOperations =
    engine::AddClipEventFallback([](engine::Node& node, const engine::ClipEvent& event) {
      // Looking for a target first keeps InvokeOperation from logging its warning when no
      // component of the node has the event's operation.
      return FindOperationTarget(node, event.operation) && InvokeOperation(node, event.operation);
    });

KEYHOLE_RECORD(Callback)
    .Field("target", &Callback::target)
    .Field("methodName", &Callback::methodName);

}  // namespace keyhole::toolkit
