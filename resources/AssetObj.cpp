// Asset references: the existence check against the world and the registry.
#include "resources/AssetObj.h"

#include <utility>

#include "core/Log.h"
#include "resources/ResourceManager.h"

namespace {

AssetObj::EntityExistsCheck& EntityCheck() {
  static AssetObj::EntityExistsCheck check;
  return check;
}

}  // namespace

AssetObj::AssetObj(std::string type_) : type(std::move(type_)) {}

void AssetObj::SetEntityExistsCheck(EntityExistsCheck check) { EntityCheck() = std::move(check); }

bool AssetObj::Validate() {
  if (guid == 0) return false;
  if (type == ".entity" && EntityCheck() && EntityCheck()(guid)) return true;
  ResourceManager* manager = ResourceManager::Active();
  if (manager != nullptr && manager->FindResource(guid)) return true;
  // The GUID is kept: the thing may come back (an entity of a sub-scene loaded later, a
  // resource registered later), and a save must not lose the reference.
  Core::Log::App()->warn("{0} is missing. Please reassign!", type);
  return false;
}
