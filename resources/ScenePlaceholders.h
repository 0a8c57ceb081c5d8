// Placeholders of the scene subsystem's resource classes, so that ".scene", ".subscene" and
// ".prefab" files are registered, get GUIDs and ".meta" files, and can be named by handles before
// scenes exist. Each loads and unloads nothing. The scene subsystem replaces this file with the
// real classes (same names, same reflected names "Scene", "Subscene", "Prefab").
#pragma once
#include "resources/Resource.h"

// A scene: the set of its sub-scenes (placeholder).
class Scene : public Resource {
public:
  RTTR_ENABLE(Resource)
};

// A sub-scene: a group of entities of a scene (placeholder).
class Subscene : public Resource {
public:
  RTTR_ENABLE(Resource)
};

// A prefab: a master entity tree that instances are cloned from (placeholder).
class Prefab : public Resource {
public:
  RTTR_ENABLE(Resource)
};
