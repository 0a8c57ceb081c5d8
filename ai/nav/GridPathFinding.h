// Grids of walkable cells and the jump-point search over them.
//
// A grid lies in the world's x-z plane: cell (x, y) covers world x from origin x + x x cell
// size and world z from origin z + y x cell size. A cell is blocked when its blocked-cell list
// names it. A straight step costs 10 and a diagonal one 14 by default.
//
// The search is an A*-style search that expands only jump points, found by straight and
// diagonal scans with forced-neighbour tests. Among open nodes it expands the one with the
// smallest g + h, and among equal sums the one added last. A node is never re-parented and its g
// never lowered: a cell that already has a node keeps its first one. The result runs goal first,
// in cell corners; when the goal cannot be reached it leads to the last node expanded.
//
// The heuristic is the octile distance in step-cost units: straight cost x (the larger minus
// the smaller coordinate difference) + diagonal cost x the smaller one. The direction table
// holds the four straight steps (+x, -x, +y, -y), then the four diagonal ones (+1, +1),
// (+1, -1), (-1, +1), (-1, -1); the search uses the last four, in that order.
//
// Lists: the open list keeps the order the expansion rule picks (smallest g + h, then the latest
// added), and every cell carries a mark (no node, open, closed) for the membership tests; blocked
// cells are read from bit rows and columns, which a straight scan reads 64 cells at a time. These
// give the same nodes in the same order as scanning the lists and the blocked cells would. The
// bit rows and columns of the last grid searched are kept per thread and made again when the
// grid's size or blocked-cell list has changed; a search's nodes live until it ends.
//
// A search only reads the grid; its lists and nodes are its own (per thread), so several agents
// may search one grid at once.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/Types.h"

namespace Quor::AI {

// A cell: x along world x, y along world z.
struct Cell {
  i32 x = 0;
  i32 y = 0;
  bool operator==(const Cell& o) const { return x == o.x && y == o.y; }
};

struct Grid {
  f32 originX = 0.0f;                           // world x of cell (0, 0)'s corner
  f32 originZ = 0.0f;                           // world z of cell (0, 0)'s corner
  i32 width = 10;                               // cells along x
  i32 height = 10;                              // cells along z
  std::vector<std::pair<i32, i32>> blocked;     // the blocked cells (x, y)
  f32 cellSize = 1.0f;                          // side of a cell in world units
  i32 straightCost = 10;                        // cost of a straight step
  i32 diagonalCost = 14;                        // cost of a diagonal step

  // True when 0 <= x < width and 0 <= y < height.
  bool Inside(i32 x, i32 y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

class GridPathFinding {
public:
  // One search node, shared: its parent chain is the path back to the start.
  struct AStarNode {
    i32 g = 0;                          // cost from the start
    i32 h = 0;                          // heuristic estimate to the goal
    i32 x = 0;
    i32 y = 0;
    std::shared_ptr<AStarNode> parent;  // empty for the start node
  };
  using NodePtr = std::shared_ptr<AStarNode>;
  // Estimate of the cost from the reached cell to the goal cell; called from several threads.
  using Heuristic = std::function<i32(const Cell& reached, const Cell& goal)>;

  // The state of one search: the open and closed lists, the cell marks and the blocked bitmap.
  struct Search;

  // No grid: every search finds nothing.
  GridPathFinding();
  // Over `grid` (not owned when its deleter does nothing), with the octile heuristic of its
  // step costs and the direction table above.
  explicit GridPathFinding(std::shared_ptr<Grid> grid_);

  // The world corners (x, z) of the path's cells from the goal (or the last node expanded) back
  // to the start, both included; empty when there is no grid, or the start or the goal is
  // outside the grid or blocked.
  std::vector<std::pair<f32, f32>> FindPath(Cell start, Cell goal) const;

  // The straight scans from `node` along x (Horizontal) or y (Vertical) by `step` (+1 or -1):
  // true when they added the goal or found a jump point (added to the open list unless its cell
  // already has a node); false when they left the grid or met a blocked cell.
  bool JumpHorizontal(const NodePtr& node, i32 step, const Cell& goal, Search& search) const;
  bool JumpVertical(const NodePtr& node, i32 step, const Cell& goal, Search& search) const;
  // The diagonal scan from `node` by (dx, dy), with straight scans from each cell it passes.
  void JumpDiagonal(const NodePtr& node, i32 dx, i32 dy, const Cell& goal, Search& search) const;
  // A new node of `cell` with its parent, g and h.
  static NodePtr MakeNode(const Cell& cell, NodePtr parent, i32 g, i32 h);

  std::shared_ptr<Grid> grid;                       // the target's grid, not owned
  Heuristic heuristic;                              // see the top of this file
  std::array<std::pair<i32, i32>, 8> directions{};  // four straight, then the four diagonal steps

private:
  // The straight scan along axis 0 (x) or 1 (y).
  bool JumpStraight(const NodePtr& node, int axis, i32 step, const Cell& goal, Search& search) const;
};

}  // namespace Quor::AI
