// Zolt::ComponentRegistry: numbers the 32 types of the type table 0 to 31 and files each
// descriptor under its type hash, so that entity records, which name types by hash, can be
// turned back into descriptors. The table is fixed at build time: nothing registers a type at
// run time.
#pragma once
#include <vector>

#include "core/Types.h"
#include "ecs/ComponentTypeDescriptor.h"
#include "ecs/ConcurrentHashMap.h"
#include "ecs/TypeTable.h"

namespace Zolt {

// Home of a type hash: FNV-1a 64 of its 8 bytes.
struct TypeHashHome {
  u64 operator()(u64 hash) const { return Fnv1a64(hash); }
};

// Type hash to descriptor, 128 buckets.
class ComponentTypeMap
    : public ConcurrentHashMap<u64, const ComponentTypeDescriptor*, 128, TypeHashHome> {
  using Base = ConcurrentHashMap<u64, const ComponentTypeDescriptor*, 128, TypeHashHome>;

public:
  // The descriptor filed under `typeHash`, or null.
  const ComponentTypeDescriptor* Find(u64 typeHash) {
    const ComponentTypeDescriptor* const* slot = Base::Find(typeHash);
    return slot != nullptr ? *slot : nullptr;
  }
};

class ComponentRegistry {
public:
  // Gives Zolt::Entity id 0, files it and lists it; the next id is 1.
  ComponentRegistry();
  ComponentRegistry(const ComponentRegistry&) = delete;
  ComponentRegistry& operator=(const ComponentRegistry&) = delete;

  // Registers the types of ids 1 to 31 in table order. Called once at start-up before any system
  // is built (a second call is refused with an error). Defined where every type is visible: the
  // engine (engine/ComponentTypes.cpp).
  void RegisterComponentTypes();

  // The descriptor of `typeHash`, or null for a hash that is not registered.
  const ComponentTypeDescriptor* Find(u64 typeHash) { return m_TypeMap.Find(typeHash); }
  // Every registered descriptor, in id order.
  const std::vector<ComponentTypeDescriptor*>& Descriptors() const { return m_Descriptors; }
  // The id the next registered type would get.
  u32 NextId() const { return m_NextId; }
  // The hash-to-descriptor map.
  ComponentTypeMap& TypeMap() { return m_TypeMap; }

  // The three passes of RegisterComponentTypes over the descriptors of ids 1 to 31 in table
  // order: assign the ids, file each under its hash, list each. False (logged on "CORE") when
  // the registry already holds more than Zolt::Entity or a descriptor is missing.
  bool RegisterTable(ComponentTypeDescriptor* const (&table)[kTypeCount - 1]);

private:
  ComponentTypeMap m_TypeMap;                           // type hash to descriptor
  std::vector<ComponentTypeDescriptor*> m_Descriptors;  // every registered descriptor, by id
  u32 m_NextId = 1;                                     // id of the next registered type
};

}  // namespace Zolt
