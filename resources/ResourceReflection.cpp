// Registration of the resource classes with RTTR, run once. The classes carry no reflected
// properties; their names are what the editor shows as the kind of a resource slot.
#include <mutex>

#include <rttr/registration>

#include "resources/Model.h"
#include "resources/Resource.h"
#include "resources/Texture.h"

void RegisterResourceReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    rttr::registration::class_<Texture>("Texture");
    rttr::registration::class_<Model>("Model");
  });
}
