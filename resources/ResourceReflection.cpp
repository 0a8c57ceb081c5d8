// Registration of the resource classes with RTTR, run once. Their names are what the editor
// shows as the kind of a resource slot. The scene resources, the placeholders and the handle
// types register in their own files (each registration file takes seconds to compile).
#include <mutex>

#include <rttr/registration>

#include "resources/Font.h"
#include "resources/Model.h"
#include "resources/Resource.h"
#include "resources/Texture.h"
#include "scene/SceneReflection.h"

// Defined in PlaceholderReflection.cpp and HandleReflection.cpp.
void RegisterPlaceholderResourceReflection();
void RegisterHandleReflection();

void RegisterResourceReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    rttr::registration::class_<Texture>("Texture");
    rttr::registration::class_<Model>("Model");
    rttr::registration::class_<Font>("Font");
    Quor::RegisterSceneResourceReflection();
    RegisterPlaceholderResourceReflection();
    RegisterHandleReflection();
  });
}
