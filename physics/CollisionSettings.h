// The two settings objects of the physics world: the world gravity (Physics::CollisionSettings)
// and the layer pairs that do not collide (Physics::CollisionMatrix), both kept in
// "Assets/Config/Collision.ini" and edited by the editor's settings window.
//
// An entity's layer is the 8-bit Layer of its Zolt::Entity. A collision object is added to the
// dynamics world with the filter group CollisionGroup(layer) and the filter mask
// GetCollisionMask(layer); Bullet lets two objects collide only when each one's group meets the
// other's mask. Filtering covers layers 0 to 15 (the mask has 16 bits): a pair naming a layer of
// 16 or more is dropped with a warning, whether set or read from the file, and a body on such a
// layer takes part in no filtering: it collides with every layer (its group and mask are all 16
// bits).
//
// Matrix invariants: a pair is stored once, under the smaller layer (key min, element max; a
// layer against itself as (a, a)); no key holds an empty set; an empty matrix means every layer
// collides with every layer.
//
// Main thread only (the editor, loading and the physics world's body adds).
#pragma once
#include <map>
#include <set>
#include <string>

#include <rapidjson/document.h>
#include <rttr/type>

#include "core/JsonArchive.h"
#include "core/Math.h"
#include "core/Types.h"

namespace Physics {

// Layers below this take part in collision filtering.
inline constexpr u32 kFilteredLayers = 16;
// The mask of a body that collides with every layer.
inline constexpr u16 kAllLayersMask = 0xFFFF;

// World gravity, reflected as "CollisionSettings" with the one property "Gravity".
struct CollisionSettings {
  Core::Math::Vec3 Gravity{0.0f, -9.81f, 0.0f};  // world units per second squared
};

// The layer pairs that do not collide, reflected as "CollisionMatrix" with "Matrix".
class CollisionMatrix {
  RTTR_ENABLE()

public:
  CollisionMatrix() = default;
  virtual ~CollisionMatrix() = default;
  CollisionMatrix(const CollisionMatrix&) = default;
  CollisionMatrix& operator=(const CollisionMatrix&) = default;

  // False exactly when the pair (min, max) is listed; the order of the arguments does not matter.
  bool ShouldCollide(u8 a, u8 b) const;
  // collide true removes the pair (and its key when the set empties), false inserts it. A pair
  // naming a layer of 16 or more is refused with a warning (such layers are not filtered).
  void SetCollision(u8 a, u8 b, bool collide);
  // Removes every pair that names `layer`: it collides with every layer again.
  void ClearLayer(u8 layer);
  // Bit L set for every defined layer L below 16 that collides with `layer`; for a layer of 16
  // or more every bit (it is not filtered).
  u16 GetCollisionMask(u8 layer) const;
  // Writes the member "CollisionMatrix" ({"Matrix": [{"Key", "Value"}...]}, keys and values
  // ascending) into the object the writer has open.
  void Write(Core::JsonWriter& writer) const;
  // Adds the pairs under root "CollisionMatrix" / "Matrix"; each pair is stored under its smaller
  // layer. Members of the wrong kind, layers outside 0 to 255 and pairs naming a layer of 16 or
  // more are skipped with a warning. False when anything was skipped (the file was not read whole).
  bool Read(const rapidjson::Value& root);

  // The filter group of a layer: bit `layer` below 16, every one of the 16 bits above (a body on
  // an unfiltered layer meets every mask that is not 0).
  static u16 CollisionGroup(u8 layer);

  std::map<u8, std::set<u8>> Matrix;                       // smaller layer -> larger layers not colliding
  const std::map<u8, std::string>* definedLayers = nullptr;  // the project's layers (General.ini); null: 0 to 15
};

// Registers "CollisionSettings" and "CollisionMatrix"; later calls do nothing.
void RegisterCollisionSettingsReflection();

}  // namespace Physics
