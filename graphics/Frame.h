// The renderer's frame: Vantor::RenderFrame draws one frame of the active scene as a deferred
// pipeline, and the drawing of one geometry instance that its passes share.
//
// A frame, in order: the batches are refreshed; the directional shadow map is drawn
// (DirShadow.h); while the editor is shown the editor view (framebuffer 1) gets its geometry,
// light and forward passes (LightPasses.h); the game view (framebuffer 0) always gets them; then
// the screen-space UI and the flat-drawing pass go over the game view; while the editor is
// hidden the game view is copied into the window, centred between black bars; the debug lines
// are reset. The render system calls it once per frame after submitting every entity; the editor
// draws its windows over the result and the buffer-swap system presents it.
//
// Each view has a G-buffer at the configured size, made on its first use and kept for the run:
// position (RGBA32F), normal (RGBA16F), diffuse (RGBA8), PBR factors (RGBA16F) and flags
// (RGBA16F), with a depth renderbuffer of the view framebuffers' own depth format (D24S8) so that
// the forward pass can copy its depth into the view on every driver. Blending stays on while the
// G-buffer is drawn, so the geometry shader writes an alpha of 1 into every attachment.
//
// The shadow, geometry and forward passes draw the instances that can share a draw in groups, one
// instanced call per packet and material state with the per-instance values in the records
// (InstanceGroups.h); skinned instances, instances that edit their texture coordinates, and every
// instance while Vantor::groupedDrawing is off are drawn on their own as below, with the same
// picture either way.
//
// Uniforms are set through the locations cached at start-up (ShaderUniforms.h); a location of -1
// is skipped. Nothing in the frame reports GL errors. Without a current renderer context the
// frame does nothing. Main thread only.
#pragma once
#include <array>
#include <memory>
#include <vector>

#include "core/Math.h"
#include "core/Types.h"
#include "graphics/FrameBuffer.h"
#include "graphics/GeometryBatch.h"
#include "graphics/GeometryInstance.h"
#include "graphics/GeometryPacket.h"
#include "graphics/InstanceGroups.h"
#include "graphics/LightsCameras.h"
#include "graphics/RendererState.h"
#include "graphics/ShaderUniforms.h"

