// The script field inspector (see ScriptFields.h) and the field list of DrawScriptFields.
#include "editor/ScriptFields.h"

#include <cstring>
#include <limits>

#include <imgui.h>
#include <imgui_stdlib.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "core/Types.h"
#include "editor/Payloads.h"
#include "editor/Pickers.h"
#include "editor/PropertyDrawer.h"
#include "editor/Widgets.h"
#include "scripting/Marshalling.h"
#include "scripting/MonoWrapper.h"

namespace Quor::Editor {

namespace {

// The attribute flags of the fields the inspector shows: public, nothing else.
constexpr u32 kPublicFieldFlags = 6;

// The full name of a field's type ("Quor.GameObj", "Quor.Vector3[]").
std::string TypeNameOf(MonoClassField* field) {
  // Mono allocates this string for the caller, so it is copied and then released with mono_free; a
  // null name becomes empty text.
  char* name = mono_type_get_name(mono_field_get_type(field));
  std::string text = name != nullptr ? name : "";
  if (name != nullptr) mono_free(name);
  return text;
}

template <typename T>
T ReadScalar(MonoObject* object, MonoClassField* field) {
  // mono_field_get_value copies as many bytes as the field's type has, so T must match the field
  // exactly: MonoBoolean for a bool, and the pointer type itself for strings, objects and arrays.
  T value{};
  mono_field_get_value(object, field, &value);
  return value;
}

// A drag of one scalar held at `address`; true when it changed.
template <typename T>
bool DragAt(void* address, ImGuiDataType kind, float speed, const T* min, const T* max, const char* format) {
  T value{};
  std::memcpy(&value, address, sizeof(T));
  if (!ImGui::DragScalar("##", kind, &value, speed, min, max, format)) return false;
  std::memcpy(address, &value, sizeof(T));
  return true;
}

// The float fields `names` of a Quor value object as one drag; written back on a change.
template <int N>
void DragValueObject(MonoObject* value, const char* const (&names)[N]) {
  float v[N];
  // N comes from the name list, so kVector3Fields selects DragFloat3 and kColorFields DragFloat4;
  // a list of another length would draw nothing. The names stand in the order of the drag's boxes.
  for (int i = 0; i < N; ++i) v[i] = MonoWrapper::GetFloatField(value, names[i]);
  bool changed = false;
  if constexpr (N == 2) changed = ImGui::DragFloat2("##", v, 0.05f, 0.0f, 0.0f, "%.2f");
  if constexpr (N == 3) changed = ImGui::DragFloat3("##", v, 0.05f, 0.0f, 0.0f, "%.2f");
  if constexpr (N == 4) changed = ImGui::DragFloat4("##", v, 0.05f, 0.0f, 0.0f, "%.2f");
  RecordProbeItem();
  if (!changed) return;
  for (int i = 0; i < N; ++i) MonoWrapper::SetFieldValue(value, names[i], &v[i]);
}

constexpr const char* kVector3Fields[] = {"_x", "_y", "_z"};
constexpr const char* kVector2Fields[] = {"_x", "_y"};
constexpr const char* kColorFields[] = {"_r", "_g", "_b", "_a"};

// Draws a Quor value object (Vector3, Vector2, Color) of type `name` (without "[]"); false for
// any other type.
bool DrawValueObject(MonoObject* value, const std::string& name) {
  // The drag reads the object's fields straight away, so callers rule out null first, as
  // DrawClassField and DrawArrayElement do. Names are compared whole, including the namespace.
  if (name == "Quor.Vector3") {
    DragValueObject(value, kVector3Fields);
  } else if (name == "Quor.Vector2") {
    DragValueObject(value, kVector2Fields);
  } else if (name == "Quor.Color") {
    DragValueObject(value, kColorFields);
  } else {
    return false;
  }
  return true;
}

// References are handled before the null test because an unset GameObj or component field still
// needs its box as a drop target. A null value object has no components to edit, so nothing is
// drawn for it.
void DrawClassField(MonoObject* object, MonoClassField* field, const std::string& name, bool& activated,
                    bool& editCommitted) {
  MonoObject* value = ReadScalar<MonoObject*>(object, field);
  const std::string type = TypeNameOf(field);
  if (type == "Quor.GameObj") {
    std::string label = kNoGameObjLabel;
    MakeGameObjLabel(label, MonoWrapper::GetIdField(value));
    DrawGameObjAssetTarget(object, name, label, activated, editCommitted);
    DrawGameObjResourceTarget(object, name, label, activated, editCommitted);
    return;
  }
  if (const ComponentRefKind* kind = FindComponentRefKind(type, false)) {
    DrawComponentRefTarget(*kind, object, name, MakeComponentRefLabel(value, kind->name));
    return;
  }
  if (value == nullptr) return;
  DrawValueObject(value, type);
}

// One element of a GameObj array: one box taking entities (or any asset) and the resources a
// GameObj may name.
void DrawGameObjElement(MonoArray* array, uintptr_t index, MonoObject* element) {
  std::string label = kNoGameObjLabel;
  MakeGameObjLabel(label, MonoWrapper::GetIdField(element));
  DrawPickerBox(label);
  // False unless a payload is being dragged over the box; EndDragDropTarget may be called only
  // after a true result, hence the plain return.
  if (!ImGui::BeginDragDropTarget()) return;
  const ImGuiPayload* payload = ImGui::GetDragDropPayload();
  u64 id = 0;
  bool delivered = false;
  if (payload != nullptr && payload->IsDataType(kAssetPayload) && payload->DataSize == static_cast<int>(sizeof(AssetPayloadData))) {
    AssetPayloadData data;
    std::memcpy(&data, payload->Data, sizeof data);
    const ImGuiDragDropFlags flags = data.Type() == kEntityType ? 0 : ImGuiDragDropFlags_AcceptNoDrawDefaultRect;
    const ImGuiPayload* got = ImGui::AcceptDragDropPayload(kAssetPayload, flags);
    if (got != nullptr && got->IsDelivery()) {
      delivered = true;
      id = GameObjIdOfAsset(std::string(data.Type()), data.guid);
    }
  } else if (payload != nullptr && payload->IsDataType(kResourcePayload) &&
             payload->DataSize == static_cast<int>(sizeof(ResourcePayloadData))) {
    ResourcePayloadData data;
    std::memcpy(&data, payload->Data, sizeof data);
    const std::string_view ext = data.Extension();
    if (ext == kEntityType || ext == ".prefab" || ext == ".scene") {
      const ImGuiPayload* got = ImGui::AcceptDragDropPayload(kResourcePayload);
      if (got != nullptr && got->IsDelivery()) {
        delivered = true;
        id = GameObjIdOfAsset(std::string(ext), data.guid);
      }
    }
  }
  // delivered is kept apart from id so that a drop whose lookup gives 0 is still stored. The slot
  // gets the result of MakeGameObj; the old element is not altered.
  if (delivered) MonoWrapper::SetArrayElement(array, index, MonoWrapper::MakeGameObj(id));
  ImGui::EndDragDropTarget();
}

// One element's widget; its own activation and release set the flags, so an edit of any element
// is one edit.
void DrawArrayElement(MonoArray* array, uintptr_t i, int elementKind, const std::string& arrayType, bool& activated,
                      bool& editCommitted) {
  switch (elementKind) {
    case MONO_TYPE_BOOLEAN: {
      // This gives the address of the element inside the live array, so writing through it is the
      // whole edit. For i32 elements, index 3 lies 12 bytes past the first.
      auto* address = reinterpret_cast<MonoBoolean*>(mono_array_addr_with_size(array, sizeof(MonoBoolean), i));
      bool b = *address != 0;
      if (ImGui::Checkbox("##", &b)) *address = b ? 1 : 0;
      break;
    }
    case MONO_TYPE_I4:
      DragAt<i32>(mono_array_addr_with_size(array, sizeof(i32), i), ImGuiDataType_S32, 1.0f, nullptr, nullptr, "%d");
      break;
    case MONO_TYPE_U4: {
      static const u32 kMin = 0;
      static const u32 kMax = std::numeric_limits<u32>::max();
      DragAt<u32>(mono_array_addr_with_size(array, sizeof(u32), i), ImGuiDataType_U32, 1.0f, &kMin, &kMax, "%u");
      break;
    }
    case MONO_TYPE_U8: {
      static const u64 kMin = 0;
      static const u64 kMax = std::numeric_limits<u64>::max();
      DragAt<u64>(mono_array_addr_with_size(array, sizeof(u64), i), ImGuiDataType_U64, 1.0f, &kMin, &kMax, "%llu");
      break;
    }
    case MONO_TYPE_R4:
      DragAt<float>(mono_array_addr_with_size(array, sizeof(float), i), ImGuiDataType_Float, 1.0f, nullptr, nullptr,
                    "%.2f");
      break;
    case MONO_TYPE_R8:
      DragAt<double>(mono_array_addr_with_size(array, sizeof(double), i), ImGuiDataType_Double, 1.0f, nullptr,
                     nullptr, "%.2f");
      break;
    case MONO_TYPE_STRING: {
      MonoString* text = mono_array_get(array, MonoString*, i);
      std::string edited = MonoWrapper::ToStdString(text);
      // The text is read from the array again on each frame while ImGui holds what is being typed,
      // so nothing is stored until Enter. DrawScriptField's string case instead stores each
      // change.
      if (ImGui::InputText("###mystring", &edited, ImGuiInputTextFlags_EnterReturnsTrue)) {
        // Stores through Mono's macro for references, which tells the garbage collector about the
        // new pointer; a plain write would bypass that.
        mono_array_setref(array, i, MonoWrapper::NewString(edited));
      }
      break;
    }
    case MONO_TYPE_CLASS: {
      MonoObject* element = mono_array_get(array, MonoObject*, i);
      if (arrayType == "Quor.GameObj[]") {
        DrawGameObjElement(array, i, element);
      } else if (const ComponentRefKind* kind = FindComponentRefKind(arrayType, true)) {
        DrawComponentRefElementTarget(*kind, MakeComponentRefLabel(element, kind->name), array, i);
      } else if (element != nullptr && arrayType.size() > 2) {
        // Cuts the trailing brackets so the element name can be matched: Quor.Vector3[] has 14
        // characters and the first 12 remain. The size test above keeps the subtraction from going
        // below zero.
        DrawValueObject(element, arrayType.substr(0, arrayType.size() - 2));
      }
      // Taken here because this case returns early; DragValueObject has already recorded a value
      // object's drag, so the shared RecordProbeItem below is skipped.
      TakeItemFlags(activated, editCommitted);
      return;
    }
    default:
      // Nothing was drawn for this element type, so the shared tail must not run on whatever item
      // came before.
      return;
  }
  RecordProbeItem();
  TakeItemFlags(activated, editCommitted);
}

void DrawArrayField(MonoObject* object, MonoClassField* field, bool& activated, bool& editCommitted) {
  MonoArray* array = ReadScalar<MonoArray*>(object, field);
  if (array == nullptr) return;
  const uintptr_t n = mono_array_length(array);
  // The element type is taken from the array object itself; a missing class gives kind 0, which
  // falls to the default case and draws no widget.
  MonoClass* elementClass = mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
  const int elementKind = elementClass != nullptr ? mono_type_get_type(mono_class_get_type(elementClass)) : 0;
  const std::string arrayType = TypeNameOf(field);
  const bool open = ImGui::CollapsingHeader("##");
  RecordProbeItem("##");
  if (!open) return;
  ImGui::TextDisabled("Size: %d", static_cast<int>(n));
  for (uintptr_t i = 0; i < n; ++i) {
    // There is no space before the number, unlike the headers of DrawSequentialContainer, so probe
    // paths read Element0 here and Element 0 there.
    const std::string label = "Element" + std::to_string(i);
    const PropertyRow row(label, true, 100);
    const PropertyProbeScope scope(label);
    DrawArrayElement(array, i, elementKind, arrayType, activated, editCommitted);
  }
}

}  // namespace

void DrawScriptField(MonoObject* object, const std::string& field, const std::string& className, int kind,
                     bool& activated, bool& editCommitted) {
  (void)className;  // the object's own class is the one whose field is drawn
  if (object == nullptr) return;
  MonoClassField* f = mono_class_get_field_from_name(mono_object_get_class(object), field.c_str());
  if (f == nullptr) return;
  switch (kind) {
    case MONO_TYPE_BOOLEAN: {
      bool b = ReadScalar<MonoBoolean>(object, f) != 0;
      if (ImGui::Checkbox("##", &b)) {
        MonoBoolean v = b ? 1 : 0;
        // For value types Mono expects the address of the new value, so the bool is first turned
        // into a MonoBoolean of the field's own size.
        mono_field_set_value(object, f, &v);
      }
      break;
    }
    case MONO_TYPE_I4: {
      i32 v = ReadScalar<i32>(object, f);
      if (ImGui::DragScalar("##", ImGuiDataType_S32, &v, 1.0f, nullptr, nullptr, "%d")) mono_field_set_value(object, f, &v);
      break;
    }
    case MONO_TYPE_U4: {
      static const u32 kMin = 0;
      static const u32 kMax = std::numeric_limits<u32>::max();
      u32 v = ReadScalar<u32>(object, f);
      if (ImGui::DragScalar("##", ImGuiDataType_U32, &v, 1.0f, &kMin, &kMax, "%u")) mono_field_set_value(object, f, &v);
      break;
    }
    case MONO_TYPE_U8: {
      static const u64 kMin = 0;
      static const u64 kMax = std::numeric_limits<u64>::max();
      u64 v = ReadScalar<u64>(object, f);
      if (ImGui::DragScalar("##", ImGuiDataType_U64, &v, 1.0f, &kMin, &kMax, "%llu")) mono_field_set_value(object, f, &v);
      break;
    }
    case MONO_TYPE_R4: {
      float v = ReadScalar<float>(object, f);
      if (ImGui::DragScalar("##", ImGuiDataType_Float, &v, 0.1f, nullptr, nullptr, "%.3f")) mono_field_set_value(object, f, &v);
      break;
    }
    case MONO_TYPE_R8: {
      double v = ReadScalar<double>(object, f);
      if (ImGui::DragScalar("##", ImGuiDataType_Double, &v, 0.001f, nullptr, nullptr, "%.3f")) {
        mono_field_set_value(object, f, &v);
      }
      break;
    }
    case MONO_TYPE_STRING: {
      std::string text = MonoWrapper::ToStdString(ReadScalar<MonoString*>(object, f));
      // For reference types Mono takes the object pointer itself, not the address of a variable
      // holding it as in the numeric cases. Managed strings are immutable, so each change makes a
      // new one.
      if (ImGui::InputText("##mystring", &text)) mono_field_set_value(object, f, MonoWrapper::NewString(text));
      break;
    }
    case MONO_TYPE_CLASS:
      DrawClassField(object, f, field, activated, editCommitted);
      TakeItemFlags(activated, editCommitted);
      return;
    // No flags are taken afterwards: DrawArrayElement sets them per element, and a check here
    // would see only the last item drawn.
    case MONO_TYPE_SZARRAY:
      DrawArrayField(object, f, activated, editCommitted);
      return;
    default:
      return;
  }
  RecordProbeItem();
  TakeItemFlags(activated, editCommitted);
}

bool DrawScriptFields(MonoObject* object, const std::string& className, bool& activated, bool& editCommitted,
                      bool twoColumn) {
  MonoClass* klass = MonoWrapper::GetClass(className, "Quor");
  if (klass == nullptr) return false;
  // Mono keeps its place in this pointer: null starts at the first field, and the call returns
  // null after the last. Only fields declared by the class itself are listed, not those it
  // inherits.
  void* iterator = nullptr;
  while (MonoClassField* field = mono_class_get_fields(klass, &iterator)) {
    // An exact comparison, not a bit test: a public static field has flags 6 + 16 = 22 and is
    // skipped, as is a field with another attribute such as readonly.
    if (mono_field_get_flags(field) != kPublicFieldFlags) continue;
    const std::string name = mono_field_get_name(field);
    const int kind = mono_type_get_type(mono_field_get_type(field));
    const PropertyRow row(name, twoColumn, 100);
    const PropertyProbeScope scope(name);
    DrawScriptField(object, name, className, kind, activated, editCommitted);
  }
  // Means the class was found, not that something was edited; DrawScriptField reports no change,
  // so the caller has to assume one.
  return true;
}

}  // namespace Quor::Editor
