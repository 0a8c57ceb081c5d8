// Placeholder of the Scene resource class (files ".scene", reflected name "Scene"): it holds the
// class's place in the resource type table (resources/ResourceTypes.h) and loads and unloads
// nothing until the resource class itself replaces this file, keeping the name Scene.
#pragma once
#include "resources/Resource.h"

// A scene: the set of its sub-scenes.
class Scene : public Resource {
public:
  RTTR_ENABLE(Resource)
};
