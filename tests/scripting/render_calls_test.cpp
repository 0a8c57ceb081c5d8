// The render, particle and spline calls from C#: each class's setters with their fields and dirty
// bytes, the getters, the null wrapper's zero results; the colour scales (mesh 0 .. 255 both ways
// and detached, light set in 0 .. 255 and viewed in 0 .. 1); the intensity floor, the thickness
// clamp and the refused camera sizes; live views whose writes raise the dirty byte; the emitter's
// play controls stepped by the particle system; the spline's edge table.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../core/support/LogCapture.h"
#include "ecs/World.h"
#include "graphics/Camera.h"
#include "graphics/GeometryInstance.h"
#include "graphics/Light.h"
#include "graphics/Line.h"
#include "graphics/MeshRenderer.h"
#include "graphics/ParticleEmitter.h"
#include "graphics/ParticleSystem.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "scene/CatmullRomSpline3D.h"
#include "scene/Transform.h"
#include "support/SceneCalls.h"
#include "support/ScriptRuntime.h"

namespace {

using TestSupport::Floats;
using TestSupport::Str;

// Looks up a static method of QuorTest.Render by name and argument count, so two C# overloads with
// the same count could not be told apart here. A missing class or method is recorded as a test
// failure and gives null instead of an invoke. An entry of `args` is the address of a value such
// as an id or a float, or the managed object itself for a string from Str; the addressed values
// have to outlive the call, which holds for the locals and parameters the tests pass.
MonoObject* Call(const char* method, std::vector<void*> args) {
  MonoClass* klass = mono_class_from_name(Quor::MonoWrapper::scriptImage, "QuorTest", "Render");
  MonoMethod* m = klass != nullptr ? mono_class_get_method_from_name(klass, method, static_cast<int>(args.size())) : nullptr;
  EXPECT_NE(m, nullptr) << method;
  return m != nullptr ? Quor::MonoWrapper::Invoke(m, nullptr, args.data()) : nullptr;
}

// Pairs each C# call with direct access to the component in the inherited world: a test writes
// through Call or Set and checks the C++ fields, or fills the fields and reads them through Get.
// The emitter tests build on the same helpers.
class RenderCallsTest : public TestSupport::ScriptWorldTest {
protected:
  // Clears the dirty byte after adding, so that a true seen later comes from the call under test
  // and not from the creation. T must have a `dirty` member.
  template <typename T>
  T& Add(u64 id) {
    Zolt::World::AddComponent<T>(world, id);
    T& c = *Zolt::World::GetComponent<T>(world, id);
    c.dirty = false;
    return c;
  }
  // The component must already be on the entity, because the lookup result is dereferenced without
  // a check.
  template <typename T>
  T& Of(u64 id) {
    return *Zolt::World::GetComponent<T>(world, id);
  }
  // `what` selects the property on the C# side, and every value travels as one float, so flags are
  // given as 0 or 1 and enums as their number. `id` and `v` are copies that live until the call
  // has returned, which keeps their addresses valid.
  void Set(const char* method, u64 id, const char* what, f32 v) { Call(method, {&id, Str(what), &v}); }
  // Results come back as floats as well, which is why the tests compare flags and enum values with
  // 0, 1 or 2.
  std::vector<f32> Get(const char* method, u64 id, const char* what) { return Floats(Call(method, {&id, Str(what)})); }
  std::vector<f32> Get(const char* method, u64 id) { return Floats(Call(method, {&id})); }
};

TEST_F(RenderCallsTest, MeshRendererSettersRaiseTheDirtyByteAndTheColourIsScaledBothWaysAndDetached) {
  u64 id = Create("Mesh");
  Quor::MeshRenderer& m = Add<Quor::MeshRenderer>(id);
  struct Case {
    const char* what;
    f32 value;
  };
  for (const Case& c : {Case{"renderMode", 2}, Case{"isActive", 0}, Case{"minUV", 0.25f}, Case{"maxUV", 0.75f}}) {
    // Without this reset the first setter would leave the byte up and hide a later setter that
    // fails to raise it.
    m.dirty = false;
    Set("MeshSet", id, c.what, c.value);
    EXPECT_TRUE(m.dirty) << c.what;
  }
  EXPECT_EQ(m.RenderMode, static_cast<Vantor::RenderMode>(2));
  EXPECT_FALSE(m.IsActive);
  // One given float fills both components: 0.25 is read back as {0.25, 0.25}.
  EXPECT_EQ(Get("MeshGet", id, "minUV"), (std::vector<f32>{0.25f, 0.25f}));
  EXPECT_EQ(Get("MeshGet", id, "maxUV"), (std::vector<f32>{0.75f, 0.75f}));
  EXPECT_EQ(Get("MeshGet", id, "renderMode"), std::vector<f32>{2});
  EXPECT_EQ(Get("MeshGet", id, "isActive"), std::vector<f32>{0});

  // SetMesh stores the kind and releases the model.
  m.Model = ResourceHandle::ConstructFromGUID(1234);
  // The model must really be set first; otherwise the GUID of 0 expected after the mesh change
  // would prove nothing.
  ASSERT_EQ(m.Model.GetGUID(), 1234u);
  m.dirty = false;
  Set("MeshSet", id, "mesh", 2);
  EXPECT_EQ(m.Mesh, VT::MeshID::CUBE);
  EXPECT_EQ(m.Model.GetGUID(), 0u);
  EXPECT_TRUE(m.dirty);
  EXPECT_EQ(Get("MeshGet", id, "mesh"), std::vector<f32>{2});

  m.dirty = false;
  // Worked through: 255 / 255 is stored as 1, 128 / 255 as about 0.50196 and 0 as 0; the getter
  // multiplies by 255 again and gives 255, 128, 0 and 255.
  f32 r = 255, g = 128, b = 0, a = 255;
  Call("MeshSetColor", {&id, &r, &g, &b, &a});
  EXPECT_TRUE(m.dirty);
  EXPECT_FLOAT_EQ(m.Color.r, 1.0f);
  EXPECT_NEAR(m.Color.g, 0.50196f, 1e-5f);
  EXPECT_EQ(m.Color.b, 0.0f);
  const std::vector<f32> back = Get("MeshGet", id, "color");
  ASSERT_EQ(back.size(), 4u);
  // Dividing by 255 and multiplying back can round, so the non-zero channels get a tolerance while
  // 0 must come back exactly.
  EXPECT_NEAR(back[0], 255.0f, 1e-3f);
  EXPECT_NEAR(back[1], 128.0f, 1e-3f);
  EXPECT_EQ(back[2], 0.0f);
  EXPECT_NEAR(back[3], 255.0f, 1e-3f);
  // The colour is scaled on the way out, so C# holds a copy; the light's colour in the next test
  // is a view instead.
  EXPECT_TRUE(TestSupport::Unbox<bool>(Call("MeshColorIsDetached", {&id})));

  // A null value changes nothing (warned).
  Support::LogCapture log("%l %n: %v");
  m.dirty = false;
  Set("MeshSet", id, "minUVNull", 0);
  EXPECT_FALSE(m.dirty);
  // Comparing the whole list also proves that the refusal is logged once and that nothing else was
  // logged.
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"warning APP: SetMinUV_Internal: the value is null; nothing changes"});
}

