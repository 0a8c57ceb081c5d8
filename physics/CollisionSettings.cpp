// The collision matrix's rules, its part of "Collision.ini" and the reflection of both settings
// objects.
#include "physics/CollisionSettings.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>

#include <rttr/registration>

#include "core/Log.h"
#include "core/UserFile.h"

namespace Physics {
namespace {

// Notes a part of the file that is not taken (Core::NoteNotTaken) and marks the read as not whole.
void NotTaken(bool& whole, const std::string& what) {
  Core::NoteNotTaken("{0}; it is not read", what);
  // Nothing sets whole back to true, so one skipped part makes Read return false even though the
  // rest of the file is still taken.
  whole = false;
}

// Notes the members of `object` that are not among `known`; false when there is one.
bool OnlyKnownKeys(const rapidjson::Value& object, std::initializer_list<std::string_view> known,
                   std::string_view where) {
  for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
    // Built with the stored length, because a JSON name may contain a null character that would
    // otherwise cut the comparison short.
    const std::string_view key(m->name.GetString(), m->name.GetStringLength());
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      // NoteUnknownKeys gets the whole object and the known list, so the loop ends at the first
      // unknown member instead of noting once for each.
      Core::NoteUnknownKeys(object, known, where);
      return false;
    }
  }
  return true;
}

// A JSON value that is a layer (an unsigned integer up to 255); false otherwise.
bool ReadLayer(const rapidjson::Value& v, u8& out) {
  // The kind is tested first because RapidJSON's GetUint asserts on other kinds. -1 and 2.5 fail
  // the first test, 256 fails the second, and out then keeps its earlier value.
  if (!v.IsUint() || v.GetUint() > 0xFFu) return false;
  out = static_cast<u8>(v.GetUint());
  return true;
}

}  // namespace

bool CollisionMatrix::ShouldCollide(u8 a, u8 b) const {
  const u8 lo = std::min(a, b);
  const u8 hi = std::max(a, b);
  const auto found = Matrix.find(lo);
  // No key means no listed pair, so the layers collide. Both (5, 2) and (2, 5) look for 5 in the
  // set under key 2.
  return found == Matrix.end() || found->second.count(hi) == 0;
}

void CollisionMatrix::SetCollision(u8 a, u8 b, bool collide) {
  const u8 lo = std::min(a, b);
  const u8 hi = std::max(a, b);
  // hi is the larger layer, so this one test covers both: (20, 3) is refused because hi is 20.
  if (hi >= kFilteredLayers) {
    Core::Log::App()->warn("Layers {0} and {1}: only layers 0 to {2} are filtered; the pair is not set", lo, hi,
                           kFilteredLayers - 1);
    return;
  }
  if (collide) {
    const auto found = Matrix.find(lo);
    if (found == Matrix.end()) return;
    found->second.erase(hi);
    // Dropping the emptied key keeps the rule that no key holds an empty set: with {2: {5}},
    // allowing (5, 2) leaves an empty matrix.
    if (found->second.empty()) Matrix.erase(found);
  } else {
    Matrix[lo].insert(hi);
  }
}

void CollisionMatrix::ClearLayer(u8 layer) {
  for (auto it = Matrix.begin(); it != Matrix.end();) {
    // Taken before any erase: erasing a map element invalidates the iterator to it, but not the
    // one to its successor.
    const auto next = std::next(it);
    if (it->first == layer) {
      // This set holds the layer's pairs with itself and with larger layers, so they go in one
      // step. Clearing 3 in {1: {3}, 2: {3, 4}, 3: {3, 7}} leaves {2: {4}}.
      Matrix.erase(it);
    } else if (it->first < layer) {
      // Pairs (key, layer) with key below the layer live under that key.
      it->second.erase(layer);
      if (it->second.empty()) Matrix.erase(it);
    }
    // Keys above the layer hold only larger layers: no pair with it.
    it = next;
  }
}

u16 CollisionMatrix::CollisionGroup(u8 layer) {
  return layer < kFilteredLayers ? static_cast<u16>(1u << layer) : kAllLayersMask;
}

u16 CollisionMatrix::GetCollisionMask(u8 layer) const {
  if (layer >= kFilteredLayers) return kAllLayersMask;
  u32 mask = 0;
  const auto take = [&](u32 l) {
    // The project's layers can have numbers of 16 and more. They are passed over here, so each
    // shift stays in the low 16 bits and the final cast loses nothing.
    if (l < kFilteredLayers && ShouldCollide(static_cast<u8>(l), layer)) mask |= 1u << l;
  };
  // With the single pair (2, 5) and no defined layers, the mask of layer 5 is 0xFFFB: every bit
  // but bit 2. With only layers 0 and 5 defined it is 0x21. A defined but empty map gives 0.
  if (definedLayers == nullptr) {
    for (u32 l = 0; l < kFilteredLayers; ++l) take(l);
  } else {
    for (const auto& entry : *definedLayers) take(entry.first);
  }
  return static_cast<u16>(mask);
}

