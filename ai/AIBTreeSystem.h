// Quor::AIBTreeSystem ("AIBTreeSystem", fixed-step group, after AIPathFinder): binds, walks and
// unbinds the behaviour trees of the entities' AIBTree components.
//
//   PlayInit   BindTree for every row of the query: reload the blackboard file, point the
//              tree at it, refill the tree's catalogue for it, reload the tree file, start the
//              walk for the entity, mark the component bound. One error "Multiple entity has
//              same Behavior Tree" per play start when several rows name one tree file.
//   Update     unless the simulation is paused (and not stepping): TickTree for every row, at
//              dt = one plain fixed step (the steps already follow the scaled clock)
//   StopInit   UnbindTree for every row: clear both resources' content flags (so the play-time
//              state is never saved over the files) and the component's bound flag
//
// The query is Zolt::Entity and AIBTree, without Disabled, SceneDisabled and the prefab-master
// tags: a disabled entity is neither bound nor walked, and walks on when enabled again once it
// is bound. A row whose handles do not both name a resource logs "<Name> has unknown
// behavior/blackboard" and is not bound; so is a row whose files cannot be read. Main thread only.
#pragma once
#include <functional>
#include <set>

#include "ai/AIBTree.h"
#include "core/Event.h"
#include "core/Types.h"
#include "ecs/Query.h"
#include "ecs/System.h"
#include "ecs/World.h"
#include "scene/PlayEvents.h"

namespace Quor {

// What the behaviour-tree system takes from the engine. Empty, it reads as no world (nothing is
// walked), the simulation running and a fixed step of 1/60 s.
struct AIBTreeSystemLink {
  Zolt::World* world = nullptr;           // the world the system walks
  std::function<bool()> simulationPaused; // paused and not stepping this frame
  std::function<f32()> fixedStep;         // seconds of one fixed step

  bool SimulationPaused() const { return simulationPaused && simulationPaused(); }
  f32 FixedStep() const { return fixedStep ? fixedStep() : 1.0f / 60.0f; }
};

using AIBTreeQuery = Zolt::Query<Zolt::Components<Zolt::Entity, AIBTree>>;

class AIBTreeSystem final : public Zolt::System {
public:
  explicit AIBTreeSystem(AIBTreeSystemLink link = {});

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

  const AIBTreeSystemLink& Link() const { return m_Link; }

private:
  // The query over the link's world; null without one.
  AIBTreeQuery* Query() const;

  AIBTreeSystemLink m_Link;                    // what the engine gives
  Core::Event::Subscriptions m_Subscriptions;  // the two handlers, from Init to Shutdown
};

}  // namespace Quor
