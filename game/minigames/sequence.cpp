/*
 * Holds two halves of sequence puzzles. A Sequence shows one step of its elements at a time, and a
 * click on an element asks the current switching behaviour for the next index and shows that step.
 * SequenceStateRule watches objects and judges whether they change in the order of its blocks,
 * reporting a win or a failure. SequenceMinigameAddition listens for those reports and, after a
 * failure, resets the pieces and starts the check again. Click and rule subscriptions capture
 * this, so they are given back in OnDestroy.
 */
#include "game/minigames/sequence.h"

#include <algorithm>

#include "engine/cast.h"
#include "engine/content/reflect.h"
#include "engine/log.h"
#include "engine/node.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_manager.h"
#include "game/minigames/minigame.h"

namespace keyhole {

KEYHOLE_ENUM(SequenceType)
    .Value("Ascending", SequenceType::Ascending)
    .Value("Descending", SequenceType::Descending)
    .Value("PingPong", SequenceType::PingPong);

KEYHOLE_RECORD(SequenceElement)
    .Field("sequenceGameplayObject", &SequenceElement::sequenceGameplayObject)
    .Required()
    .Field("sequenceIndex", &SequenceElement::sequenceIndex);

KEYHOLE_COMPONENT(Sequence)
    .Field("sequenceElements", &Sequence::sequenceElements)
    .Field("activeOnStart", &Sequence::activeOnStart)
    .Field("startSequenceIndex", &Sequence::startSequenceIndex)
    .Field("sequenceType", &Sequence::sequenceType)
    .Field("playAudioName", &Sequence::playAudioName)
    .Sound()
    .Validate([](const Sequence& sequence, std::vector<std::string>& problems) {
      // Each step from 0 to n - 1 needs an element. With three elements indexed 0, 1, 1, step 2 is
      // reported, because reaching it would hide everything. Elements may share an index as long
      // as no step is left out.
      int n = static_cast<int>(sequence.sequenceElements.size());
      std::vector<bool> covered(static_cast<size_t>(n), false);
      for (size_t i = 0; i < sequence.sequenceElements.size(); ++i) {
        int index = sequence.sequenceElements[i].sequenceIndex;
        if (index < 0 || index >= n) {
          problems.push_back("sequenceElements[" + std::to_string(i) + "]: sequenceIndex " +
                             std::to_string(index) + " lies outside 0.." + std::to_string(n - 1));
        } else {
          covered[static_cast<size_t>(index)] = true;
        }
      }
      for (int step = 0; step < n; ++step) {
        if (!covered[static_cast<size_t>(step)]) {
          problems.push_back("step " + std::to_string(step) + " is shown by no element");
        }
      }
      // max(n, 1) lets an empty sequence keep a start index of 0.
      if (sequence.startSequenceIndex < 0 || sequence.startSequenceIndex >= std::max(n, 1)) {
        problems.push_back("startSequenceIndex lies outside the steps");
      }
      if (sequence.sequenceType == SequenceType::PingPong && n < 2) {
        problems.push_back("a PingPong sequence needs at least two elements");
      }
    })
    .State("_currentSequenceIndex", &Sequence::_currentSequenceIndex)
    .StateProperty<bool>(
        "ascending", [](const Sequence& sequence) { return sequence.BehaviourAscending(); },
        [](Sequence& sequence, const bool& ascending) {
          // The direction lives in the behaviour object, not in Sequence, so it is read and
          // written through these accessors. For types other than PingPong it reads false and
          // writing it does nothing.
          sequence.SetBehaviourAscending(ascending);
        });

KEYHOLE_ASSET(SequenceStateRule)
    .Base<WinRule>()
    .Field("StateBlocks", &SequenceStateRule::StateBlocks)
    .Field("FailGameplayObject", &SequenceStateRule::FailGameplayObject)
    .Field("skipFirstFailEvent", &SequenceStateRule::skipFirstFailEvent)
    .Validate([](const SequenceStateRule& rule, std::vector<std::string>& problems) {
      if (rule.StateBlocks.empty()) problems.push_back("StateBlocks: a rule needs blocks");
      if (rule.skipFirstFailEvent < 0)
        problems.push_back("skipFirstFailEvent must not be negative");
      // A change is matched to the first block of its object: a later block of the same object
      // can only be reached as a wrong move, and a fail entry for an object that a block names
      // has no effect.
      auto firstBlockOf = [&](const GameplayObject* object, size_t before) -> int {
        for (size_t j = 0; j < before; ++j) {
          if (rule.StateBlocks[j].gameplayObject.get() == object) return static_cast<int>(j);
        }
        return -1;
      };
      for (size_t i = 0; i < rule.StateBlocks.size(); ++i) {
        const GameplayObject* object = rule.StateBlocks[i].gameplayObject.get();
        // Only blocks before i are searched, so the first block of an object is accepted and each
        // repeat is reported against it. Blocks without an object are not compared.
        int earlier = object ? firstBlockOf(object, i) : -1;
        if (earlier >= 0) {
          problems.push_back("StateBlocks[" + std::to_string(i) + "]: " + object->node().name() +
                             " is named by block " + std::to_string(earlier) +
                             " already; this block could never be reached");
        }
      }
      for (size_t k = 0; k < rule.FailGameplayObject.size(); ++k) {
        const GameplayObject* object = rule.FailGameplayObject[k].get();
        // Here the search covers all blocks, since CheckWin looks for a block before it treats a
        // change as wrong.
        if (object && firstBlockOf(object, rule.StateBlocks.size()) >= 0) {
          problems.push_back("FailGameplayObject[" + std::to_string(k) +
                             "]: " + object->node().name() +
                             " is named by a block too; its changes are judged by that block");
        }
      }
    })
    .State("nextCheckIndex", &SequenceStateRule::nextCheckIndex)
    .State("firstFailEvent", &SequenceStateRule::firstFailEvent);

KEYHOLE_COMPONENT(SequenceMinigameAddition);

// --- Switching behaviours -------------------------------------------------------------------

int SequenceSwitchBehaviourAscending::Next(const std::vector<SequenceElement>& elements,
                                           int currentIndex) {
  int n = static_cast<int>(elements.size());
  // Wraps past the end: with three elements, 2 is followed by 0.
  return currentIndex + 1 > n - 1 ? 0 : currentIndex + 1;
}

int SequenceSwitchBehaviourDescending::Next(const std::vector<SequenceElement>& elements,
                                            int currentIndex) {
  int n = static_cast<int>(elements.size());
  // Wraps below the start: with three elements, 0 is followed by 2.
  return currentIndex - 1 < 0 ? n - 1 : currentIndex - 1;
}

int SequenceSwitchBehaviourPingPong::Next(const std::vector<SequenceElement>& elements,
                                          int currentIndex) {
  int n = static_cast<int>(elements.size());
  // With a single element, the turn below would return n - 2 = -1.
  if (n <= 1) {
    engine::log::Warning("WARNING! for sequence you need to set more than one elements");
    return 0;
  }
  // At an end the direction flips and the step beside that end is returned, so an end is not shown
  // twice in a row. Three elements starting from 0 give 1, 2, 1, 0, 1. The direction is kept
  // between calls, as the index alone cannot tell which way to go.
  if (_isAscending) {
    if (currentIndex + 1 <= n - 1) return currentIndex + 1;
    _isAscending = false;
    return n - 2;
  }
  if (currentIndex - 1 >= 0) return currentIndex - 1;
  _isAscending = true;
  return 1;
}

// --- Sequence -------------------------------------------------------------------------------

void Sequence::Awake() {
  // The behaviour has to exist before clicks arrive, because Next does nothing without one.
  SwitchSeqiuenceBehaviour(sequenceType);
  SetupSequenceElemtnts();
  // Without activeOnStart the elements keep their authored visibility until the first click.
  if (activeOnStart) {
    _currentSequenceIndex = startSequenceIndex;
    ActivateSequenceIndex(startSequenceIndex);
  }
}

void Sequence::SwitchSeqiuenceBehaviour(SequenceType newSequenceType) {
  // Awake passes the type the sequence already has, so the type alone cannot show that there is
  // nothing to do; _hasBehaviour tells whether a behaviour was ever made. Keeping the existing one
  // also preserves a PingPong direction.
  if (newSequenceType == sequenceType && _hasBehaviour) return;
  sequenceType = newSequenceType;
  _hasBehaviour = true;
  switch (newSequenceType) {
    case SequenceType::PingPong:
      _currentSequenceBehaviour = std::make_unique<SequenceSwitchBehaviourPingPong>();
      return;
    case SequenceType::Descending:
      _currentSequenceBehaviour = std::make_unique<SequenceSwitchBehaviourDescending>();
      return;
    case SequenceType::Ascending:
      _currentSequenceBehaviour = std::make_unique<SequenceSwitchBehaviourAscending>();
      return;
  }
  // Reached only for a value outside the enum; the empty behaviour makes Next do nothing.
  _currentSequenceBehaviour.reset();
}

void Sequence::SetupSequenceElemtnts() {
  // Dropping the old subscriptions first lets this be called again without one click advancing the
  // sequence twice.
  Unsubscribe();
  for (const SequenceElement& element : sequenceElements) {
    GameplayObject* object = element.SequenceGameplayObject();
    if (!object) continue;
    // An object may serve several elements, but it is subscribed once, so that its click advances
    // one step and not one per element.
    bool seen = std::any_of(_subscriptions.begin(), _subscriptions.end(),
                            [&](const auto& s) { return s.first.get() == object; });
    if (seen) continue;
    engine::EventToken token = object->OnGameplayObjectClickEvent.Subscribe(
        [this](GameplayObject* sender) { HandleOnSequenceElementClickEvent(sender); });
    _subscriptions.emplace_back(object, token);
  }
}

void Sequence::HandleOnSequenceElementClickEvent(GameplayObject* /*object*/) {
  // The sender does not matter: a click on whichever element advances the whole sequence.
  Next();
}

bool Sequence::BehaviourAscending() const {
  auto* pingPong = dynamic_cast<SequenceSwitchBehaviourPingPong*>(_currentSequenceBehaviour.get());
  return pingPong && pingPong->IsAscending();
}

void Sequence::SetBehaviourAscending(bool ascending) {
  if (auto* pingPong =
          dynamic_cast<SequenceSwitchBehaviourPingPong*>(_currentSequenceBehaviour.get())) {
    pingPong->SetAscending(ascending);
  }
}

void Sequence::Next() {
  if (!_currentSequenceBehaviour) return;
  // The behaviour computes from the stored index, so the result is stored before it is shown and
  // the next click continues from it.
  _currentSequenceIndex = _currentSequenceBehaviour->Next(sequenceElements, _currentSequenceIndex);
  ActivateSequenceIndex(_currentSequenceIndex);
  if (!playAudioName.empty()) {
    if (GameManager* game = GameManager::Instance()) game->AudioManager().PlaySound(playAudioName);
  }
}

void Sequence::ActivateSequenceIndex(int index) {
  for (const SequenceElement& element : sequenceElements) {
    GameplayObject* object = element.SequenceGameplayObject();
    if (!object) continue;
    // Elements sharing the index are shown together, and the others are made both inactive and
    // invisible.
    bool shown = element.SequenceIndex() == index;
    object->SetIsActive(shown);
    object->SetIsVisible(shown);
  }
}

void Sequence::Reset() {
  // The next click counts from startSequenceIndex again, and the behaviour is reset along with the
  // index so that direction and position match.
  _currentSequenceIndex = startSequenceIndex;
  if (_currentSequenceBehaviour) _currentSequenceBehaviour->Reset();
}

void Sequence::Unsubscribe() {
  for (auto& [object, token] : _subscriptions) {
    // An element's object may be gone before the sequence is; its reference then gives null and
    // there is nothing left to unsubscribe from.
    if (GameplayObject* alive = object.get()) alive->OnGameplayObjectClickEvent.Unsubscribe(token);
  }
  _subscriptions.clear();
}

void Sequence::OnDestroy() {
  Unsubscribe();
}

// --- SequenceStateRule ----------------------------------------------------------------------

void SequenceStateRule::StartCheck() {
  // Both counters start from zero with each check. nextCheckIndex is the block expected next;
  // firstFailEvent counts the changes tolerated since the order was first broken, and 0 means the
  // order still holds.
  nextCheckIndex = 0;
  firstFailEvent = 0;
  std::vector<GameplayObject*> watched = BlockObjects(StateBlocks);
  // Runs while the null entries of blocks without an object are still in the list; they are erased
  // before watching starts.
  LogEmptyBlocks(watched);
  for (const auto& fail : FailGameplayObject) {
    // Fail objects are watched too. They match no block in CheckWin, so a change to one counts as
    // a wrong move.
    if (GameplayObject* object = fail.get()) watched.push_back(object);
  }
  std::erase(watched, nullptr);
  Watch(watched, Watched::State, [](WinRule& rule, GameplayObject* sender) {
    static_cast<SequenceStateRule&>(rule).CheckWin(sender);
  });
}

std::vector<GameplayObject*> SequenceStateRule::GetGameplayObjects() const {
  auto objects = BlockObjects(StateBlocks);
  std::erase(objects, nullptr);
  return objects;
}

void SequenceStateRule::CheckWin(GameplayObject* sender) {
  const int blocks = static_cast<int>(StateBlocks.size());
  // -1 stands for an object no block names. It can never equal nextCheckIndex, which counts up
  // from 0, so such a change falls through to the failure cases.
  int expected = -1;
  for (int i = 0; i < blocks; ++i) {
    if (StateBlocks[static_cast<size_t>(i)].gameplayObject.get() == sender) {
      expected = i;
      break;
    }
  }
  // While the order is unbroken, a change to the expected block must also pass that block's own
  // test. Passing the last block wins; failing the test reports a failure at once, without using
  // up tolerated moves.
  if (firstFailEvent == 0 && expected == nextCheckIndex) {
    if (StateBlocks[static_cast<size_t>(expected)].Passes()) {
      ++nextCheckIndex;
      if (nextCheckIndex == blocks) OnCheckWinCompleted(true);
    } else {
      nextCheckIndex = 0;
      OnCheckWinCompleted(false);
    }
    return;
  }
  // First break of the order. With skipFirstFailEvent at 0 it fails at once; otherwise it is
  // counted and the failure is put off. From then on even a correct change takes the path below,
  // so this round can no longer be won.
  if (firstFailEvent == 0) {
    if (skipFirstFailEvent < 1) {
      OnCheckWinCompleted(false);
      return;
    }
    firstFailEvent = 1;
    // The failure is not put off beyond as many changes as there are blocks: with 3 blocks and 2
    // already right, the first wrong move is the third change and fails now.
    if (nextCheckIndex + 1 >= blocks) OnCheckWinCompleted(false);
    return;
  }
  // Example with skipFirstFailEvent 2, 5 blocks and 1 already right: the wrong move sets the count
  // to 1, the next change to 2, and the one after that fails here. With 3 blocks the second of
  // these changes fails already, as 1 + 2 reaches 3.
  if (skipFirstFailEvent <= firstFailEvent) {
    OnCheckWinCompleted(false);
    return;
  }
  ++firstFailEvent;
  if (nextCheckIndex + firstFailEvent >= blocks) OnCheckWinCompleted(false);
}

// --- SequenceMinigameAddition ---------------------------------------------------------------

void SequenceMinigameAddition::Awake() {
  auto* minigame = node().GetComponent<Minigame>();
  WinRule* rule = minigame ? minigame->WinRule() : nullptr;
  // Without a rule nothing is subscribed and _winRule stays unset, so OnDestroy has nothing to
  // undo.
  if (!rule) {
    engine::log::Error("SequenceMinigameAddition on {}: no minigame with a win rule",
                       node().name());
    return;
  }
  _winRule = rule;
  _token = rule->CheckWinCompleted.Subscribe(
      [this](WinRule* sender, const CheckWinArgs& e) { WinRuleCheckWinCompleted(sender, e); });
}

std::vector<IResettable*> SequenceMinigameAddition::Resettables() {
  // The pieces are searched once, on the first call, and the result is kept; components added to
  // them later are not picked up.
  if (!_collected) {
    _collected = true;
    if (auto* minigame = node().GetComponent<Minigame>()) {
      for (GameplayObject* piece : minigame->GetGameplayObjects()) {
        for (const auto& component : piece->node().components()) {
          if (engine::CachedCast<IResettable>(component.get())) {
            _iResettableObjects.emplace_back(component.get());
          }
        }
      }
    }
  }
  std::vector<IResettable*> alive;
  for (const auto& entry : _iResettableObjects) {
    // The kept references may have lost their object since the search, so the list is filtered on
    // each call and only live components are returned.
    if (auto* resettable = engine::CachedCast<IResettable>(entry.get()))
      alive.push_back(resettable);
  }
  return alive;
}

void SequenceMinigameAddition::WinRuleCheckWinCompleted(WinRule* /*sender*/,
                                                        const CheckWinArgs& e) {
  WinRule* rule = _winRule.get();
  // A win leaves the pieces as they are; only a failed check is rolled back.
  if (e.IsWin || !rule) return;
  // The order matters: the check is ended before the pieces are reset, and StartCheck comes last,
  // so its zeroed counters do not include changes made by the resets themselves.
  rule->EndCheck();
  for (IResettable* resettable : Resettables())
    resettable->Reset();
  rule->StartCheck();
}

void SequenceMinigameAddition::OnDestroy() {
  if (WinRule* rule = _winRule.get()) rule->CheckWinCompleted.Unsubscribe(_token);
}

}  // namespace keyhole
