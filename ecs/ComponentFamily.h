// The code every component and tag type gets: its eight descriptor operations plus Relocate,
// its one static descriptor, its one-type descriptor lists and its event channels.
//
// DefaultComponentOps<T> holds the usual operations. A type whose operations differ specialises
// ComponentOps<T> (deriving from DefaultComponentOps<T> and replacing some members) in its own
// header, right after the type, so every translation unit that instantiates the descriptor sees
// the same operations.
#pragma once
#include <cstring>
#include <new>
#include <rttr/type>
#include <type_traits>
#include <utility>

#include "core/Event.h"
#include "core/Types.h"
#include "ecs/ComponentTypeDescriptor.h"
#include "ecs/Tags.h"
#include "ecs/TypeTable.h"
#include "ecs/WorldEvents.h"

namespace Zolt {

namespace Detail {
// Writes `value` as the member named after its reflected type (the archive's instance form).
void WriteInstance(Core::JsonArchive& writer, const rttr::instance& value);
// Writes the member key `key` into the open object (for a type that writes its value itself).
void WriteKey(Core::JsonArchive& writer, const char* key);
// Reads the member named after the value's reflected type from `object`; nothing when absent.
void ReadInstance(Core::JsonArchive& archive, const rapidjson::Value& object,
                  const rttr::instance& value);
}  // namespace Detail

// The usual operations of a stored type T.
template <typename T>
struct DefaultComponentOps {
  // Publishes ComponentAdded<T> for the entity.
  static void OnAdd(u64 entity) { Core::Event::Publish(ComponentAdded<T>{entity}); }
  // Publishes ComponentRemoved<T> for the entity.
  static void OnRemove(u64 entity) { Core::Event::Publish(ComponentRemoved<T>{entity}); }
  // True when ComponentAdded<T> has subscribers (a job's event without any is not queued).
  static bool AddSubscribed() {
    return Core::Event::GetChannel<ComponentAdded<T>>().SubscriberCount() != 0;
  }
  // True when ComponentRemoved<T> has subscribers.
  static bool RemoveSubscribed() {
    return Core::Event::GetChannel<ComponentRemoved<T>>().SubscriberCount() != 0;
  }
  // Default-constructs T in place.
  static void Construct(void* storage) { ::new (storage) T(); }
  // Runs T's destructor.
  static void Destruct(void* value) { static_cast<T*>(value)->~T(); }
  // destination = source.
  static void CopyAssign(void* source, void* destination) {
    *static_cast<T*>(destination) = *static_cast<const T*>(source);
  }
  // destination = std::move(source).
  static void MoveAssign(void* source, void* destination) {
    *static_cast<T*>(destination) = std::move(*static_cast<T*>(source));
  }
  // True when moving is copying ("same"): the descriptor then uses CopyAssign for both slots.
  static constexpr bool kMoveIsCopy = std::is_trivially_copyable_v<T>;
  // Writes the value through the archive's instance form.
  static void Serialize(const void* value, Core::JsonArchive& writer) {
    Detail::WriteInstance(writer, rttr::instance(*const_cast<T*>(static_cast<const T*>(value))));
  }
  // Reads the value through the archive's instance form.
  static void Deserialize(void* value, Core::JsonArchive& archive, const rapidjson::Value& object) {
    Detail::ReadInstance(archive, object, rttr::instance(*static_cast<T*>(value)));
  }
  // Moves the value at `source` into the raw `storage` and ends the source's life.
  static void Relocate(void* source, void* storage) {
    if constexpr (std::is_trivially_copyable_v<T>) {
      std::memcpy(storage, source, sizeof(T));
    } else {
      T* from = static_cast<T*>(source);
      ::new (storage) T(std::move(*from));
      from->~T();
    }
  }
};

// The operations of T; specialise to change some of them.
template <typename T>
struct ComponentOps : DefaultComponentOps<T> {};

// Builds a descriptor of T with the given hash, name and kind from T's operations (the engine's
// types take theirs from the type table; tests build descriptors of their own types this way).
template <typename T>
constexpr ComponentTypeDescriptor MakeDescriptor(u64 typeHash, const char* name, TypeKind kind) {
  using Ops = ComponentOps<T>;
  ComponentTypeDescriptor d{};
  d.typeHash = typeHash;
  d.name = name;
  d.OnAdd = &Ops::OnAdd;
  d.OnRemove = &Ops::OnRemove;
  d.AddSubscribed = &Ops::AddSubscribed;
  d.RemoveSubscribed = &Ops::RemoveSubscribed;
  if (kind == TypeKind::Tag) {
    d.id = 0;
    return d;
  }
  d.Construct = &Ops::Construct;
  d.Destruct = std::is_trivially_destructible_v<T> ? &Detail::DestructNothing : &Ops::Destruct;
  d.CopyAssign = &Ops::CopyAssign;
  d.MoveAssign = Ops::kMoveIsCopy ? &Ops::CopyAssign : &Ops::MoveAssign;
  d.Serialize = &Ops::Serialize;
  d.Deserialize = &Ops::Deserialize;
  d.id = kUnregisteredId;
  d.size = static_cast<u32>(sizeof(T));
  d.alignment = alignof(T);
  d.Relocate = &Ops::Relocate;
  return d;
}

// T's descriptor from its row of the type table.
template <typename T>
constexpr ComponentTypeDescriptor MakeDescriptor() {
  constexpr TypeTableRow row = kTypeTable[TypeRow<T>::value];
  static_assert(row.kind == TypeKind::Tag || sizeof(T) <= kMaxComponentSize,
                "a component value must fit in one page");
  return MakeDescriptor<T>(row.hash, row.name, row.kind);
}

// The one descriptor of T, constant-initialised (usable at any time, also before main). A type
// outside the type table (a test's own component) gets its descriptor by specialising this
// variable with MakeDescriptor(hash, name, kind) before its first use.
template <typename T>
inline ComponentTypeDescriptor g_Descriptor = MakeDescriptor<T>();

// T's descriptor.
template <typename T>
ComponentTypeDescriptor& DescriptorOf() {
  return g_Descriptor<T>;
}

// True when T is a tag type of the table.
template <typename T>
inline constexpr bool kIsTag = kTypeTable[TypeRow<T>::value].kind == TypeKind::Tag;

// T's static one-type component list: {T} for a component, empty for a tag. (The kind is read
// from the descriptor, so types with descriptors of their own, such as test types, work too.)
template <typename T>
const DescriptorList& ComponentList() {
  static const DescriptorList list =
      DescriptorOf<T>().IsTag() ? DescriptorList{} : DescriptorList{&DescriptorOf<T>()};
  return list;
}

// T's static one-type tag list: {T} for a tag, empty for a component.
template <typename T>
const DescriptorList& TagList() {
  static const DescriptorList list =
      DescriptorOf<T>().IsTag() ? DescriptorList{&DescriptorOf<T>()} : DescriptorList{};
  return list;
}

// The channel of ComponentAdded<T> (created on first use).
template <typename T>
Core::Event::Channel<ComponentAdded<T>>& AddedChannel() {
  return Core::Event::GetChannel<ComponentAdded<T>>();
}

// The channel of ComponentRemoved<T> (created on first use).
template <typename T>
Core::Event::Channel<ComponentRemoved<T>>& RemovedChannel() {
  return Core::Event::GetChannel<ComponentRemoved<T>>();
}

}  // namespace Zolt
