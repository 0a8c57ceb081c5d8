// The render system: geometry instances of the mesh-renderer entities, model packets, and the
// call of the renderer's frame.
#include "graphics/RenderSystem.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/Event.h"
#include "core/Scheduler.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "graphics/Frame.h"
#include "graphics/GeometryInstance.h"
#include "graphics/GeometryPacket.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "graphics/Texture.h"
#include "resources/Model.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"
#include "scene/Transform.h"

namespace Quor {
namespace {

using Core::Math::Mat4x4;
using RenderQuery = Zolt::Query<Zolt::Components<const Zolt::Entity, Transform, MeshRenderer>, Zolt::Tags<>,
                                Zolt::StandardExclusions>;

// The instance of `id`, or null.
Vantor::GeometryInstance* FindInstance(u64 id) {
  // Looks up with find, so asking about an unknown id adds no entry to the map; an entry holding a
  // null pointer reads the same as a missing one.
  const auto found = Vantor::geometryInstances.find(id);
  return found == Vantor::geometryInstances.end() ? nullptr : found->second.get();
}

// Whether a resource's data may be read on the main thread: loaded, and no load or unload task
// of it queued or running (only the main thread queues unloads, so none starts meanwhile).
bool IsReady(const Resource& resource) { return resource.loaded && !resource.pending; }

// The renderer's description of a texture map: the loaded texture's pixels named by its file's
// path; empty while the map's texture is not there or not loaded.
Vantor::TextureDesc DescribeMap(const ResourceHandle& map) {
  Vantor::TextureDesc desc;
  const std::shared_ptr<Texture> texture = map.Get<Texture>();
  if (!texture || !IsReady(*texture)) return desc;
  desc.width = texture->width;
  desc.height = texture->height;
  desc.channels = texture->channels;
  // The description borrows the texture's pixel storage instead of copying it, so it has to be
  // used before that texture is unloaded or its pixels change.
  desc.pixels = texture->pixels.empty() ? nullptr : texture->pixels.data();
  desc.name = texture->path;
  return desc;
}

// Whether the map's handle refers to a texture resource while its slot of the set is empty.
bool MissingMap(const ResourceHandle& map, i32 slot) { return map.Get<Texture>() != nullptr && slot == -1; }

}  // namespace

RenderSystem::RenderSystem(RenderSystemsLink link) : m_Link(std::move(link)) {}

// Adding the tag hides and removing it shows. The show handler keeps the tag's type because the
// removal event arrives while the entity still carries the tag, and OnShown must leave that one
// out of its check.
template <typename Tag>
void RenderSystem::SubscribeTag() {
  m_WorldSubscriptions.Add<Zolt::ComponentAdded<Tag>>(&HandleHidden<Tag>, this);
  m_WorldSubscriptions.Add<Zolt::ComponentRemoved<Tag>>(&HandleShown<Tag>, this);
}

void RenderSystem::Init() {
  // Each list is filled only while empty, so a second Init subscribes nothing twice. After a
  // Shutdown, only the world handlers are added again, because the play handlers were kept.
  if (m_PlaySubscriptions.Empty()) {
    m_PlaySubscriptions.Add<PlayInit>(&HandlePlayInit, this);
    m_PlaySubscriptions.Add<StopInit>(&HandleStopInit, this);
  }
  if (m_WorldSubscriptions.Empty()) {
    m_WorldSubscriptions.Add<Zolt::EntityCreated>(&HandleEntityCreated, this);
    m_WorldSubscriptions.Add<Zolt::EntityDestroyed>(&HandleEntityDestroyed, this);
    m_WorldSubscriptions.Add<Zolt::ComponentAdded<MeshRenderer>>(&HandleAdded, this);
    m_WorldSubscriptions.Add<Zolt::ComponentRemoved<MeshRenderer>>(&HandleRemoved, this);
    SubscribeTag<Zolt::Disabled>();
    SubscribeTag<Zolt::MasterPrefab>();
    SubscribeTag<Zolt::MasterPrefabChild>();
  }
  // Submit uses a built-in mesh's enum value directly as its packet slot, so these slots must be
  // filled before the first frame is submitted.
  Vantor::CreateBuiltInMeshes();
}

void RenderSystem::Shutdown() { m_WorldSubscriptions.Clear(); }

std::vector<u64> RenderSystem::ReleaseUnloadedModels() {
  std::vector<u64> released;
  const ResourceManager* manager = ResourceManager::Active();
  for (auto entry = modelPackets.begin(); entry != modelPackets.end();) {
    // Without an active resource manager no model can be found, so every entry is released.
    const std::shared_ptr<Resource> model = manager != nullptr ? manager->FindResource(entry->first) : nullptr;
    if (model && model->loaded) {
      ++entry;
      continue;
    }
    Vantor::ReleasePackets(entry->second);
    // The GUID is saved before the erase destroys the entry. The erase returns the next entry,
    // which is why only the branch that keeps a model advances the iterator.
    released.push_back(entry->first);
    entry = modelPackets.erase(entry);
  }
  return released;
}

void RenderSystem::Update() {
  Zolt::World* world = m_Link.world;
  if (world != nullptr) {
    // Runs before the walk so that the same pass can mark the entities showing a released model
    // dirty; Submit then replaces their old slot numbers before the frame is drawn.
    const std::vector<u64> released = ReleaseUnloadedModels();
    if (RenderQuery* query = world->entityManager.GetQuery<RenderQuery>()) {
      query->ForEach([&](const Zolt::Entity& entity, Transform& transform, MeshRenderer& renderer) {
        // An entity showing a model whose packets were just given back fetches them again once
        // the model is loaded again.
        if (!released.empty() && renderer.Mesh == VT::MeshID::CUSTOM_MODEL &&
            std::find(released.begin(), released.end(), renderer.Model.GetGUID()) != released.end()) {
          renderer.dirty = true;
        }
        Submit(entity.id, transform, renderer);
      });
    }
  }
  // Stands outside the world check, so a frame is drawn even when there is no world to submit.
  Vantor::RenderFrame(m_Link.EditorShown());
}

bool RenderSystem::HasGeometryInstance(u64 id) const { return FindInstance(id) != nullptr; }

void RenderSystem::Submit(u64 id, Transform& transform, MeshRenderer& renderer) {
  Vantor::GeometryInstance* instance = FindInstance(id);
  // Returning here leaves the dirty flag as it was, so the settings are still copied once an
  // instance exists.
  if (instance == nullptr) return;
  Vantor::SetInstanceTransform(id, transform.GetWorldMatrix(), Mat4x4::Identity());
  if (!renderer.dirty) return;

  Vantor::RenderInfo& info = instance->renderInfo;
  info.hasShadow = renderer.HasShadow;
  // Overwrites the inactive state a hiding tag gives. That holds only because the query in Update
  // leaves tagged entities out; a direct caller must not pass one.
  info.active = renderer.IsActive;
  info.ignoreLight = renderer.ignoreLight;
  info.isUI = renderer.IsUI;
  info.reverseNormals = renderer.ReverseNormals;
  info.emissiveIntensity = renderer.EmissiveIntensity;
  info.renderMode = renderer.RenderMode;
  info.color = renderer.Color;
  // The next refresh files the instance again by its (maybe new) alpha.
  for (Vantor::GeometryBatch* batch :
       {static_cast<Vantor::GeometryBatch*>(&Vantor::dynamicBatch), static_cast<Vantor::GeometryBatch*>(&Vantor::staticBatch),
        static_cast<Vantor::GeometryBatch*>(&Vantor::uiBatch)}) {
    // Only the first batch that contains the id is marked. An instance not yet filed in a batch
    // marks none.
    if (batch->Contains(id)) {
      batch->dirty = true;
      break;
    }
  }
  Vantor::SetInstanceMaterial(id, renderer.Roughness, renderer.Metallic, renderer.Ao);
  info.editUV = renderer.EditUV;
  info.minUV = renderer.minUV;
  info.maxUV = renderer.maxUV;
  info.flipX = renderer.FlipX;
  info.flipY = renderer.FlipY;
  info.texParam = renderer.TexParam;

  // Emptied first so that switching from a model to a built-in mesh leaves no old bones behind;
  // they are rebuilt below only from a model that is ready.
  info.skeleton.bones.clear();

  std::vector<u32> slots;
  bool modelMissing = false;
  const i32 mesh = static_cast<i32>(renderer.Mesh);
  if (renderer.Mesh == VT::MeshID::CUSTOM_MODEL) {
    const std::shared_ptr<Model> model = renderer.Model.Get<Model>();
    // A handle without a live model leaves the slot list empty and does not keep the renderer
    // dirty, unlike a model that is still loading.
    if (model) {
      const bool ready = IsReady(*model);
      const u64 guid = renderer.Model.GetGUID();
      const auto entry = modelPackets.find(guid);
      if (entry != modelPackets.end()) {
        // Entities showing the same model share its packets: the first one uploads the meshes and
        // the others find the slots under the model's GUID.
        slots = entry->second;
      } else if (ready) {
        slots = Vantor::RegisterModelPackets(model->BuildRenderMeshes());
        modelPackets.emplace(guid, slots);
      } else {
        // Not loaded yet: stay dirty, so the model appears once its load finishes.
        modelMissing = true;
      }
      if (ready) {
        model->BuildSkeleton(info.skeleton);
        info.rootTransform = model->GetRootNodeTransform();
      }
    }
  } else if (mesh >= static_cast<i32>(VT::MeshID::NONE) && mesh <= static_cast<i32>(VT::MeshID::TORUS)) {
    // CUBE (2) gives slot 2. A value outside the enumerators, such as 9 or -1, matches neither
    // branch and leaves the list empty.
    slots.push_back(static_cast<u32>(mesh));
  }
  // Called with an empty list too, so the instance does not keep the slots of the mesh it showed
  // before.
  Vantor::SetInstancePackets(id, slots);

  const Vantor::TextureSet set =
      Vantor::MakeTextureSet(DescribeMap(renderer.DiffuseMap), DescribeMap(renderer.NormalMap),
                             DescribeMap(renderer.MetallicMap), DescribeMap(renderer.RoughnessMap),
                             DescribeMap(renderer.AoMap));
  Vantor::SetInstanceTextures(id, set);

  // For example, while a diffuse texture is loading, DescribeMap returns an empty description; if
  // set.diffuse is then -1, the flag stays set and the next frame tries again. A map that refers
  // to no texture does not hold the flag.
  renderer.dirty = modelMissing || MissingMap(renderer.DiffuseMap, set.diffuse) ||
                   MissingMap(renderer.NormalMap, set.normal) || MissingMap(renderer.MetallicMap, set.metallic) ||
                   MissingMap(renderer.RoughnessMap, set.roughness) || MissingMap(renderer.AoMap, set.ao);
}

void RenderSystem::OnPlayInit() { Vantor::pointShadowTargets.targets.clear(); }

void RenderSystem::OnStopInit() {
  // The batches are searched by entity id, so they are emptied together with the map and name no
  // instance that is gone. Model packets stay; Update releases them once their models are
  // unloaded.
  Vantor::geometryInstances.clear();
  Vantor::dynamicBatch.Clear();
  Vantor::staticBatch.Clear();
  Vantor::uiBatch.Clear();
}

void RenderSystem::OnMeshRendererAdded(u64 id) {
  if (!Core::CheckMainThread("Quor::RenderSystem::OnMeshRendererAdded")) return;
  Zolt::World* world = m_Link.world;
  if (world == nullptr) return;
  MeshRenderer* renderer = Zolt::World::GetComponent<MeshRenderer>(world, id);
  if (renderer == nullptr) return;
  // Entity creation and component addition both lead here, so an instance may already exist for
  // this id; it is removed before the new one is made.
  Vantor::RemoveGeometryInstance(id);
  Vantor::GeometryInstance description;
  description.renderInfo.packetIndices = {static_cast<u32>(renderer->Mesh)};
  // Only the tags decide at this point. The renderer's own IsActive is applied by the first
  // Submit, which a tagged entity does not get from Update.
  description.renderInfo.active = !CarriesHidingTag(world, id);
  Vantor::CreateGeometryInstance(description, id);
  // The new instance knows only its mesh value and active flag, so the next Submit has to copy
  // everything else.
  renderer->dirty = true;
  // Placed right away because a hidden entity is outside the query and would otherwise have no
  // matrix from its Transform.
  if (Transform* transform = Zolt::World::GetComponent<Transform>(world, id)) {
    Vantor::SetInstanceTransform(id, transform->GetWorldMatrix(), Mat4x4::Identity());
  }
}

void RenderSystem::OnMeshRendererRemoved(u64 id) {
  if (!Core::CheckMainThread("Quor::RenderSystem::OnMeshRendererRemoved")) return;
  // The check is needed because entity destruction is announced for entities without a
  // MeshRenderer too, and an earlier component removal may already have taken the instance.
  if (HasGeometryInstance(id)) Vantor::RemoveGeometryInstance(id);
}

void RenderSystem::OnHidden(u64 id) {
  if (!Core::CheckMainThread("Quor::RenderSystem::OnHidden")) return;
  // The renderer's IsActive is left untouched, so OnShown can restore the user's setting later.
  if (Vantor::GeometryInstance* instance = FindInstance(id)) instance->renderInfo.active = false;
}

template <typename Tag>
void RenderSystem::OnShown(u64 id) {
  if (!Core::CheckMainThread("Quor::RenderSystem::OnShown")) return;
  Vantor::GeometryInstance* instance = FindInstance(id);
  if (instance == nullptr || m_Link.world == nullptr) return;
  const MeshRenderer* renderer = Zolt::World::GetComponent<MeshRenderer>(m_Link.world, id);
  if (renderer == nullptr) return;
  // With Disabled and MasterPrefab both present, removing Disabled skips that tag but still finds
  // MasterPrefab, so the instance stays inactive; removing MasterPrefab afterwards lets IsActive
  // decide.
  instance->renderInfo.active = renderer->IsActive && !CarriesHidingTag<Tag>(m_Link.world, id);
}

// The static handlers get back the pointer given at subscription, so the system must stay alive
// for as long as it is subscribed.
bool RenderSystem::HandlePlayInit(void* self, PlayInit) {
  static_cast<RenderSystem*>(self)->OnPlayInit();
  return false;
}

bool RenderSystem::HandleStopInit(void* self, StopInit) {
  static_cast<RenderSystem*>(self)->OnStopInit();
  return false;
}

// Runs for every created entity; OnMeshRendererAdded returns early when the entity has no
// MeshRenderer.
bool RenderSystem::HandleEntityCreated(void* self, Zolt::EntityCreated event) {
  static_cast<RenderSystem*>(self)->OnMeshRendererAdded(event.entity);
  return false;
}

bool RenderSystem::HandleEntityDestroyed(void* self, Zolt::EntityDestroyed event) {
  static_cast<RenderSystem*>(self)->OnMeshRendererRemoved(event.entity);
  return false;
}

bool RenderSystem::HandleAdded(void* self, Zolt::ComponentAdded<MeshRenderer> event) {
  static_cast<RenderSystem*>(self)->OnMeshRendererAdded(event.entity);
  return false;
}

bool RenderSystem::HandleRemoved(void* self, Zolt::ComponentRemoved<MeshRenderer> event) {
  static_cast<RenderSystem*>(self)->OnMeshRendererRemoved(event.entity);
  return false;
}

template <typename Tag>
bool RenderSystem::HandleHidden(void* self, Zolt::ComponentAdded<Tag> event) {
  static_cast<RenderSystem*>(self)->OnHidden(event.entity);
  return false;
}

template <typename Tag>
bool RenderSystem::HandleShown(void* self, Zolt::ComponentRemoved<Tag> event) {
  static_cast<RenderSystem*>(self)->OnShown<Tag>(event.entity);
  return false;
}

// The template's body is in this source file, so code elsewhere can link only against the tags
// instantiated here. A further hiding tag needs a line here, a SubscribeTag call in Init and a
// term in CarriesHidingTag.
template void RenderSystem::OnShown<Zolt::Disabled>(u64 id);
template void RenderSystem::OnShown<Zolt::MasterPrefab>(u64 id);
template void RenderSystem::OnShown<Zolt::MasterPrefabChild>(u64 id);

}  // namespace Quor
