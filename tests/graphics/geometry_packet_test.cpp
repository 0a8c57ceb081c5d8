// Geometry packets: the vertex and instance layouts, the built-in meshes, the packet slots,
// model packets and their release, instance uploads beyond the first buffer, and the shaders'
// normalisation of the built-in normals.
#include "graphics/GeometryPacket.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/MathFunctions.h"
#include "graphics/Renderer.h"
#include "graphics/RendererState.h"
#include "graphics/ShaderLibrary.h"
#include "resources/Model.h"
#include "support/DrawHelpers.h"
#include "support/GLTestContext.h"
#include "support/TestFiles.h"

namespace {

using Core::Math::Mat4x4;
using Core::Math::Vec3;
using Vantor::GeometryPacket;
using Vantor::InstanceData;
using Vantor::Vertex;
using VantorTest::AppLogCapture;
using VantorTest::GLTest;

// Vertex keeps its position and normal as plain float arrays; these two copy the three components
// into a Vec3 so that the math helpers can take them.
Vec3 PositionOf(const Vertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
Vec3 NormalOf(const Vertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }

// Compares component by component, so a failure shows which axis is off. A tolerance of 0 asks for
// equal values, which the plane's exact corners can meet.
void ExpectNear(const Vec3& got, const Vec3& want, f32 tolerance, const char* what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// The bytes of buffer `buffer`.
std::vector<u8> BufferBytes(u32 buffer) {
  // The size is asked from GL itself, so the result has the length GL allocated and not the one
  // the packet believes in. The named-buffer calls leave the current bindings alone.
  GLint size = 0;
  glGetNamedBufferParameteriv(buffer, GL_BUFFER_SIZE, &size);
  std::vector<u8> bytes(static_cast<std::size_t>(size));
  glGetNamedBufferSubData(buffer, 0, size, bytes.data());
  return bytes;
}

GLint BufferSize(u32 buffer) {
  GLint size = 0;
  glGetNamedBufferParameteriv(buffer, GL_BUFFER_SIZE, &size);
  return size;
}

// Expected size of one built-in mesh. The tests derive the rest from it: triangles * 3 indices,
// vertices * 144 bytes of vertex buffer and triangles * 12 bytes of index buffer.
struct MeshCounts {
  VT::MeshID mesh;
  u32 vertices;
  u32 triangles;
};

// NONE stays in the table with zero counts so that the empty mesh runs through the same checks.
// The value of `mesh` is also the slot number later on, so the order of the rows does not matter.
const MeshCounts kBuiltInCounts[] = {
    {VT::MeshID::NONE, 0, 0},        {VT::MeshID::PLANE, 4, 2},     {VT::MeshID::CUBE, 24, 12},
    {VT::MeshID::SPHERE, 289, 480},  {VT::MeshID::CYLINDER, 37, 32}, {VT::MeshID::CONE, 163, 256},
    {VT::MeshID::TORUS, 561, 1024},
};

// A built-in mesh made by its generator alone (no slot, no GL).
GeometryPacket Generate(VT::MeshID mesh) {
  GeometryPacket packet;
  switch (mesh) {
    case VT::MeshID::PLANE: packet.MakePlane(); break;
    case VT::MeshID::CUBE: packet.MakeCube(); break;
    case VT::MeshID::SPHERE: packet.MakeSphere(0.5f); break;
    case VT::MeshID::CYLINDER: packet.MakeCylinder(0.5f); break;
    case VT::MeshID::CONE: packet.MakeCone(0.5f); break;
    // The two radii add up to 0.35 + 0.15 = 0.5, which keeps the torus inside the same half-unit
    // extent as the other meshes.
    case VT::MeshID::TORUS: packet.MakeTorus(0.0f, Core::Math::kTwoPi, 0.35f, 0.15f); break;
    // NONE comes here and returns the packet as constructed, with no vertices and no indices.
    default: break;
  }
  return packet;
}

TEST(GeometryLayouts, VertexAndInstanceRecordsHaveTheirSizes) {
  // The attribute offsets checked further down account for the first 64 bytes: position 12, normal
  // 12, texture coordinates 8, bone ids 16, bone weights 16. Colour (16) and matrix (64) make up
  // the other 80. An instance record is a matrix of 64 bytes and a colour of 16.
  EXPECT_EQ(sizeof(Vertex), 144u);
  EXPECT_EQ(sizeof(InstanceData), 80u);
  // The model's renderer meshes are built in the very layout the packets upload.
  EXPECT_TRUE((std::is_same_v<Vertex, RenderVertex>));
  // A default record has to leave the mesh as it is: identity matrix and white, so neither
  // position nor colour changes.
  const InstanceData record;
  EXPECT_EQ(record.matrix, Mat4x4::Identity());
  EXPECT_EQ(record.color, Color4(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST(BuiltInMeshes, GeneratorsMakeTheirCountsOfSoundTriangles) {
  for (const MeshCounts& c : kBuiltInCounts) {
    const GeometryPacket packet = Generate(c.mesh);
    const int mesh = static_cast<int>(c.mesh);
    // The count fields and the vectors are stored separately, so both are compared; a generator
    // that fills one and forgets the other fails here.
    EXPECT_EQ(packet.vertexCount, c.vertices) << "mesh " << mesh;
    EXPECT_EQ(packet.vertices.size(), c.vertices) << "mesh " << mesh;
    EXPECT_EQ(packet.indexCount, c.triangles * 3) << "mesh " << mesh;
    EXPECT_EQ(packet.indices.size(), c.triangles * 3) << "mesh " << mesh;
    EXPECT_FALSE(packet.inUse);
    EXPECT_EQ(packet.maxInstances, 1000u);
    // Written as k + 2 < size() because size() - 2 would wrap around for the empty mesh, whose
    // loop must not run at all.
    for (std::size_t k = 0; k + 2 < packet.indices.size(); k += 3) {
      // These three are ASSERTs because the indices are used to read `vertices` right below; a bad
      // one has to end the test before that read.
      ASSERT_LT(packet.indices[k], packet.vertexCount);
      ASSERT_LT(packet.indices[k + 1], packet.vertexCount);
      ASSERT_LT(packet.indices[k + 2], packet.vertexCount);
      EXPECT_FALSE(Vantor::IsDegenerateTriangle(PositionOf(packet.vertices[packet.indices[k]]),
                                                PositionOf(packet.vertices[packet.indices[k + 1]]),
                                                PositionOf(packet.vertices[packet.indices[k + 2]])))
          << "mesh " << mesh << " triangle " << k / 3;
    }
    for (const Vertex& v : packet.vertices) {
      // The cube is turned with the engine's series sine and cosine (Cos(pi) is about -1.0018).
      for (int axis = 0; axis < 3; ++axis) ASSERT_LE(std::fabs(v.position[axis]), 0.5f + 5e-3f) << "mesh " << mesh;
      // Unskinned defaults: no bone has any weight and the vertex colour is white.
      for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(v.boneIds[k], 0);
        ASSERT_EQ(v.boneWeights[k], 0.0f);
        ASSERT_EQ(v.color[k], 1.0f);
      }
      // Elements 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, the multiples of 5, so this
      // expects the identity.
      for (int k = 0; k < 16; ++k) ASSERT_EQ(v.matrix[k], k % 5 == 0 ? 1.0f : 0.0f);
    }
  }
}

TEST(BuiltInMeshes, PlaneCubeAndTorusVertices) {
  const GeometryPacket plane = Generate(VT::MeshID::PLANE);
  // Order of the corners: top left, top right, bottom left, bottom right. The second texture
  // coordinate is 0 at the top edge and 1 at the bottom.
  const Vec3 corners[4] = {{-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}};
  const f32 uvs[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int k = 0; k < 4; ++k) {
    ExpectNear(PositionOf(plane.vertices[k]), corners[k], 0.0f, "plane corner");
    EXPECT_EQ(plane.vertices[k].texCoord[0], uvs[k][0]);
    EXPECT_EQ(plane.vertices[k].texCoord[1], uvs[k][1]);
    ExpectNear(NormalOf(plane.vertices[k]), {0.0f, 0.0f, 1.0f}, 0.0f, "plane normal");
  }
  // Triangle 0, 2, 3 runs from top left down to bottom left and across to bottom right; 0, 3, 1
  // closes the other half. Changing the order of either would turn it away from +z.
  EXPECT_EQ(plane.indices, (std::vector<u32>{0, 2, 3, 0, 3, 1})) << "counter-clockwise seen from +z";

  // The cube's normals are moved with the face offset: 1.5 long and outward.
  const GeometryPacket cube = Generate(VT::MeshID::CUBE);
  // The 24 vertices come in fours, one group per face, so 16 to 19 are the fifth face. The
  // tolerance leaves room for the error of the series sine and cosine.
  for (u32 k = 16; k < 20; ++k) ExpectNear(NormalOf(cube.vertices[k]), {0.0f, 1.5f, 0.0f}, 1e-2f, "+y face");
  for (const Vertex& v : cube.vertices) {
    EXPECT_NEAR(Core::Math::Length(NormalOf(v)), 1.5f, 1e-2f);
    // The cube is centred on the origin, so a normal points outward exactly when its dot product
    // with the vertex position is positive.
    EXPECT_GT(Core::Math::Dot(NormalOf(v), PositionOf(v)), 0.0f);
  }

  const GeometryPacket torus = Generate(VT::MeshID::TORUS);
  // The first vertex sits on the outer rim along z: ring radius 0.35 plus tube radius 0.15 gives
  // 0.5, and the normal there points straight away from the centre.
  ExpectNear(PositionOf(torus.vertices[0]), {0.0f, 0.0f, 0.5f}, 1e-6f, "torus i = 0, j = 0");
  ExpectNear(NormalOf(torus.vertices[0]), {0.0f, 0.0f, 1.0f}, 1e-6f, "torus normal");

  // Sphere normals are twice the position: unit length at radius 0.5.
  for (const Vertex& v : Generate(VT::MeshID::SPHERE).vertices) {
    EXPECT_NEAR(Core::Math::Length(NormalOf(v)), 1.0f, 1e-5f);
  }
}

TEST(BuiltInMeshes, DegenerateTrianglesAndAxisRotations) {
  // The first three cases each bring a different pair of corners together: first and second,
  // second and third, first and third. With the last case, whose corners lie 0.00002 apart, they
  // place the limit between 0.000009 and 0.00002.
  EXPECT_TRUE(Vantor::IsDegenerateTriangle({0, 0, 0}, {0, 0, 0.000009f}, {1, 0, 0}));
  EXPECT_TRUE(Vantor::IsDegenerateTriangle({0, 0, 0}, {1, 0, 0}, {1.000005f, 0, 0}));
  EXPECT_TRUE(Vantor::IsDegenerateTriangle({1, 0, 0}, {0, 1, 0}, {1, 0, 0}));
  EXPECT_FALSE(Vantor::IsDegenerateTriangle({0, 0, 0}, {0.00002f, 0, 0}, {0, 0.00002f, 0}));

  // A positive angle turns counter-clockwise seen from the tip of the axis: x goes to y about z,
  // and a negative quarter turn about x takes z to y. A swapped sign or a transposed matrix would
  // give -y.
  const Mat4x4 quarterZ = Vantor::AxisAngleMatrix({0, 0, 1}, Core::Math::kHalfPi);
  ExpectNear(Core::Math::TransformDirection(quarterZ, Vec3{1, 0, 0}), {0, 1, 0}, 2e-3f, "x about z");
  const Mat4x4 quarterX = Vantor::AxisAngleMatrix({1, 0, 0}, -Core::Math::kHalfPi);
  ExpectNear(Core::Math::TransformDirection(quarterX, Vec3{0, 0, 1}), {0, 1, 0}, 2e-3f, "z about -x");
  EXPECT_EQ(quarterZ.m[15], 1.0f);
}

// The packet slots are global, so every test on this fixture starts from an empty table and leaves
// one behind. Both releases run between the base class's SetUp and TearDown, because releasing a
// packet deletes GL objects and needs the context.
class PacketTest : public GLTest {
protected:
  void SetUp() override {
    GLTest::SetUp();
    Vantor::ReleaseAllPackets();
  }
  void TearDown() override {
    Vantor::ReleaseAllPackets();
    GLTest::TearDown();
  }
};

TEST_F(PacketTest, BuiltInMeshesFillSlotsZeroToSix) {
  Vantor::CreateBuiltInMeshes();
  for (const MeshCounts& c : kBuiltInCounts) {
    const GeometryPacket& packet = *Vantor::geometryPackets[static_cast<std::size_t>(c.mesh)];
    const int mesh = static_cast<int>(c.mesh);
    EXPECT_TRUE(packet.inUse) << "slot " << mesh;
    EXPECT_EQ(packet.vertexCount, c.vertices) << "slot " << mesh;
    EXPECT_EQ(packet.indexCount, c.triangles * 3) << "slot " << mesh;
    // The empty mesh still takes slot 0, which keeps the mesh ids equal to the slot numbers, but
    // it gets no GL objects and must not be drawn.
    if (c.mesh == VT::MeshID::NONE) {
      EXPECT_FALSE(packet.IsDrawable());
      EXPECT_EQ(packet.vao, 0u);
      EXPECT_EQ(packet.vbo, 0u);
      continue;
    }
    ASSERT_TRUE(packet.IsDrawable()) << "slot " << mesh;
    // For the plane this is 4 * 144 = 576 bytes of vertices and 2 * 3 * 4 = 24 bytes of 32-bit
    // indices. The instance buffer already has its full 1000 records although nothing has been
    // queued.
    EXPECT_EQ(BufferSize(packet.vbo), static_cast<GLint>(c.vertices * 144)) << "slot " << mesh;
    EXPECT_EQ(BufferSize(packet.ebo), static_cast<GLint>(c.triangles * 3 * 4)) << "slot " << mesh;
    EXPECT_EQ(BufferSize(packet.instanceVbo), 1000 * 80) << "slot " << mesh;
  }
  // Slot 7 is the first one left for models; the model test below counts on it.
  EXPECT_FALSE(Vantor::geometryPackets[7]->inUse);
}

TEST_F(PacketTest, AttributesAreDescribedAsTheShadersReadThem) {
  Vantor::CreateBuiltInMeshes();
  const GeometryPacket& cube = *Vantor::geometryPackets[2];
  // Expected state of one vertex attribute; `perInstance` tells whether it reads from the instance
  // buffer or from the vertex buffer.
  struct Attribute {
    GLuint index;
    GLint size;
    GLenum type;
    bool integer;
    GLint stride;
    GLint divisor;
    std::size_t offset;
    bool perInstance;
  };
  // Attributes 0 to 4 walk the vertex record. 5 to 8 are the four 16-byte parts of the instance
  // matrix and 9 is the colour behind it at byte 64; their divisor 1 moves them on once per
  // instance. The bone ids (3) must be described as integers, or the shader would receive
  // converted floats.
  const Attribute table[] = {
      {0, 3, GL_FLOAT, false, 144, 0, 0, false},  {1, 3, GL_FLOAT, false, 144, 0, 12, false},
      {2, 2, GL_FLOAT, false, 144, 0, 24, false}, {3, 4, GL_INT, true, 144, 0, 32, false},
      {4, 4, GL_FLOAT, false, 144, 0, 48, false}, {5, 4, GL_FLOAT, false, 80, 1, 0, true},
      {6, 4, GL_FLOAT, false, 80, 1, 16, true},   {7, 4, GL_FLOAT, false, 80, 1, 32, true},
      {8, 4, GL_FLOAT, false, 80, 1, 48, true},   {9, 4, GL_FLOAT, false, 80, 1, 64, true},
  };
  // The queries below read the bound vertex array, so the cube's has to be bound for all of them.
  glBindVertexArray(cube.vao);
  for (const Attribute& a : table) {
    GLint enabled = 0, size = 0, type = 0, integer = 0, normalized = 0, stride = 0, divisor = 0, buffer = 0;
    glGetVertexAttribiv(a.index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribiv(a.index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribiv(a.index, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    glGetVertexAttribiv(a.index, GL_VERTEX_ATTRIB_ARRAY_INTEGER, &integer);
    glGetVertexAttribiv(a.index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
    glGetVertexAttribiv(a.index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    glGetVertexAttribiv(a.index, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
    glGetVertexAttribiv(a.index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(a.index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ(enabled, GL_TRUE) << "attribute " << a.index;
    EXPECT_EQ(size, a.size) << "attribute " << a.index;
    EXPECT_EQ(static_cast<GLenum>(type), a.type) << "attribute " << a.index;
    EXPECT_EQ(integer != 0, a.integer) << "attribute " << a.index;
    EXPECT_EQ(normalized, GL_FALSE) << "attribute " << a.index;
    EXPECT_EQ(stride, a.stride) << "attribute " << a.index;
    EXPECT_EQ(divisor, a.divisor) << "attribute " << a.index;
    // With a buffer bound when the attribute was described, GL's pointer is a byte offset into
    // that buffer.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pointer), a.offset) << "attribute " << a.index;
    EXPECT_EQ(static_cast<u32>(buffer), a.perInstance ? cube.instanceVbo : cube.vbo) << "attribute " << a.index;
  }
  // Starts at 1 so that a query that writes nothing cannot pass for a disabled attribute.
  // Attribute 10 is the first after the ten in the table.
  GLint enabled = 1;
  glGetVertexAttribiv(10, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, GL_FALSE);
  GLint elements = 0;
  // The index buffer binding belongs to the vertex array, so it has to be read before the array is
  // unbound.
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
  EXPECT_EQ(static_cast<u32>(elements), cube.ebo) << "the vertex array keeps its index buffer";
  glBindVertexArray(0);

  const std::vector<u8> uploaded = BufferBytes(cube.vbo);
  ASSERT_EQ(uploaded.size(), cube.vertices.size() * sizeof(Vertex));
  EXPECT_EQ(std::memcmp(uploaded.data(), cube.vertices.data(), uploaded.size()), 0);
}

TEST(PacketSlots, AFullTableRefusesMoreMeshes) {
  // No context: registration only fills the slots (an empty mesh is never uploaded anyway).
  const GeometryPacket empty;
  // Slots are handed out from the lowest free one, so from an empty table the k-th registration
  // gets slot k.
  for (std::size_t k = 0; k < Vantor::kPacketSlots; ++k) {
    i32 slot = -1;
    ASSERT_TRUE(Vantor::RegisterPacket(empty, slot));
    ASSERT_EQ(slot, static_cast<i32>(k));
  }
  // An arbitrary value that is no slot: a refused registration must leave the output argument
  // untouched.
  i32 slot = -7;
  EXPECT_FALSE(Vantor::RegisterPacket(empty, slot));
  EXPECT_EQ(slot, -7);
  {
    AppLogCapture log;
    EXPECT_TRUE(Vantor::RegisterModelPackets(std::vector<RenderMesh>(2)).empty());
    EXPECT_NE(log.Text().find("[warning] No free geometry packet slot"), std::string::npos) << log.Text();
  }
  // Releasing a slot makes it the first free one again.
  Vantor::ReleasePackets({412});
  // Slot 412 is the only free one at this point, so the next registration has to land there.
  EXPECT_TRUE(Vantor::RegisterPacket(empty, slot));
  EXPECT_EQ(slot, 412);
  // This test has no fixture to clean up for it, and a full table would make later registrations
  // fail.
  Vantor::ReleaseAllPackets();
  EXPECT_FALSE(Vantor::geometryPackets[0]->inUse);
}

// A model of two identical meshes: a triangle whose vertex 1 is moved by bone "arm" with weight 0.75.
void FillTriangleModel(Model& model) {
  MeshData mesh;
  mesh.vertices.resize(3);
  for (int k = 0; k < 3; ++k) {
    mesh.vertices[k].position[0] = static_cast<f32>(k);
    mesh.vertices[k].normal[2] = 1.0f;
    mesh.vertices[k].texCoord[1] = 0.5f * static_cast<f32>(k);
  }
  mesh.indices = {0, 1, 2};
  BoneData bone;
  std::strcpy(bone.name, "arm");
  // The pair is vertex index and weight: vertex 1, weight 0.75. Building the render meshes has to
  // turn this per-bone list into the per-vertex ids and weights checked below.
  bone.weights.push_back({1, 0.75f});
  mesh.bones.push_back(bone);
  model.data.meshes.push_back(mesh);
  model.data.meshes.push_back(mesh);
}

TEST_F(PacketTest, ModelMeshesUploadAsBuiltAndTheirSlotsComeBack) {
  Vantor::CreateBuiltInMeshes();
  Model model;
  FillTriangleModel(model);
  const std::vector<RenderMesh> meshes = model.BuildRenderMeshes();
  const std::vector<u32> slots = Vantor::RegisterModelPackets(meshes);
  ASSERT_EQ(slots, (std::vector<u32>{7, 8}));
  // Copying the shared pointer keeps the packet alive after its slot is released, which lets the
  // test look at the old packet later on.
  const std::shared_ptr<GeometryPacket> packet = Vantor::geometryPackets[7];
  ASSERT_TRUE(packet->IsDrawable());
  EXPECT_EQ(packet->instanceCount, 0u);
  EXPECT_TRUE(packet->instances.empty());
  const std::vector<u8> uploaded = BufferBytes(packet->vbo);
  ASSERT_EQ(uploaded.size(), 3 * sizeof(Vertex));
  EXPECT_EQ(std::memcmp(uploaded.data(), meshes[0].vertices.data(), uploaded.size()), 0);
  // Vertex 1 starts at byte 144 of the buffer. Its first bone entry must be bone 0, the model's
  // only bone, with weight 0.75.
  Vertex second;
  std::memcpy(&second, uploaded.data() + sizeof(Vertex), sizeof(Vertex));
  EXPECT_EQ(second.boneIds[0], 0);
  EXPECT_EQ(second.boneWeights[0], 0.75f);

  // Unloading the model gives its slots back; holders of the old packet find it undrawable.
  const u32 vao = packet->vao;
  const u32 vbo = packet->vbo;
  // 5000 was not handed out here; releasing it along with the others must do no harm.
  Vantor::ReleasePackets({7, 8, 5000});
  EXPECT_FALSE(packet->IsDrawable());
  EXPECT_FALSE(glIsVertexArray(vao));
  EXPECT_FALSE(glIsBuffer(vbo));
  // The slot now holds a different, unused packet, so a later model in slot 7 cannot bring the old
  // holder's packet back to life.
  EXPECT_NE(Vantor::geometryPackets[7], packet);
  EXPECT_FALSE(Vantor::geometryPackets[7]->inUse);
  EXPECT_EQ(Vantor::RegisterModelPackets(meshes), (std::vector<u32>{7, 8})) << "the freed slots are taken again";
}

// Instance i covers pixel (i % width, i / width) of a width x height target, coloured by its
// number: red the low byte, green the high byte.
std::vector<InstanceData> PixelGrid(u32 count, i32 width, i32 height) {
  std::vector<InstanceData> records(count);
  for (u32 i = 0; i < count; ++i) {
    const f32 x = static_cast<f32>(i % static_cast<u32>(width));
    const f32 y = static_cast<f32>(i / static_cast<u32>(width));
    Mat4x4& m = records[i].matrix;
    // The plane is one unit wide and clip space two, so a scale of 2 / width covers one pixel. The
    // offset, in elements 3 and 7, puts it on the pixel's centre. In a 64 x 32 target instance 65
    // is pixel (1, 1): scale 0.03125, offset x -1 + 1.5 * 0.03125 = -0.953125.
    m.m[0] = 2.0f / static_cast<f32>(width);
    m.m[5] = 2.0f / static_cast<f32>(height);
    m.m[3] = -1.0f + (x + 0.5f) * 2.0f / static_cast<f32>(width);
    m.m[7] = -1.0f + (y + 0.5f) * 2.0f / static_cast<f32>(height);
    // Dividing by 255 lets an 8-bit target give the number back: instance 1999 is 7 * 256 + 207,
    // so red 207 and green 7. Two bytes tell 65536 instances apart.
    records[i].color = {static_cast<f32>(i & 255u) / 255.0f, static_cast<f32>(i >> 8) / 255.0f, 1.0f, 1.0f};
  }
  return records;
}

TEST_F(PacketTest, TwoThousandInstancesOfOnePacketAllDraw) {
  Vantor::CreateBuiltInMeshes();
  GeometryPacket& plane = *Vantor::geometryPackets[1];
  const i32 width = 64;
  const i32 height = 32;
  // Twice the first buffer's 1000 records, and 48 fewer than the target's 64 * 32 = 2048 pixels,
  // so the last ones must stay empty.
  const u32 count = 2000;
  VantorTest::RenderTarget target(width, height);
  VantorTest::InstanceProgram program;

  plane.QueueInstances(PixelGrid(count, width, height));
  plane.UpdateInstances();
  EXPECT_EQ(plane.instanceCount, count);
  EXPECT_GE(plane.maxInstances, count) << "the instance buffer grows instead of overflowing";
  // maxInstances has to follow the real allocation, or the next update would judge the room left
  // wrongly.
  EXPECT_EQ(BufferSize(plane.instanceVbo), static_cast<GLint>(plane.maxInstances * 80));
  EXPECT_EQ(VantorTest::CountPrimitives([&] { plane.Draw(false); }), 2u * count);

  const std::vector<u8> pixels = target.Pixels();
  u32 wrong = 0;
  for (u32 i = 0; i < static_cast<u32>(width * height); ++i) {
    // The grid is filled row by row from the first row read back, so pixel i belongs to instance
    // i.
    const u8* p = &pixels[i * 4];
    const bool drawn = i < count;
    const bool right = drawn ? (p[0] == (i & 255u) && p[1] == (i >> 8) && p[2] == 255 && p[3] == 255) : p[3] == 0;
    // Each wrong pixel is counted, but just the first five are reported, to keep a broken run
    // readable.
    if (!right && ++wrong <= 5) ADD_FAILURE() << "pixel of instance " << i << ": " << int(p[0]) << " " << int(p[1]);
  }
  EXPECT_EQ(wrong, 0u);
}

TEST_F(PacketTest, RecordsBeyondTheLimitAreCutWithAWarning) {
  Vantor::CreateBuiltInMeshes();
  GeometryPacket& plane = *Vantor::geometryPackets[1];
  AppLogCapture log;
  // One record over the limit: the count must stop exactly at the limit, with the rest of the
  // batch kept.
  plane.QueueInstances(std::vector<InstanceData>(Vantor::kMaxInstanceRecords + 1));
  plane.UpdateInstances();
  EXPECT_EQ(plane.instanceCount, Vantor::kMaxInstanceRecords);
  EXPECT_EQ(plane.maxInstances, Vantor::kMaxInstanceRecords);
  EXPECT_NE(log.Text().find("[warning] Incomplete: max instancing for opengl per buffer hit ="), std::string::npos);
}

TEST_F(PacketTest, ChangedVerticesReplaceTheVertexBuffer) {
  Vantor::CreateBuiltInMeshes();
  GeometryPacket& plane = *Vantor::geometryPackets[1];
  plane.changedVertices = plane.vertices;
  // The plane's own coordinates are 0 or 1, so 0.25 makes the changed vertices differ from the
  // original bytes.
  for (Vertex& v : plane.changedVertices) v.texCoord[0] = 0.25f;
  plane.verticesChanged = true;
  plane.QueueInstances({InstanceData{}});
  plane.UpdateInstances();
  std::vector<u8> uploaded = BufferBytes(plane.vbo);
  EXPECT_EQ(std::memcmp(uploaded.data(), plane.changedVertices.data(), uploaded.size()), 0);

  // With the mark cleared, the original vertices placed in changedVertices must be ignored: the
  // buffer still holds the 0.25 from before and so differs from `vertices`.
  plane.verticesChanged = false;
  plane.changedVertices = plane.vertices;
  plane.UpdateInstances();
  uploaded = BufferBytes(plane.vbo);
  EXPECT_NE(std::memcmp(uploaded.data(), plane.vertices.data(), uploaded.size()), 0) << "kept while not marked";
}

TEST_F(PacketTest, TheGeometryShaderNormalisesTheCubesNormals) {
  ASSERT_TRUE(Vantor::LoadShaderPrograms(VantorTest::DemoShaderFolder()));
  Vantor::CreateBuiltInMeshes();
  GeometryPacket& cube = *Vantor::geometryPackets[2];

  const i32 size = 32;
  GLuint fbo = 0;
  GLuint textures[5] = {};
  glCreateFramebuffers(1, &fbo);
  glCreateTextures(GL_TEXTURE_2D, 5, textures);
  GLenum buffers[5] = {};
  for (int k = 0; k < 5; ++k) {
    // Float targets store the normals unclamped and with their sign, so their length can be
    // measured. There is no depth attachment, hence no depth test.
    glTextureStorage2D(textures[k], 1, GL_RGBA32F, size, size);
    glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0 + k, textures[k], 0);
    buffers[k] = GL_COLOR_ATTACHMENT0 + k;
  }
  // A new framebuffer writes to its first colour attachment alone until its draw buffers are set.
  glNamedFramebufferDrawBuffers(fbo, 5, buffers);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, size, size);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);

  const u32 program = Vantor::shaderLibrary.GetProgram("geometrypass");
  ASSERT_NE(program, 0u);
  glUseProgram(program);
  const Mat4x4 identity = Mat4x4::Identity();
  for (const char* name : {"modelMat", "viewMat", "projMat"}) {
    // With identity matrices the cube's coordinates are already clip coordinates. Its corners lie
    // about 0.87 from the centre, so no turn can push them out of view.
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, identity.m);
  }
  // Turned so that three faces show; each pixel holds whichever face was drawn last.
  InstanceData turned;
  turned.matrix = Vantor::AxisAngleMatrix({0, 1, 0}, 0.5f) * Vantor::AxisAngleMatrix({1, 0, 0}, 0.6f);
  cube.QueueInstances({turned});
  cube.UpdateInstances();
  cube.Draw(false);

  u32 covered = 0;
  for (i32 y = 0; y < size; y += 3) {
    for (i32 x = 0; x < size; x += 3) {
      if (VantorTest::ReadTexel(textures[4], x, y).b != 1.0f) continue;  // gData.z marks geometry
      const VantorTest::Rgba n = VantorTest::ReadTexel(textures[1], x, y);
      // The cube's vertex normals are 1.5 long, so a length of 1 here can come only from the
      // shader's own normalisation.
      EXPECT_NEAR(std::sqrt(n.r * n.r + n.g * n.g + n.b * n.b), 1.0f, 1e-3f) << "pixel " << x << ", " << y;
      ++covered;
    }
  }
  // Up to 11 x 11 = 121 pixels are sampled and empty ones skipped; without this check a blank
  // picture would pass.
  EXPECT_GT(covered, 20u);

  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(5, textures);
  // The shader library is global too. Its GL programs are deleted before the fresh object replaces
  // it, since the names would be lost with the old one.
  Vantor::shaderLibrary.compiler.DeleteAll();
  Vantor::shaderLibrary = Vantor::ShaderLibrary();
  Vantor::shaderArraySizes = Vantor::ShaderArraySizes();
}

}  // namespace
