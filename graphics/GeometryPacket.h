// Vantor::GeometryPacket: one mesh on the GPU (vertex array, vertex, index and instance
// buffers), with the vertex and per-instance formats it is drawn with, the built-in meshes and
// the packet slots (Vantor::geometryPackets) that geometry instances name by index.
//
// Meshes are shared: each built-in mesh and each mesh of a model is uploaded once, into one
// slot, whatever the number of entities drawing it. Slots 0 to 6 hold the built-in meshes in
// VT::MeshID order, so a built-in mesh's slot is its VT::MeshID value. A model's slots are given
// back with Vantor::ReleasePackets when the model is unloaded, so the slot budget is not used up
// by the models of a long run.
//
// Every draw of a packet is one instanced call: the instance records (InstanceData, 80 bytes)
// are sent in one buffer update. Grouped draws (InstanceGroups.h) draw many instances of a packet
// at once from the records of an instance stream (StreamRecord, 112 bytes) through a second
// vertex array of the packet. The instance buffer holds 1000 records at first and grows when
// more are queued, up to kMaxInstanceRecords; beyond that the first kMaxInstanceRecords are drawn
// and the warning "Incomplete: max instancing for opengl per buffer hit =" is logged on "APP".
//
// Vertex normals of the built-in meshes are not all of unit length (the cube's are 1.5 long);
// the shaders normalise them after the transform.
//
// Everything here runs on the main thread, which owns the OpenGL context. GL objects are deleted
// only while a context is current (OpenGLContext::Current()).
#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "core/Math.h"
#include "core/Types.h"
#include "resources/ModelData.h"

