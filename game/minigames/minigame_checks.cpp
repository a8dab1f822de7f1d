// The content checker's minigame checks of a scene or template, the ones that span objects:
// a win rule that two minigames name (the first win would end the other's check too), and two
// track pieces that start on one node (a node holds one piece). Each problem names its node.
#include <map>
#include <string>
#include <vector>

#include "engine/content/check.h"
#include "engine/node.h"
#include "game/minigames/minigame.h"
#include "game/minigames/node_drag.h"

namespace keyhole {
namespace {

template <class T>
std::vector<T*> All(const std::vector<const engine::Node*>& roots) {
  std::vector<T*> found;
  for (const engine::Node* root : roots) {
    root->VisitDepthFirst(true, [&](const engine::Node& node) {
      for (T* c : node.GetComponents<T>())
        found.push_back(c);
      return true;
    });
  }
  return found;
}

// The track nodes a piece holds when the level starts: its node when it rests, both ends when
// it starts in transit.
std::vector<const TrackNode*> HeldAtStart(const nTransform& piece) {
  switch (piece.State()) {
    case nTransformState::Fixed:
      return {piece.CurrentTrackNode()};
    case nTransformState::Transit:
      return {piece.TrackNode1(), piece.TrackNode2()};
    case nTransformState::None:
      break;
  }
  return {};
}

void RunMinigameChecks(const engine::content::CheckedFile& file,
                       engine::content::Diagnostics& out) {
  auto problem = [&](const engine::Component& at, std::string message) {
    out.items.push_back(
        {file.file, 0, 0, engine::content::NodePath(at.node()), std::move(message)});
  };

  std::map<const WinRule*, const Minigame*> ruleOwner;
  for (const Minigame* minigame : All<Minigame>(file.roots)) {
    const WinRule* rule = minigame->WinRule();
    if (!rule) continue;
    auto [it, first] = ruleOwner.emplace(rule, minigame);
    if (!first) {
      problem(*minigame, "the win rule '" + rule->GetName() + "' is the rule of " +
                             engine::content::NodePath(it->second->node()) +
                             " too; each minigame needs a rule of its own");
    }
  }

  std::map<const TrackNode*, const nTransform*> holder;
  for (const nTransform* piece : All<nTransform>(file.roots)) {
    for (const TrackNode* track : HeldAtStart(*piece)) {
      if (!track) continue;
      auto [it, first] = holder.emplace(track, piece);
      if (!first && it->second != piece) {
        problem(*piece, "starts on the track node " + track->node().name() + ", which " +
                            it->second->node().name() + " holds; a node holds one piece");
      }
    }
  }
}

[[maybe_unused]] const bool kRegistered =
    engine::content::RegisterContentCheck({"game.minigames", RunMinigameChecks});

}  // namespace
}  // namespace keyhole
