// Placeholder of the Camera component (type id 6, serialized name "Camera"): it holds the
// type's place in the entity world's type table (ecs/TypeTable.h) until the component itself
// replaces this file, keeping the name Quor::Camera.
#pragma once

namespace Quor {

// STUB: no data yet.
struct Camera {};

}  // namespace Quor
