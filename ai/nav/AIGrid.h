// Quor::AIGrid: the component (type id 11, serialized and reflected "AIGrid") of an entity that
// stands for a walkable grid (ai/nav/GridPathFinding.h). Only "Active" is reflected and stored
// (not consulted by the path finder): the grid's geometry, costs and blocked cells are set by
// code and come back from a scene file as the default 10 x 10 grid at the origin.
#pragma once
#include <rttr/rttr_enable.h>

#include "ai/nav/GridPathFinding.h"
#include "ecs/Entity.h"

namespace Quor {

struct AIGrid : Zolt::Component {
  AI::Grid grid;        // the cells
  bool Active = true;   // stored; not consulted by the path finder

  bool GetActive() const { return Active; }
  void SetActive(bool value) { Active = value; }

  RTTR_ENABLE(Zolt::Component)
};

}  // namespace Quor
