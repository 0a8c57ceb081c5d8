// The grid search corner to corner on a 256 x 256 grid, open and with 20% of the cells blocked
// at random, in us per search: GridPathFinding::FindPath (jump points) against a textbook A*
// over the same grid (8 neighbours, octile heuristic, a binary heap and a cell bitmap, no corner
// rule) written here. Both run in turn in one loop and are timed in this thread's CPU time, so a
// busy machine slows both alike; the counters give both and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <queue>
#include <random>
#include <utility>
#include <vector>

#include "ai/nav/GridPathFinding.h"

namespace {

using Quor::AI::Cell;
using Quor::AI::Grid;
using Quor::AI::GridPathFinding;

constexpr i32 kSide = 256;

f64 ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<f64>(t.tv_sec) + static_cast<f64>(t.tv_nsec) * 1e-9;
}

// A 256 x 256 grid with `percent` of its cells blocked (never the two corners).
std::shared_ptr<Grid> MakeGrid(u32 percent) {
  auto grid = std::make_shared<Grid>();
  grid->width = kSide;
  grid->height = kSide;
  std::mt19937 random(2024);
  for (i32 y = 0; y < kSide; ++y) {
    for (i32 x = 0; x < kSide; ++x) {
      const bool corner = (x == 0 && y == 0) || (x == kSide - 1 && y == kSide - 1);
      if (!corner && random() % 100 < percent) grid->blocked.emplace_back(x, y);
    }
  }
  return grid;
}

// Textbook A*: cost of the cheapest path found (0 when none), for the counters.
i32 TextbookAStar(const Grid& grid, const std::vector<u8>& blocked, Cell start, Cell goal) {
  const i32 w = grid.width;
  const auto index = [w](i32 x, i32 y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x; };
  const auto h = [&](i32 x, i32 y) {
    const i32 dx = std::abs(x - goal.x);
    const i32 dy = std::abs(y - goal.y);
    return grid.straightCost * (std::max(dx, dy) - std::min(dx, dy)) + grid.diagonalCost * std::min(dx, dy);
  };
  std::vector<i32> g(blocked.size(), 0x7fffffff);
  std::vector<u8> closed(blocked.size(), 0);
  using Entry = std::pair<i32, std::size_t>;  // f, cell
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  g[index(start.x, start.y)] = 0;
  open.emplace(h(start.x, start.y), index(start.x, start.y));
  while (!open.empty()) {
    const std::size_t c = open.top().second;
    open.pop();
    if (closed[c] != 0) continue;
    closed[c] = 1;
    const i32 x = static_cast<i32>(c % static_cast<std::size_t>(w));
    const i32 y = static_cast<i32>(c / static_cast<std::size_t>(w));
    if (x == goal.x && y == goal.y) return g[c];
    for (i32 dy = -1; dy <= 1; ++dy) {
      for (i32 dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        const i32 nx = x + dx;
        const i32 ny = y + dy;
        if (!grid.Inside(nx, ny)) continue;
        const std::size_t n = index(nx, ny);
        if (blocked[n] != 0 || closed[n] != 0) continue;
        const i32 cost = g[c] + (dx != 0 && dy != 0 ? grid.diagonalCost : grid.straightCost);
        if (cost < g[n]) {
          g[n] = cost;
          open.emplace(cost + h(nx, ny), n);
        }
      }
    }
  }
  return 0;
}

void FindPathVsAStar(benchmark::State& state) {
  const std::shared_ptr<Grid> grid = MakeGrid(static_cast<u32>(state.range(0)));
  const GridPathFinding search(grid);
  std::vector<u8> blocked(static_cast<std::size_t>(kSide) * kSide, 0);
  for (const auto& [x, y] : grid->blocked) blocked[static_cast<std::size_t>(y) * kSide + x] = 1;
  const Cell start{0, 0};
  const Cell goal{kSide - 1, kSide - 1};
  f64 jpsSeconds = 0.0;
  f64 astarSeconds = 0.0;
  std::size_t corners = 0;
  i32 cost = 0;
  for (auto _ : state) {
    const f64 t0 = ThreadSeconds();
    const auto path = search.FindPath(start, goal);
    const f64 t1 = ThreadSeconds();
    cost = TextbookAStar(*grid, blocked, start, goal);
    const f64 t2 = ThreadSeconds();
    corners = path.size();
    benchmark::DoNotOptimize(path.data());
    jpsSeconds += t1 - t0;
    astarSeconds += t2 - t1;
    state.SetIterationTime(t1 - t0);
  }
  const f64 n = static_cast<f64>(state.iterations());
  state.counters["findpath_us"] = jpsSeconds / n * 1e6;
  state.counters["astar_us"] = astarSeconds / n * 1e6;
  state.counters["ratio"] = jpsSeconds / astarSeconds;
  state.counters["corners"] = static_cast<f64>(corners);
  state.counters["astar_cost"] = static_cast<f64>(cost);
}

}  // namespace

BENCHMARK(FindPathVsAStar)
    ->Name("FindPath/256x256_blocked_percent")
    ->Arg(0)
    ->Arg(20)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20);
