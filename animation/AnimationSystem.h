// Quor::AnimationSystem, the animators' per-frame pose, in the frame group. STUB: a stand-in that
// holds the system's place and display name ("AnimationSystem") in the system groups until the
// animation subsystem replaces this file, keeping the name; its Init, Shutdown and Update do
// nothing.
#pragma once
#include "ecs/System.h"

namespace Quor {

class AnimationSystem final : public Zolt::System {
public:
  // Nothing to set up yet.
  void Init() override {}
  // Nothing to undo yet.
  void Shutdown() override {}
  // Nothing to run yet.
  void Update() override {}
};

}  // namespace Quor
