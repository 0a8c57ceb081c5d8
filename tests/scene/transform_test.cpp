// Transform: the setters keep the world part equal to the parent applied to the local part (and
// set all four flags, leaving the matrices alone), the Euler fields keep the angles given, the
// lazy matrices with the 0.001 stand-in for a zero scale, the parent-matrix split at any angle
// (and at scales too small for the exact split), copies, the orbit, the physics write-back, the
// reflection (files hold only the local part, "LocalEulerAngles" decides) and degenerate input
// that must not produce NaN.
#include "scene/Transform.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <LinearMath/btTransform.h>
#include <gtest/gtest.h>
#include <rttr/type>

#include "core/JsonArchive.h"
#include "core/MathFunctions.h"
#include "core/Reflection.h"
#include "scene/SceneReflection.h"
#include "support/PoseChecks.h"

namespace {

using Core::Math::Mat3x3;
using Core::Math::Mat4x4;
using Core::Math::Quaternion;
using Core::Math::Vec3;
using Quor::Transform;
using SceneTest::AxisAngle;
using SceneTest::Finite;
using SceneTest::Near;
using SceneTest::SameRotation;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A parent turned 150 degrees about a tilted axis, scaled (2, 3, 0.5) and moved to (4, -1, 7),
// with a child placed under it as the parenting system does.
struct UnderParent {
  Transform parent;
  Transform child;
  UnderParent() {
    parent.SetPosition({4.0f, -1.0f, 7.0f});
    parent.SetRotation(AxisAngle(Vec3(1.0f, 2.0f, -0.5f).Normalize(), 150.0f));
    parent.SetScale({2.0f, 3.0f, 0.5f});
    SceneTest::PlaceUnder(child, parent);
  }
};

// The rotation of Euler angles given in degrees.
Quaternion FromEulerDegrees(const Vec3& e) {
  return Core::Math::EulerToQuat({Core::Math::DegreesToRadians(e.x),
                                  Core::Math::DegreesToRadians(e.y),
                                  Core::Math::DegreesToRadians(e.z)});
}

bool AllFlags(const Transform& t, u8 value) {
  return t.LocalMatrixDirty == value && t.WorldMatrixDirty == value && t.HierarchyDirty == value &&
         t.ChangedThisFrame == value;
}

TEST(TransformTest, DefaultsAreTheIdentityPoseWithEveryFlagSet) {
  const Transform t;
  EXPECT_TRUE(AllFlags(t, 1));
  EXPECT_EQ(t.Position, Vec3(0, 0, 0));
  EXPECT_EQ(t.Scale, Vec3(1, 1, 1));
  EXPECT_EQ(t.Rotation, Quaternion());
  EXPECT_EQ(t.LocalScale, Vec3(1, 1, 1));
  EXPECT_EQ(t.Skew, Vec3(1, 1, 1));
  EXPECT_EQ(t.ParentScale, Vec3(1, 1, 1));
  EXPECT_EQ(t.ParentMatrix, Mat4x4::Identity());
  EXPECT_EQ(t.LocalMatrix, Mat4x4::Identity());
  EXPECT_EQ(t.WorldMatrix, Mat4x4::Identity());
}

// One setter call of the table below.
struct SetterCase {
  const char* name;
  std::function<void(Transform&)> set;
};

const std::vector<SetterCase>& SetterCases() {
  static const std::vector<SetterCase> cases = {
      {"SetPosition",
       [](Transform& t) {
         t.SetPosition({-3.0f, 5.0f, 2.5f});
       }},
      {"SetScale",
       [](Transform& t) {
         t.SetScale({0.5f, 6.0f, 2.0f});
       }},
      {"SetRotation",
       [](Transform& t) {
         t.SetRotation(AxisAngle({0, 0, 1}, 200.0f));
       }},
      {"SetEulerAngles",
       [](Transform& t) {
         t.SetEulerAngles({30.0f, -60.0f, 135.0f});
       }},
      {"SetLocalPosition",
       [](Transform& t) {
         t.SetLocalPosition({1.0f, 2.0f, 3.0f});
       }},
      {"SetLocalScale",
       [](Transform& t) {
         t.SetLocalScale({3.0f, 0.25f, 1.5f});
       }},
      {"SetLocalRotation",
       [](Transform& t) {
         t.SetLocalRotation(AxisAngle({0, 1, 0}, -130.0f));
       }},
      {"SetLocalEulerAngles",
       [](Transform& t) {
         t.SetLocalEulerAngles({-45.0f, 170.0f, 20.0f});
       }},
  };
  return cases;
}

TEST(TransformTest, EverySetterKeepsTheWorldPartOnTheParentAndSetsOnlyTheFlags) {
  for (const SetterCase& c : SetterCases()) {
    SCOPED_TRACE(c.name);
    UnderParent f;
    Transform& t = f.child;
    t.GetWorldMatrix();
    SceneTest::ClearFlags(t);
    const Mat4x4 local = t.LocalMatrix, world = t.WorldMatrix, parent = t.ParentMatrix;

    c.set(t);

    EXPECT_TRUE(SceneTest::WorldFollowsLocal(t));
    EXPECT_TRUE(AllFlags(t, 1));
    EXPECT_EQ(t.LocalMatrix, local);  // the caches lag until rebuilt
    EXPECT_EQ(t.WorldMatrix, world);
    EXPECT_EQ(t.ParentMatrix, parent);
    // The rebuilt world matrix puts the origin where Position says.
    EXPECT_TRUE(Near(Core::Math::TransformPoint(t.GetWorldMatrix(), Vec3()), t.Position, 1e-3f));
  }
}

TEST(TransformTest, EulerFieldsDescribeTheirQuaternionsUnlessSetDirectly) {
  for (const SetterCase& c : SetterCases()) {
    SCOPED_TRACE(c.name);
    UnderParent f;
    Transform& t = f.child;
    c.set(t);
    EXPECT_TRUE(SameRotation(FromEulerDegrees(t.EulerAngles), t.Rotation, 1e-3f));
    Quaternion local = t.LocalRotation;
    EXPECT_TRUE(SameRotation(FromEulerDegrees(t.LocalEulerAngles), local.Normalize(), 1e-3f));
  }
  UnderParent f;
  f.child.SetEulerAngles({30.0f, -60.0f, 135.0f});
  EXPECT_EQ(f.child.EulerAngles, Vec3(30.0f, -60.0f, 135.0f));
  f.child.SetLocalEulerAngles({-45.0f, 170.0f, 20.0f});
  EXPECT_EQ(f.child.LocalEulerAngles, Vec3(-45.0f, 170.0f, 20.0f));
}

TEST(TransformTest, EulerAnglesBeyondATurnAreKeptWhileTheLocalOnesAreRecomputed) {
  Transform t;
  t.SetEulerAngles({0.0f, 0.0f, 370.0f});
  EXPECT_EQ(t.EulerAngles, Vec3(0.0f, 0.0f, 370.0f));
  EXPECT_TRUE(Near(t.LocalEulerAngles, {0.0f, 0.0f, 10.0f}, 1e-3f));
}

TEST(TransformTest, WithoutParentEverySetterLeavesTheWorldPartEqualToTheLocalOne) {
  for (const SetterCase& c : SetterCases()) {
    SCOPED_TRACE(c.name);
    Transform t;
    c.set(t);
    EXPECT_TRUE(Near(t.Position, t.LocalPosition));
    EXPECT_TRUE(Near(t.Scale, t.LocalScale));
    EXPECT_TRUE(SameRotation(t.Rotation, Quaternion(t.LocalRotation.w, t.LocalRotation.x,
                                                    t.LocalRotation.y, t.LocalRotation.z)));
  }
}

TEST(TransformTest, LocalMatrixIsTranslationRotationScaleWithZeroScaleDrawnAsAThousandth) {
  Transform t;
  t.SetLocalPosition({1.0f, 2.0f, 3.0f});
  t.SetLocalRotation(AxisAngle({0, 0, 1}, 90.0f));
  t.SetLocalScale({0.0f, 2.0f, 0.0f});
  t.ComputeLocalMatrix();
  EXPECT_EQ(t.LocalMatrixDirty, 0);
  EXPECT_EQ(t.LocalScale, Vec3(0.0f, 2.0f, 0.0f));
  Mat4x4 s = Mat4x4::Identity();
  s.m[0] = 0.001f;
  s.m[5] = 2.0f;
  s.m[10] = 0.001f;
  Mat4x4 tr = Mat4x4::Identity();
  tr.m[3] = 1.0f;
  tr.m[7] = 2.0f;
  tr.m[11] = 3.0f;
  EXPECT_TRUE(Near(t.LocalMatrix, (tr * Core::Math::QuatToMatrix(t.LocalRotation)) * s, 1e-6f));
}

TEST(TransformTest, WorldMatrixIsRebuiltOnlyWhenDirty) {
  UnderParent f;
  Transform& t = f.child;
  t.SetLocalPosition({1.0f, 0.0f, 0.0f});
  const Mat4x4 first = t.GetWorldMatrix();
  EXPECT_EQ(t.WorldMatrixDirty, 0);
  EXPECT_EQ(t.LocalMatrixDirty, 0);
  EXPECT_TRUE(Near(first, t.ParentMatrix * t.LocalMatrix, 1e-6f));
  // A field changed behind the setters' back shows whether the second call rebuilt anything.
  t.LocalPosition = {50.0f, 50.0f, 50.0f};
  EXPECT_EQ(t.GetWorldMatrix(), first);
  t.WorldMatrixDirty = 1;  // the local cache is still clean: only the product is redone
  EXPECT_EQ(t.GetWorldMatrix(), first);
}

// Parent matrices that turn by large angles: the split gives the rotation of the matrix itself.
TEST(TransformTest, ParentMatrixSplitMatchesADirectRotationAtEveryAngle) {
  const Vec3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, Vec3(1, -1, 2).Normalize()};
  for (const Vec3& axis : axes) {
    for (float degrees : {0.0f, 45.0f, 119.0f, 121.0f, 150.0f, 179.0f, 180.0f, 250.0f, -170.0f}) {
      SCOPED_TRACE(::testing::Message() << degrees << " degrees about (" << axis.x << ", " << axis.y
                                        << ", " << axis.z << ")");
      const Quaternion q = AxisAngle(axis, degrees);
      Mat4x4 m = Core::Math::QuatToMatrix(q);
      m.m[3] = 1.0f;
      m.m[7] = -2.0f;
      m.m[11] = 3.0f;
      Transform split;
      split.SetParentMatrix(m);
      Transform direct;
      direct.SetRotation(q);
      EXPECT_TRUE(SameRotation(split.Rotation, direct.Rotation));
      EXPECT_TRUE(SameRotation(FromEulerDegrees(split.EulerAngles), q, 1e-3f));
      EXPECT_TRUE(Near(split.Position, {1.0f, -2.0f, 3.0f}));
      EXPECT_TRUE(Near(split.Scale, {1.0f, 1.0f, 1.0f}));
      // The local part and the other parent copies are not touched.
      EXPECT_EQ(split.LocalPosition, Vec3());
      EXPECT_EQ(split.ParentRotation, Quaternion());
    }
  }
}

