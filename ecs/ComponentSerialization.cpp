// The descriptors' Serialize and Deserialize reach the JSON archive through these two functions.
#include "core/Log.h"
#include "ecs/ComponentFamily.h"

namespace Zolt::Detail {

// STUB: the JSON archive has not landed yet.
void WriteInstance(Core::JsonArchive&, const rttr::instance& value) {
  Core::Log::Core()->error("Cannot write \"{0}\": no JSON archive",
                           value.get_type().get_name().to_string());
}

void ReadInstance(Core::JsonArchive&, const rapidjson::Value&, const rttr::instance& value) {
  Core::Log::Core()->error("Cannot read \"{0}\": no JSON archive",
                           value.get_type().get_name().to_string());
}

}  // namespace Zolt::Detail
