// Sequences: puzzles about order.
//
// Sequence shows one step of a set of gameplay objects at a time (the faces of a dial); a tap on
// a shown object advances it by its switching behaviour (ascending or descending with
// wrap-around, or ping-pong) and can play a sound. Each distinct object is subscribed once,
// however many elements name it.
//
// SequenceStateRule is a win rule that requires its blocks' objects to reach their states one
// after another in block order; a wrong object or a state out of order reports a loss (after
// skipFirstFailEvent absorbed changes). SequenceMinigameAddition, beside a minigame, answers
// every loss by resetting the minigame's pieces and restarting the rule.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/object.h"
#include "game/minigames/win_rule.h"
#include "game/scene/gameplay_object.h"
#include "game/scene/resettable.h"

namespace keyhole {

class Minigame;

enum class SequenceType : int32_t { Ascending = 0, Descending = 1, PingPong = 2 };

class SequenceElement {
 public:
  SequenceElement() = default;
  SequenceElement(GameplayObject* object, int index)
      : sequenceGameplayObject(object), sequenceIndex(index) {}
  GameplayObject* SequenceGameplayObject() const { return sequenceGameplayObject.get(); }
  int SequenceIndex() const { return sequenceIndex; }

  engine::Ref<GameplayObject> sequenceGameplayObject;
  int sequenceIndex = 0;

 private:
  KEYHOLE_REFLECTED(SequenceElement);
};

class SequenceSwitchBehaviour : public IResettable {
 public:
  // The step after `currentIndex` among the elements' steps 0..n-1.
  virtual int Next(const std::vector<SequenceElement>& elements, int currentIndex) = 0;
  void Reset() override {}
};

class SequenceSwitchBehaviourAscending final : public SequenceSwitchBehaviour {
 public:
  int Next(const std::vector<SequenceElement>& elements, int currentIndex) override;
};

class SequenceSwitchBehaviourDescending final : public SequenceSwitchBehaviour {
 public:
  int Next(const std::vector<SequenceElement>& elements, int currentIndex) override;
};

// Starts moving down, so from step 0 it turns at once: 0, 1, ..., n-1, n-2, ..., 0, 1, ...
class SequenceSwitchBehaviourPingPong final : public SequenceSwitchBehaviour {
 public:
  int Next(const std::vector<SequenceElement>& elements, int currentIndex) override;
  void Reset() override { _isAscending = false; }
  bool IsAscending() const { return _isAscending; }
  void SetAscending(bool ascending) { _isAscending = ascending; }

 private:
  bool _isAscending = false;
};

class Sequence final : public engine::Component, public IResettable {
 public:
  std::vector<SequenceElement> sequenceElements;
  bool activeOnStart = true;
  int startSequenceIndex = 0;
  SequenceType sequenceType = SequenceType::Ascending;
  std::string playAudioName;

  int CurrentSequenceIndex() const { return _currentSequenceIndex; }
  SequenceSwitchBehaviour* Behaviour() const { return _currentSequenceBehaviour.get(); }
  // The ping-pong behaviour's direction (false for the other behaviours), and setting it.
  bool BehaviourAscending() const;
  void SetBehaviourAscending(bool ascending);

  void Next();
  // Shows and activates the elements of the step; hides and deactivates the others.
  void ActivateSequenceIndex(int index);
  // Back to the start step (nothing is shown or hidden: the objects reset themselves).
  void Reset() override;
  void SwitchSeqiuenceBehaviour(SequenceType newSequenceType);
  void SetupSequenceElemtnts();
  void HandleOnSequenceElementClickEvent(GameplayObject* object);

  void Awake() override;
  void OnDestroy() override;
  const char* TypeName() const override { return "Sequence"; }

 private:
  KEYHOLE_REFLECTED(Sequence);
  void Unsubscribe();

  int _currentSequenceIndex = -1;
  std::unique_ptr<SequenceSwitchBehaviour> _currentSequenceBehaviour;
  bool _hasBehaviour = false;
  std::vector<std::pair<engine::Ref<GameplayObject>, engine::EventToken>> _subscriptions;
};

class SequenceStateRule final : public WinRule {
 public:
  std::vector<StateBlock> StateBlocks;
  std::vector<engine::Ref<GameplayObject>> FailGameplayObject;
  int skipFirstFailEvent = 0;

  int NextCheckIndex() const { return nextCheckIndex; }
  void StartCheck() override;
  std::vector<GameplayObject*> GetGameplayObjects() const override;
  void CheckWin(GameplayObject* sender);

 private:
  KEYHOLE_REFLECTED(SequenceStateRule);
  int nextCheckIndex = 0;
  int firstFailEvent = 0;
};

// On the node of a minigame: a loss resets the minigame's pieces and checks again from the
// first block. Wins are left to the minigame.
class SequenceMinigameAddition final : public engine::Component {
 public:
  void WinRuleCheckWinCompleted(WinRule* sender, const CheckWinArgs& e);

  void Awake() override;
  void OnDestroy() override;
  const char* TypeName() const override { return "SequenceMinigameAddition"; }

 private:
  KEYHOLE_REFLECTED(SequenceMinigameAddition);
  // The resettable components on the nodes of the minigame's pieces, collected on first need.
  std::vector<IResettable*> Resettables();

  engine::Ref<WinRule> _winRule;
  std::vector<engine::Ref<engine::Component>> _iResettableObjects;
  bool _collected = false;
  engine::EventToken _token = 0;
};

}  // namespace keyhole