TEST(TransformTest, SetParentMatrixSetsThreeFlagsAndKeepsTheLocalMatrixFlag) {
  Transform t;
  t.GetWorldMatrix();
  SceneTest::ClearFlags(t);
  Mat4x4 m = Mat4x4::Identity();
  m.m[3] = 5.0f;
  t.SetParentMatrix(m);
  EXPECT_EQ(t.LocalMatrixDirty, 0);
  EXPECT_EQ(t.WorldMatrixDirty, 0);  // rebuilt by the split
  EXPECT_EQ(t.HierarchyDirty, 1);
  EXPECT_EQ(t.ChangedThisFrame, 1);
  EXPECT_EQ(t.WorldMatrix.m[3], 5.0f);
}

// Scales too small for the exact decomposition (a zero local scale is drawn as 0.001) still
// give the world position and rotation, without NaN.
TEST(TransformTest, ParentMatrixSplitSurvivesScalesTooSmallForTheExactDecomposition) {
  const Vec3 scales[] = {
      {0.0f, 0.0f, 0.0f}, {0.001f, 0.001f, 0.001f}, {0.0f, 1.0f, 1.0f}, {0.004f, 2.0f, 0.0f}};
  for (const Vec3& scale : scales) {
    SCOPED_TRACE(::testing::Message()
                 << "local scale (" << scale.x << ", " << scale.y << ", " << scale.z << ")");
    Transform parent;
    parent.SetPosition({1.0f, 2.0f, 3.0f});
    parent.SetRotation(AxisAngle({0, 1, 0}, 135.0f));
    Transform child;
    child.SetLocalPosition({2.0f, 0.0f, 0.0f});
    child.SetLocalRotation(AxisAngle({1, 0, 0}, 30.0f));
    child.SetLocalScale(scale);
    SceneTest::PlaceUnder(child, parent);
    EXPECT_TRUE(Finite(child.Position));
    EXPECT_TRUE(Finite(child.Scale));
    EXPECT_TRUE(Finite(child.Rotation));
    EXPECT_TRUE(Finite(child.EulerAngles));
    EXPECT_TRUE(Near(child.Position,
                     Core::Math::TransformPoint(parent.GetWorldMatrix(), {2.0f, 0.0f, 0.0f})));
    EXPECT_TRUE(SameRotation(child.Rotation,
                             Core::Math::QuatMultiply(parent.Rotation, AxisAngle({1, 0, 0}, 30.0f)),
                             1e-3f));
  }
}

