// The bounding-volume updater on a world with the engine's type table: mesh entities enter the
// tree through their events and the per-frame pass, follow their transforms, leave it when
// disabled, inactive or without renderer; picking through a camera ray selects the nearest mesh
// and a miss clears the selection; DrawBV sets the display level; StopInit empties the tree.
#include <vector>

#include <gtest/gtest.h>

#include "core/Event.h"
#include "ecs/World.h"
#include "graphics/DebugBVUpdater.h"
#include "graphics/LightsCameras.h"
#include "graphics/MeshRenderer.h"
#include "scene/DATManager.h"
#include "scene/PlayEvents.h"
#include "support/RenderWorld.h"
#include "support/TestResources.h"

namespace {

using Core::Math::Vec3;
using Quor::DebugBVUpdater;
using Quor::MeshRenderer;
using Quor::Transform;

// Drives the updater through the two ways it learns of changes: events published by the world or
// the test, and the pass that Frame runs. The tests look at the result in the tree itself, and
// picked entities arrive in `selected`.
class DebugBVUpdaterTest : public ::testing::Test {
protected:
  void SetUp() override {
    updater.Init();
    Core::Event::Subscribe<SelectEntityEvent>(&RecordSelect, this);
  }
  void TearDown() override {
    // Must name the same function and context as Subscribe. The context is this fixture, which is
    // destroyed after each test, so a subscription left behind would point at a dead object.
    Core::Event::Unsubscribe<SelectEntityEvent>(&RecordSelect, this);
    updater.Shutdown();
  }

  static bool RecordSelect(void* context, SelectEntityEvent event) {
    static_cast<DebugBVUpdaterTest*>(context)->selected.push_back(event);
    return false;
  }

  // A cube entity at `position`.
  u64 Cube(const Vec3& position) {
    const u64 id = Mesh();
    // Mesh and position are set after creation, when the entity is already filed, so the tree has
    // the new place only after the next Frame.
    scene.Get<MeshRenderer>(id)->SetMesh(VT::MeshID::CUBE);
    scene.Get<Transform>(id)->SetPosition(position);
    return id;
  }
  // A new entity with Transform, MeshRenderer and `Tags`, remembered for Frame.
  template <typename... Tags>
  u64 Mesh() {
    const u64 id = scene.Create<Transform, MeshRenderer, Tags...>();
    // Frame clears the flags of the entities listed here only; one created directly through
    // `scene` would keep its flags.
    ids.push_back(id);
    return id;
  }
  // The leaf of entity `id`, or null.
  const Quor::DATNode* LeafOf(u64 id) {
    // The tree has ids of its own: the entity's GUID is first turned into the internal id, and the
    // leaf is found by that.
    const auto found = tree.idsByGuid.find(Core::GUID(id));
    return found == tree.idsByGuid.end() ? nullptr : tree.FindLeaf(found->second);
  }
  // One frame of the updater, then the late update's flag clearing.
  void Frame() {
    updater.Update();
    for (const u64 id : ids) {
      // Without this clearing each later pass would see the entity as changed and file it again,
      // and the tests on untouched entities would prove nothing. Either component may have been
      // removed, hence the null checks.
      if (Transform* t = scene.Get<Transform>(id)) t->ChangedThisFrame = 0;
      if (MeshRenderer* r = scene.Get<MeshRenderer>(id)) r->dirty = false;
    }
  }

