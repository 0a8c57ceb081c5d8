// The jump-point search over a grid.
#include "ai/nav/GridPathFinding.h"

#include <algorithm>
#include <cstdlib>

#include "core/Log.h"

namespace Quor::AI {

namespace {

// The largest grid searched (cells); a larger one finds nothing, with a warning.
constexpr u64 kMaxCells = u64{1} << 26;

enum : u8 { kNoNode = 0, kOpen = 1, kClosed = 2 };

}  // namespace

struct GridPathFinding::Search {
  // One open node and its place in the expansion order.
  struct Entry {
    i32 f = 0;      // g + h
    u64 seq = 0;    // when it was added: among equal f the latest goes first
    NodePtr node;
  };

  const Grid& grid;
  std::vector<u8>& blocked;  // one byte per cell, 1 when blocked
  std::vector<u8>& marks;    // one byte per cell: no node, open, closed
  std::vector<Entry> open;   // a heap in expansion order
  std::vector<NodePtr> closed;
  u64 added = 0;

  std::size_t Index(i32 x, i32 y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(grid.width) + static_cast<std::size_t>(x);
  }
  bool Inside(i32 x, i32 y) const { return grid.Inside(x, y); }
  // Only for cells inside the grid.
  bool Blocked(i32 x, i32 y) const { return blocked[Index(x, y)] != 0; }
  u8& Mark(i32 x, i32 y) { return marks[Index(x, y)]; }

  // Heap order: `a` goes after `b`.
  static bool After(const Entry& a, const Entry& b) { return a.f > b.f || (a.f == b.f && a.seq < b.seq); }
  void Push(NodePtr node) {
    const i32 f = node->g + node->h;
    open.push_back(Entry{f, added++, std::move(node)});
    std::push_heap(open.begin(), open.end(), &After);
  }
  NodePtr Pop() {
    std::pop_heap(open.begin(), open.end(), &After);
    NodePtr node = std::move(open.back().node);
    open.pop_back();
    return node;
  }
  // Adds a jump point unless its cell already has a node.
  void AddJumpPoint(const Cell& cell, const NodePtr& parent, i32 g, i32 h) {
    u8& mark = Mark(cell.x, cell.y);
    if (mark != kNoNode) return;
    mark = kOpen;
    Push(MakeNode(cell, parent, g, h));
  }
};

GridPathFinding::GridPathFinding()
    : directions{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}} {}

GridPathFinding::GridPathFinding(std::shared_ptr<Grid> grid_) : GridPathFinding() {
  grid = std::move(grid_);
  const i32 straight = grid != nullptr ? grid->straightCost : 10;
  const i32 diagonal = grid != nullptr ? grid->diagonalCost : 14;
  heuristic = [straight, diagonal](const Cell& reached, const Cell& goal) {
    const i32 dx = std::abs(reached.x - goal.x);
    const i32 dy = std::abs(reached.y - goal.y);
    return straight * (std::max(dx, dy) - std::min(dx, dy)) + diagonal * std::min(dx, dy);
  };
}

GridPathFinding::NodePtr GridPathFinding::MakeNode(const Cell& cell, NodePtr parent, i32 g, i32 h) {
  auto node = std::make_shared<AStarNode>();
  node->g = g;
  node->h = h;
  node->x = cell.x;
  node->y = cell.y;
  node->parent = std::move(parent);
  return node;
}

