// Packets on the GPU: upload, instance updates, drawing, the packet slots and the generators of
// the built-in meshes.
#include "graphics/GeometryPacket.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <GL/glew.h>

#include "core/Log.h"
#include "core/MathFunctions.h"
#include "graphics/OpenGLContext.h"
#include "graphics/RenderEnums.h"
#include "graphics/RendererState.h"

namespace Vantor {
namespace {

using Core::Math::Mat4x4;
using Core::Math::Vec3;

constexpr GLsizei kVertexStride = static_cast<GLsizei>(sizeof(Vertex));
constexpr GLsizei kInstanceStride = static_cast<GLsizei>(sizeof(InstanceData));

// Byte offset `offset` as the pointer argument of the attribute calls.
const void* BufferOffset(std::size_t offset) {
  // With a buffer bound to GL_ARRAY_BUFFER, GL reads the pointer argument as a byte offset into
  // that buffer, not as an address.
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
}

Vec3 PositionOf(const Vertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

// Allocates `records` instance records in the bound GL_ARRAY_BUFFER, without data.
void AllocateInstanceRecords(u32 records) {
  // The size is computed in GLsizeiptr, because a product in 32 bits could overflow for a large
  // record count.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(records) * kInstanceStride, nullptr, GL_STATIC_DRAW);
}

// The first free slot, or -1.
i32 FirstFreeSlot() {
  for (std::size_t slot = 0; slot < geometryPackets.size(); ++slot) {
    // Slots are tried in ascending order, so the lowest free one wins. A null slot does not count
    // as free. The search reserves nothing: the caller must set inUse before searching again.
    if (geometryPackets[slot] && !geometryPackets[slot]->inUse) return static_cast<i32>(slot);
  }
  return -1;
}

}  // namespace

void GeometryPacket::Upload() {
  if (vertexCount == 0 || indexCount == 0) return;
  // A packet that already has a vertex array is left alone, so new mesh data reaches the GPU
  // through this method only after DeleteGLObjects has zeroed the names. Without a context the
  // packet keeps its lists and can be uploaded later.
  if (vao != 0 || OpenGLContext::Current() == nullptr) return;
  // The counts are the lengths of the lists; the uploads never read past them.
  vertexCount = static_cast<u32>(vertices.size());
  indexCount = static_cast<u32>(indices.size());
  if (vertexCount == 0 || indexCount == 0) return;
  // At least one record is allocated, so the instance buffer has storage even before any instance
  // is queued.
  maxInstances = std::clamp<u32>(maxInstances, 1, kMaxInstanceRecords);

  glGenVertexArrays(1, &vao);
  // The vertex array must be bound before the index buffer and the attributes below, since it is
  // the object that records them.
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount) * kVertexStride, vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &ebo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount) * sizeof(u32), indices.data(),
               GL_STATIC_DRAW);

  glEnableVertexAttribArray(0);
  // Each attribute call captures the buffer bound to GL_ARRAY_BUFFER at that moment: attributes 0
  // to 4 read vbo, and those set up after instanceVbo is bound read the instance records.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexStride, BufferOffset(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kVertexStride, BufferOffset(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kVertexStride, BufferOffset(offsetof(Vertex, texCoord)));
  glEnableVertexAttribArray(3);
  // The integer variant hands bone ids to the shader as integers; glVertexAttribPointer would
  // convert them to floats.
  glVertexAttribIPointer(3, 4, GL_INT, kVertexStride, BufferOffset(offsetof(Vertex, boneIds)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, kVertexStride, BufferOffset(offsetof(Vertex, boneWeights)));

  glGenBuffers(1, &instanceVbo);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  AllocateInstanceRecords(maxInstances);
  // A 4x4 matrix takes four attribute locations, 5 to 8, of four floats each. Row 2, for example,
  // is attribute 7 at byte offset 2 * 4 * 4 = 32. This relies on the matrix being at the start of
  // InstanceData. The divisor of 1 advances it per instance instead of per vertex.
  for (GLuint row = 0; row < 4; ++row) {
    glEnableVertexAttribArray(5 + row);
    glVertexAttribPointer(5 + row, 4, GL_FLOAT, GL_FALSE, kInstanceStride, BufferOffset(row * 4 * sizeof(f32)));
    glVertexAttribDivisor(5 + row, 1);
  }
  glEnableVertexAttribArray(9);
  glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, kInstanceStride, BufferOffset(offsetof(InstanceData, color)));
  glVertexAttribDivisor(9, 1);

  // The vertex array keeps its index buffer; nothing is left bound for later calls to change.
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GeometryPacket::UpdateInstances() {
  if (!IsDrawable()) return;
  // The count is limited to the list's length so the upload below cannot read past its end.
  u32 count = std::min<u32>(instanceCount, static_cast<u32>(instances.size()));
  if (count > kMaxInstanceRecords) {
    Core::Log::App()->warn("Incomplete: max instancing for opengl per buffer hit = {0}", kMaxInstanceRecords);
    count = kMaxInstanceRecords;
  }
  // The limited count is written back because Draw passes instanceCount to GL; a larger one would
  // make it fetch records that were not uploaded.
  instanceCount = count;
  if (count != 0) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    if (count > maxInstances) {
      // Reallocating the same buffer keeps the vertex array's attribute bindings.
      maxInstances = std::min<u32>(std::max<u32>(count, maxInstances * 2), kMaxInstanceRecords);
      AllocateInstanceRecords(maxInstances);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count) * kInstanceStride, instances.data());
  }
  if (verticesChanged) {
    // The edited list may be shorter than the mesh, in which case the remaining vertices keep
    // their present GPU values; entries beyond vertexCount are ignored. The flag is not cleared
    // here but in RestoreVertices, so until then each update uploads the list again.
    const std::size_t changed = std::min<std::size_t>(vertexCount, changedVertices.size());
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(changed) * kVertexStride, changedVertices.data());
  }
}

