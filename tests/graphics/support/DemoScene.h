// Scenes for the frame tests and the frame benchmark, built straight into the renderer's tables
// (instances, cameras, lights) without a world: meshes at engine world matrices, cameras
// attached to a view, lights, and the demo-like scene (a ground plane, one of each built-in mesh,
// a metallic sphere, a transparent sphere, an ambient light, a shadow-casting sun and a coloured
// point light) with an optional field of small cubes.
//
// The renderer must be started (Vantor::RendererInit) and the built-in meshes registered
// (Vantor::CreateBuiltInMeshes) before meshes are added. Nothing here depends on the test
// framework.
#pragma once
#include "core/Math.h"
#include "core/Types.h"
#include "graphics/LightsCameras.h"
#include "graphics/RenderEnums.h"

namespace VantorTest {

using Core::Math::Mat4x4;
using Core::Math::Vec3;

// An engine (row-major) world matrix: translation x rotation (Rz Ry Rx of the Euler angles in
// degrees) x scale.
Mat4x4 WorldMatrix(const Vec3& position, const Vec3& eulerDegrees = {0.0f, 0.0f, 0.0f},
                   const Vec3& scale = {1.0f, 1.0f, 1.0f});

// What AddMesh makes.
struct MeshSpec {
  VT::MeshID mesh = VT::MeshID::CUBE;          // built-in mesh (its packet slot)
  Mat4x4 world = Mat4x4::Identity();           // engine world matrix
  Color4 color = {1.0f, 1.0f, 1.0f, 1.0f};     // material colour; alpha below 1: transparent
  f32 metallic = 0.0f;                         // material factors
  f32 roughness = 0.6f;
  f32 ao = 1.0f;
  bool hasShadow = true;                       // casts into the shadow map
  bool ignoreLight = false;                    // unlit
  Vantor::RenderMode renderMode = Vantor::RenderMode::COLOR;
  bool isUI = false;                           // screen-space UI (the UI batch)
};

// A geometry instance under `id` drawing `spec`'s mesh at its world matrix; returns id.
u64 AddMesh(u64 id, const MeshSpec& spec);
// A camera record under `id` at `eye` looking at `target` with a picture of width x height,
// appended to view `frameBuffer`'s camera list; returns id.
u64 AddViewCamera(u64 id, i32 frameBuffer, const Vec3& eye, const Vec3& target, i32 width, i32 height);
// A light record under `id`.
void AddLight(u64 id, Vantor::LightType type, const Vec3& position, const Vec3& direction, const Color4& color,
              f32 intensity, f32 radius, bool createShadow);

// Ids the demo scene uses: its camera, its lights and the first id of its meshes.
inline constexpr u64 kDemoCamera = 1;
inline constexpr u64 kDemoAmbient = 10;
inline constexpr u64 kDemoSun = 11;
inline constexpr u64 kDemoPointLight = 12;
inline constexpr u64 kDemoFirstMesh = 100;
inline constexpr u64 kDemoFirstFieldCube = 1000;

// The demo-like scene, its camera on the game view with a width x height picture.
void BuildDemoScene(i32 width, i32 height);
// `count` cubes 0.3 wide standing on the ground in a square grid over the ground's middle
// 18 x 18 units, each its own shadow-casting instance, ids from kDemoFirstFieldCube, in 20
// colours and 3 materials (metallic and roughness) that change from one cube to the next.
void AddCubeField(i32 count);
// Empties the instances, the text records, the batches, the camera and light records, the views'
// camera lists and the fogs.
void ClearScene();

}  // namespace VantorTest
