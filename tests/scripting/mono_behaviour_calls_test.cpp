// The MonoBehaviour calls from C#: copies (a child's, a prefab master's, of nothing, of an entity
// without a Transform), destruction at the end of the frame, enabling a subtree, re-parenting
// (a cycle refused), children newest first, tags, layers and names, quitting, ray casts against
// the physics world, the game camera's conversions (without a camera, and with cameras on the
// game view's framebuffer on an EGL context), the 17 component getters with their warnings, kept
// wrappers and GetScript.
#include <cmath>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "../core/support/LogCapture.h"
#include "../graphics/support/EglContext.h"
#include "audio/AudioSource.h"
#include "core/Event.h"
#include "core/WindowEvents.h"
#include "ecs/Entity.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "graphics/FrameBuffer.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "physics/PhysicsWorld.h"
#include "physics/Rigidbody.h"
#include "scene/Children.h"
#include "scene/Hierarchy.h"
#include "scene/ParentingSystem.h"
#include "scene/PlayEvents.h"
#include "scene/Transform.h"
#include "scripting/Script.h"
#include "scripting/ScriptingLink.h"
#include "support/SceneCalls.h"
#include "support/ScriptRuntime.h"

namespace {

using TestSupport::CallScene;
using TestSupport::Floats;
using TestSupport::Str;
using TestSupport::Text;
using TestSupport::Unbox;

// Shared base of the tests below. It adds layer names and an editor flag to the scripting link and
// wraps CallScene, which takes the address of each value argument, so that a test can call with
// plain values.
class MonoBehaviourCallsTest : public TestSupport::ScriptWorldTest {
protected:
  // The base runs first, and the link is read back and changed rather than built anew, so that
  // everything already set in it stays in place.
  void SetUp() override {
    TestSupport::ScriptWorldTest::SetUp();
    Quor::ScriptingLink link = Quor::ScriptLink();
    // The link keeps the addresses of the two maps, so they are fixture members and live as long
    // as the test body does.
    link.layerNames = &layerNames;
    link.layerIndices = &layerIndices;
    // The flag is read when a script call asks for it, so a test can flip editorShown after SetUp,
    // as the quitting test does.
    link.editorShown = [this] { return editorShown; };
    Quor::SetScriptLink(link);
  }

  // The parameter is a local copy whose address stays valid for the whole call, so callers may
  // pass constants and temporaries.
  u64 Call64(const char* method, u64 id) { return Unbox<u64>(CallScene(method, {&id})); }
  std::string CallText(const char* method, u64 id) { return Text(CallScene(method, {&id})); }
  void Call(const char* method, u64 id) { CallScene(method, {&id}); }
  void Call(const char* method, u64 a, u64 b) { CallScene(method, {&a, &b}); }
  void SetActive(u64 id, bool active) { CallScene("SetActive", {&id, &active}); }
  // Gives the copy's id, or 0 when nothing was copied.
  u64 Instantiate(u64 id, f32 x, f32 y, f32 z) { return Unbox<u64>(CallScene("Instantiate", {&id, &x, &y, &z})); }
  // Dereferences without a check, so the entity must have a Transform; never use it on one made
  // with CreateBare. The tests ask for it again each time instead of keeping the reference, since
  // adding a component moves an entity to another archetype.
  Quor::Transform& T(u64 id) { return *Zolt::World::GetComponent<Quor::Transform>(world, id); }
  bool Disabled(u64 id) { return Zolt::World::HasComponent<Zolt::Disabled>(world, id); }
  // Reads the engine's own component instead of asking a script, so it can check what the script
  // calls did. An entity without Children and one with an unset parent both give 0.
  u64 ParentOf(u64 id) {
    const Quor::Children* c = Zolt::World::GetComponent<Quor::Children>(world, id);
    return c != nullptr ? c->Parent.num : 0;
  }

