// The reference pickers (see Pickers.h).
#include "editor/Pickers.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>
#include <mono/metadata/appdomain.h>

#include "core/Log.h"
#include "ecs/Entity.h"
#include "editor/EntityCommands.h"
#include "editor/Payloads.h"
#include "editor/PropertyDrawer.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/Line.h"
#include "graphics/MeshRenderer.h"
#include "animation/Animator.h"
#include "audio/AudioSource.h"
#include "physics/Rigidbody.h"
#include "physics/SpringJoint.h"
#include "resources/ResourceManager.h"
#include "scene/Prefab.h"
#include "scene/SceneManager.h"
#include "scene/Transform.h"
#include "scripting/Marshalling.h"
#include "ui/UIElement.h"
#include "ui/UIText.h"

namespace Quor::Editor {

namespace {

// The registered resource of `guid`, or null; a GUID that is not registered is logged once.
std::shared_ptr<Resource> FindRegistered(u64 guid) {
  // Zero means "no reference", a normal state, so it returns before the lookup and is not logged.
  if (guid == 0) return nullptr;
  ResourceManager* manager = ResourceManager::Active();
  std::shared_ptr<Resource> resource = manager != nullptr ? manager->FindResource(guid) : nullptr;
  if (resource == nullptr) {
    // Labels are rebuilt while the editor draws, so the set keeps one bad GUID from flooding the
    // log. It lasts for the whole run: a GUID that is found later and then lost again is not
    // logged a second time.
    static std::unordered_set<u64> warned;
    if (warned.insert(guid).second) Core::Log::App()->warn("Failed to fill up resource with guid: {0}", guid);
  }
  return resource;
}

// The name of a live entity, or null.
const std::string* EntityName(u64 id) {
  // Liveness is tested before the component lookup. The result points into the entity's own
  // component, so callers copy the name at once and do not keep the pointer.
  if (id == 0 || !EntityAlive(id)) return nullptr;
  const Zolt::Entity* entity = Zolt::World::GetComponent<Zolt::Entity>(SceneManager::ActiveWorld(), id);
  return entity != nullptr ? &entity->Name : nullptr;
}

// Drops the folders and the last extension: "Levels/Level1.scene" gives "Level1".
std::string StemOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// The payload of `type` hovering the current drop target, copied out; false when another kind
// (or none) hovers it.
template <typename Data>
bool PeekPayload(const char* type, Data* out) {
  const ImGuiPayload* payload = ImGui::GetDragDropPayload();
  // The size must match before the copy, since memcpy reads sizeof(Data) bytes whatever the
  // payload holds. Peeking accepts nothing, so the caller can still turn the payload down without
  // a highlight.
  if (payload == nullptr || !payload->IsDataType(type) || payload->DataSize != static_cast<int>(sizeof(Data))) {
    return false;
  }
  std::memcpy(out, payload->Data, sizeof(Data));
  return true;
}

// Accepts the hovering payload of `type` with `flags`; true on the frame it is delivered.
bool Delivered(const char* type, ImGuiDragDropFlags flags = 0) {
  // Accepting is also what draws ImGui's highlight, so this has to run on the hovering frames too,
  // not just on the frame of the release.
  const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(type, flags);
  return payload != nullptr && payload->IsDelivery();
}

// The C# field `name` of `object`'s class (its own or a base's); null when there is none.
MonoClassField* FieldOf(MonoObject* object, const std::string& name) {
  if (object == nullptr) return nullptr;
  return mono_class_get_field_from_name(mono_object_get_class(object), name.c_str());
}

void StoreObjectField(MonoObject* object, const std::string& name, MonoObject* value) {
  // Mono takes the object pointer itself as the value of a reference-type field, so this fits only
  // fields of class type. A null object or an unknown field name makes the call do nothing.
  if (MonoClassField* field = FieldOf(object, name)) mono_field_set_value(object, field, value);
}

// These are the kinds for which GameObjIdOfAsset can return an id other than 0; keep the two in
// step.
bool IsGameObjResourceKind(std::string_view extension) {
  return extension == kEntityType || extension == ".prefab" || extension == ".scene";
}

}  // namespace

// ---- Shared pieces -----------------------------------------------------------------------------

void DrawPickerBox(const std::string& label) {
  std::string text = label;
  // The box is disabled so that it cannot be clicked into or edited, but it remains an ImGui item
  // with a rectangle, which is what a drop target needs. Each push here is matched by a pop below.
  ImGui::PushItemFlag(ImGuiItemFlags_Disabled, true);
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.8f);
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.0f, 1.0f, 1.0f, 1.0f));
  // ImGui hashes only the part from "###" on, so every picker box has the same label identifier.
  // Two boxes in one identifier scope would collide, and callers that draw two must push an
  // identifier around each.
  ImGui::InputText("###load", &text, ImGuiInputTextFlags_ReadOnly);
  // The clear button sits over the box's right end: the box must let it take the mouse.
  ImGui::SetItemAllowOverlap();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  ImGui::PopItemFlag();
  RecordProbeItem();
}