namespace Vantor {

// Milliseconds spent in each step of one frame. Filled only when asked for: the frame then waits
// for the GPU (glFinish) after every step, so the figures include the drawing itself.
struct FrameTimings {
  f64 refresh = 0.0;         // batch refresh
  f64 shadow = 0.0;          // directional shadow pass
  f64 editorGeometry = 0.0;  // editor view passes (0 while the editor is hidden)
  f64 editorLight = 0.0;
  f64 editorForward = 0.0;
  f64 gameGeometry = 0.0;    // game view passes
  f64 gameLight = 0.0;
  f64 gameForward = 0.0;
  f64 ui = 0.0;              // UI pass
  f64 flat = 0.0;            // flat-drawing pass
  f64 copy = 0.0;            // letter-boxed copy into the window (0 while the editor is shown)
  f64 total = 0.0;           // the whole frame
};

// One frame, as described above. `editorShown` is the engine's live editor-shown flag (Config
// "Editor"): it decides whether the editor view is drawn and whether the game view is copied
// into the window. With `timings`, each step's time is measured into it.
void RenderFrame(bool editorShown, FrameTimings* timings = nullptr);

// Draws the full-screen quad (four vertices of position and texture coordinates, a triangle
// strip), building it on the first call; leaves no vertex array bound.
void DrawScreenQuad();

// The opaque instances of `batch` into the G-buffer of view `frameBufferId`, once per active
// camera of the view: the G-buffer is made on first use, bound and cleared; each camera's view
// and projection are set and its transparent list sorted; each active opaque instance not
// outside the camera's frustum is drawn with its material, in groups by packet and material
// state where it can be (InstanceGroups.h). The cameras' change flags are cleared.
void GeometryPass(i32 frameBufferId, DynamicBatching& batch, GBuffer& gBuffer);
// Text and the UI batch over the game view, for each active camera of framebuffer 0, in the
// camera's UI view and projection, lowest z first.
void UIPass();
// The flat-drawing program over the game view for each of its active cameras: the view's colour
// (read texel by texel after a texture barrier, so each pixel reads only what it overwrites)
// with the flat texture (Vantor::flatTexture, which nothing assigns) added. Ends with depth test
// on.
void FlatDrawingPass();

// Framebuffer `id` of Vantor::frameBuffers, or null when it is missing (or listed without GL
// objects).
std::shared_ptr<FrameBuffer> FindFrameBuffer(i32 id);
// A copy of framebuffer `id`'s camera list (empty when it has none): the passes walk a copy.
std::vector<u64> FrameBufferCameraList(i32 id);

// Makes `gBuffer` (nothing when made already) at the configured size.
void MakeGBuffer(GBuffer& gBuffer);

// The view of `camera` rebuilt from its eye and target (stored as its view), and the instance's
// model-view matrix = view x model matrix x root transform (stored in the instance).
void UpdateModelView(RenderCamera& camera, GeometryInstance& instance);
// The matrix sent as an instance's model matrix: its model matrix times its root transform
// (column-major; the root transform applies first); the identity for an instance whose records
// are world matrices (RenderInfo::worldInstances), so the shaders place it by its records alone.
Core::Math::Mat4x4 InstanceModelMatrix(const RenderInfo& info);

// Locations of the material uniforms of a program (geometry or forward pass).
struct MaterialLocations {
  i32 modeColor = -1;        // int: 0 colour, 1 normals, 2 textured
  i32 texDiffuse = -1;       // samplers, units 0 .. 4
  i32 texNormal = -1;
  i32 texMetallic = -1;
  i32 texRoughness = -1;
  i32 texAo = -1;
  i32 normalMappingOn = -1;  // int flags: the map is bound
  i32 metallicOn = -1;
  i32 roughnessOn = -1;
  i32 aoOn = -1;
};
MaterialLocations MaterialLocationsOf(const GeometryPassUniforms& u);
MaterialLocations MaterialLocationsOf(const ForwardPassUniforms& u);

// "modeColor": 1 for render mode NORMAL; 0 for an instance without any map or in WIREFRAME;
// else 2, with each map the instance has bound on its unit (diffuse 0 .. ao 4) with the wrap mode
// of its texture parameter, its sampler set to that unit, and the four map flags set.
void SetMaterialUniforms(const MaterialLocations& at, const RenderInfo& info);
// The final matrix of each bone below both the skeleton's bone count and the number of bone
// locations, to "allBones[i]"; "hasBones" = 1 when the skeleton has bones, else 0. A bone whose
// matrix the current program already holds from an earlier call is not sent again, nor is an
// unchanged "hasBones" (Vantor::sentBones).
void SetBoneUniforms(const std::vector<i32>& allBones, i32 hasBones, const RenderInfo& info);
// "hasBones" = `value` on the current program, unless it holds that value already.
void SetHasBones(i32 hasBones, i32 value);

// The material uniforms a pass last set for a group, so that the groups after it with the same
// material state (GroupMaterial) send nothing; an instance drawn on its own always sets them.
class MaterialCache {
public:
  // SetMaterialUniforms(at, info), skipped for a group (`single` false) whose material state
  // equals the group's before it.
  void Set(const MaterialLocations& at, const RenderInfo& info, bool single);

private:
  GroupMaterial m_Material;  // the state last set for a group
  bool m_Valid = false;      // m_Material holds what the program's uniforms hold
};

// The texture coordinates `packet` is drawn with for `instance`: when the packet's vertex count
// is a multiple of 4 and the instance edits its coordinates, an edited copy (each quad spans
// min UV .. max UV) is queued for upload; otherwise, when the vertex buffer holds an edited copy,
// the packet's own vertices are written back, so a shared mesh is restored before an instance
// that does not edit it.
void ApplyUVEdit(GeometryPacket& packet, const GeometryInstance& instance);
// Draws every drawable packet of `instance` in order with the current program and its uniforms:
// the instance's records queued and uploaded (after ApplyUVEdit), one instanced draw each
// (triangle edges only for WIREFRAME).
void DrawGeometryInstance(const GeometryInstance& instance);

}  // namespace Vantor