namespace Vantor {

// One vertex of a packet's vertex buffer, 144 bytes: the renderer meshes of a model
// (Model::BuildRenderMeshes) are built in this same layout, so they upload as they are.
//   offset   0 position     3 f32   attribute 0
//   offset  12 normal       3 f32   attribute 1
//   offset  24 texCoord     2 f32   attribute 2
//   offset  32 boneIds      4 i32   attribute 3 (integer attribute)
//   offset  48 boneWeights  4 f32   attribute 4
//   offset  64 matrix      16 f32   not bound; identity in every vertex the engine makes
//   offset 128 color        4 f32   not bound; (1, 1, 1, 1) in every vertex the engine makes
using Vertex = ::RenderVertex;
static_assert(sizeof(Vertex) == 144, "the GPU vertex is 144 bytes");
static_assert(offsetof(Vertex, position) == 0 && offsetof(Vertex, normal) == 12 && offsetof(Vertex, texCoord) == 24 &&
                  offsetof(Vertex, boneIds) == 32 && offsetof(Vertex, boneWeights) == 48 &&
                  offsetof(Vertex, matrix) == 64 && offsetof(Vertex, color) == 128,
              "the GPU vertex layout");

// One per-instance record, 80 bytes: attributes 5 to 8 are the matrix's four rows of four floats
// (storage order, bytes 0 to 63; the shaders transpose them), attribute 9 the colour (bytes 64 to
// 79); stride 80, divisor 1.
struct InstanceData {
  Core::Math::Mat4x4 matrix = Core::Math::Mat4x4::Identity();  // the instance's own transform (engine order)
  Color4 color = {1.0f, 1.0f, 1.0f, 1.0f};                      // RGBA, multiplied into the material colour
};
static_assert(sizeof(InstanceData) == 80 && offsetof(InstanceData, color) == 64, "the instance record layout");

// One record of an instance stream, 112 bytes: what a grouped draw (InstanceGroups.h) sends per
// drawn instance. Attributes 5 to 8 are the rows of the whole model matrix (the instance's model
// matrix x root transform x its record's own matrix, in the same engine order as
// InstanceData::matrix), attribute 9 the colour (material colour x record colour), attribute 10
// the material factors and attribute 11 (integer) the flag bits; stride 112, divisor 1.
struct StreamRecord {
  Core::Math::Mat4x4 matrix = Core::Math::Mat4x4::Identity();  // the whole model matrix (engine order)
  Color4 color = {1.0f, 1.0f, 1.0f, 1.0f};                      // RGBA: material colour x record colour
  f32 material[4] = {0.5f, 0.5f, 0.5f, 1.0f};                   // metallic, roughness, ao, emissive intensity
  i32 flags[4] = {0, 0, 0, 0};                                  // [0]: StreamFlag bits; the rest stay 0
};
static_assert(sizeof(StreamRecord) == 112 && offsetof(StreamRecord, color) == 64 &&
                  offsetof(StreamRecord, material) == 80 && offsetof(StreamRecord, flags) == 96,
              "the instance stream record layout");

// The flag bits of StreamRecord::flags[0], as the geometry and forward shaders read them.
enum StreamFlag : i32 {
  kStreamIgnoreLight = 1,
  kStreamReverseNormals = 2,
  kStreamFlipX = 4,
  kStreamFlipY = 8,
  kStreamBillboard = 16,
  kStreamUI = 32,
};

// Number of packet slots.
inline constexpr std::size_t kPacketSlots = 1000;
// Instance records an instance buffer holds when it is made.
inline constexpr u32 kInitialInstanceRecords = 1000;
// Most instance records one draw of a packet sends (20 MiB of records).
inline constexpr u32 kMaxInstanceRecords = 262144;

class GeometryPacket {
public:
  // Creates the GL objects from the lists: vertex array, vertex buffer (attributes 0 to 4),
  // index buffer, and an instance buffer of maxInstances records (attributes 5 to 9). Nothing
  // happens when the packet has no vertices or no indices, or already has its GL objects.
  void Upload();
  // Sends the queued instance records (the first instanceCount of `instances`) to the instance
  // buffer, growing it when they do not fit, and, when verticesChanged is set, changedVertices to
  // the vertex buffer. Nothing happens while the packet is not drawable. instanceCount is cut to
  // the records actually sent.
  void UpdateInstances();
  // Queues `records` for the next draw: instances = a copy, instanceCount = their number.
  void QueueInstances(const std::vector<InstanceData>& records);
  // Draws indexCount indices (GL_UNSIGNED_INT, offset 0) as instanceCount instances of
  // GL_TRIANGLES; with `wireframe` the triangles' edges only, as lines 2 pixels wide (polygon mode
  // GL_LINE for the draw, GL_FILL again after it; the line width is not set back). Binds the
  // packet's vertex array; nothing happens while it is not drawable.
  void Draw(bool wireframe) const;
  // Draws indexCount indices as `count` instances whose records are StreamRecords `first` ..
  // first + count - 1 of buffer `stream` (wireframe as Draw), through a second vertex array over
  // this packet's vertex and index buffers that is made on first use. The vertex buffer gets the
  // packet's own vertices back first when it holds edited ones (RestoreVertices). Nothing happens
  // while the packet is not drawable or for no records.
  void DrawStream(u32 stream, u32 first, u32 count, bool wireframe);
  // Writes the packet's own vertices back into its vertex buffer when it holds (or is about to
  // receive) an edited copy, and clears both marks.
  void RestoreVertices();
  // Deletes the GL objects (while a context is current) and sets their names to 0, so the packet
  // is no longer drawable; the lists stay.
  void DeleteGLObjects();
  // All four GL names are set.
  bool IsDrawable() const { return vao != 0 && vbo != 0 && ebo != 0 && instanceVbo != 0; }
  // Sets boundsMin and boundsMax to the box around the vertex positions (hasBounds: there is at
  // least one vertex); the frustum test of the geometry pass culls by it.
  void ComputeBounds();

  // Generators: each appends its mesh to this (fresh) packet's lists and counts. Angles are
  // radians; every mesh is centred on the origin within the unit box; every vertex has bone
  // indices and weights 0, the identity matrix and colour (1, 1, 1, 1).
  // Plane in the x-y plane facing +z: 4 vertices, 2 triangles.
  void MakePlane();
  // Six planes turned outward: 24 vertices, 12 triangles; normals 1.5 long (offset included).
  void MakeCube();
  // 17 rings of 17 vertices: 289 vertices, 480 triangles (the poles' degenerate ones dropped).
  void MakeSphere(f32 radius);
  // Side, top cap and bottom cap: 37 vertices, 32 triangles.
  void MakeCylinder(f32 radius);
  // Side (apex at y = 0.5) and base: 163 vertices, 256 triangles.
  void MakeCone(f32 radius);
  // 17 rings from startAngle to endAngle of 33 vertices: 561 vertices, 1024 triangles.
  void MakeTorus(f32 startAngle, f32 endAngle, f32 majorRadius, f32 minorRadius);
  // Two triangles per cell of a grid of (rows + 1) x (columns + 1) vertices stored row by row
  // from vertex 0, skipping degenerate ones.
  void AddGridIndices(i32 rows, i32 columns);

