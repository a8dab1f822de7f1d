/*
 * Shows a window of consecutive positions on a small set of reused tiles and slides that window by
 * one slot at a time. Fill picks and clamps the start and loads the tiles; MovePrefabsToSide
 * either reloads the row at once or loads the spare tile and raises isMove. Update then shifts the
 * tiles each frame until the time runs out, and EndSlide swaps the spare into the row and corrects
 * the positions. The subclasses supply the number of positions, the first one and what a tile
 * displays, while startPrefabsIndex ties tiles to positions throughout.
 */
#include "game/ui/carousel.h"

#include <algorithm>

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "game/core/game_manager.h"
#include "game/core/pack_config_manager.h"
#include "game/ui/menu_support.h"
#include "game/ui/scroll_item.h"

namespace keyhole {

// Only layout and configuration are reflected, along with the start index. The slide's progress
// (isMove, leftTime, currentStep) and wasInit are left out because they are run-time state.
KEYHOLE_COMPONENT(TileCarousel)
    .Field("prefabLevelList", &TileCarousel::prefabLevelList)
    .Field("additionalLevelPrefab", &TileCarousel::additionalLevelPrefab)
    .Field("minXPosition", &TileCarousel::minXPosition)
    .Field("maxXPosition", &TileCarousel::maxXPosition)
    .Field("distanceBetweenPrefabs", &TileCarousel::distanceBetweenPrefabs)
    .Field("moveTime", &TileCarousel::moveTime)
    .Field("useAnimation", &TileCarousel::useAnimation)
    .Field("activePrefabsCount", &TileCarousel::activePrefabsCount)
    .Field("startPrefabsIndex", &TileCarousel::startPrefabsIndex);
KEYHOLE_COMPONENT(SelectLevelPrefabsController).Base<TileCarousel>();
KEYHOLE_COMPONENT(WalkthroughsPrefabsController)
    .Base<TileCarousel>()
    .Field("isSecretRoom", &WalkthroughsPrefabsController::isSecretRoom);

namespace {

UIScrollItemState TileStateOf(LevelState state) {
  switch (state) {
    case LevelState::Level_Close:
      return UIScrollItemState::item_Close;
    case LevelState::Level_Open:
      return UIScrollItemState::item_Open;
    case LevelState::Level_Complete:
      return UIScrollItemState::item_Complete;
    case LevelState::Level_Hidden:
      return UIScrollItemState::item_Hidden;
  }
  // Reached only by a value outside the four cases, which is then shown as closed.
  return UIScrollItemState::item_Close;
}

// The level tile look of a catalogue level: state, picture (named after its scene), caption.
void ShowLevel(ScrollItemUIController& look, const GameLevel& level) {
  look.SetItemState(TileStateOf(level.CurrentLevelState()));
  look.SetBackgroundImage(level.LevelSceneName(), true);
  look.SetItemCaption(level.LevelName());
}

void MoveX(engine::Node* tile, float dx) {
  if (!tile) return;
  glm::vec3 position = tile->transform().localPosition();
  position.x += dx;
  tile->transform().SetLocalPosition(position);
}

}  // namespace

int TileCarousel::LevelCount() {
  PackConfigManager* catalogue = PackConfigManager::Instance();
  return catalogue ? static_cast<int>(catalogue->GetFullLevelList().size()) : 0;
}

int TileCarousel::PositionCount() const {
  return LevelCount();
}

int TileCarousel::TileCount() const {
  // The lower bound of 0 keeps a negative activePrefabsCount from turning into a huge index when
  // it is cast to size_t.
  return std::max(0, std::min(activePrefabsCount, static_cast<int>(prefabLevelList.size())));
}

int TileCarousel::LastStartIndex() const {
  // Counts positions, so a bonus position can be scrolled to: 10 levels plus the bonus level with
  // 3 tiles give 11 - 3 = 8, and the last row shows 8, 9 and 10.
  return std::max(0, PositionCount() - TileCount());
}

int TileCarousel::LastFillStart() const {
  // Counts levels only: with the same 10 levels and 3 tiles the first filling starts at 7 at the
  // latest, showing 7, 8 and 9, and the bonus level needs one more move.
  return std::max(0, LevelCount() - TileCount());
}

int TileCarousel::FirstPosition() {
  PackConfigManager* catalogue = PackConfigManager::Instance();
  return catalogue ? catalogue->GetLastCompletedFullLevelIndex() : 0;
}

ScrollItemUIController* TileCarousel::Look(engine::Node* tile) {
  return tile ? tile->GetComponent<ScrollItemUIController>() : nullptr;
}

void TileCarousel::SetTileIndex(engine::Node* tile, int index) {
  if (ScrollItemClick* click = tile ? tile->GetComponent<ScrollItemClick>() : nullptr)
    click->SetCurrentLevelIndex(index);
}

void TileCarousel::ShowTile(engine::Node* tile, bool shown) {
  if (tile) tile->SetActive(shown);
}

void TileCarousel::Fill() {
  if (wasInit) return;
  wasInit = true;
  // A mismatch is only reported; TileCount takes the smaller number. Asking for 5 tiles with 3 in
  // the list shows 3.
  if (activePrefabsCount != static_cast<int>(prefabLevelList.size())) {
    engine::log::Warning("The carousel {} shows {} tiles but holds {}; using {}", node().name(),
                         activePrefabsCount, prefabLevelList.size(), TileCount());
  }
  // Tiles beyond the ones shown stay out of sight.
  for (size_t i = static_cast<size_t>(TileCount()); i < prefabLevelList.size(); ++i)
    ShowTile(prefabLevelList[i].get(), false);
  // The start never goes past the last full row of levels, nor below the first level.
  const int start = std::clamp(FirstPosition(), 0, LastFillStart());
  LoadVisibleTiles(start);
  ShowTile(additionalLevelPrefab.get(), TileCount() > 0 && useAnimation);
}

void TileCarousel::LoadVisibleTiles(int start) {
  startPrefabsIndex = start;
  for (int i = 0; i < TileCount(); ++i)
    LoadLevelInformation(prefabLevelList[static_cast<size_t>(i)].get(), start + i);
}

void TileCarousel::MovePrefabsToSide(int nextLevelIndex, bool bMoveToLeft) {
  if (isMove) return;
  // Moving left reveals later positions, so it stops at the last start; moving right stops at 0.
  // This end check is silent, while a bad target index below is logged.
  if (bMoveToLeft ? startPrefabsIndex >= LastStartIndex() : startPrefabsIndex <= 0) return;
  if (nextLevelIndex < 0 || nextLevelIndex > LastStartIndex()) {
    engine::log::Warning("The carousel {} cannot start at position {}", node().name(),
                         nextLevelIndex);
    return;
  }
  const int tiles = TileCount();
  engine::Node* spare = additionalLevelPrefab.get();
  // A slide needs a spare tile and some time to take; without them the row jumps.
  if (!useAnimation || !spare || moveTime <= 0.0f || tiles == 0) {
    // Without a slide every visible tile is reloaded, so here the target may be any valid start.
    LoadVisibleTiles(nextLevelIndex);
    return;
  }
  engine::Node* first = prefabLevelList.front().get();
  engine::Node* last = prefabLevelList[static_cast<size_t>(tiles) - 1].get();
  engine::Node* beside = bMoveToLeft ? last : first;
  // The slide covers one slot and the other tiles keep their content, so nextLevelIndex must be
  // one away from the current start. With 3 tiles, going left from start 2 to 3 gives the spare
  // position 3 + 3 - 1 = 5; going right from 2 to 1 gives it position 1.
  LoadLevelInformation(spare, bMoveToLeft ? nextLevelIndex + tiles - 1 : nextLevelIndex);
  startPrefabsIndex = nextLevelIndex;
  if (beside) {
    glm::vec3 position = beside->transform().localPosition();
    // The spare waits one slot outside the edge tile, so the same shift that moves the row brings
    // it into the edge slot.
    position.x += bMoveToLeft ? distanceBetweenPrefabs : -distanceBetweenPrefabs;
    spare->transform().SetLocalPosition(position);
  }
  isMoveLeft = bMoveToLeft;
  leftTime = moveTime;
  isMove = true;
}

void TileCarousel::Update() {
  if (!isMove) return;
  const float frameTime = engine::time().deltaTime();
  // Each frame covers its share of the slot: 0.1 s of a 0.5 s slide over 250 units moves 50. The
  // division is sound because a slide starts only with moveTime above 0.
  currentStep = frameTime / moveTime * distanceBetweenPrefabs;
  leftTime -= frameTime;
  const float dx = isMoveLeft ? -currentStep : currentStep;
  for (int i = 0; i < TileCount(); ++i)
    MoveX(prefabLevelList[static_cast<size_t>(i)].get(), dx);
  MoveX(additionalLevelPrefab.get(), dx);
  // The last frame usually overshoots, since its step is not cut to the time left; EndSlide puts
  // the tiles on their exact slots.
  if (leftTime <= 0.0f) EndSlide();
}

void TileCarousel::EndSlide() {
  isMove = false;
  const auto tiles = static_cast<size_t>(TileCount());
  auto row = prefabLevelList.begin();
  if (isMoveLeft) {
    // The first tile left the row on the left: it becomes the spare, the spare takes the end.
    engine::Ref<engine::Node> gone = row[0];
    // With the row A B C and the spare D, the rotation gives B C A; D then replaces A at the end,
    // and A becomes the spare. Tiles past the visible count stay out of the rotation.
    std::rotate(row, row + 1, row + static_cast<std::ptrdiff_t>(tiles));
    row[static_cast<std::ptrdiff_t>(tiles) - 1] = additionalLevelPrefab;
    additionalLevelPrefab = gone;
  } else {
    engine::Ref<engine::Node> gone = row[static_cast<std::ptrdiff_t>(tiles) - 1];
    // The mirror case: A B C rotates to C A B, D replaces C at the front, and C becomes the spare.
    std::rotate(row, row + static_cast<std::ptrdiff_t>(tiles) - 1,
                row + static_cast<std::ptrdiff_t>(tiles));
    row[0] = additionalLevelPrefab;
    additionalLevelPrefab = gone;
  }
  engine::Node* first = prefabLevelList.front().get();
  if (!first) return;
  const glm::vec3 anchor = first->transform().localPosition();
  for (size_t i = 0; i < tiles; ++i) {
    engine::Node* tile = prefabLevelList[i].get();
    if (!tile) continue;
    // Slots are computed afresh instead of adding to the moved positions, so frame-time errors do
    // not build up over many slides. With the default fields and 3 tiles they are -250, 0 and 250,
    // the last taken from maxXPosition.
    const float x = i + 1 < tiles ? minXPosition + static_cast<float>(i) * distanceBetweenPrefabs
                                  : maxXPosition;
    tile->transform().SetLocalPosition({x, anchor.y, anchor.z});
  }
}

// Level selection -------------------------------------------------------------------------------

int SelectLevelPrefabsController::FirstPosition() {
  int start = TileCarousel::FirstPosition();
  GameManager* game = GameManager::Instance();
  // -1 means that no start was requested, so the progress decides.
  if (game && game->forcedUIStartLevelIndex != -1) {
    const int forced = game->forcedUIStartLevelIndex;
    if (forced < 0 || forced >= LevelCount()) {
      engine::log::Warning("The level list was asked to start at level {}, which it does not have",
                           forced);
    }
    // An index outside the list is passed on after the warning, because Fill clamps it: with 10
    // levels and 3 tiles, 40 becomes 7.
    start = forced;
  }
  // A one-shot request: the next filling starts from the progress again.
  if (game) game->forcedUIStartLevelIndex = -1;
  return start;
}

void SelectLevelPrefabsController::LoadLevelInformation(engine::Node* tile, int levelIndex) {
  // The index is stored before the range check, so a tile that gets hidden does not keep the index
  // of the level it showed before.
  SetTileIndex(tile, levelIndex);
  PackConfigManager* catalogue = PackConfigManager::Instance();
  const bool inList = catalogue && levelIndex >= 0 && levelIndex < LevelCount();
  ShowTile(tile, inList);
  ScrollItemUIController* look = Look(tile);
  if (!inList || !look) return;
  ShowLevel(*look, *catalogue->GetFullLevelList()[static_cast<size_t>(levelIndex)]);
}

// Walkthroughs ----------------------------------------------------------------------------------

int WalkthroughsPrefabsController::PositionCount() const {
  return LevelCount() + (isSecretRoom ? 1 : 0);
}

void WalkthroughsPrefabsController::LoadLevelInformation(engine::Node* tile, int levelIndex) {
  SetTileIndex(tile, levelIndex);
  const int levels = LevelCount();
  const bool inList = levelIndex >= 0 && levelIndex < PositionCount();
  ShowTile(tile, inList);
  ScrollItemUIController* look = Look(tile);
  if (!inList || !look) return;
  // The index equal to the level count passes the range check only when isSecretRoom adds a
  // position, so no separate flag test is needed. The bonus level has no catalogue entry, hence
  // its fixed picture and key.
  if (levelIndex == levels) {
    look->SetItemState(AllItemsCollected() ? UIScrollItemState::item_Open
                                           : UIScrollItemState::item_Lock);
    look->SetBackgroundImage(kSecretRoomPicture, true);
    look->SetItemCaption(kSecretRoomKey);
    return;
  }
  // The index is below LevelCount here, which is 0 without a catalogue, so the instance exists.
  ShowLevel(*look,
            *PackConfigManager::Instance()->GetFullLevelList()[static_cast<size_t>(levelIndex)]);
}

}  // namespace keyhole
