// The reflection property drawer: one recursive routine, DrawProperty, that draws any reflected
// value (a component, a settings object, a graph node's data) as labelled rows with one ImGui
// widget per leaf, edits the value in place and reports through two flags when a widget became
// active and when it was released. Every editor that shows reflected values calls it; the
// inspector's component drawers (editor/ImInspector.h), the animator and the behaviour-tree
// editors.
//
// The calling protocol that gives one undo step per edit:
//
//   bool activated = false, editCommitted = false;
//   rttr::variant working = *live;                       // a copy of the edited object
//   const bool changed = DrawProperty(working, activated, editCommitted, true, false, NoMetadata());
//   if (activated) snapshot = *live;                     // the value before the edit
//   if (editCommitted) PostCommand(std::make_shared<ModifyCmd>(snapshot, working.get_value<T>(), id));
//   else if (changed) *live = working.get_value<T>();    // live on every drag step or keystroke
//
// `activated`: a widget became active this frame; for an enumeration's combo box, the box is
// hovered; for a drop target, an accepted payload hovers it. `editCommitted`: the active widget
// was released this frame (changed or not), or a one-shot edit happened (a combo selection, a
// drop, a clear button). The drawers only ever set the flags; the caller clears them.
//
// How values are drawn:
// - Direct-widget types (IsDirectWidgetType) get one widget (DrawValueWidget, or the C# fields of
//   a MonoInstance). Any other class is drawn through its reflected properties, in registration
//   order, each in a PropertyRow labelled by its display name (metadata key 0) or its name; a
//   nested class sits under a "show more" tree node.
// - Metadata key 2 hides a property; key 1, and a property registered without a setter, draw it
//   disabled (a getter-only property's edits could not be stored, so its widget does not offer
//   them); an enumeration drawn read-only shows its name as text.
// - Lists and arrays: a "Size" row for dynamic ones (at most kMaxSequenceSize elements) and one
//   "Element i" header per element. Maps: one row per key; an edited value is stored back under
//   its key. Enumerations: a combo box of the registered names; the stored value is found among
//   the registered values (a value that is not registered shows its number and no selection).
//
// Tests find the widgets through the item probe (editor/ItemProbe.h): each leaf widget is
// recorded under the path of its row labels joined by "/", below the scopes callers open with
// PropertyProbeScope ("Transform/LocalPosition", "AudioSource/AudioSource/Element 0/Volume");
// a "show more" node adds "/show more", a sequence's size field is ".../Size".
//
// Main thread only, inside an ImGui window.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include <mono/metadata/object.h>
#include <rttr/type>
#include <rttr/variant.h>

#include "core/Types.h"

namespace Quor::Editor {

// The metadata of the property that holds a value: key -> value (empty when it has none).
using MetadataLookup = std::function<rttr::variant(const rttr::variant& key)>;

// The lookup of a top-level call: every key reads as empty.
const MetadataLookup& NoMetadata();

// Most elements a dynamic list can be given through its "Size" field.
inline constexpr i32 kMaxSequenceSize = 10000;

// Draws `value` (edited in place) and returns whether something reached through it changed this
// frame. `twoColumn`: the rows put their labels in a 100-pixel column (else the widget follows
// the label, 100 pixels wide). `readOnly`: a direct-widget value is drawn disabled at half alpha.
bool DrawProperty(rttr::variant& value, bool& activated, bool& editCommitted, bool twoColumn, bool readOnly,
                  const MetadataLookup& metadataOf);
// DrawProperty with two columns: container elements and the graph editors' node fields.
bool DrawPropertyElement(rttr::variant& value, bool& activated, bool& editCommitted, bool readOnly,
                         const MetadataLookup& metadataOf);
// A list or array value: "Size" (dynamic ones; plain text when read-only), then the elements.
bool DrawSequentialContainer(rttr::variant& value, bool& activated, bool& editCommitted, bool readOnly,
                             const MetadataLookup& metadataOf);
// A map value: one row per key, labelled with the key as text, showing the value's type name and
// the value; an edited value is stored back under its key.
bool DrawAssociativeContainer(rttr::variant& value, bool& activated, bool& editCommitted, bool readOnly,
                              const MetadataLookup& metadataOf);
// An enumeration value: a combo box of `enumeration`'s names (read-only: the name as text).
bool DrawEnumeration(rttr::variant& value, bool& activated, bool& editCommitted, const rttr::enumeration& enumeration,
                     bool readOnly);
// True for the fifteen types drawn by one widget: MonoInstance, Vec2, Vec3, std::string, Color3,
// Color4, AssetObj, ResourceHandle, u32, u64, double, float, bool, u16, i32.
bool IsDirectWidgetType(const rttr::type& type);
// The widget of a direct-widget value other than MonoInstance (`type` is the value's type);
// AssetObj and ResourceHandle values go to their pickers (editor/Pickers.h).
bool DrawValueWidget(rttr::variant& value, bool& activated, bool& editCommitted, const rttr::type& type);
// The public instance fields of C# object `object` of class `className` (namespace "Quor" of the
// script image), one row each, drawn by DrawScriptField (editor/ScriptFields.h). False when the
// class is not in the script image (nothing drawn), else true: the object may have changed.
bool DrawScriptFields(MonoObject* object, const std::string& className, bool& activated, bool& editCommitted,
                      bool twoColumn);

// Sets the flags from the last drawn item: activated when it became active this frame,
// editCommitted when it was released this frame.
void TakeItemFlags(bool& activated, bool& editCommitted);

// A scope of the item probe's labels: while it lives, items recorded with RecordProbeItem are
// filed under its name (scopes nest, joined by "/"). Costs nothing while the probe is off.
class PropertyProbeScope {
public:
  explicit PropertyProbeScope(std::string_view name);
  ~PropertyProbeScope();
  PropertyProbeScope(const PropertyProbeScope&) = delete;
  PropertyProbeScope& operator=(const PropertyProbeScope&) = delete;

private:
  bool m_Pushed = false;
};
// Records the last drawn item under the current scope path, with `leaf` appended when not empty.
void RecordProbeItem(std::string_view leaf = {});

}  // namespace Quor::Editor
