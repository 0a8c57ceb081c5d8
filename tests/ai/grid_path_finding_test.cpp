// The jump-point search: a table of the cases that pin its rules (start on the goal, a goal
// blocked or outside, the open diagonal, a walled-off goal, the later of equal sums expanded
// first, negative world positions), then 200 random grids whose paths must equal those of a
// plain transcription of the search with its list scans, kept here as the reference; then the
// same comparison over grid sides around the bit rows' word edges, grids changed between
// searches, other heuristics, step costs and direction tables.
#include "ai/nav/GridPathFinding.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ai/nav/AIPathFinder.h"

namespace {

using Quor::AI::Cell;
using Quor::AI::Grid;
using Quor::AI::GridPathFinding;
using Path = std::vector<std::pair<f32, f32>>;

// The search over `grid`, owned by the test.
GridPathFinding Over(const std::shared_ptr<Grid>& grid) { return GridPathFinding(grid); }

// The cost of a result path (goal first) in step units, by the steps between its corners.
i32 Cost(const Path& path, const Grid& grid) {
  i32 cost = 0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const i32 dx = std::abs(static_cast<i32>((path[i].first - path[i - 1].first) / grid.cellSize));
    const i32 dy = std::abs(static_cast<i32>((path[i].second - path[i - 1].second) / grid.cellSize));
    cost += grid.diagonalCost * std::min(dx, dy) + grid.straightCost * (std::max(dx, dy) - std::min(dx, dy));
  }
  return cost;
}

struct SearchCase {
  const char* name;
  std::vector<std::pair<i32, i32>> blocked;
  Cell start;
  Cell goal;
  Path expected;  // goal first
};

TEST(GridPathFindingTest, TheSearchFollowsItsRulesByCase) {
  const std::vector<std::pair<i32, i32>> wall = {{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4},
                                                 {5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}};
  const SearchCase cases[] = {
      {"StartOnTheGoal", {}, {3, 4}, {3, 4}, {{3.0f, 4.0f}}},
      {"GoalBlocked", {{7, 7}}, {0, 0}, {7, 7}, {}},
      {"GoalOutside", {}, {0, 0}, {10, 3}, {}},
      {"StartBlocked", {{0, 0}}, {0, 0}, {4, 4}, {}},
      // The diagonal towards (+1, +1) reaches the goal at once.
      {"OpenDiagonal", {}, {0, 0}, {9, 9}, {{9.0f, 9.0f}, {0.0f, 0.0f}}},
      // A straight run along x.
      {"OpenStraight", {}, {1, 3}, {8, 3}, {{8.0f, 3.0f}, {1.0f, 3.0f}}},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto grid = std::make_shared<Grid>();
    grid->blocked = c.blocked;
    EXPECT_EQ(Over(grid).FindPath(c.start, c.goal), c.expected);
  }
  auto grid = std::make_shared<Grid>();
  EXPECT_EQ(Cost(Over(grid).FindPath({0, 0}, {9, 9}), *grid), 126);

  // A wall across the grid: the open list runs empty and the path leads to the last node
  // expanded, which is not the goal.
  grid->blocked = wall;
  const Path walled = Over(grid).FindPath({0, 0}, {9, 9});
  ASSERT_FALSE(walled.empty());
  EXPECT_NE(walled.front(), (std::pair<f32, f32>{9.0f, 9.0f}));
  EXPECT_EQ(walled.back(), (std::pair<f32, f32>{0.0f, 0.0f}));
  for (const auto& corner : walled) EXPECT_LT(corner.first, 5.0f);

  // No grid, or an empty one: nothing.
  EXPECT_TRUE(GridPathFinding().FindPath({0, 0}, {1, 1}).empty());
  auto empty = std::make_shared<Grid>();
  empty->width = 0;
  EXPECT_TRUE(Over(empty).FindPath({0, 0}, {0, 0}).empty());
}

TEST(GridPathFindingTest, CornersFollowTheOriginAndCellSizeAndNegativePositionsMapToCellZero) {
  auto grid = std::make_shared<Grid>();
  grid->originX = -4.0f;
  grid->originZ = 2.0f;
  grid->cellSize = 0.5f;
  EXPECT_EQ(Over(grid).FindPath({0, 0}, {3, 3}), (Path{{-2.5f, 3.5f}, {-4.0f, 2.0f}}));
  // Less than one cell below the origin truncates to cell 0; far outside stays outside.
  EXPECT_EQ(Quor::AI::CellOf(*grid, {-4.3f, 0.0f, 1.8f}), (Cell{0, 0}));
  EXPECT_EQ(Quor::AI::CellOf(*grid, {-3.1f, 9.0f, 2.6f}), (Cell{1, 1}));
  EXPECT_FALSE(grid->Inside(Quor::AI::CellOf(*grid, {-6.0f, 0.0f, 2.0f}).x, 0));
  EXPECT_FALSE(grid->Inside(Quor::AI::CellOf(*grid, {std::nanf(""), 0.0f, 2.0f}).x, 0));
  grid->cellSize = 0.0f;
  EXPECT_FALSE(grid->Inside(Quor::AI::CellOf(*grid, {-3.0f, 0.0f, 3.0f}).x, 0));
}

