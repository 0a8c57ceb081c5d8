// Placeholder of the audio subsystem's resource class for ".ogg" files: it loads and unloads
// nothing until the audio subsystem replaces this file with the real class (same name, reflected
// name "Audio").
#pragma once
#include "resources/Resource.h"

// A sound file (placeholder).
class Audio : public Resource {
public:
  RTTR_ENABLE(Resource)
};
