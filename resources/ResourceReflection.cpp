// Registration of this library's resource classes with RTTR, run once. Their names are what the
// editor shows as the kind of a resource slot; the other subsystems register the names of their
// own resource classes. The handle types register in their own file (each registration file
// takes seconds to compile).
#include <mutex>

#include <rttr/registration>

#include "resources/Font.h"
#include "resources/Model.h"
#include "resources/Resource.h"
#include "resources/Texture.h"

// Defined in HandleReflection.cpp.
void RegisterHandleReflection();

void RegisterResourceReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    rttr::registration::class_<Texture>("Texture");
    rttr::registration::class_<Model>("Model");
    rttr::registration::class_<Font>("Font");
    RegisterHandleReflection();
  });
}
