// The "Animator" window: the controller picker, the parameter, state and inspector columns, and
// the add-parameter actions.
#include "editor/ImAnimator.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_stdlib.h>
#include <rttr/enumeration.h>
#include <rttr/type>

#include "animation/AnimationController.h"
#include "editor/Icons.h"
#include "editor/Payloads.h"
#include "editor/PropertyDrawer.h"
#include "editor/Widgets.h"

namespace Quor::Editor {

namespace {

constexpr float kSpace = 10.0f;
// The column widths set on the first draw: parameters, states (the rest of the window, never
// below one state button and its margin), inspector.
constexpr float kParameterColumnWidth = 200.0f;
constexpr float kInspectorColumnWidth = 400.0f;
constexpr float kMinStateColumnWidth = ImAnimator::kStateButtonWidth + 10.0f;
const ImVec4 kStartStateColour(0.0f, 0.5f, 0.0f, 1.0f);

void Space() { ImGui::Dummy(ImVec2(0.0f, kSpace)); }

// A labelled row (100-pixel label column) with `field` drawn by DrawProperty and written back
// when it changed; recorded under the label.
template <typename T>
void FieldRow(const char* label, T& field) {
  const PropertyRow row(label, true, 100);
  const PropertyProbeScope scope(label);
  rttr::variant value = field;
  bool activated = false;
  bool editCommitted = false;
  if (DrawProperty(value, activated, editCommitted, true, false, NoMetadata())) field = value.get_value<T>();
}

// The view of a parameter's four bytes its type selects (a bool for Bool and Trigger, the
// integer for Int, the float for Float), drawn and written back into that view. A type that is
// none of the four has no widget.
void ParameterValueField(AnimationParameter& parameter) {
  rttr::variant value;
  switch (parameter.Type) {
    case ParameterType::Bool:
    case ParameterType::Trigger: value = parameter.AsBool(); break;
    case ParameterType::Int: value = parameter.AsInt(); break;
    case ParameterType::Float: value = parameter.AsFloat(); break;
    default: return;
  }
  bool activated = false;
  bool editCommitted = false;
  if (!DrawPropertyElement(value, activated, editCommitted, false, NoMetadata())) return;
  switch (parameter.Type) {
    case ParameterType::Bool:
    case ParameterType::Trigger: parameter.Value.SetBoolValue(value.get_value<bool>()); break;
    case ParameterType::Int: parameter.Value.SetIntValue(value.get_value<i32>()); break;
    case ParameterType::Float: parameter.Value.SetFloatValue(value.get_value<f32>()); break;
    default: break;
  }
}

// A plus or minus icon button recorded under `probe`; true when pressed.
bool IconButton(const char* glyph, const char* probe) {
  const bool pressed = ImGui::Button(glyph);
  RecordProbeItem(probe);
  return pressed;
}

}  // namespace

ImAnimator::ImAnimator(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("Animator");
  open = false;
  closable = true;
  flags = kFlagsA;
  addParameterPopup.AddSelectable("Bool", [this] { NewBool(); });
  addParameterPopup.AddSelectable("Int", [this] { NewInt(); });
  addParameterPopup.AddSelectable("Float", [this] { NewFloat(); });
  addParameterPopup.AddSelectable("Trigger", [this] { NewTrigger(); });
}

AnimationController* ImAnimator::Controller() const { return AnimationController::FromHandle(controller).get(); }

void ImAnimator::NewParameter(const char* defaultName, ParameterType type) {
  AnimationController* edited = Controller();
  if (edited == nullptr) return;
  if (newParameterName.empty()) newParameterName = defaultName;
  AnimationParameter parameter;  // four zero bytes
  parameter.Type = type;
  std::string name = newParameterName;
  for (u64 suffix = 0; !edited->Parameters.emplace(name, parameter).second; ++suffix) {
    name = newParameterName + std::to_string(suffix);
  }
  newParameterName.clear();
}

void ImAnimator::NewBool() { NewParameter("NewBool", ParameterType::Bool); }
void ImAnimator::NewInt() { NewParameter("NewInt", ParameterType::Int); }
void ImAnimator::NewFloat() { NewParameter("NewFloat", ParameterType::Float); }
void ImAnimator::NewTrigger() { NewParameter("NewTrigger", ParameterType::Trigger); }

void ImAnimator::DeleteState(const std::string& name) {
  if (AnimationController* edited = Controller()) edited->AnimationStates.erase(name);
  if (selectedState == name) selectedState.clear();
}

void ImAnimator::DeleteParameter(const std::string& name) {
  if (AnimationController* edited = Controller()) edited->Parameters.erase(name);
}

void ImAnimator::AddTransitionTo(const std::string& to) {
  AnimationController* edited = Controller();
  // The list was built when its button was pressed: a state gone since then gets no transition
  // (AddTransition would make a missing source state anew).
  if (edited == nullptr) return;
  const auto& states = edited->AnimationStates;
  if (states.count(selectedState) == 0 || states.count(to) == 0) return;
  edited->AddTransition(selectedState, to);
}

void ImAnimator::Draw() {
  const PropertyProbeScope scope("Animator");
  DrawControllerPicker();
  // Held for the frame: the pop-ups' actions look the controller up again by its handle.
  const std::shared_ptr<AnimationController> edited = AnimationController::FromHandle(controller);
  if (edited) {
    if (ImGui::Button("Save")) edited->Save();
    RecordProbeItem("Save");
  }
  ImGui::Separator();
  if (!edited) return;

  ImGui::Columns(3, "AnimatorColumns", true);
  if (!m_ColumnsSized) {
    m_ColumnsSized = true;
    const float work = ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x;
    ImGui::SetColumnWidth(0, kParameterColumnWidth);
    ImGui::SetColumnWidth(1, std::max(work - kParameterColumnWidth - kInspectorColumnWidth, kMinStateColumnWidth));
    ImGui::SetColumnWidth(2, kInspectorColumnWidth);
  }
  // A child fills its column but for a 10-pixel margin, and the window but for 30 pixels; never
  // less than a pixel (ImGui reads zero and negative sizes as "the rest of the window").
  const auto childSize = [] {
    return ImVec2(std::max(ImGui::GetColumnWidth() - 10.0f, 1.0f), std::max(ImGui::GetWindowHeight() - 30.0f, 1.0f));
  };
  ImGui::BeginChild("Parameters", childSize());
  DrawParameters(*edited);
  ImGui::EndChild();
  RecordProbeItem("Parameters");
  ImGui::NextColumn();

  ImGui::BeginChild("Animator", childSize());
  DrawStates(*edited);
  ImGui::EndChild();
  RecordProbeItem("States");
  // The state column takes clips: each dropped ".modelanim" becomes a state.
  if (ImGui::BeginDragDropTarget()) {
    ResourcePayloadData data;
    if (AcceptResourcePayload(".modelanim", &data)) {
      ResourceHandle clip(".modelanim");
      clip.SetGUID(data.guid);
      edited->AddStateFromClip(clip);
    }
    ImGui::EndDragDropTarget();
  }
  ImGui::NextColumn();

  ImGui::BeginChild("Inspector", childSize());
  DrawInspector(*edited);
  ImGui::EndChild();
  RecordProbeItem("Inspector");
  ImGui::Columns(1);
}

void ImAnimator::DrawControllerPicker() {
  const PropertyRow row("Insert animation controller here!", true, 200);
  const PropertyProbeScope scope("Controller");
  rttr::variant value = controller;
  bool activated = false;
  bool editCommitted = false;
  if (!DrawProperty(value, activated, editCommitted, false, false, NoMetadata())) return;
  const ResourceHandle picked = value.get_value<ResourceHandle>();
  // A selection names a state of the controller it was made in.
  if (picked.GetGUID() != controller.GetGUID()) selectedState.clear();
  controller = picked;
}

void ImAnimator::DrawParameters(AnimationController& edited) {
  const PropertyProbeScope scope("Parameters");
  {
    const PropertyRow row("", false);
    ImGui::SetNextItemWidth(100.0f);
    ImGui::InputText("##inputParameterName", &newParameterName);
    RecordProbeItem("Name");
    ImGui::SameLine();
    IconButton(Icons::Plus, "+");
    addParameterPopup.DrawItemContext(0);
  }
  std::map<std::string, AnimationParameter>& parameters = edited.Parameters;
  for (auto it = parameters.begin(); it != parameters.end();) {
    // The row's "Delete" erases this parameter: the walk goes on from the one after it.
    const auto next = std::next(it);
    const std::string name = it->first;
    {
      const PropertyRow row(name, true, 100);
      const PropertyProbeScope rowScope(name);
      ParameterValueField(it->second);
      parameterPopup.Clear();
      parameterPopup.AddSelectable("Delete", [this, name] { DeleteParameter(name); });
      parameterPopup.DrawItemContext(1);
    }
    it = next;
  }
}

void ImAnimator::DrawStates(AnimationController& edited) {
  const PropertyProbeScope scope("States");
  std::map<std::string, AnimationState>& states = edited.AnimationStates;
  for (auto it = states.begin(); it != states.end();) {
    // The state's "Delete" erases it: the walk goes on from the one after it.
    const auto next = std::next(it);
    const std::string name = it->first;
    const bool start = name == edited.StartingState;
    ImGui::PushID(name.c_str());
    if (start) ImGui::PushStyleColor(ImGuiCol_Button, kStartStateColour);
    if (ImGui::Button(name.c_str(), ImVec2(kStateButtonWidth, 50.0f))) selectedState = name;
    if (start) ImGui::PopStyleColor();
    RecordProbeItem(name);
    statePopup.name = "ImAnimatorStatePopup" + name;
    statePopup.Clear();
    if (!start) {
      statePopup.AddSelectable("Set Start State", [this, name] {
        if (AnimationController* c = Controller()) c->StartingState = name;
      });
    }
    statePopup.AddSelectable("Delete", [this, name] { DeleteState(name); });
    statePopup.DrawItemContext(1);
    ImGui::PopID();
    it = next;
  }
}

void ImAnimator::DrawInspector(AnimationController& edited) {
  if (selectedState.empty()) return;
  // Looked up, never made: a selection naming no state (another controller's) shows nothing.
  const auto found = edited.AnimationStates.find(selectedState);
  if (found == edited.AnimationStates.end()) return;
  AnimationState& state = found->second;
  const PropertyProbeScope scope("Inspector");

  Space();
  ImGui::TextUnformatted(selectedState.c_str());
  Space();
  ImGui::Separator();
  Space();
  FieldRow("Motion", state.Clip);
  Space();
  FieldRow("Speed", state.Speed);
  Space();
  FieldRow("Loop", state.Loop);
  Space();

  const bool open = ImGui::CollapsingHeader("Transitions", ImGuiTreeNodeFlags_DefaultOpen);
  RecordProbeItem("Transitions");
  if (open) {
    DrawTransitions(edited, state);
    Space();
  }
  if (IconButton(Icons::Plus, "Add Transition")) {
    addTransitionPopup.Clear();
    for (const auto& [name, other] : edited.AnimationStates) {
      addTransitionPopup.AddSelectable(name, [this, to = name] { AddTransitionTo(to); });
    }
  }
  addTransitionPopup.DrawItemContext(0);
  Space();
}

void ImAnimator::DrawTransitions(AnimationController& edited, AnimationState& state) {
  const PropertyProbeScope scope("Transitions");
  ImGui::Indent();
  for (auto it = state.Transitions.begin(); it != state.Transitions.end();) {
    AnimationTransition& transition = it->second;
    const std::string id = transition.From + " -> " + transition.To;
    const PropertyProbeScope transitionScope(id);
    ImGui::PushID(id.c_str());
    if (IconButton(Icons::Minus, "-")) {
      ImGui::PopID();
      it = state.Transitions.erase(it);
      continue;
    }
    ImGui::SameLine();
    const bool open = ImGui::CollapsingHeader(it->first.c_str());
    RecordProbeItem();
    if (open) {
      ImGui::Indent();
      ImGui::TextUnformatted(id.c_str());
      ImGui::Separator();
      FieldRow("Solo", transition.Solo);
      FieldRow("Mute", transition.Mute);
      FieldRow("HasExitTime", transition.HasExitTime);
      FieldRow("ExitTime", transition.ExitTime);
      FieldRow("FixedDuration", transition.FixedDuration);
      FieldRow("TransitionDuration", transition.TransitionDuration);
      FieldRow("TransitionOffset", transition.TransitionOffset);
      ImGui::Unindent();
    }
    if (!edited.Parameters.empty()) {
      if (IconButton(Icons::Plus, "Add Condition")) {
        const auto& [name, parameter] = *edited.Parameters.begin();
        Condition condition;
        condition.ParameterName = name;
        condition.Value = parameter;
        condition.Predicate = ConditionPredicate::EqualsTo;
        transition.Conditions.push_back(std::move(condition));
      }
      ImGui::SameLine();
    }
    DrawConditions(edited, transition);
    ImGui::PopID();
    ++it;
  }
  ImGui::Unindent();
}

void ImAnimator::DrawConditions(AnimationController& edited, AnimationTransition& transition) {
  const bool open = ImGui::CollapsingHeader("Conditions", ImGuiTreeNodeFlags_DefaultOpen);
  RecordProbeItem("Conditions");
  if (!open) return;
  const PropertyProbeScope scope("Conditions");
  ImGui::Indent();
  std::vector<Condition>& conditions = transition.Conditions;
  for (std::size_t i = 0; i < conditions.size();) {
    const PropertyProbeScope conditionScope(std::to_string(i));
    ImGui::PushID(static_cast<int>(i));
    const bool erase = IconButton(Icons::Minus, "-");
    if (erase) {
      conditions.erase(conditions.begin() + static_cast<std::ptrdiff_t>(i));  // the walk stays at i
    } else {
      ImGui::SameLine();
      DrawCondition(edited, conditions[i]);
      ++i;
    }
    ImGui::PopID();
  }
  ImGui::Unindent();
}

void ImAnimator::DrawCondition(AnimationController& edited, Condition& condition) {
  ImGui::SetNextItemWidth(110.0f);
  const bool parameterOpen = ImGui::BeginCombo("##conditionParameter", condition.ParameterName.c_str());
  RecordProbeItem("Parameter");
  if (parameterOpen) {
    for (const auto& [name, parameter] : edited.Parameters) {
      if (name == condition.ParameterName) continue;
      const bool chosen = ImGui::Selectable(name.c_str());
      RecordProbeItem("Parameter/" + name);
      if (chosen) {
        // The operand takes the parameter's type and current value, so the test compares like
        // with like.
        condition.ParameterName = name;
        condition.Value = parameter;
      }
    }
    ImGui::EndCombo();
  }

  // The predicate combo maps between its entries and the registered values of the enumeration
  // (never a raw index); a value that is not registered shows its number.
  ImGui::SameLine();
  ImGui::SetNextItemWidth(110.0f);
  ImGui::PushID("##conditionPredicate");
  {
    const PropertyProbeScope predicateScope("Predicate");
    rttr::variant predicate = condition.Predicate;
    bool activated = false;
    bool editCommitted = false;
    if (DrawEnumeration(predicate, activated, editCommitted, rttr::type::get<ConditionPredicate>().get_enumeration(),
                        false)) {
      condition.Predicate = predicate.get_value<ConditionPredicate>();
    }
  }
  ImGui::PopID();

  ImGui::SameLine();
  ImGui::SetNextItemWidth(50.0f);
  const PropertyProbeScope valueScope("Value");
  ParameterValueField(condition.Value);
}

}  // namespace Quor::Editor