  // The two maps mirror each other and must be changed together. An index without an entry, such
  // as the 9 used below, has no name.
  std::map<u8, std::string> layerNames{{0, "Default"}, {1, "Water"}};
  std::unordered_map<std::string, u8> layerIndices{{"Default", 0}, {"Water", 1}};
  bool editorShown = false;
};

// ---- Entities ------------------------------------------------------------------------------------

TEST_F(MonoBehaviourCallsTest, InstantiateCopiesASubtreeAsARootAtThePositionAndAMasterAsAnInstance) {
  // Positions are set before the parenting, which keeps world places: the child still stands at x
  // = 6 under a parent at x = 5.
  const u64 parent = Create("Parent");
  T(parent).SetPosition({5, 0, 0});
  const u64 child = Create("Child");
  T(child).SetPosition({6, 0, 0});
  const u64 grandchild = Create("Grandchild");
  ASSERT_TRUE(Quor::Hierarchy::SetParent(*world, parent, child));
  ASSERT_TRUE(Quor::Hierarchy::SetParent(*world, child, grandchild));

  // The source has both a parent and a child, so this one copy shows that the link upwards is
  // dropped while the subtree below is duplicated.
  const u64 copy = Instantiate(child, 1, 2, 3);
  ASSERT_NE(copy, 0u);
  EXPECT_NE(copy, child);
  EXPECT_EQ(ParentOf(copy), 0u);  // a root
  EXPECT_EQ(T(copy).Position, (Core::Math::Vec3{1, 2, 3}));
  // For a root the local and the world position are the same, so both must hold the requested
  // place.
  EXPECT_EQ(T(copy).LocalPosition, (Core::Math::Vec3{1, 2, 3}));
  EXPECT_EQ(T(copy).WorldMatrixDirty, 1);
  // Children gives the ids separated by spaces. The copy has a single child, so the whole text is
  // one number that stoull can read.
  const std::string copies = CallText("Children", copy);
  EXPECT_FALSE(copies.empty());
  EXPECT_NE(copies, std::to_string(grandchild));  // its own copy of the grandchild
  EXPECT_EQ(CallText("Name", std::stoull(copies)), "Grandchild");
  EXPECT_EQ(ParentOf(child), parent);  // the source is unchanged
  EXPECT_EQ(T(child).Position, (Core::Math::Vec3{6, 0, 0}));

  // The copy of a master must not be a master itself; it carries a PrefabInstance that points back
  // at its source.
  const u64 master = Create("Master");
  ASSERT_TRUE(Zolt::World::AddComponent<Zolt::MasterPrefab>(world, master));
  const u64 instance = Instantiate(master, 0, 0, 0);
  EXPECT_FALSE(Zolt::World::HasComponent<Zolt::MasterPrefab>(world, instance));
  const Zolt::PrefabInstance* p = Zolt::World::GetComponent<Zolt::PrefabInstance>(world, instance);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Entity.num, master);

  EXPECT_EQ(Instantiate(0, 1, 1, 1), 0u);      // an unset GameObj
  EXPECT_EQ(Instantiate(4242, 1, 1, 1), 0u);   // no such entity
  // This entity has no Transform, so the copy is checked by its name alone.
  const u64 bare = CreateBare("Bare");
  const u64 bareCopy = Instantiate(bare, 1, 1, 1);  // copied, nothing to place
  EXPECT_NE(bareCopy, 0u);
  EXPECT_EQ(CallText("Name", bareCopy), "Bare");
  // Capturing starts only here, so the count below covers just the call without a position. The
  // pattern writes the level, the logger's name and the message.
  Support::LogCapture log("%l %n: %v");
  const u64 unplaced = Call64("InstantiateWithoutPosition", parent);
  EXPECT_NE(unplaced, 0u);
  EXPECT_EQ(T(unplaced).Position, (Core::Math::Vec3{5, 0, 0}));
  EXPECT_EQ(log.Count("warning APP: Instantiate: the position is null; the copy keeps the source's place"), 1);
}