TEST_F(RenderCallsTest, LightColourIsSetIn255ButViewedIn01AndTheIntensityIsFlooredAtZero) {
  u64 id = Create("Light");
  Quor::Light& l = Add<Quor::Light>(id);
  f32 r = 255, g = 0, b = 0, a = 255;
  Call("LightSetColor", {&id, &r, &g, &b, &a});
  EXPECT_TRUE(l.dirty);
  EXPECT_EQ(Get("LightColor", id), (std::vector<f32>{1.0f, 0.0f, 0.0f, 1.0f, 1.0f})) << "a live view of 0 .. 1";
  // A write through the view reaches the light and raises its dirty byte.
  l.dirty = false;
  f32 half = 0.5f;
  // The view works on the stored range, so 0.5 arrives as 0.5 and is not divided by 255 as in
  // LightSetColor.
  Call("LightColorSetR", {&id, &half});
  EXPECT_EQ(l.Color.r, 0.5f);
  EXPECT_TRUE(l.dirty);

  struct Case {
    f32 given;
    f32 stored;
  };
  // NaN needs its own case because every ordered comparison with it is false: a floor written as
  // std::max(value, 0) would return the NaN, while std::max(0, value) returns 0.
  for (const Case& c : {Case{-3.0f, 0.0f}, Case{std::numeric_limits<f32>::quiet_NaN(), 0.0f}, Case{2.5f, 2.5f}}) {
    l.dirty = false;
    Set("LightSet", id, "intensity", c.given);
    EXPECT_EQ(l.Intensity, c.stored) << c.given;
    // The byte rises even when the stored value stays the same: the NaN case writes 0 over the 0
    // left by the -3 case.
    EXPECT_TRUE(l.dirty);
  }
  Set("LightSet", id, "isActive", 0);
  Set("LightSet", id, "type", 1);
  // The order is active flag, type, intensity; 2.5 is what the last case of the loop left behind.
  EXPECT_EQ(Get("LightGet", id), (std::vector<f32>{0.0f, 1.0f, 2.5f}));
}

