// Entity records: the JSON form of entities in which sub-scenes and prefabs store them. A record
// is three members of an object that its caller opens and closes (and may add members to):
//
//   "ArchetypeSignature": {"Components": [type hashes, in column order, Entity's included],
//                          "Tags": [type hashes]},
//   "EntityGUID": the id (the reader also takes an array of ids, one entity each),
//   "Data": [one object per id, in id order: one member per component, each written by the
//            component's descriptor, normally its reflected type name and object form]
//
// Zolt::World::WriteEntity writes the record of one entity; Zolt::EntityManager::ReadEntity
// turns a record back into entities. Records are files that users edit by hand, so the reader
// checks every JSON kind before use and skips what it cannot use with a warning on "APP".
#pragma once
#include "core/Types.h"

namespace Core {
class JsonArchive;
}  // namespace Core

namespace Zolt {

struct ArchetypeEntry;

// Member names of a record.
inline constexpr const char* kRecordSignature = "ArchetypeSignature";  // the entity's types
inline constexpr const char* kRecordComponents = "Components";         // component hashes
inline constexpr const char* kRecordTags = "Tags";                     // tag hashes
inline constexpr const char* kRecordId = "EntityGUID";                 // the id or ids
inline constexpr const char* kRecordData = "Data";                     // the values, one per id

// Writes the member "ArchetypeSignature" of the archetype `entry` into the object the writer
// has open: "Components" holds the hash of each component in column order, "Tags" the hash of
// each tag in the archetype's tag order, each as an unsigned 64-bit number.
void WriteArchetypeSignature(Core::JsonArchive& writer, const ArchetypeEntry& entry);

}  // namespace Zolt