TEST(TransformTest, CopiesTakeThePoseAndSetEveryFlag) {
  UnderParent f;
  Transform& source = f.child;
  source.SetLocalPosition({1.0f, 2.0f, 3.0f});
  source.GetWorldMatrix();
  SceneTest::ClearFlags(source);

  const Transform constructed(source);
  Transform assigned;
  assigned.GetWorldMatrix();
  SceneTest::ClearFlags(assigned);
  assigned = source;
  for (const Transform* t : {&constructed, static_cast<const Transform*>(&assigned)}) {
    EXPECT_TRUE(AllFlags(*t, 1));
    EXPECT_EQ(t->Position, source.Position);
    EXPECT_EQ(t->LocalPosition, source.LocalPosition);
    EXPECT_EQ(t->ParentRotation, source.ParentRotation);
    EXPECT_EQ(t->ParentMatrix, source.ParentMatrix);
    EXPECT_EQ(t->WorldMatrix, source.WorldMatrix);
  }

  Transform& self = source;
  source = self;  // a self copy changes nothing, not even the flags
  EXPECT_TRUE(AllFlags(source, 0));
}

// The world copies and moves a transform through its descriptor: both slots are the copy (all
// flags set), while compaction's relocation keeps every byte.
TEST(TransformTest, DescriptorCopyAndMoveSetTheFlagsAndRelocationKeepsThem) {
  const Zolt::ComponentTypeDescriptor& d = Zolt::DescriptorOf<Transform>();
  EXPECT_EQ(d.MoveAssign, d.CopyAssign);
  Transform source;
  source.SetLocalPosition({7.0f, 8.0f, 9.0f});
  source.GetWorldMatrix();
  SceneTest::ClearFlags(source);
  Transform destination;
  SceneTest::ClearFlags(destination);
  d.MoveAssign(&source, &destination);
  EXPECT_TRUE(AllFlags(destination, 1));
  EXPECT_EQ(destination.LocalPosition, Vec3(7.0f, 8.0f, 9.0f));

  alignas(Transform) unsigned char from[sizeof(Transform)];
  alignas(Transform) unsigned char to[sizeof(Transform)];
  auto* moved = ::new (from) Transform(source);
  SceneTest::ClearFlags(*moved);
  moved->HierarchyDirty = 1;
  d.Relocate(moved, to);  // ends the life of the value in `from`
  auto* relocated = reinterpret_cast<Transform*>(to);
  EXPECT_EQ(relocated->LocalMatrixDirty, 0);
  EXPECT_EQ(relocated->HierarchyDirty, 1);
  EXPECT_EQ(relocated->ChangedThisFrame, 0);
  EXPECT_EQ(relocated->WorldMatrix, source.WorldMatrix);
  relocated->~Transform();
}