TEST_F(RenderCallsTest, CameraSettersRaiseTheDirtyByteSizesOfZeroAreRefusedAndATargetViewWriteCounts) {
  u64 id = Create("Camera");
  Quor::Camera& c = Add<Quor::Camera>(id);
  struct Case {
    const char* what;
    f32 value;
  };
  // The values stay on the camera after the loop and are what the combined read below expects. The
  // single 2 for the target fills all three components.
  for (const Case& s : {Case{"isMainCamera", 1}, Case{"width", 640}, Case{"height", 480}, Case{"nearPlane", 0.5f},
                        Case{"farPlane", 50}, Case{"fov", 45}, Case{"useTarget", 1}, Case{"target", 2},
                        Case{"radius", 7}, Case{"isActive", 0}}) {
    c.dirty = false;
    Set("CameraSet", id, s.what, s.value);
    EXPECT_TRUE(c.dirty) << s.what;
  }
  // Written on the C++ side, since the loop above has no setter for it; it comes back as the last
  // of the ten values.
  c.MainCameraID = 42;
  EXPECT_EQ(Get("CameraGet", id), (std::vector<f32>{1, 640, 480, 0.5f, 50, 45, 1, 7, 0, 42}));
  EXPECT_EQ(c.Target, Core::Math::Vec3(2, 2, 2));

  Support::LogCapture log("%l %n: %v");
  // Two sizes through two setters make the four warnings counted below. A refused size must leave
  // both the dirty byte and the 640 x 480 from the loop alone.
  for (const f32 size : {0.0f, -5.0f}) {
    c.dirty = false;
    Set("CameraSet", id, "width", size);
    Set("CameraSet", id, "height", size);
    EXPECT_FALSE(c.dirty);
  }
  EXPECT_EQ(c.Width, 640u);
  EXPECT_EQ(c.Height, 480u);
  EXPECT_EQ(log.Lines().size(), 4u);
  EXPECT_EQ(log.Lines().front(), "warning APP: SetWidth_Internal: 0 is not a size (it must be 1 or more); nothing changes");

  // Target is a live view; a write through it is copied like a set.
  EXPECT_EQ(Get("CameraVector", id, "target"), (std::vector<f32>{2, 2, 2, 1}));
  c.dirty = false;
  // Only y is written through the view, so (2, 2, 2) has to become (2, 9, 2); a view on a copy
  // would leave the camera unchanged.
  Set("CameraSet", id, "targetViewY", 9);
  EXPECT_EQ(c.Target, Core::Math::Vec3(2, 9, 2));
  EXPECT_TRUE(c.dirty);
  // The target has moved to (2, 9, 2) and UseTarget is on, yet forward is still -Z: setting a
  // target does not by itself turn the vector that C# reads.
  EXPECT_EQ(Get("CameraVector", id, "forward"), (std::vector<f32>{0, 0, -1, 1}));

  c.dirty = false;
  // Switched off so that the orbit call has to turn it on itself; the loop above had left it on.
  // The same is done again before lookAt.
  c.UseTarget = false;
  // Two different angles, so that swapped arguments would show.
  f32 pitch = 30, yaw = 90;
  Call("Orbit", {&id, &pitch, &yaw});
  EXPECT_EQ(c.OrbitPitch, 30.0f);
  EXPECT_EQ(c.OrbitYaw, 90.0f);
  EXPECT_TRUE(c.UseTarget);
  EXPECT_TRUE(c.dirty);
  c.UseTarget = false;
  c.dirty = false;
  Set("CameraSet", id, "lookAt", 0);
  EXPECT_TRUE(c.UseTarget);
  EXPECT_TRUE(c.dirty);
}

