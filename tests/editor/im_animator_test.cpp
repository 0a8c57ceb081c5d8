// The "Animator" window on a real controller and real clips in a temporary project, driven
// through headless editor frames: the add-parameter naming rule, the state column's drop target
// (clips accepted, other resources refused), the state buttons (the start state's green, its
// pop-up, deleting rows while they are walked, a deleted selection), a condition switched to
// another parameter and predicate, the narrow-window columns, and the file "Save" writes read
// back.
#include "editor/ImAnimator.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "animation/AnimationController.h"
#include "editor/DockLayout.h"
#include "editor/EditorImGui.h"
#include "editor/EditorSystem.h"
#include "editor/ItemProbe.h"
#include "editor/Payloads.h"
#include "engine/Engine.h"
#include "tests/animation/support/ClipSamples.h"
#include "tests/editor/support/EditorFrames.h"

namespace {

using namespace Quor;
using namespace Quor::Editor;
using EditorTest::MouseButton;
using EditorTest::MouseTo;

// The GUIDs must differ from one another and from the 7010 that the save test gives its copy,
// since a resource is registered and looked up by this number.
constexpr u64 kController = 7001;
constexpr u64 kIdleClip = 7002;
constexpr u64 kWalkClip = 7003;
constexpr u64 kLateClip = 7004;  // registered, never loaded
const char* kControllerPath = "Assets/Anim/Hero.animcon";
// With no states and an empty StartingState, the first state added becomes the start state. The
// save test also compares the file with this text to see that something was written.
const char* kEmptyController =
    R"({"AnimationController": {"AnimationStates": [], "StartingState": "", "Parameters": []}})";

const std::string kTransitions = "Animator/Inspector/Transitions/";

// Runs the window inside a temporary project. Tests call PickController first, then change the
// controller through the window or through Edited(), and read the outcome from the controller, the
// probe's rectangles or the saved file.
class ImAnimatorTest : public EditorTest::EditorProject {
protected:
  // The order matters: reflection is registered before a controller is read, files are added
  // before they are loaded, and the closing frame draws the window so that the probe has
  // rectangles to click.
  void SetUp() override {
    EditorProject::SetUp();
    RegisterEngineReflection();  // the controllers' properties and enumerations
    AddFile(kControllerPath, kEmptyController, kController);
    AddFile("Assets/Anim/Idle.modelanim", TestSupport::ClipBytes(TestSupport::EmptyClip("Idle", 10.0, 25.0)),
            kIdleClip);
    AddFile("Assets/Anim/Walk.modelanim", TestSupport::ClipBytes(TestSupport::EmptyClip("Walk", 10.0, 25.0)),
            kWalkClip);
    AddFile("Assets/Anim/Late.modelanim", TestSupport::ClipBytes(TestSupport::EmptyClip("Late", 10.0, 25.0)),
            kLateClip);
    for (const u64 guid : {kController, kIdleClip, kWalkClip}) resources->LoadResource(guid, false);
    animator = static_cast<ImAnimator*>(editor->FindWindow("Animator"));
    // A fatal failure here makes gtest skip the test body, so the tests can use the pointer
    // without checking it again.
    ASSERT_NE(animator, nullptr);
    animator->open = true;
    EditorImGui::FocusWindow("Animator");
    Frame();
  }
  // Drops the controller on the picker, as the asset browser's drag does.
  void PickController() {
    DragOnto([] { SetResourcePayload(ResourcePayloadData::Make(".animcon", kController)); }, "Animator/Controller");
    ASSERT_NE(animator->Controller(), nullptr);
  }
  // Dereferences the window's current controller, so PickController must have succeeded first.
  AnimationController& Edited() { return *animator->Controller(); }
  // The controller with states Idle (the start), Run and Walk, playing the two clips.
  void AddStates() {
    Edited().AddStateFromClip(ResourceHandle::ConstructFromGUID(kIdleClip));
    Edited().AddStateFromClip(ResourceHandle::ConstructFromGUID(kWalkClip));
    // The map's operator[] creates Run on the spot, without a clip of that name. Its name sorts
    // between Idle and Walk, which the deletion test relies on to erase a row in mid-walk.
    Edited().AnimationStates["Run"].Clip.SetGUID(kWalkClip);
    Frame();
  }
  // Names come in the container's key order, not the order of adding: Walk added before Idle still
  // gives {"Idle", "Walk"}.
  std::vector<std::string> StateNames() {
    std::vector<std::string> names;
    for (const auto& [name, state] : Edited().AnimationStates) names.push_back(name);
    return names;
  }
  // Opens the context pop-up of probe item `item` (right button) and clicks its entry `entry`.
  void ChooseFromPopup(const std::string& item, const std::string& entry, int button = 1) {
    // The frame after this click draws the pop-up, which puts its entries in the probe; without it
    // the second click would have no rectangle to aim at. Callers pass button 0 for pop-ups that
    // open on a left click, such as "+" and the combo boxes.
    ClickItem(item, button);
    Frame();
    ClickItem(entry);
    Frame();
  }
  // Whether the last frame filled part of the probe's rectangle `label` with the start state's
  // green.
  static bool Green(const std::string& label) {
    ImVec2 min;
    ImVec2 max;
    // An item that was not recorded also gives false, the same answer as a button in another
    // colour.
    if (!ItemProbe::Find(label, &min, &max)) return false;
    // Packed by ImGui's own conversion so that vertex colours can be compared exactly: 0.5 becomes
    // 128, giving (0, 128, 0, 255). A hovered button in another shade does not match.
    const ImU32 green = ImGui::ColorConvertFloat4ToU32(ImVec4(0.0f, 0.5f, 0.0f, 1.0f));
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
      for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
        // The edges count as inside, because a plain filled rectangle has its vertices on its
        // corners.
        if (v.col == green && v.pos.x >= min.x && v.pos.x <= max.x && v.pos.y >= min.y && v.pos.y <= max.y) return true;
      }
    }
    return false;
  }
  // Whether `label` is recorded in a frame drawn after the probe was emptied.
  bool Drawn(const std::string& label) {
    // Emptying first keeps an entry from an earlier frame from answering. Calls to ItemProbe::Find
    // straight after Drawn therefore ask about this same frame.
    ItemProbe::Clear();
    Frame();
    return ItemProbe::Find(label, nullptr, nullptr);
  }

  // One editor frame with a window "Source" on top holding a drag source button.
  void FrameWith(const std::function<void()>& setPayload) {
    EditorImGui::BeginFrame(1600, 900);
    ImGui::SetNextWindowPos(ImVec2(700.0f, 500.0f));
    ImGui::SetNextWindowSize(ImVec2(200.0f, 100.0f));
    // Focus is taken in each of these frames so that the press lands on the source button and not
    // on an editor window beneath it.
    ImGui::SetNextWindowFocus();
    ImGui::Begin("Source", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::Button("source", ImVec2(100.0f, 40.0f));
    ItemProbe::Record("source");
    // Refers to the button submitted just above and returns true only while that button is being
    // dragged. The payload is set anew in each frame of the drag, and EndDragDropSource may be
    // called only after a true result.
    if (ImGui::BeginDragDropSource()) {
      setPayload();
      ImGui::EndDragDropSource();
    }
    ImGui::End();
    // The editor's windows are updated after the source, so their drop targets see the payload set
    // in this same frame.
    for (const auto& window : editor->Windows()) {
      if (window) window->Update();
    }
    EditorImGui::EndFrame();
  }
  // Drags from the source button to the probe's item `target` and drops there.
  void DragOnto(const std::function<void()>& setPayload, const std::string& target) {
    // A first frame with no press, so that the probe knows where the source button lies before its
    // centre is read.
    FrameWith(setPayload);
    const ImVec2 from = ItemProbe::Centre("source");
    const ImVec2 to = ItemProbe::Centre(target);
    // Stops before the mouse button goes down, so a missing target does not leave a drag running.
    ASSERT_GE(to.x, 0.0f) << target;
    // The hover gets a frame of its own before the press, because ImGui decides which item a press
    // belongs to from what the mouse is over.
    MouseTo(from);
    FrameWith(setPayload);
    MouseButton(0, true);
    FrameWith(setPayload);
    // Moves in quarters, one frame each: from x 750 to 350 the mouse passes 650, 550 and 450. This
    // carries it past ImGui's drag threshold and leaves it over the target for a frame before the
    // release.
    for (int i = 1; i <= 4; ++i) {
      MouseTo(ImVec2(from.x + (to.x - from.x) * i / 4.0f, from.y + (to.y - from.y) * i / 4.0f));
      FrameWith(setPayload);
    }
    // The drop is delivered in the frame that sees the release, so the source must still be drawn
    // there. The plain frame afterwards shows the result without the source window.
    MouseButton(0, false);
    FrameWith(setPayload);
    Frame();
  }

  // Points to a window held by the editor; the fixture does not delete it.
  ImAnimator* animator = nullptr;
};

