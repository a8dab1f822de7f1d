#include "game/locations/location_manager.h"

#include <algorithm>

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/plugin.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_constants.h"
#include "game/core/game_manager.h"
#include "game/core/pack_config_manager.h"
#include "game/core/start_initializers.h"
#include "game/locations/location.h"
#include "game/scene/gameplay_object.h"

namespace keyhole {

KEYHOLE_COMPONENT(LocationManager)
    .Field("Locations", &LocationManager::Locations)
    .Field("rootLocation", &LocationManager::rootLocation)
    .Field("lastLocation", &LocationManager::lastLocation)
    .Field("currentLocation", &LocationManager::currentLocation)
    .State("currentLocation", &LocationManager::currentLocation)
    .State("lastLocation", &LocationManager::lastLocation)
    .State("_locationsStack", &LocationManager::_locationsStack)
    // Every turn pushes, so the stack of a level with rooms side by side grows without end; a
    // stretch that returns to a location it left is folded away (the back key would retrace
    // turns the buttons make again).
    .StateCanonical<std::vector<engine::Ref<Location>>>(
        [](std::vector<engine::Ref<Location>>& stack) {
          std::vector<engine::Ref<Location>> folded;
          for (const auto& entry : stack) {
            auto seen = std::find(folded.begin(), folded.end(), entry);
            if (seen != folded.end()) {
              folded.erase(seen + 1, folded.end());
            } else {
              folded.push_back(entry);
            }
          }
          stack = std::move(folded);
        });

namespace {

// The level start-up object fetches the manager through this hook.
[[maybe_unused]] const bool kRegistered = engine::RegisterPlugin({
    "game.locations",
    300,
    [](engine::Engine&) {
      StartLevelInitializerObject::LocationManagerHook() = []() -> engine::Component* {
        return LocationManager::Instance();
      };
    },
    nullptr,
});

void PlayTapSound() {
  if (GameManager* game = GameManager::Instance())
    game->AudioManager().PlaySound(GameConstants::TapSFX);
}

// Counts one level of switch nesting for the duration of a scope.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

Location* LocationManager::RootLocation() const {
  return rootLocation.get();
}
Location* LocationManager::LastLocation() const {
  return lastLocation.get();
}
Location* LocationManager::CurrentLocation() const {
  return currentLocation.get();
}

void LocationManager::CollectSceneLocations() {
  Locations.clear();
  engine::Engine* running = engine::Engine::TryGet();
  if (!running) return;
  for (Location* location : running->scenes().FindObjectsOfType<Location>(true)) {
    Locations.emplace_back(location);
  }
}

void LocationManager::Init() {
  if (Locations.empty()) CollectSceneLocations();
  // A stored list is initialised as well: without tracking, no object of its locations could
  // ever be held. Init runs once per location, so a location listed twice is harmless.
  for (const auto& ref : Locations) {
    if (Location* location = ref.get()) location->Init();
  }
  SwitchToRootLocation();
  ListenToBackKey();
}

void LocationManager::SwitchToRootLocation() {
  _locationsStack.clear();
  // Every other location is left before the root is entered (as in any switch), so a minigame
  // that the root's EnterLocation operations start is not ended by a later leave.
  Location* root = nullptr;
  for (const auto& ref : Locations) {
    Location* location = ref.get();
    if (!location) continue;
    if (location->IsRoot()) {
      if (!root) root = location;
    } else {
      location->DeactivateLocation();
    }
    if (location->IsLast()) lastLocation = location;
  }
  if (!root) return;
  engine::Ref<Location> kept = root;
  rootLocation = root;
  currentLocation = root;
  root->ActivateLocation();
  if (!kept.get()) return;
  _locationsStack.emplace_back(kept.get());
  OnSwitchLocationEvent.Raise(kept.get());
}

bool LocationManager::MaySwitch(const Location& target) const {
  if (_switchDepth < kMaxNestedSwitches) return true;
  engine::log::Error("Switch to {} refused: location switches nested more than {} deep",
                     target.node().name(), kMaxNestedSwitches);
  return false;
}

void LocationManager::SwitchToLocation(Location* location) {
  if (!location) {
    engine::log::Warning("SwitchToLocation without a location was ignored");
    return;
  }
  if (!MaySwitch(*location)) return;
  DepthGuard depth(_switchDepth);
  const uint64_t serial = ++_switchSerial;
  engine::Ref<Location> target = location;
  if (!location->IsPopup()) {
    // By index and by Ref: location operations run inside and may change what exists.
    for (size_t i = 0; i < Locations.size(); ++i) {
      if (Location* other = Locations[i].get()) other->DeactivateLocation();
    }
  }
  if (!target.get()) return;
  target.get()->ActivateLocation();
  // A switch made by the target's EnterLocation operations completed inside this one and
  // already made and announced its own target current: the innermost switch is what shows.
  if (!target.get() || _switchSerial != serial) return;
  currentLocation = target;
  OnSwitchLocationEvent.Raise(target.get());
}

void LocationManager::PushLocation(Location* location, bool addTolocationsStack,
                                   bool RemoveCurrentLocationFromLocationsStack) {
  if (!location) {
    engine::log::Warning("PushLocation without a location was ignored");
    return;
  }
  if (!MaySwitch(*location)) return;
  if (RemoveCurrentLocationFromLocationsStack) {
    if (_locationsStack.size() > 1) {
      _locationsStack.pop_back();
    } else {
      engine::log::Warning("PushLocation to {} keeps the bottom of the back stack",
                           location->node().name());
    }
  }
  if (addTolocationsStack) _locationsStack.emplace_back(location);
  SwitchToLocation(location);
}

void LocationManager::PopLocation() {
  if (_locationsStack.size() <= 1) return;
  engine::Ref<Location> target = _locationsStack[_locationsStack.size() - 2];
  if (!target.get()) {
    // A location destroyed while stacked: drop its entry, so going back is not stuck on it.
    engine::log::Warning("PopLocation: the location to go back to is gone; its entry is dropped");
    _locationsStack.erase(_locationsStack.end() - 2);
    return;
  }
  if (!MaySwitch(*target.get())) return;
  PlayTapSound();
  if (Location* current = currentLocation.get(); current && current->IsPopup()) {
    current->DeactivateLocation();
  }
  // The top goes before the switch, so an EnterLocation that pushes keeps its entry (the
  // popup's LeaveLocation above may have changed the stack: the bottom still stays).
  if (_locationsStack.size() > 1) _locationsStack.pop_back();
  SwitchToLocation(target.get());
}

void LocationManager::SwitchToLastLocation() {
  Location* last = lastLocation.get();
  if (last && currentLocation.get() != last) PushLocation(last, true, false);
}

void LocationManager::ListenToBackKey() {
  engine::Engine* running = engine::Engine::TryGet();
  if (!running || backToken_ != 0) return;
  engine::Ref<LocationManager> self = this;
  // Below any menu opened later; declines on the root so that a handler below may take it.
  backToken_ = running->backKey().Push([self] {
    LocationManager* manager = self.get();
    if (!manager || manager->_locationsStack.size() <= 1) return false;
    manager->PopLocation();
    return true;
  });
}

void LocationManager::OnDestroy() {
  if (engine::Engine* running = engine::Engine::TryGet(); running && backToken_ != 0) {
    running->backKey().Pop(backToken_);
  }
  backToken_ = 0;
}

}  // namespace keyhole
