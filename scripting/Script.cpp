// Placeholder writer and reader of the Script component's record member "Scripts".
#include "scripting/Script.h"

#include "core/JsonArchive.h"

namespace Quor {

void SerializeScript(const Script&, Core::JsonArchive& writer) {
  writer.GetWriter().StartObject();
  writer.GetWriter().EndObject();
}

void DeserializeScript(Script&, Core::JsonArchive&, const rapidjson::Value&) {}

}  // namespace Quor
