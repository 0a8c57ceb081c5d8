// Quor::AIBTreeSystem ("AIBTreeSystem", fixed-step group, after AIPathFinder): binds, walks and
// unbinds the behaviour trees of the entities' AIBTree components.
//
//   PlayInit   BindTree for every row of the query: reload the blackboard file, point the
//              tree at it, refill the tree's catalogue for it, reload the tree file, start the
//              walk for the entity, mark the component bound. One error "Multiple entity has
//              same Behavior Tree" per play start when several rows name one tree file.
//   Update     while the simulation runs (SimulationClock: not paused, or a single step):
//              TickTree for every row, at dt = the plain fixed step (the steps already follow
//              the scaled clock). Each row first prefetches the memory the row two ahead read
//              in the last pass (a hint; nothing else comes of it). A component keeps the tree
//              resource its handle named (AIBTree::resolved), so a step locks the handle only
//              when the walk can run code of its own (a script), which could let go of the tree
//              or the blackboard: then both are held for the walk.
//   StopInit   UnbindTree for every row: clear both resources' content flags (so the play-time
//              state is never saved over the files) and the component's bound flag
//
// The query is Zolt::Entity and AIBTree, without Disabled, SceneDisabled and the prefab-master
// tags: a disabled entity is neither bound nor walked, and walks on when enabled again once it
// is bound. A row whose handles do not both name a resource logs "<Name> has unknown
// behavior/blackboard" and is not bound; so is a row whose files cannot be read. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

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

  // Where one row's tree lay in memory at the last pass: the tree resource, its graph, the
  // graph's walk table and nodes (addresses only; never read through).
  struct RowMemory {
    std::uintptr_t resource = 0;   // the tree resource
    std::uintptr_t entity = 0;     // the graph's entity field
    std::uintptr_t fields = 0;     // the graph's walk fields
    std::uintptr_t fieldsEnd = 0;
    std::uintptr_t span = 0;       // the graph's walk table and nodes: the lines of `lines`
    u64 lines = 0;
  };
  // How many rows ahead a row prefetches.
  static constexpr std::size_t kRowsAhead = 2;
  // Asks the processor for the memory `row` had at the last pass (a hint: rows rarely move).
  void PrefetchRow(std::size_t row) const;

  Zolt::World* m_World = nullptr;              // the world the system walks
  SimulationClock m_Clock;                     // the play flags and the fixed step
  Core::Event::Subscriptions m_Subscriptions;  // the two handlers, from Init to Shutdown
  std::vector<RowMemory> m_LastPass;           // each row's memory at the last pass, for prefetching
  std::vector<RowMemory> m_ThisPass;           // the same, being gathered
};

}  // namespace Quor
