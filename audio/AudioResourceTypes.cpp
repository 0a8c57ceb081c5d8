// The rows and reflected names of the audio resource classes.
#include "audio/AudioResourceTypes.h"

#include <mutex>

#include <rttr/registration>

#include "audio/Audio.h"

const ResourceTypeEntry kAudioResourceType{".ogg", "Audio", false, 1, &MakeResource<Quor::Audio>};

void RegisterAudioResourceReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    rttr::registration::class_<Quor::Audio>("Audio").constructor<>()(rttr::policy::ctor::as_std_shared_ptr);
  });
}
