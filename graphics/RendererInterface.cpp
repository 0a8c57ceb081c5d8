// Geometry instance operations and the camera, framebuffer and light table lookups.
#include "graphics/RendererInterface.h"

#include <algorithm>
#include <memory>

#include "core/GUID.h"
#include "core/Log.h"
#include "graphics/RendererState.h"

namespace Vantor {
namespace {

// The instance of `id`, or null.
GeometryInstance* FindInstance(u64 id) {
  // A find rather than operator[], so asking for an unknown id adds no empty entry to the map.
  const auto found = geometryInstances.find(id);
  return found == geometryInstances.end() ? nullptr : found->second.get();
}

}  // namespace

GeometryInstance* GetGeometryInstance(u64 id) { return FindInstance(id); }

u64 CreateGeometryInstance(const GeometryInstance& description, u64 id) {
  if (id == 0) {
    Core::Log::App()->warn("Invalid entity id given");
    return 0;
  }
  // The instance gets its own copy, so later changes to the caller's description don't reach it;
  // the packets it lists are shared, not copied.
  auto instance = std::make_shared<GeometryInstance>(description);
  instance->instanceData.push_back(InstanceData{});
  const auto [entry, inserted] = geometryInstances.emplace(id, std::move(instance));
  (void)inserted;  // an existing instance stays; it is filed again below
  // For an id already in use emplace returns the entry that was there, so the alpha comes from the
  // kept instance; the description only stands in for an empty pointer.
  const RenderInfo& info = entry->second ? entry->second->renderInfo : description.renderInfo;
  if (description.renderInfo.isUI) {
    uiBatch.AddUI(id);
  } else {
    // Alpha 0.5 is filed as transparent, 0.995 as opaque until the refresh files it again.
    dynamicBatch.Add(id, info.color.a <= 0.99f);
  }
  return id;
}

// Nothing records which batch holds the id, so all three are asked to drop it. A pointer from
// GetGeometryInstance must not be used after this.
void RemoveGeometryInstance(u64 id) {
  dynamicBatch.Remove(id);
  staticBatch.Remove(id);
  uiBatch.Remove(id);
  geometryInstances.erase(id);
}

void SetInstanceTransform(u64 id, const Core::Math::Mat4x4& world, const Core::Math::Mat4x4& offset) {
  GeometryInstance* instance = FindInstance(id);
  if (instance == nullptr) return;
  // The offset acts first, in the entity's own space, then the world matrix. A translation of 5
  // along x sits in element 3 of the product and in element 12 once transposed.
  instance->renderInfo.modelMatrix = Core::Math::Transposed(world * offset);
}

void SetInstancePackets(u64 id, const std::vector<u32>& slots) {
  GeometryInstance* instance = FindInstance(id);
  if (instance == nullptr) return;
  std::vector<std::shared_ptr<GeometryPacket>>& packets = instance->packets;
  auto inSlots = [&](const std::shared_ptr<GeometryPacket>& packet) {
    return std::any_of(slots.begin(), slots.end(), [&](u32 slot) {
      return slot < geometryPackets.size() && geometryPackets[slot] == packet;
    });
  };
  // Packets are compared by pointer, so a slot given a new packet object since the last call no
  // longer matches and the list is rebuilt. An out-of-range slot also forces a rebuild: {2, 5000}
  // with 1000 slots stores one packet, and 1 differs from 2.
  if (packets.size() == slots.size() && std::all_of(packets.begin(), packets.end(), inSlots)) return;
  packets.clear();
  for (const u32 slot : slots) {
    if (slot < geometryPackets.size()) packets.push_back(geometryPackets[slot]);
  }
}

void SetInstanceTextures(u64 id, const TextureSet& set) {
  if (GeometryInstance* instance = FindInstance(id)) instance->renderInfo.textures = set;
}

void SetInstanceMaterial(u64 id, f32 roughness, f32 metallic, f32 ao) {
  GeometryInstance* instance = FindInstance(id);
  if (instance == nullptr) return;
  instance->renderInfo.roughness = roughness;
  instance->renderInfo.metallic = metallic;
  instance->renderInfo.ao = ao;
}

void Transpose4x4(Core::Math::Mat4x4& matrix) { matrix = Core::Math::Transposed(matrix); }

u64 AddCamera(const RenderCamera& record, u64 id) {
  if (id == 0) {
    Core::GUID guid;
    guid.Generate();
    id = guid.num;
    // 0 means "no camera" to callers, so a generated id of 0 is refused before anything is stored.
    if (id == 0) return 0;
  }
  cameras[id] = record;
  return id;
}

RenderCamera* GetCamera(u64 id) {
  const auto found = cameras.find(id);
  // The pointer survives cameras being added, since unordered_map keeps its elements in place on a
  // rehash, but ends when this camera is removed.
  return found == cameras.end() ? nullptr : &found->second;
}

void RemoveCamera(u64 id) {
  cameras.erase(id);
  for (auto& [frameBufferId, list] : frameBufferCameras) {
    (void)frameBufferId;
    // Removing the front camera promotes the next one: {7, 9} without 7 leaves 9 as the view's
    // main camera.
    const auto found = std::find(list.begin(), list.end(), id);
    if (found != list.end()) list.erase(found);
  }
}

u64 GetFrameBufferCamera(i32 frameBufferId) {
  if (frameBuffers.count(frameBufferId) == 0) return 0;
  const auto found = frameBufferCameras.find(frameBufferId);
  if (found == frameBufferCameras.end() || found->second.empty()) return 0;
  return found->second.front();
}

void AttachFrameBufferCamera(i32 frameBufferId, u64 camera, bool replaceFirst) {
  if (frameBuffers.count(frameBufferId) == 0) return;
  const auto found = frameBufferCameras.find(frameBufferId);
  if (found == frameBufferCameras.end()) return;
  std::vector<u64>& list = found->second;
  if (replaceFirst) {
    // The id is not checked against the camera table, so a later GetCamera on it may give null.
    // With camera 4, {7, 9} becomes {4, 9} here and {7, 9, 4} in the other branch.
    if (!list.empty()) list.front() = camera;
  } else if (std::find(list.begin(), list.end(), camera) == list.end()) {
    list.push_back(camera);
  }
}

RenderLight* GetLight(u64 id) {
  const auto found = lights.find(id);
  return found == lights.end() ? nullptr : &found->second;
}

void SetLightEnabled(u64 id, bool enabled) {
  if (RenderLight* light = GetLight(id)) light->enabled = enabled ? 1 : 0;
}

TextInstance* GetTextInstance(u64 id) {
  const auto found = textInstances.find(id);
  return found != textInstances.end() ? &found->second : nullptr;
}

// try_emplace leaves an existing record untouched, so calling this twice keeps the text already
// set.
TextInstance* AddTextInstance(u64 id) { return &textInstances.try_emplace(id).first->second; }

void RemoveTextInstance(u64 id) { textInstances.erase(id); }

void DrawWireBox(const Core::Math::Mat4x4& matrix, const Core::Math::Vec3 (&c)[8]) {
  const Color4 green{0.0f, 1.0f, 0.0f, 1.0f};
  // The width is set on the shared batcher and not put back afterwards.
  lineBatcher.lineWidth = 2;
  // The modulo closes each face: at i = 3 corner 3 joins corner 0, and below corner 7 joins corner
  // 4.
  for (int i = 0; i < 4; ++i) lineBatcher.AddLine(matrix, c[i], c[(i + 1) % 4], green);
  for (int i = 0; i < 4; ++i) lineBatcher.AddLine(matrix, c[4 + i], c[4 + (i + 1) % 4], green);
  for (int i = 0; i < 4; ++i) lineBatcher.AddLine(matrix, c[i], c[i + 4], green);
}

void DrawWireCone(const Core::Math::Mat4x4& matrix, const Core::Math::Vec3& centre, f32 radius, f32 height, const Color4* colour) {
  // An alpha of -1 is no real colour; it marks "none given" and selects the colour cycle.
  const Color4 c = colour != nullptr ? *colour : Color4{0.0f, 0.0f, 0.0f, -1.0f};
  lineBatcher.lineWidth = 2;
  lineBatcher.AddCircle(matrix, centre, radius, c);
  // The apex is placed before `matrix` applies, so height runs along the shape's own y axis; a
  // negative height points the cone down.
  const Core::Math::Vec3 apex = centre + Core::Math::Vec3{0.0f, height, 0.0f};
  lineBatcher.AddLine(matrix, apex, centre + Core::Math::Vec3{radius, 0.0f, 0.0f}, c);
  lineBatcher.AddLine(matrix, apex, centre + Core::Math::Vec3{-radius, 0.0f, 0.0f}, c);
  lineBatcher.AddLine(matrix, apex, centre + Core::Math::Vec3{0.0f, 0.0f, radius}, c);
  lineBatcher.AddLine(matrix, apex, centre + Core::Math::Vec3{0.0f, 0.0f, -radius}, c);
}

}  // namespace Vantor
