// LocationManager: the level's singleton that knows its locations, the root, the last and the
// current one, and the back stack; it performs switches and announces each one.
//
//   LocationManager* locations = LocationManager::Instance();   // Init() on first use
//   locations->PushLocation(closeup, true, false);               // a step the back key undoes
//   locations->PopLocation();                                    // back one step
//
// A switch to a location that is not a popup deactivates every listed location (so every
// LeaveLocation run fires), then activates the target (its EnterLocation run). A popup target is
// only activated, over what is shown. Location operations may switch again; such nested switches
// complete inside the outer one and are refused, with an error, beyond kMaxNestedSwitches; the
// innermost switch decides the current location (the outer one neither overrides nor announces).
//
// The stack holds the path of pushes with the root at the bottom; the bottom is never removed.
// The back key goes back one step, through the engine's back-key stack (so an open menu above
// takes the press first); on the root the manager declines the press.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/input.h"
#include "engine/object.h"
#include "game/core/mono_singleton.h"

namespace keyhole {

class Location;

using OnSwitchLocation = engine::Event<Location*>;

class LocationManager final : public MonoSingleton<LocationManager> {
 public:
  static constexpr const char* kTypeName = "LocationManager";
  static constexpr int kMaxNestedSwitches = 8;

  // Authored: all locations in switching order. Empty: every location of the scene, in the
  // engine's depth-first order, inactive ones included.
  std::vector<engine::Ref<Location>> Locations;
  engine::Ref<Location> rootLocation;
  engine::Ref<Location> lastLocation;
  engine::Ref<Location> currentLocation;
  OnSwitchLocation OnSwitchLocationEvent;

  // Start of the level: fills the list when it is empty, initialises every listed location
  // once, then shows the root.
  void Init() override;
  // Clears the stack and shows the root (every other location is deactivated).
  void SwitchToRootLocation();
  void SwitchToLocation(Location* location);
  // Removes the top (never the bottom) when asked, pushes the target when asked, then switches.
  void PushLocation(Location* location, bool addTolocationsStack,
                    bool RemoveCurrentLocationFromLocationsStack);
  // Back one step: nothing with one entry or none; otherwise the tap sound, the current popup
  // hidden, the top removed, then a switch to the new top.
  void PopLocation();
  void SwitchToLastLocation();

  Location* RootLocation() const;
  Location* LastLocation() const;
  Location* CurrentLocation() const;
  // The back stack, bottom first (entries whose location is gone read as none).
  const std::vector<engine::Ref<Location>>& LocationsStack() const { return _locationsStack; }

  void OnDestroy() override;
  const char* TypeName() const override { return kTypeName; }

 private:
  KEYHOLE_REFLECTED(LocationManager);
  void CollectSceneLocations();
  // The back key goes back one step (through the engine's back-key stack).
  void ListenToBackKey();
  // False, after logging, when another nested switch would pass the cap.
  bool MaySwitch(const Location& target) const;

  std::vector<engine::Ref<Location>> _locationsStack;
  engine::BackToken backToken_ = 0;
  int _switchDepth = 0;
  // Counts switches, so that a switch can tell whether another one ran inside it.
  uint64_t _switchSerial = 0;
};

}  // namespace keyhole
