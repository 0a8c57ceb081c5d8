// Frame time of the renderer at 1280 x 720 on the EGL surfaceless context (Mesa's llvmpipe on a
// machine without a GPU) with a 2048 x 2048 shadow map: the demo-like scene alone, and with 1,000
// and 10,000 extra cubes, each its own shadow-casting instance. Besides the time per frame, each
// pass's milliseconds per frame are reported as counters (the frame then waits for the GPU after
// every pass, so the passes add up to the frame).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include <GL/glew.h>

#include "DemoScene.h"
#include "EglContext.h"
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

void BM_Frame(benchmark::State& state) {
  if (!StartRenderer()) {
    state.SkipWithError("no GL context");
    return;
  }
  VantorTest::ClearScene();
  VantorTest::BuildDemoScene(kWidth, kHeight);
  VantorTest::AddCubeField(static_cast<i32>(state.range(0)));
  Vantor::RenderFrame(false);  // makes the G-buffers and the shadow map

  Vantor::FrameTimings sum;
  Vantor::FrameTimings one;
  for (auto _ : state) {
    Vantor::RenderFrame(false, &one);
    sum.shadow += one.shadow;
    sum.gameGeometry += one.gameGeometry;
    sum.gameLight += one.gameLight;
    sum.gameForward += one.gameForward;
    sum.ui += one.ui + one.flat;
    sum.copy += one.copy + one.refresh;
    sum.total += one.total;
  }
  const auto perFrame = [](f64 ms) { return benchmark::Counter(ms, benchmark::Counter::kAvgIterations); };
  state.counters["frame_ms"] = perFrame(sum.total);
  state.counters["shadow_ms"] = perFrame(sum.shadow);
  state.counters["geometry_ms"] = perFrame(sum.gameGeometry);
  state.counters["light_ms"] = perFrame(sum.gameLight);
  state.counters["forward_ms"] = perFrame(sum.gameForward);
  state.counters["ui_flat_ms"] = perFrame(sum.ui);
  state.counters["refresh_copy_ms"] = perFrame(sum.copy);
  VantorTest::ClearScene();
}
BENCHMARK(BM_Frame)->ArgName("cubes")->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frames without waiting between the passes: one wait at the end of each frame.
void BM_FrameUnmeasuredPasses(benchmark::State& state) {
  if (!StartRenderer()) {
    state.SkipWithError("no GL context");
    return;
  }
  VantorTest::ClearScene();
  VantorTest::BuildDemoScene(kWidth, kHeight);
  VantorTest::AddCubeField(static_cast<i32>(state.range(0)));
  Vantor::RenderFrame(false);
  glFinish();
  for (auto _ : state) {
    Vantor::RenderFrame(false);
    glFinish();
  }
  VantorTest::ClearScene();
}
BENCHMARK(BM_FrameUnmeasuredPasses)
    ->ArgName("cubes")
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
