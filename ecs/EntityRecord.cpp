// Entity records: writing one entity's record, and reading records back into new entities with
// every JSON kind checked first (see EntityRecord.h and EntityManager::ReadEntity).
#include "ecs/EntityRecord.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/JsonArchive.h"
#include "core/Log.h"
#include "core/UserFile.h"
#include "ecs/Archetype.h"
#include "ecs/EcsContext.h"
#include "ecs/Entity.h"
#include "ecs/EntityManager.h"
#include "ecs/World.h"

namespace Zolt {
namespace {

using Core::JsonKindName;

// The member `key` of `object`, or null (also when `object` is not an object).
const rapidjson::Value* Member(const rapidjson::Value& object, const char* key) {
  return Core::JsonArchive::FindMember(object, key);
}

// The keys the writer of `row` gives its components (a type's reflected name is normally the
// name its descriptor has; a type without reflection is written under its C++ name).
std::vector<std::string> WrittenKeys(const ArchetypeStorage& storage, u32 row) {
  Core::JsonArchive scratch;
  scratch.GetWriter().StartObject();
  storage.WriteRow(row, scratch);
  scratch.GetWriter().EndObject();
  std::vector<std::string> keys;
  if (!scratch.LoadFromString(scratch.GetString(), "a row")) return keys;
  for (auto m = scratch.GetDocument().MemberBegin(); m != scratch.GetDocument().MemberEnd(); ++m)
    keys.emplace_back(m->name.GetString(), m->name.GetStringLength());
  return keys;
}

// True when the member `key` of `object` is absent or an array; otherwise warns that the record
// is skipped.
bool ArrayOrAbsent(const rapidjson::Value& object, const char* key, const char* where) {
  const rapidjson::Value* value = Member(object, key);
  if (value == nullptr || value->IsArray()) return true;
  Core::Log::App()->warn("Entity record skipped: \"{0}\"{1} is {2}, not an array", key, where,
                         JsonKindName(*value));
  return false;
}

// True when the members of `record` have the kinds a record needs (absent members are fine);
// otherwise warns that the record is skipped.
bool HasRecordShape(const rapidjson::Value& record) {
  if (!record.IsObject()) {
    Core::Log::App()->warn("Entity record skipped: it is {0}, not an object", JsonKindName(record));
    return false;
  }
  Core::NoteUnknownKeys(record, {kRecordSignature, kRecordId, kRecordData}, "an entity record");
  if (const rapidjson::Value* signature = Member(record, kRecordSignature)) {
    if (!signature->IsObject()) {
      Core::Log::App()->warn("Entity record skipped: \"{0}\" is {1}, not an object",
                             kRecordSignature, JsonKindName(*signature));
      return false;
    }
    Core::NoteUnknownKeys(*signature, {kRecordComponents, kRecordTags}, std::string("the \"") + kRecordSignature + "\" of an entity record");
    const std::string where = std::string(" of \"") + kRecordSignature + "\"";
    if (!ArrayOrAbsent(*signature, kRecordComponents, where.c_str()) ||
        !ArrayOrAbsent(*signature, kRecordTags, where.c_str())) {
      return false;
    }
  }
  if (const rapidjson::Value* ids = Member(record, kRecordId)) {
    if (!ids->IsUint64() && !ids->IsArray()) {
      Core::Log::App()->warn(
          "Entity record skipped: \"{0}\" is {1}, not an id (an unsigned 64-bit number) or an "
          "array of ids",
          kRecordId, JsonKindName(*ids));
      return false;
    }
  }
  return ArrayOrAbsent(record, kRecordData, "");
}

// Appends the descriptors of the hashes in the array `list` (the member `key`; tags when
// `wantTags`) to `out`; `seen` holds the ids of the types already taken. False when an element
// was skipped.
bool ReadTypeList(ComponentRegistry& registry, const rapidjson::Value& list, const char* key,
                  bool wantTags, DescriptorList& out, Signature& seen) {
  bool whole = true;
  for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
    const rapidjson::Value& element = list[i];
    if (!element.IsUint64()) {
      Core::Log::App()->warn(
          "Entity record: element {0} of \"{1}\" is {2}, not a type hash; skipped", i, key,
          JsonKindName(element));
      whole = false;
      continue;
    }
    const u64 hash = element.GetUint64();
    const ComponentTypeDescriptor* d = registry.Find(hash);
    if (d == nullptr || d->id >= seen.size()) {
      Core::Log::App()->warn("Entity record: type hash {0} in \"{1}\" names no known type; skipped",
                             hash, key);
      whole = false;
      continue;
    }
    if (d->IsTag() != wantTags) {
      Core::Log::App()->warn("Entity record: \"{0}\" is a {1}, not a {2}, in \"{3}\"; skipped",
                             d->name, d->IsTag() ? "tag" : "component",
                             wantTags ? "tag" : "component", key);
      whole = false;
      continue;
    }
    if (seen.test(d->id)) {
      Core::Log::App()->warn("Entity record: \"{0}\" is listed twice; the repeat is skipped",
                             d->name);
      whole = false;
      continue;
    }
    seen.set(d->id);
    out.push_back(d);
  }
  return whole;
}

}  // namespace

