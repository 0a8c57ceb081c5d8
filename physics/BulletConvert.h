// The conversions between the engine's math types and Bullet's, and the rules that body creation,
// the Rigidbody setters and the transform syncs share: where a body's centre is, which inertia a
// mass gives, which mass is taken.
#pragma once
#include "core/Math.h"
#include "physics/Bullet.h"
#include "physics/Rigidbody.h"
#include "scene/Transform.h"

namespace Physics {

inline btVector3 ToBullet(const Core::Math::Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Core::Math::Vec3 FromBullet(const btVector3& v) { return Core::Math::Vec3(v.x(), v.y(), v.z()); }
// Bullet's quaternion takes x, y, z, w; ours is w first.
inline btQuaternion ToBullet(const Core::Math::Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }

// Where the body of `transform` with the collider centre `center` is: the basis of the world
// rotation, and the world position plus the world matrix applied to (center, 0), so the offset
// turns and scales with the entity.
inline btTransform BodyTransform(Quor::Transform& transform, const Core::Math::Vec3& center) {
  const Core::Math::Vec3 offset = Core::Math::TransformDirection(transform.GetWorldMatrix(), center);
  btTransform t;
  t.setIdentity();
  t.setRotation(ToBullet(transform.Rotation));
  t.setOrigin(ToBullet(transform.Position + offset));
  return t;
}

// The mass a body is made with: a negative or non-finite mass counts as 0 (static).
inline f32 UsableMass(f32 mass) { return std::isfinite(mass) && mass > 0.0f ? mass : 0.0f; }

// The local inertia of `shape` for `mass`: zero for mass 0 or an empty shape (which has none),
// else the shape's.
inline btVector3 LocalInertia(const btCollisionShape* shape, f32 mass) {
  btVector3 inertia(0.0f, 0.0f, 0.0f);
  if (mass != 0.0f && shape != nullptr && shape->getShapeType() != EMPTY_SHAPE_PROXYTYPE) {
    shape->calculateLocalInertia(mass, inertia);
  }
  return inertia;
}

// Per axis 0 for a set freeze flag, else 1.
inline btVector3 FreezeFactor(bool x, bool y, bool z) {
  return btVector3(x ? 0.0f : 1.0f, y ? 0.0f : 1.0f, z ? 0.0f : 1.0f);
}

// The entity id a collision object carries as its user pointer.
inline u64 EntityOf(const btCollisionObject* object) {
  return static_cast<u64>(reinterpret_cast<uintptr_t>(object->getUserPointer()));
}
inline void SetEntityOf(btCollisionObject* object, u64 id) {
  object->setUserPointer(reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
}

}  // namespace Physics