  VantorTest::RenderWorld scene;
  Quor::DATManager tree;
  // Declared after `scene` and `tree`, because it is built from both and members are constructed
  // in order of declaration.
  DebugBVUpdater updater{scene.world, &tree};
  std::vector<SelectEntityEvent> selected;
  std::vector<u64> ids;  // the entities made by Mesh
};

TEST_F(DebugBVUpdaterTest, AMeshEntersAtOnceFollowsItsTransformAndLeavesWhenDisabledOrRemoved) {
  const u64 id = Mesh();
  ASSERT_NE(LeafOf(id), nullptr) << "the MeshRenderer's event files it before any pass";

  scene.Get<Transform>(id)->SetPosition({8, 0, 0});
  Frame();
  ASSERT_NE(LeafOf(id), nullptr);
  EXPECT_EQ(LeafOf(id)->centre, Vec3(8, 0, 0));
  // RayCast answers with the entity's id, not the tree's internal one.
  EXPECT_EQ(tree.RayCast({8, 0, -10}, {0, 0, 1}), id);

  ASSERT_TRUE(scene.Add<Zolt::Disabled>(id));
  EXPECT_EQ(LeafOf(id), nullptr) << "disabling takes it out at once";
  Frame();
  EXPECT_EQ(LeafOf(id), nullptr) << "the pass does not see disabled entities";
  ASSERT_TRUE(scene.Remove<Zolt::Disabled>(id));
  ASSERT_NE(LeafOf(id), nullptr) << "enabling files it again";
  // No frame has run since the tag was removed, so this centre comes from the filing on the event,
  // which reads the current transform.
  EXPECT_EQ(LeafOf(id)->centre, Vec3(8, 0, 0));

  scene.Get<MeshRenderer>(id)->SetIsActive(false);
  Frame();
  EXPECT_EQ(LeafOf(id), nullptr) << "an inactive renderer leaves in the next pass";
  // Setting the flag back is likewise followed by a pass before the leaf is expected.
  scene.Get<MeshRenderer>(id)->SetIsActive(true);
  Frame();
  ASSERT_NE(LeafOf(id), nullptr);

  ASSERT_TRUE(scene.Remove<MeshRenderer>(id));
  EXPECT_EQ(LeafOf(id), nullptr);
}

TEST_F(DebugBVUpdaterTest, AnUntouchedEntityIsLeftAloneByThePass) {
  const u64 id = Cube({0, 0, 0});
  Frame();
  // Takes the leaf out behind the updater's back while both flags are clear, so a leaf found after
  // the next frame could only come from needless refiling.
  tree.Remove(tree.GUIDToInternal(id));
  Frame();  // neither ChangedThisFrame nor dirty: not filed again
  EXPECT_EQ(LeafOf(id), nullptr);
  // A colour has no effect on the box, yet the dirty flag alone is enough to have the entity filed
  // again.
  scene.Get<MeshRenderer>(id)->SetColor({1, 0, 0, 1});  // dirty
  Frame();
  EXPECT_NE(LeafOf(id), nullptr);
}

TEST_F(DebugBVUpdaterTest, HiddenEntitiesCreatedWithTheirTagsNeverEnter) {
  // Each tag comes in the same Create call as the renderer, not as a later change that would take
  // out an entity already filed.
  const u64 master = Mesh<Zolt::MasterPrefab>();
  const u64 child = Mesh<Zolt::MasterPrefabChild>();
  const u64 disabled = Mesh<Zolt::Disabled>();
  const u64 offScene = Mesh<Zolt::SceneDisabled>();
  Frame();
  for (const u64 id : {master, child, disabled, offScene}) EXPECT_EQ(LeafOf(id), nullptr) << id;
  // 0 is the answer for a ray that hits nothing.
  EXPECT_EQ(tree.RayCast({0, 0, -10}, {0, 0, 1}), 0u);
}

TEST_F(DebugBVUpdaterTest, PickingSelectsTheNearestMeshOnTheCameraRay) {
  // The farthest cube is created first, so returning the first one filed would give the wrong
  // answer. From the eye at z 10 the centres at z 0, -5 and -10 lie 10, 15 and 20 away.
  const u64 far = Cube({0, 0, -10});
  const u64 near = Cube({0, 0, 0});
  const u64 middle = Cube({0, 0, -5});
  const u64 aside = Cube({6, 0, 2});
  Frame();

  Vantor::RenderCamera camera;  // at (0, 0, 10) looking at the origin
  const Vec3 onNear = camera.ScreenToWorldRay(800.0f, 450.0f);
  // ScreenToWorldRay gives a point in the world, so the eye is subtracted to get a direction.
  Vec3 direction = onNear - camera.eye;
  direction.Normalize();
  // The last field carries the modifier keys: 1 arrives as ctrl held without shift.
  Core::Event::Publish(Quor::Editor::ScenePicking{camera.eye, direction, 1});
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].entity, near);
  EXPECT_TRUE(selected[0].ctrlHeld);
  EXPECT_FALSE(selected[0].shiftHeld);
  (void)far;
  (void)middle;
  (void)aside;
}

