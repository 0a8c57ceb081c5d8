// The rows and reflected names of the audio resource classes.
#include "audio/AudioResourceTypes.h"

#include <mutex>

#include <rttr/registration>

#include "audio/Audio.h"

const ResourceTypeEntry kAudioResourceType{".ogg", "Audio", false, 1, &MakeResource<Audio>};

void RegisterAudioResourceReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    rttr::registration::class_<Audio>("Audio");
  });
}
