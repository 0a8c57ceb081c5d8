// Quor::Camera: the component that turns an entity into a viewpoint (type id 6, serialized and
// reflected as "Camera"). The entity's Transform gives the position and orientation; the
// component gives the picture size, the clipping planes, the field of view, whether this camera
// is the main one, and an optional target to orbit around.
//
// The camera system copies it into the renderer's camera record of the entity (RenderCamera)
// while `dirty` is set, and writes the record's basis (UpVec, ForwardVec, RightVec) and the main
// camera's id back every frame, where scripts read them. The script interface's orbit request
// writes OrbitPitch and OrbitYaw (never stored in files) and sets UseTarget and `dirty`.
//
// Setters store the value as given and set `dirty`, so files keep what was written: a Height of 0
// or a NearPlane beyond FarPlane stays in the component, and the renderer's record draws the
// nearest valid frustum instead (graphics/LightsCameras.h), with one warning per camera. Copies
// are plain member-wise copies, `dirty` included.
#pragma once
#include "core/Math.h"
#include "core/Types.h"

namespace Quor {

struct Camera {
  using Vec3 = Core::Math::Vec3;

  bool dirty = false;                  // the camera system must copy the settings again
  bool SetThisAsMainCamera = false;    // make (and keep) this camera the main camera
  bool IsActive = true;                // the renderer uses this camera
  u32 Width = 1600;                    // picture width in pixels; aspect ratio Width / Height
  u32 Height = 900;                    // picture height in pixels
  f32 NearPlane = 0.1f;                // near clipping distance
  f32 FarPlane = 100.0f;               // far clipping distance
  f32 FOV = 30.0f;                     // field of view, degrees above the view axis
  Vec3 Target{0.0f, 0.0f, 0.0f};       // world point looked at and orbited while UseTarget
  u64 MainCameraID = 0;                // entity id of the current main camera (camera system)
  Vec3 UpVec{0.0f, 1.0f, 0.0f};        // the camera's up vector, written back every frame
  Vec3 ForwardVec{0.0f, 0.0f, -1.0f};  // the camera's forward vector, written back every frame
  Vec3 RightVec{1.0f, 0.0f, 0.0f};     // the camera's right vector, written back every frame
  f32 DistFromTgt = 10.0f;             // orbit radius around Target
  f32 OrbitPitch = 0.0f;               // orbit angle about x, degrees (script interface; not reflected)
  f32 OrbitYaw = 0.0f;                 // orbit angle about y, degrees (script interface; not reflected)
  bool UseTarget = false;              // orbit Target at DistFromTgt with OrbitPitch and OrbitYaw

  // --- Getters (the reflected properties read through these) ---

  bool GetIsActive() const { return IsActive; }
  bool GetSetThisAsMainCamera() const { return SetThisAsMainCamera; }
  u32 GetWidth() const { return Width; }
  u32 GetHeight() const { return Height; }
  f32 GetNearPlane() const { return NearPlane; }
  f32 GetFarPlane() const { return FarPlane; }
  f32 GetFOV() const { return FOV; }
  const Vec3& GetTarget() const { return Target; }
  bool GetUseTarget() const { return UseTarget; }
  f32 GetDistFromTgt() const { return DistFromTgt; }

  // --- Setters: each stores the value and sets `dirty` ---

  void SetIsActive(bool value) {
    IsActive = value;
    dirty = true;
  }
  void SetSetThisAsMainCamera(bool value) {
    SetThisAsMainCamera = value;
    dirty = true;
  }
  void SetWidth(u32 value) {
    Width = value;
    dirty = true;
  }
  void SetHeight(u32 value) {
    Height = value;
    dirty = true;
  }
  void SetNearPlane(f32 value) {
    NearPlane = value;
    dirty = true;
  }
  void SetFarPlane(f32 value) {
    FarPlane = value;
    dirty = true;
  }
  void SetFOV(f32 value) {
    FOV = value;
    dirty = true;
  }
  void SetTarget(const Vec3& value) {
    Target = value;
    dirty = true;
  }
  void SetUseTarget(bool value) {
    UseTarget = value;
    dirty = true;
  }
  void SetDistFromTgt(f32 value) {
    DistFromTgt = value;
    dirty = true;
  }
};

// Registers Camera with the reflection ("Camera", ten properties); later calls do nothing.
void RegisterCameraReflection();

}  // namespace Quor
