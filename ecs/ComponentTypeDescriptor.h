// Zolt::ComponentTypeDescriptor: the one static record per component or tag type through which
// the world handles values without knowing their type, and Zolt::Signature, the set of an
// entity's type ids.
//
// A component descriptor has every operation; a tag descriptor only OnAdd and OnRemove, size 0
// and no storage. Besides the eight operations of the type table the descriptor carries Relocate:
// archetype compaction moves values between rows, and a byte copy is only sound for trivially
// copyable types (libstdc++ strings, maps and sets point into their own object), so every move
// of a value to another row goes through it.
#pragma once
#include <rapidjson/fwd.h>

#include <bitset>
#include <vector>

#include "core/Types.h"

namespace Core {
class JsonArchive;
}  // namespace Core

namespace Zolt {

// Id of a component descriptor that has not been registered yet.
inline constexpr u32 kUnregisteredId = 0xFFFFFFFFu;
// Largest value size a column accepts: one page.
inline constexpr u32 kMaxComponentSize = 4096;

struct ComponentTypeDescriptor {
  using EventFn = void (*)(u64 entity);                        // announce a change of the entity
  using ConstructFn = void (*)(void* storage);                 // default-construct in place
  using DestructFn = void (*)(void* value);                    // destroy in place
  using AssignFn = void (*)(void* source, void* destination);  // destination = (moved) source
  using SerializeFn = void (*)(const void* value, Core::JsonArchive& writer);
  using DeserializeFn = void (*)(void* value, Core::JsonArchive& archive,
                                 const rapidjson::Value& object);
  using RelocateFn = void (*)(void* source, void* storage);  // move a value to raw storage
  using SubscribedFn = bool (*)();                           // does the event have listeners?

  u64 typeHash = 0;                     // fixed hash of the type, its key in files
  const char* name = "";                // serialized name from the type table
  EventFn OnAdd = nullptr;              // publishes ComponentAdded<T> with the entity id
  EventFn OnRemove = nullptr;           // publishes ComponentRemoved<T> with the entity id
  ConstructFn Construct = nullptr;      // leaves a valid default value (null for a tag)
  DestructFn Destruct = nullptr;        // trivially destructible types share one empty function
  AssignFn CopyAssign = nullptr;        // destination = source; the source is unchanged
  AssignFn MoveAssign = nullptr;        // destination = moved source (may equal CopyAssign)
  SerializeFn Serialize = nullptr;      // writes the value as one member of the open JSON object
  DeserializeFn Deserialize = nullptr;  // reads the value from a record's data object
  u32 id = kUnregisteredId;             // registry id 0 to 31; 0 in a tag until registration
  u32 size = 0;                         // bytes per value; 0 for a tag
  u64 alignment = 0;                    // alignment of the type; 0 for a tag
  RelocateFn Relocate = nullptr;        // moves the value at source into raw storage and ends
                                        // the source's life (a byte copy when trivially copyable)
  SubscribedFn AddSubscribed = nullptr;     // ComponentAdded<T> has subscribers (null: assume so)
  SubscribedFn RemoveSubscribed = nullptr;  // ComponentRemoved<T> has subscribers (null: assume so)

  // True for a tag (no data, no column).
  bool IsTag() const { return size == 0; }
};

// An ordered list of descriptors (a component list or a tag list; also the column order).
using DescriptorList = std::vector<const ComponentTypeDescriptor*>;

// The set of an entity's type ids: bit i is set when the type with id i is present.
using Signature = std::bitset<64>;

// The signature holding the id of every listed descriptor. An id above 63 (a component
// descriptor used before registration) raises std::out_of_range from the bit set.
Signature MakeSignature(const DescriptorList& descriptors);

namespace Detail {
// The destructor shared by every trivially destructible type: does nothing.
void DestructNothing(void* value);
}  // namespace Detail

// True when destroying a value of `d` has to run code (its Destruct is not the shared empty one).
inline bool HasDestructor(const ComponentTypeDescriptor& d) {
  return d.Destruct != nullptr && d.Destruct != &Detail::DestructNothing;
}

}  // namespace Zolt