bool DrawClearButton() {
  ImGui::SameLine();
  // SameLine puts the cursor one item spacing right of the box, and this moves it back over the
  // box. With a spacing of 8, the 20-pixel button starts 22 pixels before the box's right edge and
  // ends 2 pixels before it.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() - 30.0f);
  const bool clicked = ImGui::Button("X", ImVec2(20.0f, 20.0f));
  RecordProbeItem("X");
  return clicked;
}

std::string ResourceTypeName(const std::string& extension) {
  ResourceManager* manager = ResourceManager::Active();
  if (manager != nullptr) {
    const auto row = manager->types.find(extension);
    // A row may exist without a kind or a type name; building a string from a null name would be
    // undefined, so such rows fall back to the extension.
    if (row != manager->types.end() && row->second != nullptr && row->second->typeName != nullptr) {
      return row->second->typeName;
    }
  }
  return extension;
}

// ---- Reflected fields --------------------------------------------------------------------------

void SetAssetObjValue(rttr::variant& value, const AssetObj& asset) { value = asset; }

void SetResourceHandleValue(rttr::variant& value, const ResourceHandle& handle) { value = handle; }

void MakeAssetObjLabel(std::string& label, const AssetObj& asset) {
  // Types listed here are looked up as registered resources. Any other type goes on to the entity
  // handling below, and one that is neither keeps the label it came with.
  static const char* const kResourceTypes[] = {".subscene", ".scene", ".prefab", ".model",   ".tex",     ".cs",
                                               ".ogg",      ".ttf",   ".modelanim", ".animcon", ".bt", ".bb"};
  const bool isResource = std::any_of(std::begin(kResourceTypes), std::end(kResourceTypes),
                                      [&](const char* t) { return asset.type == t; });
  if (isResource) {
    if (const std::shared_ptr<Resource> resource = FindRegistered(asset.guid)) {
      // The suffix comes from the reference's type, not from the path. When the lookup fails, the
      // caller's "None" text stays.
      label = StemOf(resource->path) + asset.type;
    }
    return;
  }
  // Reached only by types outside the list: an empty ".tex" reference has already returned with
  // the caller's label, while an empty ".entity" one gets this text.
  if (asset.guid == 0) {
    label = "None (Game Object)";
    return;
  }
  if (asset.type == kEntityType) {
    if (const std::string* name = EntityName(asset.guid)) label = *name;
  }
}

std::string MakeResourceHandleLabel(const ResourceHandle& handle) {
  std::shared_ptr<Resource> resource = handle.Get<Resource>();
  // The handle's own resource comes first; the registry is asked by GUID only when the handle
  // yields none. A GUID of 0 gives null here without a log line.
  if (resource == nullptr) resource = FindRegistered(handle.GetGUID());
  std::string label = resource != nullptr ? std::filesystem::path(resource->path).filename().string() : "None";
  return label + " (" + ResourceTypeName(handle.Extension) + ")";
}

bool DrawAssetObjPicker(rttr::variant& value, const AssetObj& field, const std::string& label, bool& activated,
                        bool& editCommitted) {
  bool changed = false;
  DrawPickerBox(label);
  if (ImGui::BeginDragDropTarget()) {
    AssetPayloadData data;
    // The type is compared before anything is accepted, so a ".tex" drag over a ".scene" field
    // neither activates it nor highlights the box.
    if (PeekPayload(kAssetPayload, &data) && data.Type() == field.type) {
      activated = true;
      // False on the frames where the payload merely hovers, true on the one where the mouse is
      // released. Only then is the value replaced.
      if (AcceptAssetPayload(field.type, &data)) {
        AssetObj dropped(field.type);
        dropped.guid = data.guid;
        SetAssetObjValue(value, dropped);
        editCommitted = true;
        changed = true;
      }
    }
    ImGui::EndDragDropTarget();
  }
  // The button is drawn on every frame, after the drop target has ended, because
  // BeginDragDropTarget works on the last item and that must be the box.
  if (DrawClearButton()) {
    AssetObj cleared(field.type);
    SetAssetObjValue(value, cleared);
    changed = true;
  }
  // Called after the button so that the flags can follow its press and release; the clear branch
  // above does not set editCommitted itself.
  TakeItemFlags(activated, editCommitted);
  return changed;
}

