// Quor::AI::Blackboard: the named variables a behaviour tree reads and game scripts read and
// write, an ordered list of keys, each a name and one typed value. A ".bb" file holds one:
//
//   {"BBKeys": [{"Name": "hp", "Type": 2, "Value": 10}, ...]}
//
// "Type" is the value's type code (BlackboardTypeTag): bool 0, char 1, int 2, float 3, string 4;
// a key without a usable value has code 255, written as -1 and without "Value". A char is
// written as a one-character string (char 0 as ""), a float as the double it widens to (so a
// float near 0.1 reads back as the same float).
//
// The list may hold several keys of one name; every lookup takes the first from the front, so a
// later duplicate is never seen. A key's type is that of the value it holds now: storing a value
// of another type changes it. Main thread only; no lock.
#pragma once
#include <any>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "core/JsonArchive.h"
#include "core/Types.h"

namespace Quor::AI {

// Type codes of blackboard values.
enum BlackboardType : u8 {
  BB_BOOL = 0,
  BB_CHAR = 1,    // char, signed 8-bit
  BB_INT = 2,     // int, signed 32-bit
  BB_FLOAT = 3,   // float, 32-bit
  BB_STRING = 4,  // std::string
  BB_NONE = 255,  // no value, or a value of any other type
};

// The type code of the value `value` holds (BB_NONE when empty or of another type).
u8 BlackboardTypeTag(const std::any& value);

// One variable.
struct BlackboardKey {
  std::string name;  // compared byte for byte, case-sensitive
  std::any value;    // bool, char, int, float or std::string; or nothing
};

class Blackboard {
public:
  std::vector<BlackboardKey> keys;  // in insertion (file) order

  // Appends a key named by the `length` bytes at `name`, taking `value`; the caller's holder is
  // left empty. No duplicate test.
  void AddKey(const char* name, std::size_t length, std::any&& value);
  // The first key named `name`, or null.
  const BlackboardKey* Find(std::string_view name) const;
  BlackboardKey* Find(std::string_view name);

  // Writes the member "BBKeys" and its array into the object `writer` has open.
  void WriteJson(Core::JsonWriter& writer) const;
  // Replaces the keys by those of `object`'s "BBKeys" (absent or no array: none). A "Type" that
  // is absent reads as 0; an unknown one gives a key without value and the warning
  // "Unknown Blackboard key type" on "CORE". A "Value" or "Name" that is absent or of another
  // kind than its type asks for reads as the zero value (false, 0, 0.0, "").
  void ReadJson(const rapidjson::Value& object);
};

}  // namespace Quor::AI
