// Quor::Transform: the component that places an entity in the world (type id 4, serialized and
// reflected as "Transform").
//
// The pose is kept twice: relative to the parent (the local part, which scene files store) and
// in world space (the world part, which systems, scripts and the editor read), with a copy of
// the parent's pose and three cached 4x4 matrices. Every setter keeps the two parts consistent
// at once through the parent copies and sets the four flag bytes; the matrices are rebuilt
// lazily by GetWorldMatrix. The world matrix is always ParentMatrix x LocalMatrix, and
// LocalMatrix is T x R x S of the local part.
//
// Flag bytes: LocalMatrixDirty and WorldMatrixDirty say which caches are stale; HierarchyDirty
// asks the parenting system to pass this entity's world matrix down to its children;
// ChangedThisFrame tells the bounding-volume updater the transform moved since the last late
// update, which clears it. Copying a transform (which is also how the world moves an entity to
// another archetype) sets all four.
//
// Euler angles stored here are degrees; the math functions take and give radians. Quaternions
// are w first, matrices row-major with the translation in elements 3, 7 and 11 (core/Math.h).
//
// Degenerate input never produces NaN: a zero or non-finite quaternion is taken as the identity
// (with a warning), a world scale under a parent scale of 0 keeps the local scale of that axis,
// and a world matrix too small for the exact decomposition is split by normalising its columns.
//
// One thread writes a transform at a time (GetWorldMatrix writes the caches, so it counts as a
// write); no lock is taken.
#pragma once
#include "core/Math.h"
#include "core/Types.h"
#include "ecs/ComponentFamily.h"

namespace Quor {

struct Transform {
  using Vec3 = Core::Math::Vec3;
  using Quaternion = Core::Math::Quaternion;
  using Mat3x3 = Core::Math::Mat3x3;
  using Mat4x4 = Core::Math::Mat4x4;

  u8 LocalMatrixDirty = 1;                   // LocalMatrix must be rebuilt before use
  u8 WorldMatrixDirty = 1;                   // WorldMatrix must be rebuilt before use
  u8 HierarchyDirty = 1;                     // the world matrix must be passed to the children
  u8 ChangedThisFrame = 1;                   // changed since the last late update
  Vec3 Position{0.0f, 0.0f, 0.0f};           // world position
  Vec3 Scale{1.0f, 1.0f, 1.0f};              // world scale
  Quaternion Rotation{};                     // world rotation
  Vec3 EulerAngles{0.0f, 0.0f, 0.0f};        // world rotation as Euler angles, degrees
  Vec3 LocalPosition{0.0f, 0.0f, 0.0f};      // position in the parent's space
  Vec3 LocalScale{1.0f, 1.0f, 1.0f};         // scale relative to the parent
  Quaternion LocalRotation{};                // rotation relative to the parent
  Vec3 LocalEulerAngles{0.0f, 0.0f, 0.0f};   // local rotation as Euler angles, degrees
  Vec3 Skew{1.0f, 1.0f, 1.0f};               // shear of the last world-matrix split; not read
  Vec3 ParentPosition{0.0f, 0.0f, 0.0f};     // copy of the parent's Position
  Vec3 ParentScale{1.0f, 1.0f, 1.0f};        // copy of the parent's Scale
  Quaternion ParentRotation{};               // copy of the parent's Rotation
  Vec3 ParentEulerAngles{0.0f, 0.0f, 0.0f};  // copy of the parent's EulerAngles
  Mat4x4 ParentMatrix = Mat4x4::Identity();  // the parent's world matrix (identity at a root)
  Mat4x4 LocalMatrix = Mat4x4::Identity();   // cache of T x R x S of the local part
  Mat4x4 WorldMatrix = Mat4x4::Identity();   // cache of ParentMatrix x LocalMatrix

  // The defaults above: identity pose, all four flags set.
  Transform() = default;
  // CopyConstruct: every field of `other` from Position on (matrices included); all flags set.
  Transform(const Transform& other);
  // CopyAssign: nothing when `other` is this object; else every field from Position on is
  // copied and all four flags are set.
  Transform& operator=(const Transform& other);

  // --- Setters: each sets all four flags and leaves the matrices to the lazy rebuild ---

  // Position = v; LocalPosition = InverseTransformPoint(v).
  void SetPosition(const Vec3& v);
  // Scale = v; LocalScale = v times the reciprocal of ParentScale, per axis. An axis whose
  // parent scale is 0 (no local scale can reach v there) keeps its LocalScale, and its Scale is
  // ParentScale x LocalScale, i.e. 0.
  void SetScale(const Vec3& v);
  // Rotation = q normalised, EulerAngles from it; LocalRotation = inverse(ParentRotation) x q,
  // normalised, LocalEulerAngles from it. A zero or non-finite q is taken as the identity.
  void SetRotation(const Quaternion& q);
  // EulerAngles = e (degrees, kept as given); Rotation from e; LocalRotation =
  // inverse(ParentRotation) x Rotation, not normalised; LocalEulerAngles from it.
  void SetEulerAngles(const Vec3& e);
  // LocalPosition = v; Position = TransformPoint(v).
  void SetLocalPosition(const Vec3& v);
  // LocalScale = v; Scale = ParentScale x v, per axis.
  void SetLocalScale(const Vec3& v);
  // LocalRotation = q normalised, LocalEulerAngles from it; Rotation = ParentRotation x q,
  // normalised, EulerAngles from it. A zero or non-finite q is taken as the identity.
  void SetLocalRotation(const Quaternion& q);
  // LocalEulerAngles = e (degrees, kept as given); LocalRotation from e; Rotation =
  // ParentRotation x LocalRotation, not normalised; EulerAngles from it.
  void SetLocalEulerAngles(const Vec3& e);

