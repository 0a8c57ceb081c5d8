// The script slots' setters, the "Scripts" record member and the reflection of the script types.
#include "scripting/Script.h"

#include <filesystem>
#include <mutex>

#include <rapidjson/document.h>
#include <rttr/registration>

#include "core/JsonArchive.h"
#include "core/Log.h"
#include "core/Reflection.h"
#include "scripting/ScriptingLink.h"

namespace Quor {

namespace {

using rapidjson::Value;

// The member `key` of `object` when it is of the wanted kind; null (with a warning for a member
// of another kind) otherwise.
const Value* Member(const Value& object, const char* key, bool (Value::*isKind)() const, const char* what) {
  // An explicit JSON null is treated like a missing member and gives no warning, so the log line
  // below is reached only by a value of the wrong kind.
  const Value* member = Core::JsonArchive::FindMember(object, key);
  if (member == nullptr || member->IsNull()) return nullptr;
  if (!(member->*isKind)()) {
    Core::Log::App()->warn("Script record: \"{0}\" is not {1}; it is read as absent", key, what);
    return nullptr;
  }
  return member;
}

// A missing or mistyped member reads as false.
bool ReadBool(const Value& object, const char* key) {
  const Value* v = Member(object, key, &Value::IsBool, "a boolean");
  return v != nullptr && v->GetBool();
}

std::string ReadString(const Value& object, const char* key) {
  const Value* v = Member(object, key, &Value::IsString, "a string");
  // The length is passed along so that text holding a NUL character is copied whole.
  return v != nullptr ? std::string(v->GetString(), v->GetStringLength()) : std::string();
}

}  // namespace

ScriptBase::ScriptBase() : Script(".cs") {}

// Runs on each assignment of a handle: one that yields a resource names the class and creates the
// object at once, one that yields none clears the object.
void ScriptBase::SetScript(const ResourceHandle& handle) {
  Script = handle;
  std::shared_ptr<Resource> resource = handle.Get<Resource>();
  if (resource == nullptr) {
    Instance.ClearObject();
    return;
  }
  // The class name is the file name without folder and extension: "Assets/Scripts/Player.cs" gives
  // "Player". It must reach Instance before Create, which is passed no name.
  className = std::filesystem::path(resource->path).stem().string();
  Instance.className = className;
  Instance.Create();
}

// Outside the simulation only the flag is stored. During it, the first call runs "Start" and then
// "OnEnable" or "OnDisable"; later calls skip "Start" because started stays set.
void ScriptBase::SetActive(bool active) {
  Active = active;
  if (!ScriptLink().SimulationRuns()) return;
  if (!started) {
    Instance.CallMethod("Start");
    started = true;
  }
  Instance.CallMethod(active ? "OnEnable" : "OnDisable");
}

// Writes only the value. DeserializeScript looks for this object under the member "Scripts", so
// that key has to be written before the call.
void SerializeScript(const Script& script, Core::JsonArchive& archive) {
  Core::JsonWriter& w = archive.GetWriter();
  w.StartObject();
  w.Key("Active");
  w.Bool(script.isActive);
  w.Key("Scripts");
  w.StartArray();
  for (const ScriptBase& slot : script.Scripts) {
    w.StartObject();
    w.Key("active");
    w.Bool(slot.Active);
    w.Key("asset_guid");
    w.StartObject();
    w.Key("type");
    w.String(slot.Script.Extension.c_str());
    w.Key("guid");
    w.Uint64(slot.Script.GetGUID());
    w.EndObject();
    w.Key("type");
    w.String(slot.className.c_str());
    // Writing reads the live values first, which changes the table, not the component's meaning.
    const_cast<ScriptBase&>(slot).Instance.WriteJson(archive);
    // The slot's object is still open when WriteJson runs, so its output lands beside "active" and
    // "type"; ReadJson is later given that same object.
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
}

void DeserializeScript(Script& script, Core::JsonArchive&, const rapidjson::Value& object) {
  // "Scripts" occurs twice in a record: the outer one is this object, the inner one the array of
  // slots.
  const Value* data = Member(object, "Scripts", &Value::IsObject, "an object");
  // Without a record the component ends up inactive and with no slots, whatever it held before.
  script.isActive = data != nullptr && ReadBool(*data, "Active");
  script.Scripts.clear();
  if (data == nullptr) return;
  const Value* slots = Member(*data, "Scripts", &Value::IsArray, "an array");
  if (slots != nullptr) {
    for (const Value& element : slots->GetArray()) {
      if (!element.IsObject()) {
        Core::Log::App()->warn("Script record: a script slot is not an object; it is skipped");
        continue;
      }
      ScriptBase slot;
      // The field is set directly, not through SetActive, so loading a slot calls no script method
      // here.
      slot.Active = ReadBool(element, "active");
      if (const Value* asset = Member(element, "asset_guid", &Value::IsObject, "an object")) {
        slot.Script = ResourceHandle(ReadString(*asset, "type"));
        // A negative or fractional number fails this check and leaves the handle without a GUID.
        const Value* guid = Member(*asset, "guid", &Value::IsUint64, "an unsigned 64-bit number");
        // A registered GUID is filled (the handle counts its ".cs" resource); 0 stays empty.
        if (guid != nullptr) slot.Script.SetGUID(guid->GetUint64());
      }
      slot.className = ReadString(element, "type");
      slot.Instance.ReadJson(element);
      // A slot whose saved values are missing still names its class.
      if (slot.Instance.className.empty()) slot.Instance.className = slot.className;
      script.Scripts.push_back(std::move(slot));
    }
  }
  // Create waits until the vector has stopped growing, so no slot is moved by a reallocation after
  // its Create has run.
  for (ScriptBase& slot : script.Scripts) slot.Instance.Create();
}

void RegisterScriptReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    MonoWrapper::RegisterScriptValueReflection();
    using namespace rttr;
    // "Active" and "Script" go through their setters, so writing them by reflection has the
    // setters' effects, such as creating the object; "Instance" is bound straight to the field.
    registration::class_<ScriptBase>("ScriptBase")
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("Active", &ScriptBase::GetActive, &ScriptBase::SetActive)
        .property("Script", &ScriptBase::GetScript, &ScriptBase::SetScript)
        .property("Instance", &ScriptBase::Instance);
    registration::class_<Script>("Scripts")(
        metadata(Core::METADATA_TYPE::DISPLAY_NAME, std::string("\xEF\x84\xA1 Scripts")))
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("isActive", &Script::isActive)
        .property("Scripts", &Script::Scripts);
  });
}

}  // namespace Quor
