// The debug line batcher: staging segments and shapes on the CPU, drawing the sets, the end of
// the frame and the shutdown.
#include "graphics/LineBatcher.h"

#include <algorithm>
#include <cmath>

#include <GL/glew.h>

#include "core/MathFunctions.h"
#include "graphics/LightsCameras.h"
#include "graphics/RendererInterface.h"
#include "graphics/ShaderLibrary.h"

namespace Vantor {
namespace {

using Core::Math::Mat4x4;
using Core::Math::Vec3;

// Stages coloured line segments on the CPU and uploads them to OpenGL when a view is drawn. The
// shape methods break boxes, spheres, planes and circles into segments and hand them to AddLine,
// which files the vertices under the current `target` and `lineWidth`, so both must be set before
// a shape is added. Draw does not consume the staged vertices, so several views can show the same
// frame until ResetFrame zeroes the counts. After Shutdown the shader pointer is null and Draw
// returns at once.
constexpr u32 kCycleLength = 12;
// Neighbouring entries, the last and first included, differ by 0.4 in a single channel, which
// keeps the gradient along a chain of segments smooth.
const f32 kCycle[kCycleLength][3] = {{0.0f, 0.8f, 0.0f}, {0.0f, 0.8f, 0.4f}, {0.0f, 0.8f, 0.8f}, {0.0f, 0.4f, 0.8f},
                                     {0.0f, 0.0f, 0.8f}, {0.4f, 0.0f, 0.8f}, {0.8f, 0.0f, 0.8f}, {0.8f, 0.0f, 0.4f},
                                     {0.8f, 0.0f, 0.0f}, {0.8f, 0.4f, 0.0f}, {0.8f, 0.8f, 0.0f}, {0.4f, 0.8f, 0.0f}};

// Segments of every circle of the shapes: i = 0 .. 20, angles i x 2 pi / 20.
constexpr int kCircleSegments = 21;

// Steps of 18 degrees: i = 5 gives pi / 2 and i = 20 a full turn, so a circle is already closed by
// its segment 19.
f32 Angle(int i) { return static_cast<f32>(i) * Core::Math::kTwoPi / 20.0f; }

// The helper vector of a basis around n: (-n.y, n.x, 0), or (0, -n.z, n.y) when n lies on z.
Vec3 Perpendicular(const Vec3& n) {
  // For n on the z axis this formula would give the zero vector, which cannot be normalised into a
  // basis, hence the second form below.
  if (n.x != 0.0f || n.y != 0.0f) return {-n.y, n.x, 0.0f};
  return {0.0f, -n.z, n.y};
}

Vec3 Normalised(Vec3 v) { return v.Normalize(); }

}  // namespace

Color4 LineBatcher::CycleColour(u32 index) {
  const f32* c = kCycle[index % kCycleLength];
  return {c[0], c[1], c[2], 1.0f};
}

void LineBatcher::AddLine(const Mat4x4& m, const Vec3& a, const Vec3& b, const Color4& colour) {
  // Indexing the map creates the buffer on the first segment of a new width, with its full vertex
  // array allocated up front.
  LineBuffer& buffer = (target == 1 ? editorLines : gameLines)[lineWidth];
  // A dropped segment returns before the colour cycle moves, so it does not shift the colours of
  // later ones.
  if (buffer.count + 2 > LineBuffer::kMaxVertices) return;
  Color4 first = colour;
  Color4 second = colour;
  if (colour.a < 0.0f) {
    first = CycleColour(colourIndex);
    // The next segment starts with this same entry, so joined segments match in colour where they
    // meet. At colourIndex 11 the pair is entries 11 and 0.
    second = CycleColour(colourIndex + 1);
    ++colourIndex;
  }
  buffer.vertices[buffer.count] = LineVertex{Core::Math::TransformPoint(m, a), first};
  buffer.vertices[buffer.count + 1] = LineVertex{Core::Math::TransformPoint(m, b), second};
  buffer.count += 2;
}

void LineBatcher::AddBox(const Mat4x4& m, const Vec3& a, const Vec3& b, const Color4& colour) {
  const Vec3 p[8] = {{b.x, b.y, b.z}, {a.x, b.y, b.z}, {a.x, a.y, b.z}, {b.x, a.y, b.z},
                     {b.x, b.y, a.z}, {a.x, b.y, a.z}, {a.x, a.y, a.z}, {b.x, a.y, a.z}};
  // Indices into p: four edges around the b.z face, four around the a.z face, then the four
  // joining them.
  static constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                        {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : kEdges) AddLine(m, p[e[0]], p[e[1]], colour);
}

// Targets 0 and 1 look up the camera of their frame buffer; another target has no view of its own
// and uses the world origin as the eye.
bool LineBatcher::SilhouetteEye(Vec3& eye) const {
  if (target != 0 && target != 1) {
    eye = {0.0f, 0.0f, 0.0f};
    return true;
  }
  const RenderCamera* camera = GetCamera(GetFrameBufferCamera(target));
  if (camera == nullptr) return false;
  eye = camera->eye;
  return true;
}

void LineBatcher::AddSphere(const Mat4x4& m, const Vec3& centre, f32 radius, const Color4& colour) {
  // One pass adds a segment to each of the circles in the y-z, x-z and x-y planes.
  for (int i = 0; i < kCircleSegments; ++i) {
    const f32 s0 = Core::Math::Sin(Angle(i));
    const f32 c0 = Core::Math::Cos(Angle(i));
    const f32 s1 = Core::Math::Sin(Angle(i + 1));
    const f32 c1 = Core::Math::Cos(Angle(i + 1));
    AddLine(m, centre + Vec3{0.0f, c0, s0} * radius, centre + Vec3{0.0f, c1, s1} * radius, colour);
    AddLine(m, centre + Vec3{c0, 0.0f, s0} * radius, centre + Vec3{c1, 0.0f, s1} * radius, colour);
    AddLine(m, centre + Vec3{c0, s0, 0.0f} * radius, centre + Vec3{c1, s1, 0.0f} * radius, colour);
  }

  Vec3 eye;
  // The great circles are already staged here, so a missing camera costs just the silhouette.
  if (!SilhouetteEye(eye)) return;
  // The eye in the shape's own space, where the centre is given.
  if (m != Mat4x4::Identity()) {
    // AddLine applies m to whatever it is given, so the silhouette must be computed in local
    // space; the inverse brings the world-space eye there.
    Mat4x4 inverse = m;
    Core::Math::Inverse(inverse);
    eye = Core::Math::TransformPoint(inverse, eye);
  }
  const Vec3 v = centre - eye;
  const f32 d = Core::Math::Length(v);
  // From inside the sphere (or on it) there is no silhouette: the square roots below would be of
  // negative numbers.
  if (!(d > 0.0f) || !(d > radius) || !std::isfinite(d)) return;
  const Vec3 n = v / d;
  // h is the length of a tangent from the eye to the sphere, l the radius of the circle where the
  // tangents touch, and mm that circle's distance from the centre towards the eye. With d = 5 and
  // radius = 3: h = 4, l = 2.4, mm = 1.8.
  const f32 h = std::sqrt(d * d - radius * radius);
  const f32 l = h * radius / d;
  // The max keeps a rounding error from passing a tiny negative number to the square root.
  const f32 mm = std::sqrt(std::max(0.0f, radius * radius - l * l));
  const Vec3 q = centre - n * mm;
  // e and hv are unit vectors at right angles to n and to each other, so they span the
  // silhouette's plane.
  const Vec3 e = Normalised(Core::Math::Cross(Perpendicular(n), n));
  const Vec3 hv = Normalised(Core::Math::Cross(e, n));
  for (int j = 0; j < kCircleSegments; ++j) {
    const f32 a0 = Angle(j);
    const f32 a1 = Angle(j + 1);
    AddLine(m, q + (e * std::sin(a0) + hv * std::cos(a0)) * l, q + (e * std::sin(a1) + hv * std::cos(a1)) * l,
            colour);
  }
}

void LineBatcher::AddPlane(const Mat4x4& m, const Vec4& plane, f32 hw, f32 hh, const Color4& colour) {
  const Vec3 n{plane.x, plane.y, plane.z};
  // The plane is the set of points x with n · x = w, for a unit n. With n = (0, 1, 0) and w = 2, p
  // is (0, 2, 0), hw runs along x, hh along z, and the arrow tip is at (0, 3, 0).
  const Vec3 p = n * plane.w;
  const Vec3 mv = Normalised(Core::Math::Cross(Perpendicular(n), n));
  const Vec3 w = Normalised(Core::Math::Cross(mv, n));
  const Vec3 corners[4] = {p + w * hw + mv * hh, p - w * hw + mv * hh, p - w * hw - mv * hh, p + w * hw - mv * hh};
  for (int i = 0; i < 4; ++i) AddLine(m, corners[i], corners[(i + 1) % 4], colour);
  const Vec3 tip = p + n;
  AddLine(m, p, tip, colour);
  const Vec3 q = p + n * 0.8f;
  for (int i = 0; i < kCircleSegments; ++i) {
    const f32 a0 = Angle(i);
    const f32 a1 = Angle(i + 1);
    AddLine(m, q + (mv * std::sin(a0) + w * std::cos(a0)) * 0.1f, q + (mv * std::sin(a1) + w * std::cos(a1)) * 0.1f,
            colour);
  }
  AddLine(m, tip, q + w * 0.1f, colour);
  AddLine(m, tip, q - w * 0.1f, colour);
  AddLine(m, tip, q + mv * 0.1f, colour);
  AddLine(m, tip, q - mv * 0.1f, colour);
}

void LineBatcher::AddCircle(const Mat4x4& m, const Vec3& centre, f32 radius, const Color4& colour) {
  for (int i = 0; i < kCircleSegments; ++i) {
    const Vec3 a{Core::Math::Sin(Angle(i)), 0.0f, Core::Math::Cos(Angle(i))};
    const Vec3 b{Core::Math::Sin(Angle(i + 1)), 0.0f, Core::Math::Cos(Angle(i + 1))};
    AddLine(m, centre + a * radius, centre + b * radius, colour);
  }
}

u32 LineBatcher::SegmentCount(i32 set) const {
  u32 vertices = 0;
  for (const auto& [width, buffer] : (set == 1 ? editorLines : gameLines)) vertices += buffer.count;
  return vertices / 2;
}

// ---------------------------------------------------------------------------------------------
// GPU side

void LineBatcher::DrawSet(std::map<u32, LineBuffer>& set) {
  // The query needs a current context, so it waits for the first draw; the result is at least 1,
  // so 0 can stand for "not asked yet".
  if (m_WidestLine == 0.0f) {
    GLfloat widths[2] = {1.0f, 1.0f};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, widths);
    m_WidestLine = std::max(1.0f, widths[1]);
  }
  for (auto& [width, buffer] : set) {
    if (buffer.count == 0) continue;  // drawing nothing changes nothing
    if (buffer.vao == 0) {
      glGenVertexArrays(1, &buffer.vao);
      glGenBuffers(1, &buffer.vbo);
      glBindVertexArray(buffer.vao);
      glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
      // Reserves room for a full buffer once; later draws overwrite the front part and never need
      // to resize it.
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(LineBuffer::kMaxVertices * sizeof(LineVertex)), nullptr,
                   GL_STATIC_DRAW);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), nullptr);
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                            reinterpret_cast<const void*>(sizeof(Vec3)));  // NOLINT: GL offset
    }
    glLineWidth(std::clamp(static_cast<GLfloat>(width), 1.0f, m_WidestLine));
    glBindVertexArray(buffer.vao);
    // The vertex array object does not record the GL_ARRAY_BUFFER binding, so it must be bound
    // again before the upload.
    glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(buffer.count * sizeof(LineVertex)),
                    buffer.vertices.data());
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(buffer.count));
  }
}

