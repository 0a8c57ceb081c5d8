// Quor::MonoWrapper::ScriptVar: one kept public field value of a C# script object (a type code,
// an array flag and its values), and the field table a MonoInstance keeps of them.
//
// The type codes are stored in scene files and never change: 0 BOOL, 1 CHAR (only read from
// files), 2 UINT, 3 INT, 4 ULONG, 5 FLOAT, 6 DOUBLE, 7 STRING, 8 CLASS (a GameObj or component
// wrapper id, a Vector3, a Vector2 or a Color, by the field's C# class), 9 UNSUPPORTED. A value
// holds one of eleven alternatives; code 2 pairs with the unsigned, code 3 with the signed
// 32-bit alternative.
#pragma once
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/Math.h"
#include "core/Types.h"

namespace Quor::MonoWrapper {

// One value of a field or array element.
using ScriptValue = std::variant<bool, char, i32, u32, u64, f32, f64, std::string, Core::Math::Vec3,
                                 Core::Math::Vec2, Color4>;

struct ScriptVar {
  // The kind of a field (stored in files as a number).
  enum TYPE : u8 {
    BOOL = 0,
    CHAR = 1,
    UINT = 2,
    INT = 3,
    ULONG = 4,
    FLOAT = 5,
    DOUBLE = 6,
    STRING = 7,
    CLASS = 8,
    UNSUPPORTED = 9,
  };

  TYPE Type = UNSUPPORTED;          // the field's kind; 9 until one is known
  std::vector<ScriptValue> values;  // one value, or one per array element in order
  bool seen = false;                // met during the current RefreshFields pass
  bool isArray = false;             // the field is a one-dimensional C# array

  // Stores `value` at position n, replacing the value there, or appends it when n is at or past
  // the end.
  void SetValue(ScriptValue value, std::size_t n);

  // The reflected "Type" (the code as a number); a code above 9 is taken as 9.
  u8 GetType() const { return static_cast<u8>(Type); }
  void SetType(u8 code) { Type = code <= UNSUPPORTED ? static_cast<TYPE>(code) : UNSUPPORTED; }
};

// The field table of a MonoInstance: field name to kept value, kept in the order the fields were
// first entered (the class's declaration order), so files are written in a stable order.
class ScriptFieldTable {
public:
  using Entry = std::pair<std::string, ScriptVar>;
  using iterator = std::vector<Entry>::iterator;
  using const_iterator = std::vector<Entry>::const_iterator;

  // The entry of `name`, or end().
  iterator find(const std::string& name);
  const_iterator find(const std::string& name) const;
  // The entry of `name`, made (unsupported, empty) when absent.
  ScriptVar& operator[](const std::string& name);
  // Enters or replaces the entry of `name`.
  void insert_or_assign(const std::string& name, ScriptVar value);
  // Removes the entry at `it`; returns the next one.
  iterator erase(iterator it) { return m_Entries.erase(it); }
  // Removes the entry of `name`; 1 when there was one.
  std::size_t erase(const std::string& name);
  void clear() { m_Entries.clear(); }
  std::size_t size() const { return m_Entries.size(); }
  bool empty() const { return m_Entries.empty(); }
  std::size_t count(const std::string& name) const { return find(name) != end() ? 1 : 0; }

  iterator begin() { return m_Entries.begin(); }
  iterator end() { return m_Entries.end(); }
  const_iterator begin() const { return m_Entries.begin(); }
  const_iterator end() const { return m_Entries.end(); }

  bool operator==(const ScriptFieldTable& other) const;

private:
  std::vector<Entry> m_Entries;  // in entry order
};

bool operator==(const ScriptVar& a, const ScriptVar& b);

}  // namespace Quor::MonoWrapper