TEST_F(MonoBehaviourCallsTest, DestroyedEntitiesLastTheFrameAndDisablingAParentDisablesItsSubtree) {
  // Destroy only queues the entity: its name can still be read until the flush, which the test
  // calls itself in place of the end of a frame.
  const u64 doomed = Create("Doomed");
  Call("Destroy", doomed);
  EXPECT_EQ(CallText("Name", doomed), "Doomed");
  world->entityManager.FlushDestroyedEntities();
  Support::LogCapture log("%l %n: %v");
  // After the flush each getter gives an empty text and logs one warning of its own, in the order
  // of the calls.
  EXPECT_EQ(CallText("Name", doomed), "");
  EXPECT_EQ(CallText("Tag", doomed), "");
  EXPECT_EQ(CallText("Layer", doomed), "");
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"warning APP: Get Name referenced GameObj is Null",
                                                   "warning APP: Get Tag referenced GameObj is Null",
                                                   "warning APP: Get Layer referenced GameObj is Null"}));

  // SetActive is only called between this system's Init and Shutdown, because the tag reaches Mid
  // and Low through it.
  Quor::ParentingSystem parenting(world);  // carries the tag down the subtree
  parenting.Init();
  const u64 top = Create("Top");
  const u64 mid = Create("Mid");
  const u64 low = Create("Low");
  ASSERT_TRUE(Quor::Hierarchy::SetParent(*world, top, mid));
  ASSERT_TRUE(Quor::Hierarchy::SetParent(*world, mid, low));
  // Low starts with a tag of its own. Enabling Top later clears that one too: a separate earlier
  // disabling is not remembered.
  ASSERT_TRUE(Zolt::World::AddComponent<Zolt::Disabled>(world, low));  // disabled before its parent
  SetActive(top, false);
  EXPECT_TRUE(Disabled(top) && Disabled(mid) && Disabled(low));
  SetActive(top, true);
  EXPECT_FALSE(Disabled(top) || Disabled(mid) || Disabled(low));
  parenting.Shutdown();
}

TEST_F(MonoBehaviourCallsTest, ReparentingMovesAChildRefusesACycleAndChildrenComeNewestFirst) {
  const u64 p = Create("P");
  const u64 a = Create("A");
  const u64 b = Create("B");
  const u64 c = Create("C");
  // The parent is the first argument and the child the second. Adding a, b, c gives the list c, b,
  // a.
  for (u64 child : {a, b, c}) Call("SetParent", p, child);
  EXPECT_EQ(CallText("Children", p), std::to_string(c) + " " + std::to_string(b) + " " + std::to_string(a));
  EXPECT_EQ(CallText("Children", a), "");
  // Here the script is asked for the parent, unlike the ParentOf helper, which reads the
  // component.
  EXPECT_EQ(Call64("ParentOf", a), p);
  EXPECT_EQ(Call64("ParentOf", p), 0u);

  const u64 other = Create("Other");
  T(other).SetPosition({3, 0, 0});
  T(a).SetPosition({1, 1, 1});
  // The child must vanish from p's list as well as gain the new parent, and it stays at (1, 1, 1)
  // although that parent stands at (3, 0, 0).
  Call("SetParent", other, a);  // leaves p, keeps its world place
  EXPECT_EQ(ParentOf(a), other);
  EXPECT_EQ(CallText("Children", p), std::to_string(c) + " " + std::to_string(b));
  EXPECT_EQ(T(a).Position, (Core::Math::Vec3{1, 1, 1}));

  Support::LogCapture log("%l %n: %v");
  // The chain is now other, a, p, with b and c under p.
  Call("SetParent", a, p);  // p is an ancestor of nothing here: allowed
  EXPECT_EQ(ParentOf(p), a);
  // Since b is below other, this link would close the loop other, a, p, b, other. The refusal has
  // to come before either entity is detached, which the next two checks confirm.
  Call("SetParent", b, other);  // other is b's grand-grandparent now: a cycle
  EXPECT_EQ(ParentOf(other), 0u);
  EXPECT_EQ(ParentOf(b), p);  // b kept its parent: nothing was undone first
  EXPECT_EQ(log.Count("warning APP: Parent: Other cannot become a child of B, which is itself or one of its "
                      "descendants"),
            1);
  Call("UnParent", p);
  EXPECT_EQ(ParentOf(p), 0u);
}

