// The renderer-table scenes of the frame tests and benchmark.
#include "DemoScene.h"

#include <cmath>
#include <initializer_list>

#include "graphics/GeometryInstance.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"

namespace VantorTest {
namespace {

// Rotation about one axis in engine (row-major) order.
Mat4x4 Rotation(i32 axis, f32 degrees) {
  const f32 r = degrees * 3.14159265f / 180.0f;
  const f32 c = std::cos(r);
  const f32 s = std::sin(r);
  Mat4x4 m = Mat4x4::Identity();
  // Axis 2 (z) gives a = 0 and b = 1, so elements 0, 1, 4 and 5 become c, -s, s, c and +90 degrees
  // turns x into y. Axis 1 gives a = 2 and b = 0; that wrap-around puts +s at element 2 and -s at
  // element 8, the signs a right-handed turn about y needs.
  const i32 a = (axis + 1) % 3;  // the two axes turned into each other
  const i32 b = (axis + 2) % 3;
  m.m[a * 4 + a] = c;
  m.m[a * 4 + b] = -s;
  m.m[b * 4 + a] = s;
  m.m[b * 4 + b] = c;
  return m;
}

}  // namespace

Mat4x4 WorldMatrix(const Vec3& position, const Vec3& eulerDegrees, const Vec3& scale) {
  // With column vectors the rightmost factor acts first: a point turns about x, then y, then z.
  // Swapping factors changes the result as soon as two angles are non-zero.
  const Mat4x4 rotation = Rotation(2, eulerDegrees.z) * Rotation(1, eulerDegrees.y) * Rotation(0, eulerDegrees.x);
  Mat4x4 m = Mat4x4::Identity();
  const f32 s[3] = {scale.x, scale.y, scale.z};
  for (i32 row = 0; row < 3; ++row) {
    // Scaling by column multiplies the mesh's own axes before the rotation. Scaling by row would
    // stretch along world axes and shear a rotated mesh.
    for (i32 col = 0; col < 3; ++col) m.m[row * 4 + col] = rotation.m[row * 4 + col] * s[col];
  }
  m.m[3] = position.x;
  m.m[7] = position.y;
  m.m[11] = position.z;
  return m;
}

u64 AddMesh(u64 id, const MeshSpec& spec) {
  Vantor::GeometryInstance description;
  Vantor::RenderInfo& info = description.renderInfo;
  // The enum value itself is the packet index, so the built-in meshes must sit in the packet table
  // in the order of VT::MeshID.
  info.packetIndices = {static_cast<u32>(spec.mesh)};
  info.color = spec.color;
  info.metallic = spec.metallic;
  info.roughness = spec.roughness;
  info.ao = spec.ao;
  info.hasShadow = spec.hasShadow;
  info.ignoreLight = spec.ignoreLight;
  info.renderMode = spec.renderMode;
  info.isUI = spec.isUI;
  // The instance is created first because the two setters below find it by its id.
  Vantor::CreateGeometryInstance(description, id);
  Vantor::SetInstancePackets(id, info.packetIndices);
  Vantor::SetInstanceTransform(id, spec.world, Mat4x4::Identity());
  return id;
}

u64 AddViewCamera(u64 id, i32 frameBuffer, const Vec3& eye, const Vec3& target, i32 width, i32 height) {
  Vantor::RenderCamera camera;
  camera.eye = eye;
  camera.target = target;
  camera.width = width;
  camera.height = height;
  Vantor::AddCamera(camera, id);
  Vantor::AttachFrameBufferCamera(frameBuffer, id, false);
  return id;
}

void AddLight(u64 id, Vantor::LightType type, const Vec3& position, const Vec3& direction, const Color4& color,
              f32 intensity, f32 radius, bool createShadow) {
  Vantor::RenderLight light;
  light.type = type;
  light.position = position;
  light.direction = direction;
  light.color = color;
  light.intensity = intensity;
  light.radius = radius;
  light.createShadow = createShadow ? 1 : 0;
  // Indexing replaces a record already stored under this id, and fields without a parameter here
  // keep the defaults of RenderLight.
  Vantor::lights[id] = light;
}

// Adds to the tables without emptying them. Mesh ids run on from 100: the ground is 100, the five
// table meshes 101 to 105 and the glass sphere 106, well below the field cubes that start at 1000.
void BuildDemoScene(i32 width, i32 height) {
  AddViewCamera(kDemoCamera, Vantor::kGameViewFrameBuffer, {0.0f, 5.0f, 14.0f}, {0.0f, 0.5f, 0.0f}, width, height);

  AddLight(kDemoAmbient, Vantor::LightType::AMBIENT, {0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
           0.15f, 10.0f, false);
  // The sun: up and to the right, its shadow volume 24 units wide and 40 deep over the scene.
  AddLight(kDemoSun, Vantor::LightType::DIRECTIONAL, {6.0f, 12.0f, 8.0f}, {-0.36f, -0.72f, -0.48f},
           {1.0f, 0.97f, 0.9f, 1.0f}, 3.0f, 40.0f, true);
  // Set after AddLight, which stores a whole new record and would wipe them. 12 is half of the
  // 24-unit width. The sun's direction is its position times -0.06, so it points at the origin.
  Vantor::lights[kDemoSun].cutOff = 12.0f;
  Vantor::lights[kDemoSun].outerCutOff = 12.0f;
  AddLight(kDemoPointLight, Vantor::LightType::POINT, {0.0f, 2.5f, 2.0f}, {0.0f, -1.0f, 0.0f},
           {1.0f, 0.6f, 0.3f, 1.0f}, 4.0f, 8.0f, false);

  u64 id = kDemoFirstMesh;
  MeshSpec ground;
  ground.mesh = VT::MeshID::PLANE;
  // Scale acts before rotation, so the 20s stretch local x and y. Turning -90 degrees about x then
  // sends local y to world -z and local z to world +y, which lays a mesh in the local xy plane
  // flat, facing up.
  ground.world = WorldMatrix({0.0f, 0.0f, 0.0f}, {-90.0f, 0.0f, 0.0f}, {20.0f, 20.0f, 1.0f});
  ground.color = {0.8f, 0.8f, 0.8f, 1.0f};
  ground.roughness = 0.9f;
  AddMesh(id++, ground);

  struct Placed {
    VT::MeshID mesh;
    Vec3 position;
    Vec3 euler;
    Vec3 scale;
    Color4 color;
    f32 metallic;
    f32 roughness;
  };
  // Heights follow the scale: 0.5 for the cube at scale 1 and 0.75 for the sphere at 1.5 put their
  // undersides on the ground. Row order decides the ids, so a row inserted here shifts those after
  // it and the glass sphere.
  const Placed meshes[] = {
      {VT::MeshID::CUBE, {-2.5f, 0.5f, 0.0f}, {0.0f, 30.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.8f, 0.2f, 0.2f, 1.0f}, 0.0f, 0.6f},
      {VT::MeshID::SPHERE, {0.0f, 0.75f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.5f, 1.5f, 1.5f}, {1.0f, 0.8f, 0.4f, 1.0f}, 0.9f, 0.3f},
      {VT::MeshID::CYLINDER, {2.5f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.2f, 0.3f, 0.9f, 1.0f}, 0.0f, 0.5f},
      {VT::MeshID::CONE, {-1.5f, 0.5f, 2.5f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.2f, 0.8f, 0.3f, 1.0f}, 0.0f, 0.7f},
      {VT::MeshID::TORUS, {1.5f, 0.5f, 2.5f}, {60.0f, 0.0f, 0.0f}, {1.5f, 1.5f, 1.5f}, {0.7f, 0.3f, 0.8f, 1.0f}, 0.2f, 0.4f},
  };
  for (const Placed& placed : meshes) {
    MeshSpec spec;
    spec.mesh = placed.mesh;
    spec.world = WorldMatrix(placed.position, placed.euler, placed.scale);
    spec.color = placed.color;
    spec.metallic = placed.metallic;
    spec.roughness = placed.roughness;
    AddMesh(id++, spec);
  }

  MeshSpec glass;
  glass.mesh = VT::MeshID::SPHERE;
  // At z = 4 it stands between the camera at z = 14 and the row of meshes at z = 0, so opaque
  // meshes lie behind it.
  glass.world = WorldMatrix({0.0f, 1.0f, 4.0f});
  glass.color = {0.2f, 0.6f, 1.0f, 0.5f};
  glass.roughness = 0.2f;
  AddMesh(id++, glass);
}

void AddCubeField(i32 count) {
  // A count of zero would give side 0 and a division by zero below; a negative one has no real
  // square root.
  if (count <= 0) return;
  // Rounding up makes the grid large enough, with its last rows possibly unfilled. For 10 cubes
  // side is 4 and step 4.5; cube 9 falls in column 1, row 2, at x = -2.25, z = 2.25. Above 3600
  // cubes the step drops under 0.3 and neighbours overlap.
  const i32 side = static_cast<i32>(std::ceil(std::sqrt(static_cast<f32>(count))));
  const f32 step = 18.0f / static_cast<f32>(side);
  for (i32 i = 0; i < count; ++i) {
    const f32 x = -9.0f + step * (static_cast<f32>(i % side) + 0.5f);
    const f32 z = -9.0f + step * (static_cast<f32>(i / side) + 0.5f);
    MeshSpec cube;
    cube.world = WorldMatrix({x, 0.15f, z}, {0.0f, 0.0f, 0.0f}, {0.3f, 0.3f, 0.3f});
    // 20 colours (5 x 4) and 3 materials, mixed so that neighbours differ.
    const f32 shade = static_cast<f32>(i % 5) / 4.0f;
    // Tint advances once per five cubes, when shade has run through its values. Cube 7 has shade
    // 0.5 and tint 1/3, giving colour (0.55, 0.43, 0.55), and material 1. Colour repeats after 20
    // cubes, colour with material after 60.
    const f32 tint = static_cast<f32>((i / 5) % 4) / 3.0f;
    cube.color = {0.3f + 0.5f * shade, 0.3f + 0.4f * tint, 0.8f - 0.5f * shade, 1.0f};
    const f32 metallic[3] = {0.0f, 0.5f, 0.9f};
    const f32 roughness[3] = {0.6f, 0.4f, 0.25f};
    cube.metallic = metallic[i % 3];
    cube.roughness = roughness[i % 3];
    AddMesh(kDemoFirstFieldCube + static_cast<u64>(i), cube);
  }
}

void ClearScene() {
  Vantor::geometryInstances.clear();
  Vantor::textInstances.clear();
  for (Vantor::GeometryBatch* batch : std::initializer_list<Vantor::GeometryBatch*>{
           &Vantor::dynamicBatch, &Vantor::staticBatch, &Vantor::uiBatch, &Vantor::previewBatch}) {
    batch->Clear();
    batch->dirty = true;
  }
  Vantor::dynamicBatch.shadowList.clear();
  Vantor::cameras.clear();
  Vantor::lights.clear();
  Vantor::fogs.clear();
  Vantor::cameraFogs.clear();
  for (auto& [frameBufferId, list] : Vantor::frameBufferCameras) {
    (void)frameBufferId;
    // The lists are emptied but their map entries stay, so a view keeps its key and simply has no
    // cameras.
    list.clear();
  }
}

}  // namespace VantorTest
