// The renderer's own records of camera and light entities: RenderCamera in Vantor::cameras and
// RenderLight in Vantor::lights. The camera and light systems copy the components into them; the
// passes read only the records.
//
// STUB: each record holds only its first fields so far, the ones the table functions of
// RendererInterface.h use (a light's enabled flag comes first); the remaining fields with their
// defaults and the camera's matrix operations (projection, UI projection and view, look-at,
// orbit, screen-to-world ray, frustum planes) and the shadow target lists are still to come, in
// this header.
#pragma once
#include "core/Types.h"

namespace Vantor {

// The renderer's record of one camera entity.
struct RenderCamera {
  i32 width = 1600;  // view size in pixels
  i32 height = 900;
};

// The renderer's record of one light entity.
struct RenderLight {
  u8 enabled = 1;  // lit at all; cleared by the light optimizer, set again by the light system
};

}  // namespace Vantor
