// AssetObj: a reference that counts nothing, where a component only needs to name an asset or
// an entity: a type string (an extension such as ".prefab", or ".entity" for an entity of the
// world) and a GUID (the asset's GUID or the entity's id), with a check that the thing still
// exists. Reflected as "AssetObj" with "type" and "guid", constructed from its type string.
#pragma once
#include <functional>
#include <string>

#include "core/Types.h"

class AssetObj {
public:
  // Answers whether an entity with the given id exists in the world.
  using EntityExistsCheck = std::function<bool(u64 id)>;

  // A reference of `type` naming nothing yet.
  explicit AssetObj(std::string type = {});

  // True when the GUID names something that exists: an entity of the world (type ".entity") or
  // a registered resource (whatever the type says). GUID 0 is false without a message. Anything
  // else is false and logs the type followed by " is missing. Please reassign!"; the GUID is
  // kept, so the reference is not lost from the files.
  bool Validate();

  // Sets how Validate asks the world about entities (the engine sets it once its world exists;
  // without it no entity is found). Main thread.
  static void SetEntityExistsCheck(EntityExistsCheck check);

  std::string type;  // an extension, or ".entity" for an entity
  u64 guid = 0;      // the resource's GUID or the entity's id; 0 means none
};
