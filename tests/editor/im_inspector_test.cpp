// The inspector on a real world, scene and registry in headless editor frames driven through
// ImGui's mouse and keys: the lock, the "Hex: " bytes, a Transform drag live over ten frames with
// one undo step, a click without motion, typing into UIText "Text", removing a collapsed
// component and its undo, an entity switch in the middle of a drag, the Add Component list, the
// direct edits (modified, no undo step) against the undoable Disable, the prefab buttons, and
// dropping resources and entities onto the pickers (use counts, labels, refusals).
#include "editor/ImInspector.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "ai/nav/AIAgent.h"
#include "ecs/Entity.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "editor/EditorImGui.h"
#include "editor/EditorSystem.h"
#include "editor/ItemProbe.h"
#include "editor/Payloads.h"
#include "editor/Pickers.h"
#include "editor/PopupList.h"
#include "editor/Selection.h"
#include "engine/Engine.h"
#include "graphics/Light.h"
#include "graphics/MeshRenderer.h"
#include "physics/Rigidbody.h"
#include "platform/KeyCodes.h"
#include "scene/Prefab.h"
#include "scene/Transform.h"
#include "scripting/MonoWrapper.h"
#include "scripting/Script.h"
#include "tests/editor/support/EditorFrames.h"
#include "ui/UIText.h"

