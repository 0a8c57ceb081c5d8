// The descriptors' Serialize and Deserialize reach the JSON archive through these two functions,
// so only this file of the per-type code depends on the archive's declaration.
#include "core/JsonArchive.h"
#include "ecs/ComponentFamily.h"

namespace Zolt::Detail {

void WriteInstance(Core::JsonArchive& writer, const rttr::instance& value) {
  writer.WriteInstance(value);
}

void WriteKey(Core::JsonArchive& writer, const char* key) { writer.GetWriter().Key(key); }

void ReadInstance(Core::JsonArchive&, const rapidjson::Value& object, const rttr::instance& value) {
  Core::JsonArchive::ReadInstance(object, value);
}

}  // namespace Zolt::Detail