TEST_F(ImAnimatorTest, WithoutAControllerOnlyThePickerIsDrawn) {
  EXPECT_TRUE(Drawn("Animator/Controller"));
  EXPECT_FALSE(ItemProbe::Find("Animator/Save", nullptr, nullptr));
  EXPECT_FALSE(ItemProbe::Find("Animator/Parameters", nullptr, nullptr));
  PickController();
  EXPECT_TRUE(Drawn("Animator/Save"));
  EXPECT_TRUE(ItemProbe::Find("Animator/States", nullptr, nullptr));
}

TEST_F(ImAnimatorTest, NewParametersTakeTheDefaultOrTypedNameThenNumberedOnesAndClearTheField) {
  PickController();
  // With the name field empty, three additions give NewBool, then NewBool0 and NewBool1: the first
  // clash is numbered 0.
  for (int i = 0; i < 3; ++i) ChooseFromPopup("Animator/Parameters/+", "Bool", 0);
  ClickItem("Animator/Parameters/Name");
  EditorTest::Type("Speed");
  Frame();
  ChooseFromPopup("Animator/Parameters/+", "Float", 0);
  ClickItem("Animator/Parameters/Name");
  EditorTest::Type("Speed");
  Frame();
  ChooseFromPopup("Animator/Parameters/+", "Int", 0);
  // The field still held "Speed" before the Int was added, so getting NewTrigger here shows that
  // adding a parameter clears it.
  ChooseFromPopup("Animator/Parameters/+", "Trigger", 0);
  EXPECT_TRUE(animator->newParameterName.empty());

  // A reference to the live map, so the checks after the deletion see the change without fetching
  // it again.
  const std::map<std::string, AnimationParameter>& parameters = Edited().Parameters;
  std::vector<std::string> names;
  for (const auto& [name, parameter] : parameters) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"NewBool", "NewBool0", "NewBool1", "NewTrigger", "Speed", "Speed0"}));
  EXPECT_EQ(parameters.at("Speed").Type, ParameterType::Float);
  EXPECT_EQ(parameters.at("Speed0").Type, ParameterType::Int);
  EXPECT_EQ(parameters.at("NewTrigger").Type, ParameterType::Trigger);
  EXPECT_EQ(parameters.at("Speed0").Value, ParameterValue());

  // "Delete" on a row in the middle of the walk: the rows after it are still drawn.
  ChooseFromPopup("Animator/Parameters/NewBool0", "Delete");
  EXPECT_EQ(parameters.count("NewBool0"), 0u);
  EXPECT_EQ(parameters.size(), 5u);
  EXPECT_TRUE(Drawn("Animator/Parameters/Speed0"));
}

