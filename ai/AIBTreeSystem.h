// Quor::AIBTreeSystem ("AIBTreeSystem", fixed-step group, after AIPathFinder): binds, walks and
// unbinds the behaviour trees of the entities' AIBTree components.
//
//   PlayInit   BindTree for every row of the query: reload the blackboard file, point the
//              tree at it, refill the tree's catalogue for it, reload the tree file, start the
//              walk for the entity, mark the component bound. One error "Multiple entity has
//              same Behavior Tree" per play start when several rows name one tree file.
//   Update     while the simulation runs (SimulationClock: not paused, or a single step):
//              TickTree for every row, at dt = the plain fixed step (the steps already follow
//              the scaled clock)
//   StopInit   UnbindTree for every row: clear both resources' content flags (so the play-time
//              state is never saved over the files) and the component's bound flag
//
// The query is Zolt::Entity and AIBTree, without Disabled, SceneDisabled and the prefab-master
// tags: a disabled entity is neither bound nor walked, and walks on when enabled again once it
// is bound. A row whose handles do not both name a resource logs "<Name> has unknown
// behavior/blackboard" and is not bound; so is a row whose files cannot be read. Main thread only.
#pragma once
#include <set>

#include "ai/AIBTree.h"
#include "core/Event.h"
#include "core/Types.h"
#include "ecs/Query.h"
#include "ecs/System.h"
#include "ecs/World.h"
#include "scene/PlayEvents.h"
#include "scene/SimulationClock.h"

namespace Quor {

using AIBTreeQuery = Zolt::Query<Zolt::Components<Zolt::Entity, AIBTree>>;

class AIBTreeSystem final : public Zolt::System {
public:
  // A system walking `world`'s trees on `clock` (an empty clock reads as paused).
  explicit AIBTreeSystem(Zolt::World* world = nullptr, SimulationClock clock = {});

  // Subscribes OnPlayInit, then OnStopInit.
  void Init() override;
  // Removes both subscriptions.
  void Shutdown() override;
  // One fixed step (see the file note).
  void Update() override;

  static bool OnPlayInit(void* self, PlayInit event);
  static bool OnStopInit(void* self, StopInit event);

  // Binds one row (see the file note); `trees` collects the tree GUIDs bound so far in this
  // pass, `duplicate` is set when this row's tree is among them.
  void BindTree(Zolt::Entity& entity, AIBTree& tree, std::set<u64>& trees, bool& duplicate);
  // Unbinds one row; nothing when either handle names no resource.
  void UnbindTree(AIBTree& tree);
  // Walks one component's tree for `dt` seconds when it is bound and Active.
  void TickTree(f32 dt, AIBTree& tree);

  Zolt::World* World() const { return m_World; }
  const SimulationClock& Clock() const { return m_Clock; }

private:
  // The query over the link's world; null without one.
  AIBTreeQuery* Query() const;

  Zolt::World* m_World = nullptr;              // the world the system walks
  SimulationClock m_Clock;                     // the play flags and the fixed step
  Core::Event::Subscriptions m_Subscriptions;  // the two handlers, from Init to Shutdown
};

}  // namespace Quor