TEST_F(DebugBVUpdaterTest, AMissClearsEverySelectionDisabledOnesIncluded) {
  const u64 a = Cube({0, 0, 0});
  const u64 b = Cube({3, 0, 0});
  scene.Add<Tag_Selected>(a);
  scene.Add<Tag_Selected>(b);
  // Cube b keeps its selection tag but leaves the tree, so the clearing has to reach entities that
  // no ray can hit.
  scene.Add<Zolt::Disabled>(b);
  Frame();

  // A ray that starts inside a box counts as a hit on it, so the selection of a stays.
  Core::Event::Publish(Quor::Editor::ScenePicking{{0, 0, 0}, {0, 0, 1}, 0});  // from inside a
  ASSERT_EQ(selected.size(), 1u) << "a hit removes nothing";
  EXPECT_TRUE(Zolt::World::HasComponent<Tag_Selected>(scene.world, a));

  // Starts at y 50 and points up, away from both cubes.
  Core::Event::Publish(Quor::Editor::ScenePicking{{0, 50, 0}, {0, 1, 0}, 0});
  EXPECT_EQ(selected.size(), 1u) << "a miss selects nothing";
  EXPECT_FALSE(Zolt::World::HasComponent<Tag_Selected>(scene.world, a));
  EXPECT_FALSE(Zolt::World::HasComponent<Tag_Selected>(scene.world, b));
}

// A later subscriber to see whether a publication went past the updater.
bool CountCall(void* context, Quor::Editor::ScenePicking) {
  ++*static_cast<int*>(context);
  return false;
}

TEST_F(DebugBVUpdaterTest, PickingAndDrawBVEndTheirPublications) {
  int later = 0;
  // Subscribed after the updater, whose Init ran in SetUp, so a count of 0 means the updater ended
  // the publication first. It is unsubscribed before the test returns because `later` lives on the
  // stack.
  Core::Event::Subscribe<Quor::Editor::ScenePicking>(&CountCall, &later);
  Core::Event::Publish(Quor::Editor::ScenePicking{{0, 0, 0}, {0, 0, 1}, 0});
  Core::Event::Unsubscribe<Quor::Editor::ScenePicking>(&CountCall, &later);
  EXPECT_EQ(later, 0);

  EXPECT_EQ(updater.drawLevel, -3);
  // Entity 0 addresses the whole tree, and the level is stored. A nonzero entity, as in the last
  // publication, asks for one box, so -4 survives the -3.
  Core::Event::Publish(DrawBV{-2, 0});
  EXPECT_EQ(updater.drawLevel, -2);
  Core::Event::Publish(DrawBV{-4, 0});
  EXPECT_EQ(updater.drawLevel, -4);
  Core::Event::Publish(DrawBV{-3, 12345});  // one box now: the level stays
  EXPECT_EQ(updater.drawLevel, -4);
}

TEST_F(DebugBVUpdaterTest, StopInitEmptiesTheTreeUntilTheEntitiesAreMetAgain) {
  const u64 id = Cube({0, 0, 0});
  Frame();
  ASSERT_NE(LeafOf(id), nullptr);
  Core::Event::Publish(StopInit{});
  EXPECT_EQ(tree.root, nullptr);
  EXPECT_TRUE(tree.guidsById.empty());
  // The earlier frame cleared the flags, so without this move the pass would skip the entity and
  // the tree would stay empty.
  scene.Get<Transform>(id)->SetPosition({1, 0, 0});
  Frame();
  EXPECT_NE(LeafOf(id), nullptr);
}

TEST_F(DebugBVUpdaterTest, AModelThatLoadsLaterIsBoxedFromItsBoundsWithoutAnotherEdit) {
  VantorTest::TestResources resources;
  const std::shared_ptr<Model> model = resources.AddModel(77, "late", false);
  const u64 id = Mesh();
  MeshRenderer* renderer = scene.Get<MeshRenderer>(id);
  renderer->SetMesh(VT::MeshID::CUSTOM_MODEL);
  renderer->SetModel(VantorTest::HandleOf(".model", 77));
  Frame();
  ASSERT_NE(LeafOf(id), nullptr);
  // 0.55 is the unit box's half extent 0.5 enlarged by a tenth.
  EXPECT_EQ(LeafOf(id)->halfExtents, Vec3(0.55f, 0.55f, 0.55f)) << "the unit box stands in";

  VantorTest::TestResources::Load(*model);
  // Corners at -4 and 4 give a half extent of 4, and a tenth more makes the 4.4 expected below.
  model->data.maxCorner[0] = 4.0f;
  model->data.minCorner[0] = -4.0f;
  // With both flags clear, only the provisional state of the entry can make this pass box it
  // again.
  Frame();  // no transform change, renderer not dirty
  ASSERT_NE(LeafOf(id), nullptr);
  EXPECT_FLOAT_EQ(LeafOf(id)->halfExtents.x, 4.4f);
  EXPECT_FALSE(tree.IsProvisional(id));
}

}  // namespace
