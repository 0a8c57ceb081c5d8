// The component commands through the editor's history on a real world: modify and delete of
// Transform, Light and UIButton (values back, change flags raised, ComponentAdded published before
// the values are written), an entity that lacks the type or is gone (false, nothing written), and
// a Rigidbody value that never writes its body reference back.
#include "editor/ComponentCommands.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/Event.h"
#include "ecs/World.h"
#include "ecs/WorldEvents.h"
#include "editor/EditorSystem.h"
#include "graphics/Light.h"
#include "physics/Rigidbody.h"
#include "scene/Transform.h"
#include "tests/editor/support/EditorFrames.h"
#include "ui/UIButton.h"

namespace {

using namespace Quor;
using namespace Quor::Editor;
using Core::Math::Vec3;

using ComponentCommandsTest = EditorTest::EditorProject;

TEST_F(ComponentCommandsTest, ModifyTransformWritesBothValuesAndMarksItDirtyEachTime) {
  const u64 id = Create("Box");
  Transform* live = TransformOf(id);
  // The flags are cleared before the copy is taken, so before carries zeros. A flag that reads 1
  // after the undo was raised by the command and did not come along with the copied value.
  live->LocalMatrixDirty = live->WorldMatrixDirty = live->HierarchyDirty = live->ChangedThisFrame = 0;
  const Transform before = *live;
  Transform after = before;
  after.SetPosition(Vec3(4, 5, 6));
  // Posting runs the command at once, which is why the new position can be checked on the next
  // line.
  PostCommand(std::make_shared<ModifyComponentCmd<Transform>>(before, after, id));
  EXPECT_EQ(TransformOf(id)->Position, Vec3(4, 5, 6));
  const auto clearFlags = [this, id] {
    Transform* t = TransformOf(id);
    t->LocalMatrixDirty = t->WorldMatrixDirty = t->HierarchyDirty = t->ChangedThisFrame = 0;
  };
  // Without this the flags raised by the first write would still be set and would satisfy the
  // checks after the undo.
  clearFlags();
  editor->Undo();
  EXPECT_EQ(TransformOf(id)->Position, Vec3(0, 0, 0));
  EXPECT_EQ(TransformOf(id)->WorldMatrixDirty, 1) << "world matrices are rebuilt after an undo";
  EXPECT_EQ(TransformOf(id)->ChangedThisFrame, 1);
  clearFlags();
  editor->Redo();
  EXPECT_EQ(TransformOf(id)->Position, Vec3(4, 5, 6));
  EXPECT_EQ(TransformOf(id)->LocalMatrixDirty, 1);
}

// Records the order of the Light's addition and of the first write of its values.
struct AddSpy {
  // The subscription hands back the pointer it was given as self. Returning false lets the event
  // go on to later subscribers.
  static bool OnAdded(void* self, Zolt::ComponentAdded<Light> e) {
    auto* spy = static_cast<AddSpy*>(self);
    const Light* light = Zolt::World::GetComponent<Light>(spy->world, e.entity);
    // Reads the live component while the event is being published, so it sees what the Light holds
    // at that moment. -1 means that no Light was found.
    spy->intensityAtAdd = light != nullptr ? light->Intensity : -1.0f;
    ++spy->added;
    return false;
  }
  Zolt::World* world = nullptr;
  int added = 0;
  float intensityAtAdd = -1.0f;
};

TEST_F(ComponentCommandsTest, DeleteLightAndUndoAddsItFirstThenWritesEveryValue) {
  const u64 id = Create("Lamp");
  ASSERT_TRUE(Zolt::World::AddComponent<Light>(world, id));
  Light* light = Zolt::World::GetComponent<Light>(world, id);
  light->Intensity = 7.5f;
  light->Radius = 42.0f;
  light->CreateShadow = false;
  // Cleared before the command is built, so the value it keeps has dirty false and only the undo
  // itself can turn it on again.
  light->dirty = false;
  AddSpy spy;
  spy.world = world;
  // Subscribed after the first AddComponent, so the one addition counted is that of the undo. The
  // token is declared after spy and is destroyed before it, so spy outlives the token.
  const Core::Event::SubscriptionToken token =
      Core::Event::SubscribeToken<Zolt::ComponentAdded<Light>>(&AddSpy::OnAdded, &spy);
  PostCommand(std::make_shared<DeleteComponentCmd<Light>>(id));
  EXPECT_FALSE(Zolt::World::HasComponent<Light>(world, id));
  editor->Undo();
  // Fetched again because the delete removed the component that the old pointer referred to.
  light = Zolt::World::GetComponent<Light>(world, id);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(spy.added, 1);
  EXPECT_NE(spy.intensityAtAdd, 7.5f) << "the addition is published before the values are written";
  EXPECT_EQ(light->Intensity, 7.5f);
  EXPECT_EQ(light->Radius, 42.0f);
  EXPECT_FALSE(light->CreateShadow);
  EXPECT_TRUE(light->dirty) << "the renderer copies the light again";
  editor->Redo();
  EXPECT_FALSE(Zolt::World::HasComponent<Light>(world, id));
}

TEST_F(ComponentCommandsTest, AnEntityWithoutTheTypeOrGoneIsNeverWritten) {
  const u64 id = Create("Plain");
  const Light value;
  // Both values are the same, as only the missing component matters here.
  ModifyComponentCmd<Light> modify(value, value, id);
  EXPECT_FALSE(modify.Execute()) << "the entity holds no Light";
  EXPECT_FALSE(modify.Undo());
  EXPECT_FALSE(Zolt::World::HasComponent<Light>(world, id));
  DeleteComponentCmd<UIButton> del(id);
  EXPECT_FALSE(del.Execute());
  ASSERT_TRUE(Zolt::World::AddComponent<UIButton>(world, id));
  // A new command is built now that the UIButton exists, since del was built while the entity had
  // none.
  DeleteComponentCmd<UIButton> button(id);
  EXPECT_TRUE(button.Execute());
  EXPECT_TRUE(button.Undo());
  EXPECT_TRUE(Zolt::World::GetComponent<UIButton>(world, id)->IsDirty) << "the UI system copies it again";
  // The first undo already put the component back. A second one is refused instead of adding it
  // twice or writing over the live values.
  EXPECT_FALSE(button.Undo()) << "it holds a UIButton again";
  UIButton edited = *Zolt::World::GetComponent<UIButton>(world, id);
  edited.IsDirty = false;
  // The flag is cleared in the value and in the live component, so only the command can be the one
  // that raises it.
  Zolt::World::GetComponent<UIButton>(world, id)->IsDirty = false;
  EXPECT_TRUE((ModifyComponentCmd<UIButton>(edited, edited, id).Execute()));
  EXPECT_TRUE(Zolt::World::GetComponent<UIButton>(world, id)->IsDirty);
  // The button command still keeps a value from its delete, but with the entity gone neither
  // direction finds anything to act on.
  world->entityManager.DestroyEntityNow(id);
  EXPECT_FALSE(button.Execute());
  EXPECT_FALSE(button.Undo());
  EXPECT_FALSE(ModifyComponentCmd<Transform>(Transform(), Transform(), id).Execute());
}

TEST_F(ComponentCommandsTest, ARigidbodyValueNeverWritesItsBodyReferenceBack) {
  const u64 id = Create("Ball");
  ASSERT_TRUE(Zolt::World::AddComponent<Rigidbody>(world, id));
  Rigidbody held = *Zolt::World::GetComponent<Rigidbody>(world, id);
  // The value was taken while a body lived; that body has been deleted since.
  held.body = reinterpret_cast<btCollisionObject*>(static_cast<intptr_t>(0x1000));
  // Mass is changed too, to show that the write took place: a null body alone would also be seen
  // if the command had done nothing. The body address is made up and must never be followed.
  held.Mass = 3.0f;
  PostCommand(std::make_shared<ModifyComponentCmd<Rigidbody>>(held, held, id));
  const Rigidbody* live = Zolt::World::GetComponent<Rigidbody>(world, id);
  EXPECT_EQ(live->Mass, 3.0f);
  EXPECT_EQ(live->body, nullptr) << "the live component keeps its own body";
  // The same rule on the other path: a component added again by an undo starts without a body and
  // gets the kept values only.
  PostCommand(std::make_shared<DeleteComponentCmd<Rigidbody>>(id));
  editor->Undo();
  live = Zolt::World::GetComponent<Rigidbody>(world, id);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->body, nullptr);
}

}  // namespace
