// Quor::CameraSystem: keeps one renderer camera record (RenderCamera in Vantor::cameras) per
// entity with a Camera component, decides which camera is the game view's main camera, places
// orbiting cameras and gives the light optimizer its centre of attention. At start-up it makes
// the editor camera (while the editor is shown), copies the light settings of "Renderer.ini" into
// the renderer, and it passes every window resize on to the renderer.
//
// It runs in the per-frame group before the light and render systems, every frame, also while
// the scene is paused. Its query: Zolt::Entity, Transform and Camera with the standard exclusions.
//
// The per-entity update runs as a parallel pass (ranges of rows on several threads); each row
// writes only its own entity's components and camera record, and the record table is only read
// meanwhile. A camera that claims the main role (SetThisAsMainCamera copied while dirty) is only
// noted by its job: after the pass, on the main thread, the claims are applied in ascending entity
// id (the game view's camera list changes, the claimant's MainCameraID becomes its own id), so the
// last claimant of a frame is the main camera. The claimants keep their flag for that frame; from
// the next frame on only the main camera carries it. The handlers, the claims and the centre of
// attention run on the main thread (world events made in jobs are published there at the end of
// their pass).
//
// Adding a Camera places the entity's transform at the new record's eye through
// Transform::SetPosition, and orbiting cameras are placed the same way, so the transform's local
// and world parts always agree.
#pragma once
#include <mutex>
#include <vector>

#include "core/Event.h"
#include "core/Types.h"
#include "core/WindowEvents.h"
#include "ecs/System.h"
#include "ecs/WorldEvents.h"
#include "graphics/Camera.h"
#include "graphics/RenderSystemsLink.h"

namespace Quor {

struct Transform;

class CameraSystem final : public Zolt::System {
public:
  explicit CameraSystem(RenderSystemsLink link);
  // Unsubscribes whatever is still subscribed (through its subscriptions).
  ~CameraSystem() override = default;
  CameraSystem(const CameraSystem&) = delete;
  CameraSystem& operator=(const CameraSystem&) = delete;

  // Subscribes ComponentAdded<Camera>, ComponentRemoved<Camera>, EntityCreated, EntityDestroyed
  // and WindowResizeEvent, in this order; then mainCamera = 0, the editor camera when the editor
  // is shown (a new GUID as id, on framebuffer 1, 1600 x 900, projection to rebuild), and
  // "UseLightOptimizer", "centerOfAttentionRadius", "TurnOffAllLights" and "ShadowRadius" into
  // the renderer.
  void Init() override;
  // Unsubscribes the five handlers.
  void Shutdown() override;
  // The parallel pass (UpdateCamera for every camera entity), the main-camera claims, then the
  // centre of attention: the editor camera's eye when the scene is not playing, the main
  // camera entity's position when it is (unchanged when there is no such entity).
  void Update() override;

  // A Camera was added, or an entity created (nothing unless it has a Camera): a fresh record
  // (replacing any), a fog record from the current settings ("IsFogOn", "FogMaxDist",
  // "FogMinDist", "FogColor"), the main role when the game view has no camera yet, the record's
  // values copied into the component (dirty) and the transform placed at the record's eye.
  void OnCameraAdded(u64 id);
  // A Camera is going, or an entity is destroyed: its record, its fog and its places in the
  // framebuffers' lists go, and mainCamera becomes 0 (whichever camera went).
  void OnCameraRemoved(u64 id);
  // Hands the new client size to Vantor::ResizeViewport.
  void OnWindowResize(i32 width, i32 height);
  // One camera of the pass: writes the record's basis into the component; while dirty copies
  // the component into the record (and notes a main-camera claim), clamping clipping planes and
  // a field of view that make no frustum (Vantor::RenderCamera::ClampFrustum) with one warning on
  // "APP" per camera; orbits the target or follows the transform; clears the flags of cameras
  // that are not the main camera.
  void UpdateCamera(u64 id, Transform& transform, Camera& camera);

  u64 mainCamera = 0;  // entity id of the game view's main camera; 0 when none

private:
  static bool HandleCameraAdded(void* self, Zolt::ComponentAdded<Camera> event);
  static bool HandleCameraRemoved(void* self, Zolt::ComponentRemoved<Camera> event);
  static bool HandleEntityCreated(void* self, Zolt::EntityCreated event);
  static bool HandleEntityDestroyed(void* self, Zolt::EntityDestroyed event);
  static bool HandleWindowResize(void* self, WindowResizeEvent event);
  // Applies the claims noted by the pass, ascending ids (main thread).
  void ApplyMainCameraClaims();

  RenderSystemsLink m_Link;        // the engine's world, settings and flags
  Core::Event::Subscriptions m_Subscriptions;  // the five handlers, from Init to Shutdown
  std::mutex m_ClaimMutex;         // guards m_Claims during the pass
  std::vector<u64> m_Claims;       // cameras that claimed the main role in this pass
};

}  // namespace Quor
