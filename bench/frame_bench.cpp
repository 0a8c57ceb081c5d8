// Frame time of the renderer at 1280 x 720 on the EGL surfaceless context (Mesa's llvmpipe on a
// machine without a GPU) with a 2048 x 2048 shadow map: the demo-like scene alone, and with 1,000
// and 10,000 extra cubes in 20 colours and 3 materials, each its own shadow-casting instance.
//
// Every iteration draws the same frame three ways, one after the other, so that the load of a
// shared machine falls on all three alike: the renderer as it is (instances grouped), the
// renderer drawing every instance on its own (Vantor::groupedDrawing off: the per-instance path),
// and a raw-GL probe of the same frame (FrameProbe.h: the same programs' sources, formats and
// sizes, one instanced draw per mesh). Counters, in milliseconds per frame: "frame_ms",
// "one_by_one_ms" and "probe_ms", "ratio" (frame / probe), and each pass of the renderer beside
// the probe's ("shadow_ms" and "probe_shadow_ms", ...). BM_Frame waits for the GPU after every
// pass, so the passes add up to the frame; BM_FrameUnmeasuredPasses waits only at the end of each
// frame, so the CPU's submission and the rasterizer's threads overlap as in a running game.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <GL/glew.h>

#include "DemoScene.h"
#include "EglContext.h"
#include "FrameProbe.h"
#include "graphics/Frame.h"
#include "graphics/GeometryPacket.h"
#include "graphics/Renderer.h"
#include "graphics/RendererState.h"

