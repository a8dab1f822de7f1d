// A content check of the game layer: a singleton component (GameManager, PackConfigManager and
// the level singletons) placed twice, active, in one scene or template. The game fetches one
// instance by type, so every later copy is silently ignored, with whatever fields its author set.
#include <map>
#include <string>

#include "engine/content/check.h"
#include "engine/node.h"
#include "game/core/mono_singleton.h"

namespace keyhole {
namespace {

bool ActiveInFile(const engine::Node& node) {
  for (const engine::Node* n = &node; n; n = n->parent()) {
    if (!n->activeSelf()) return false;
  }
  return true;
}

void CheckSingletons(const engine::content::CheckedFile& file, engine::content::Diagnostics& out) {
  // Type name -> the node path of its first active instance.
  std::map<std::string, std::string> first;
  for (const engine::Node* root : file.roots) {
    root->VisitDepthFirst(true, [&](const engine::Node& node) {
      if (!ActiveInFile(node)) return true;
      for (const MonoSingletonBase* singleton : node.GetComponents<MonoSingletonBase>()) {
        std::string path = engine::content::NodePath(node);
        auto [it, isFirst] = first.emplace(singleton->TypeName(), path);
        if (isFirst) continue;
        out.items.push_back({file.file, 0, 0, path,
                             std::string("a second ") + singleton->TypeName() +
                                 " (the first is on " + it->second +
                                 "); the game uses one instance, so this one is ignored"});
      }
      return true;
    });
  }
}

[[maybe_unused]] const bool kRegistered =
    engine::content::RegisterContentCheck({"game.singletons", CheckSingletons});

}  // namespace
}  // namespace keyhole
