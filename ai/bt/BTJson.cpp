// Kind-checked member readers shared by the node and blackboard readers.
#include "ai/bt/BTJson.h"

#include <cmath>
#include <limits>

#include "core/JsonArchive.h"
#include "core/Log.h"
#include "core/UserFile.h"

namespace Quor::AI::BTJson {

// Turns one member of a JSON object into a C++ value, or into the caller's fallback. Each reader
// takes the same path: Find looks the member up, a null result returns the fallback without a
// message, and a kind test has to pass before the RapidJSON getter runs. A member that fails the
// test goes through WarnKind first, so the caller gets the same value as for an absent one and
// only the note tells the two apart.
void WarnKind(std::string_view owner, std::string_view key, std::string_view expected) {
  // Noted, so that a file read through Core::ReadUserFile counts as not read whole.
  Core::NoteNotTaken("{0}: \"{1}\" is not {2}; read as absent", owner, key, expected);
}

const rapidjson::Value* Find(const rapidjson::Value& object, std::string_view key) {
  return Core::JsonArchive::FindMember(object, key);
}

i32 ReadInt(const rapidjson::Value& object, std::string_view key, i32 fallback, std::string_view owner) {
  const rapidjson::Value* v = Find(object, key);
  if (v == nullptr) return fallback;
  // IsInt looks at the stored form as well as the range: 3.0 is parsed as a double and 2147483648
  // is one too large, so both give the fallback.
  if (!v->IsInt()) {
    WarnKind(owner, key, "a signed 32-bit integer");
    return fallback;
  }
  return v->GetInt();
}

bool ReadBool(const rapidjson::Value& object, std::string_view key, bool fallback, std::string_view owner) {
  const rapidjson::Value* v = Find(object, key);
  if (v == nullptr) return fallback;
  if (!v->IsBool()) {
    WarnKind(owner, key, "true or false");
    return fallback;
  }
  return v->GetBool();
}

f32 ReadFloat(const rapidjson::Value& object, std::string_view key, f32 fallback, std::string_view owner) {
  const rapidjson::Value* v = Find(object, key);
  if (v == nullptr) return fallback;
  // The kind test must stand first, as GetDouble needs a number. The range is compared in double,
  // before the cast: 1e39 is a valid double but has no float value to convert to.
  if (!v->IsNumber() || std::fabs(v->GetDouble()) > static_cast<double>(std::numeric_limits<f32>::max())) {
    WarnKind(owner, key, "a number in the float range");
    return fallback;
  }
  return static_cast<f32>(v->GetDouble());
}

std::string ReadString(const rapidjson::Value& object, std::string_view key, std::string fallback,
                       std::string_view owner) {
  const rapidjson::Value* v = Find(object, key);
  if (v == nullptr) return fallback;
  if (!v->IsString()) {
    WarnKind(owner, key, "a string");
    return fallback;
  }
  // Passing the length keeps a string whole when it holds an escaped zero character.
  return std::string(v->GetString(), v->GetStringLength());
}

}  // namespace Quor::AI::BTJson
