// ScriptVar values and the insertion-ordered field table.
#include "scripting/ScriptVar.h"

namespace Quor::MonoWrapper {

// Values stay contiguous: with two values stored, n = 5 appends at index 2, so arrays must be
// filled in ascending order.
void ScriptVar::SetValue(ScriptValue value, std::size_t n) {
  if (n < values.size()) {
    values[n] = std::move(value);
  } else {
    values.push_back(std::move(value));
  }
}

ScriptFieldTable::iterator ScriptFieldTable::find(const std::string& name) {
  for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
    if (it->first == name) return it;
  }
  return m_Entries.end();
}

ScriptFieldTable::const_iterator ScriptFieldTable::find(const std::string& name) const {
  for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it) {
    if (it->first == name) return it;
  }
  return m_Entries.end();
}

// Adding an entry can reallocate the vector, so references and iterators obtained earlier must not
// be used after a new name is entered.
ScriptVar& ScriptFieldTable::operator[](const std::string& name) {
  auto it = find(name);
  if (it != m_Entries.end()) return it->second;
  m_Entries.emplace_back(name, ScriptVar{});
  return m_Entries.back().second;
}

// An existing name keeps its position in the order; only its value is replaced.
void ScriptFieldTable::insert_or_assign(const std::string& name, ScriptVar value) {
  (*this)[name] = std::move(value);
}

std::size_t ScriptFieldTable::erase(const std::string& name) {
  auto it = find(name);
  if (it == m_Entries.end()) return 0;
  m_Entries.erase(it);
  return 1;
}

// Entry order is ignored. Names are entered once each, so with equal sizes a one-way lookup is
// enough.
bool ScriptFieldTable::operator==(const ScriptFieldTable& other) const {
  if (size() != other.size()) return false;
  for (const Entry& e : m_Entries) {
    auto it = other.find(e.first);
    if (it == other.end() || !(it->second == e.second)) return false;
  }
  return true;
}

namespace {

// The alternative must match too: a signed 5 and an unsigned 5 differ. Floats compare exactly, so
// a NaN makes a value unequal even to itself.
bool SameValue(const ScriptValue& a, const ScriptValue& b) {
  if (a.index() != b.index()) return false;
  if (const auto* v = std::get_if<Core::Math::Vec3>(&a)) {
    const auto& w = std::get<Core::Math::Vec3>(b);
    return v->x == w.x && v->y == w.y && v->z == w.z;
  }
  if (const auto* v = std::get_if<Core::Math::Vec2>(&a)) {
    const auto& w = std::get<Core::Math::Vec2>(b);
    return v->x == w.x && v->y == w.y;
  }
  if (const auto* c = std::get_if<Color4>(&a)) {
    const auto& d = std::get<Color4>(b);
    return c->r == d.r && c->g == d.g && c->b == d.b && c->a == d.a;
  }
  return std::visit(
      [&b](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        // The visitor is compiled for every alternative. The three struct types have already
        // returned above, so this branch only keeps == from being instantiated for them.
        if constexpr (std::is_same_v<X, Core::Math::Vec3> || std::is_same_v<X, Core::Math::Vec2> ||
                      std::is_same_v<X, Color4>) {
          return false;
        } else {
          return x == std::get<X>(b);
        }
      },
      a);
}

}  // namespace

// The seen flag is left out because it only tracks a refresh pass and is not part of the kept
// value.
bool operator==(const ScriptVar& a, const ScriptVar& b) {
  if (a.Type != b.Type || a.isArray != b.isArray || a.values.size() != b.values.size()) return false;
  for (std::size_t i = 0; i < a.values.size(); ++i) {
    if (!SameValue(a.values[i], b.values[i])) return false;
  }
  return true;
}

}  // namespace Quor::MonoWrapper
