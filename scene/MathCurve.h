// Quor::MathCurve, the Catmull-Rom splines' per-frame rebuild, in the frame group. STUB: a stand-in
// that holds the system's place and display name ("MathCurve") in the system groups until the curve
// system itself replaces this file, keeping the name; its Init, Shutdown and Update do nothing.
#pragma once
#include "ecs/System.h"

namespace Quor {

class MathCurve final : public Zolt::System {
public:
  // Nothing to set up yet.
  void Init() override {}
  // Nothing to undo yet.
  void Shutdown() override {}
  // Nothing to run yet.
  void Update() override {}
};

}  // namespace Quor