bool DrawResourceHandlePicker(rttr::variant& value, const ResourceHandle& field, const std::string& label,
                              bool& activated, bool& editCommitted) {
  bool changed = false;
  DrawPickerBox(label);
  if (ImGui::BeginDragDropTarget()) {
    ResourcePayloadData data;
    if (PeekPayload(kResourcePayload, &data) && data.Extension() == field.Extension) {
      activated = true;
      if (AcceptResourcePayload(field.Extension, &data)) {
        ResourceHandle dropped(field.Extension);
        dropped.SetGUID(data.guid);
        SetResourceHandleValue(value, dropped);
        editCommitted = true;
        changed = true;
      }
    }
    ImGui::EndDragDropTarget();
  }
  if (DrawClearButton()) {
    // The field is const, so a copy is released and assigned. The copy brings the extension along,
    // which keeps the slot limited to its kind.
    ResourceHandle cleared = field;
    cleared.Release();
    SetResourceHandleValue(value, cleared);
    changed = true;
  }
  TakeItemFlags(activated, editCommitted);
  return changed;
}

// ---- C# fields ---------------------------------------------------------------------------------

void MakeGameObjLabel(std::string& label, u64 id) {
  if (id == 0) return;
  ResourceManager* manager = ResourceManager::Active();
  // Asks the manager directly instead of calling FindRegistered: the id may belong to an entity,
  // which would then be logged as a missing resource. If both know the id, the resource's name
  // wins.
  if (const std::shared_ptr<Resource> resource = manager != nullptr ? manager->FindResource(id) : nullptr) {
    label = StemOf(resource->path);
    return;
  }
  if (const std::string* name = EntityName(id)) label = *name;
}

u64 GameObjIdOfAsset(const std::string& type, u64 guid) {
  if (type == ".prefab") {
    // A prefab's GUID names the resource, while a GameObj needs the entity inside it. A prefab
    // that cannot be obtained gives 0, the id of an empty GameObj.
    const std::shared_ptr<Prefab> prefab = GetPrefab(guid);
    return prefab != nullptr ? prefab->Entity : 0;
  }
  if (type == kEntityType || type == ".scene") return guid;
  return 0;
}

bool DrawGameObjAssetTarget(MonoObject* object, const std::string& field, const std::string& label, bool& activated,
                            bool& editCommitted) {
  bool changed = false;
  // Keeps this box and button apart from those of DrawGameObjResourceTarget, which use the same
  // ImGui labels for the same C# field.
  ImGui::PushID("asset");
  DrawPickerBox(label);
  if (ImGui::BeginDragDropTarget()) {
    if (ImGui::GetDragDropPayload() != nullptr) activated = true;
    AssetPayloadData data;
    if (PeekPayload(kAssetPayload, &data)) {
      // Any asset is taken, but only an entity gets the default highlight rectangle.
      const ImGuiDragDropFlags flags = data.Type() == kEntityType ? 0 : ImGuiDragDropFlags_AcceptNoDrawDefaultRect;
      if (Delivered(kAssetPayload, flags)) {
        editCommitted = true;
        // The field receives a newly made GameObj. A ".tex" asset maps to id 0, so dropping one
        // stores the same value as the clear button.
        StoreObjectField(object, field, MonoWrapper::MakeGameObj(GameObjIdOfAsset(std::string(data.Type()), data.guid)));
        changed = true;
      }
    }
    ImGui::EndDragDropTarget();
  }
  if (DrawClearButton()) {
    StoreObjectField(object, field, MonoWrapper::MakeGameObj(0));
    changed = true;
  }
  TakeItemFlags(activated, editCommitted);
  ImGui::PopID();
  return changed;
}

