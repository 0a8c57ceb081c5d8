// Grid searches on several threads at once, each going back and forth between two grids that
// they all share: every thread keeps its own tables (the bit rows and columns of the grid it last
// searched, the cell marks, the open list and the nodes), so every path must be the one the same
// search finds alone. ThreadSanitizer watches the tables and the shared grids, which are only read.
#include "ai/nav/GridPathFinding.h"

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Quor::AI::Cell;
using Quor::AI::Grid;
using Quor::AI::GridPathFinding;
using Path = std::vector<std::pair<f32, f32>>;

std::shared_ptr<Grid> RandomGrid(i32 width, i32 height, u32 percent, u32 seed) {
  auto grid = std::make_shared<Grid>();
  grid->width = width;
  grid->height = height;
  std::mt19937 random(seed);
  for (i32 y = 0; y < height; ++y) {
    for (i32 x = 0; x < width; ++x) {
      if (random() % 100 < percent) grid->blocked.emplace_back(x, y);
    }
  }
  return grid;
}

TEST(GridPathFindingConcurrencyTest, ThreadsSearchingTwoSharedGridsInTurnFindThePathsFoundAlone) {
  const std::shared_ptr<Grid> grids[] = {RandomGrid(100, 70, 20, 11), RandomGrid(70, 130, 15, 12)};
  const GridPathFinding searches[] = {GridPathFinding(grids[0]), GridPathFinding(grids[1])};
  struct Query {
    int grid;
    Cell start;
    Cell goal;
    Path expected;
  };
  std::vector<Query> queries;
  std::mt19937 random(99);
  for (int i = 0; i < 12; ++i) {
    const int g = i % 2;
    const Cell start{static_cast<i32>(random() % grids[g]->width), static_cast<i32>(random() % grids[g]->height)};
    const Cell goal{static_cast<i32>(random() % grids[g]->width), static_cast<i32>(random() % grids[g]->height)};
    queries.push_back({g, start, goal, searches[g].FindPath(start, goal)});
  }
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        const Query& q = queries[(static_cast<std::size_t>(t) + static_cast<std::size_t>(round)) % queries.size()];
        if (searches[q.grid].FindPath(q.start, q.goal) != q.expected) ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