// ---- Writing ----

void WriteArchetypeSignature(Core::JsonArchive& archive, const ArchetypeEntry& entry) {
  Core::JsonWriter& w = archive.GetWriter();
  w.Key(kRecordSignature);
  w.StartObject();
  w.Key(kRecordComponents);
  w.StartArray();
  for (const ComponentTypeDescriptor* d : entry.components) w.Uint64(d->typeHash);
  w.EndArray();
  w.Key(kRecordTags);
  w.StartArray();
  for (const ComponentTypeDescriptor* d : entry.tags) w.Uint64(d->typeHash);
  w.EndArray();
  w.EndObject();
}

bool World::WriteEntity(u64 id, Core::JsonArchive& archive) {
  const EntityLocation* record =
      entityManager.EntityExists(id) ? entityManager.entityTable.Find(id) : nullptr;
  if (record == nullptr) {
    Core::Log::App()->warn("Cannot write the record of entity {0}: it does not exist", id);
    return false;
  }
  const Archetype& archetype = *record->archetype;
  const u32 row = static_cast<u32>(record->row);
  WriteArchetypeSignature(archive, *archetype.entry);
  archive.WriteUint64(kRecordId, archetype.storage.EntityAt(row).id);
  Core::JsonWriter& w = archive.GetWriter();
  w.Key(kRecordData);
  w.StartArray();
  w.StartObject();
  archetype.storage.WriteRow(row, archive);
  w.EndObject();
  w.EndArray();
  return true;
}

// ---- Reading ----

bool EntityManager::ReadSignature(const rapidjson::Value& signature, DescriptorList& components,
                                  DescriptorList& tags) {
  if (!signature.IsObject()) {
    Core::Log::App()->warn("Entity record: \"{0}\" is {1}, not an object; no types read",
                           kRecordSignature, JsonKindName(signature));
    return false;
  }
  if (context == nullptr) {
    Core::Log::App()->error("Entity record: the world has no type registry; no types read");
    return false;
  }
  Signature seen;
  for (const ComponentTypeDescriptor* d : components) {
    if (d->id < seen.size()) seen.set(d->id);
  }
  for (const ComponentTypeDescriptor* d : tags) {
    if (d->id < seen.size()) seen.set(d->id);
  }
  // A list of the wrong kind names no types here; ReadEntity refuses such records before this.
  bool whole = true;
  const rapidjson::Value* list = Member(signature, kRecordComponents);
  if (list != nullptr && !list->IsArray()) {
    Core::Log::App()->warn("Entity record: \"{0}\" is {1}, not an array; no components read",
                           kRecordComponents, JsonKindName(*list));
    whole = false;
  } else if (list != nullptr) {
    whole = ReadTypeList(context->registry, *list, kRecordComponents, false, components, seen);
  }
  list = Member(signature, kRecordTags);
  if (list != nullptr && !list->IsArray()) {
    Core::Log::App()->warn("Entity record: \"{0}\" is {1}, not an array; no tags read",
                           kRecordTags, JsonKindName(*list));
    whole = false;
  } else if (list != nullptr) {
    whole = ReadTypeList(context->registry, *list, kRecordTags, true, tags, seen) && whole;
  }
  return whole;
}