bool DrawGameObjResourceTarget(MonoObject* object, const std::string& field, const std::string& label,
                               bool& activated, bool& editCommitted) {
  bool changed = false;
  ImGui::PushID("resource");
  // Gives the second box its own probe path, so it is not recorded under the same path as the
  // first. The scope lasts until the function returns.
  const PropertyProbeScope scope("resource");
  DrawPickerBox(label);
  if (ImGui::BeginDragDropTarget()) {
    ResourcePayloadData data;
    // Stricter than the asset target: the kind is checked before activation, so a ".tex" resource
    // has no effect.
    if (PeekPayload(kResourcePayload, &data) && IsGameObjResourceKind(data.Extension())) {
      activated = true;
      if (Delivered(kResourcePayload)) {
        editCommitted = true;
        StoreObjectField(object, field,
                         MonoWrapper::MakeGameObj(GameObjIdOfAsset(std::string(data.Extension()), data.guid)));
        changed = true;
      }
    }
    ImGui::EndDragDropTarget();
  }
  if (DrawClearButton()) {
    StoreObjectField(object, field, MonoWrapper::MakeGameObj(0));
    changed = true;
  }
  TakeItemFlags(activated, editCommitted);
  ImGui::PopID();
  return changed;
}

const ComponentRefKind* FindComponentRefKind(const std::string& fullName, bool array) {
  // Each entry points to a function-local static, so a returned pointer stays valid for the rest
  // of the run. A new wrapper type must be added here to be found by name.
  static const ComponentRefKind* const kKinds[] = {
      &ComponentRefKindOf<Transform>(),   &ComponentRefKindOf<Rigidbody>(), &ComponentRefKindOf<MeshRenderer>(),
      &ComponentRefKindOf<Camera>(),      &ComponentRefKindOf<Line>(),      &ComponentRefKindOf<Light>(),
      &ComponentRefKindOf<SpringJoint>(), &ComponentRefKindOf<AudioSource>(), &ComponentRefKindOf<Animator>(),
      &ComponentRefKindOf<UIElement>(),   &ComponentRefKindOf<UIText>(),
  };
  for (const ComponentRefKind* kind : kKinds) {
    // The whole name must match: with array set, "Quor.Camera[]" is found and "Quor.Camera" is
    // not.
    if (fullName == std::string("Quor.") + kind->name + (array ? "[]" : "")) return kind;
  }
  return nullptr;
}

std::string MakeComponentRefLabel(MonoObject* wrapper, const std::string& componentName) {
  // The wrapper is asked for its id on each call, so the label falls back to "None" once the
  // entity is gone.
  const u64 id = MonoWrapper::GetIdField(wrapper);
  if (const std::string* name = EntityName(id)) return *name + " (" + componentName + ")";
  return "None (" + componentName + ")";
}

namespace {

// The wrapper a dropped entity gives, when it is a live entity with the component; else null.
MonoObject* WrapperOfDrop(const ComponentRefKind& kind) {
  AssetPayloadData data;
  if (!PeekPayload(kAssetPayload, &data)) return nullptr;
  const ImGuiDragDropFlags flags = data.Type() == kEntityType ? 0 : ImGuiDragDropFlags_AcceptNoDrawDefaultRect;
  if (!Delivered(kAssetPayload, flags)) return nullptr;
  // Tested after delivery: an entity without the component can be dropped, but the result is null
  // and the callers leave the old reference in place. An asset's GUID fails the same way unless it
  // is the id of a live entity.
  if (!EntityAlive(data.guid) || !kind.has(SceneManager::ActiveWorld(), data.guid)) return nullptr;
  return MonoWrapper::MakeWrapper(kind.name, data.guid);
}

}  // namespace

bool DrawComponentRefTarget(const ComponentRefKind& kind, MonoObject* object, const std::string& field,
                            const std::string& label) {
  bool changed = false;
  DrawPickerBox(label);
  if (ImGui::BeginDragDropTarget()) {
    // Null covers both "nothing delivered yet" and "unsuitable drop"; neither touches the field.
    if (MonoObject* wrapper = WrapperOfDrop(kind)) {
      StoreObjectField(object, field, wrapper);
      changed = true;
    }
    ImGui::EndDragDropTarget();
  }
  return changed;
}

bool DrawComponentRefElementTarget(const ComponentRefKind& kind, const std::string& label, MonoArray* array,
                                   uintptr_t index) {
  bool changed = false;
  DrawPickerBox(label);
  if (ImGui::BeginDragDropTarget()) {
    if (MonoObject* wrapper = WrapperOfDrop(kind)) {
      // The drop is already delivered here, so a missing array or an index past its end discards
      // it: with length 3, index 3 stores nothing and reports no change.
      if (array != nullptr && index < mono_array_length(array)) {
        MonoWrapper::SetArrayElement(array, index, wrapper);
        changed = true;
      }
    }
    ImGui::EndDragDropTarget();
  }
  return changed;
}

}  // namespace Quor::Editor