TEST_F(MonoBehaviourCallsTest, TagsLayersNamesAndQuitting) {
  const u64 e = Create("Named");
  EXPECT_EQ(CallText("Tag", e), "Default");
  EXPECT_EQ(CallText("Layer", e), "Default");
  // A value argument goes in by address, but a managed string is passed as the object itself,
  // hence Str without an ampersand. The const_cast is there because the argument list holds plain
  // void pointers.
  CallScene("SetLayer", {const_cast<u64*>(&e), Str("Water")});
  EXPECT_EQ(Zolt::World::GetComponent<Zolt::Entity>(world, e)->Layer, 1);
  EXPECT_EQ(CallText("Layer", e), "Water");
  // An unknown name puts the entity on Default instead of leaving it on Water.
  CallScene("SetLayer", {const_cast<u64*>(&e), Str("nope")});
  EXPECT_EQ(CallText("Layer", e), "Default");
  Zolt::World::GetComponent<Zolt::Entity>(world, e)->Layer = 9;  // an index without a name
  EXPECT_EQ(CallText("Layer", e), "");

  struct Counter {
    int stops = 0;
    int closes = 0;
  } counter;
  // Declared after the counter and therefore destroyed before it, while the object its handlers
  // point at still exists.
  Core::Event::Subscriptions subscriptions;
  subscriptions.Add<StopScene>([](void* c, StopScene) { return ++static_cast<Counter*>(c)->stops, false; }, &counter);
  subscriptions.Add<WindowCloseEvent>([](void* c, WindowCloseEvent) { return ++static_cast<Counter*>(c)->closes, false; },
                                      &counter);
  // The editor flag chooses the event: StopScene while the editor is shown, WindowCloseEvent
  // otherwise. Both counters are checked after each call, so sending both events would fail.
  editorShown = true;
  CallScene("Quit");
  EXPECT_EQ(counter.stops, 1);
  EXPECT_EQ(counter.closes, 0);
  editorShown = false;
  CallScene("Quit");
  EXPECT_EQ(counter.stops, 1);
  EXPECT_EQ(counter.closes, 1);
  EXPECT_FALSE(Unbox<bool>(CallScene("Loading")));
}

// ---- The scene -----------------------------------------------------------------------------------

TEST_F(MonoBehaviourCallsTest, RaycastsReportTheNearestBodyAndLeaveTheObjectsAloneOnAMiss) {
  // Trigger and wall lie on the same ray along x, the trigger nearer, so the flag alone decides
  // which is reported. Size holds half extents: a box at 10 with 0.5 has its near face at 9.5.
  PhysicsWorld physics;
  physics.SetWorld(world);
  auto body = [&](const char* name, const Core::Math::Vec3& at, bool trigger) {
    const u64 id = Create(name);
    T(id).SetPosition(at);
    EXPECT_TRUE(Zolt::World::AddComponent<Quor::Rigidbody>(world, id));
    // The pointer is fetched only after the component has been added, and nothing is added to the
    // entity while it is in use.
    Quor::Rigidbody* rb = Zolt::World::GetComponent<Quor::Rigidbody>(world, id);
    rb->ColliderType = Quor::ColliderShape::Box;
    rb->Size = {0.5f, 0.5f, 0.5f};
    rb->Mass = 0.0f;
    rb->IsTrigger = trigger;
    if (trigger) {
      physics.CreateTriggerObject(T(id), *rb, id, 0);
    } else {
      physics.CreateRigidBody(T(id), *rb, id, 0);
    }
    return id;
  };
  const u64 trigger = body("Trigger", {5, 0, 0}, true);
  const u64 wall = body("Wall", {10, 0, 0}, false);
  // Casts from the origin; one zero serves as all three coordinates. The result text holds the
  // outcome, the entity's id and the point.
  auto cast = [&](f32 dx, f32 dy, f32 dz, f32 max, bool triggers) {
    f32 o = 0.0f;
    return Text(CallScene("Raycast", {&o, &o, &o, &dx, &dy, &dz, &max, &triggers}));
  };
  // A direction of length 5 is normalised: the hit point lies on the ray at the body's face.
  EXPECT_EQ(cast(5, 0, 0, 20, false), "hit " + std::to_string(wall) + " 9.5 0 0");
  EXPECT_EQ(cast(5, 0, 0, 20, true), "hit " + std::to_string(trigger) + " 4.5 0 0");
  // The face is at 9.5, just past the limit of 9.4. Since the direction is normalised, its length
  // of 5 does not stretch the reach to 47. Every miss gives the same four numbers, as the hit and
  // the point are not written.
  EXPECT_EQ(cast(5, 0, 0, 9.4f, false), "miss 7 9 9 9");  // the wall lies beyond the distance
  EXPECT_EQ(cast(0, 1, 0, 20, true), "miss 7 9 9 9");

  Support::LogCapture log("%l %n: %v");
  EXPECT_EQ(cast(0, 0, 0, 20, true), "miss 7 9 9 9");
  // A NaN direction has a NaN length, which compares false with everything, yet it must be refused
  // with the same warning as the zero vector.
  f32 nan = std::nanf("");
  EXPECT_EQ(cast(nan, 0, 0, 20, true), "miss 7 9 9 9");
  EXPECT_FALSE(Unbox<bool>(CallScene("RaycastIntoNull")));
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "warning APP: Raycast: the direction has no length; nothing is cast",
                             "warning APP: Raycast: the direction has no length; nothing is cast",
                             "warning APP: Raycast: the hit or the point is null; nothing is cast"}));
}