namespace {

using namespace Quor;
using namespace Quor::Editor;
using EditorTest::Ctrl;
using EditorTest::Key;
using EditorTest::MouseButton;
using EditorTest::MouseTo;

// Runs the inspector against live components: a test selects an entity, draws frames until its
// fields have recorded positions, then clicks, drags or types at those positions and reads the
// components back from the world. Most checks compare the undo step count with one taken just
// before the edit, which separates undoable edits from those that only mark the scene modified.
// Drags from outside the inspector need a second window in the same frame, so they use a
// hand-built frame instead of the usual one. The derived script fixture adds a running Mono domain
// with compiled scripts.
class ImInspectorTest : public EditorTest::EditorProject {
protected:
  void SetUp() override {
    EditorProject::SetUp();
    RegisterEngineReflection();  // every component type's properties, as the engine has them
    inspector = static_cast<ImInspector*>(editor->FindWindow("Inspector"));
    ASSERT_NE(inspector, nullptr);
  }
  // Selects `id` and draws until the inspector shows it.
  void Show(u64 id) {
    // The selection comes before the frames, since the item positions used by the next click are
    // recorded while drawing.
    SelectEntity(Core::GUID(id));
    Frame();
    Frame();
  }
  // One editor frame with a window "Source" on top whose body `source` draws (drag sources).
  void FrameWith(const std::function<void()>& source) {
    // Built by hand because the source window has to be submitted between the begin and end of the
    // same ImGui frame as the editor's windows.
    EditorImGui::BeginFrame(1600, 900);
    ImGui::SetNextWindowPos(ImVec2(700.0f, 500.0f));
    ImGui::SetNextWindowSize(ImVec2(200.0f, 100.0f));
    // Requested every frame, so the source window stays in front and the press lands on its button
    // whatever lies beneath.
    ImGui::SetNextWindowFocus();
    ImGui::Begin("Source", nullptr, ImGuiWindowFlags_NoDecoration);
    source();
    ImGui::End();
    for (const auto& window : editor->Windows()) {
      if (window) window->Update();
    }
    EditorImGui::EndFrame();
    // Shortcuts are handled after the frame has ended, once the windows have had their turn with
    // the keys.
    editor->HandleShortcuts();
  }
  // Drags from the source button to the probe's item `target` and drops there.
  void DragOnto(const std::function<void()>& setPayload, const std::string& target) {
    // The same button is submitted in every frame of the drag, since ImGui needs the source item
    // to stay alive while it is held.
    const auto source = [&] {
      ImGui::Button("source", ImVec2(100.0f, 40.0f));
      ItemProbe::Record("source");
      // True only while the button is being dragged, so the plain frames before the press set no
      // payload.
      if (ImGui::BeginDragDropSource()) {
        setPayload();
        ImGui::EndDragDropSource();
      }
    };
    // This first frame only records where the button and the target are; nothing is pressed yet.
    FrameWith(source);
    const ImVec2 from = ItemProbe::Centre("source");
    const ImVec2 to = ItemProbe::Centre(target);
    // A negative x means the target was not drawn. The assertion leaves this helper only, so the
    // calling test goes on to its own checks.
    ASSERT_GE(to.x, 0.0f) << target;
    MouseTo(from);
    FrameWith(source);
    MouseButton(0, true);
    FrameWith(source);
    for (int i = 1; i <= 4; ++i) {
      MouseTo(ImVec2(from.x + (to.x - from.x) * i / 4.0f, from.y + (to.y - from.y) * i / 4.0f));
      FrameWith(source);
    }
    // The target takes the payload in the frame that sees the release; the second frame then draws
    // the result.
    MouseButton(0, false);
    FrameWith(source);
    FrameWith(source);
  }
  // Presses at `at`, moves `dx` pixels right in `steps` frames (calling `each` after every
  // frame), releases.
  void Drag(ImVec2 at, float dx, int steps, const std::function<void(int)>& each = {}) {
    MouseTo(at);
    Frame();
    MouseButton(0, true);
    Frame();
    for (int i = 1; i <= steps; ++i) {
      // Each position is worked out from the start point, not from the last one, so the final
      // frame lies exactly `dx` pixels away. With 60 pixels in 10 steps, the mouse moves 6 per
      // frame.
      MouseTo(ImVec2(at.x + dx * i / steps, at.y));
      Frame();
      // Called after the frame, so the callback sees the value that this frame's motion wrote.
      if (each) each(i);
    }
    MouseButton(0, false);
    Frame();
  }
  // The left third of a three-float drag (its x field).
  ImVec2 FirstOfThree(const std::string& label) {
    ImVec2 min;
    ImVec2 max;
    EXPECT_TRUE(ItemProbe::Find(label, &min, &max)) << label;
    // A sixth of the width is the middle of the first third: for an item from x 100 to 400 this
    // gives 150, the centre of the field from 100 to 200.
    return ImVec2(min.x + (max.x - min.x) / 6.0f, (min.y + max.y) * 0.5f);
  }
  // Goes through the Ctrl+Z shortcut rather than calling the editor. Ctrl is down before Z, and
  // the last frame sees both released, so a later call counts as a new press.
  void Undo() {
    Ctrl(true);
    Key('Z', true);
    Frame();
    Key('Z', false);
    Ctrl(false);
    Frame();
  }
  u32 Steps() const { return editor->History().UndoCount(); }
  template <typename T>
  T* Get(u64 id) {
    // Looked up anew on each call, so a check after an undo reads the component that is in the
    // world now.
    return Zolt::World::GetComponent<T>(world, id);
  }
  template <typename T>
  T* Add(u64 id) {
    EXPECT_TRUE(Zolt::World::AddComponent<T>(world, id));
    return Get<T>(id);
  }
  ImInspector* inspector = nullptr;
};

TEST_F(ImInspectorTest, TheLockKeepsItsEntityUntilItIsGoneThenFollowsTheSelection) {
  const u64 a = Create("A");
  const u64 b = Create("B");
  Show(a);
  ClickItem("Lock");
  EXPECT_TRUE(inspector->locked);
  Show(b);
  EXPECT_EQ(inspector->ShownEntity(), a);
  ClickItem("Lock");
  // Unlocking follows the selection made while locked; B needs no second click.
  EXPECT_EQ(inspector->ShownEntity(), b);
  ClickItem("Lock");
  // B is locked when it is destroyed, so the next frame has to drop the lock by itself and show
  // the selected C.
  world->entityManager.DestroyEntityNow(b);
  const u64 c = Create("C");
  SelectEntity(Core::GUID(c));
  Frame();
  EXPECT_FALSE(inspector->locked);
  EXPECT_EQ(inspector->ShownEntity(), c);
}

TEST_F(ImInspectorTest, HexShowsTheIdBytesLeastSignificantFirst) {
  const struct {
    u64 id;
    // 258 is 0x0102: the low byte 02 comes first, then 01, then six zero bytes, which gives
    // "0201000000000000". There are always sixteen digits.
    const char* hex;
  } cases[] = {{258, "0201000000000000"}, {0xFFFFFFFFFFFFFFFFull, "FFFFFFFFFFFFFFFF"}, {0xAB, "AB00000000000000"}};
  for (const auto& c : cases) EXPECT_EQ(ImInspector::HexBytes(c.id), c.hex) << c.id;
}

TEST_F(ImInspectorTest, ATransformDragMovesTheEntityEveryFrameAndLeavesOneUndoStep) {
  const u64 a = Create("A");
  Get<Transform>(a)->SetLocalPosition({1.0f, 2.0f, 3.0f});
  Show(a);
  const u32 before = Steps();
  float last = 1.0f;
  int moves = 0;
  Drag(FirstOfThree("Transform/LocalPosition"), 60.0f, 10, [&](int) {
    const float x = Get<Transform>(a)->GetLocalPosition().x;
    // Counts the frames in which x grew. Ten frames move the mouse, and the check below lets one
    // of them pass without a change.
    if (x > last) ++moves;
    last = x;
  });
  EXPECT_GE(moves, 9);
  EXPECT_GT(Get<Transform>(a)->GetLocalPosition().x, 1.0f);
  // Ten frames wrote to the component, but the whole press-to-release edit is one step.
  EXPECT_EQ(Steps(), before + 1);
  Undo();
  // Undo returns to the value before the press, not to that of the frame before the last.
  EXPECT_FLOAT_EQ(Get<Transform>(a)->GetLocalPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(Get<Transform>(a)->GetLocalPosition().z, 3.0f);
}

TEST_F(ImInspectorTest, AClickWithoutMotionLeavesOneStepThatChangesNothing) {
  const u64 a = Create("A");
  Get<Transform>(a)->SetLocalPosition({4.0f, 0.0f, 0.0f});
  Show(a);
  const u32 before = Steps();
  Click(FirstOfThree("Transform/LocalPosition"));
  Frame();
  // Pressing and releasing the field is enough to record a step, even when its before and after
  // values are equal.
  EXPECT_EQ(Steps(), before + 1);
  EXPECT_FLOAT_EQ(Get<Transform>(a)->GetLocalPosition().x, 4.0f);
}

TEST_F(ImInspectorTest, TypingIntoUITextChangesItLiveAndLeavesOneStep) {
  const u64 a = CreateBare("Label");
  Add<UIText>(a)->SetText("hi");
  Show(a);
  const u32 before = Steps();
  // The typed letters land after the existing text, so the value runs "hia", "hiab", "hiabc".
  ClickItem("UIText/Text");
  const char* keys[] = {"a", "b", "c"};
  std::string typed = "hi";
  for (const char* k : keys) {
    EditorTest::Type(k);
    Frame();
    typed += k;
    EXPECT_EQ(Get<UIText>(a)->GetText(), typed);
  }
  // The component already holds the new text, but the step is recorded only when the edit ends,
  // here by Return.
  EXPECT_EQ(Steps(), before);
  Key(Platform::Key::Return, true);
  Frame();
  Key(Platform::Key::Return, false);
  Frame();
  EXPECT_EQ(Steps(), before + 1);
  Undo();
  EXPECT_EQ(Get<UIText>(a)->GetText(), "hi");
}

TEST_F(ImInspectorTest, TheCloseButtonOfACollapsedHeaderRemovesTheComponentAndUndoBringsItBack) {
  const u64 a = CreateBare("Body");
  Add<Rigidbody>(a)->Mass = 5.0f;
  Show(a);
  ClickItem("Rigidbody");  // collapses it
  Frame();
  ClickItem("Rigidbody close");
  Frame();
  EXPECT_FALSE(Zolt::World::HasComponent<Rigidbody>(world, a));
  Undo();
  ASSERT_TRUE(Zolt::World::HasComponent<Rigidbody>(world, a));
  // The mass set before the removal shows that undo restores the component's values, not just its
  // presence.
  EXPECT_FLOAT_EQ(Get<Rigidbody>(a)->Mass, 5.0f);
}

TEST_F(ImInspectorTest, SwitchingEntityDuringADragWritesNothingIntoTheNewOne) {
  const u64 a = Create("A");
  const u64 b = Create("B");
  Get<Transform>(a)->SetLocalPosition({1.0f, 0.0f, 0.0f});
  // A drag to the right from 1 can't arrive at -8, so a write that reached B would show.
  Get<Transform>(b)->SetLocalPosition({-8.0f, 0.0f, 0.0f});
  Show(a);
  const u32 before = Steps();
  // The selection changes after 40 of the 80 pixels. The button stays down and the mouse moves on
  // for four more frames over the same field, now showing B.
  Drag(FirstOfThree("Transform/LocalPosition"), 80.0f, 8, [&](int i) {
    if (i == 4) SelectEntity(Core::GUID(b));
  });
  Frame();
  EXPECT_FLOAT_EQ(Get<Transform>(b)->GetLocalPosition().x, -8.0f);
  // A keeps what the drag wrote before the switch; it is not rolled back.
  const float moved = Get<Transform>(a)->GetLocalPosition().x;
  EXPECT_GT(moved, 1.0f);
  // A's edit up to the switch is its own step; undoing it touches only A.
  EXPECT_EQ(Steps(), before + 1);
  Undo();
  EXPECT_FLOAT_EQ(Get<Transform>(a)->GetLocalPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(Get<Transform>(b)->GetLocalPosition().x, -8.0f);
}

TEST_F(ImInspectorTest, AddComponentOffersTheTypesTheEntityLacksInTypeIdOrder) {
  const u64 a = Create("A");
  Add<MeshRenderer>(a);
  PopupList list("Add Component List");
  // Fills a list owned by the test, so the entries can be read without opening the popup.
  inspector->DrawAddComponentList(a, list);
  std::vector<std::string> names;
  for (const auto& entry : list.entries) names.push_back(entry->name);
  // Transform and MeshRenderer are missing because the entity has them. The order is that of the
  // type ids, not the alphabet, so a newly offered component type belongs at the place of its id.
  const std::vector<std::string> expected = {"Camera",        "Animator",        "Rigidbody",       "SpringJoint",
                                             "AIWaypoints",   "AIGrid",          "AIAgent",         "AIBTree",
                                             "Scripts",       "AudioSource",     "AudioListener",   "Light",
                                             "UIElement",     "UIText",          "Line",            "ParticleEmitter",
                                             "CatmullRomSpline", "UIButton",     "UICheckbox",      "UISlider"};
  EXPECT_EQ(names, expected);

  // The button of an entity short enough to show it.
  const u64 b = Create("B");
  Show(b);
  const u32 before = Steps();
  // Cleared so that a true value at the end can only come from the click on the entry.
  editor->modified = false;
  ClickItem("Add Component");
  Frame();
  ClickItem("Light");
  Frame();
  EXPECT_TRUE(Zolt::World::HasComponent<Light>(world, b));
  EXPECT_EQ(Steps(), before);
  EXPECT_TRUE(editor->modified);
}

TEST_F(ImInspectorTest, NameEditsMarkModifiedWithoutAStepWhileDisableIsUndoable) {
  const u64 a = Create("A");
  Show(a);
  const u32 before = Steps();
  editor->modified = false;
  ClickItem("Name");
  EditorTest::Type("x");
  Frame();
  Key(Platform::Key::Return, true);
  Frame();
  Key(Platform::Key::Return, false);
  Frame();
  // The letter is added to the end of the old name "A".
  EXPECT_EQ(Get<Zolt::Entity>(a)->Name, "Ax");
  EXPECT_EQ(Steps(), before);
  EXPECT_TRUE(editor->modified);

  ClickItem("Disable");
  Frame();
  EXPECT_TRUE(Zolt::World::HasComponent<Zolt::Disabled>(world, a));
  // Unlike the name edit above, Disable goes through the undo history.
  EXPECT_EQ(Steps(), before + 1);
  Undo();
  EXPECT_FALSE(Zolt::World::HasComponent<Zolt::Disabled>(world, a));
}

TEST_F(ImInspectorTest, NewLayersComeThroughThePopUpAndStopAtSixteen) {
  const u64 a = Create("A");
  Show(a);
  GeneralSettings& general = inspector->General();
  editor->modified = false;
  // The click opens the layer list, and the next frame draws its entries, so "Add new layer" has a
  // position to click.
  ClickItem("Layer");
  Frame();
  ClickItem("Layer/Add new layer");
  Frame();
  EditorTest::Type("Water");
  Answer(true);
  // Two, because one layer exists before the test adds its own.
  ASSERT_EQ(general.Layers.size(), 2u);
  // The layers are ordered by key, and the new one takes the highest key, so it is the last.
  EXPECT_EQ(general.Layers.rbegin()->second, "Water");
  EXPECT_TRUE(editor->modified);

  while (general.Layers.size() < 16) general.AddLayer("L" + std::to_string(general.Layers.size()));
  // With sixteen layers in place, the same clicks and a confirmed answer add nothing.
  ClickItem("Layer");
  Frame();
  ClickItem("Layer/Add new layer");
  Frame();
  EditorTest::Type("Late");
  Answer(true);
  EXPECT_EQ(general.Layers.size(), 16u);
}

TEST_F(ImInspectorTest, PrefabButtonsActAtOnceMarkModifiedAndLeaveNoStep) {
  const u64 a = Create("A");
  // Set before the prefab is made, so the master starts with an intensity of 1.
  Add<Light>(a)->Intensity = 1.0f;
  const u64 prefab = CreatePrefab(a, "Crate", kPrefabFolder);
  ASSERT_NE(prefab, 0u);
  ASSERT_TRUE(Zolt::World::HasComponent<Zolt::PrefabInstance>(world, a));
  // The instance component holds the master's id. The master is an entity in the same world, so
  // its components can be read with the same helpers.
  const u64 master = Get<Zolt::PrefabInstance>(a)->Entity.num;
  Show(a);
  const u32 before = Steps();

  Get<Light>(a)->Intensity = 5.0f;
  editor->modified = false;
  ClickItem("Revert");
  Frame();
  // Revert copies from master to instance: the local 5 gives way to the master's 1.
  EXPECT_FLOAT_EQ(Get<Light>(a)->Intensity, 1.0f);
  EXPECT_TRUE(editor->modified);

  Get<Light>(a)->Intensity = 7.0f;
  editor->modified = false;
  ClickItem("Apply");
  Frame();
  // Apply goes the other way and writes the instance's 7 into the master.
  EXPECT_FLOAT_EQ(Get<Light>(master)->Intensity, 7.0f);
  EXPECT_TRUE(editor->modified);

  editor->modified = false;
  ClickItem("Detach");
  Frame();
  EXPECT_FALSE(Zolt::World::HasComponent<Zolt::PrefabInstance>(world, a));
  EXPECT_TRUE(editor->modified);
  // Compared once at the end, so it covers Revert, Apply and Detach together.
  EXPECT_EQ(Steps(), before);
}

TEST_F(ImInspectorTest, SelectShowsThePrefabMaster) {
  const u64 a = Create("A");
  ASSERT_NE(CreatePrefab(a, "Crate", kPrefabFolder), 0u);
  const u64 master = Get<Zolt::PrefabInstance>(a)->Entity.num;
  Show(a);
  ClickItem("Select");
  Frame();
  EXPECT_EQ(inspector->ShownEntity(), master);
}

TEST_F(ImInspectorTest, AResourceDropIsTakenOnlyBySlotsOfItsExtensionAndTheClearButtonReleasesIt) {
  const u64 wall = AddFile("Assets/Textures/wall.tex", "texture", 9001);
  ASSERT_EQ(wall, 9001u);
  const u64 a = CreateBare("Mesh");
  Add<MeshRenderer>(a);
  Show(a);
  const auto texture = [] { SetResourcePayload(ResourcePayloadData::Make(".tex", 9001)); };
  // The counts below are relative to this one, taken before the first drop, so references held
  // elsewhere don't matter.
  const i32 counted = resources->requiredCounts[wall];
  const u32 before = Steps();

  DragOnto(texture, "MeshRenderer/Model");
  // The model slot wants a different extension, so it ignores the texture and records no step.
  EXPECT_EQ(Get<MeshRenderer>(a)->GetModel().GetGUID(), 0u);
  EXPECT_EQ(Steps(), before);

  DragOnto(texture, "MeshRenderer/DiffuseMap");
  EXPECT_EQ(Get<MeshRenderer>(a)->GetDiffuseMap().GetGUID(), wall);
  EXPECT_EQ(MakeResourceHandleLabel(Get<MeshRenderer>(a)->GetDiffuseMap()), "wall.tex (Texture)");
  // The live handle counts once, and so does the step's copy of the component.
  EXPECT_EQ(resources->requiredCounts[wall], counted + 2);
  EXPECT_EQ(Steps(), before + 1);

  ClickItem("MeshRenderer/DiffuseMap/X");
  Frame();
  EXPECT_EQ(Get<MeshRenderer>(a)->GetDiffuseMap().GetGUID(), 0u);
  // Clearing drops only the resource. The extension stays, so the slot still names its type and
  // knows what it accepts.
  EXPECT_EQ(Get<MeshRenderer>(a)->GetDiffuseMap().Extension, ".tex");
  EXPECT_EQ(MakeResourceHandleLabel(Get<MeshRenderer>(a)->GetDiffuseMap()), "None (Texture)");
  EXPECT_EQ(Get<MeshRenderer>(a)->GetDiffuseMap().Get<Resource>(), nullptr);
  // The live handle's count is given back; the new step's "before" copy holds one.
  EXPECT_EQ(resources->requiredCounts[wall], counted + 2);
  EXPECT_EQ(Steps(), before + 2);
  Undo();
  EXPECT_EQ(Get<MeshRenderer>(a)->GetDiffuseMap().GetGUID(), wall);
  // Three references: the live handle again, the "after" copy of the drop's step, and the "before"
  // copy of the clearing step, which is kept for redo.
  EXPECT_EQ(resources->requiredCounts[wall], counted + 3);
}

TEST_F(ImInspectorTest, AnEntityDroppedOnAnAgentsPathFindingFieldIsShownByName) {
  const u64 target = Create("Grid Holder");
  const u64 a = CreateBare("Agent");
  Add<AIAgent>(a);
  Show(a);
  DragOnto([&] { SetAssetPayload(AssetPayloadData::Make(kEntityType, target)); }, "AIAgent/PathFinding");
  EXPECT_EQ(Get<AIAgent>(a)->PathFinding.guid, target);
  std::string label = "None (.entity)";
  MakeAssetObjLabel(label, Get<AIAgent>(a)->PathFinding);
  EXPECT_EQ(label, "Grid Holder");

  ClickItem("AIAgent/PathFinding/X");
  Frame();
  EXPECT_EQ(Get<AIAgent>(a)->PathFinding.guid, 0u);
  label = "None (.entity)";
  MakeAssetObjLabel(label, Get<AIAgent>(a)->PathFinding);
  // The label now comes from the asset's empty state and replaces the ".entity" text passed in.
  EXPECT_EQ(label, "None (Game Object)");
}

TEST_F(ImInspectorTest, AssetLabelsNameTheResourceOrTheEntity) {
  AddFile("Assets/Scenes/Level1.scene", "{}", 777);
  const u64 e = Create("Hero");
  const struct {
    const char* type;
    u64 guid;
    const char* expected;
  } cases[] = {
      {".scene", 777, "Level1.scene"},  {".scene", 0, "start"},          {".scene", 12345, "start"},
      {".entity", 0, "None (Game Object)"}, {".entity", 424242, "start"}, {".foo", 0, "None (Game Object)"},
  };
  for (const auto& c : cases) {
    AssetObj asset(c.type);
    asset.guid = c.guid;
    // Preset so that "start" in the table means the function left the label alone, as it does for
    // ids it can't resolve and for a scene with id 0. Id 0 of the other types gives the "None"
    // text.
    std::string label = "start";
    MakeAssetObjLabel(label, asset);
    EXPECT_EQ(label, c.expected) << c.type << " " << c.guid;
  }
  AssetObj hero(".entity");
  hero.guid = e;
  std::string label = "start";
  MakeAssetObjLabel(label, hero);
  EXPECT_EQ(label, "Hero");
}

// The Script drawer on a slot of the compiled fixture class (the test program's one runtime).
class ImInspectorScriptTest : public ImInspectorTest {
protected:
  void SetUp() override {
    ImInspectorTest::SetUp();
    // Must come before the runtime starts: Mono can't be started again in a process once it has
    // been shut down, and each test of this fixture runs SetUp.
    MonoWrapper::KeepRuntimeForProcess(true);
    ASSERT_TRUE(MonoWrapper::StartRuntime());
    // The assembly has to be in the project folder before the scripts are compiled; a copy left
    // from before is overwritten.
    std::filesystem::copy_file(QUOR_EDITOR_FIXTURE_ASSEMBLY, folder->project / "QuorScripts.dll",
                               std::filesystem::copy_options::overwrite_existing);
    MonoWrapper::SetEditorShownQuery([] { return false; });
    CompileScripts();
    // The query is needed only for the compile step and is taken back, so it doesn't carry over
    // into the test.
    MonoWrapper::SetEditorShownQuery({});
  }
  void TearDown() override {
    // The world goes first because its script components hold objects of the domain that is
    // unloaded next; the base fixture comes down last.
    ClearWorld();
    MonoWrapper::UnloadScriptDomain();
    ImInspectorTest::TearDown();
  }
  int Count(u64 id) {
    // Reads the C# object itself, not the inspector's copy of the value. The entity must have a
    // script in slot 0 with a created instance.
    MonoObject* object = Get<Script>(id)->Scripts[0].Instance.object;
    int value = 0;
    mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), "count"), &value);
    return value;
  }
};

