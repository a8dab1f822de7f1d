// The left and right navigation buttons of a level and what each location says about them.
//
// A LocationTransitionController on a location's node says whether its left and right buttons
// show and which location each opens. Where a location has none, the left button is the back
// button (hidden in the root location) and the right one is hidden. Each button follows the
// current location: on its first frame (for the root) and after every switch.
//
// A tap with a target pushes it onto the back stack (so the back key retraces every turn);
// any other tap goes back.
#pragma once

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/object.h"
#include "toolkit/touch_events.h"

namespace keyhole {

class GameManager;
class GameLocation;
class Location;
class LocationManager;

class LocationTransitionController final : public engine::Component {
 public:
  bool useLeftButton = false;
  engine::Ref<engine::Node> leftButtonTransition;
  bool useRightButton = false;
  engine::Ref<engine::Node> rightButtonTransition;

  bool IsLeftButtonUsed() const { return useLeftButton; }
  bool IsRightButtonUsed() const { return useRightButton; }
  engine::Node* GetLeftButtonTransition() const { return leftButtonTransition.get(); }
  engine::Node* GetRightButtonTransition() const { return rightButtonTransition.get(); }

  const char* TypeName() const override { return "LocationTransitionController"; }

 private:
  KEYHOLE_REFLECTED(LocationTransitionController);
};

class UIChangeLocationButtonController final : public engine::Component,
                                               public toolkit::TouchHandler {
 public:
  enum class ChangeLocationButtonType : int32_t { LeftButton = 0, RightButton = 1 };
  // The gap between the button and its bottom anchor target.
  static constexpr int kAdOffset = 10;

  ChangeLocationButtonType buttonType = ChangeLocationButtonType::LeftButton;

  // Once: takes the game manager and follows its ad switch.
  void Init();
  void OnClick() override;
  void HandleOnSwitchLocationEvent(Location* location);
  void CheckLocationButtonState(Location* location);
  // Stands the button kAdOffset above its bottom anchor, as tall as its picture.
  void CheckAdDY();

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;
  const char* TypeName() const override { return "UIChangeLocationButtonController"; }

 private:
  KEYHOLE_REFLECTED(UIChangeLocationButtonController);
  // The location behind a transition target; logs when the node has none.
  static GameLocation* TargetLocation(engine::Node* target);

  engine::Ref<LocationManager> _locationManager;
  engine::Ref<GameManager> manager;
  bool wasInit = false;
  engine::EventToken switchToken_ = 0;
  engine::EventToken adToken_ = 0;
};

}  // namespace keyhole
