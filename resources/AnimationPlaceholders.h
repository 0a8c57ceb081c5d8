// Placeholders of the skeletal animation subsystem's resource classes for ".modelanim" clips and
// ".animcon" controllers: they load and unload nothing until the animation subsystem replaces
// this file with the real classes (same names, reflected names "ModelAnim" and
// "AnimationController").
#pragma once
#include "resources/Resource.h"

// A converted animation clip (placeholder).
class Animation : public Resource {
public:
  RTTR_ENABLE(Resource)
};

// An animation controller file (placeholder).
class AnimationController : public Resource {
public:
  RTTR_ENABLE(Resource)
};
