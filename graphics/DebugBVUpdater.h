// Quor::DebugBVUpdater ("BV Updater"), the first system of the late group: it keeps the spatial
// tree (scene/DATManager.h) in step with the mesh entities, answers the editor viewport's picking
// from it and draws the tree's boxes when the debug display asks for them. It runs every frame,
// also while paused and while the editor is hidden, after the per-frame group and the editor and
// before LateUpdate clears the transforms' change flags.
//
// Subscriptions (Init, in this order; Shutdown takes them back): StopInit empties the tree;
// ComponentAdded / ComponentRemoved of MeshRenderer and of Zolt::Disabled file the entity or take
// it out at once; ScenePicking and DrawBV are answered here and end their publication.
//
// An entity is in the tree while it has a Transform and an active MeshRenderer and carries none
// of Zolt::Disabled, Zolt::SceneDisabled, Zolt::MasterPrefab, Zolt::MasterPrefabChild when it is
// filed; the event handlers apply the same rule as the per-frame pass, so a prefab master or a
// disabled entity created with its tags in one move is never entered.
//
// Main thread only: the pass walks its query on the calling thread because it changes the tree.
#pragma once
#include "core/Event.h"
#include "core/Types.h"
#include "ecs/Query.h"
#include "ecs/System.h"
#include "ecs/Tags.h"
#include "ecs/WorldEvents.h"
#include "graphics/DebugDrawEvents.h"
#include "graphics/MeshRenderer.h"
#include "scene/DATManager.h"
#include "scene/PlayEvents.h"
#include "scene/SelectionEvents.h"
#include "scene/Transform.h"

namespace Zolt {
class World;
}  // namespace Zolt

namespace Quor {

class DebugBVUpdater final : public Zolt::System {
public:
  // The mesh entities the pass files.
  using MeshQuery = Zolt::Query<Zolt::Components<const Zolt::Entity, Transform, const MeshRenderer>, Zolt::Tags<>,
                                Zolt::StandardExclusions>;
  // Every selected entity, whatever else it carries.
  using SelectedQuery = Zolt::Query<Zolt::Components<const Zolt::Entity>, Zolt::Tags<Tag_Selected>, Zolt::NoExclusions>;

  // An updater over `world`'s entities filing them in `tree` (either may be null: it does nothing).
  DebugBVUpdater(Zolt::World* world, DATManager* tree);
  // Unsubscribes whatever is still subscribed.
  ~DebugBVUpdater() override = default;
  DebugBVUpdater(const DebugBVUpdater&) = delete;
  DebugBVUpdater& operator=(const DebugBVUpdater&) = delete;

  // Subscribes the seven handlers and sets drawLevel to -3.
  void Init() override;
  // Unsubscribes them.
  void Shutdown() override;
  // Draws the tree at drawLevel (-2 or above), then files every active entity whose Transform
  // changed this frame or whose MeshRenderer is dirty (or whose model had not loaded when it was
  // boxed) and takes out every inactive one.
  void Update() override;

  // Picking: the nearest entity on the ray is selected (SelectEntityEvent with the request's
  // flag); a miss removes Tag_Selected from every selected entity.
  void OnScenePicking(const Editor::ScenePicking& request);
  // Display control: level -3 draws the entity's leaf box now; any other level becomes drawLevel.
  void OnDrawBV(const DrawBV& request);
  // Files one entity by the rule above (in the tree or out of it).
  void FileEntity(u64 id);
  // Files the entity whose hiding tag `Leaving` is being removed (it still carries it).
  template <typename Leaving>
  void FileEntityAfter(u64 id);

  i32 drawLevel = 0;  // tree nodes drawn each frame: -2 leaves, -1 all, >= 0 that depth, below -2 none

private:
  // The seven handlers, in subscription order; all run with the system as context.
  static bool HandleStopInit(void* context, StopInit event);
  static bool HandleMeshAdded(void* context, Zolt::ComponentAdded<MeshRenderer> event);
  static bool HandleMeshRemoved(void* context, Zolt::ComponentRemoved<MeshRenderer> event);
  static bool HandleDisabledAdded(void* context, Zolt::ComponentAdded<Zolt::Disabled> event);
  static bool HandleDisabledRemoved(void* context, Zolt::ComponentRemoved<Zolt::Disabled> event);
  static bool HandleScenePicking(void* context, Editor::ScenePicking event);
  static bool HandleDrawBV(void* context, DrawBV event);
  // Subscribes or unsubscribes all seven (nothing when already in that state).
  void Subscribe(bool subscribe);
  // Takes the entity's leaf out.
  void Unfile(u64 id);
  // Adds one box of the tree to the debug lines (the set the line batcher's target names).
  void AddBox(const Core::Math::Vec3& maxCorner, const Core::Math::Vec3& minCorner, const Color4& colour);

  Zolt::World* m_World = nullptr;  // the world whose entities are filed
  DATManager* m_Tree = nullptr;    // the engine's spatial tree
  Core::Event::Subscriptions m_Subscriptions;  // the seven handlers, from Init to Shutdown
};

}  // namespace Quor
