// A raw-GL probe of the renderer's frame, for the frame benchmark: the scene the renderer holds
// (read once from its tables) drawn on the same context the way a hand-written OpenGL program
// would draw it, so the benchmark can set the renderer's frame beside what the driver needs for
// the same picture.
//
// The probe compiles its own copies of the demo project's programs from the same sources, makes
// its own G-buffer (the same five formats and depth format at the configured size), its own
// shadow map (the renderer's size), its own view target (the game view's format and size) and its
// own vertex arrays over copies of the packets' meshes. Its records are the renderer's grouped
// records (whole model matrix, colour, material, flags: Vantor::StreamRecord), so each frame it
// uploads every record once and draws one instanced call per mesh in the shadow and geometry
// passes with no uniform changed between them, the transparent instances back to front in the
// forward pass, the lights once per pass, then the flat-drawing pass and the copy into the
// window, like the renderer. No culling.
//
// The probe leaves the context as the renderer expects it: the renderer's current program made
// current again, no vertex array or framebuffer bound, depth test on.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/Math.h"
#include "core/Types.h"
#include "graphics/GeometryPacket.h"
#include "graphics/ShaderCompiler.h"

namespace FrameProbe {

// Milliseconds of each pass of one probe frame (the probe waits for the GPU after each).
struct Timings {
  f64 shadow = 0.0;    // record upload and the directional shadow map
  f64 geometry = 0.0;  // opaque instances into the G-buffer
  f64 light = 0.0;     // the G-buffer shaded into the view
  f64 forward = 0.0;   // depth copy and the transparent instances
  f64 uiFlat = 0.0;    // the flat-drawing pass (the probe has no UI)
  f64 copy = 0.0;      // the view copied into the window
  f64 total = 0.0;     // the whole frame
};

class Probe {
public:
  ~Probe() { Release(); }
  // Reads the scene from the renderer's tables (instances, packets, lights, the game view's first
  // camera) and makes the GL objects. The renderer must have drawn one frame (so its shadow map
  // exists). False, with a message on standard error, when a program or target cannot be made.
  bool Build(const std::string& shaderFolder);
  // One frame; with `timings`, each pass's time is measured into it.
  void Frame(Timings* timings);
  // The view's colour after the last frame: RGBA floats, rows from the bottom.
  std::vector<f32> ReadView() const;
  // Deletes every GL object the probe made.
  void Release();

private:
  // Instances of one mesh, drawn with one instanced call.
  struct Group {
    u32 vao = 0;                        // the mesh's vertices and this group's instance buffer
    u32 instanceBuffer = 0;             // the group's records
    u32 indexCount = 0;                 // indices of the mesh
    std::vector<Vantor::StreamRecord> records;  // one per instance
    u32 count = 0;                      // instances
    bool transparent = false;           // drawn in the forward pass (one instance per group)
    bool castsShadow = false;           // drawn into the shadow map
    Core::Math::Vec3 position;          // a transparent instance's world position
  };
  // A mesh copied from a packet.
  struct Mesh {
    const void* packet = nullptr;       // the packet it was copied from
    u32 vbo = 0;                        // vertices, the renderer's 144-byte layout
    u32 ebo = 0;                        // indices
    u32 indexCount = 0;
  };

  bool MakePrograms(const std::string& shaderFolder);
  bool MakeTargets();
  Mesh& MeshOf(const void* packet);
  u32 MakeGroupVertexArray(const Mesh& mesh, u32 instanceBuffer);
  void SendLights(u32 program, bool forward);
  void DrawGroup(const Group& group) const;

  Vantor::ShaderCompiler compiler;      // the probe's own shaders and programs
  u32 dirShadow = 0;                    // programs
  u32 geometryPass = 0;
  u32 lightPass = 0;
  u32 forwardPass = 0;
  u32 flatDrawing = 0;
  u32 gBuffer = 0;                      // framebuffer with five colour textures and a depth buffer
  std::array<u32, 5> gTextures = {0, 0, 0, 0, 0};
  u32 gDepth = 0;
  u32 shadowFbo = 0;                    // the shadow map
  u32 shadowTexture = 0;
  i32 shadowWidth = 0;
  i32 shadowHeight = 0;
  u32 viewFbo = 0;                      // the view: RGBA32F colour and D24S8 depth
  u32 viewColor = 0;
  u32 viewDepth = 0;
  i32 viewWidth = 0;
  i32 viewHeight = 0;
  i32 configWidth = 0;                  // the configured size (G-buffer)
  i32 configHeight = 0;
  u32 quadVao = 0;                      // the full-screen quad
  u32 quadVbo = 0;
  std::vector<Mesh> meshes;
  std::vector<Group> groups;
  Core::Math::Vec3 eye;                 // the camera
  Core::Math::Mat4x4 view;
  Core::Math::Mat4x4 projection;
  Core::Math::Mat4x4 uiView;
  Core::Math::Mat4x4 uiProjection;
};

}  // namespace FrameProbe
