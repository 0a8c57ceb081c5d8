// Live views: C# value objects (Vector2, Vector3, Color, Quaternion) whose `native_handle` lets
// the axis accessors read and write floats inside a component.
//
// The handle is a token, never an address: it names an entry {entity id, component type,
// offset of the first float inside the component, float count}, and every access resolves the
// entity through the world's entity table. So a view whose entity moved to another archetype
// (a component added or removed, the entity disabled) still reaches the right floats, and a view
// whose entity or component is gone reads 0 and writes nothing (with a warning on "APP", once
// per entity and call) instead of touching another entity's memory.
//
// Equal views share one token; the table is emptied when the script domain is unloaded (no C#
// object holding a token survives that). Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Types.h"
#include "ecs/TypeTable.h"

namespace Quor {

// A token for `count` floats at byte `offset` in entity `entity`'s component of type
// `typeHash`; never 0. With `dirtyByte` (the offset of a component's refresh byte, as the UI
// components have), every write through the view also sets that byte to 1.
std::uintptr_t MakeLiveView(u64 entity, u64 typeHash, std::size_t offset, u32 count, i32 dirtyByte = -1);

// The same for `count` floats from `first` inside `component`, entity `entity`'s component of
// type T, whose dirty byte is `dirty` (null: none).
template <typename T>
std::uintptr_t MakeLiveViewOf(u64 entity, const T& component, const f32* first, u32 count,
                              const bool* dirty = nullptr) {
  const char* base = reinterpret_cast<const char*>(&component);
  return MakeLiveView(entity, Zolt::kTypeTable[Zolt::TypeRow<T>::value].hash,
                      static_cast<std::size_t>(reinterpret_cast<const char*>(first) - base), count,
                      dirty != nullptr ? static_cast<i32>(reinterpret_cast<const char*>(dirty) - base) : -1);
}

// The float `index` of the view `token`, or null (logged once per entity and `call`, except for
// the null token) when the token is unknown, the index is outside the view or the entity or its
// component is gone.
f32* ResolveLiveView(std::uintptr_t token, i64 index, const char* call);
// The same for a write: also sets the view's refresh byte, when it has one.
f32* ResolveLiveViewForWrite(std::uintptr_t token, i64 index, const char* call);

// Warns on "APP" with `text` unless a warning for this entity and call was given before. Shared
// by every internal call that finds an entity or component gone.
void WarnOncePerEntity(u64 entity, const char* call, const std::string& text);

}  // namespace Quor
