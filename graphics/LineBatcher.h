// Vantor::LineBatcher: the debug lines of a frame. Callers add coloured segments and ready-made
// wire shapes (box, sphere with its silhouette, plane with its normal arrow, circle) during the
// systems' updates; the forward pass draws them once per view; ResetFrame empties them at the end
// of the renderer's frame, so a segment lives exactly one frame.
//
// Segments go into one of two sets, the editor set (target 1) or the game set (any other target),
// and within a set into one buffer per line width (a draw state). The editor's viewport draws
// both sets, the game view the game set only. A buffer holds at most 5,000 segments a frame; the
// rest are dropped without a message.
//
// A colour whose alpha is negative picks the 12-colour cycle instead: the start vertex takes the
// current entry, the end vertex the next one, and the cycle moves on by one, so consecutive
// segments run through the hues; Draw starts the cycle over.
//
// Adding is CPU work only (the vertices are staged in the buffer's fixed array); the GPU objects
// of a buffer are made the first time it is drawn, and Draw uploads what was staged. So shapes
// can be built and counted without a GL context. All of it belongs to the main thread, which
// owns the context; GL objects are deleted by Shutdown (renderer shutdown, context current) or
// by the ResetFrame rule, never by a destructor at program exit.
#pragma once
#include <map>
#include <vector>

#include "core/Math.h"
#include "core/Types.h"

namespace Vantor {

class ShaderLibrary;

// One vertex of a debug line: position and colour, 28 bytes, as the vertex buffer holds it.
struct LineVertex {
  Core::Math::Vec3 position;  // world position (attribute 0)
  Color4 colour;              // colour (attribute 1)
};
static_assert(sizeof(LineVertex) == 28, "a line vertex is 28 bytes on the GPU");

// The segments of one set and line width.
struct LineBuffer {
  static constexpr u32 kMaxVertices = 10000;  // 5,000 segments

  LineBuffer() : vertices(kMaxVertices) {}

  std::vector<LineVertex> vertices;  // always kMaxVertices entries; 0 .. count - 1 are this frame's
  u32 vao = 0;                       // vertex array object; 0 until first drawn
  u32 vbo = 0;                       // vertex buffer of kMaxVertices x 28 bytes; 0 until first drawn
  u32 primitive = 1;                 // GL_LINES
  u32 count = 0;                     // vertices added this frame; even, at most kMaxVertices
};

class LineBatcher {
public:
  using Vec3 = Core::Math::Vec3;
  using Vec4 = Core::Math::Vec4;
  using Mat4x4 = Core::Math::Mat4x4;

  // Entry `index` (0 .. 11) of the colour cycle.
  static Color4 CycleColour(u32 index);

  // One segment from a to b, both transformed by M (row-major, no division by w).
  void AddLine(const Mat4x4& m, const Vec3& a, const Vec3& b, const Color4& colour);
  // The 12 edges of the box with opposite corners a and b.
  void AddBox(const Mat4x4& m, const Vec3& a, const Vec3& b, const Color4& colour);
  // Three great circles (21 segments each) and, seen from the camera of the target's view, the
  // silhouette circle (21 segments); no silhouette without that camera or with the eye inside
  // the sphere.
  void AddSphere(const Mat4x4& m, const Vec3& centre, f32 radius, const Color4& colour);
  // A rectangle in the plane (n, d) of half width hw and half height hh around n x d, and an
  // arrow along n (shaft, a circle of radius 0.1 at 0.8 n and four head segments).
  void AddPlane(const Mat4x4& m, const Vec4& plane, f32 hw, f32 hh, const Color4& colour);
  // A circle in the x-z plane: 21 segments, the last repeating the first.
  void AddCircle(const Mat4x4& m, const Vec3& centre, f32 radius, const Color4& colour);

  // Draws with `view` and `projection`: which 0 the game set, 1 the editor set, anything else the
  // editor set then the game set; buffers in ascending width. Nothing while `shaders` is null.
  // Starts the colour cycle over and leaves no program in use.
  void Draw(i32 which);
  // End of the renderer's frame: every buffer emptied; a set in which more than 10 buffers
  // received nothing this frame is destroyed (rebuilt on demand).
  void ResetFrame();
  // Renderer shutdown: the GPU objects are deleted when `contextCurrent`, then both sets are
  // emptied and the program forgotten.
  void Shutdown(bool contextCurrent);

  // The number of segments staged this frame in set `set` (1 editor, else game), all widths.
  u32 SegmentCount(i32 set) const;

  std::map<u32, LineBuffer> editorLines;  // the editor set, by line width
  std::map<u32, LineBuffer> gameLines;    // the game set, by line width
  u32 program = 0;                        // the "debugdraw" program, from renderer start-up
  ShaderLibrary* shaders = nullptr;       // the renderer's library (current-program cache); null until start-up
  Mat4x4 view;                            // view matrix of the view being drawn (column-major)
  Mat4x4 projection;                      // projection matrix of the view being drawn (column-major)
  i32 target = 0;                         // set receiving new segments: 1 the editor set, else the game set
  u32 lineWidth = 0;                      // width in pixels of new segments, the key of their buffer
  u32 colourIndex = 0;                    // position in the colour cycle
  i32 viewMatLocation = -1;               // "viewMat" in the program
  i32 projMatLocation = -1;               // "projMat" in the program

private:
  // The eye the sphere silhouette is seen from: false when the target's view has no camera.
  bool SilhouetteEye(Vec3& eye) const;
  // Draws the buffers of one set.
  void DrawSet(std::map<u32, LineBuffer>& set);
  // Deletes the GPU objects of a set's buffers (when the context is current) and empties it.
  static void DestroySet(std::map<u32, LineBuffer>& set, bool contextCurrent);

  f32 m_WidestLine = 0.0f;  // the context's widest line, asked once (0: not yet)
};

}  // namespace Vantor