TEST_F(ImAnimatorTest, TheStateColumnTakesLoadedClipsOnly) {
  PickController();
  struct Case {
    const char* name;
    const char* extension;
    u64 guid;
    std::vector<std::string> states;
  };
  // The cases share one controller and build on each other, so their order matters. The first
  // names a clip that is loaded, which leaves the extension as the reason for refusing it.
  const Case cases[] = {
      {"a texture is refused, whatever it names", ".tex", kWalkClip, {}},
      {"a clip not loaded adds nothing", ".modelanim", kLateClip, {}},
      {"a clip becomes a state and the start state", ".modelanim", kWalkClip, {"Walk"}},
      {"a second clip adds a state", ".modelanim", kIdleClip, {"Idle", "Walk"}},
      {"the same clip again adds nothing", ".modelanim", kIdleClip, {"Idle", "Walk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DragOnto([&] { SetResourcePayload(ResourcePayloadData::Make(c.extension, c.guid)); }, "Animator/States");
    EXPECT_EQ(StateNames(), c.states);
  }
  // Walk was dropped first and stays the start state, although Idle sorts before it.
  EXPECT_EQ(Edited().StartingState, "Walk");
  EXPECT_EQ(Edited().AnimationStates.at("Idle").Clip.GetGUID(), kIdleClip);
}

TEST_F(ImAnimatorTest, OnlyOtherStatesOfferSetStartStateAndDeletingTheSelectedOneClearsTheSelection) {
  PickController();
  AddStates();
  EXPECT_TRUE(Green("Animator/States/Idle"));
  EXPECT_FALSE(Green("Animator/States/Walk"));
  ClickItem("Animator/States/Idle", 1);
  EXPECT_TRUE(Drawn("Delete"));
  EXPECT_FALSE(ItemProbe::Find("Set Start State", nullptr, nullptr)) << "Idle is the start state";
  ChooseFromPopup("Animator/States/Walk", "Set Start State");
  EXPECT_EQ(Edited().StartingState, "Walk");
  // Hovering changes a button's colour, which would defeat the exact comparison in Green.
  MouseTo(ImVec2(-100.0f, -100.0f));  // no button hovered
  Frame();
  EXPECT_TRUE(Green("Animator/States/Walk"));
  EXPECT_FALSE(Green("Animator/States/Idle"));

  ClickItem("Animator/States/Run");
  EXPECT_EQ(animator->selectedState, "Run");
  EXPECT_TRUE(Drawn("Animator/Inspector/Motion"));
  // Made before the deletion, so that the last check on Idle can show the transition outliving its
  // target state.
  Edited().AddTransition("Idle", "Run");
  // Run lies between Idle and Walk: the walk goes on past the erased row.
  ChooseFromPopup("Animator/States/Run", "Delete");
  EXPECT_TRUE(animator->selectedState.empty());
  EXPECT_FALSE(Drawn("Animator/Inspector/Motion"));
  EXPECT_TRUE(ItemProbe::Find("Animator/States/Walk", nullptr, nullptr));
  // One more frame gives the window a chance to look up the deleted name; a lookup through
  // operator[] would insert it again.
  Frame();
  EXPECT_EQ(StateNames(), (std::vector<std::string>{"Idle", "Walk"})) << "nothing adds the state back";
  EXPECT_EQ(Edited().AnimationStates.at("Idle").Transitions.count("Run"), 1u) << "transitions into it are kept";

  // A selection the controller does not hold shows nothing and adds nothing.
  animator->selectedState = "Jump";
  EXPECT_FALSE(Drawn("Animator/Inspector/Motion"));
  EXPECT_EQ(Edited().AnimationStates.count("Jump"), 0u);
}

TEST_F(ImAnimatorTest, AConditionTakesItsParametersTypeAndValueAndItsPredicateByName) {
  PickController();
  AddStates();
  ClickItem("Animator/States/Idle");
  ChooseFromPopup("Animator/Inspector/Add Transition", "Walk", 0);
  ASSERT_EQ(Edited().AnimationStates.at("Idle").Transitions.count("Walk"), 1u);
  const std::string transition = kTransitions + "Idle -> Walk/";
  EXPECT_TRUE(Drawn(transition + "Conditions"));
  EXPECT_FALSE(ItemProbe::Find(transition + "Add Condition", nullptr, nullptr)) << "no parameter yet";

  AnimationParameter flag;
  flag.Type = ParameterType::Bool;
  // A value other than the default, so that comparing the new condition with this parameter shows
  // that the value was copied along with the type.
  flag.Value.SetBoolValue(true);
  AnimationParameter speed;
  speed.Type = ParameterType::Float;
  speed.Value.SetFloatValue(2.5f);
  Edited().Parameters["Flag"] = flag;
  Edited().Parameters["Speed"] = speed;
  Frame();
  ClickItem(transition + "Add Condition");
  ClickItem(transition + "Add Condition");
  // This reference stays good while conditions are added, changed or erased, but ends with the
  // transition, so it is not used after the transition's own "-" is clicked.
  std::vector<Condition>& conditions = Edited().AnimationStates.at("Idle").Transitions.at("Walk").Conditions;
  ASSERT_EQ(conditions.size(), 2u);
  EXPECT_EQ(conditions[0].ParameterName, "Flag") << "the first parameter by name";
  EXPECT_EQ(conditions[0].Value, flag);
  EXPECT_EQ(conditions[0].Predicate, ConditionPredicate::EqualsTo);

  // Changes the second condition, which started as a Bool copy of Flag, so the name, type and
  // value all have to switch to Speed's.
  ChooseFromPopup(transition + "Conditions/1/Parameter", transition + "Conditions/1/Parameter/Speed", 0);
  EXPECT_EQ(conditions[1].ParameterName, "Speed");
  EXPECT_EQ(conditions[1].Value.Type, ParameterType::Float);
  EXPECT_EQ(conditions[1].Value.AsFloat(), 2.5f);
  ChooseFromPopup(transition + "Conditions/1/Predicate", transition + "Conditions/1/Predicate/LesserThan", 0);
  EXPECT_EQ(conditions[1].Predicate, ConditionPredicate::LesserThan);

  // The minus erases the first; the walk stays at its index and draws the one that moved up.
  ClickItem(transition + "Conditions/0/-");
  ASSERT_EQ(conditions.size(), 1u);
  EXPECT_EQ(conditions[0].ParameterName, "Speed");
  // The surviving condition is now drawn under index 0, and nothing is drawn under index 1.
  EXPECT_TRUE(Drawn(transition + "Conditions/0/Value"));
  EXPECT_FALSE(ItemProbe::Find(transition + "Conditions/1/Value", nullptr, nullptr));
  ClickItem(transition + "-");
  EXPECT_TRUE(Edited().AnimationStates.at("Idle").Transitions.empty());
}

TEST_F(ImAnimatorTest, TheColumnsStayInOrderInANarrowWindow) {
  EditorImGui::Layout().rightFraction = 0.2f;
  EditorImGui::Layout().SetRegion("Animator", DockRegion::Right);
  EditorImGui::FocusWindow("Animator");
  PickController();
  Frame();
  // Filled from left to right, so neighbouring indexes are neighbouring columns and each minimum
  // can be held against the previous maximum.
  ImVec2 min[3];
  ImVec2 max[3];
  const char* children[] = {"Animator/Parameters", "Animator/States", "Animator/Inspector"};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ItemProbe::Find(children[i], &min[i], &max[i])) << children[i];
  // Guards the test's own premise: in a wide window the columns would fit and the order checks
  // would prove little.
  ASSERT_LT(max[2].x - min[0].x, 600.0f) << "the window is narrower than the fixed columns";
  // A column squeezed to no width could still pass the order checks below, so widths are checked
  // separately.
  for (int i = 0; i < 3; ++i) EXPECT_GT(max[i].x, min[i].x) << children[i];
  EXPECT_GE(min[1].x, max[0].x);
  EXPECT_GE(min[2].x, max[1].x) << "the inspector does not lie over the state column";
}

TEST_F(ImAnimatorTest, SaveWritesWhatAReloadReadsBack) {
  PickController();
  AddStates();
  ChooseFromPopup("Animator/Parameters/+", "Float", 0);
  // 0.25 here and 1.5 below are exact in binary, so the comparisons after the trip through text
  // can ask for equality.
  Edited().Parameters.at("NewFloat").Value.SetFloatValue(0.25f);
  Edited().AddTransition("Idle", "Walk");
  Condition condition;
  condition.ParameterName = "NewFloat";
  // Copied after the value was set, so the condition carries 0.25 too.
  condition.Value = Edited().Parameters.at("NewFloat");
  condition.Predicate = ConditionPredicate::GreaterThan;
  Edited().AnimationStates.at("Idle").Transitions.at("Walk").Conditions.push_back(condition);
  Edited().AnimationStates.at("Walk").Loop = false;
  Edited().AnimationStates.at("Walk").Speed = 1.5f;
  ClickItem("Animator/Save");

  const std::string saved = folder->Read(kControllerPath);
  ASSERT_NE(saved, kEmptyController);
  // A GUID of its own makes the loader build a second controller from the saved text, instead of
  // handing back the edited one already in memory.
  constexpr u64 kCopy = 7010;
  AddFile("Assets/Anim/Copy.animcon", saved, kCopy);
  resources->LoadResource(kCopy, false);
  const std::shared_ptr<AnimationController> copy =
      AnimationController::FromHandle(ResourceHandle::ConstructFromGUID(kCopy));
  ASSERT_TRUE(copy);
  const AnimationController& edited = Edited();
  EXPECT_EQ(copy->StartingState, edited.StartingState);
  EXPECT_EQ(copy->Parameters, edited.Parameters);
  // Equal sizes plus a lookup of each edited name prove that both hold the same states; at()
  // throws on a missing name, which gtest reports as a failure.
  ASSERT_EQ(copy->AnimationStates.size(), edited.AnimationStates.size());
  for (const auto& [name, state] : edited.AnimationStates) {
    SCOPED_TRACE(name);
    const AnimationState& read = copy->AnimationStates.at(name);
    EXPECT_EQ(read.Clip.GetGUID(), state.Clip.GetGUID());
    EXPECT_EQ(read.Loop, state.Loop);
    EXPECT_EQ(read.Speed, state.Speed);
    EXPECT_EQ(read.Transitions, state.Transitions);
  }
}

}  // namespace