TEST_F(ImInspectorScriptTest, ACSharpFieldDragIsOneStepWhoseUndoWritesTheFieldBack) {
  const u64 a = CreateBare("Scripted");
  Script* script = Add<Script>(a);
  ScriptBase slot;
  slot.className = "InspectorFields";
  slot.Instance.className = "InspectorFields";
  // The C# object has to exist before the slot is moved into the component, as the inspector shows
  // the fields of that object.
  ASSERT_TRUE(slot.Instance.Create());
  script->Scripts.push_back(std::move(slot));
  Show(a);
  // Opens the element's details; its fields are drawn, and so recorded by the probe, only from the
  // next frame.
  ClickItem("Scripts/Scripts/show more");
  Frame();
  const std::string field = "Scripts/Scripts/Element 0/Instance/count";
  // With null outputs this only asks whether the field was drawn.
  ASSERT_TRUE(ItemProbe::Find(field, nullptr, nullptr));
  const u32 before = Steps();
  const ImVec2 at = ItemProbe::Centre(field);
  Drag(at, 30.0f, 5);
  Frame();
  EXPECT_GT(Count(a), 3);
  EXPECT_EQ(Steps(), before + 1);
  Undo();
  // 3 is the value the field had before the drag, so undo has written it back into the C# object.
  EXPECT_EQ(Count(a), 3);
}

}  // namespace
