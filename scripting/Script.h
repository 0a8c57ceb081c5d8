// Placeholder of the Script component (type id 14, serialized name "Scripts"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::Script.
// Its descriptor writes the member "Scripts" of an entity record's data object and lets the
// scripting writer write the value; reading hands the data object to the scripting reader.
#pragma once
#include <rapidjson/fwd.h>

#include "ecs/ComponentFamily.h"

namespace Core {
class JsonArchive;
}  // namespace Core

namespace Quor {

// STUB: no data yet.
struct Script {};

// STUB: writes the value of the member "Scripts" that the descriptor has just opened; an empty
// object until the script slots exist.
void SerializeScript(const Script& script, Core::JsonArchive& writer);
// STUB: reads the member "Scripts" of a record's data object into `script`; nothing to read
// until the script slots exist.
void DeserializeScript(Script& script, Core::JsonArchive& archive, const rapidjson::Value& object);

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
