// The audio rows of the resource type table (resources/ResourceTypes.h) and the reflected
// names of their classes, which must be the rows' type names. The engine enters the rows at
// start-up (engine/ResourceTypeTable.h) and calls RegisterAudioResourceReflection with the
// other reflection registrations.
#pragma once
#include "resources/ResourceTypes.h"

extern const ResourceTypeEntry kAudioResourceType;  // ".ogg", "Audio", count-managed: Audio

// Registers the audio resource classes under their reflected names; later calls do nothing.
void RegisterAudioResourceReflection();
