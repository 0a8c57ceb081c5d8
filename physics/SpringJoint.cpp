// The spring joints' solver and their reflection.
#include "physics/SpringJoint.h"

#include <cmath>
#include <mutex>
#include <string>

#include <rttr/registration>

#include "core/Log.h"
#include "core/Reflection.h"
#include "ecs/Entity.h"
#include "ecs/Query.h"
#include "ecs/World.h"
#include "physics/BulletConvert.h"
#include "physics/Rigidbody.h"
#include "scene/Transform.h"

namespace Quor {

using Core::Math::Vec3;

namespace {

// The joints the solver walks.
using JointsQuery = Zolt::Query<Zolt::Components<SpringJoint>, Zolt::Tags<>, Zolt::StandardExclusions>;

// Components of either side below this size count as 0.
constexpr f32 kTiny = 1e-7f;

Vec3 DropTiny(Vec3 v) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::fabs(v[i]) < kTiny) v[i] = 0.0f;
  }
  return v;
}

// One side of a joint: its Rigidbody and Transform, both present.
struct Side {
  Rigidbody* rigidbody = nullptr;
  Transform* transform = nullptr;
};

// Looks both components of `id` up; empty (and `why` says what is missing) when one is not there.
// The signature is asked first: nothing is read through a record that lacks the column.
Side FindSide(Zolt::World* world, u64 id, const char*& why) {
  if (id == 0) {
    why = "names no entity";
    return {};
  }
  if (!world->entityManager.EntityExists(id)) {
    why = "does not exist";
    return {};
  }
  if (!Zolt::World::HasComponent<Rigidbody>(world, id) || !Zolt::World::HasComponent<Transform>(world, id)) {
    why = "has no Rigidbody or no Transform";
    return {};
  }
  Side side{Zolt::World::GetComponent<Rigidbody>(world, id), Zolt::World::GetComponent<Transform>(world, id)};
  if (side.rigidbody == nullptr || side.transform == nullptr) {
    why = "has no Rigidbody or no Transform";
    return {};
  }
  return side;
}

// The anchor in world space: the world matrix applied to (Center + anchor, 1).
Vec3 WorldAnchor(const Side& side, const Vec3& anchor) {
  return Core::Math::TransformPoint(side.transform->GetWorldMatrix(), side.rigidbody->Center + anchor);
}

// The impulse's point relative to the side's centre of mass (the origin of its live rigid body);
// without one AddForce does nothing, so the point does not matter.
Vec3 FromCentreOfMass(const Side& side, const Vec3& point) {
  const btRigidBody* rigid = side.rigidbody->RigidBody();
  return rigid != nullptr ? point - Physics::FromBullet(rigid->getCenterOfMassPosition()) : point;
}

}  // namespace

AssetObj SpringJoint::GetConnectedBody() const {
  AssetObj reference(".entity");
  reference.guid = ConnectedBody;
  return reference;
}

void SolveSpringJoints(Zolt::World* world) {
  if (world == nullptr) return;
  JointsQuery* joints = world->entityManager.GetQuery<JointsQuery>();
  if (joints == nullptr) return;
  joints->ForEach([world](SpringJoint& joint) { SolveSpringJoint(world, joint); });
}

void SolveSpringJoint(Zolt::World* world, SpringJoint& joint) {
  if (!joint.IsEnabled || world == nullptr) return;
  const char* why = nullptr;
  u64 missing = joint.owner;
  const char* whose = "its owner";
  const Side self = FindSide(world, joint.owner, why);
  Side connected;
  if (self.rigidbody != nullptr) {
    missing = joint.ConnectedBody;
    whose = "its Connected Body";
    connected = FindSide(world, joint.ConnectedBody, why);
  }
  if (connected.rigidbody == nullptr) {
    if (!joint.warned) {
      joint.warned = true;
      Core::Log::App()->warn("SpringJoint of entity {0} does nothing: {1} {2} ({3})", joint.owner, whose, why,
                             missing);
    }
    return;
  }

  const Vec3 selfPoint = WorldAnchor(self, joint.Anchor);
  const Vec3 connectedPoint = WorldAnchor(connected, joint.ConnectedAnchor);
  const Vec3 d = DropTiny(connectedPoint - selfPoint);
  const f32 length = Core::Math::Length(d);
  f32 limit = 0.0f;
  if (length < joint.MinDistance) {
    limit = joint.MinDistance;
  } else if (length > joint.MaxDistance) {
    limit = joint.MaxDistance;
  } else {
    return;  // inside the band, bounds included
  }
  if (length == 0.0f) return;
  const Vec3 dir = d / length;
  const Vec3 relative = DropTiny(connected.rigidbody->GetVelocity() - self.rigidbody->GetVelocity());
  const f32 s = joint.Spring * (length - limit) + joint.Damper * Core::Math::Dot(relative, dir);
  const Vec3 force = dir * s;
  Rigidbody::AddForce(*self.rigidbody, force, 2, FromCentreOfMass(self, selfPoint));
  Rigidbody::AddForce(*connected.rigidbody, -force, 2, FromCentreOfMass(connected, connectedPoint));
}

void RegisterSpringJointReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace rttr;
    using Core::METADATA_TYPE;
    registration::class_<SpringJoint>("SpringJoint")(
        metadata(METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x95\x82 SpringJoint")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("Is Enabled", &SpringJoint::GetIsEnabled, &SpringJoint::SetIsEnabled)
        .property("Connected Body", &SpringJoint::GetConnectedBody, &SpringJoint::SetConnectedBody)
        .property("Anchor", &SpringJoint::GetAnchor, &SpringJoint::SetAnchor)
        .property("Connected Anchor", &SpringJoint::GetConnectedAnchor, &SpringJoint::SetConnectedAnchor)
        .property("Spring", &SpringJoint::GetSpring, &SpringJoint::SetSpring)
        .property("Damper", &SpringJoint::GetDamper, &SpringJoint::SetDamper)
        .property("Min Distance", &SpringJoint::GetMinDistance, &SpringJoint::SetMinDistance)
        .property("Max Distance", &SpringJoint::GetMaxDistance, &SpringJoint::SetMaxDistance);
  });
}

}  // namespace Quor
