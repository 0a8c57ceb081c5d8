// The internal calls of the C# classes Rigidbody (25) and SpringJoint (16): the physics settings
// of an entity, and the velocities and forces of its live Bullet body.
//
// The first argument is the wrapper's `native_handle` (the entity id, resolved at every call).
// The null wrapper is silent: getters give 0, false or a fresh object, setters do nothing; a gone
// entity or component does the same after one warning per entity and call. A null value object
// changes nothing (warned).
//
// What reaches the live body: velocities go to a rigid body (the stored fields stay; a trigger
// object drops them; without a body they are stored as the next body's starting velocities);
// friction and restitution go to any body and are stored; mass and gravity scale go through the
// component's setters; Is Active sets `dirty` (the physics system re-adds the body); the shape
// fields are stored only and reach Bullet when the body is next built. AddForce acts on a live
// rigid body only. The spring joint's fields are all stored only: the solver reads them at every
// fixed step; Anchor and Connected Anchor are handed out as live views.
#include <cstddef>

#include <mono/metadata/object.h>

#include "core/Log.h"
#include "ecs/TypeTable.h"
#include "physics/Rigidbody.h"
#include "physics/SpringJoint.h"
#include "scripting/Marshalling.h"
#include "scripting/api/ComponentResolver.h"
#include "scripting/api/InternalCalls.h"
#include "scripting/api/LiveViews.h"