// --- The reference: the search with its list scans, written out plainly ---

struct Reference {
  using Node = GridPathFinding::AStarNode;
  using NodePtr = std::shared_ptr<Node>;

  const Grid& grid;
  const GridPathFinding& search;  // its heuristic and direction table
  Cell goal;
  std::vector<NodePtr> open;
  std::vector<NodePtr> closed;

  bool Inside(i32 x, i32 y) const { return x >= 0 && y >= 0 && x < grid.width && y < grid.height; }
  bool Blocked(i32 x, i32 y) const {
    for (const auto& b : grid.blocked) {
      if (b.first == x && b.second == y) return true;
    }
    return false;
  }
  static bool In(const std::vector<NodePtr>& list, i32 x, i32 y) {
    for (const NodePtr& n : list) {
      if (n->x == x && n->y == y) return true;
    }
    return false;
  }
  NodePtr Make(i32 x, i32 y, NodePtr parent, i32 g, i32 h) {
    return GridPathFinding::MakeNode({x, y}, std::move(parent), g, h);
  }
  bool Straight(const NodePtr& n, bool alongX, i32 s) {
    i32 x = n->x;
    i32 y = n->y;
    i32 g = n->g;
    for (;;) {
      if (alongX) x += s; else y += s;
      if (!Inside(x, y) || Blocked(x, y)) return false;
      g += grid.straightCost;
      if (x == goal.x && y == goal.y) {
        open.push_back(Make(x, y, n, g, 0));
        return true;
      }
      bool forced = false;
      for (const i32 side : {1, -1}) {
        const i32 sx = alongX ? x : x + side;
        const i32 sy = alongX ? y + side : y;
        const i32 bx = alongX ? x + s : x + side;
        const i32 by = alongX ? y + side : y + s;
        if (!forced && Inside(sx, sy) && Blocked(sx, sy) && Inside(bx, by) && !Blocked(bx, by)) forced = true;
      }
      if (forced) {
        if (In(closed, x, y) || In(open, x, y)) return true;
        open.push_back(Make(x, y, n, g, search.heuristic({x, y}, goal)));
        return true;
      }
    }
  }
  void Diagonal(const NodePtr& n, i32 dx, i32 dy) {
    i32 x = n->x;
    i32 y = n->y;
    i32 g = n->g;
    for (;;) {
      const i32 nx = x + dx;
      const i32 ny = y + dy;
      if (!Inside(nx, ny) || Blocked(nx, ny)) return;
      g += grid.diagonalCost;
      if (nx == goal.x && ny == goal.y) {
        open.push_back(Make(nx, ny, n, g, 0));
        return;
      }
      bool jump = (Blocked(x, ny) && Inside(x, ny + dy) && !Blocked(x, ny + dy)) ||
                  (Blocked(nx, y) && Inside(nx + dx, y) && !Blocked(nx + dx, y));
      if (!jump) {
        NodePtr t = Make(nx, ny, n, g, search.heuristic({nx, ny}, goal));
        jump = Straight(t, false, dy) || Straight(t, true, dx);
      }
      if (jump) {
        if (In(closed, nx, ny) || In(open, nx, ny)) return;
        open.push_back(Make(nx, ny, n, g, search.heuristic({nx, ny}, goal)));
        return;
      }
      x = nx;
      y = ny;
    }
  }
  Path Find(Cell start) {
    Path result;
    if (!Inside(start.x, start.y) || Blocked(start.x, start.y) || !Inside(goal.x, goal.y) || Blocked(goal.x, goal.y)) {
      return result;
    }
    open.push_back(Make(start.x, start.y, nullptr, 0, 0));
    NodePtr current;
    while (!open.empty()) {
      std::size_t pick = 0;
      for (std::size_t i = 0; i < open.size(); ++i) {
        if (open[i]->g + open[i]->h <= open[pick]->g + open[pick]->h) pick = i;
      }
      current = open[pick];
      if (current->x == goal.x && current->y == goal.y) break;
      closed.push_back(current);
      open.erase(open.begin() + static_cast<std::ptrdiff_t>(pick));
      Straight(current, true, 1);
      Straight(current, true, -1);
      Straight(current, false, 1);
      Straight(current, false, -1);
      for (std::size_t d = 4; d < 8; ++d) Diagonal(current, search.directions[d].first, search.directions[d].second);
    }
    for (const Node* n = current.get(); n != nullptr; n = n->parent.get()) {
      result.emplace_back(static_cast<f32>(n->x) * grid.cellSize + grid.originX,
                          static_cast<f32>(n->y) * grid.cellSize + grid.originZ);
    }
    return result;
  }
};

