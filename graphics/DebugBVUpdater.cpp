// The bounding-volume updater: the tree's per-frame walk, its event handlers, picking and the
// tree's debug boxes.
#include "graphics/DebugBVUpdater.h"

#include <type_traits>
#include <vector>

#include "core/Event.h"
#include "core/Scheduler.h"
#include "ecs/World.h"
#include "graphics/RenderEnums.h"
#include "graphics/RendererState.h"
#include "graphics/RenderSystemsLink.h"

namespace Quor {

// MeshOf hands the mesh kind to the tree as a plain integer, and the tree has its own constants
// for these two kinds. Renumbering MeshID without them stops the build here.
static_assert(DATManager::kPlaneMesh == static_cast<i32>(VT::MeshID::PLANE), "the tree's plane kind");
static_assert(DATManager::kCustomModelMesh == static_cast<i32>(VT::MeshID::CUSTOM_MODEL),
              "the tree's custom-model kind");

namespace {

// What the tree needs of an entity with Transform `t` and MeshRenderer `r`.
EntityMesh MeshOf(Transform& t, const MeshRenderer& r) {
  EntityMesh mesh;
  mesh.mesh = static_cast<i32>(r.Mesh);
  // The model is borrowed by address from the component, so an EntityMesh must not outlive it;
  // both callers build one and pass it on at once.
  mesh.model = &r.Model;
  mesh.world = t.GetWorldMatrix();
  return mesh;
}

}  // namespace

DebugBVUpdater::DebugBVUpdater(Zolt::World* world, DATManager* tree) : m_World(world), m_Tree(tree) {}

void DebugBVUpdater::Subscribe(bool subscribe) {
  if (!subscribe) {
    m_Subscriptions.Clear();
    return;
  }
  // Subscribing again while subscribed does nothing, so a repeated Init does not file or pick
  // twice for one event.
  if (!m_Subscriptions.Empty()) return;
  m_Subscriptions.Add<StopInit>(&HandleStopInit, this);
  m_Subscriptions.Add<Zolt::ComponentAdded<MeshRenderer>>(&HandleMeshAdded, this);
  m_Subscriptions.Add<Zolt::ComponentRemoved<MeshRenderer>>(&HandleMeshRemoved, this);
  m_Subscriptions.Add<Zolt::ComponentAdded<Zolt::Disabled>>(&HandleDisabledAdded, this);
  m_Subscriptions.Add<Zolt::ComponentRemoved<Zolt::Disabled>>(&HandleDisabledRemoved, this);
  m_Subscriptions.Add<Editor::ScenePicking>(&HandleScenePicking, this);
  m_Subscriptions.Add<DrawBV>(&HandleDrawBV, this);
}

void DebugBVUpdater::Init() {
  Subscribe(true);
  // -3 lies below the -2 that Update tests for, so no tree boxes are drawn until a DrawBV event
  // sets a level.
  drawLevel = -3;
}

void DebugBVUpdater::Shutdown() { Subscribe(false); }

bool DebugBVUpdater::HandleStopInit(void* context, StopInit) {
  auto* self = static_cast<DebugBVUpdater*>(context);
  if (self->m_Tree != nullptr) self->m_Tree->Clear();
  return false;
}
bool DebugBVUpdater::HandleMeshAdded(void* context, Zolt::ComponentAdded<MeshRenderer> event) {
  static_cast<DebugBVUpdater*>(context)->FileEntity(event.entity);
  return false;
}
bool DebugBVUpdater::HandleMeshRemoved(void* context, Zolt::ComponentRemoved<MeshRenderer> event) {
  static_cast<DebugBVUpdater*>(context)->Unfile(event.entity);
  return false;
}
bool DebugBVUpdater::HandleDisabledAdded(void* context, Zolt::ComponentAdded<Zolt::Disabled> event) {
  static_cast<DebugBVUpdater*>(context)->Unfile(event.entity);
  return false;
}
bool DebugBVUpdater::HandleDisabledRemoved(void* context, Zolt::ComponentRemoved<Zolt::Disabled> event) {
  // The tag on its way out is named as the template argument, so that it is not counted as still
  // hiding the entity while this event is handled.
  static_cast<DebugBVUpdater*>(context)->FileEntityAfter<Zolt::Disabled>(event.entity);
  return false;
}
bool DebugBVUpdater::HandleScenePicking(void* context, Editor::ScenePicking event) {
  static_cast<DebugBVUpdater*>(context)->OnScenePicking(event);
  return true;
}
bool DebugBVUpdater::HandleDrawBV(void* context, DrawBV event) {
  static_cast<DebugBVUpdater*>(context)->OnDrawBV(event);
  return true;
}

void DebugBVUpdater::Unfile(u64 id) {
  if (!Core::CheckMainThread("Quor::DebugBVUpdater::Unfile")) return;
  // Remove works on the tree's internal ids, so the entity id is converted first.
  if (m_Tree != nullptr) m_Tree->Remove(m_Tree->GUIDToInternal(id));
}

template <typename Leaving>
void DebugBVUpdater::FileEntityAfter(u64 id) {
  if (!Core::CheckMainThread("Quor::DebugBVUpdater::FileEntity")) return;
  if (m_Tree == nullptr || m_World == nullptr) return;
  Transform* transform = Zolt::World::GetComponent<Transform>(m_World, id);
  const MeshRenderer* renderer = Zolt::World::GetComponent<MeshRenderer>(m_World, id);
  // SceneDisabled is tested separately from CarriesHidingTag, and skipped when it is itself the
  // leaving tag. An entity that loses Disabled but still has SceneDisabled therefore stays hidden.
  const bool hidden = CarriesHidingTag<Leaving>(m_World, id) ||
                      (!std::is_same_v<Leaving, Zolt::SceneDisabled> &&
                       Zolt::World::HasComponent<Zolt::SceneDisabled>(m_World, id));
  if (transform == nullptr || renderer == nullptr || !renderer->IsActive || hidden) {
    // A null mesh stands for an entity that should have no box. This also covers a MeshRenderer
    // added to an entity that has no Transform.
    m_Tree->UpdateEntity(id, nullptr);
    return;
  }
  const EntityMesh mesh = MeshOf(*transform, *renderer);
  m_Tree->UpdateEntity(id, &mesh);
}

// The template's body is in this source file, so this instantiation lets other files link against
// the Disabled form.
template void DebugBVUpdater::FileEntityAfter<Zolt::Disabled>(u64 id);

// void names no tag, so every hiding tag on the entity counts.
void DebugBVUpdater::FileEntity(u64 id) { FileEntityAfter<void>(id); }

void DebugBVUpdater::Update() {
  if (m_Tree == nullptr) return;
  if (drawLevel >= -2) {
    Vantor::lineBatcher.target = 1;  // the editor set
    // Drawing comes before the walk below, so the boxes show the tree as it stood before this
    // frame's moves were filed.
    m_Tree->Draw(m_Tree->root, 0, drawLevel,
                 [this](const Core::Math::Vec3& mx, const Core::Math::Vec3& mn, const Color4& c) { AddBox(mx, mn, c); });
  }
  if (m_World == nullptr) return;
  MeshQuery* query = m_World->entityManager.GetQuery<MeshQuery>();
  if (query == nullptr) return;
  DATManager& tree = *m_Tree;
  // The rows are walked one after another, not in a parallel pass, because each of them may change
  // the one shared tree.
  query->ForEach([&tree](const Zolt::Entity& entity, Transform& transform, const MeshRenderer& renderer) {
    if (!renderer.IsActive) {
      // This repeats every frame while the renderer is inactive, so Remove is also called for
      // entities that are already out of the tree.
      tree.Remove(tree.GUIDToInternal(entity.id));
      return;
    }
    // An entity boxed before its model had loaded is boxed again until the model's bounds count.
    const bool waiting = !tree.provisional.empty() && tree.IsProvisional(entity.id);
    // Unmoved, unchanged meshes skip the matrix and tree work. Both flags are only read here, not
    // cleared, so the walk has to run while they are still set.
    if (transform.ChangedThisFrame == 0 && !renderer.dirty && !waiting) return;
    const EntityMesh mesh = MeshOf(transform, renderer);
    tree.UpdateEntity(entity.id, &mesh);
  });
}

void DebugBVUpdater::OnScenePicking(const Editor::ScenePicking& request) {
  // Id 0 means the ray hit nothing, which is also the result without a tree; the request then
  // clears the selection, whatever its flag says.
  const u64 hit = m_Tree != nullptr ? m_Tree->RayCast(request.origin, request.direction) : 0;
  if (hit != 0) {
    Core::Event::Publish(SelectEntityEvent{hit, request.flag != 0, false});
    return;
  }
  if (m_World == nullptr) return;
  SelectedQuery* selected = m_World->entityManager.GetQuery<SelectedQuery>();
  if (selected == nullptr) return;
  // The ids are collected first because removing a component changes the storage that ForEach is
  // walking.
  std::vector<u64> ids;
  selected->ForEach([&ids](const Zolt::Entity& entity) { ids.push_back(entity.id); });
  for (const u64 id : ids) Zolt::World::RemoveComponent<Tag_Selected>(m_World, id);
}

void DebugBVUpdater::OnDrawBV(const DrawBV& request) {
  // Level -3 asks for one entity's box, drawn once, and leaves drawLevel alone. Other levels are
  // kept: 2 makes Update draw every frame, while -4 is below its limit and stops the drawing.
  if (request.level != -3) {
    drawLevel = request.level;
    return;
  }
  if (m_Tree == nullptr) return;
  // Both lookups may fail, for an entity the tree does not know or one without a leaf, and then
  // nothing is drawn.
  const auto found = m_Tree->idsByGuid.find(Core::GUID(request.entity));
  const DATNode* leaf = found != m_Tree->idsByGuid.end() ? m_Tree->FindLeaf(found->second) : nullptr;
  if (leaf == nullptr) return;
  // A leaf with centre (1, 2, 3) and half extents (1, 1, 1) gives the corners (2, 3, 4) and (0, 1,
  // 2).
  AddBox(leaf->centre + leaf->halfExtents, leaf->centre - leaf->halfExtents, m_Tree->debugColour);
}

void DebugBVUpdater::AddBox(const Core::Math::Vec3& maxCorner, const Core::Math::Vec3& minCorner,
                            const Color4& colour) {
  // The line batcher is shared, so the width is set again for each box. The identity matrix leaves
  // the corners as they are, since the tree is built from world matrices.
  Vantor::lineBatcher.lineWidth = 2;
  Vantor::lineBatcher.AddBox(Core::Math::Mat4x4::Identity(), maxCorner, minCorner, colour);
}

}  // namespace Quor
