// Quor::Editor::ImInspector, the editor window "Inspector": the shown entity's header and one
// drawer per component. The shown entity is the last one announced by SelectEntityEvent, or,
// while "Lock" is ticked, the one selected when the lock was set; an entity that is gone (or 0)
// shows nothing and releases the lock.
//
// Top to bottom: "Lock"; a closed "Debug" section (the id as "Hex: " bytes and "Num: ", the
// archetype's component and tag names); "Information" (Disable and Static, posted as commands;
// Name, Tag and Layer, changed directly; for a prefab instance Select, Revert, Apply and Detach,
// acting at once); the component drawers in type-id order; "Add Component" with the types the
// entity lacks.
//
// Component drawers: each of the 22 types (Transform to UISlider) is drawn from its reflection
// by DrawProperty (editor/PropertyDrawer.h) on a copy of the component, under a header with the
// type's display name and a close button. A drag or typed edit reaches the live component on every
// frame and leaves one ModifyComponentCmd when the widget is released (its "before" is the value
// when the widget became active); the close button posts a DeleteComponentCmd. Snapshots and
// widget ids are kept per entity: when the shown entity changes during an edit, the edit of the
// entity it began on is finished as its own undo step and nothing is written into the other.
// The Script drawer reads the C# fields into the slots' kept values around the snapshot and the
// commit, so both copies of its command carry the field values of their moment.
//
// Direct edits (name, tag, layer, new tags and layers, Add Component, Revert, Apply, Detach) are
// not undoable and mark the scene modified. New tags and layers stop at the Settings window's
// limits (16 each).
//
// Tests find the widgets through the item probe: "Lock", "Debug", "Hex", "Num", "Information",
// "Disable", "Static", "Name", "Tag", "Layer", "Select", "Revert", "Apply", "Detach", "Add
// Component", each drawer's header under its serialized name ("Transform") and its close button
// as "<name> close", and the properties below "<name>/" (editor/PropertyDrawer.h).
// Main thread only.
#pragma once
#include <string>

#include "core/Event.h"
#include "core/GUID.h"
#include "core/Types.h"
#include "editor/ImWindow.h"
#include "editor/PopupList.h"
#include "engine/Settings.h"
#include "scene/SelectionEvents.h"

namespace Quor::Editor {

class ImInspector final : public ImWindow {
public:
  // Title "Inspector", open at start, not closable, flags B; subscribes to SelectEntityEvent.
  explicit ImInspector(EditorSystem* owner_);
  // Unsubscribes and drops the edit snapshots.
  ~ImInspector() override;
  // DrawInspector.
  void Draw() override;

  // Keeps the entity of every selection (whatever the flags); returns false, so the hierarchy
  // gets the event too.
  static bool OnSelectEntity(void* context, SelectEntityEvent event);

  // The whole frame (see the file note).
  void DrawInspector();
  // The "Information" section of `entity`.
  void DrawEntityHeader(u64 entity);
  // Fills `list` with one entry per component type `entity` lacks, in type-id order.
  void DrawAddComponentList(u64 entity, PopupList& list);
  // The drawer of component T for `entity`; nothing when the entity lacks T.
  template <typename T>
  void DrawComponent(u64 entity);

  // The entity shown now: lockedEntity while locked, else selectedEntity.
  u64 ShownEntity() const { return locked ? lockedEntity.num : selectedEntity.num; }
  // The sixteen upper-case hex digits of the id's bytes, least significant byte first.
  static std::string HexBytes(u64 id);
  // The project's tags and layers: the engine's, or the window's own when the editor runs
  // without an engine.
  GeneralSettings& General();

  bool locked = false;         // "Lock" is ticked
  Core::GUID lockedEntity;     // the entity kept while locked
  Core::GUID selectedEntity;   // the entity of the last SelectEntityEvent

private:
  // Ends the edits still open on `entity` (the shown entity changed under them).
  void FinishOpenEdits(u64 entity);

  Core::Event::SubscriptionToken m_Subscription;  // OnSelectEntity, for the window's life
  u64 m_LastShown = 0;                            // the entity drawn in the last frame
  GeneralSettings m_OwnGeneral;                   // tags and layers without an engine
};

}  // namespace Quor::Editor