namespace {

constexpr i32 kWidth = 1280;
constexpr i32 kHeight = 720;

// The renderer on its own context, started once for the whole program.
bool StartRenderer() {
  static bool started = [] {
    auto context = std::make_shared<VantorTest::EglContext>(kWidth, kHeight);
    Vantor::renderResolution = 3;          // the window's size
    Vantor::dirShadowMapSize = {2048, 2048};
    Vantor::RendererStartup startup;
    startup.configWidth = kWidth;
    startup.configHeight = kHeight;
    startup.shaderFolder = QUOR_SHADER_FOLDER;
    if (!Vantor::RendererInit(context, startup) || !Vantor::ResizeViewportToDrawable()) {
      std::fprintf(stderr, "renderer start-up failed: %s\n", context->GetLastError().c_str());
      return false;
    }
    Vantor::CreateBuiltInMeshes();
    return true;
  }();
  return started;
}

// Pixels of the game view whose colour differs from `other` (same size, RGBA floats) by more
// than 5/255 in a channel.
u64 DifferingPixels(const std::vector<f32>& other) {
  const auto view = Vantor::frameBuffers.find(Vantor::kGameViewFrameBuffer);
  if (view == Vantor::frameBuffers.end() || view->second->colorAttachments.empty()) return ~0ull;
  std::vector<f32> pixels(other.size());
  glGetTextureImage(view->second->colorAttachments.front().texture, 0, GL_RGBA, GL_FLOAT,
                    static_cast<GLsizei>(pixels.size() * sizeof(f32)), pixels.data());
  u64 count = 0;
  for (std::size_t p = 0; p + 3 < pixels.size(); p += 4) {
    for (std::size_t c = 0; c < 3; ++c) {
      const f32 a = std::clamp(pixels[p + c], 0.0f, 1.0f);
      const f32 b = std::clamp(other[p + c], 0.0f, 1.0f);
      if (std::fabs(a - b) > 5.0f / 255.0f) {
        ++count;
        break;
      }
    }
  }
  return count;
}

// The scene of `cubes` extra cubes in the renderer and the probe; false (the state skipped) when
// the probe cannot be built. Counts the pixels where the probe's picture differs from the
// renderer's ("differing_pixels").
bool Prepare(benchmark::State& state, FrameProbe::Probe& probe) {
  if (!StartRenderer()) {
    state.SkipWithError("no GL context");
    return false;
  }
  VantorTest::ClearScene();
  VantorTest::BuildDemoScene(kWidth, kHeight);
  VantorTest::AddCubeField(static_cast<i32>(state.range(0)));
  Vantor::groupedDrawing = true;
  Vantor::RenderFrame(false);  // makes the G-buffers and the shadow map, whose size the probe takes
  if (!probe.Build(QUOR_SHADER_FOLDER)) {
    state.SkipWithError("the probe could not be built");
    return false;
  }
  probe.Frame(nullptr);
  state.counters["differing_pixels"] = static_cast<f64>(DifferingPixels(probe.ReadView()));
  return true;
}

void Finish(FrameProbe::Probe& probe) {
  probe.Release();
  Vantor::groupedDrawing = true;
  VantorTest::ClearScene();
}

benchmark::Counter PerFrame(f64 ms) { return benchmark::Counter(ms, benchmark::Counter::kAvgIterations); }

void BM_Frame(benchmark::State& state) {
  FrameProbe::Probe probe;
  if (!Prepare(state, probe)) return;
  Vantor::FrameTimings sum;
  Vantor::FrameTimings one;
  FrameProbe::Timings probeSum;
  FrameProbe::Timings probeOne;
  f64 oneByOne = 0.0;
  for (auto _ : state) {
    Vantor::groupedDrawing = true;
    Vantor::RenderFrame(false, &one);
    sum.shadow += one.shadow;
    sum.gameGeometry += one.gameGeometry;
    sum.gameLight += one.gameLight;
    sum.gameForward += one.gameForward;
    sum.ui += one.ui + one.flat;
    sum.copy += one.copy + one.refresh;
    sum.total += one.total;

    Vantor::groupedDrawing = false;
    Vantor::RenderFrame(false, &one);
    oneByOne += one.total;

    probe.Frame(&probeOne);
    probeSum.shadow += probeOne.shadow;
    probeSum.geometry += probeOne.geometry;
    probeSum.light += probeOne.light;
    probeSum.forward += probeOne.forward;
    probeSum.uiFlat += probeOne.uiFlat;
    probeSum.copy += probeOne.copy;
    probeSum.total += probeOne.total;
  }
  state.counters["frame_ms"] = PerFrame(sum.total);
  state.counters["one_by_one_ms"] = PerFrame(oneByOne);
  state.counters["probe_ms"] = PerFrame(probeSum.total);
  state.counters["ratio"] = probeSum.total > 0.0 ? sum.total / probeSum.total : 0.0;
  state.counters["shadow_ms"] = PerFrame(sum.shadow);
  state.counters["probe_shadow_ms"] = PerFrame(probeSum.shadow);
  state.counters["geometry_ms"] = PerFrame(sum.gameGeometry);
  state.counters["probe_geometry_ms"] = PerFrame(probeSum.geometry);
  state.counters["light_ms"] = PerFrame(sum.gameLight);
  state.counters["probe_light_ms"] = PerFrame(probeSum.light);
  state.counters["forward_ms"] = PerFrame(sum.gameForward);
  state.counters["probe_forward_ms"] = PerFrame(probeSum.forward);
  state.counters["ui_flat_ms"] = PerFrame(sum.ui);
  state.counters["probe_ui_flat_ms"] = PerFrame(probeSum.uiFlat);
  state.counters["refresh_copy_ms"] = PerFrame(sum.copy);
  state.counters["probe_copy_ms"] = PerFrame(probeSum.copy);
  Finish(probe);
}
BENCHMARK(BM_Frame)->ArgName("cubes")->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same three frames, each timed from its start until the GPU is done with it.
void BM_FrameUnmeasuredPasses(benchmark::State& state) {
  FrameProbe::Probe probe;
  if (!Prepare(state, probe)) return;
  using Clock = std::chrono::steady_clock;
  const auto timed = [](const auto& frame) {
    const Clock::time_point start = Clock::now();
    frame();
    glFinish();
    return std::chrono::duration<f64, std::milli>(Clock::now() - start).count();
  };
  glFinish();
  f64 grouped = 0.0;
  f64 oneByOne = 0.0;
  f64 raw = 0.0;
  for (auto _ : state) {
    Vantor::groupedDrawing = true;
    grouped += timed([] { Vantor::RenderFrame(false); });
    Vantor::groupedDrawing = false;
    oneByOne += timed([] { Vantor::RenderFrame(false); });
    raw += timed([&] { probe.Frame(nullptr); });
  }
  state.counters["frame_ms"] = PerFrame(grouped);
  state.counters["one_by_one_ms"] = PerFrame(oneByOne);
  state.counters["probe_ms"] = PerFrame(raw);
  state.counters["ratio"] = raw > 0.0 ? grouped / raw : 0.0;
  Finish(probe);
}
BENCHMARK(BM_FrameUnmeasuredPasses)
    ->ArgName("cubes")
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