namespace Quor {

namespace {

using Core::Math::Vec3;

Rigidbody* Body(void* handle, const char* call) { return ResolveHandle<Rigidbody>(handle, call); }
SpringJoint* Joint(void* handle, const char* call) { return ResolveHandle<SpringJoint>(handle, call); }

// The Vector3 argument of `call`; false (warned) for a null object.
bool ReadArgument(MonoObject* object, Vec3& out, const char* call) {
  if (MonoWrapper::ReadVector3(object, out)) return true;
  Core::Log::App()->warn("{0}: the value is null; nothing changes", call);
  return false;
}

// A new detached Vector3 of `get(rb)`, or the fresh object for the null wrapper.
template <typename Get>
MonoObject* BodyVector(void* handle, const char* call, Get get) {
  const Rigidbody* rb = Body(handle, call);
  return rb != nullptr ? MonoWrapper::MakeVector3(get(*rb)) : MonoWrapper::MakeObject("Vector3");
}

// ---- Rigidbody ----

bool GetIsActive(void* h) {
  const Rigidbody* rb = Body(h, "GetIsActive_Internal");
  return rb != nullptr && rb->IsActive;
}
void SetIsActive(void* h, bool v) {
  if (Rigidbody* rb = Body(h, "SetIsActive_Internal")) rb->SetIsActive(v);
}
f32 GetMass(void* h) {
  const Rigidbody* rb = Body(h, "GetMass_Internal");
  return rb != nullptr ? rb->Mass : 0.0f;
}
void SetMass(void* h, f32 v) {
  if (Rigidbody* rb = Body(h, "SetMass_Internal")) rb->SetMass(v);
}
MonoObject* GetVelocity(void* h) {
  return BodyVector(h, "GetVelocity_Internal", [](const Rigidbody& rb) { return rb.GetVelocity(); });
}
void SetVelocity(void* h, MonoObject* v) {
  Rigidbody* rb = Body(h, "SetVelocity_Internal");
  Vec3 value;
  if (rb != nullptr && ReadArgument(v, value, "SetVelocity_Internal")) rb->SetVelocity(value);
}
MonoObject* GetAngularVelocity(void* h) {
  return BodyVector(h, "GetAngularVelocity_Internal", [](const Rigidbody& rb) { return rb.GetAngularVelocity(); });
}
void SetAngularVelocity(void* h, MonoObject* v) {
  Rigidbody* rb = Body(h, "SetAngularVelocity_Internal");
  Vec3 value;
  if (rb != nullptr && ReadArgument(v, value, "SetAngularVelocity_Internal")) rb->SetAngularVelocity(value);
}
f32 GetGravityScale(void* h) {
  const Rigidbody* rb = Body(h, "GetGravityScale_Internal");
  return rb != nullptr ? rb->GravityScale : 0.0f;
}
void SetGravityScale(void* h, f32 v) {
  if (Rigidbody* rb = Body(h, "SetGravityScale_Internal")) rb->SetGravityScale(v);
}
f32 GetRestitution(void* h) {
  const Rigidbody* rb = Body(h, "GetRestitution_Internal");
  return rb != nullptr ? rb->Restitution : 0.0f;
}
void SetRestitution(void* h, f32 v) {
  if (Rigidbody* rb = Body(h, "SetRestitution_Internal")) rb->SetRestitution(v);
}
f32 GetFriction(void* h) {
  const Rigidbody* rb = Body(h, "GetFriction_Internal");
  return rb != nullptr ? rb->Friction : 0.0f;
}
void SetFriction(void* h, f32 v) {
  if (Rigidbody* rb = Body(h, "SetFriction_Internal")) rb->SetFriction(v);
}
i32 GetColliderType(void* h) {
  const Rigidbody* rb = Body(h, "GetColliderType_Internal");
  return rb != nullptr ? static_cast<i32>(rb->ColliderType) : 0;
}
// Stored only; a number that names no shape is refused, since the body build has no shape for it.
void SetColliderType(void* h, i32 v) {
  Rigidbody* rb = Body(h, "SetColliderType_Internal");
  if (rb == nullptr) return;
  if (v < static_cast<i32>(ColliderShape::None) || v > static_cast<i32>(ColliderShape::Capsule)) {
    Core::Log::App()->warn(
        "SetColliderType_Internal: {0} is no collider type (0 none, 1 sphere, 2 box, 3 capsule); nothing changes", v);
    return;
  }
  rb->SetColliderType(static_cast<ColliderShape>(v));
}
MonoObject* GetOffset(void* h) {
  return BodyVector(h, "GetOffset_Internal", [](const Rigidbody& rb) { return rb.Center; });
}
void SetOffset(void* h, MonoObject* v) {
  Rigidbody* rb = Body(h, "SetOffset_Internal");
  Vec3 value;
  if (rb != nullptr && ReadArgument(v, value, "SetOffset_Internal")) rb->SetCenter(value);
}
MonoObject* GetSize(void* h) {
  return BodyVector(h, "GetSize_Internal", [](const Rigidbody& rb) { return rb.Size; });
}
void SetSize(void* h, MonoObject* v) {
  Rigidbody* rb = Body(h, "SetSize_Internal");
  Vec3 value;
  if (rb != nullptr && ReadArgument(v, value, "SetSize_Internal")) rb->SetSize(value);
}
f32 GetRadius(void* h) {
  const Rigidbody* rb = Body(h, "GetRadius_Internal");
  return rb != nullptr ? rb->Radius : 0.0f;
}
void SetRadius(void* h, f32 v) {
  if (Rigidbody* rb = Body(h, "SetRadius_Internal")) rb->SetRadius(v);
}
f32 GetHeight(void* h) {
  const Rigidbody* rb = Body(h, "GetHeight_Internal");
  return rb != nullptr ? rb->Height : 0.0f;
}
void SetHeight(void* h, f32 v) {
  if (Rigidbody* rb = Body(h, "SetHeight_Internal")) rb->SetHeight(v);
}
// Applied at the centre of mass: no torque.
void AddForce(void* h, MonoObject* force, i32 mode) {
  Rigidbody* rb = Body(h, "AddForce_Internal");
  Vec3 value;
  if (rb != nullptr && ReadArgument(force, value, "AddForce_Internal")) Rigidbody::AddForce(*rb, value, mode, {});
}

// ---- SpringJoint ----

// A live view of `member` (the three floats at `offset`) of the wrapper's SpringJoint.
MonoObject* JointView(void* h, const char* call, std::size_t offset, Vec3 SpringJoint::*member) {
  const SpringJoint* joint = Joint(h, call);
  if (joint == nullptr) return MonoWrapper::MakeObject("Vector3");
  const u64 id = static_cast<u64>(reinterpret_cast<std::uintptr_t>(h));
  const std::uintptr_t token = MakeLiveView(id, Zolt::kTypeTable[Zolt::TypeRow<SpringJoint>::value].hash, offset, 3);
  return MonoWrapper::MakeVector3(joint->*member, token);
}

void SetActive(void* h, bool v) {
  if (SpringJoint* joint = Joint(h, "SetActive_Internal")) joint->IsEnabled = v;
}
bool GetActive(void* h) {
  const SpringJoint* joint = Joint(h, "GetActive_Internal");
  return joint != nullptr && joint->IsEnabled;
}
void SetConnectedBody(void* h, MonoObject* other) {
  SpringJoint* joint = Joint(h, "SetConnectedBody_Internal");
  if (joint == nullptr) return;
  const u64 id = MonoWrapper::GetIdField(other);  // a null object counts as id 0
  if (id == 0) {
    Core::Log::App()->warn("SetConnectedBody referenced GameObj is Null");
    return;
  }
  joint->ConnectedBody = id;
}
MonoObject* GetConnectedBody(void* h) {
  const SpringJoint* joint = Joint(h, "GetConnectedBody_Internal");
  return MonoWrapper::MakeGameObj(joint != nullptr ? joint->ConnectedBody : 0);
}
void SetConnectedAnchor(void* h, MonoObject* v) {
  SpringJoint* joint = Joint(h, "SetConnectedAnchor_Internal");
  Vec3 value;
  if (joint != nullptr && ReadArgument(v, value, "SetConnectedAnchor_Internal")) joint->ConnectedAnchor = value;
}
MonoObject* GetConnectedAnchor(void* h) {
  return JointView(h, "GetConnectedAnchor_Internal", offsetof(SpringJoint, ConnectedAnchor), &SpringJoint::ConnectedAnchor);
}
void SetAnchor(void* h, MonoObject* v) {
  SpringJoint* joint = Joint(h, "SetAnchor_Internal");
  Vec3 value;
  if (joint != nullptr && ReadArgument(v, value, "SetAnchor_Internal")) joint->Anchor = value;
}
MonoObject* GetAnchor(void* h) {
  return JointView(h, "GetAnchor_Internal", offsetof(SpringJoint, Anchor), &SpringJoint::Anchor);
}

// The float fields of `call`: stored as given, 0 for the null wrapper.
void SetJointFloat(void* h, f32 SpringJoint::*member, f32 v, const char* call) {
  if (SpringJoint* joint = Joint(h, call)) joint->*member = v;
}
f32 GetJointFloat(void* h, f32 SpringJoint::*member, const char* call) {
  const SpringJoint* joint = Joint(h, call);
  return joint != nullptr ? joint->*member : 0.0f;
}

void SetSpringConstant(void* h, f32 v) { SetJointFloat(h, &SpringJoint::Spring, v, "SetSpringConstant_Internal"); }
f32 GetSpringConstant(void* h) { return GetJointFloat(h, &SpringJoint::Spring, "GetSpringConstant_Internal"); }
void SetMinDist(void* h, f32 v) { SetJointFloat(h, &SpringJoint::MinDistance, v, "SetMinDist_Internal"); }
f32 GetMinDist(void* h) { return GetJointFloat(h, &SpringJoint::MinDistance, "GetMinDist_Internal"); }
void SetMaxDist(void* h, f32 v) { SetJointFloat(h, &SpringJoint::MaxDistance, v, "SetMaxDist_Internal"); }
f32 GetMaxDist(void* h) { return GetJointFloat(h, &SpringJoint::MaxDistance, "GetMaxDist_Internal"); }
void SetDamper(void* h, f32 v) { SetJointFloat(h, &SpringJoint::Damper, v, "SetDamper_Internal"); }
f32 GetDamper(void* h) { return GetJointFloat(h, &SpringJoint::Damper, "GetDamper_Internal"); }

}  // namespace

void RegisterRigidbodyCalls() {
  AddInternalCall<&GetIsActive>("GetIsActive_Internal", "Rigidbody");
  AddInternalCall<&SetIsActive>("SetIsActive_Internal", "Rigidbody");
  AddInternalCall<&GetMass>("GetMass_Internal", "Rigidbody");
  AddInternalCall<&SetMass>("SetMass_Internal", "Rigidbody");
  AddInternalCall<&GetVelocity>("GetVelocity_Internal", "Rigidbody");
  AddInternalCall<&SetVelocity>("SetVelocity_Internal", "Rigidbody");
  AddInternalCall<&GetAngularVelocity>("GetAngularVelocity_Internal", "Rigidbody");
  AddInternalCall<&SetAngularVelocity>("SetAngularVelocity_Internal", "Rigidbody");
  AddInternalCall<&GetGravityScale>("GetGravityScale_Internal", "Rigidbody");
  AddInternalCall<&SetGravityScale>("SetGravityScale_Internal", "Rigidbody");
  AddInternalCall<&GetRestitution>("GetRestitution_Internal", "Rigidbody");
  AddInternalCall<&SetRestitution>("SetRestitution_Internal", "Rigidbody");
  AddInternalCall<&GetFriction>("GetFriction_Internal", "Rigidbody");
  AddInternalCall<&SetFriction>("SetFriction_Internal", "Rigidbody");
  AddInternalCall<&GetColliderType>("GetColliderType_Internal", "Rigidbody");
  AddInternalCall<&SetColliderType>("SetColliderType_Internal", "Rigidbody");
  AddInternalCall<&GetOffset>("GetOffset_Internal", "Rigidbody");
  AddInternalCall<&SetOffset>("SetOffset_Internal", "Rigidbody");
  AddInternalCall<&GetSize>("GetSize_Internal", "Rigidbody");
  AddInternalCall<&SetSize>("SetSize_Internal", "Rigidbody");
  AddInternalCall<&GetRadius>("GetRadius_Internal", "Rigidbody");
  AddInternalCall<&SetRadius>("SetRadius_Internal", "Rigidbody");
  AddInternalCall<&GetHeight>("GetHeight_Internal", "Rigidbody");
  AddInternalCall<&SetHeight>("SetHeight_Internal", "Rigidbody");
  AddInternalCall<&AddForce>("AddForce_Internal", "Rigidbody");
}

void RegisterSpringJointCalls() {
  AddInternalCall<&SetActive>("SetActive_Internal", "SpringJoint");
  AddInternalCall<&GetActive>("GetActive_Internal", "SpringJoint");
  AddInternalCall<&SetConnectedBody>("SetConnectedBody_Internal", "SpringJoint");
  AddInternalCall<&GetConnectedBody>("GetConnectedBody_Internal", "SpringJoint");
  AddInternalCall<&SetConnectedAnchor>("SetConnectedAnchor_Internal", "SpringJoint");
  AddInternalCall<&GetConnectedAnchor>("GetConnectedAnchor_Internal", "SpringJoint");
  AddInternalCall<&SetAnchor>("SetAnchor_Internal", "SpringJoint");
  AddInternalCall<&GetAnchor>("GetAnchor_Internal", "SpringJoint");
  AddInternalCall<&SetSpringConstant>("SetSpringConstant_Internal", "SpringJoint");
  AddInternalCall<&GetSpringConstant>("GetSpringConstant_Internal", "SpringJoint");
  AddInternalCall<&SetMinDist>("SetMinDist_Internal", "SpringJoint");
  AddInternalCall<&GetMinDist>("GetMinDist_Internal", "SpringJoint");
  AddInternalCall<&SetMaxDist>("SetMaxDist_Internal", "SpringJoint");
  AddInternalCall<&GetMaxDist>("GetMaxDist_Internal", "SpringJoint");
  AddInternalCall<&SetDamper>("SetDamper_Internal", "SpringJoint");
  AddInternalCall<&GetDamper>("GetDamper_Internal", "SpringJoint");
}

}  // namespace Quor
