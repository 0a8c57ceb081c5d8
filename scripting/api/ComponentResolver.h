// How the internal calls reach an entity's component: by the wrapper's entity id (its `_id`, also
// held in its `native_handle`, the first argument of the component calls), through the
// entity table of the scripting link's world, at every call. A component the entity no longer has
// (or an entity that is gone) gives null, and the call gives its zero value; a warning on "APP"
// names the call and the entity once per entity and call. The null wrapper (id 0) is silent.
#pragma once
#include <cstdint>
#include <string>

#include "core/Types.h"
#include "ecs/TypeTable.h"
#include "ecs/World.h"
#include "scripting/ScriptingLink.h"
#include "scripting/api/LiveViews.h"

namespace Quor {

// The component of type-table row `row` of entity `id`, or null (warned as the file note says).
inline void* ResolveComponentData(u64 id, u32 row, const char* call) {
  if (id == 0) return nullptr;
  Zolt::World* world = ScriptLink().world;
  void* data = world != nullptr ? world->GetComponentData(id, Zolt::kTypeTable[row].hash) : nullptr;
  if (data == nullptr) {
    WarnOncePerEntity(id, call,
                      std::string(call) + ": the entity " + std::to_string(id) + " has no " +
                          Zolt::kTypeTable[row].name + " (or is gone)");
  }
  return data;
}

// The component T of entity `id`, or null.
template <typename T>
T* ResolveComponent(u64 id, const char* call) {
  return static_cast<T*>(ResolveComponentData(id, Zolt::TypeRow<T>::value, call));
}

// The component T viewed by a wrapper's `native_handle` (the first argument of every component
// call: the entity id, 0 for the null wrapper), or null.
template <typename T>
T* ResolveHandle(void* handle, const char* call) {
  return ResolveComponent<T>(static_cast<u64>(reinterpret_cast<std::uintptr_t>(handle)), call);
}

}  // namespace Quor
