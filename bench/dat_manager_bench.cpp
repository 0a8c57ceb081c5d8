// The spatial tree at 10,000 boxes (half extents 0.2 to 2), each frame moving 1 % of them (100
// updates, most within their margin, some out of it) and casting 1,000 rays, against a
// brute-force slab scan of the same fat boxes written here (the Scan rows).
//
// Two scenes: "Level", boxes over a 400 x 400 ground up to 6 high, as a game level's meshes lie;
// "Volume", boxes filling a 200-unit cube, the worst case for rays that cross it. Three ray sets:
// "Pick", from a camera 40 above the level's edge down into it (RayCast, the editor's picking);
// "Sight", between two points 1 above the ground at most 25 apart (RayCastWithin, the path
// finder's line-of-sight tests); "Cross", from one face of the volume through it (RayCast).
// The time of one iteration is one frame's 1,000 rays (ns per ray = that / 1,000), one frame's
// 100 updates, or both (BM_Frame). The updates run first and keep moving the level's boxes, so
// the ray rows after them see a tree that has lived through many frames of motion.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/Log.h"
#include "scene/DATManager.h"

namespace {

using Core::Math::Vec3;
using Quor::AABB;

constexpr u32 kBoxes = 10000;
constexpr u32 kMoving = kBoxes / 100;
constexpr u32 kRays = 1000;

struct Ray {
  Vec3 origin;
  Vec3 direction;
  f32 maxDistance = 3.4028235e38f;
};

struct Scene {
  explicit Scene(bool level) {
    Core::InitLogging();
    Core::Log::SetEnabled(false);
    std::mt19937 rng(7);
    std::uniform_real_distribution<f32> ground(-200.0f, 200.0f);
    std::uniform_real_distribution<f32> height(0.0f, 6.0f);
    std::uniform_real_distribution<f32> cube(-100.0f, 100.0f);
    std::uniform_real_distribution<f32> size(0.2f, 2.0f);
    for (u32 i = 0; i < kBoxes; ++i) {
      const Vec3 centre = level ? Vec3{ground(rng), height(rng), ground(rng)} : Vec3{cube(rng), cube(rng), cube(rng)};
      boxes.push_back(AABB{centre, {size(rng), size(rng), size(rng)}});
      tree.Insert(tree.GUIDToInternal(1 + i), boxes.back());
    }
    std::uniform_real_distribution<f32> unit(-1.0f, 1.0f);
    for (u32 r = 0; r < kRays; ++r) {
      if (level) {
        // Picking: the camera above the level's near edge, looking into it and down.
        pick.push_back({{0.0f, 40.0f, 220.0f}, {unit(rng) * 0.6f, -0.25f + unit(rng) * 0.15f, -1.0f}});
        // Sight: two points near each other, 1 above the ground.
        const Vec3 a{ground(rng), 1.0f, ground(rng)};
        const Vec3 b{a.x + unit(rng) * 17.0f, 1.0f, a.z + unit(rng) * 17.0f};
        sight.push_back({a, b - a, Core::Math::Length(b - a)});
      } else {
        cross.push_back({{cube(rng), cube(rng), -120.0f}, {unit(rng) * 0.3f, unit(rng) * 0.3f, 1.0f}});
      }
    }
  }

