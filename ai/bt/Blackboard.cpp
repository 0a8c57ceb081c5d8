// Blackboard keys, their type codes and the ".bb" JSON form.
#include "ai/bt/Blackboard.h"

#include <typeinfo>
#include <utility>

#include <fmt/format.h>

#include "ai/bt/BTJson.h"
#include "core/Log.h"

namespace Quor::AI {

// Stores named, typed values in a vector and converts them to and from JSON. The type code worked
// out here from the held value is not stored with the key; WriteJson uses it to pick the output
// form, and ReadJson uses the code in the file to pick the C++ type to store. Both ways of adding
// keys end in AddKey, and both lookups share one front-to-back scan.
u8 BlackboardTypeTag(const std::any& value) {
  // Indexed by type code. The type objects are compared by address first: a comparison of two
  // different type_info objects compares their names, and conditions ask at every evaluation.
  static const std::type_info* const kTypes[] = {&typeid(bool), &typeid(char), &typeid(int), &typeid(float),
                                                 &typeid(std::string)};
  const std::type_info& t = value.type();
  for (u8 code = 0; code <= BB_STRING; ++code) {
    if (&t == kTypes[code]) return code;
  }
  for (u8 code = 0; code <= BB_STRING; ++code) {
    // Catches equal types that have separate type_info objects, as can happen across shared
    // libraries. An empty std::any reports void, matches nothing and gives BB_NONE.
    if (t == *kTypes[code]) return code;
  }
  return BB_NONE;
}

void Blackboard::AddKey(const char* name, std::size_t length, std::any&& value) {
  keys.push_back({std::string(name != nullptr ? name : "", name != nullptr ? length : 0), std::move(value)});
  // A moved-from std::any is valid but unspecified, so only the reset guarantees an empty holder.
  value.reset();
}

const BlackboardKey* Blackboard::Find(std::string_view name) const {
  for (const BlackboardKey& key : keys) {
    // The pointer goes into the vector: adding keys or ReadJson can invalidate it.
    if (key.name == name) return &key;
  }
  return nullptr;
}

BlackboardKey* Blackboard::Find(std::string_view name) {
  return const_cast<BlackboardKey*>(static_cast<const Blackboard*>(this)->Find(name));
}

void Blackboard::WriteJson(Core::JsonWriter& w) const {
  w.Key("BBKeys");
  w.StartArray();
  for (const BlackboardKey& key : keys) {
    const u8 code = BlackboardTypeTag(key.value);
    w.StartObject();
    w.Key("Name");
    w.String(key.name.data(), static_cast<rapidjson::SizeType>(key.name.size()));
    w.Key("Type");
    w.Int(code == BB_NONE ? -1 : code);
    switch (code) {
      case BB_BOOL:
        w.Key("Value");
        // The pointer form of any_cast gives null on a type mismatch; the code just computed rules
        // that out.
        w.Bool(*std::any_cast<bool>(&key.value));
        break;
      case BB_CHAR: {
        // The character as a string that ends at its first zero: char 0 is "".
        const char c = *std::any_cast<char>(&key.value);
        w.Key("Value");
        // The length is passed because a lone char has no terminator.
        w.String(&c, c == 0 ? 0u : 1u);
        break;
      }
      case BB_INT:
        w.Key("Value");
        w.Int(*std::any_cast<int>(&key.value));
        break;
      case BB_FLOAT:
        w.Key("Value");
        w.Double(static_cast<double>(*std::any_cast<float>(&key.value)));
        break;
      case BB_STRING: {
        const std::string& s = *std::any_cast<std::string>(&key.value);
        w.Key("Value");
        w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
        break;
      }
      default:
        break;
    }
    w.EndObject();
  }
  w.EndArray();
}

void Blackboard::ReadJson(const rapidjson::Value& object) {
  // Cleared before any check, so a missing or malformed list leaves no old keys behind.
  keys.clear();
  const rapidjson::Value* list = BTJson::Find(object, "BBKeys");
  if (list == nullptr) return;
  if (!list->IsArray()) {
    BTJson::WarnKind("Blackboard", "BBKeys", "an array");
    return;
  }
  keys.reserve(list->Size());
  for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
    const rapidjson::Value& element = (*list)[i];
    if (!element.IsObject()) {
      Core::Log::App()->warn("Blackboard: \"BBKeys\" element {0} is not an object; skipped", i);
      continue;
    }
    const std::string owner = fmt::format("Blackboard key {0}", i);
    std::any value;
    switch (BTJson::ReadInt(element, "Type", BB_BOOL, owner)) {
      case BB_BOOL:
        value = BTJson::ReadBool(element, "Value", false, owner);
        break;
      case BB_CHAR:
        // For an empty string c_str()[0] is the terminator, so "" reads back as char 0; of "abc"
        // only 'a' is kept.
        value = BTJson::ReadString(element, "Value", std::string(), owner).c_str()[0];
        break;
      case BB_INT:
        // The std::any must hold exactly int, or BlackboardTypeTag would not report BB_INT.
        value = static_cast<int>(BTJson::ReadInt(element, "Value", 0, owner));
        break;
      case BB_FLOAT:
        value = BTJson::ReadFloat(element, "Value", 0.0f, owner);
        break;
      case BB_STRING:
        value = BTJson::ReadString(element, "Value", std::string(), owner);
        break;
      default:
        // The value stays empty, yet the key is still added below under its name.
        Core::Log::Core()->warn("Unknown Blackboard key type");
        break;
    }
    const std::string name = BTJson::ReadString(element, "Name", std::string(), owner);
    AddKey(name.data(), name.size(), std::move(value));
  }
}

}  // namespace Quor::AI
