// Quor::AIBTree: the component that gives an entity a behaviour (type id 13, serialized and
// reflected "AIBTree"). It names a blackboard file (".bb") and a behaviour-tree file (".bt") by
// handle. At play start the behaviour-tree system (ai/AIBTreeSystem.h) binds the tree to the
// blackboard and the entity; each fixed step of play it walks every bound, active tree; at play
// stop it unbinds.
//
// Record form: {"Active": bool, "BlackBoard": handle, "BehaviorTree": handle}; `bound` is never
// stored. Copies are member-wise, `bound` included (a copy made during play walks the same
// tree), and a copied handle counts once more for its resource.
#pragma once
#include <memory>

#include <rttr/rttr_enable.h>

#include "ecs/Entity.h"
#include "resources/ResourceHandle.h"

class AIBTreeJson;

namespace Quor {

// The tree resource a component's handle named at its last walk, kept as a plain pointer so a
// step need not lock the handle (AIBTreeSystem::TickTree): it holds while the handle still
// refers to `seen` and that resource is alive. Never stored, never reflected; copied with the
// component (the copy's handle refers to the same resource).
struct AIBTreeResolved {
  std::weak_ptr<Resource> seen;  // the resource the handle referred to
  AIBTreeJson* tree = nullptr;   // that resource as a tree file (null: of another class)

  // Whether `tree` is still what `handle` names: the handle refers to `seen`, which is alive.
  bool Holds(const ResourceHandle& handle) const { return handle.RefersTo(seen) && !seen.expired(); }
};

struct AIBTree : Zolt::Component {
  bool bound = false;                    // play start bound the tree; cleared at play stop
  bool Active = true;                    // the tree is walked only while true
  ResourceHandle BlackBoard{".bb"};      // the blackboard file
  ResourceHandle BehaviorTree{".bt"};    // the behaviour-tree file
  AIBTreeResolved resolved;              // BehaviorTree as the last walk found it (not stored)

  bool GetActive() const { return Active; }
  // Pauses (false) or resumes (true) the walk; the tree's state is kept.
  void SetActive(bool active) { Active = active; }
  const ResourceHandle& GetBlackBoard() const { return BlackBoard; }
  void SetBlackBoard(const ResourceHandle& handle) { BlackBoard = handle; }
  const ResourceHandle& GetBehaviorTree() const { return BehaviorTree; }
  void SetBehaviorTree(const ResourceHandle& handle) { BehaviorTree = handle; }

  RTTR_ENABLE(Zolt::Component)
};

// Registers "AIBTree" ("Active", "BlackBoard", "BehaviorTree") with the reflection; later calls
// do nothing.
void RegisterAIBTreeReflection();

}  // namespace Quor
