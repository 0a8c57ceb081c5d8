// Test helpers for the camera, light and render systems: a world with the engine's own type
// table, entities made with a list of components and tags in one move, entity records written
// and read as scene files hold them, a link to hand the systems, the renderer tables put back to
// their program-start state (with the two view framebuffers' camera lists present, as the
// renderer's start-up leaves them, but no GL), and the scheduler's workers for the parallel
// passes.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/Types.h"
#include "ecs/ComponentFamily.h"
#include "ecs/EcsContext.h"
#include "ecs/Tags.h"
#include "graphics/RenderSettings.h"
#include "graphics/RenderSystemsLink.h"
#include "scene/Transform.h"

namespace VantorTest {

class RenderWorld {
public:
  // A registered world; the renderer tables reset; framebuffers 0 and 1 listed without GL. With
  // `resetRenderer` false the renderer's tables are left as they are (a renderer started on the
  // GL test context keeps its framebuffers, packets and textures).
  explicit RenderWorld(bool resetRenderer = true);
  // Resets the renderer tables again (when the constructor did), leaving no framebuffer listed.
  ~RenderWorld();
  RenderWorld(const RenderWorld&) = delete;
  RenderWorld& operator=(const RenderWorld&) = delete;

  // A new entity with the types `Ts` (components and tags), all added in one move: the world
  // publishes EntityCreated, then ComponentAdded of each type.
  template <typename... Ts>
  u64 Create() {
    const u64 id = CreateBare();
    if (id != 0 && sizeof...(Ts) > 0) {
      Zolt::DescriptorList components;
      Zolt::DescriptorList tags;
      (AddTo<Ts>(components, tags), ...);
      world->entityManager.AddComponents(id, components, tags);
    }
    return id;
  }
  // A new entity with only Zolt::Entity.
  u64 CreateBare();
  // The entity's value of T, or null.
  template <typename T>
  T* Get(u64 id) {
    return Zolt::World::GetComponent<T>(world, id);
  }
  // Gives the entity T (a component or a tag).
  template <typename T>
  bool Add(u64 id) {
    return Zolt::World::AddComponent<T>(world, id);
  }
  // Takes T away from the entity.
  template <typename T>
  bool Remove(u64 id) {
    return Zolt::World::RemoveComponent<T>(world, id);
  }
  // The entity record of `id` (signature, id and data) in an object of its own, as a
  // sub-scene file holds it.
  std::string WriteRecord(u64 id);
  // Reads `text`, written by WriteRecord, into this world as a scene load does (the entity is
  // created with its types first, then its data is read); the new entity's id, 0 on failure.
  u64 ReadRecord(const std::string& text);
  // Puts the renderer tables and settings back to their program-start values; with
  // `listViews`, framebuffers 0 and 1 are listed (without GL objects) with empty camera lists.
  static void ResetRenderer(bool listViews);

  std::unique_ptr<Zolt::EcsContext> context;  // owns the world
  Zolt::World* world = nullptr;               // the world under test
  RenderSettings settings;                    // the settings the link points at
  bool editorShown = false;                   // what the link's editor flag reads
  bool playing = false;                       // what the link's play flag reads
  Quor::RenderSystemsLink link;               // handed to the systems
  bool resetsRenderer = true;                 // the constructor reset the renderer tables

private:
  template <typename T>
  static void AddTo(Zolt::DescriptorList& components, Zolt::DescriptorList& tags) {
    (Zolt::kIsTag<T> ? tags : components).push_back(&Zolt::DescriptorOf<T>());
  }
};

// Starts the process scheduler's workers once; the calling thread (the test's) is its main
// thread.
void StartSchedulerWorkersOnce();

// `count` entities with Transform and T in each of four archetypes (no tag, Zolt::Static,
// Tag_Selected, both), so that a parallel pass runs four jobs.
template <typename T>
std::vector<u64> InFourArchetypes(RenderWorld& scene, int count) {
  std::vector<u64> ids;
  for (int i = 0; i < count; ++i) {
    ids.push_back(scene.Create<Quor::Transform, T>());
    ids.push_back(scene.Create<Quor::Transform, T, Zolt::Static>());
    ids.push_back(scene.Create<Quor::Transform, T, Tag_Selected>());
    ids.push_back(scene.Create<Quor::Transform, T, Zolt::Static, Tag_Selected>());
  }
  return ids;
}

}  // namespace VantorTest