TEST_F(RenderCallsTest, LineThicknessIsClampedAndItsPointViewsWriteOnlyTheirOwnFloats) {
  u64 id = Create("Line");
  Quor::Line& l = Add<Quor::Line>(id);
  struct Case {
    f32 given;
    i32 stored;
  };
  // The range is 1 to 10 in whole numbers: 0 and -4 are raised to 1, 25 is cut to 10 and 7 passes
  // unchanged.
  for (const Case& c : {Case{0, 1}, Case{25, 10}, Case{7, 7}, Case{-4, 1}}) {
    l.dirty = false;
    Set("LineSet", id, "thickness", c.given);
    EXPECT_EQ(l.thickness, c.stored) << c.given;
    EXPECT_TRUE(l.dirty);
  }
  Set("LineSet", id, "startPos", 1);
  Set("LineSet", id, "endPos", 3);
  Set("LineSet", id, "time", 0.5f);
  Set("LineSet", id, "color", 0.25f);
  // Line colours go in and out as given, unlike the mesh and light setters, which divide by 255.
  EXPECT_EQ(Get("LineGet", id, "color"), (std::vector<f32>{0.25f, 0.25f, 0.25f, 0.25f})) << "unscaled";
  EXPECT_EQ(Get("LineGet", id, "other"), (std::vector<f32>{0.5f, 1.0f}));

  l.dirty = false;
  // The start was filled with 1 and the end with 3, so a write that landed on the wrong point or
  // the wrong component would show in the two checks that follow.
  Set("LineSet", id, "endPosViewY", 8);
  EXPECT_EQ(l.endPos, Core::Math::Vec3(3, 8, 3));
  EXPECT_EQ(l.startPos, Core::Math::Vec3(1, 1, 1));
  EXPECT_TRUE(l.dirty) << "a live-view write raises the dirty byte";
}