  bool inUse = false;                         // the slot is taken
  bool verticesChanged = false;               // the next UpdateInstances uploads changedVertices
  u32 maxInstances = kInitialInstanceRecords;  // capacity of the instance buffer, in records
  std::vector<Vertex> vertices;               // the mesh's vertices
  std::vector<u32> indices;                   // three per triangle
  std::vector<InstanceData> instances;        // records queued for the next draw
  u32 vertexCount = 0;                        // length of vertices
  u32 indexCount = 0;                         // length of indices
  u32 instanceCount = 0;                      // records of `instances` drawn
  u32 vao = 0;                                // vertex array, 0 until uploaded
  u32 vbo = 0;                                // vertex buffer
  u32 ebo = 0;                                // index buffer
  u32 instanceVbo = 0;                        // instance buffer
  std::vector<Vertex> changedVertices;        // an edited copy of the vertices
  bool vertexBufferEdited = false;            // the vertex buffer holds (or is about to hold) changedVertices
  u32 streamVao = 0;                          // vertex array of DrawStream, 0 until first used
  bool hasBounds = false;                     // boundsMin and boundsMax hold the vertices' box
  Core::Math::Vec3 boundsMin;                 // smallest vertex coordinates (ComputeBounds)
  Core::Math::Vec3 boundsMax;                 // largest vertex coordinates (ComputeBounds)

private:
  // Appends one generated vertex (bone indices and weights 0, identity matrix, white).
  void AddVertex(const Core::Math::Vec3& position, const Core::Math::Vec3& normal, f32 u, f32 v);
  // Appends one triangle.
  void AddTriangle(u32 a, u32 b, u32 c);
  // Appends a cap's vertices, no triangles: its centre at height centreY, then `rim` vertices
  // on the circle of `radius` at height rimY (every 45 degrees from +z), all facing (0, normalY, 0).
  void AddCapVertices(f32 radius, f32 centreY, f32 rimY, f32 normalY, i32 rim);
};

// Whether any two of the three positions are less than 1e-5 apart.
bool IsDegenerateTriangle(const Core::Math::Vec3& a, const Core::Math::Vec3& b, const Core::Math::Vec3& c);
// The rotation about the unit `axis` by `angle` radians (engine order, built with the engine's
// Core::Math::Sin and Core::Math::Cos).
Core::Math::Mat4x4 AxisAngleMatrix(const Core::Math::Vec3& axis, f32 angle);

// Puts a copy of `mesh`'s lists and counts into the first free slot, marks it in use, computes
// its bounds and uploads it; `slot` gets its index. False, and nothing registered, when every slot is in use.
bool RegisterPacket(const GeometryPacket& mesh, i32& slot);
// Registers the renderer meshes of a model, one slot each, with no queued instance records; the
// slot indices in mesh order. A mesh that finds no free slot is skipped (warning on "APP").
std::vector<u32> RegisterModelPackets(const std::vector<RenderMesh>& meshes);
// Gives `slots` back (those of an unloaded model): each packet's GL objects are deleted and the
// slot gets a fresh packet. An instance still holding the old packet finds it undrawable, and an
// instance that sets its packets again gets the slot's new one. Indices out of range are ignored.
void ReleasePackets(const std::vector<u32>& slots);
// Makes every slot a fresh packet, deleting the GL objects of those in use (renderer shutdown).
void ReleaseAllPackets();
// Builds the seven built-in meshes and registers them into slots 0 to 6 (called once, by the
// render system's start-up): NONE (empty), PLANE, CUBE, SPHERE (0.5), CYLINDER (0.5), CONE (0.5),
// TORUS (0 to 2 pi, 0.35, 0.15).
void CreateBuiltInMeshes();

// The 1000 slots, each a fresh packet at program start.
using PacketSlots = std::array<std::shared_ptr<GeometryPacket>, kPacketSlots>;
// Slots, each holding a fresh packet.
PacketSlots MakeFreshPacketSlots();

}  // namespace Vantor