// Runs on the plain fixture, without a GL context. The results still have their full size, three
// numbers for a world point and two for a screen point.
TEST_F(MonoBehaviourCallsTest, WithoutAGameCameraTheConversionsGiveZeroAndWarn) {
  Support::LogCapture log("%l %n: %v");
  f32 sx = 800.0f, sy = 450.0f;
  EXPECT_EQ(Floats(CallScene("ScreenToWorld", {&sx, &sy})), (std::vector<f32>{0, 0, 0}));
  f32 x = 1.0f, y = 2.0f, z = 3.0f;
  EXPECT_EQ(Floats(CallScene("WorldToScreen", {&x, &y, &z})), (std::vector<f32>{0, 0}));
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "warning APP: ScreenToWorldSpace: the game view has no camera; the result is zero",
                             "warning APP: WorldToScreenSpace: the game view has no camera; the result is zero"}));
}

// The game view's framebuffer (it needs a current GL context) with one camera record on it.
class GameCameraTest : public MonoBehaviourCallsTest {
protected:
  // The order matters: glewInit needs a current context, and the framebuffer needs the GL
  // functions that glewInit loads.
  void SetUp() override {
    MonoBehaviourCallsTest::SetUp();
    ASSERT_TRUE(gl.CreateGLContext()) << gl.GetLastError();
    // Makes GLEW load entry points that the driver does not list as extensions, which core
    // contexts can need.
    glewExperimental = GL_TRUE;
    const GLenum glew = glewInit();
    // An EGL context may have no GLX display. GLEW reports that only after loading the GL
    // functions, so this result is accepted too.
    ASSERT_TRUE(glew == GLEW_OK || glew == GLEW_ERROR_NO_GLX_DISPLAY) << "glewInit returned " << glew;
    ASSERT_TRUE(Vantor::CreateFrameBuffer(0));
  }
  // Also runs when an assertion in SetUp failed, hence the checks for a camera and a context. The
  // framebuffer tables lie outside the fixture, so they are emptied for the next test, and before
  // the context is released.
  void TearDown() override {
    if (camera != 0) Vantor::RemoveCamera(camera);
    Vantor::frameBuffers.clear();
    Vantor::frameBufferCameras.clear();
    if (gl.HasContext()) gl.Release();
    MonoBehaviourCallsTest::TearDown();
  }
  // Puts a 1600 x 900 camera (near 0.1, field-of-view value 30) at `eye` looking at `target` on
  // the game view.
  void Place(const Core::Math::Vec3& eye, const Core::Math::Vec3& target) {
    // A test may call Place repeatedly; the previous camera goes first, so the fixture owns one at
    // a time and TearDown has one to remove.
    if (camera != 0) Vantor::RemoveCamera(camera);
    Vantor::RenderCamera record;
    record.eye = eye;
    record.target = target;
    camera = Vantor::AddCamera(record, 0);
    Vantor::AttachFrameBufferCamera(0, camera, false);
  }
  // Takes pixels and gives a world point of three numbers; ToScreen gives two numbers, x and y.
  std::vector<f32> ToWorld(f32 sx, f32 sy) { return Floats(CallScene("ScreenToWorld", {&sx, &sy})); }
  std::vector<f32> ToScreen(Core::Math::Vec3 p) { return Floats(CallScene("WorldToScreen", {&p.x, &p.y, &p.z})); }

  // The context is only 64 x 64, while the expected values come from the camera's 1600 x 900: the
  // conversions do not depend on the context's size.
  VantorTest::EglContext gl{64, 64};
  u64 camera = 0;
};

// The sizes are asserted first so that the loop cannot read past the end of the expected values. A
// failed assertion leaves only this helper, and the calling test goes on.
void ExpectNear(const std::vector<f32>& got, const std::vector<f32>& want, f32 tolerance, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " [" << i << "]";
}

