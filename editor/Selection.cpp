// SelectEntity and the top-most selection.
#include "editor/Selection.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "core/Event.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "scene/Children.h"
#include "scene/Hierarchy.h"

namespace Quor::Editor {

namespace {

using SelectedQuery = Zolt::Query<Zolt::Components<const Zolt::Entity>, Zolt::Tags<Tag_Selected>, Zolt::NoExclusions>;

// Gives the parent id held in the entity's Children component, or 0 when it has none, so 0 always
// ends the climb in SelectedTopMost.
u64 ParentOf(Zolt::World* world, u64 id) {
  const Children* links = Zolt::World::GetComponent<Children>(world, id);
  return links != nullptr ? links->Parent.num : 0;
}

}  // namespace

void SelectEntity(const Core::GUID& entity) { Core::Event::Publish(SelectEntityEvent{entity, false, false}); }

std::vector<u64> SelectedTopMost(Zolt::World* world) {
  std::vector<u64> ids;
  if (world == nullptr) return ids;
  SelectedQuery* q = world->entityManager.GetQuery<SelectedQuery>();
  if (q == nullptr) return ids;
  std::mutex guard;
  q->ParallelForEach(
      [&](const Zolt::Entity& e) {
        // The callback runs on several threads at once, and push_back on the shared vector needs
        // the lock.
        std::lock_guard<std::mutex> lock(guard);
        ids.push_back(e.id);
      },
      {1, 2, 2});
  // The threads append in no fixed order; sorting makes the result repeatable.
  std::sort(ids.begin(), ids.end());
  const std::unordered_set<u64> all(ids.begin(), ids.end());
  std::vector<u64> top;
  for (const u64 id : ids) {
    bool below = false;
    u64 up = ParentOf(world, id);
    // With 5 and 8 selected and 8 under an unselected 7 under 5, the climb from 8 passes 7, finds
    // 5 and leaves 8 out. The step limit ends a climb through a parent cycle.
    for (u32 steps = 0; up != 0 && steps < Hierarchy::kMaxLinks && !below; ++steps) {
      below = all.count(up) != 0;
      up = ParentOf(world, up);
    }
    if (!below) top.push_back(id);
  }
  return top;
}

}  // namespace Quor::Editor