TEST(TransformTest, PointsAreMovedThroughTheParentMatrixNotTheOwnWorldMatrix) {
  UnderParent f;
  Transform& t = f.child;
  t.SetLocalPosition({10.0f, 0.0f, 0.0f});
  t.SetLocalRotation(AxisAngle({0, 1, 0}, 60.0f));
  t.GetWorldMatrix();  // now unlike the parent matrix, and it must not be involved
  const Vec3 p(1.0f, -2.0f, 0.5f);
  EXPECT_TRUE(Near(t.TransformPoint(p), Core::Math::TransformPoint(f.parent.GetWorldMatrix(), p)));
  EXPECT_TRUE(Near(t.InverseTransformPoint(t.TransformPoint(p)), p));
}

TEST(TransformTest, RotateAroundOrbitsThePositionAndTurnsTheRotation) {
  Transform t;
  t.SetPosition({2.0f, 0.0f, 0.0f});
  t.SetRotation(AxisAngle({0, 0, 1}, 30.0f));
  t.RotateAround({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 90.0f);
  EXPECT_TRUE(Near(t.Position, {1.0f, 0.0f, -1.0f}));  // right-handed about +y: +x goes to -z
  EXPECT_TRUE(Near(t.LocalPosition, t.Position));
  EXPECT_TRUE(SameRotation(t.Rotation, Core::Math::QuatMultiply(AxisAngle({0, 1, 0}, 90.0f),
                                                                AxisAngle({0, 0, 1}, 30.0f))));
  EXPECT_TRUE(AllFlags(t, 1));
}

// Rigid-body poses through every branch of the trace method: a positive trace, and the largest
// diagonal element on x, y and z (half turns).
TEST(TransformTest, PhysicsPoseSetsPositionAndRotationButNotScale) {
  const Quaternion rotations[] = {AxisAngle({0, 1, 0}, 40.0f), AxisAngle({1, 0, 0}, 180.0f),
                                  AxisAngle({0, 1, 0}, 180.0f), AxisAngle({0, 0, 1}, 180.0f),
                                  AxisAngle(Vec3(1, 1, 0).Normalize(), 170.0f)};
  for (const Quaternion& q : rotations) {
    SCOPED_TRACE(::testing::Message()
                 << "(" << q.w << ", " << q.x << ", " << q.y << ", " << q.z << ")");
    UnderParent f;
    Transform& t = f.child;
    t.SetLocalScale({2.0f, 2.0f, 2.0f});
    const Vec3 scaleBefore = t.Scale;
    btTransform body;
    body.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
    body.setOrigin(btVector3(3.0f, -4.0f, 5.0f));
    t.SetFromPhysicsTransform(body);
    EXPECT_EQ(t.Position, Vec3(3.0f, -4.0f, 5.0f));
    EXPECT_TRUE(Near(t.TransformPoint(t.LocalPosition), t.Position, 1e-3f));
    EXPECT_TRUE(SameRotation(t.Rotation, q));
    EXPECT_EQ(t.Scale, scaleBefore);
    EXPECT_TRUE(SceneTest::WorldFollowsLocal(t, 1e-3f));
  }
}

// Degenerate input: a zero or NaN quaternion, a world scale under a zero parent scale.
TEST(TransformTest, DegenerateRotationsAndScalesNeverProduceNaN) {
  const Quaternion zero = [] {
    Quaternion q;
    q.w = 0.0f;
    return q;
  }();
  const Quaternion nan = [] {
    Quaternion q;
    q.x = kNaN;
    return q;
  }();
  for (const Quaternion& q : {zero, nan}) {
    UnderParent f;
    f.child.SetRotation(q);
    EXPECT_TRUE(Finite(f.child.Rotation));
    EXPECT_TRUE(Finite(f.child.LocalRotation));
    EXPECT_TRUE(SameRotation(f.child.Rotation, Quaternion()));
    EXPECT_TRUE(Finite(f.child.EulerAngles));
    f.child.SetLocalRotation(q);
    EXPECT_TRUE(SameRotation(f.child.LocalRotation, Quaternion()));
    EXPECT_TRUE(Finite(f.child.Rotation));
    EXPECT_TRUE(SceneTest::WorldFollowsLocal(f.child));
  }

  Transform parent;
  parent.SetScale({0.0f, 2.0f, 1.0f});
  Transform child;
  SceneTest::PlaceUnder(child, parent);
  child.ParentScale = parent.Scale;
  child.SetLocalScale({3.0f, 1.0f, 1.0f});
  child.SetScale({5.0f, 4.0f, 2.0f});
  EXPECT_TRUE(Finite(child.LocalScale));
  EXPECT_TRUE(Finite(child.Scale));
  EXPECT_EQ(child.LocalScale, Vec3(3.0f, 2.0f, 2.0f));  // the zero axis keeps its local scale
  EXPECT_EQ(child.Scale, Vec3(0.0f, 4.0f, 2.0f));
  EXPECT_TRUE(SceneTest::WorldFollowsLocal(child));
  EXPECT_TRUE(Finite(child.InverseTransformPoint({1.0f, 1.0f, 1.0f})));
}

class TransformReflectionTest : public ::testing::Test {
protected:
  void SetUp() override { Quor::RegisterSceneReflection(); }
};

TEST_F(TransformReflectionTest, EightPropertiesWithTheWorldOnesNotSerialized) {
  const rttr::type type = rttr::type::get_by_name("Transform");
  ASSERT_TRUE(type.is_valid());
  EXPECT_EQ(type.get_metadata(Core::METADATA_TYPE::DISPLAY_NAME).to_string(),
            "\xEF\x82\xB2 Transform");
  const char* expected[] = {"LocalPosition", "LocalScale", "LocalRotation", "LocalEulerAngles",
                            "Position",      "Scale",      "Rotation",      "EulerAngles"};
  std::size_t i = 0;
  for (const rttr::property& p : type.get_properties()) {
    ASSERT_LT(i, 8u);
    EXPECT_EQ(p.get_name().to_string(), expected[i]);
    EXPECT_EQ(p.get_metadata(Core::METADATA_TYPE::NO_SERIALIZE).is_valid(), i >= 4) << expected[i];
    ++i;
  }
  EXPECT_EQ(i, 8u);
  // The world properties stay reachable and set through their setters.
  Transform t;
  EXPECT_TRUE(type.get_property("Position").set_value(t, Vec3(1.0f, 2.0f, 3.0f)));
  EXPECT_EQ(t.LocalPosition, Vec3(1.0f, 2.0f, 3.0f));
}

TEST_F(TransformReflectionTest, FilesHoldTheLocalPartOnly) {
  Transform t;
  t.SetLocalPosition({1.0f, 2.0f, 3.0f});
  t.SetLocalEulerAngles({0.0f, 45.0f, 0.0f});
  Core::JsonArchive writer;
  writer.GetWriter().StartObject();
  writer.WriteInstance(t);
  writer.GetWriter().EndObject();

  Core::JsonArchive reader;
  ASSERT_TRUE(reader.LoadFromString(writer.GetString()));
  const rapidjson::Value* object = Core::JsonArchive::FindMember(reader.GetDocument(), "Transform");
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(object->IsObject());
  std::vector<std::string> keys;
  for (auto it = object->MemberBegin(); it != object->MemberEnd(); ++it)
    keys.emplace_back(it->name.GetString());
  EXPECT_EQ(keys, (std::vector<std::string>{"LocalPosition", "LocalScale", "LocalRotation",
                                            "LocalEulerAngles"}));

  Transform loaded;
  ASSERT_TRUE(Core::JsonArchive::ReadInstance(reader.GetDocument(), loaded));
  EXPECT_EQ(loaded.LocalPosition, t.LocalPosition);
  EXPECT_EQ(loaded.Position, t.Position);
  EXPECT_TRUE(SameRotation(loaded.LocalRotation, t.LocalRotation));
}

TEST_F(TransformReflectionTest, LocalEulerAnglesReadLastDecideTheRotation) {
  Core::JsonArchive reader;
  ASSERT_TRUE(reader.LoadFromString(R"({"Transform": {
      "LocalRotation": {"w": 1, "x": 0, "y": 0, "z": 0},
      "LocalEulerAngles": {"x": 0, "y": 90, "z": 0},
      "Position": {"x": 9, "y": 9, "z": 9}}})"));
  Transform t;
  ASSERT_TRUE(Core::JsonArchive::ReadInstance(reader.GetDocument(), t));
  EXPECT_TRUE(SameRotation(t.LocalRotation, AxisAngle({0, 1, 0}, 90.0f)));
  EXPECT_EQ(t.LocalEulerAngles, Vec3(0.0f, 90.0f, 0.0f));
  EXPECT_EQ(t.Position, Vec3());  // world members in a file are ignored
}

}  // namespace
