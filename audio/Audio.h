// Placeholder of the Audio resource class (files ".ogg", reflected name "Audio"): it holds the
// class's place in the resource type table (resources/ResourceTypes.h) and loads and unloads
// nothing until the resource class itself replaces this file, keeping the name Audio.
#pragma once
#include "resources/Resource.h"

// A sound file.
class Audio : public Resource {
public:
  RTTR_ENABLE(Resource)
};
