// Quor::Script, the component through which an entity runs C# scripts (type id 14, serialized
// and reflected as "Scripts"), and its script slots, Quor::ScriptBase.
//
// A slot names a ".cs" file through a resource handle, takes the class name from the file's
// stem, and owns the MonoInstance (scripting/MonoInstance.h) with the live object and the kept
// field values. The scripting systems (scripting/ScriptingSystem.h) drive the slots' lifecycle.
//
// Record form, inside the member "Scripts" of an entity's data object:
//   {"Active": bool, "Scripts": [{"active": bool, "asset_guid": {"type": ".cs", "guid": u64},
//     "type": class name, "monoinstance": {"classname": ..., "savedVariables": [
//       {"varname": ..., "type": code, "values": [...]}]}}]}
// Reading kind-checks every member; a damaged one is skipped with a warning on "APP" and reads
// as absent (false, 0, empty), so the rest of the scene still loads.
//
// Main thread only.
#pragma once
#include <string>
#include <vector>

#include <rapidjson/fwd.h>
#include <rttr/type>

#include "ecs/ComponentFamily.h"
#include "resources/ResourceHandle.h"
#include "scripting/MonoInstance.h"

namespace Core {
class JsonArchive;
}  // namespace Core

namespace Quor {

// One script slot of an entity.
class ScriptBase {
public:
  // An active, empty slot (no script, no object).
  ScriptBase();
  virtual ~ScriptBase() = default;
  // Copying gives an alias of the same C# object (the instance's copy); moving carries the
  // object and its ownership over.
  ScriptBase(const ScriptBase&) = default;
  ScriptBase& operator=(const ScriptBase&) = default;
  ScriptBase(ScriptBase&&) noexcept = default;
  ScriptBase& operator=(ScriptBase&&) noexcept = default;

  // The setter of "Script" (the inspector assigns a ".cs" file): the handle is copied; a handle
  // without a live resource lets go of the object and keeps the class name and the table;
  // otherwise the class name becomes the file's stem and the object is made (Create), taking the
  // kept values whose field names and types still fit.
  void SetScript(const ResourceHandle& handle);
  const ResourceHandle& GetScript() const { return Script; }
  // The setter of "Active": while the simulation runs, Start (once) and then OnEnable or
  // OnDisable are called; in edit mode only the flag changes.
  void SetActive(bool active);
  bool GetActive() const { return Active; }

  bool Active = true;                      // the slot is active
  bool started = false;                    // Start has run for this slot
  bool awoken = false;                     // Awake has run for this slot
  ResourceHandle Script;                   // the C# source file (".cs")
  std::string className;                   // C# class name: the stem of the file's name
  MonoWrapper::MonoInstance Instance;      // the C# object and its kept field values

  RTTR_ENABLE()
};

struct Script {
  bool isActive = true;             // the whole component is active
  std::vector<ScriptBase> Scripts;  // the slots, in inspector and file order
};

// Writes the value of the member "Scripts" (the descriptor has written the key): the object
// {"Active", "Scripts": [slots]}.
void SerializeScript(const Script& script, Core::JsonArchive& writer);
// Reads the member "Scripts" of a record's data object into `script`, then makes every slot's
// object (Create, in slot order).
void DeserializeScript(Script& script, Core::JsonArchive& archive, const rapidjson::Value& object);

// Registers "ScriptBase", "Scripts" (display name U+F121 " Scripts") and the script values with
// the reflection; later calls do nothing.
void RegisterScriptReflection();

}  // namespace Quor

namespace Zolt {

// Script values are written under "Scripts" by the scripting writer, not the reflection walk.
template <>
struct ComponentOps<Quor::Script> : DefaultComponentOps<Quor::Script> {
  // Writes the key "Scripts", then the scripting writer's value.
  static void Serialize(const void* value, Core::JsonArchive& writer) {
    Detail::WriteKey(writer, "Scripts");
    Quor::SerializeScript(*static_cast<const Quor::Script*>(value), writer);
  }
  // Hands the data object to the scripting reader.
  static void Deserialize(void* value, Core::JsonArchive& archive, const rapidjson::Value& object) {
    Quor::DeserializeScript(*static_cast<Quor::Script*>(value), archive, object);
  }
};

}  // namespace Zolt
