// The camera system: camera records, the main camera, orbiting and the centre of attention.
#include "graphics/CameraSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Event.h"
#include "core/Log.h"
#include "core/MathFunctions.h"
#include "core/Scheduler.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "graphics/RenderSettings.h"
#include "graphics/Renderer.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "scene/Transform.h"

namespace Quor {
namespace {

using Core::Math::Vec3;
using CameraQuery = Zolt::Query<Zolt::Components<const Zolt::Entity, Transform, Camera>, Zolt::Tags<>,
                                Zolt::StandardExclusions>;

// The job options of every query pass: owned, group 2, priority 2.
constexpr Core::Scheduler::JobOptions kPassOptions{1, 2, 2};

// normalise(v) as the engine does it (a zero vector stays zero).
Vec3 Normalised(Vec3 v) { return v.Normalize(); }

// Drops the fog record of camera `id`, if it has one.
void DropFog(u64 id) {
  const auto found = Vantor::cameraFogs.find(id);
  if (found == Vantor::cameraFogs.end()) return;
  // A negative value names no fog record, so then only the map entry goes. The fog is erased first
  // because erasing the entry invalidates `found`.
  if (found->second >= 0) Vantor::fogs.erase(static_cast<u32>(found->second));
  Vantor::cameraFogs.erase(found);
}

}  // namespace

CameraSystem::CameraSystem(RenderSystemsLink link) : m_Link(std::move(link)) {}

void CameraSystem::Init() {
  // A second Init without a Shutdown keeps the existing handlers, so no event is handled twice.
  if (m_Subscriptions.Empty()) {
    m_Subscriptions.Add<Zolt::ComponentAdded<Camera>>(&HandleCameraAdded, this);
    m_Subscriptions.Add<Zolt::ComponentRemoved<Camera>>(&HandleCameraRemoved, this);
    m_Subscriptions.Add<Zolt::EntityCreated>(&HandleEntityCreated, this);
    m_Subscriptions.Add<Zolt::EntityDestroyed>(&HandleEntityDestroyed, this);
    m_Subscriptions.Add<WindowResizeEvent>(&HandleWindowResize, this);
  }

  mainCamera = 0;

  if (m_Link.EditorShown()) {
    const u64 editorCamera = Vantor::AddCamera(Vantor::RenderCamera(), 0);
    Vantor::AttachFrameBufferCamera(Vantor::kEditorViewFrameBuffer, editorCamera, false);
    // The editor camera has no Camera component for UpdateCamera to copy from, so its size goes
    // straight into the record.
    if (Vantor::RenderCamera* record = Vantor::GetCamera(editorCamera)) {
      record->width = 1600;
      record->height = 900;
      record->projectionChanged = 1;
    }
  }

  // Without a settings object the defaults of RenderSettings apply. This system copies these four
  // values only here, so a later change to the settings does not pass through it until Init runs
  // again.
  const RenderSettings settings = m_Link.renderSettings != nullptr ? *m_Link.renderSettings : RenderSettings();
  Vantor::useLightOptimizer = settings.UseLightOptimizer;
  Vantor::centerOfAttentionRadius = settings.centerOfAttentionRadius;
  Vantor::turnOffAllLights = settings.TurnOffAllLights;
  Vantor::shadowRadius = settings.ShadowRadius;
}

void CameraSystem::Shutdown() { m_Subscriptions.Clear(); }

void CameraSystem::Update() {
  Zolt::World* world = m_Link.world;
  if (world == nullptr) return;
  if (CameraQuery* query = world->entityManager.GetQuery<CameraQuery>()) {
    query->ParallelForEach(
        [this](const Zolt::Entity& entity, Transform& transform, Camera& camera) {
          UpdateCamera(entity.id, transform, camera);
        },
        kPassOptions);
  }
  // The claims can change the game view's camera, which is read below, so applying them later
  // would leave the centre of attention a frame behind.
  ApplyMainCameraClaims();

  if (!m_Link.ScenePlaying()) {
    const u64 editorCamera = Vantor::GetFrameBufferCamera(Vantor::kEditorViewFrameBuffer);
    // Id 0 means the framebuffer has no camera; the centre of attention then keeps its last value.
    if (const Vantor::RenderCamera* record = editorCamera != 0 ? Vantor::GetCamera(editorCamera) : nullptr) {
      Vantor::centerOfAttention = record->eye;
    }
    return;
  }
  const u64 gameCamera = Vantor::GetFrameBufferCamera(Vantor::kGameViewFrameBuffer);
  if (gameCamera == 0) return;
  if (const Transform* transform = Zolt::World::GetComponent<Transform>(world, gameCamera)) {
    Vantor::centerOfAttention = transform->Position;
  }
}

void CameraSystem::ApplyMainCameraClaims() {
  std::vector<u64> claims;
  {
    // The swap empties m_Claims for the next pass and keeps the lock short; the claims are then
    // applied from the local list.
    std::lock_guard<std::mutex> lock(m_ClaimMutex);
    claims.swap(m_Claims);
  }
  // Jobs append in whatever order their threads reach the lock, so sorting makes the winner
  // repeatable. Claims noted as 12, 5 are applied as 5, 12, and camera 12 ends up as the main
  // camera.
  std::sort(claims.begin(), claims.end());
  for (const u64 id : claims) {
    // mainCamera changes inside the loop: starting from 0, claims 5 and 12 pass false for 5 and
    // true for 12.
    Vantor::AttachFrameBufferCamera(Vantor::kGameViewFrameBuffer, id, mainCamera != 0);
    mainCamera = id;
    // Only the claimant learns the new id here; the other cameras receive it from UpdateCamera in
    // the next pass.
    if (Camera* camera = Zolt::World::GetComponent<Camera>(m_Link.world, id)) camera->MainCameraID = id;
  }
}

void CameraSystem::OnCameraAdded(u64 id) {
  if (!Core::CheckMainThread("Quor::CameraSystem::OnCameraAdded")) return;
  Zolt::World* world = m_Link.world;
  if (world == nullptr) return;
  Camera* camera = Zolt::World::GetComponent<Camera>(world, id);
  if (camera == nullptr) return;

  Vantor::AddCamera(Vantor::RenderCamera(), id);
  const Vantor::RenderCamera* record = Vantor::GetCamera(id);
  if (record == nullptr) return;

  // Every camera gets its own fog with the settings of the moment it was added.
  const RenderSettings settings = m_Link.renderSettings != nullptr ? *m_Link.renderSettings : RenderSettings();
  Vantor::FogSettings fog;
  fog.on = settings.IsFogOn ? 1 : 0;
  fog.maxDistance = settings.FogMaxDist;
  fog.minDistance = settings.FogMinDist;
  fog.color = settings.FogColor;
  // The old fog must go before the map entry is overwritten. If a camera is added twice, its first
  // fog would otherwise stay in Vantor::fogs with no camera naming it.
  DropFog(id);
  Vantor::fogs[Vantor::nextFogId] = fog;
  Vantor::cameraFogs[id] = static_cast<i32>(Vantor::nextFogId);
  ++Vantor::nextFogId;

  // The first camera of a scene is the main camera.
  if (Vantor::GetFrameBufferCamera(Vantor::kGameViewFrameBuffer) == 0) {
    Vantor::AttachFrameBufferCamera(Vantor::kGameViewFrameBuffer, id, false);
    // The flag is written directly, and `dirty` is set further down, so the next pass also notes a
    // claim for this camera and attaches it once more.
    camera->SetThisAsMainCamera = true;
    camera->MainCameraID = id;
    mainCamera = id;
  }

  // The fresh record wins: sizes, planes and target the component held before this call are
  // overwritten, while values set afterwards reach the record through `dirty`.
  camera->Width = static_cast<u32>(record->width);
  camera->Height = static_cast<u32>(record->height);
  camera->NearPlane = record->nearPlane;
  camera->FarPlane = record->farPlane;
  camera->FOV = record->fov;
  camera->Target = record->target;
  camera->UseTarget = record->useTarget != 0;
  camera->DistFromTgt = record->orbitRadius;
  camera->dirty = true;

  // UpdateCamera moves the target by the difference between transform and eye, so the two must
  // start equal. With the eye at (0, 0, 10) and the transform left at the origin, the first pass
  // would shift the target by (0, 0, -10).
  if (Transform* transform = Zolt::World::GetComponent<Transform>(world, id)) transform->SetPosition(record->eye);
}

void CameraSystem::OnCameraRemoved(u64 id) {
  if (!Core::CheckMainThread("Quor::CameraSystem::OnCameraRemoved")) return;
  // This is reached for every destroyed entity, so the record lookup keeps an entity without a
  // camera from resetting mainCamera.
  if (Vantor::GetCamera(id) == nullptr) return;
  Vantor::RemoveCamera(id);
  DropFog(id);
  mainCamera = 0;
}

void CameraSystem::OnWindowResize(i32 width, i32 height) { Vantor::ResizeViewport(width, height); }

void CameraSystem::UpdateCamera(u64 id, Transform& transform, Camera& camera) {
  Vantor::RenderCamera* record = Vantor::GetCamera(id);
  if (record == nullptr) return;  // records are made when the component is added

  // The basis is copied before the record is changed below, so the component shows the directions
  // left by the previous update.
  camera.UpVec = record->up;
  camera.ForwardVec = record->forward;
  camera.RightVec = record->right;

  bool claimed = false;
  if (camera.dirty) {
    record->active = camera.IsActive ? 1 : 0;
    record->projectionChanged = 1;
    if (camera.SetThisAsMainCamera) {
      // The claim list is shared by the jobs of the pass, so appending needs the lock; the rest of
      // this method writes only to this entity's own data.
      std::lock_guard<std::mutex> lock(m_ClaimMutex);
      m_Claims.push_back(id);
      claimed = true;
    }
    record->width = static_cast<i32>(camera.Width);
    record->height = static_cast<i32>(camera.Height);
    record->nearPlane = camera.NearPlane;
    record->farPlane = camera.FarPlane;
    record->fov = camera.FOV;
    // ClampFrustum has to stand first in the condition: each dirty copy brings the component's raw
    // values back into the record, so they must be clamped again even after the warning has been
    // given. The component keeps its own values.
    if (record->ClampFrustum() && record->frustumWarned == 0) {
      record->frustumWarned = 1;
      Core::Log::App()->warn(
          "Camera {0}: NearPlane {1}, FarPlane {2} and FOV {3} make no view; drawn with {4}, {5} and {6}", id,
          camera.NearPlane, camera.FarPlane, camera.FOV, record->nearPlane, record->farPlane, record->fov);
    }
    record->useTarget = camera.UseTarget ? 1 : 0;
    record->viewChanged = 1;
    record->target = camera.Target;
  }

  if (camera.UseTarget) {
    // Orbit the target at the radius held before this frame.
    transform.SetEulerAngles({camera.OrbitPitch, camera.OrbitYaw, 0.0f});
    // A negative pitch raises the camera. With pitch -30, yaw 0 and radius 10, p is 30 degrees and
    // the eye lies at target + (0, 5, 8.66), so forward becomes (0, -0.5, -0.866).
    const f32 p = Core::Math::DegreesToRadians(-camera.OrbitPitch);
    const f32 y = Core::Math::DegreesToRadians(camera.OrbitYaw);
    const f32 d = record->orbitRadius;
    record->eye = record->target + Vec3(std::sin(y) * std::cos(p) * d, std::sin(p) * d, std::cos(y) * std::cos(p) * d);
    record->forward = Normalised(record->target - record->eye);
    // This is forward x (0, 1, 0) written out, which keeps the right vector level. In the example
    // above it gives (1, 0, 0), and up becomes (0, 0.866, -0.5).
    record->right = Normalised({-record->forward.z, 0.0f, record->forward.x});
    record->up = Normalised(Core::Math::Cross(record->right, record->forward));
    record->viewChanged = 1;
    // Stored after the eye was placed, so a DistFromTgt changed from 10 to 20 moves the camera in
    // the next update.
    record->orbitRadius = camera.DistFromTgt;
    // Keeping the transform at the eye also means that turning UseTarget off starts the follow
    // branch with a zero delta instead of a jump.
    transform.SetPosition(record->eye);
  } else {
    // Follow the transform: move eye and target with it, then turn around the moved target.
    const Vec3 delta = transform.Position - record->eye;
    // The delta has to be taken before this line overwrites the eye. A transform moved from (0, 0,
    // 10) to (2, 0, 10) gives (2, 0, 0), which carries a target at the origin to (2, 0, 0).
    record->eye = transform.Position;
    record->target += delta;
    record->viewChanged = 1;
    record->Orbit(Core::Math::DegreesToRadians(transform.EulerAngles.x),
                  Core::Math::DegreesToRadians(transform.EulerAngles.y), false);
  }

  // During the pass mainCamera still holds the previous main camera. If 5 is main and 12 claims,
  // both keep their flag now; in the next pass 12 is main, and 5 loses its flag unless it claims
  // again.
  if (id == mainCamera || claimed) {
    camera.dirty = false;
  } else {
    camera.MainCameraID = mainCamera;
    camera.dirty = false;
    camera.SetThisAsMainCamera = false;
  }
}

bool CameraSystem::HandleCameraAdded(void* self, Zolt::ComponentAdded<Camera> event) {
  static_cast<CameraSystem*>(self)->OnCameraAdded(event.entity);
  return false;
}

bool CameraSystem::HandleCameraRemoved(void* self, Zolt::ComponentRemoved<Camera> event) {
  static_cast<CameraSystem*>(self)->OnCameraRemoved(event.entity);
  return false;
}

bool CameraSystem::HandleEntityCreated(void* self, Zolt::EntityCreated event) {
  // Every created entity comes through here; OnCameraAdded returns at its component lookup when
  // there is no Camera.
  static_cast<CameraSystem*>(self)->OnCameraAdded(event.entity);
  return false;
}

bool CameraSystem::HandleEntityDestroyed(void* self, Zolt::EntityDestroyed event) {
  static_cast<CameraSystem*>(self)->OnCameraRemoved(event.entity);
  return false;
}

bool CameraSystem::HandleWindowResize(void* self, WindowResizeEvent event) {
  static_cast<CameraSystem*>(self)->OnWindowResize(event.width, event.height);
  return false;
}

}  // namespace Quor
