// The Vantor renderer's state: namespace-level globals built at program start, filled by the
// renderer's start-up and the systems, and emptied by Vantor::RendererShutdown, which deletes
// every GL object while the context still exists. There is no renderer object.
//
// Framebuffer ids are fixed: 0 is the game view, 1 the editor view. The configured size (Config
// "Width" x "Height") is fixed at start-up and sizes the G-buffers and the directional shadow map
// for the whole run, whatever the window does.
//
// Everything here belongs to the main thread, which owns the OpenGL context.
//
// The geometry instances, the text records and the batches are not touched by the shutdown (they
// hold no GL objects); the packet slots are made fresh by it, their GL objects deleted, and the
// text renderer releases its fonts and buffers, the line batcher its buffers.
#pragma once
#include <array>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/Math.h"
#include "core/Types.h"
#include "graphics/FrameBuffer.h"
#include "graphics/GeometryBatch.h"
#include "graphics/GeometryInstance.h"
#include "graphics/GeometryPacket.h"
#include "graphics/InstanceGroups.h"
#include "graphics/LightsCameras.h"
#include "graphics/LineBatcher.h"
#include "graphics/OpenGLContext.h"
#include "graphics/ShaderLibrary.h"
#include "graphics/ShaderUniforms.h"
#include "graphics/TextRenderer.h"
#include "graphics/Texture.h"

namespace Vantor {

// A width and height in pixels.
struct PixelSize {
  i32 width = 0;   // pixels
  i32 height = 0;  // pixels

  bool operator==(const PixelSize& o) const { return width == o.width && height == o.height; }
  bool operator!=(const PixelSize& o) const { return !(*this == o); }
};

// One camera's fog; a missing fog id reads these defaults (off).
struct FogSettings {
  u8 on = 0;                               // 1 when the fog is drawn
  f32 maxDistance = 10.0f;                 // view distance of full fog
  f32 minDistance = 0.1f;                  // view distance where fog starts
  Color4 color = {0.5f, 0.5f, 0.5f, 1.0f};  // fog colour
};

// A view's G-buffer: framebuffer object, its five colour textures (position, normal, diffuse,
// PBR, data) and its depth renderbuffer; all 0 until the first frame makes it.
struct GBuffer {
  u32 fbo = 0;                                  // framebuffer object
  std::array<u32, 5> textures = {0, 0, 0, 0, 0};  // colour attachments 0 .. 4
  u32 depth = 0;                                // depth renderbuffer
};

// The directional shadow map: framebuffer object and depth texture, 0 until the first frame.
struct DirShadowMap {
  u32 fbo = 0;      // framebuffer object
  u32 texture = 0;  // depth texture
  i32 width = 0;    // size the texture was made at, 0 until made
  i32 height = 0;
};

// The full-screen quad: vertex array and vertex buffer, 0 until first drawn.
struct ScreenQuad {
  u32 vao = 0;  // vertex array
  u32 vbo = 0;  // vertex buffer
};

// Framebuffer ids of the two views.
inline constexpr i32 kGameViewFrameBuffer = 0;
inline constexpr i32 kEditorViewFrameBuffer = 1;

extern Color4 backgroundColor;                      // light pass "BG": (0.2, 0.2, 0.2, 1), never changed
extern std::shared_ptr<OpenGLContext> glContext;    // the window's context; empty before start-up
extern ShaderLibrary shaderLibrary;                 // programs by name, current-program cache
extern ShaderArraySizes shaderArraySizes;           // array sizes the sources declare
extern UniformLocations uniformLocations;           // cached uniform locations per program
extern std::unordered_map<u64, RenderCamera> cameras;  // camera entity id -> camera record
extern std::map<i32, TextureEntry> textureRegistry;  // registration key -> texture
extern i32 nextTextureKey;                          // next registration key, from 0, never reused
extern std::map<i32, std::shared_ptr<FrameBuffer>> frameBuffers;  // framebuffer id -> framebuffer
extern std::map<i32, std::vector<u64>> frameBufferCameras;        // framebuffer id -> camera ids, in order
extern std::map<u64, RenderLight> lights;           // light entity id -> light record; walked in ascending id order
extern std::unordered_map<u32, FogSettings> fogs;  // fog id -> fog; operator[] of a missing id gives the defaults
extern u32 nextFogId;                              // id of the next fog made for a camera
extern std::unordered_map<u64, i32> cameraFogs;    // camera entity id -> fog id (-1: no fog)
extern PacketSlots geometryPackets;                // the 1000 packet slots; 0 to 6 the built-in meshes
extern GeometryInstanceMap geometryInstances;      // entity id -> its geometry instance
extern DynamicBatching dynamicBatch;               // every instance that is not screen-space UI
extern StaticBatching staticBatch;                 // refreshed and cleared, never filled
extern UIBatching uiBatch;                         // every screen-space UI instance
extern PreviewBatching previewBatch;               // made, never used
extern std::unordered_map<u64, TextInstance> textInstances;  // UI text entity id -> its text record
extern TextRenderer textRenderer;                  // fonts and the text program
extern LightFBOList_Point pointShadowTargets;      // point lights' shadow targets; stays empty
extern LightFBOList_Dir dirShadowTargets;          // directional lights' shadow targets; stays empty
extern bool useLightOptimizer;                     // RenderSettings "UseLightOptimizer"
extern Core::Math::Vec3 centerOfAttention;         // world position the light optimizer keeps lights around
extern f32 centerOfAttentionRadius;                // RenderSettings "centerOfAttentionRadius"
extern f32 shadowRadius;                           // RenderSettings "ShadowRadius"; kept, read by no pass
extern bool turnOffAllLights;                      // RenderSettings "TurnOffAllLights"
extern i32 renderResolution;                       // RenderSettings "renderResolution": 0 configured, 1 16:9, else window
extern PixelSize windowSize;                       // the window's size, from ResizeViewport
extern PixelSize configuredSize;                   // Config "Width" x "Height", from RendererInit
extern PixelSize renderSize;                       // the size the views render at, from ComputeRenderSize
extern std::array<GBuffer, 2> gBuffers;            // G-buffers by view framebuffer id (0 game, 1 editor)
extern DirShadowMap dirShadowMap;                  // the shared directional shadow map
extern PixelSize dirShadowMapSize;                 // size the shadow map is made at; 0 x 0: the configured size
extern u32 flatTexture;                            // texture sampled as "gFlat"; nothing assigns it
extern ScreenQuad screenQuad;                      // the full-screen quad
extern bool editorEnabled;                         // the engine's editor-enabled flag, from RendererInit
extern u32 frameBufferProgram;                     // id of the "framebuffer" program
extern bool firstResizeDone;                       // ResizeViewport has resized once
extern bool groupedDrawing;                        // draws grouped (InstanceGroups.h); false: each instance on its own
extern InstanceStream instanceStream;              // the grouped draws' records
extern std::unordered_map<u32, BoneUniformState> sentBones;  // program id -> the bones last sent to it
extern LineBatcher lineBatcher;                    // the frame's debug lines

}  // namespace Vantor