TEST_F(GameCameraTest, TheScreenCentreIsOnTheNearPlaneAndTheTargetProjectsToTheOrigin) {
  struct Case {
    Core::Math::Vec3 eye;
    Core::Math::Vec3 target;
  };
  const Case cases[] = {{{0, 0, 10}, {0, 0, 0}}, {{3, 4, -5}, {1, 1, 1}}, {{-2, 1, 0}, {6, -1, 2}}};
  for (const Case& c : cases) {
    Place(c.eye, c.target);
    Core::Math::Vec3 along = c.target - c.eye;
    along.Normalize();
    // Pixel (800, 450) lies on the viewing axis at the near distance. For the first case the
    // direction is (0, 0, -1), so the point is (0, 0, 9.9).
    const Core::Math::Vec3 centre = c.eye + along * 0.1f;
    ExpectNear(ToWorld(800.0f, 450.0f), {centre.x, centre.y, centre.z}, 1e-4f, "the screen centre");
    ExpectNear(ToScreen(c.target), {0.0f, 0.0f}, 1e-5f, "the target");
    // Pixels (y down) in, normalised device coordinates (y up) back.
    const f32 screens[][2] = {{0.0f, 0.0f}, {1600.0f, 900.0f}, {400.0f, 675.0f}, {1200.0f, 100.0f}};
    for (const auto& at : screens) {
      // This local hides the fixture's world pointer inside the loop. For pixel (400, 675) the way
      // back must give x = 800 / 1600 - 1 = -0.5 and y = 1 - 1350 / 900 = -0.5.
      const std::vector<f32> world = ToWorld(at[0], at[1]);
      ASSERT_EQ(world.size(), 3u);
      ExpectNear(ToScreen({world[0], world[1], world[2]}), {2.0f * at[0] / 1600.0f - 1.0f, 1.0f - 2.0f * at[1] / 900.0f},
                 1e-3f, "a screen point there and back");
    }
  }
}

TEST_F(GameCameraTest, TheFrustumCornersMatchTheFieldOfViewAndAspect) {
  Place({0, 0, 10}, {0, 0, 0});
  // The camera's value of 30 acts as the half angle: tan 30° is about 0.577, so the full vertical
  // view spans 60 degrees.
  const f32 half = std::tan(30.0f * 3.14159265f / 180.0f);  // vertical half extent at distance 1
  const f32 aspect = 1600.0f / 900.0f;
  // Pixel (1600, 0) is the top right corner. At distance 0.1 that is about 0.103 across and 0.058
  // up, and z is 10 - 0.1 = 9.9.
  ExpectNear(ToWorld(1600.0f, 0.0f), {0.1f * half * aspect, 0.1f * half, 9.9f}, 1e-5f, "top right, on the near plane");
  // The target plane is 10 from the eye, so the same corner lies about 10.26 across and 5.77 up.
  ExpectNear(ToScreen({10.0f * half * aspect, 10.0f * half, 0.0f}), {1.0f, 1.0f}, 1e-4f, "top right at the target");
  ExpectNear(ToScreen({-10.0f * half * aspect, -10.0f * half, 0.0f}), {-1.0f, -1.0f}, 1e-4f, "bottom left");
}

// ---- Components ----------------------------------------------------------------------------------