  // --- Getters (the reflected properties read through these) ---

  const Vec3& GetPosition() const { return Position; }                  // world position
  const Vec3& GetScale() const { return Scale; }                        // world scale
  const Quaternion& GetRotation() const { return Rotation; }            // world rotation
  const Vec3& GetEulerAngles() const { return EulerAngles; }            // world Euler, degrees
  const Vec3& GetLocalPosition() const { return LocalPosition; }        // local position
  const Vec3& GetLocalScale() const { return LocalScale; }              // local scale
  const Quaternion& GetLocalRotation() const { return LocalRotation; }  // local rotation
  const Vec3& GetLocalEulerAngles() const { return LocalEulerAngles; }  // local Euler, degrees

  // --- Points and matrices ---

  // ParentMatrix x (p, 1): a point of the parent's space in world space.
  Vec3 TransformPoint(const Vec3& p) const;
  // inverse(ParentMatrix) x (p, 1): a world point in the parent's space. A singular parent
  // matrix is used as it is (the inverse leaves it unchanged).
  Vec3 InverseTransformPoint(const Vec3& p) const;
  // Rebuilds LocalMatrix = (T x R) x S from the local part, an exact 0 in LocalScale standing
  // for 0.001 in the matrix only; clears LocalMatrixDirty.
  void ComputeLocalMatrix();
  // WorldMatrix, first rebuilt (and the local matrix too when stale) when WorldMatrixDirty is set.
  const Mat4x4& GetWorldMatrix();
  // The parent's world matrix changed, or the entity got a new parent: ParentMatrix = m; sets
  // WorldMatrixDirty, HierarchyDirty and ChangedThisFrame; rebuilds the world matrix and takes
  // Position, Scale, Skew, Rotation and EulerAngles from it. The local part and the other parent
  // copies are left alone (the caller writes the copies right after).
  void SetParentMatrix(const Mat4x4& m);
  // Orbits about the line through `point` along the unit `axis` by `angle` degrees
  // (right-handed): moves Position, then turns Rotation by the same rotation.
  void RotateAround(const Vec3& point, const Vec3& axis, float angle);
  // Writes the pose of a simulated rigid body back: `basis` is its rotation given by rows, `origin`
  // its position, both in world space. Scale is not touched.
  void SetFromPhysicsTransform(const Mat3x3& basis, const Vec3& origin);
  // The same from the physics library's transform (anything with getBasis()[row][col] and
  // getOrigin().x(), .y(), .z(), such as btTransform).
  template <typename PhysicsTransform>
  void SetFromPhysicsTransform(const PhysicsTransform& t) {
    const auto& b = t.getBasis();
    const auto& o = t.getOrigin();
    SetFromPhysicsTransform(
        Mat3x3(b[0][0], b[0][1], b[0][2], b[1][0], b[1][1], b[1][2], b[2][0], b[2][1], b[2][2]),
        Vec3(o.x(), o.y(), o.z()));
  }

  // Sets the four flag bytes to 1.
  void MarkAllDirty() {
    LocalMatrixDirty = WorldMatrixDirty = HierarchyDirty = ChangedThisFrame = 1;
  }

private:
  // Copies every field from Position on.
  void CopyPose(const Transform& other);
};

// Splits a 4x4 transform into translation, scale, skew and rotation (w first, normalised): the
// exact decomposition (Core::Math::Decompose) when it accepts the matrix, else (a scale too small
// for it, e.g. a 0 scale drawn as 0.001) translation, column lengths and the rotation of the
// normalised columns, with `skew` left as it was. False only when no rotation can be found (two
// or more zero columns): `rotation` is then left as it was, the other outputs are written.
bool DecomposeTransform(const Core::Math::Mat4x4& m, Core::Math::Vec3& translation,
                        Core::Math::Vec3& scale, Core::Math::Vec3& skew,
                        Core::Math::Quaternion& rotation);

// The unit quaternion of a rotation matrix given by rows (the trace method of the physics
// library); the matrix must be a pure rotation.
Core::Math::Quaternion QuatFromRotationRows(const Core::Math::Mat3x3& m);

// Registers Transform with the reflection ("Transform", eight properties, the four world ones
// not serialized); later calls do nothing.
void RegisterTransformReflection();

}  // namespace Quor

namespace Zolt {

// Copy and move of a Transform are both its copy assignment, so every archetype move marks it
// fully dirty; a row moved within its archetype by compaction keeps every byte, flags included.
template <>
struct ComponentOps<Quor::Transform> : DefaultComponentOps<Quor::Transform> {
  static constexpr bool kMoveIsCopy = true;
  static void Relocate(void* source, void* storage) {
    auto* from = static_cast<Quor::Transform*>(source);
    auto* to = ::new (storage) Quor::Transform(*from);
    to->LocalMatrixDirty = from->LocalMatrixDirty;
    to->WorldMatrixDirty = from->WorldMatrixDirty;
    to->HierarchyDirty = from->HierarchyDirty;
    to->ChangedThisFrame = from->ChangedThisFrame;
    from->~Transform();
  }
};

}  // namespace Zolt