void LineBatcher::Draw(i32 which) {
  if (shaders == nullptr) return;
  shaders->UseProgramId(program);
  shaders->SetMat4(viewMatLocation, view.m);
  shaders->SetMat4(projMatLocation, projection.m);
  // With no program in use the drawing is skipped, but the colour cycle below still starts over.
  if (shaders->currentProgram != 0) {
    if (which == 0) {
      DrawSet(gameLines);
    } else if (which == 1) {
      DrawSet(editorLines);
    } else {
      DrawSet(editorLines);
      DrawSet(gameLines);
    }
    glBindVertexArray(0);
    glLineWidth(1.0f);
  }
  colourIndex = 0;
  shaders->UseProgramId(0);
}

void LineBatcher::DestroySet(std::map<u32, LineBuffer>& set, bool contextCurrent) {
  // Without a current context no GL call may be made; the names are simply forgotten with the map
  // entries.
  if (contextCurrent) {
    for (auto& [width, buffer] : set) {
      if (buffer.vbo != 0) glDeleteBuffers(1, &buffer.vbo);
      if (buffer.vao != 0) glDeleteVertexArrays(1, &buffer.vao);
    }
  }
  set.clear();
}

void LineBatcher::ResetFrame() {
  for (std::map<u32, LineBuffer>* set : {&editorLines, &gameLines}) {
    u32 empty = 0;
    for (auto& [width, buffer] : *set) {
      // Must be counted before the count is cleared on the next line, or every buffer would look
      // unused.
      if (buffer.count == 0) ++empty;
      buffer.count = 0;
    }
    // Runs after the loop because it clears the map being iterated. It makes GL calls, so
    // ResetFrame needs the context current.
    if (empty > 10) DestroySet(*set, true);
  }
}

void LineBatcher::Shutdown(bool contextCurrent) {
  DestroySet(editorLines, contextCurrent);
  DestroySet(gameLines, contextCurrent);
  shaders = nullptr;
  program = 0;
  viewMatLocation = -1;
  projMatLocation = -1;
  colourIndex = 0;
  // Makes the next DrawSet ask again, since another context may have a different limit.
  m_WidestLine = 0.0f;
}

}  // namespace Vantor
