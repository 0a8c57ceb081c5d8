// Quor::RenderSystem: the bridge between the entity world and the renderer. It gives every
// entity with a MeshRenderer a geometry instance, keeps the instance's model matrix in step with
// the entity's Transform every frame and its other settings with the MeshRenderer whenever that
// is dirty, uploads each model's meshes once (and gives their packet slots back when the model
// is unloaded), then runs the renderer's frame.
//
// It is the last system of the per-frame group and runs every frame, also while paused and in
// edit mode. Its query: Zolt::Entity, Transform and MeshRenderer with the standard exclusions,
// walked on the main thread (it calls the renderer's tables and the GL). The handlers run on the
// main thread like every world event's (a change made in a job reaches them at the end of its
// pass), so the renderer's tables take no lock.
//
// A renderer stays dirty, and is copied again every frame, until everything it names is on the
// GPU: each assigned texture map registered and, for a custom model, the model's packets. So a
// model or texture that finishes loading after the first frame appears as soon as it is loaded.
//
// An entity carrying a hiding tag (Zolt::Disabled, Zolt::MasterPrefab, Zolt::MasterPrefabChild)
// has an inactive instance, from its creation on; it becomes active again only once it carries
// none of the three.
#pragma once
#include <map>
#include <vector>

#include "core/Event.h"
#include "core/Types.h"
#include "ecs/System.h"
#include "ecs/Tags.h"
#include "ecs/WorldEvents.h"
#include "graphics/MeshRenderer.h"
#include "graphics/RenderSystemsLink.h"
#include "scene/PlayEvents.h"

namespace Quor {

struct Transform;

class RenderSystem final : public Zolt::System {
public:
  explicit RenderSystem(RenderSystemsLink link);
  // Unsubscribes whatever is still subscribed, the play-control handlers too (through its
  // subscriptions).
  ~RenderSystem() override = default;
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  // Subscribes PlayInit, StopInit, EntityCreated, EntityDestroyed, ComponentAdded and
  // ComponentRemoved of MeshRenderer, then of Zolt::Disabled, Zolt::MasterPrefab and
  // Zolt::MasterPrefabChild, in this order; then builds the built-in meshes
  // (Vantor::CreateBuiltInMeshes, slots 0 to 6).
  void Init() override;
  // Unsubscribes the ten world-change handlers; PlayInit and StopInit stay subscribed.
  void Shutdown() override;
  // Gives back the packets of models that are no longer loaded, submits every entity of the
  // query in archetype and row order, then runs the renderer's frame.
  void Update() override;

  // One entity of the query: the model matrix every frame; while the renderer is dirty its
  // settings, packets and textures, and the renderer stays dirty while a live texture map is not
  // registered or a live custom model is not loaded yet. Nothing for an entity without instance.
  void Submit(u64 id, Transform& transform, MeshRenderer& renderer);
  // Whether the instance map holds a (non-null) instance for `id`.
  bool HasGeometryInstance(u64 id) const;

  // Play starts: the point lights' shadow targets are emptied.
  void OnPlayInit();
  // Play stops: every instance goes and the dynamic, static and UI batches are emptied.
  void OnStopInit();
  // A MeshRenderer was added, or an entity created (nothing unless it has one): a fresh instance
  // (inactive while the entity carries a hiding tag) naming the renderer's mesh, the renderer
  // marked dirty and the instance placed at the transform's world matrix.
  void OnMeshRendererAdded(u64 id);
  // A MeshRenderer is going, or an entity is destroyed: its instance goes.
  void OnMeshRendererRemoved(u64 id);
  // A hiding tag was added: the instance is inactive.
  void OnHidden(u64 id);
  // Hiding tag `Tag` is being removed: the instance follows the renderer's IsActive again, unless
  // the entity still carries one of the other two hiding tags (or has no MeshRenderer).
  template <typename Tag>
  void OnShown(u64 id);

  std::map<u64, std::vector<u32>> modelPackets;  // model GUID -> packet slots of its meshes, while it is loaded

private:
  static bool HandlePlayInit(void* self, PlayInit event);
  static bool HandleStopInit(void* self, StopInit event);
  static bool HandleEntityCreated(void* self, Zolt::EntityCreated event);
  static bool HandleEntityDestroyed(void* self, Zolt::EntityDestroyed event);
  static bool HandleAdded(void* self, Zolt::ComponentAdded<MeshRenderer> event);
  static bool HandleRemoved(void* self, Zolt::ComponentRemoved<MeshRenderer> event);
  template <typename Tag>
  static bool HandleHidden(void* self, Zolt::ComponentAdded<Tag> event);
  template <typename Tag>
  static bool HandleShown(void* self, Zolt::ComponentRemoved<Tag> event);
  // Subscribes the hide and show handlers of Tag with the world-change handlers.
  template <typename Tag>
  void SubscribeTag();
  // Gives back the slots of every model in modelPackets that is no longer loaded (or no longer
  // registered) and forgets it; the GUIDs released.
  std::vector<u64> ReleaseUnloadedModels();

  RenderSystemsLink m_Link;          // the engine's world
  Core::Event::Subscriptions m_WorldSubscriptions;  // the ten world-change handlers, Init to Shutdown
  Core::Event::Subscriptions m_PlaySubscriptions;   // PlayInit and StopInit, Init to destruction
};

}  // namespace Quor
