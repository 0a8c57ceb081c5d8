// The entity and sub-scene commands through the editor's history on a real world, scene manager
// and registry: each done, undone and redone with ids, components, parents and sub-scenes
// compared, also on a missing entity; Delete + Undo of a prefab instance with two children (also
// in one frame), of a UI entity and of a child; created entities keeping their id; refused
// cycles; a parent and child dropped together; Disabled restored exactly; the sub-scene commands;
// gizmo moves checked before they write.
#include "editor/EntityCommands.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ecs/Entity.h"
#include "ecs/World.h"
#include "editor/EditorSystem.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/MeshRenderer.h"
#include "scene/Children.h"
#include "scene/Hierarchy.h"
#include "scene/Prefab.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"
#include "scene/Subscene.h"
#include "tests/editor/support/EditorFrames.h"
#include "ui/UIButton.h"

namespace {

using namespace Quor;
using namespace Quor::Editor;
using Core::Math::Vec3;

// Adds a second sub-scene, otherSub, beside the active mainSub, so a test can tell an entity's own
// sub-scene from the active one. Create puts new entities into mainSub; a test that wants them
// elsewhere moves them itself.
class EntityCommandsTest : public EditorTest::EditorProject {
protected:
  void SetUp() override {
    // The base set-up runs first, because the scene manager used below comes from it.
    EditorProject::SetUp();
    scene = scenes->GetCurrentScene();
    ASSERT_TRUE(scene);
    mainSub = scene->activeSubscene;
    otherSub = scenes->CreateSubscene("Other");
    ASSERT_NE(otherSub, 0u);
    // Listed in the current scene by hand: the sub-scene commands refuse a sub-scene that is not
    // in this set, which a later test shows by erasing it.
    scene->subscenes.insert(otherSub);
  }
  // The entity is created as a root and linked afterwards. A refused link is reported as a
  // failure, but the id is still returned and the test runs on.
  u64 Child(u64 parent, const std::string& name) {
    const u64 id = Create(name);
    EXPECT_TRUE(Hierarchy::SetParent(*world, parent, id));
    return id;
  }
  // Gives 0 for an entity without a Children component as well as for one whose Parent is 0, so
  // the tests read 0 as "is a root".
  u64 ParentOf(u64 id) {
    const Children* c = Zolt::World::GetComponent<Children>(world, id);
    return c != nullptr ? c->Parent.num : 0;
  }
  std::shared_ptr<Subscene> Sub(u64 guid) { return SubsceneOf(guid); }
  // Adds the tag without clearing an earlier selection. The drag commands find the selection
  // through this tag when CollectMovedEntities runs, so select first and collect afterwards.
  void Select(std::initializer_list<u64> ids) {
    for (const u64 id : ids) Zolt::World::AddComponent<Tag_Selected>(world, id);
  }
  bool Has(u64 id) { return world->entityManager.EntityExists(id); }