TEST_F(RenderCallsTest, TheNullWrapperGivesZeroResultsForEveryClass) {
  u64 bare = Create("Bare");  // a Transform only: every wrapper is the null one
  EXPECT_EQ(Get("MeshGet", bare, "mesh"), std::vector<f32>{0});
  EXPECT_EQ(Get("MeshGet", bare, "color"), (std::vector<f32>{0, 0, 0, 0}));
  EXPECT_EQ(Get("LightGet", bare), (std::vector<f32>{0, 0, 0}));
  // The array keeps its full length of ten without a camera, so C# code that indexes the result
  // still works.
  EXPECT_EQ(Get("CameraGet", bare), (std::vector<f32>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The fourth float is 0 here but 1 for the entity with a camera in the camera test.
  EXPECT_EQ(Get("CameraVector", bare, "up"), (std::vector<f32>{0, 0, 0, 0}));
  EXPECT_EQ(Get("LineGet", bare, "endPos"), (std::vector<f32>{0, 0, 0}));
  EXPECT_FALSE(TestSupport::Unbox<bool>(Call("EmitterIsActive", {&bare})));
  f32 t = 0.5f;
  EXPECT_EQ(Floats(Call("SplinePoint", {&bare, &t})), (std::vector<f32>{0, 0, 0}));
}

// The emitter's controls from C#, stepped by the particle system.
class EmitterCallsTest : public RenderCallsTest {
protected:
  // The base set-up comes first because it provides the world that the entity is created in.
  void SetUp() override {
    RenderCallsTest::SetUp();
    id = Create("Emitter");
    Zolt::World::AddComponent<Quor::ParticleEmitter>(world, id);
    // The instance list is global and outlives a test, so it is emptied here and again in
    // TearDown; leftovers from another test could otherwise carry the same entity id.
    Vantor::geometryInstances.clear();
    Vantor::CreateGeometryInstance(Vantor::GeometryInstance{}, id);
  }
  void TearDown() override {
    Vantor::geometryInstances.clear();
    RenderCallsTest::TearDown();
  }
  // Looks the emitter up anew on each use, so no reference is kept across a step or a C# call.
  Quor::ParticleEmitter& E() { return Of<Quor::ParticleEmitter>(id); }
  void Do(const char* what) { Call("Emitter", {&id, Str(what)}); }
  // Advances this one emitter by a sixtieth of a second. Time moves only through this call, which
  // makes particle lives countable in steps.
  void Step() { Quor::ParticleSystem::StepEmitter(id, Of<Quor::Transform>(id), E(), 1.0f / 60.0f); }
  u64 id = 0;
};

TEST_F(EmitterCallsTest, PlayOnceFiresOneBurstAndTheEmitterGoesIdleWhenItHasRunOut) {
  // With both flags off, the reset leaves the emitter idle, as the first step confirms, so the
  // particles seen later come from PlayOnce alone.
  E().loop = false;
  E().playOnAwake = false;
  E().particlesPerSpawn = 3;
  // Equal ends take the chance out of the lifetime: each particle lives 0.05 s, about three steps.
  E().lifeTimeRange = {0.05f, 0.05f};
  Quor::ParticleSystem::ResetEmitter(E(), id);
  Step();
  EXPECT_EQ(E().liveCount, 0u) << "idle before the request";
  Do("PlayOnce");
  // The burst appears in this step, which also uses up the request; emitting stays off, so no
  // second burst follows the 3 particles.
  Step();
  EXPECT_EQ(E().liveCount, 3u);
  EXPECT_FALSE(E().emitting);
  EXPECT_FALSE(E().burstRequested);
  // Ten steps are about 0.167 s, well past the 0.05 s life, so the whole burst has died and the
  // emitter can stop running.
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(E().liveCount, 0u);
  EXPECT_FALSE(E().running);
}

TEST_F(EmitterCallsTest, StartSpawnAtTheLimitEmptiesThePoolAndItFillsAgain) {
  E().particlesPerSpawn = 5;
  E().spawnRate = 200.0f;  // longer than a life: one burst fills the pool
  E().lifeTimeRange = {100.0f, 100.0f};
  Quor::ParticleSystem::ResetEmitter(E(), id);
  Step();
  // The pool has to be full before StartSpawn, because emptying it at the limit is the behaviour
  // under test; the test stops here if it is not.
  ASSERT_EQ(E().liveCount, E().maxParticles);
  Do("StartSpawn");
  EXPECT_EQ(E().liveCount, 0u);
  // The live count and the alive flags record the same fact separately, so both must be cleared.
  for (const Quor::ParticleRecord& p : E().particles) EXPECT_FALSE(p.alive);
  // Puts the timer far beyond the spawn rate of 200, so that the next step spawns at once.
  E().spawnTimer = 999.0f;
  Step();
  EXPECT_EQ(E().liveCount, E().maxParticles);

  Do("StopSpawn");
  EXPECT_FALSE(E().emitting);
  Do("StopPlaying");
  EXPECT_FALSE(E().running);
  Do("StartPlaying");
  // StopSpawn cleared emitting and StopPlaying cleared running, so StartPlaying has to set both
  // again.
  EXPECT_TRUE(E().running && E().emitting);
  Do("Deactivate");
  EXPECT_FALSE(E().isActive);
  EXPECT_FALSE(TestSupport::Unbox<bool>(Call("EmitterIsActive", {&id})));
  Do("Activate");
  EXPECT_TRUE(E().isActive);
}

TEST_F(RenderCallsTest, SplineSamplesFollowTheEdgeTableAndTheLoopFlagRemeasures) {
  u64 id = Create("Spline");
  Zolt::World::AddComponent<Quor::CatmullRomSpline3D>(world, id);
  Quor::CatmullRomSpline3D& s = Of<Quor::CatmullRomSpline3D>(id);
  s.points = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 0, 0}};
  // One length entry per point. The points are written directly here, so Recompute has to follow
  // before the spline is sampled.
  s.lengths.assign(4, 0.0f);
  s.Recompute();
  auto Point = [&](f32 t) { return Floats(Call("SplinePoint", {&id, &t})); };
  // The size assertion leaves only this lambda when it fails: it prevents reading past the end of
  // a short result, while the test itself goes on.
  auto Near = [](const std::vector<f32>& got, const Core::Math::Vec3& want, const char* what) {
    ASSERT_EQ(got.size(), 3u) << what;
    EXPECT_NEAR(got[0], want.x, 1e-4f) << what;
    EXPECT_NEAR(got[1], want.y, 1e-4f) << what;
    EXPECT_NEAR(got[2], want.z, 1e-4f) << what;
  };
  // Four points on an open spline make one segment, from the second point to the third; the outer
  // two only shape the curve at its ends.
  Near(Point(0.0f), s.points[1], "t 0: the second point");
  Near(Point(1.0f), s.points[2], "t 1: the second-to-last point");
  f32 t = 0.5f;
  // The expected value comes from the spline's own C++ method, so this checks the way to C# and
  // back, not the tangent formula.
  Near(Floats(Call("SplineGradient", {&id, &t})), s.GetTangent(0.5f), "gradient");

  const f32 open = s.totalLength;
  bool loop = true;
  Call("SplineSetLooping", {&id, &loop});
  EXPECT_TRUE(TestSupport::Unbox<bool>(Call("SplineIsLooping", {&id})));
  // A loop has a segment for each of the four points, against 4 - 3 = 1 when open. The greater
  // length also shows that the flag change measured again without a call to Recompute here.
  EXPECT_EQ(s.SegmentCount(), 4);
  EXPECT_GT(s.totalLength, open);
  const std::vector<f32> quarter = Point(0.25f);
  Near(Point(1.25f), {quarter[0], quarter[1], quarter[2]}, "a loop wraps 1.25 to 0.25");
  loop = false;
  Call("SplineSetLooping", {&id, &loop});
  EXPECT_EQ(s.SegmentCount(), 1);
  // Returning to the old length shows that each measurement starts afresh and does not add to the
  // previous total.
  EXPECT_FLOAT_EQ(s.totalLength, open);
}

}  // namespace