bool EntityManager::ReadEntity(const rapidjson::Value& record, u64& id) {
  id = 0;
  if (!HasRecordShape(record)) return false;

  bool whole = true;
  DescriptorList components;
  DescriptorList tags;
  if (const rapidjson::Value* signature = Member(record, kRecordSignature)) {
    whole = ReadSignature(*signature, components, tags);
  }

  // The ids in record order; an element that is no id is left out (its "Data" element too).
  const rapidjson::Value* idValue = Member(record, kRecordId);
  const bool single = idValue == nullptr || !idValue->IsArray();
  std::vector<u64> wanted;
  std::vector<bool> usable;
  if (single) {
    wanted.push_back(idValue != nullptr ? idValue->GetUint64() : 0);
    usable.push_back(true);
  } else {
    wanted.reserve(idValue->Size());
    for (rapidjson::SizeType k = 0; k < idValue->Size(); ++k) {
      const rapidjson::Value& element = (*idValue)[k];
      const bool isId = element.IsUint64();
      if (!isId) {
        Core::Log::App()->warn(
            "Entity record: element {0} of \"{1}\" is {2}, not an id; that entity is skipped", k,
            kRecordId, JsonKindName(element));
        whole = false;
      }
      wanted.push_back(isId ? element.GetUint64() : 0);
      usable.push_back(isId);
    }
  }

  Archetype* base = GetBaseArchetype();
  if (base == nullptr) {
    Core::Log::App()->error("Entity record skipped: the world has no base archetype");
    return false;
  }
  // Every entity of the record exists, with its types, before any value is read.
  std::vector<u64> made(wanted.size(), 0);
  for (std::size_t k = 0; k < wanted.size(); ++k) {
    if (!usable[k]) continue;
    if (wanted[k] != 0 && entityTable.Find(wanted[k]) != nullptr) {
      Core::Log::App()->warn(
          "Entity record: entity {0} is already in the world; it keeps its types and values, "
          "and the record's entity is skipped",
          wanted[k]);
      whole = false;
      continue;
    }
    const u64 created = base->CreateEntity(wanted[k]);
    if (created == 0) {
      Core::Log::App()->warn(
          "Entity record: entity {0} could not be created; the rest of the record is skipped",
          wanted[k]);
      whole = false;
      break;
    }
    made[k] = created;
    if (!AddComponents(created, components, tags)) {
      Core::Log::App()->warn("Entity record: entity {0} could not be given its types", created);
      whole = false;
    }
  }

  // The values go into each entity's own row, wherever the events above left it.
  Archetype* target = nullptr;
  for (const u64 each : made) {
    if (each == 0 || !EntityExists(each)) continue;
    target = entityTable.Find(each)->archetype;
    break;
  }
  if (target == nullptr) target = base;  // no entity to read into: only the checks of "Data"
  if (!target->ReadData(record, made)) whole = false;
  if (single) id = made.front();
  return whole;
}

bool Archetype::ReadData(const rapidjson::Value& record, const std::vector<u64>& ids) {
  const rapidjson::Value* data = Member(record, kRecordData);
  if (data == nullptr) return true;  // every entity keeps its defaults
  if (!data->IsArray()) {
    Core::Log::App()->warn("Entity record: \"{0}\" is {1}, not an array; no values read",
                           kRecordData, JsonKindName(*data));
    return false;
  }
  if (entityManager == nullptr) return false;
  bool whole = true;
  const std::size_t count = data->Size();
  if (count != ids.size()) {
    Core::Log::App()->warn(
        "Entity record: \"{0}\" has {1} elements for {2} ids; {3}", kRecordData, count,
        ids.size(),
        count < ids.size() ? "the entities without one keep their default values"
                           : "the elements beyond the ids are ignored");
    whole = false;
  }
  Core::JsonArchive archive;
  const std::size_t n = count < ids.size() ? count : ids.size();
  for (std::size_t k = 0; k < n; ++k) {
    if (ids[k] == 0 || !entityManager->EntityExists(ids[k])) continue;
    const rapidjson::Value& element = (*data)[static_cast<rapidjson::SizeType>(k)];
    if (!element.IsObject()) {
      Core::Log::App()->warn(
          "Entity record: element {0} of \"{1}\" is {2}, not an object; entity {3} keeps its "
          "default values",
          k, kRecordData, JsonKindName(element), ids[k]);
      whole = false;
      continue;
    }
    const EntityLocation* location = entityManager->entityTable.Find(ids[k]);
    // A member naming none of the entity's types would be dropped by the next save.
    const ArchetypeStorage& storage = location->archetype->storage;
    const u32 row = static_cast<u32>(location->row);
    const DescriptorList& columns = location->archetype->entry->components;
    std::vector<std::string> written;  // the keys the row's writer uses, found only when needed
    bool writtenFound = false;
    for (auto m = element.MemberBegin(); m != element.MemberEnd(); ++m) {
      const std::string key(m->name.GetString(), m->name.GetStringLength());
      const bool named = std::any_of(columns.begin(), columns.end(),
                                     [&](const ComponentTypeDescriptor* d) { return key == d->name; });
      if (named) continue;
      if (!writtenFound) {
        written = WrittenKeys(storage, row);
        writtenFound = true;
      }
      if (std::find(written.begin(), written.end(), key) != written.end()) continue;
      Core::NoteNotTaken("the data of entity {0} has \"{1}\", which is not one of its components; it is not read",
                         ids[k], key);
      whole = false;
    }
    location->archetype->storage.ReadRow(static_cast<u32>(location->row), archive, element);
  }
  RowsChanged();
  return whole;
}

}  // namespace Zolt