std::vector<std::pair<f32, f32>> GridPathFinding::FindPath(Cell start, Cell goal) const {
  std::vector<std::pair<f32, f32>> result;
  if (grid == nullptr) return result;
  const Grid& g = *grid;
  if (!g.Inside(start.x, start.y) || !g.Inside(goal.x, goal.y)) return result;
  const u64 cells = static_cast<u64>(g.width) * static_cast<u64>(g.height);
  if (cells > kMaxCells) {
    Core::Log::App()->warn("Grid of {0} x {1} cells is too large to search", g.width, g.height);
    return result;
  }
  // The search's tables, kept per thread between searches.
  thread_local std::vector<u8> blocked;
  thread_local std::vector<u8> marks;
  blocked.assign(cells, 0);
  marks.assign(cells, kNoNode);
  Search search{g, blocked, marks, {}, {}, 0};
  for (const auto& [x, y] : g.blocked) {
    if (g.Inside(x, y)) blocked[search.Index(x, y)] = 1;
  }
  if (search.Blocked(start.x, start.y) || search.Blocked(goal.x, goal.y)) return result;
  search.open.reserve(50);
  search.closed.reserve(50);

  search.Mark(start.x, start.y) = kOpen;
  search.Push(MakeNode(start, nullptr, 0, 0));
  NodePtr current;
  while (!search.open.empty()) {
    current = search.Pop();
    if (current->x == goal.x && current->y == goal.y) break;
    search.Mark(current->x, current->y) = kClosed;
    search.closed.push_back(current);
    JumpHorizontal(current, 1, goal, search);
    JumpHorizontal(current, -1, goal, search);
    JumpVertical(current, 1, goal, search);
    JumpVertical(current, -1, goal, search);
    for (std::size_t d = 4; d < 8; ++d) JumpDiagonal(current, directions[d].first, directions[d].second, goal, search);
  }
  for (const AStarNode* node = current.get(); node != nullptr; node = node->parent.get()) {
    result.emplace_back(static_cast<f32>(node->x) * g.cellSize + g.originX,
                        static_cast<f32>(node->y) * g.cellSize + g.originZ);
  }
  return result;
}

bool GridPathFinding::JumpHorizontal(const NodePtr& node, i32 step, const Cell& goal, Search& search) const {
  return JumpStraight(node, 0, step, goal, search);
}

bool GridPathFinding::JumpVertical(const NodePtr& node, i32 step, const Cell& goal, Search& search) const {
  return JumpStraight(node, 1, step, goal, search);
}

bool GridPathFinding::JumpStraight(const NodePtr& node, int axis, i32 step, const Cell& goal, Search& search) const {
  const i32 stepX = axis == 0 ? step : 0;
  const i32 stepY = axis == 0 ? 0 : step;
  const i32 cost = search.grid.straightCost;
  i32 g = node->g;
  Cell cell{node->x, node->y};
  for (;;) {
    cell.x += stepX;
    cell.y += stepY;
    if (!search.Inside(cell.x, cell.y) || search.Blocked(cell.x, cell.y)) return false;
    g += cost;
    if (cell == goal) {
      search.Push(MakeNode(cell, node, g, 0));  // the goal: no test for a node already there
      return true;
    }
    // The sides across the scan, the +1 side first.
    bool forced = false;
    for (const i32 side : {1, -1}) {
      const i32 sx = cell.x + (axis == 0 ? 0 : side);
      const i32 sy = cell.y + (axis == 0 ? side : 0);
      const i32 bx = sx + stepX;
      const i32 by = sy + stepY;
      if (search.Inside(sx, sy) && search.Blocked(sx, sy) && search.Inside(bx, by) && !search.Blocked(bx, by)) {
        forced = true;
        break;
      }
    }
    if (forced) {
      if (search.Mark(cell.x, cell.y) == kNoNode) search.AddJumpPoint(cell, node, g, heuristic(cell, goal));
      return true;
    }
  }
}

void GridPathFinding::JumpDiagonal(const NodePtr& node, i32 dx, i32 dy, const Cell& goal, Search& search) const {
  const i32 cost = search.grid.diagonalCost;
  i32 g = node->g;
  i32 x = node->x;
  i32 y = node->y;
  for (;;) {
    const Cell next{x + dx, y + dy};
    if (!search.Inside(next.x, next.y) || search.Blocked(next.x, next.y)) return;
    g += cost;
    if (next == goal) {
      search.Push(MakeNode(next, node, g, 0));
      return;
    }
    bool jumpPoint = (search.Blocked(x, next.y) && search.Inside(x, next.y + dy) && !search.Blocked(x, next.y + dy)) ||
                     (search.Blocked(next.x, y) && search.Inside(next.x + dx, y) && !search.Blocked(next.x + dx, y));
    if (!jumpPoint) {
      // The straight scans from here hang their nodes under a node of this cell.
      const NodePtr here = MakeNode(next, node, g, heuristic(next, goal));
      jumpPoint = JumpVertical(here, dy, goal, search) || JumpHorizontal(here, dx, goal, search);
    }
    if (jumpPoint) {
      search.AddJumpPoint(next, node, g, heuristic(next, goal));
      return;
    }
    x = next.x;
    y = next.y;
  }
}

}  // namespace Quor::AI