void CollisionMatrix::Write(Core::JsonWriter& writer) const {
  writer.Key("CollisionMatrix");
  writer.StartObject();
  writer.Key("Matrix");
  writer.StartArray();
  for (const auto& [key, layers] : Matrix) {
    // Matrix is public and reflected, so an empty set can get in without passing through
    // SetCollision; it names no pair and is left out.
    if (layers.empty()) continue;
    writer.StartObject();
    writer.Key(Core::JsonArchive::kKey);
    writer.Uint(key);
    writer.Key(Core::JsonArchive::kValue);
    writer.StartArray();
    for (const u8 layer : layers) writer.Uint(layer);
    writer.EndArray();
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
}

// Merges into Matrix without clearing it, so pairs already listed stay. A missing
// "CollisionMatrix" or "Matrix" still counts as a whole read, and a bad element is noted while the
// loops go on with the next one.
bool CollisionMatrix::Read(const rapidjson::Value& root) {
  bool whole = true;
  const rapidjson::Value* collision = Core::JsonArchive::FindMember(root, "CollisionMatrix");
  if (collision == nullptr) return whole;
  if (!collision->IsObject()) {
    NotTaken(whole, "\"CollisionMatrix\" is not an object");
    return whole;
  }
  if (!OnlyKnownKeys(*collision, {"Matrix"}, "\"CollisionMatrix\"")) whole = false;
  const rapidjson::Value* pairs = Core::JsonArchive::FindMember(*collision, "Matrix");
  if (pairs == nullptr) return whole;
  if (!pairs->IsArray()) {
    NotTaken(whole, "\"Matrix\" is not an array");
    return whole;
  }
  for (rapidjson::SizeType i = 0; i < pairs->Size(); ++i) {
    const rapidjson::Value& entry = (*pairs)[i];
    const std::string where = "element " + std::to_string(i) + " of \"Matrix\"";
    if (!entry.IsObject()) {
      NotTaken(whole, where + " is not an object");
      continue;
    }
    // An unknown member only marks the read as not whole; the element's pairs are still taken.
    if (!OnlyKnownKeys(entry, {Core::JsonArchive::kKey, Core::JsonArchive::kValue}, where)) whole = false;
    // A missing "Key" reads as layer 0, a missing "Value" as no layers.
    u8 key = 0;
    if (const rapidjson::Value* k = Core::JsonArchive::FindMember(entry, Core::JsonArchive::kKey);
        k != nullptr && !ReadLayer(*k, key)) {
      // A "Key" that is present but unreadable drops the whole element; going on would file its
      // values under layer 0.
      NotTaken(whole, "the \"Key\" of " + where + " is not a layer from 0 to 255");
      continue;
    }
    const rapidjson::Value* values = Core::JsonArchive::FindMember(entry, Core::JsonArchive::kValue);
    if (values == nullptr) continue;
    if (!values->IsArray()) {
      NotTaken(whole, "the \"Value\" of " + where + " is not an array");
      continue;
    }
    for (rapidjson::SizeType n = 0; n < values->Size(); ++n) {
      u8 other = 0;
      const std::string what = "element " + std::to_string(n) + " of the \"Value\" of " + where;
      if (!ReadLayer((*values)[n], other)) {
        NotTaken(whole, what + " is not a layer from 0 to 255");
        continue;
      }
      // The file may list a pair under either layer: "Key" 7 with "Value" [2, 9] is stored as {2:
      // {7}, 7: {9}}.
      const u8 lo = std::min(key, other);
      const u8 hi = std::max(key, other);
      // Checked for each pair, so one value of 16 or more leaves its neighbours in place, while a
      // "Key" of 16 or more drops each of its values with a note of its own.
      if (hi >= kFilteredLayers) {
        NotTaken(whole, "the pair of layers " + std::to_string(lo) + " and " + std::to_string(hi) + " in " + what +
                            " names a layer that is not filtered (only 0 to 15 are)");
        continue;
      }
      Matrix[lo].insert(hi);
    }
  }
  return whole;
}

void RegisterCollisionSettingsReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace rttr;
    registration::class_<CollisionSettings>("CollisionSettings")
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("Gravity", &CollisionSettings::Gravity);
    // Only Matrix is a property; definedLayers is a borrowed pointer and is not reachable through
    // reflection.
    registration::class_<CollisionMatrix>("CollisionMatrix")
        .constructor<>()(policy::ctor::as_std_shared_ptr)
        .property("Matrix", &CollisionMatrix::Matrix);
  });
}

}  // namespace Physics
