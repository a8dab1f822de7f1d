/*
 * Gives an action an identity and a printable class name, both worked out on first request and
 * then kept.
 */
#include "game/logic/gameplay_action.h"

#include <fmt/format.h>

#include <map>
#include <typeindex>

#include "engine/content/reflect.h"

namespace keyhole {

KEYHOLE_ASSET(GameplayAction).Abstract().Field("_goid", &GameplayAction::_goid);

const GOID& GameplayAction::ID() {
  if (_goid.Name().empty()) _goid = GOID::OfAction(*this);
  return _goid;
}

const std::string& GameplayAction::ClassName() const {
  // Shared by all actions and keyed by dynamic type; map nodes stay put, so returned references
  // survive later insertions.
  static std::map<std::type_index, std::string> cache;
  std::type_index key = typeid(*this);
  auto it = cache.find(key);
  if (it == cache.end()) {
    const auto* info = engine::content::TypeOf(*this);
    it = cache.emplace(key, info ? info->name : std::string("GameplayAction")).first;
  }
  return it->second;
}

std::string GameplayAction::ToString() const {
  return fmt::format("{} ({})", GetName(), ClassName());
}

}  // namespace keyhole
