// Cost of the math operations on every per-entity path: 4x4 product, quaternion rotation,
// inverse, decomposition, and the conversions around them. Each benchmark also reports the heap
// allocations it made per call ("allocs"), which must stay 0.
#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "core/MathFunctions.h"

namespace {
std::atomic<long long> g_allocations{0};
}  // namespace

// Counting global allocation: every non-aligned operator new and delete form is replaced, so
// each pair matches (also under AddressSanitizer). Kept out of line so the compiler does not
// pair malloc and free itself.
__attribute__((noinline)) void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }

namespace {

using Core::Math::Mat4x4;
using Core::Math::Quaternion;
using Core::Math::Vec3;
using Core::Math::Vec4;
namespace M = Core::Math;

// A T * R * S transform with a rotation beyond 120 degrees (GLM's harder decomposition branch).
Mat4x4 SampleTransform() {
  Mat4x4 t = Mat4x4::Identity();
  t.m[3] = 1.0f;
  t.m[7] = -2.0f;
  t.m[11] = 3.0f;
  Mat4x4 s = Mat4x4::Identity();
  s.m[0] = 2.0f;
  s.m[5] = 3.0f;
  s.m[10] = 0.5f;
  return t * M::QuatToMatrix(M::EulerToQuat({0.3f, 2.4f, -0.7f})) * s;
}

// Runs `body` once per iteration and reports the allocations per call.
template <typename Body>
void Run(benchmark::State& state, Body body) {
  const long long before = g_allocations.load(std::memory_order_relaxed);
  for (auto _ : state) body();
  const long long after = g_allocations.load(std::memory_order_relaxed);
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(after - before), benchmark::Counter::kAvgIterations);
}

void BM_Mat4Multiply(benchmark::State& state) {
  Mat4x4 a = SampleTransform(), b = M::Transposed(SampleTransform());
  Run(state, [&] {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    Mat4x4 c = a * b;
    benchmark::DoNotOptimize(c);
  });
}
BENCHMARK(BM_Mat4Multiply);

void BM_QuaternionRotate(benchmark::State& state) {
  Quaternion q = M::EulerToQuat({0.3f, 2.4f, -0.7f});
  Vec3 v(1.0f, 2.0f, 3.0f);
  Run(state, [&] {
    benchmark::DoNotOptimize(q);
    benchmark::DoNotOptimize(v);
    Vec3 r = q.Rotate(v);
    benchmark::DoNotOptimize(r);
  });
}
BENCHMARK(BM_QuaternionRotate);

void BM_QuatMultiply(benchmark::State& state) {
  Quaternion a = M::EulerToQuat({0.3f, 2.4f, -0.7f}), b = M::EulerToQuat({-1.0f, 0.5f, 2.0f});
  Run(state, [&] {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    Quaternion r = a * b;
    benchmark::DoNotOptimize(r);
  });
}
BENCHMARK(BM_QuatMultiply);

void BM_Inverse(benchmark::State& state) {
  const Mat4x4 source = SampleTransform();
  Run(state, [&] {
    Mat4x4 m = source;
    benchmark::DoNotOptimize(m);
    M::Inverse(m);
    benchmark::DoNotOptimize(m);
  });
}
BENCHMARK(BM_Inverse);

void BM_Decompose(benchmark::State& state) {
  Mat4x4 m = SampleTransform();
  Run(state, [&] {
    benchmark::DoNotOptimize(m);
    Vec3 translation, scale, skew;
    Vec4 perspective;
    Quaternion rotation;
    bool ok = M::Decompose(m, translation, scale, skew, perspective, rotation);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(rotation);
    benchmark::DoNotOptimize(translation);
  });
}
BENCHMARK(BM_Decompose);

void BM_QuatToMatrix(benchmark::State& state) {
  Quaternion q = M::EulerToQuat({0.3f, 2.4f, -0.7f});
  Run(state, [&] {
    benchmark::DoNotOptimize(q);
    Mat4x4 m = M::QuatToMatrix(q);
    benchmark::DoNotOptimize(m);
  });
}
BENCHMARK(BM_QuatToMatrix);

void BM_EulerToQuatToEuler(benchmark::State& state) {
  Vec3 e(0.3f, 2.4f, -0.7f);
  Run(state, [&] {
    benchmark::DoNotOptimize(e);
    Vec3 back = M::QuatToEuler(M::EulerToQuat(e));
    benchmark::DoNotOptimize(back);
  });
}
BENCHMARK(BM_EulerToQuatToEuler);

// Cos at an ordinary angle, and at one far outside the wrap loop's range.
void BM_EngineCos(benchmark::State& state) {
  float x = static_cast<float>(state.range(0));
  Run(state, [&] {
    benchmark::DoNotOptimize(x);
    float c = M::Cos(x);
    benchmark::DoNotOptimize(c);
  });
}
BENCHMARK(BM_EngineCos)->Arg(2)->Arg(1000)->Arg(1000000000);

}  // namespace