void GeometryPacket::QueueInstances(const std::vector<InstanceData>& records) {
  // The records are copied and replace the earlier ones. Nothing reaches the GPU until
  // UpdateInstances, which must run between this call and Draw.
  instances = records;
  instanceCount = static_cast<u32>(instances.size());
}

void GeometryPacket::Draw(bool wireframe) const {
  if (!IsDrawable()) return;
  glBindVertexArray(vao);
  if (wireframe) {
    // The index list is a list of triangles: a wireframe is their edges, not one strip through
    // every index.
    glLineWidth(2.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  }
  // The null pointer means offset 0 in the index buffer the vertex array holds. With an
  // instanceCount of 0 nothing is drawn.
  glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(instanceCount));
  // The polygon mode is context state, not part of the vertex array, so leaving it on lines would
  // turn later draws into wireframes.
  if (wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void GeometryPacket::RestoreVertices() {
  // Puts the packet's own vertices back over an edited vertex buffer. The named call writes to the
  // buffer directly and leaves the current bindings as they are. Without a buffer only the flags
  // are reset.
  if ((vertexBufferEdited || verticesChanged) && vbo != 0) {
    const std::size_t count = std::min<std::size_t>(vertexCount, vertices.size());
    glNamedBufferSubData(vbo, 0, static_cast<GLsizeiptr>(count * sizeof(Vertex)), vertices.data());
  }
  vertexBufferEdited = false;
  verticesChanged = false;
}

void GeometryPacket::DrawStream(u32 stream, u32 first, u32 count, bool wireframe) {
  if (!IsDrawable() || stream == 0 || count == 0) return;
  // streamVao reads the same vertex buffer as vao, so vertices edited for an earlier draw would
  // otherwise show up in the stream's instances.
  RestoreVertices();
  // Built on the first stream draw and then reused. It stores the names of vbo and ebo, so it must
  // not outlive them; DeleteGLObjects drops all of them together.
  if (streamVao == 0) {
    // The packet's vertices on binding 0 (attributes 0 to 4 as in Upload), the stream's records
    // on binding 1 (attributes 5 to 11), one record per instance.
    glCreateVertexArrays(1, &streamVao);
    glVertexArrayVertexBuffer(streamVao, 0, vbo, 0, kVertexStride);
    glVertexArrayElementBuffer(streamVao, ebo);
    // One row per attribute: its location, component count, byte offset within its record, whether
    // the shader takes integers, and the binding that supplies the buffer. Offsets 0, 16, 32 and
    // 48 are the four rows of the record's leading matrix.
    struct Attribute {
      GLuint index;
      GLint size;
      GLuint offset;
      bool integer;
      GLuint binding;
    };
    const Attribute attributes[] = {
        {0, 3, offsetof(Vertex, position), false, 0},     {1, 3, offsetof(Vertex, normal), false, 0},
        {2, 2, offsetof(Vertex, texCoord), false, 0},     {3, 4, offsetof(Vertex, boneIds), true, 0},
        {4, 4, offsetof(Vertex, boneWeights), false, 0},  {5, 4, 0, false, 1},
        {6, 4, 16, false, 1},                             {7, 4, 32, false, 1},
        {8, 4, 48, false, 1},                             {9, 4, offsetof(StreamRecord, color), false, 1},
        {10, 4, offsetof(StreamRecord, material), false, 1}, {11, 4, offsetof(StreamRecord, flags), true, 1},
    };
    for (const Attribute& a : attributes) {
      glEnableVertexArrayAttrib(streamVao, a.index);
      if (a.integer) {
        glVertexArrayAttribIFormat(streamVao, a.index, a.size, GL_INT, a.offset);
      } else {
        glVertexArrayAttribFormat(streamVao, a.index, a.size, GL_FLOAT, GL_FALSE, a.offset);
      }
      glVertexArrayAttribBinding(streamVao, a.index, a.binding);
    }
    // The divisor belongs to the binding, so this one call makes attributes 5 to 11 advance per
    // instance, while binding 0 keeps advancing per vertex.
    glVertexArrayBindingDivisor(streamVao, 1, 1);
  }
  // Set again on each call, since the stream and the range can differ between draws. Starting the
  // binding at record `first` makes instance 0 read that record: with first = 10 and count = 3,
  // records 10, 11 and 12 are drawn.
  glVertexArrayVertexBuffer(streamVao, 1, stream, static_cast<GLintptr>(first) * sizeof(StreamRecord),
                            sizeof(StreamRecord));
  glBindVertexArray(streamVao);
  if (wireframe) {
    glLineWidth(2.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  }
  glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(count));
  if (wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void GeometryPacket::DeleteGLObjects() {
  if (OpenGLContext::Current() != nullptr) {
    if (vao != 0) glDeleteVertexArrays(1, &vao);
    if (streamVao != 0) glDeleteVertexArrays(1, &streamVao);
    const GLuint buffers[3] = {vbo, ebo, instanceVbo};
    for (GLuint buffer : buffers) {
      if (buffer != 0) glDeleteBuffers(1, &buffer);
    }
  }
  // The names are zeroed with or without a context, so a second call deletes nothing and both
  // Upload and DrawStream can build their objects anew. The vertex and index lists are kept.
  vao = vbo = ebo = instanceVbo = streamVao = 0;
}

void GeometryPacket::ComputeBounds() {
  hasBounds = !vertices.empty();
  // The box starts at the first vertex, not at the origin; otherwise a mesh lying wholly between x
  // = 5 and x = 6 would get a box reaching back to 0. For an empty mesh hasBounds is false and the
  // box means nothing.
  boundsMin = boundsMax = hasBounds ? PositionOf(vertices.front()) : Vec3();
  for (const Vertex& vertex : vertices) {
    const Vec3 p = PositionOf(vertex);
    for (std::size_t i = 0; i < 3; ++i) {
      boundsMin[i] = std::min(boundsMin[i], p[i]);
      boundsMax[i] = std::max(boundsMax[i], p[i]);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Generators

void GeometryPacket::AddVertex(const Vec3& position, const Vec3& normal, f32 u, f32 v) {
  Vertex vertex;
  vertex.position[0] = position.x;
  vertex.position[1] = position.y;
  vertex.position[2] = position.z;
  vertex.normal[0] = normal.x;
  vertex.normal[1] = normal.y;
  vertex.normal[2] = normal.z;
  vertex.texCoord[0] = u;
  vertex.texCoord[1] = v;
  vertices.push_back(vertex);
  // Kept equal to the list's length, so that before a call vertexCount is the index the next
  // vertex will get. The cylinder and the cone use it that way to find where their caps start.
  ++vertexCount;
}

void GeometryPacket::AddTriangle(u32 a, u32 b, u32 c) {
  indices.insert(indices.end(), {a, b, c});
  indexCount += 3;
}

// Joins a grid of (rows + 1) x (columns + 1) vertices, stored row by row, into two triangles per
// cell. Indices count from 0, so the grid must be the first thing in the vertex list; caps may
// follow it.
void GeometryPacket::AddGridIndices(i32 rows, i32 columns) {
  if (rows <= 0 || columns <= 0) return;
  const std::size_t needed = static_cast<std::size_t>(rows + 1) * static_cast<std::size_t>(columns + 1);
  if (vertices.size() < needed) return;  // not a grid of that size
  const u32 stride = static_cast<u32>(columns) + 1;
  for (u32 i = 0; i < static_cast<u32>(rows); ++i) {
    for (u32 j = 0; j < static_cast<u32>(columns); ++j) {
      // The corners go a, b below it, c below and to the right, d to the right. In the 1 x 1 plane
      // the stride is 2, so a = 0, b = 2, c = 3, d = 1, and the triangles are 0 2 3 and 0 3 1,
      // counter-clockwise seen from +z.
      const u32 a = i * stride + j;
      const u32 b = a + stride;
      const u32 c = b + 1;
      const u32 d = a + 1;
      // Where a whole row sits on one point, as at a sphere's poles or a cone's tip, one triangle
      // of each cell has two equal corners and is left out. The 16 x 16 sphere thus gets 512 - 32
      // = 480 triangles.
      if (!IsDegenerateTriangle(PositionOf(vertices[a]), PositionOf(vertices[b]), PositionOf(vertices[c])))
        AddTriangle(a, b, c);
      if (!IsDegenerateTriangle(PositionOf(vertices[a]), PositionOf(vertices[c]), PositionOf(vertices[d])))
        AddTriangle(a, c, d);
    }
  }
}

void GeometryPacket::MakePlane() {
  for (i32 i = 0; i <= 1; ++i) {
    for (i32 j = 0; j <= 1; ++j) {
      // Row 0 is the top edge: i = 0, j = 0 gives the corner (-0.5, 0.5) with texture coordinate
      // (0, 0), and i = 1, j = 1 gives (0.5, -0.5) with (1, 1).
      AddVertex({static_cast<f32>(j) - 0.5f, 0.5f - static_cast<f32>(i), 0.0f}, {0.0f, 0.0f, 1.0f},
                static_cast<f32>(j), static_cast<f32>(i));
    }
  }
  AddGridIndices(1, 1);
}

void GeometryPacket::MakeCube() {
  // A local plane serves as the pattern for all six faces. Each face gets four vertices of its
  // own, 24 in total, because a corner needs a different normal and texture coordinate on each
  // face it touches.
  GeometryPacket plane;
  plane.MakePlane();
  struct Face {
    Vec3 offset;
    f32 aboutX;
    f32 aboutY;
  };
  const f32 pi = Core::Math::kPi;
  const f32 halfPi = Core::Math::kHalfPi;
  const Face faces[6] = {
      {{0.0f, 0.0f, 0.5f}, 0.0f, 0.0f},     // +z
      {{0.0f, 0.0f, -0.5f}, 0.0f, pi},      // -z
      {{0.5f, 0.0f, 0.0f}, 0.0f, halfPi},   // +x
      {{-0.5f, 0.0f, 0.0f}, 0.0f, -halfPi}, // -x
      {{0.0f, 0.5f, 0.0f}, -halfPi, 0.0f},  // +y
      {{0.0f, -0.5f, 0.0f}, halfPi, 0.0f},  // -y
  };
  for (u32 f = 0; f < 6; ++f) {
    Mat4x4 translation = Mat4x4::Identity();
    // Elements 3, 7 and 11 are the translation column of the engine's row-major matrix. The
    // product below applies the rotation about x first, then the one about y, then this offset.
    translation.m[3] = faces[f].offset.x;
    translation.m[7] = faces[f].offset.y;
    translation.m[11] = faces[f].offset.z;
    const Mat4x4 face = translation * AxisAngleMatrix({0.0f, 1.0f, 0.0f}, faces[f].aboutY) *
                        AxisAngleMatrix({1.0f, 0.0f, 0.0f}, faces[f].aboutX);
    for (const Vertex& v : plane.vertices) {
      // The normal is moved as a point, offset included: 1.5 long, pointing outward.
      const Vec3 position = Core::Math::TransformPoint(face, PositionOf(v));
      const Vec3 normal = Core::Math::TransformPoint(face, Vec3{v.normal[0], v.normal[1], v.normal[2]});
      AddVertex(position, normal, v.texCoord[0], v.texCoord[1]);
    }
    for (std::size_t k = 0; k + 2 < plane.indices.size(); k += 3) {
      // The plane's indices run from 0 to 3, so face f shifts them by 4 * f; the last face, f = 5,
      // uses vertices 20 to 23.
      AddTriangle(plane.indices[k] + 4 * f, plane.indices[k + 1] + 4 * f, plane.indices[k + 2] + 4 * f);
    }
  }
}

void GeometryPacket::MakeSphere(f32 radius) {
  const i32 rings = 16;
  const i32 segments = 16;
  for (i32 i = 0; i <= rings; ++i) {
    // Latitude runs from the north pole at i = 0 down to the south pole at i = 16. Longitude 0
    // faces +z. The column j = 16 repeats the positions of j = 0 so that u can reach 1 at the seam
    // instead of jumping back to 0.
    const f32 latitude = Core::Math::kHalfPi - static_cast<f32>(i) * Core::Math::kPi / static_cast<f32>(rings);
    for (i32 j = 0; j <= segments; ++j) {
      const f32 longitude = static_cast<f32>(j) * Core::Math::kTwoPi / static_cast<f32>(segments);
      const Vec3 position = {std::sin(longitude) * radius * std::cos(latitude), std::sin(latitude) * radius,
                             std::cos(longitude) * radius * std::cos(latitude)};
      // Doubling the position gives a normal of length 1 for radius 0.5, the value
      // CreateBuiltInMeshes passes.
      AddVertex(position, position * 2.0f, static_cast<f32>(j) / static_cast<f32>(segments),
                static_cast<f32>(i) / static_cast<f32>(rings));
    }
  }
  AddGridIndices(rings, segments);
}

void GeometryPacket::AddCapVertices(f32 radius, f32 centreY, f32 rimY, f32 normalY, i32 rim) {
  // The centre comes first and the rim follows, so rim vertex k is at the cap's first index + 1 +
  // k. Callers build their triangle fans on that order.
  AddVertex({0.0f, centreY, 0.0f}, {0.0f, normalY, 0.0f}, 0.5f, 0.5f);
  for (i32 k = 0; k < rim; ++k) {
    // The step is an eighth of a turn whatever `rim` is, so a rim of 9 ends where it began.
    const f32 angle = static_cast<f32>(k) * Core::Math::kTwoPi / 8.0f;
    const f32 x = std::sin(angle) * radius;
    const f32 z = std::cos(angle) * radius;
    AddVertex({x, rimY, z}, {0.0f, normalY, 0.0f}, x + 0.5f, z + 0.5f);
  }
}

void GeometryPacket::MakeCylinder(f32 radius) {
  for (i32 i = 0; i <= 1; ++i) {
    for (i32 j = 0; j <= 8; ++j) {
      const f32 angle = static_cast<f32>(j) * Core::Math::kTwoPi / 8.0f;
      // With radius 0.5 the two rows lie at y = 0.5 and y = -0.5, level with the caps added below.
      // The caps need separate vertices because their normals point along y, not outward.
      AddVertex({std::sin(angle) * radius, radius - static_cast<f32>(i), std::cos(angle) * radius},
                {std::sin(angle), 0.0f, std::cos(angle)}, static_cast<f32>(i), static_cast<f32>(j) / 8.0f);
    }
  }
  AddGridIndices(1, 8);

  // The side has 2 * 9 = 18 vertices, so the top cap's centre is vertex 18 and its rim is 19 to
  // 26.
  const u32 top = vertexCount;
  AddCapVertices(radius, 0.5f, 0.5f, 1.0f, 8);
  for (u32 k = 1; k <= 7; ++k) AddTriangle(top, top + k, top + k + 1);
  // Closes the fan from the eighth rim vertex back to the first.
  AddTriangle(top, top + 8, top + 1);

  const u32 bottom = vertexCount;
  AddCapVertices(radius, -0.5f, -0.5f, -1.0f, 9);
  // The rim vertices are taken in the opposite order to the top cap, so these triangles face down.
  for (u32 k = 0; k <= 6; ++k) AddTriangle(bottom, bottom + k + 2, bottom + k + 1);
  AddTriangle(bottom, bottom + 1, bottom + 8);
}

void GeometryPacket::MakeCone(f32 radius) {
  for (i32 i = 0; i <= 16; ++i) {
    // t goes from 0 at the tip to 1 at the base: the ring's radius grows from 0 to 0.5 while y
    // falls from 0.5 to -0.5.
    const f32 t = static_cast<f32>(i) / 16.0f;
    for (i32 j = 0; j <= 8; ++j) {
      const f32 angle = static_cast<f32>(j) * Core::Math::kTwoPi / 8.0f;
      // 0.5 = tan(pi/2 - atan 2): the side's slope for a cone of radius 0.5 and height 1.
      AddVertex({t * 0.5f * std::sin(angle), 0.5f - t, t * 0.5f * std::cos(angle)},
                {std::sin(angle), 0.5f, std::cos(angle)}, static_cast<f32>(j) / 8.0f, t);
    }
  }
  AddGridIndices(16, 8);

  const u32 base = vertexCount;
  // The rim's height is -radius, which for radius 0.5 is -0.5, the same as the side's last ring.
  // The centre is vertex 17 * 9 = 153.
  AddCapVertices(radius, -0.5f, -radius, -1.0f, 9);
  for (u32 k = 0; k <= 6; ++k) AddTriangle(base, base + k + 2, base + k + 1);
  AddTriangle(base, base + 1, base + 8);
}

void GeometryPacket::MakeTorus(f32 startAngle, f32 endAngle, f32 majorRadius, f32 minorRadius) {
  const i32 rings = 16;
  const i32 columns = 32;
  for (i32 i = 0; i <= rings; ++i) {
    // theta goes around the main axis, y, and phi around the tube. Angles 0 and 2 pi close the
    // torus; a smaller span gives an arc whose ends stay open.
    const f32 theta = startAngle + (endAngle - startAngle) * static_cast<f32>(i) / static_cast<f32>(rings);
    for (i32 j = 0; j <= columns; ++j) {
      const f32 phi = static_cast<f32>(j) * Core::Math::kTwoPi / static_cast<f32>(columns);
      // Distance from the y axis. With radii 0.35 and 0.15 it runs from 0.2 on the inside to 0.5
      // on the outside.
      const f32 ring = majorRadius + minorRadius * std::cos(phi);
      AddVertex({ring * std::sin(theta), minorRadius * std::sin(phi), ring * std::cos(theta)},
                {std::cos(phi) * std::sin(theta), std::sin(phi), std::cos(phi) * std::cos(theta)},
                static_cast<f32>(i) / static_cast<f32>(rings), static_cast<f32>(j) / static_cast<f32>(columns));
    }
  }
  AddGridIndices(rings, columns);
}

bool IsDegenerateTriangle(const Vec3& a, const Vec3& b, const Vec3& c) {
  // Only corners that nearly coincide count. Three distinct points on one line pass as a triangle.
  constexpr f32 kMinDistance = 1e-5f;
  return Core::Math::Length(a - b) < kMinDistance || Core::Math::Length(b - c) < kMinDistance ||
         Core::Math::Length(a - c) < kMinDistance;
}

// Builds the rotation matrix for a unit-length axis, row-major; the axis is not normalised here. A
// quarter turn about y has c = 0, s = 1, t = 1, so the first row is 0 0 1 0 and +z is carried to
// +x.
Mat4x4 AxisAngleMatrix(const Vec3& axis, f32 angle) {
  const f32 c = Core::Math::Cos(angle);
  const f32 s = Core::Math::Sin(angle);
  const f32 t = 1.0f - c;
  const f32 x = axis.x;
  const f32 y = axis.y;
  const f32 z = axis.z;
  return Mat4x4(t * x * x + c, t * x * y - s * z, t * x * z + s * y, 0.0f,  //
                t * x * y + s * z, t * y * y + c, t * y * z - s * x, 0.0f,  //
                t * x * z - s * y, t * y * z + s * x, t * z * z + c, 0.0f,  //
                0.0f, 0.0f, 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Slots

PacketSlots MakeFreshPacketSlots() {
  PacketSlots slots;
  // Each slot needs a packet of its own. Filling the array with one shared pointer would make
  // every slot the same packet.
  for (auto& slot : slots) slot = std::make_shared<GeometryPacket>();
  return slots;
}

bool RegisterPacket(const GeometryPacket& mesh, i32& slot) {
  const i32 free = FirstFreeSlot();
  if (free < 0) return false;
  GeometryPacket& packet = *geometryPackets[static_cast<std::size_t>(free)];
  // Only the mesh data is copied, not the GL names, so the slot's packet gets its own buffers in
  // Upload and `mesh` can be discarded afterwards.
  packet.vertices = mesh.vertices;
  packet.indices = mesh.indices;
  packet.instances = mesh.instances;
  packet.vertexCount = static_cast<u32>(packet.vertices.size());
  packet.indexCount = static_cast<u32>(packet.indices.size());
  packet.instanceCount = std::min<u32>(mesh.instanceCount, static_cast<u32>(packet.instances.size()));
  packet.inUse = true;
  packet.ComputeBounds();
  // The result does not depend on the upload: without a context the slot is still taken and true
  // is returned. `slot` is written on success only.
  packet.Upload();
  slot = free;
  return true;
}

std::vector<u32> RegisterModelPackets(const std::vector<RenderMesh>& meshes) {
  std::vector<u32> slots;
  slots.reserve(meshes.size());
  for (const RenderMesh& mesh : meshes) {
    const i32 free = FirstFreeSlot();
    if (free < 0) {
      Core::Log::App()->warn("No free geometry packet slot: a model mesh of {0} vertices is not drawn",
                             mesh.vertices.size());
      // A skipped mesh leaves no gap in the result, so three meshes with two free slots give two
      // entries. Positions in the list therefore need not match positions in `meshes`.
      continue;
    }
    GeometryPacket& packet = *geometryPackets[static_cast<std::size_t>(free)];
    packet.vertices = mesh.vertices;
    packet.indices = mesh.indices;
    packet.instances.clear();
    packet.vertexCount = static_cast<u32>(packet.vertices.size());
    packet.indexCount = static_cast<u32>(packet.indices.size());
    // Model packets start without instance records; GeometryBatch::Draw queues those of the
    // instance being drawn.
    packet.instanceCount = 0;
    packet.inUse = true;
    packet.ComputeBounds();
    packet.Upload();
    slots.push_back(static_cast<u32>(free));
  }
  return slots;
}

void ReleasePackets(const std::vector<u32>& slots) {
  for (const u32 slot : slots) {
    if (slot >= geometryPackets.size()) continue;
    std::shared_ptr<GeometryPacket>& packet = geometryPackets[slot];
    if (packet) {
      // Instances may still hold this packet through their shared pointers, so its GL objects are
      // deleted now and do not wait for the last holder.
      packet->DeleteGLObjects();
      packet->inUse = false;
    }
    // The slot gets a new packet, not the old one cleared, so a remaining holder never sees the
    // mesh registered here next. A slot listed twice just has its fresh packet replaced again.
    packet = std::make_shared<GeometryPacket>();
  }
}

void ReleaseAllPackets() {
  for (std::shared_ptr<GeometryPacket>& packet : geometryPackets) {
    if (packet) {
      packet->DeleteGLObjects();
      packet->inUse = false;
    }
    packet = std::make_shared<GeometryPacket>();
  }
}

void CreateBuiltInMeshes() {
  // The MeshID values index this array, and it is registered in order. When all slots are free,
  // the meshes land in slots 0 to 6 and the slot number equals the MeshID.
  GeometryPacket meshes[7];
  meshes[static_cast<i32>(VT::MeshID::PLANE)].MakePlane();
  meshes[static_cast<i32>(VT::MeshID::CUBE)].MakeCube();
  meshes[static_cast<i32>(VT::MeshID::SPHERE)].MakeSphere(0.5f);
  meshes[static_cast<i32>(VT::MeshID::CYLINDER)].MakeCylinder(0.5f);
  meshes[static_cast<i32>(VT::MeshID::CONE)].MakeCone(0.5f);
  meshes[static_cast<i32>(VT::MeshID::TORUS)].MakeTorus(0.0f, Core::Math::kTwoPi, 0.35f, 0.15f);
  // Six of the seven entries are generated. The empty one is registered as well: it takes a slot,
  // for which Upload creates nothing, and so keeps the numbering of the others in step.
  for (GeometryPacket& mesh : meshes) {
    i32 slot = -1;
    if (!RegisterPacket(mesh, slot)) {
      Core::Log::App()->warn("No free geometry packet slot for a built-in mesh");
    }
  }
}

}  // namespace Vantor
