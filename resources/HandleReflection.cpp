// Reflection of the resource references. A handle's properties are registered "Extension" first
// and "GUID" second: readers set them in this order, and setting the GUID fills the handle.
#include <rttr/registration>

#include "resources/AssetObj.h"
#include "resources/ResourceHandle.h"

// Called once by RegisterResourceReflection.
void RegisterHandleReflection() {
  rttr::registration::class_<ResourceHandle>("ResourceHandle")
      .constructor<>()
      .property("Extension", &ResourceHandle::Extension)
      .property("GUID", &ResourceHandle::GetGUID, &ResourceHandle::SetGUID);
  rttr::registration::class_<AssetObj>("AssetObj")
      .constructor<std::string>()
      .property("type", &AssetObj::type)
      .property("guid", &AssetObj::guid);
}
