// The hierarchy window on a real world and scene in headless editor frames: the tree model and
// "Num Entities", the filter's include and exclude terms, the selection with Ctrl and Shift, a drag
// of one entity onto another through ImGui's mouse input and its undo, Delete typed into the
// filter deleting nothing, reordering, and Create > Empty through undo, redo, save and reload.
#include "editor/ImHierarchy.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "ecs/World.h"
#include "editor/EditorSystem.h"
#include "editor/ItemProbe.h"
#include "editor/PopUp.h"
#include "platform/KeyCodes.h"
#include "scene/Children.h"
#include "scene/Hierarchy.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"
#include "scene/Subscene.h"
#include "tests/editor/support/EditorFrames.h"

namespace {

using namespace Quor;
using namespace Quor::Editor;
using EditorTest::Key;
using EditorTest::MouseButton;
using EditorTest::MouseTo;

// Exercises the hierarchy window by published selection events, simulated mouse and keys, and
// direct calls, then checks the entity world, the undo history and the tree model. The tests build
// entities straight in the world, which adds no undo step, so step counts start at zero. The tree
// model is flattened into a string for comparison, and the selection is read back from tag
// components. Screen positions come from the item probe, so a row has to be drawn by a frame
// before a test can click or drag it.
class ImHierarchyTest : public EditorTest::EditorProject {
protected:
  void SetUp() override {
    EditorProject::SetUp();
    hierarchy = static_cast<ImHierarchy*>(editor->FindWindow("Hierarchy"));
    // A fatal failure in SetUp keeps the test body from running, so the tests use the pointer
    // without checking it.
    ASSERT_NE(hierarchy, nullptr);
  }
  u64 Child(u64 parent, const std::string& name) {
    const u64 id = Create(name);
    EXPECT_TRUE(Hierarchy::SetParent(*world, parent, id));
    return id;
  }
  // The tree as "name(children...)" lines under the one sub-scene.
  std::string Shape() {
    const auto tree = hierarchy->BuildTree();
    // No tree and a tree without a sub-scene give the same marker, so the index 0 below is valid.
    if (!tree || tree->children.empty()) return "<none>";
    std::string out;
    // A std::function rather than auto, because the lambda calls itself by name.
    std::function<void(const BaseTreeNode&)> walk = [&](const BaseTreeNode& n) {
      const auto& e = static_cast<const EntityTreeNode&>(n);
      out += e.name;
      if (!e.children.empty()) {
        out += "(";
        for (const auto& c : e.children) walk(*c);
        out += ")";
      }
      // The space follows every entity, nested ones too, so A with two children reads "A(A1 A2 ) "
      // with a space before the bracket.
      out += " ";
    };
    for (const auto& c : tree->children[0]->children) walk(*c);
    return out;
  }
  std::vector<u64> Selected() {
    std::vector<u64> ids;
    for (const u64 id : AllEntities()) {
      if (Zolt::World::HasComponent<Tag_Selected>(world, id)) ids.push_back(id);
    }
    // Sorted by id, so comparisons don't depend on the order in which the world lists its
    // entities.
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // A row without a recorded position gives a negative x, which the tests read as "not drawn".
  ImVec2 At(u64 id) { return ItemProbe::Centre("entity:" + std::to_string(id)); }
  ImHierarchy* hierarchy = nullptr;
};

TEST_F(ImHierarchyTest, TheTreeShowsRootsWithTheirChildrenAndCountsEveryListedEntity) {
  const u64 a = Create("A");
  Child(a, "A1");
  const u64 a2 = Child(a, "A2");
  Hierarchy::MoveDown(*world, a2);
  const u64 b = Create("B");
  EXPECT_EQ(Shape(), "A(A1 A2 ) B ");
  // A, A1, A2 and B make four, although only two of them are roots.
  EXPECT_EQ(hierarchy->CountEntities(), 4u) << "children count too";
  Frame();
  EXPECT_GE(At(a).x, 0.0f) << "the root's node is drawn";
  // The drawn rows follow the world from one frame to the next.
  const u64 c = Create("C");
  ItemProbe::Clear();
  Frame();
  EXPECT_GE(At(c).x, 0.0f) << "a new root is shown";
  ASSERT_TRUE(Hierarchy::SetParent(*world, b, c));
  // C was drawn by the last frame; its old position has to go before a negative x can mean that
  // this frame left it out.
  ItemProbe::Clear();
  Frame();
  EXPECT_LT(At(c).x, 0.0f) << "now under a folded parent";
  EXPECT_GE(At(b).x, 0.0f);
}

struct FilterCase {
  const char* text;
  const char* shape;
};

TEST_F(ImHierarchyTest, TheFilterTestsItsTermsInOrderAndIncludeTermsMakeTheListFlat) {
  const u64 main = Create("MainCamera");
  Child(main, "Cam2");
  Create("Crate");
  // For "-camera,cam", MainCamera meets the exclude term first and is dropped, Cam2 passes it and
  // matches "cam", and Crate matches no include term. " CRATE , " shows that case, outer spaces
  // and an empty term don't matter.
  const FilterCase cases[] = {
      {"cam", "MainCamera Cam2 "},
      {"-cam", "MainCamera(Cam2 ) Crate "},        // exclude terms alone: the plain tree
      {"-camera,cam", "Cam2 "},
      {"cam,-camera", "MainCamera Cam2 "},         // the include term decides first
      {" CRATE , ", "Crate "},
      {"", "MainCamera(Cam2 ) Crate "},
  };
  for (const FilterCase& c : cases) {
    hierarchy->SetFilter(c.text);
    EXPECT_EQ(Shape(), c.shape) << "filter \"" << c.text << "\"";
  }
}

TEST_F(ImHierarchyTest, SelectionFollowsCtrlAndShiftAndUnfoldsTheAncestors) {
  const u64 a = Create("A");
  const u64 b = Create("B");
  const u64 c = Child(b, "C");
  // Puts the expected pair in ascending order, as Selected() does, without assuming which entity
  // got the smaller id.
  const auto both = [](u64 x, u64 y) { return x < y ? std::vector<u64>{x, y} : std::vector<u64>{y, x}; };
  const auto select = [](u64 id, bool ctrl, bool shift) {
    Core::Event::Publish(SelectEntityEvent{Core::GUID(id), ctrl, shift});
  };
  select(a, false, false);
  EXPECT_EQ(Selected(), std::vector<u64>{a});
  select(c, true, false);
  EXPECT_EQ(Selected(), both(a, c)) << "Ctrl adds";
  // Only the ancestors are listed: B has to unfold to show C, while C itself is not in the list.
  EXPECT_EQ(hierarchy->openAncestors, std::vector<Core::GUID>{Core::GUID(b)});
  select(a, true, false);
  EXPECT_EQ(Selected(), both(a, c)) << "Ctrl never deselects";
  select(b, true, true);
  EXPECT_EQ(Selected(), both(a, c)) << "Ctrl+Shift changes nothing";
  select(b, false, true);
  EXPECT_EQ(Selected(), std::vector<u64>{b}) << "Shift acts as a plain click";
  // B is a root, so the new selection has nothing to unfold and the earlier entry is gone.
  EXPECT_TRUE(hierarchy->openAncestors.empty());
  // Id 0 stands for no entity and empties the selection.
  select(0, false, false);
  EXPECT_TRUE(Selected().empty());
  select(123456789, false, false);
  EXPECT_TRUE(Selected().empty());

  // Through the window: a click on a node selects it on release.
  Frame();
  Click(At(a));
  EXPECT_EQ(Selected(), std::vector<u64>{a});
}

TEST_F(ImHierarchyTest, ADragOntoAnotherEntityReparentsItAndUndoPutsItBack) {
  const u64 dragged = Create("Dragged");
  const u64 target = Create("Target");
  Frame();
  const ImVec2 from = At(dragged);
  const ImVec2 to = At(target);
  ASSERT_GE(from.x, 0.0f);
  MouseTo(from);
  Frame();
  MouseButton(0, true);
  Frame();
  // Moves a quarter of the way per frame with the button held, because ImGui starts a drag only
  // once the mouse has passed its threshold, and the target must see the hover before the release.
  for (int i = 1; i <= 4; ++i) {
    MouseTo(ImVec2(from.x + (to.x - from.x) * i / 4.0f, from.y + (to.y - from.y) * i / 4.0f));
    Frame();
  }
  Frame();
  MouseButton(0, false);
  Frame();
  Frame();
  const Children* links = Zolt::World::GetComponent<Children>(world, dragged);
  ASSERT_NE(links, nullptr) << "the drop made it a child";
  EXPECT_EQ(links->Parent.num, target);
  EXPECT_TRUE(editor->modified);
  editor->Undo();
  // The dragged root had no link component before the drop, so undo has to remove it, not just
  // clear its parent.
  EXPECT_FALSE(Zolt::World::HasComponent<Children>(world, dragged));
  EXPECT_TRUE(LinksConsistent());
}

TEST_F(ImHierarchyTest, DeleteTypedIntoTheFilterDeletesNothingAndDeleteOnTheTreeDeletesTopMostOnly) {
  const u64 parent = Create("Parent");
  const u64 child = Child(parent, "Child");
  // Both entities are selected first, so a Delete that wrongly reached the tree would have
  // something to delete.
  Core::Event::Publish(SelectEntityEvent{Core::GUID(parent), false, false});
  Core::Event::Publish(SelectEntityEvent{Core::GUID(child), true, false});
  Frame();
  ClickItem("filter");
  Frame();
  Key(Platform::Key::Delete, true);
  Frame();
  Key(Platform::Key::Delete, false);
  Frame();
  EXPECT_TRUE(world->entityManager.EntityExists(parent)) << "the key was the filter's";
  EXPECT_EQ(editor->History().UndoCount(), 0u);

  // Focus on the tree: one command for the parent; the child goes with it.
  Click(At(parent));
  // The click on the parent's row left only the parent selected, so the child is added again with
  // Ctrl.
  Core::Event::Publish(SelectEntityEvent{Core::GUID(child), true, false});
  Key(Platform::Key::Delete, true);
  Frame();
  Key(Platform::Key::Delete, false);
  Frame();
  EXPECT_FALSE(world->entityManager.EntityExists(parent));
  EXPECT_FALSE(world->entityManager.EntityExists(child));
  // Two entities were selected, yet there is one step: the child lies under a selected parent and
  // gets no command of its own.
  EXPECT_EQ(editor->History().UndoCount(), 1u);
  editor->Undo();
  EXPECT_TRUE(world->entityManager.EntityExists(child));
  EXPECT_EQ(Zolt::World::GetComponent<Children>(world, child)->Parent.num, parent);
}

TEST_F(ImHierarchyTest, RootsMoveWithinTheActiveSubsceneAndMarkTheSceneModified) {
  const u64 a = Create("A");
  const u64 b = Create("B");
  const u64 c = Child(b, "C");
  hierarchy->MoveEntityDown(a);
  EXPECT_EQ(Shape(), "B(C ) A ");
  EXPECT_TRUE(editor->modified) << "reordering is an edit of the scene";
  hierarchy->MoveEntityDown(a);
  EXPECT_EQ(Shape(), "B(C ) A ") << "no later root";
  hierarchy->MoveEntityUp(a);
  EXPECT_EQ(Shape(), "A B(C ) ");
  // C has no sibling to change places with, and moving up doesn't take it out of its parent.
  hierarchy->MoveEntityUp(c);
  EXPECT_EQ(Shape(), "A B(C ) ") << "the only child";
}

TEST_F(ImHierarchyTest, CreateEmptyUndoRedoSaveAndReloadKeepTheEntity) {
  Frame();
  ClickItem("Create");
  Frame();
  ClickItem("Empty");
  ASSERT_EQ(editor->History().UndoCount(), 1u);
  // The new entity is left selected, which is how the test learns its id.
  const std::vector<u64> made = Selected();
  ASSERT_EQ(made.size(), 1u);
  const u64 id = made[0];
  editor->Undo();
  EXPECT_FALSE(world->entityManager.EntityExists(id));
  editor->Redo();
  EXPECT_TRUE(world->entityManager.EntityExists(id)) << "under the same id";
  ASSERT_TRUE(editor->SaveScene());
  const auto saved = FileRecords("Assets/Scenes/Main.subscene", "Entities");
  ASSERT_EQ(saved.count(id), 1u);
  // Taken before the reload, so the entity's record from the loaded file can be compared with the
  // one that was saved.
  const auto before = WorldRecords();
  // Reload: the scene again from its files.
  scenes->pendingScene = mainScene;
  FinishFrame();
  Frame();
  EXPECT_TRUE(world->entityManager.EntityExists(id));
  EXPECT_EQ(FileRecords("Assets/Scenes/Main.subscene", "Entities"), saved);
  EXPECT_EQ(WorldRecords().at(id), before.at(id));
}

}  // namespace
