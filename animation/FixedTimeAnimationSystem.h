// Quor::FixedTimeAnimationSystem, the animators' fixed-step tick, in the fixed-step group. STUB: a
// stand-in that holds the system's place and display name ("FixedTimeAnimationSystem") in the
// system groups until the animation subsystem replaces this file, keeping the name; its Init,
// Shutdown and Update do nothing.
#pragma once
#include "ecs/System.h"

namespace Quor {

class FixedTimeAnimationSystem final : public Zolt::System {
public:
  // Nothing to set up yet.
  void Init() override {}
  // Nothing to undo yet.
  void Shutdown() override {}
  // Nothing to run yet.
  void Update() override {}
};

}  // namespace Quor
