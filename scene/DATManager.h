// Quor::DATManager, the engine's dynamic bounding-volume tree of entity boxes (ray casts for
// picking and the path finder's line-of-sight tests). STUB: a stand-in that holds the engine's
// member until the spatial tree replaces this file, keeping the name; it holds no boxes, so every
// ray cast misses.
#pragma once
#include "core/Math.h"
#include "core/Types.h"

namespace Quor {

class DATManager {
public:
  // The nearest entity whose box the ray hits: none yet (0).
  u64 RayCast(const Core::Math::Vec3& /*origin*/, const Core::Math::Vec3& /*direction*/) const { return 0; }
  // The same within `maxDistance`: none yet (0).
  u64 RayCastWithin(const Core::Math::Vec3& /*origin*/, const Core::Math::Vec3& /*direction*/,
                    f32 /*maxDistance*/) const {
    return 0;
  }
  // Empties the tree: nothing to empty yet.
  void Clear() {}
};

}  // namespace Quor
