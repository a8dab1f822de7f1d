// The tile carousel of the level selection and of the walkthroughs menu: a row of visible tiles
// over a list of positions (every level of every pack, pack after pack; the walkthroughs may add
// the bonus level after the last one), scrolled one position at a time.
//
//   carousel->Fill();                                   // once per scene (wasInit)
//   carousel->MovePrefabsToSide(carousel->StartPrefabIndex() + 1, true);   // reveal a later one
//
// Tile i shows position startPrefabsIndex + i. A slide (useAnimation) moves every visible tile
// and the spare tile by distanceBetweenPrefabs over moveTime seconds; the spare, loaded with the
// position that comes into view, enters from off the row. At the end the tiles rotate in the list
// (the one that left becomes the spare) and snap to their slots. While a slide runs, moves are
// ignored; the start index changes at once, so buttons that follow it show the target position.
//
// activePrefabsCount is the number of visible tiles, and every limit derives from it. With fewer
// positions than tiles the row starts at 0 and the tiles without a position are hidden; a start
// index outside the list is clamped into it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/node.h"
#include "engine/object.h"

namespace keyhole {

class ScrollItemUIController;

class TileCarousel : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Node>> prefabLevelList;
  engine::Ref<engine::Node> additionalLevelPrefab;
  float minXPosition = -250.0f;
  float maxXPosition = 250.0f;
  float distanceBetweenPrefabs = 250.0f;
  float moveTime = 0.5f;
  bool useAnimation = false;
  float leftTime = 0.0f;
  float currentStep = 0.0f;
  bool isMoveLeft = false;
  bool isMove = false;
  bool wasInit = false;
  int32_t activePrefabsCount = 3;

  int StartPrefabIndex() const { return startPrefabsIndex; }
  // The positions the row scrolls over.
  virtual int PositionCount() const;
  // The number of levels in the catalogue (0 without one).
  static int LevelCount();
  // The visible tiles: activePrefabsCount, or fewer when the list holds fewer.
  int TileCount() const;
  // The highest start index a move may reach (0 when the positions do not fill the row).
  int LastStartIndex() const;
  // Whether there is a position before the row (the left button) or after it (the right button).
  bool CanShowEarlier() const { return startPrefabsIndex > 0; }
  bool CanShowLater() const { return startPrefabsIndex < LastStartIndex(); }

  // Loads the tiles from the start position once (later calls do nothing).
  void Fill();
  // Scrolls to a new start position: with bMoveToLeft the tiles move left to reveal a later
  // position. Ignored during a slide, beyond either end, and for a position the row cannot start
  // at.
  void MovePrefabsToSide(int nextLevelIndex, bool bMoveToLeft);
  // Shows one position on one tile; a position outside the list hides the tile.
  virtual void LoadLevelInformation(engine::Node* tile, int levelIndex) = 0;

  void Start() override { Fill(); }
  void Update() override;

  KEYHOLE_REFLECTED(TileCarousel);

 protected:
  // The position the row starts at before clamping.
  virtual int FirstPosition();
  // The highest start the filling allows (the levels fill the row; a bonus position does not
  // move the start).
  int LastFillStart() const;
  // The tile's look, or nullptr for a node that is not a tile.
  static ScrollItemUIController* Look(engine::Node* tile);
  // Stores the position on the tile's click controller.
  static void SetTileIndex(engine::Node* tile, int index);
  // Shows or hides a tile; a hidden tile keeps the position it was given.
  static void ShowTile(engine::Node* tile, bool shown);

  int32_t startPrefabsIndex = 0;

 private:
  void LoadVisibleTiles(int start);
  void EndSlide();
};

// The level selection's carousel: the positions are the levels; the first one is the one asked
// for by GameManager::forcedUIStartLevelIndex (once), else the highest completed level.
class SelectLevelPrefabsController final : public TileCarousel {
 public:
  void LoadLevelInformation(engine::Node* tile, int levelIndex) override;
  KEYHOLE_REFLECTED(SelectLevelPrefabsController);
  const char* TypeName() const override { return "SelectLevelPrefabsController"; }

 protected:
  int FirstPosition() override;
};

// The walkthroughs' carousel: the levels, and with isSecretRoom one more position after them,
// the bonus level (open once every item is collected).
class WalkthroughsPrefabsController final : public TileCarousel {
 public:
  static constexpr const char* kSecretRoomPicture = "SecretRoom";
  static constexpr const char* kSecretRoomKey = "secretRoom";

  bool isSecretRoom = false;

  int PositionCount() const override;
  void LoadLevelInformation(engine::Node* tile, int levelIndex) override;
  KEYHOLE_REFLECTED(WalkthroughsPrefabsController);
  const char* TypeName() const override { return "WalkthroughsPrefabsController"; }
};

}  // namespace keyhole
