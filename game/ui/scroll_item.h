// The look of a carousel tile (level selection and walkthroughs) and of a pack tile.
//
// A tile shows one level: a frame, a caption on a caption frame, the level picture and a badge.
// SetItemState picks the frame, caption-frame and badge sprites and the caption colour from one
// table (scroll_item.cpp); the tile's button rests on the caption-frame sprite.
//
//   tile->SetItemState(UIScrollItemState::item_Complete);   // "frame_done", "btn_done", "done"
//   tile->SetItemCaption("level_3_name");                    // a localisation key
//   tile->SetBackgroundImage("Level3", true);                // the level picture, size kept
//
// A picture the content lacks shows the neutral sprite "level_placeholder" instead, and the
// missing name is logged once per game.
#pragma once

#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/object.h"
#include "toolkit/button.h"
#include "toolkit/label.h"
#include "toolkit/sprite.h"

namespace keyhole {

enum class UIScrollItemState : int32_t {
  item_Complete = 0,
  item_Open = 1,
  item_Close = 2,
  item_Lock = 3,
  item_Hidden = 4,
};

class ScrollItemUIController : public engine::Component {
 public:
  static constexpr const char* kPlaceholderPicture = "level_placeholder";

  engine::Ref<toolkit::Sprite> frame;
  engine::Ref<toolkit::Sprite> caption_frame;
  engine::Ref<toolkit::Sprite> levelImage;
  engine::Ref<toolkit::Label> caption;
  engine::Ref<toolkit::Sprite> sign;
  // The tile's button; its resting sprite follows the caption frame. The node's own Button when
  // unset.
  engine::Ref<toolkit::Button> button;
  UIScrollItemState itemState = UIScrollItemState::item_Close;

  // Stores the state and sets the widgets from the look table; a value outside the table only
  // stores the state.
  void SetItemState(UIScrollItemState state);
  UIScrollItemState GetItemState() const { return itemState; }
  // Shows the localised text of a key (following language changes).
  void SetItemCaption(const std::string& key);
  // Shows the sprite of that name as the picture (the placeholder when there is none). With
  // bSizeAsInPrefab the picture keeps its size, otherwise it takes the sprite's.
  void SetBackgroundImage(const std::string& imgAtlasName, bool bSizeAsInPrefab);

  KEYHOLE_REFLECTED(ScrollItemUIController);
  const char* TypeName() const override { return "ScrollItemUIController"; }

 private:
  toolkit::Button* TileButton() const;
};

// What a tile tap needs to know: the position the tile shows (the full level index, or the
// level count for the bonus tile); -1 until the carousel loads the tile. The level and the
// walkthrough tiles' click controllers derive from it.
class ScrollItemClick : public engine::Component {
 public:
  int CurrentLevelIndex() const { return index; }
  void SetCurrentLevelIndex(int value) { index = value; }
  KEYHOLE_REFLECTED(ScrollItemClick);

 protected:
  int32_t index = -1;
};

// A tile of the level selection.
class LevelUIController final : public ScrollItemUIController {
 public:
  KEYHOLE_REFLECTED(LevelUIController);
  const char* TypeName() const override { return "LevelUIController"; }
};

// A tile of the walkthrough carousel.
class WalkthroughsUIController final : public ScrollItemUIController {
 public:
  KEYHOLE_REFLECTED(WalkthroughsUIController);
  const char* TypeName() const override { return "WalkthroughsUIController"; }
};

// A pack tile: a ribbon (open or closed, with a cross when closed), the pack's name, a circle
// mask over the game picture. A tap makes its pack the actual one and opens the level selection.
class UIPackItemController final : public engine::Component {
 public:
  static constexpr const char* txtOpenRibbonSpriteName = "ribbon_open";
  static constexpr const char* txtCloseRibbonSpriteName = "ribbon_close";
  static constexpr const char* txtCircleMaskCompleteSpriteName = "circle_mask_complete";
  static constexpr const char* txtCircleMaskOpenSpriteName = "circle_mask_open";

  engine::Ref<toolkit::Sprite> ribbonSprite;
  engine::Ref<toolkit::Label> packNameLabel;
  engine::Ref<toolkit::Sprite> ribbonCloseCrossSprite;
  engine::Ref<toolkit::Sprite> circleMaskSprite;
  engine::Ref<toolkit::Sprite> gameImageSprite;

  // Closed and not complete until told otherwise.
  void Awake() override;
  void SetItemState(bool bIsOpen, bool bIsComplete);
  bool IsPackOpen() const { return isOpen; }
  bool IsPackComplete() const { return isComplete; }
  int PackIndex() const { return packIndex; }
  void SetPackIndex(int index) { packIndex = index; }
  std::string PackName() const;
  void SetPackName(const std::string& name);
  // Tap sound; the pack at PackIndex becomes the actual pack; the level selection opens.
  void OnClick();

  KEYHOLE_REFLECTED(UIPackItemController);
  const char* TypeName() const override { return "UIPackItemController"; }

 private:
  bool isOpen = false;
  bool isComplete = false;
  int32_t packIndex = 0;
};

}  // namespace keyhole