TEST_F(MonoBehaviourCallsTest, GettersGiveTheEntitysWrapperOrTheNullWrapperWithTheirWarnings) {
  const u64 plain = Create("Plain");
  Support::LogCapture log("%l %n: %v");
  // One id per getter, 0 standing for the null wrapper. Plain has just the Transform, which comes
  // first, so 16 of the 17 getters warn.
  EXPECT_EQ(CallText("Wrappers", plain), std::to_string(plain) + " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
  const std::vector<std::string> missing = log.Lines();
  ASSERT_EQ(missing.size(), 16u);
  // The Transform getter logged nothing here, so the indices are one lower than in the null case
  // below, where Rigidbody is at 1.
  EXPECT_EQ(missing[0], "warning APP: Rigidbody component missing in \"Plain\"");
  EXPECT_EQ(missing[2], "warning APP: AudioSource component missing in \"Plain\"");
  EXPECT_EQ(missing[15], "warning APP: UISlider component missing in \"Plain\"");

  Support::LogCapture nulls("%l %n: %v");
  EXPECT_EQ(CallText("Wrappers", 0), "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
  EXPECT_EQ(nulls.Lines().size(), 17u);
  EXPECT_EQ(nulls.Lines()[0], "warning APP: Get Transform referenced GameObj is Null! (0)");
  EXPECT_EQ(nulls.Lines()[1], "warning APP: Get Rigidbody referenced GameObj is Null! (0)");

  // An id that once was valid must be treated like 0, with the stale id shown in the warning.
  // DestroyEntityNow removes the entity without waiting for a flush.
  const u64 gone = Create("Gone");
  world->entityManager.DestroyEntityNow(gone);
  Support::LogCapture goneLog("%l %n: %v");
  CallText("Wrappers", gone);
  EXPECT_EQ(goneLog.Lines()[0], "warning APP: Get Transform referenced GameObj is Null! (" + std::to_string(gone) + ")");

  const u64 speaker = Create("Speaker");
  ASSERT_TRUE(Zolt::World::AddComponent<Quor::AudioSource>(world, speaker));
  Quor::AudioSource* source = Zolt::World::GetComponent<Quor::AudioSource>(world, speaker);
  EXPECT_EQ(CallText("Clip", speaker), "");  // no sound slot: the empty name
  source->sounds.emplace_back();
  source->sounds.back().clipName = "boom";
  EXPECT_EQ(CallText("Clip", speaker), "boom");
}

TEST_F(MonoBehaviourCallsTest, AKeptWrapperStillReachesItsEntityAfterTheEntityGainedAComponent) {
  const u64 e = Create("Kept");
  T(e).SetPosition({1, 2, 3});
  // The wrapper is kept on the script side before the entity moves. The position is changed after
  // the move, so a wrapper still tied to the old storage could not give 4, 5, 6.
  Call("Keep", e);
  ASSERT_TRUE(Zolt::World::AddComponent<Quor::Rigidbody>(world, e));  // another archetype
  T(e).SetPosition({4, 5, 6});
  EXPECT_EQ(Floats(CallScene("KeptPosition")), (std::vector<f32>{4, 5, 6}));
}

TEST_F(MonoBehaviourCallsTest, GetScriptFindsASlotByItsClassOrItsDirectBaseClass) {
  const u64 e = Create("Holder");
  ASSERT_TRUE(Zolt::World::AddComponent<Quor::Script>(world, e));
  for (const char* name : {"Enemy", "Door"}) {
    Quor::ScriptBase slot;
    // The class name is set on the slot and on its instance, and it has to be there before Create
    // makes the object.
    slot.className = slot.Instance.className = name;
    ASSERT_TRUE(slot.Instance.Create());
    Zolt::World::GetComponent<Quor::Script>(world, e)->Scripts.push_back(std::move(slot));
  }
  // The objects' "_gameObj" names their entity once bound; here the test binds none: "#0".
  struct Row {
    const char* name;
    const char* found;
  };
  // EnemyBase is found through the Enemy slot, but the search stops at the direct base, so
  // GrandBase gives null. The lower-case door shows that names are matched by case.
  for (const Row& row : {Row{"Door", "Door"}, Row{"Enemy", "Enemy"}, Row{"EnemyBase", "Enemy"},
                         Row{"GrandBase", "null"}, Row{"door", "null"}}) {
    SCOPED_TRACE(row.name);
    const std::string got = Text(CallScene("ScriptClass", {const_cast<u64*>(&e), Str(row.name)}));
    // The text is the class name, a '#' and an id. For "null" there is no '#', find gives npos and
    // substr keeps the whole text.
    EXPECT_EQ(got.substr(0, got.find('#')), row.found);
  }
  EXPECT_TRUE(Unbox<bool>(CallScene("GenericFindsDoor", {const_cast<u64*>(&e)})));

  const u64 plain = Create("Plain");
  Support::LogCapture log("%l %n: %v");
  // Both calls give null, but only the entity without a Script component is logged; an unset id
  // stays silent, so exactly one line is expected.
  u64 zero = 0;
  EXPECT_EQ(Text(CallScene("ScriptClass", {const_cast<u64*>(&plain), Str("Door")})), "null");
  EXPECT_EQ(Text(CallScene("ScriptClass", {&zero, Str("Door")})), "null");
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"warning APP: Script component missing in \"Plain\""});
}

}  // namespace
