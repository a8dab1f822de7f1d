/*
 * Dresses carousel tiles and pack tiles by setting sprite names, colours, alpha and captions on
 * the widgets they refer to. A carousel tile turns its state into a row of a constant table, while
 * a pack tile branches on its open and complete flags. The state is stored as well as shown, so
 * tap handlers can read it back from the tile. A widget reference that is not set is skipped,
 * which lets a tile leave out parts of its look.
 */
#include "game/ui/scroll_item.h"

#include <array>
#include <set>

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "game/core/game_constants.h"
#include "game/core/pack_config_manager.h"
#include "game/ui/menus.h"
#include "toolkit/button.h"
#include "toolkit/label.h"
#include "toolkit/operations.h"
#include "toolkit/sprite.h"

namespace keyhole {

KEYHOLE_ENUM(UIScrollItemState)
    .Value("item_Complete", UIScrollItemState::item_Complete)
    .Value("item_Open", UIScrollItemState::item_Open)
    .Value("item_Close", UIScrollItemState::item_Close)
    .Value("item_Lock", UIScrollItemState::item_Lock)
    .Value("item_Hidden", UIScrollItemState::item_Hidden);

KEYHOLE_COMPONENT(ScrollItemUIController)
    .Field("frame", &ScrollItemUIController::frame)
    .Field("caption_frame", &ScrollItemUIController::caption_frame)
    .Field("levelImage", &ScrollItemUIController::levelImage)
    .Field("caption", &ScrollItemUIController::caption)
    .Field("sign", &ScrollItemUIController::sign)
    .Field("button", &ScrollItemUIController::button)
    .Field("itemState", &ScrollItemUIController::itemState);
KEYHOLE_COMPONENT(ScrollItemClick).Field("index", &ScrollItemClick::index);
KEYHOLE_COMPONENT(LevelUIController).Base<ScrollItemUIController>();
KEYHOLE_COMPONENT(WalkthroughsUIController).Base<ScrollItemUIController>();

KEYHOLE_COMPONENT(UIPackItemController)
    .Field("ribbonSprite", &UIPackItemController::ribbonSprite)
    .Field("packNameLabel", &UIPackItemController::packNameLabel)
    .Field("ribbonCloseCrossSprite", &UIPackItemController::ribbonCloseCrossSprite)
    .Field("circleMaskSprite", &UIPackItemController::circleMaskSprite)
    .Field("gameImageSprite", &UIPackItemController::gameImageSprite)
    .Field("packIndex", &UIPackItemController::packIndex);

namespace {

[[maybe_unused]] const bool kOperations =
    toolkit::RegisterOperation<UIPackItemController>("OnClick", &UIPackItemController::OnClick);

// One row of the tile look.
struct TileLook {
  const char* frame;
  // Used twice by SetItemState: for the caption-frame sprite and for the button's resting sprite,
  // which keeps the two in step.
  const char* captionFrame;
  engine::Color captionColor;
  const char* sign;  // nullptr: the badge is hidden
};

// Shared by the item_Close, item_Lock and item_Hidden rows. Closed differs from the other two by
// having no badge.
constexpr engine::Color kDimCaption = engine::Color::FromBytes(115, 125, 130);

// Indexed by UIScrollItemState.
constexpr std::array<TileLook, 5> kLooks{{
    {"frame_done", "btn_done", engine::Color::FromBytes(175, 230, 200), "done"},  // item_Complete
    {"frame_dark", "btn_base_", engine::Color::White(), nullptr},                 // item_Open
    {"frame_base", "btn_dark", kDimCaption, nullptr},                             // item_Close
    {"frame_base", "btn_dark", kDimCaption, "lock"},                              // item_Lock
    {"frame_base", "btn_dark", kDimCaption, "lock"},                              // item_Hidden
}};

// Per engine: the picture names already reported missing, so each is logged once.
struct MissingPictures {
  std::set<std::string> reported;
};

void SetSprite(const engine::Ref<toolkit::Sprite>& ref, const char* name) {
  if (toolkit::Sprite* sprite = ref.get()) sprite->SetSpriteName(name);
}

}  // namespace

// An assigned button wins over the one on the tile's own node. The result is null when neither
// exists, so callers have to check it.
toolkit::Button* ScrollItemUIController::TileButton() const {
  if (toolkit::Button* own = button.get()) return own;
  return node().GetComponent<toolkit::Button>();
}

void ScrollItemUIController::SetItemState(UIScrollItemState state) {
  itemState = state;
  // A negative state becomes a huge size_t, so this one comparison rejects values on both sides of
  // the table: with 5 rows, both -1 and 5 return here. The widgets then keep their previous look
  // although itemState has already changed.
  const auto row = static_cast<size_t>(state);
  if (row >= kLooks.size()) return;
  const TileLook& look = kLooks[row];
  SetSprite(frame, look.frame);
  SetSprite(caption_frame, look.captionFrame);
  if (toolkit::Button* tileButton = TileButton()) tileButton->SetRestingSprite(look.captionFrame);
  if (toolkit::Label* label = caption.get()) label->SetColor(look.captionColor);
  if (toolkit::Sprite* badge = sign.get()) {
    // The name is set for a visible badge alone, since nullptr is no sprite name. Going from
    // item_Lock to item_Open hides the badge with "lock" still set; a later item_Complete sets
    // "done" and enables it again.
    if (look.sign) badge->SetSpriteName(look.sign);
    badge->SetEnabled(look.sign != nullptr);
  }
}

void ScrollItemUIController::SetItemCaption(const std::string& key) {
  if (toolkit::Label* label = caption.get()) label->SetKey(key);
}

void ScrollItemUIController::SetBackgroundImage(const std::string& imgAtlasName,
                                                bool bSizeAsInPrefab) {
  toolkit::Sprite* picture = levelImage.get();
  if (!picture) return;
  std::string name = imgAtlasName;
  if (!engine::Engine::Get().resources().HasSprite(name)) {
    auto& missing = engine::Engine::Get().State<MissingPictures>();
    // insert().second is true the first time a name is added, so later tiles asking for the same
    // missing picture log nothing. The warning comes before name is replaced and therefore shows
    // the missing picture, not the placeholder.
    if (missing.reported.insert(name).second) {
      engine::log::Warning("The level picture \"{}\" is missing; showing a placeholder", name);
    }
    name = kPlaceholderPicture;
  }
  // Read before the sprite changes, so that SetSize below can restore the prefab's size whatever
  // the new sprite does to it.
  const int width = picture->width();
  const int height = picture->height();
  picture->SetSpriteName(name);
  if (bSizeAsInPrefab) {
    picture->SetSize(width, height);
  } else {
    picture->SizeToContent();
  }
}

// Goes through SetItemState so that the widgets match the flags from the start, whatever look the
// content gave them.
void UIPackItemController::Awake() {
  SetItemState(false, false);
}

// Completion affects the look of an open pack only. A closed pack passed as complete still reports
// true from IsPackComplete, but shows the closed ribbon, the cross and the faint mask.
void UIPackItemController::SetItemState(bool bIsOpen, bool bIsComplete) {
  isOpen = bIsOpen;
  isComplete = bIsComplete;
  toolkit::Sprite* mask = circleMaskSprite.get();
  if (isOpen) {
    SetSprite(ribbonSprite, txtOpenRibbonSpriteName);
    if (toolkit::Sprite* cross = ribbonCloseCrossSprite.get()) cross->SetEnabled(false);
    if (mask) {
      mask->SetSpriteName(isComplete ? txtCircleMaskCompleteSpriteName
                                     : txtCircleMaskOpenSpriteName);
      // Mask strength runs from 1.0 for a complete pack through 0.4 for an open one to 0.1 for a
      // closed one. Open and closed share one mask sprite, so the alpha is what tells their masks
      // apart.
      mask->SetAlpha(isComplete ? 1.0f : 0.4f);
    }
  } else {
    SetSprite(ribbonSprite, txtCloseRibbonSpriteName);
    if (toolkit::Sprite* cross = ribbonCloseCrossSprite.get()) cross->SetEnabled(true);
    if (mask) {
      mask->SetSpriteName(txtCircleMaskOpenSpriteName);
      mask->SetAlpha(0.1f);
    }
  }
}

// The label's text is the sole store of the name: without a label, SetPackName keeps nothing and
// this returns an empty string.
std::string UIPackItemController::PackName() const {
  const toolkit::Label* label = packNameLabel.get();
  return label ? label->text : std::string();
}

void UIPackItemController::SetPackName(const std::string& name) {
  if (toolkit::Label* label = packNameLabel.get()) label->text = name;
}

void UIPackItemController::OnClick() {
  menus::PlayTap();
  // The pack is chosen before the scene load is requested, so the level selection finds it in
  // place. Without a catalogue the scene is still opened.
  if (PackConfigManager* catalogue = PackConfigManager::Instance())
    catalogue->SetActualPackIndex(packIndex);
  menus::LoadScene(GameConstants::SceneSelectLevel);
}

}  // namespace keyhole
