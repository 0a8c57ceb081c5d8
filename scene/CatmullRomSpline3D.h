// Placeholder of the CatmullRomSpline3D component (type id 22, serialized name "CatmullRomSpline"):
// it holds the type's place in the entity world's type table (ecs/TypeTable.h) until the component
// itself replaces this file, keeping the name Quor::CatmullRomSpline3D.
#pragma once

namespace Quor {

// STUB: no data yet.
struct CatmullRomSpline3D {};

}  // namespace Quor
