// The reference pickers: how the editor shows and sets a reference to an entity, an asset or a
// resource. The user never types a reference: a read-only label box shows the name of what is
// referenced, takes a new reference dropped on it from the hierarchy ("AssetPayload", an entity)
// or the asset browser ("ResourcePayload", a file; editor/Payloads.h), and an "X" button beside
// it clears it.
//
// Reflected fields (from DrawValueWidget, editor/PropertyDrawer.h):
// - an AssetObj field takes an "AssetPayload" whose type text equals the field's (an entity field
//   ".entity" takes entities); its label is the entity's name, the asset's file stem and type
//   ("Level1.scene"), or "None (<type>)" / "None (Game Object)";
// - a ResourceHandle field takes a "ResourcePayload" of its own extension (a ".tex" slot takes
//   textures, not models); its label is the file name or "None", then the type name of the
//   extension: "wall.tex (Texture)", "None (Texture)". Clearing releases the handle (its use
//   count goes with it) and keeps the extension.
// C# fields (from DrawScriptField, editor/ScriptFields.h):
// - a Quor.GameObj field shows two boxes: the first takes entities (and any dragged asset), the
//   second ".entity", ".prefab" and ".scene" resources; a prefab stores its master entity's id;
// - a component wrapper field (Quor.Transform ... Quor.UIText) takes an entity that has that
//   component and stores a wrapper carrying the entity's id (the wrapper finds the component by
//   id at every call, so no address is kept). This assignment is not an undo step.
//
// A GUID that names no registered resource shows the "None" label and is logged once per GUID.
// Each picker sets the flags of editor/PropertyDrawer.h: `activated` while an accepted payload
// hovers the box or the clear button becomes active, `editCommitted` on a drop or when the clear
// button is released. Tests find the box under the current probe path and the button under
// "<path>/X". Main thread only, inside an ImGui window.
#pragma once
#include <cstdint>
#include <string>

#include <mono/metadata/object.h>
#include <rttr/variant.h>

#include "core/Types.h"
#include "ecs/World.h"
#include "resources/AssetObj.h"
#include "resources/ResourceHandle.h"
#include "scripting/MonoInstance.h"

namespace Quor::Editor {

// The label of a C# GameObj field that names nothing.
inline constexpr const char* kNoGameObjLabel = "None (Game Object/Prefab/Scene)";

// The picker of an AssetObj field: `field` is the current value, `label` the text the box shows.
bool DrawAssetObjPicker(rttr::variant& value, const AssetObj& field, const std::string& label, bool& activated,
                        bool& editCommitted);
// The picker of a ResourceHandle field.
bool DrawResourceHandlePicker(rttr::variant& value, const ResourceHandle& field, const std::string& label,
                              bool& activated, bool& editCommitted);
// The label of an AssetObj: `label` comes in as the "None" text and is replaced when the
// reference names a live entity or a registered resource.
void MakeAssetObjLabel(std::string& label, const AssetObj& asset);
// The label of a ResourceHandle: its file name or "None", then " (<type name>)".
std::string MakeResourceHandleLabel(const ResourceHandle& handle);
// The type name of the resource kind of `extension` ("Texture" for ".tex"); the extension itself
// when no registered kind has it.
std::string ResourceTypeName(const std::string& extension);
// Assign a new value into a reflection value.
void SetAssetObjValue(rttr::variant& value, const AssetObj& asset);
void SetResourceHandleValue(rttr::variant& value, const ResourceHandle& handle);

// The label of a C# GameObj id: the file stem of a registered resource, else a live entity's
// name; unchanged otherwise.
void MakeGameObjLabel(std::string& label, u64 id);
// The two drop targets of a C# GameObj field `field` of `object`: entities (any asset payload)
// and ".entity", ".prefab", ".scene" resources. True when the field was given a new GameObj.
bool DrawGameObjAssetTarget(MonoObject* object, const std::string& field, const std::string& label, bool& activated,
                            bool& editCommitted);
bool DrawGameObjResourceTarget(MonoObject* object, const std::string& field, const std::string& label,
                               bool& activated, bool& editCommitted);
// The "_id" a dropped payload gives a GameObj: a prefab's master entity, an entity's or a scene's
// own id; 0 for other kinds.
u64 GameObjIdOfAsset(const std::string& type, u64 guid);

// One kind of C# component wrapper: the component's name (also its C# class name in namespace
// "Quor") and the test whether an entity has the component.
struct ComponentRefKind {
  const char* name = "";                       // "Transform", ..., "UIText"
  bool (*has)(Zolt::World* world, u64 entity) = nullptr;
};
// The wrapper kind of a C# type's full name ("Quor.Transform", or "Quor.Transform[]" with
// `array`); null for any other type.
const ComponentRefKind* FindComponentRefKind(const std::string& fullName, bool array);
// The wrapper kind of component T (one of the eleven wrapper types).
template <typename T>
const ComponentRefKind& ComponentRefKindOf() {
  static const ComponentRefKind kind{MonoWrapper::WrapperClass<T>::name, [](Zolt::World* world, u64 entity) {
                                       return world != nullptr && Zolt::World::HasComponent<T>(world, entity);
                                     }};
  return kind;
}

// "None (<component>)", or "<entity name> (<component>)" when the wrapper's "_id" is a live entity.
std::string MakeComponentRefLabel(MonoObject* wrapper, const std::string& componentName);
// The drop target of a wrapper field `field` of `object`: an entity that has the component gets a
// new wrapper of it into the field. True when the field changed. No clear button, no flags.
bool DrawComponentRefTarget(const ComponentRefKind& kind, MonoObject* object, const std::string& field,
                            const std::string& label);
// The same into element `index` of a C# array of wrappers.
bool DrawComponentRefElementTarget(const ComponentRefKind& kind, const std::string& label, MonoArray* array,
                                   uintptr_t index);
template <typename T>
bool DrawComponentRefTarget(MonoObject* object, const std::string& field, const std::string& label) {
  return DrawComponentRefTarget(ComponentRefKindOf<T>(), object, field, label);
}
template <typename T>
bool DrawComponentRefElementTarget(const std::string& label, MonoArray* array, uintptr_t index) {
  return DrawComponentRefElementTarget(ComponentRefKindOf<T>(), label, array, index);
}

// The read-only label box every picker draws ("###load", cyan text, recorded under the probe
// path); a drop target begun right after it targets the box.
void DrawPickerBox(const std::string& label);
// The 20 x 20 "X" button over the right end of the box just drawn (recorded as "<path>/X"); true
// when it was clicked.
bool DrawClearButton();

}  // namespace Quor::Editor
