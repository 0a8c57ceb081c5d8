// Kind-checked readers for the members of behaviour-tree (".bt") and blackboard (".bb") files.
//
// Those files are outside input that users edit by hand. RapidJSON's getters assert on a value of
// the wrong kind, so nothing in ai/bt reads a member without these readers: an absent member
// gives the caller's fallback silently, a member of another JSON kind (or a number that does not
// fit the target) gives the fallback too, with a warning on "APP" that names what holds it.
#pragma once
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "core/Types.h"

namespace Quor::AI::BTJson {

// Logs on "APP": `{owner}: "{key}" is not {expected}; read as absent`.
void WarnKind(std::string_view owner, std::string_view key, std::string_view expected);

// The member `key` of `object`; null when `object` is no object or lacks the member.
const rapidjson::Value* Find(const rapidjson::Value& object, std::string_view key);

// A signed 32-bit integer member.
i32 ReadInt(const rapidjson::Value& object, std::string_view key, i32 fallback, std::string_view owner);
// A boolean member: JSON true or false.
bool ReadBool(const rapidjson::Value& object, std::string_view key, bool fallback, std::string_view owner);
// Any JSON number converted to float; one beyond the float range reads as absent.
f32 ReadFloat(const rapidjson::Value& object, std::string_view key, f32 fallback, std::string_view owner);
// A string member.
std::string ReadString(const rapidjson::Value& object, std::string_view key, std::string fallback,
                       std::string_view owner);

}  // namespace Quor::AI::BTJson
