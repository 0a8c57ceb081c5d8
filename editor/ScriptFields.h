// The C# script field inspector: DrawScriptField draws one public field of a live C# object by
// its runtime type, reading the value from the object every frame and writing a changed value
// straight back, so an edit reaches a running script at once. DrawScriptFields
// (editor/PropertyDrawer.h) lists a class's public fields and calls it inside each field's row.
//
// Kinds (the runtime's element type codes): bool, int, uint, ulong, float, double and string get
// a check box, a drag or a text box; the classes Quor.Vector3, Quor.Vector2 and Quor.Color a drag
// of their floats; Quor.GameObj and the component wrappers (Quor.Transform ... Quor.UIText) the
// drop targets of editor/Pickers.h, also while the field is null (so an unset reference can be
// given one). One-dimensional arrays sit under a closed header showing "Size: <n>" (the length
// cannot be changed here) and one row per element, "Element0", "Element1", ...; ulong elements
// are edited as 64-bit values and uint elements as unsigned ones, so no id is cut short. Any other
// kind, a null Vector or Color object and a null array show only the field's label.
//
// The flags of editor/PropertyDrawer.h come from the field's last widget (activated when it
// became active, editCommitted when it was released). Main thread only, inside an ImGui window.
#pragma once
#include <string>

#include <mono/metadata/object.h>

namespace Quor::Editor {

// Draws field `field` of `object` (class `className`, runtime type code `kind`).
void DrawScriptField(MonoObject* object, const std::string& field, const std::string& className, int kind,
                     bool& activated, bool& editCommitted);

}  // namespace Quor::Editor
