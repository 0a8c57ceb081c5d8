// The operations the engine's systems call on the renderer's tables: geometry instances (create,
// remove, transform, packets, textures, material), the lookups on the camera, framebuffer and
// light tables, and the text records. There is no renderer object; these are free functions on
// the globals of RendererState.h.
//
// An instance lives from CreateGeometryInstance to RemoveGeometryInstance, or until the whole map
// is cleared when play stops. It is drawn once its owner has set its packets. Every setter and
// lookup ignores an id without an instance (or without a camera or light record) and returns
// null or 0 where it returns something.
//
// The tables take no lock: they are changed only on the main thread. The fields of existing
// instances and camera and light records are also written from the jobs of the animation,
// particle, camera and light systems, each job touching only its own entities' records.
#pragma once
#include <vector>

#include "core/Math.h"
#include "core/Types.h"
#include "graphics/GeometryInstance.h"
#include "graphics/LightsCameras.h"
#include "graphics/TextRenderer.h"
#include "graphics/Texture.h"

namespace Vantor {

// Files a copy of `description` under `id`, with one instance record {identity, white} appended
// to its own records, into the UI batch (RenderInfo::isUI) or the dynamic batch (transparent
// when its alpha is 0.99 or less); the batch is marked dirty, so the next refresh files it again
// by alpha below 1. Returns id; 0 with the warning "Invalid entity id given" on "APP" for id 0.
// An id that already has an instance keeps it (the new one is dropped): rebuilders remove first.
u64 CreateGeometryInstance(const GeometryInstance& description, u64 id);
// Takes the instance out of the dynamic, static and UI batches and out of the map.
void RemoveGeometryInstance(u64 id);
// The instance of `id`, or null; valid until the instance is removed.
GeometryInstance* GetGeometryInstance(u64 id);
// RenderInfo::modelMatrix = the transpose of world x offset (engine row-major in, column-major
// stored: the translation lands in elements 12, 13 and 14).
void SetInstanceTransform(u64 id, const Core::Math::Mat4x4& world, const Core::Math::Mat4x4& offset);
// The instance draws the packets of `slots`, in order. The list is left as it is when it already
// holds exactly the packets of those slots, so re-applying the same slots costs nothing; slots
// out of range name no packet and are left out.
void SetInstancePackets(u64 id, const std::vector<u32>& slots);
// RenderInfo::textures = `set` (from Vantor::MakeTextureSet).
void SetInstanceTextures(u64 id, const TextureSet& set);
// The three material factors, stored as they are.
void SetInstanceMaterial(u64 id, f32 roughness, f32 metallic, f32 ao);
// Transposes a 4x4 matrix in place.
void Transpose4x4(Core::Math::Mat4x4& matrix);

// Stores `record` under `id` (replacing a record there); id 0 asks for a new GUID. Returns the
// id used, 0 when no id could be made and nothing was stored.
u64 AddCamera(const RenderCamera& record, u64 id);
// The camera's record, or null.
RenderCamera* GetCamera(u64 id);
// Drops the camera's record and its first place in every framebuffer's camera list.
void RemoveCamera(u64 id);
// The first camera of framebuffer `frameBufferId` (0 game view, 1 editor view): the main camera
// of that view; 0 when the framebuffer does not exist or has no camera.
u64 GetFrameBufferCamera(i32 frameBufferId);
// Puts `camera` on framebuffer `frameBufferId`'s list: with replaceFirst it takes the first
// place of a non-empty list (the previous first camera leaves it; an empty list stays empty),
// else it is appended unless listed already. Nothing for a framebuffer that does not exist.
void AttachFrameBufferCamera(i32 frameBufferId, u64 camera, bool replaceFirst);
// The light's record, or null.
RenderLight* GetLight(u64 id);
// Sets the light's enabled flag.
void SetLightEnabled(u64 id, bool enabled);

// The text record of entity `id` in Vantor::textInstances, or null.
TextInstance* GetTextInstance(u64 id);
// Files a default text record (active, empty text and font name, unit scale, white) under `id`
// unless it has one already; returns the entity's record.
TextInstance* AddTextInstance(u64 id);
// Erases the text record of `id`.
void RemoveTextInstance(u64 id);

// Debug shapes on Vantor::lineBatcher (line width 2, into the set its target names), transformed
// by `matrix`.
// The twelve edges of the hexahedron c0 .. c7 (c0-c3 one face in order, c4-c7 the opposite face,
// ck joined to ck+4) in green.
void DrawWireBox(const Core::Math::Mat4x4& matrix, const Core::Math::Vec3 (&corners)[8]);
// A cone: the circle of `radius` around `centre` in the x-z plane and four segments from the apex
// centre + (0, height, 0) to the circle's points on +-x and +-z; in `colour`, or the colour cycle
// when none is given.
void DrawWireCone(const Core::Math::Mat4x4& matrix, const Core::Math::Vec3& centre, f32 radius, f32 height,
                  const Color4* colour = nullptr);

}  // namespace Vantor
