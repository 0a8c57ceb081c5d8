// The entity world's own components: Zolt::Entity, which every entity has (type id 0), and
// Zolt::PrefabInstance; and Zolt::Component, the reflection base of some components.
#pragma once
#include <rttr/rttr_enable.h>

#include <cstdint>
#include <string>
#include <utility>

#include "core/GUID.h"
#include "core/Types.h"
#include "ecs/ComponentFamily.h"

namespace Zolt {

struct EntityLocation;

// The component of every entity: its id, display name, tag and layer, and the address of its
// record in the entity table, whose lowest bit flags the row as destroyed.
struct Entity {
  u64 id = 0;                   // the entity's id (a Core::GUID value); 0 until created
  std::string Name = "Entity";  // display name
  std::string Tag = "Default";  // one of the project's tag names
  u8 Layer = 0;                 // layer index
  std::uintptr_t location = 0;  // address of the EntityLocation; bit 0 set: the row is destroyed

  // The entity's record in the entity table (null before the entity is created).
  EntityLocation* Location() const {
    return reinterpret_cast<EntityLocation*>(location & ~std::uintptr_t{1});
  }
  // Points the value at its record, keeping the destroyed flag.
  void SetLocation(EntityLocation* record) {
    location = reinterpret_cast<std::uintptr_t>(record) | (location & 1u);
  }
  // True when the row holding this value is destroyed and waits for compaction.
  bool IsDestroyed() const { return (location & 1u) != 0; }
  // Flags the row holding this value as destroyed.
  void SetDestroyed() { location |= 1u; }
};

// Names the master entity of the prefab from which this entity was made.
struct PrefabInstance {
  Core::GUID Entity;  // id of the prefab's master entity; 0 for none
};

// Polymorphic base that lets a component take part in reflection through its dynamic type.
// It has no data; its only virtual operations are the reflection type queries.
struct Component {
  RTTR_ENABLE()
};

// Entity copies only what a clone shares with its source, and a move carries the identity.
template <>
struct ComponentOps<Entity> : DefaultComponentOps<Entity> {
  // Copies Name, Tag and Layer; the destination keeps its own id and record.
  static void CopyAssign(void* source, void* destination) {
    const auto& s = *static_cast<const Entity*>(source);
    auto& d = *static_cast<Entity*>(destination);
    d.Name = s.Name;
    d.Tag = s.Tag;
    d.Layer = s.Layer;
  }
  // Moves Name and Tag; copies id, Layer and the record address.
  static void MoveAssign(void* source, void* destination) {
    auto& s = *static_cast<Entity*>(source);
    auto& d = *static_cast<Entity*>(destination);
    d.Name = std::move(s.Name);
    d.Tag = std::move(s.Tag);
    d.id = s.id;
    d.Layer = s.Layer;
    d.location = s.location;
  }
  static constexpr bool kMoveIsCopy = false;
};

// Registers Entity ("Entity": "Name", "Tag", "Layer", the last two hidden in the inspector) and
// PrefabInstance ("PrefabInstance": "Entity") with the reflection; later calls do nothing.
void RegisterEcsReflection();

}  // namespace Zolt