  std::shared_ptr<Scene> scene;
  u64 mainSub = 0;
  u64 otherSub = 0;
};

TEST_F(EntityCommandsTest, DeleteAndUndoBringBackAPrefabInstanceWithItsChildrenParentAndSubscene) {
  // Both passes share one world, so the second runs beside the entities the first left behind.
  // That is why ids are compared rather than names, and why the prefab gets a different name in
  // each pass.
  for (const bool sameFrame : {false, true}) {
    SCOPED_TRACE(sameFrame ? "undo in the same frame" : "undo a frame later");
    const u64 holder = Create("Holder");
    const u64 first = Child(holder, "First");
    const u64 root = Create("Crate");
    const u64 a = Child(root, "A");
    const u64 b = Child(root, "B");
    Hierarchy::MoveDown(*world, b);  // children in the order A, B
    ASSERT_TRUE(Hierarchy::SetParent(*world, holder, root));
    // SetParent placed Crate ahead of First, so one step down gives First, Crate. The undo then
    // has to restore a position that linking alone would not produce.
    ASSERT_TRUE(Hierarchy::MoveDown(*world, root));  // under Holder after First
    const u64 prefab = CreatePrefab(root, sameFrame ? "CrateB" : "CrateA", "Assets/Prefab/");
    ASSERT_NE(prefab, 0u);
    const u64 master = Zolt::World::GetComponent<Zolt::PrefabInstance>(world, root)->Entity.num;
    // Holder stays in mainSub while the crate and its children go to otherSub. An undo that used
    // the active sub-scene or the parent's would fail the check further down.
    for (const u64 id : {root, a, b}) scenes->MoveEntityToSubscene(id, otherSub);
    Zolt::World::GetComponent<Transform>(world, a)->SetPosition(Vec3(1, 2, 3));
    // Taken after the last set-up step, since the records after the undo must equal these exactly.
    const auto before = WorldRecords();

    PostCommand(std::make_shared<DeleteEntityCmd>(root));
    // The entities are gone as soon as the command has run, with no frame in between.
    EXPECT_FALSE(Has(root) || Has(a) || Has(b));
    if (!sameFrame) Frame();
    editor->Undo();
    // A frame runs before the comparison in both passes, so a subtree that came back but did not
    // survive the next frame would be caught.
    Frame();
    ASSERT_TRUE(Has(root) && Has(a) && Has(b)) << "the subtree returns under its old ids";
    EXPECT_EQ(WorldRecords(), before) << "every component, link and tag as it was";
    EXPECT_EQ(ParentOf(root), holder);
    EXPECT_EQ(ChildrenOf(holder), (std::vector<u64>{first, root})) << "its place among its siblings";
    EXPECT_EQ(ChildrenOf(root), (std::vector<u64>{a, b}));
    EXPECT_EQ(Zolt::World::GetComponent<Zolt::PrefabInstance>(world, root)->Entity.num, master)
        << "its own prefab link, not a temporary one";
    for (const u64 id : {root, a, b}) EXPECT_EQ(scenes->SubsceneOf(id), otherSub);
    EXPECT_TRUE(LinksConsistent());
    // Redo and undo once more with no frame between them. This ends with the subtree alive again.
    editor->Redo();
    EXPECT_FALSE(Has(root));
    editor->Undo();
    EXPECT_TRUE(Has(root) && Has(a));
  }
}

TEST_F(EntityCommandsTest, DeleteOfAUiEntityAndOfAMissingEntity) {
  const u64 button = Create("Button");
  ASSERT_TRUE(Zolt::World::AddComponent<UIButton>(world, button));
  // The command is kept so that its Undo can also be called directly, past the editor's history,
  // once the entity is already back.
  auto del = std::make_shared<DeleteEntityCmd>(button);
  PostCommand(del);
  EXPECT_FALSE(Has(button));
  editor->Undo();
  EXPECT_TRUE(Zolt::World::HasComponent<UIButton>(world, button)) << "UI entities come back too";
  EXPECT_FALSE(del->Undo()) << "nothing to bring back while it exists";
  EXPECT_FALSE(std::make_shared<DeleteEntityCmd>(987654321)->Execute());
  // An entity queued for destruction counts as gone.
  world->entityManager.DestroyEntity(button);
  EXPECT_FALSE(EntityAlive(button));
  EXPECT_FALSE(std::make_shared<DeleteEntityCmd>(button)->Execute());
}

TEST_F(EntityCommandsTest, DuplicateKeepsTheIdOfItsFirstRunAndPlacesTheCopy) {
  const u64 parent = Create("Parent");
  Zolt::World::GetComponent<Transform>(world, parent)->SetPosition(Vec3(10, 0, 0));
  const u64 source = Child(parent, "Source");
  Zolt::World::GetComponent<Transform>(world, source)->SetPosition(Vec3(12, 1, 0));
  // The copy is given the source's own Position and must end exactly there as a root. With the
  // parent at x = 10, an offset wrongly added or removed would show as x = 22 or x = 2 instead of
  // 12.
  auto dup = std::make_shared<DuplicateEntityCmd>(source, 0, Vec3(12, 1, 0));
  PostCommand(dup);
  const u64 copy = dup->copy;
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(ParentOf(copy), 0u) << "the copy of a child is a root";
  EXPECT_EQ(Zolt::World::GetComponent<Transform>(world, copy)->Position, Vec3(12, 1, 0));
  EXPECT_TRUE(Zolt::World::HasComponent<Tag_Selected>(world, copy)) << "and selected";
  EXPECT_FALSE(Zolt::World::HasComponent<Tag_Selected>(world, source));
  editor->Undo();  // same frame
  EXPECT_FALSE(Has(copy));
  editor->Redo();
  EXPECT_TRUE(Has(copy)) << "the same id again";
  EXPECT_EQ(dup->copy, copy);
  // The same round trip with a frame between undo and redo; the one above stayed within a single
  // frame.
  editor->Undo();
  Frame();
  editor->Redo();
  EXPECT_EQ(NameOf(copy), "Source");
  EXPECT_TRUE(LinksConsistent());
}

TEST_F(EntityCommandsTest, CreateRedoReusesItsIdSoALaterCommandStillFindsIt) {
  int setUps = 0;
  auto create = std::make_shared<CreateEntityCmd<Light>>([&setUps](u64) { ++setUps; });
  PostCommand(create);
  const u64 id = create->entity;
  ASSERT_TRUE(Zolt::World::HasComponent<Light>(world, id));
  EXPECT_TRUE(Zolt::World::HasComponent<Transform>(world, id));
  EXPECT_TRUE(Zolt::World::HasComponent<Tag_Selected>(world, id));
  // This command holds only the id. If redoing the creation made an entity with a new id, redoing
  // this one would find nothing to disable.
  PostCommand(std::make_shared<DisableEntityCmd>(id, true));
  editor->Undo();
  editor->Undo();
  EXPECT_FALSE(Has(id));
  editor->Redo();
  editor->Redo();
  EXPECT_EQ(create->entity, id);
  EXPECT_TRUE(Zolt::World::HasComponent<Zolt::Disabled>(world, id)) << "the later command found the entity";
  // One call from the first run and one from the redo: the set-up callback runs again whenever the
  // entity is made anew.
  EXPECT_EQ(setUps, 2);
  // The casts give the three command types one common type, which the braced list needs. They run
  // outside the history, and a second Undo fails because the first already removed the entity.
  for (auto made : {std::shared_ptr<ICommand>(std::make_shared<CreateEntityCmd<>>()),
                    std::shared_ptr<ICommand>(std::make_shared<CreateEntityCmd<MeshRenderer>>()),
                    std::shared_ptr<ICommand>(std::make_shared<CreateEntityCmd<Camera>>())}) {
    EXPECT_TRUE(made->Execute());
    EXPECT_TRUE(made->Undo());
    EXPECT_FALSE(made->Undo());
  }
}

TEST_F(EntityCommandsTest, TagCommandsSetAndClearAndFailOnAGoneEntity) {
  const u64 id = Create("Rock");
  StaticEntityCmd on(id, true);
  EXPECT_TRUE(on.Execute());
  EXPECT_TRUE(Zolt::World::HasComponent<Zolt::Static>(world, id));
  EXPECT_TRUE(on.Undo());
  EXPECT_FALSE(Zolt::World::HasComponent<Zolt::Static>(world, id));
  // Built before the tag is added, so the command must act on the entity's state when it executes,
  // not when it was constructed.
  DisableEntityCmd off(id, false);
  Zolt::World::AddComponent<Zolt::Disabled>(world, id);
  EXPECT_TRUE(off.Execute());
  EXPECT_FALSE(Zolt::World::HasComponent<Zolt::Disabled>(world, id));
  world->entityManager.DestroyEntityNow(id);
  EXPECT_FALSE(on.Execute());
  EXPECT_FALSE(on.Undo());
}

TEST_F(EntityCommandsTest, LinkOntoItselfOrADescendantIsRefusedWithNothingChanged) {
  const u64 top = Create("Top");
  const u64 mid = Child(top, "Mid");
  const u64 low = Child(mid, "Low");
  Select({mid});
  const auto before = WorldRecords();
  // The three targets are the entity itself, its child and its grandchild, so the check has to
  // look further than the direct parent.
  for (const u64 target : {top, mid, low}) {
    auto link = std::make_shared<LinkParentEntityCmd>(mainSub, top, target);
    link->CollectMovedEntities();
    EXPECT_FALSE(link->Execute()) << target;
  }
  // The same refusal for a dragged entity that is itself selected and already has a parent.
  auto onChild = std::make_shared<LinkParentEntityCmd>(mainSub, mid, low);
  onChild->CollectMovedEntities();
  EXPECT_FALSE(onChild->Execute());
  EXPECT_EQ(WorldRecords(), before);
  EXPECT_TRUE(LinksConsistent());
}

TEST_F(EntityCommandsTest, ADroppedSelectionOfParentAndChildMovesTheParentOnlyAndUndoPutsItBack) {
  const u64 oldParent = Create("Old");
  const u64 parent = Child(oldParent, "Parent");
  const u64 child = Child(parent, "Child");
  const u64 target = Create("Target");
  scenes->MoveEntityToSubscene(target, otherSub);
  Select({parent, child});
  // The dragged entity is the child, yet only the parent is collected: a selected entity whose
  // parent also moves is left out, or it would be torn off that parent and linked to the target
  // directly.
  auto link = std::make_shared<LinkParentEntityCmd>(otherSub, child, target);
  link->CollectMovedEntities();
  EXPECT_EQ(link->moved, (std::set<u64>{parent}));
  PostCommand(link);
  EXPECT_EQ(ParentOf(parent), target);
  EXPECT_EQ(ParentOf(child), parent) << "the child keeps its parent";
  EXPECT_EQ(scenes->SubsceneOf(parent), otherSub);
  // The child was not in the moved set, but it follows its parent into the new sub-scene, and the
  // undo has to bring it back as well.
  EXPECT_EQ(scenes->SubsceneOf(child), otherSub);
  editor->Undo();
  EXPECT_EQ(ParentOf(parent), oldParent);
  EXPECT_EQ(scenes->SubsceneOf(parent), mainSub);
  EXPECT_EQ(scenes->SubsceneOf(child), mainSub);
  EXPECT_TRUE(LinksConsistent());

  // An unselected entity dropped alone moves alone; onto a sub-scene it becomes a root.
  const u64 loose = Child(target, "Loose");
  scenes->MoveEntityToSubscene(loose, otherSub);
  auto move = std::make_shared<MoveEntityToSubsceneCmd>(mainSub, loose);
  move->CollectMovedEntities();
  EXPECT_EQ(move->moved, (std::set<u64>{loose}));
  PostCommand(move);
  EXPECT_EQ(ParentOf(loose), 0u);
  editor->Undo();
  EXPECT_EQ(ParentOf(loose), target);
  EXPECT_EQ(scenes->SubsceneOf(loose), otherSub);
}

TEST_F(EntityCommandsTest, LinkUnderADisabledParentAndItsUndoRestoreDisabledExactly) {
  const u64 parent = Create("Off");
  Zolt::World::AddComponent<Zolt::Disabled>(world, parent);
  const u64 wasOn = Create("On");
  const u64 wasOff = Create("AlsoOff");
  Zolt::World::AddComponent<Zolt::Disabled>(world, wasOff);
  // One entity is enabled and the other already disabled before the link. After it both carry the
  // tag, so the undo needs the earlier state of each: clearing the tag from both would wrongly
  // enable wasOff.
  Select({wasOn, wasOff});
  auto link = std::make_shared<LinkParentEntityCmd>(mainSub, wasOn, parent);
  link->CollectMovedEntities();
  PostCommand(link);
  EXPECT_TRUE(Zolt::World::HasComponent<Zolt::Disabled>(world, wasOn));
  EXPECT_TRUE(Zolt::World::HasComponent<Zolt::Disabled>(world, wasOff));
  editor->Undo();
  EXPECT_FALSE(Zolt::World::HasComponent<Zolt::Disabled>(world, wasOn));
  EXPECT_TRUE(Zolt::World::HasComponent<Zolt::Disabled>(world, wasOff));
  EXPECT_EQ(ParentOf(wasOn), 0u);
}

TEST_F(EntityCommandsTest, SubsceneCommandsActOnListedSubscenesOnly) {
  const u64 e = Create("InOther");
  scenes->MoveEntityToSubscene(e, otherSub);
  // The sub-scene to return to is recorded at construction, as the next line checks before
  // anything has been executed.
  ChangeActiveSubSceneCmd change(otherSub);
  EXPECT_EQ(change.oldSubscene, mainSub);
  EXPECT_TRUE(change.Execute());
  EXPECT_EQ(scene->activeSubscene, otherSub);
  EXPECT_TRUE(change.Undo());
  EXPECT_EQ(scene->activeSubscene, mainSub);
  DisableSubSceneCmd disable(otherSub);
  EXPECT_TRUE(disable.Execute());
  EXPECT_TRUE(Sub(otherSub)->disabled);
  // Disabling a sub-scene marks its entities with SceneDisabled, a different tag from the Disabled
  // that the entity commands set.
  EXPECT_TRUE(Zolt::World::HasComponent<Zolt::SceneDisabled>(world, e));
  EXPECT_TRUE(disable.Undo());
  EXPECT_FALSE(Zolt::World::HasComponent<Zolt::SceneDisabled>(world, e));
  scene->subscenes.erase(otherSub);
  // The command worked while the sub-scene was listed. Run again after the erase it must fail and
  // leave the active sub-scene alone.
  EXPECT_FALSE(change.Execute());
  EXPECT_EQ(scene->activeSubscene, mainSub);
  EXPECT_FALSE(EnableSubSceneCmd(otherSub).Execute());
  EXPECT_FALSE(SubSceneExists(scenes.get(), otherSub));
}

TEST_F(EntityCommandsTest, GizmoMoveChecksEveryEntityBeforeWritingAndWritesRotation) {
  const u64 a = Create("A");
  const u64 b = Create("B");
  GizmoMove::Poses before{{a, *TransformOf(a)}, {b, *TransformOf(b)}};
  GizmoMove::Poses after = before;
  after[a].Position = Vec3(1, 2, 3);
  // A quarter turn about the Y axis, with w given first: cos 45° and sin 45° are both about
  // 0.7071.
  after[a].Rotation = Core::Math::Quaternion(0.7071068f, 0.0f, 0.7071068f, 0.0f);
  after[a].Scale = Vec3(2, 2, 2);
  after[b].Position = Vec3(-1, 0, 0);
  auto move = std::make_shared<GizmoMove>(before, after);
  PostCommand(move);
  EXPECT_EQ(TransformOf(a)->Position, Vec3(1, 2, 3));
  EXPECT_EQ(TransformOf(a)->LocalScale, Vec3(2, 2, 2));
  EXPECT_NEAR(TransformOf(a)->Rotation.y, 0.7071068f, 1e-5f);
  editor->Undo();
  EXPECT_EQ(TransformOf(a)->Position, Vec3(0, 0, 0));
  EXPECT_NEAR(TransformOf(a)->Rotation.w, 1.0f, 1e-5f);
  // The undo above put A back at the origin, so a stray write would show. If the move wrote A
  // before noticing that B is gone, A would stand at (1, 2, 3).
  world->entityManager.DestroyEntityNow(b);
  EXPECT_FALSE(move->Execute());
  EXPECT_EQ(TransformOf(a)->Position, Vec3(0, 0, 0)) << "nothing written when one entity is gone";
}

}  // namespace