TEST(GridPathFindingTest, RandomGridsGiveThePathsOfThePlainListScans) {
  std::mt19937 random(4321);
  for (int round = 0; round < 200; ++round) {
    auto grid = std::make_shared<Grid>();
    grid->width = 4 + static_cast<i32>(random() % 20);
    grid->height = 4 + static_cast<i32>(random() % 20);
    const u32 percent = random() % 40;
    for (i32 y = 0; y < grid->height; ++y) {
      for (i32 x = 0; x < grid->width; ++x) {
        if (random() % 100 < percent) grid->blocked.emplace_back(x, y);
      }
    }
    // A few listed twice or outside the grid: the list is outside data.
    grid->blocked.emplace_back(-1, 2);
    grid->blocked.emplace_back(grid->width, 0);
    if (!grid->blocked.empty()) grid->blocked.push_back(grid->blocked.front());
    const GridPathFinding search = Over(grid);
    const Cell start{static_cast<i32>(random() % grid->width), static_cast<i32>(random() % grid->height)};
    const Cell goal{static_cast<i32>(random() % grid->width), static_cast<i32>(random() % grid->height)};
    Reference reference{*grid, search, goal, {}, {}};
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(search.FindPath(start, goal), reference.Find(start));
  }
}

// Blocked cells are read 64 at a time from rows and columns laid end to end, so a grid's side
// decides where each line crosses a word's edge: sides just under, on and over 64 and 128 (and
// 62 and 126, whose lines start on an edge), one cell wide or long, walls along the edges with
// one gap, and starts or goals that are blocked. One grid is changed between the searches, as a
// game would change it, so the tables kept from the last search must follow it.
TEST(GridPathFindingTest, GridsAcrossWordEdgesGiveThePathsOfThePlainListScans) {
  struct Shape {
    i32 width;
    i32 height;
  };
  const Shape shapes[] = {{1, 1},  {1, 70},  {70, 1},  {2, 130}, {61, 3},  {62, 3},  {63, 3},  {64, 2}, {65, 4},
                          {126, 2}, {127, 3}, {128, 3}, {129, 2}, {3, 127}, {3, 64},  {4, 65},  {66, 12}};
  std::mt19937 random(977);
  auto grid = std::make_shared<Grid>();
  const GridPathFinding search = Over(grid);
  for (const Shape& shape : shapes) {
    for (int round = 0; round < 6; ++round) {
      grid->width = shape.width;
      grid->height = shape.height;
      grid->blocked.clear();
      const u32 percent = round == 0 ? 0 : random() % 35;
      for (i32 y = 0; y < grid->height; ++y) {
        for (i32 x = 0; x < grid->width; ++x) {
          if (random() % 100 < percent) grid->blocked.emplace_back(x, y);
        }
      }
      if (round % 2 == 1) {
        for (const i32 edge : {62, 63, 64, 65}) {
          const i32 gapY = static_cast<i32>(random() % static_cast<u32>(grid->height));
          const i32 gapX = static_cast<i32>(random() % static_cast<u32>(grid->width));
          for (i32 y = 0; edge < grid->width && y < grid->height; ++y) {
            if (y != gapY) grid->blocked.emplace_back(edge, y);
          }
          for (i32 x = 0; edge < grid->height && x < grid->width; ++x) {
            if (x != gapX) grid->blocked.emplace_back(x, edge);
          }
        }
      }
      const Cell start{static_cast<i32>(random() % static_cast<u32>(grid->width)),
                       static_cast<i32>(random() % static_cast<u32>(grid->height))};
      const Cell goal{static_cast<i32>(random() % static_cast<u32>(grid->width)),
                      static_cast<i32>(random() % static_cast<u32>(grid->height))};
      if (round == 4) grid->blocked.emplace_back(start.x, start.y);
      if (round == 5) grid->blocked.emplace_back(goal.x, goal.y);
      Reference reference{*grid, search, goal, {}, {}};
      SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height) + ", round " +
                   std::to_string(round));
      const Path path = search.FindPath(start, goal);
      ASSERT_EQ(path, reference.Find(start));
      if (round >= 4) {
        EXPECT_TRUE(path.empty());
      }
    }
  }

  // Changes that keep the list's length or the grid's size: moving the gap of a wall, then
  // widening the grid.
  grid->width = 10;
  grid->height = 10;
  grid->blocked.clear();
  for (i32 y = 0; y < 9; ++y) grid->blocked.emplace_back(5, y);
  const Path throughTop = search.FindPath({0, 0}, {9, 0});
  grid->blocked.front() = {5, 9};
  Reference moved{*grid, search, {9, 0}, {}, {}};
  const Path throughGap = search.FindPath({0, 0}, {9, 0});
  EXPECT_EQ(throughGap, moved.Find({0, 0}));
  EXPECT_NE(throughGap, throughTop);
  grid->width = 12;
  Reference wider{*grid, search, {11, 9}, {}, {}};
  EXPECT_EQ(search.FindPath({0, 0}, {11, 9}), wider.Find({0, 0}));
}

