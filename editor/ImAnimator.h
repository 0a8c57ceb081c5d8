// Quor::Editor::ImAnimator, the editor window "Animator": edits one animation controller in
// place. A picker takes the controller (a dropped ".animcon" resource); then three columns show
// its parameters with their initial values, its states as a column of buttons (a dropped
// ".modelanim" clip becomes a state) and the selected state's clip, speed, loop flag,
// transitions and their conditions. Edits change the shared controller resource at once, outside
// the undo history (running animators see changed states and transitions at their next step but
// keep their own parameter copies); "Save" writes the file, as the resource's unload does.
//
// Erasing from the context pop-ups (a parameter, a state) and the minus buttons (a transition, a
// condition) happens while the window walks the erased-from container; each walk keeps its next
// element before drawing a row, so an erased row never invalidates the walk. A deleted selected
// state clears the selection, and the state inspector looks its state up without inserting, so
// nothing is ever added back. Conditions left naming a deleted parameter, and transitions or the
// starting state left naming a deleted state, are only reported as missing by the animators
// (they never hold or are never taken).
//
// Items are recorded for the item probe under "Animator/..." ("Animator/Save",
// "Animator/States/<state>", "Animator/Inspector/Transitions/<from> -> <to>/Conditions/0/...").
// Main thread only.
#pragma once
#include <string>

#include "editor/ImWindow.h"
#include "editor/PopupList.h"
#include "resources/ResourceHandle.h"

class AnimationController;
struct AnimationParameter;
struct AnimationState;
struct AnimationTransition;
struct Condition;
enum class ParameterType : i32;

namespace Quor::Editor {

class ImAnimator final : public ImWindow {
public:
  // Width of the state buttons, in pixels; the state column is never narrower than one of them
  // plus its child's margin.
  static constexpr float kStateButtonWidth = 200.0f;

  // Title "Animator", closed at start, closable, flags A; builds the add-parameter pop-up list.
  explicit ImAnimator(EditorSystem* owner_);
  ~ImAnimator() override = default;
  // The picker, then (with a live controller) "Save" and the three columns.
  void Draw() override;

  // The add-parameter actions: the typed name (or "NewBool", "NewInt", "NewFloat", "NewTrigger"
  // when the field is empty), else that name followed by 0, 1, ... until one is free, gets a
  // parameter of four zero bytes and the action's type; the name field is cleared. Nothing
  // without a controller.
  void NewBool();
  void NewInt();
  void NewFloat();
  void NewTrigger();

  // The edited controller (loaded and prepared), or null.
  AnimationController* Controller() const;

  PopupList statePopup;                                            // "ImAnimatorStatePopup" + state, per button
  PopupList addParameterPopup{"ImAnimatorAddParameterPopup"};      // Bool, Int, Float, Trigger
  PopupList parameterPopup{"ImAnimatorParameterPopup"};            // "Delete", per parameter row
  PopupList addTransitionPopup{"ImAnimatorAddTransitionPopup"};    // one entry per state
  std::string newParameterName;                                    // the "##inputParameterName" field
  ResourceHandle controller{".animcon"};                           // the controller edited
  std::string selectedState;                                       // the state the inspector shows

private:
  void NewParameter(const char* defaultName, ParameterType type);
  // Erases the state `name`; a selected state that goes clears the selection.
  void DeleteState(const std::string& name);
  // Erases the parameter `name`.
  void DeleteParameter(const std::string& name);
  // A transition from the selected state to `to`, when both states still exist.
  void AddTransitionTo(const std::string& to);

  void DrawControllerPicker();
  void DrawParameters(AnimationController& edited);
  void DrawStates(AnimationController& edited);
  void DrawInspector(AnimationController& edited);
  void DrawTransitions(AnimationController& edited, AnimationState& state);
  void DrawConditions(AnimationController& edited, AnimationTransition& transition);
  void DrawCondition(AnimationController& edited, Condition& condition);

  bool m_ColumnsSized = false;  // the columns' first widths were set
};

}  // namespace Quor::Editor