  Quor::DATManager tree;
  std::vector<AABB> boxes;
  std::vector<Ray> pick;
  std::vector<Ray> sight;
  std::vector<Ray> cross;
};

Scene& Level() {
  static Scene scene(true);
  return scene;
}
Scene& Volume() {
  static Scene scene(false);
  return scene;
}

// The nearest fat box of the scan, as DATManager::RayCastWithin answers it.
u64 Scan(const std::vector<std::pair<Vec3, Vec3>>& fat, const Ray& ray) {
  Vec3 d = ray.direction;
  d.Normalize();
  const Vec3& o = ray.origin;
  f32 best = 3.4028235e38f;
  u64 hit = 0;
  for (std::size_t i = 0; i < fat.size(); ++i) {
    const Vec3& mn = fat[i].first;
    const Vec3& mx = fat[i].second;
    f32 tmin = -3.4028235e38f;
    f32 tmax = 3.4028235e38f;
    bool miss = false;
    for (int a = 0; a < 3 && !miss; ++a) {
      if (d[a] != 0.0f) {
        f32 t1 = (mn[a] - o[a]) / d[a];
        f32 t2 = (mx[a] - o[a]) / d[a];
        if (d[a] < 0.0f) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        miss = tmin > tmax;
      } else {
        miss = o[a] < mn[a] || o[a] > mx[a];
      }
    }
    if (miss) continue;
    const f32 t = tmin >= 0.0f ? tmin : (tmax >= 0.0f ? 0.0f : -1.0f);
    if (t >= 0.0f && t < best) {
      best = t;
      hit = i + 1;
    }
  }
  return best > ray.maxDistance ? 0 : hit;
}

void BM_UpdateOnePercent(benchmark::State& state) {
  Scene& s = Level();
  std::mt19937 rng(11);
  std::uniform_int_distribution<u32> pick(0, kBoxes - 1);
  std::uniform_real_distribution<f32> step(-0.15f, 0.15f);
  for (auto _ : state) {
    for (u32 k = 0; k < kMoving; ++k) {
      const u32 id = pick(rng);
      AABB& b = s.boxes[id];
      b.centre += Vec3{step(rng), step(rng), step(rng)};
      s.tree.Update(id, b);
    }
  }
}
BENCHMARK(BM_UpdateOnePercent)->Unit(benchmark::kMicrosecond);

template <Scene& (*Which)(), std::vector<Ray> Scene::*Rays>
void BM_TreeRays(benchmark::State& state) {
  Scene& s = Which();
  u64 hits = 0;
  for (auto _ : state) {
    for (const Ray& r : s.*Rays) hits += s.tree.RayCastWithin(r.origin, r.direction, r.maxDistance) != 0 ? 1 : 0;
  }
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * kRays);
}

template <Scene& (*Which)(), std::vector<Ray> Scene::*Rays>
void BM_ScanRays(benchmark::State& state) {
  Scene& s = Which();
  std::vector<std::pair<Vec3, Vec3>> fat;
  for (const auto& [id, leaf] : s.tree.leaves) fat.push_back({leaf.centre - leaf.halfExtents, leaf.centre + leaf.halfExtents});
  u64 hits = 0;
  for (auto _ : state) {
    for (const Ray& r : s.*Rays) hits += Scan(fat, r) != 0 ? 1 : 0;
  }
  state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * kRays);
}

// A whole frame: the 1 % moved, then the 1,000 line-of-sight rays (the first of which brings
// the tree's ray index up to date after the moves).
void BM_Frame(benchmark::State& state) {
  Scene& s = Level();
  std::mt19937 rng(13);
  std::uniform_int_distribution<u32> pick(0, kBoxes - 1);
  std::uniform_real_distribution<f32> step(-0.15f, 0.15f);
  u64 hits = 0;
  for (auto _ : state) {
    for (u32 k = 0; k < kMoving; ++k) {
      const u32 id = pick(rng);
      AABB& b = s.boxes[id];
      b.centre += Vec3{step(rng), step(rng), step(rng)};
      s.tree.Update(id, b);
    }
    for (const Ray& r : s.sight) hits += s.tree.RayCastWithin(r.origin, r.direction, r.maxDistance) != 0 ? 1 : 0;
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

BENCHMARK_TEMPLATE(BM_TreeRays, Level, &Scene::pick)->Name("BM_TreeRays/Level/Pick")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_ScanRays, Level, &Scene::pick)->Name("BM_ScanRays/Level/Pick")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_TreeRays, Level, &Scene::sight)->Name("BM_TreeRays/Level/Sight")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_ScanRays, Level, &Scene::sight)->Name("BM_ScanRays/Level/Sight")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_TreeRays, Volume, &Scene::cross)->Name("BM_TreeRays/Volume/Cross")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_ScanRays, Volume, &Scene::cross)->Name("BM_ScanRays/Volume/Cross")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