// Heuristics and costs the octile default never gives: sums that fall as the search goes on
// (an estimate too high here and there), sums below the start's, and steps so dear that the sums
// spread wider than the open list keeps buckets for; a heuristic that runs a search of its own;
// direction tables in another order or with longer steps. All against the plain scans.
TEST(GridPathFindingTest, OtherHeuristicsCostsAndDirectionTablesGiveThePathsOfThePlainListScans) {
  using Table = std::array<std::pair<i32, i32>, 4>;
  const Table diagonal = {{{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}};
  const Table reordered = {{{-1, -1}, {1, 1}, {-1, 1}, {1, -1}}};
  const Table longer = {{{2, 1}, {1, -2}, {-1, 1}, {-2, -3}}};
  auto inner = std::make_shared<Grid>();
  inner->blocked = {{4, 4}, {4, 5}, {5, 4}};
  const GridPathFinding innerSearch = Over(inner);
  const Path innerPath = innerSearch.FindPath({0, 0}, {9, 9});
  int innerMismatches = 0;
  enum Estimate { kDefault, kUneven, kNegative, kNested };
  struct Variant {
    const char* name;
    i32 straight;
    i32 diagonal;
    Estimate estimate;
    Table table;
  };
  const Variant variants[] = {
      {"Uneven", 10, 14, kUneven, diagonal},        {"Negative", 10, 14, kNegative, diagonal},
      {"DearSteps", 100000, 141421, kDefault, diagonal}, {"Nested", 10, 14, kNested, diagonal},
      {"Reordered", 10, 14, kDefault, reordered},    {"LongerSteps", 10, 14, kDefault, longer},
  };
  std::mt19937 random(555);
  for (const Variant& v : variants) {
    for (int round = 0; round < 30; ++round) {
      auto grid = std::make_shared<Grid>();
      grid->width = 4 + static_cast<i32>(random() % 20);
      grid->height = 4 + static_cast<i32>(random() % 20);
      grid->straightCost = v.straight;
      grid->diagonalCost = v.diagonal;
      const u32 percent = random() % 40;
      for (i32 y = 0; y < grid->height; ++y) {
        for (i32 x = 0; x < grid->width; ++x) {
          if (random() % 100 < percent) grid->blocked.emplace_back(x, y);
        }
      }
      GridPathFinding search = Over(grid);
      const GridPathFinding::Heuristic octile = search.heuristic;
      if (v.estimate == kUneven) {
        search.heuristic = [](const Cell& c, const Cell&) { return (c.x * 37 + c.y * 11) % 23 * 10; };
      } else if (v.estimate == kNegative) {
        search.heuristic = [](const Cell& c, const Cell& goal) { return -3 * (std::abs(c.x - goal.x) + c.y); };
      } else if (v.estimate == kNested) {
        search.heuristic = [&](const Cell& c, const Cell& goal) {
          if (innerSearch.FindPath({0, 0}, {9, 9}) != innerPath) ++innerMismatches;
          return octile(c, goal);
        };
      }
      for (std::size_t d = 0; d < 4; ++d) search.directions[4 + d] = v.table[d];
      const Cell start{static_cast<i32>(random() % grid->width), static_cast<i32>(random() % grid->height)};
      const Cell goal{static_cast<i32>(random() % grid->width), static_cast<i32>(random() % grid->height)};
      Reference reference{*grid, search, goal, {}, {}};
      SCOPED_TRACE(std::string(v.name) + ", round " + std::to_string(round));
      ASSERT_EQ(search.FindPath(start, goal), reference.Find(start));
    }
  }
  EXPECT_EQ(innerMismatches, 0);
  EXPECT_EQ(innerPath.front(), (std::pair<f32, f32>{9.0f, 9.0f}));

  // A table entry that never moves along one axis or either: the search still ends, at the
  // start's corner at the end of its path.
  auto grid = std::make_shared<Grid>();
  grid->blocked = {{3, 2}, {3, 3}, {6, 6}};
  GridPathFinding search = Over(grid);
  search.directions[4] = {0, 0};
  search.directions[5] = {0, 1};
  const Path path = search.FindPath({1, 1}, {8, 8});
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), (std::pair<f32, f32>{1.0f, 1.0f}));
}

}  // namespace
