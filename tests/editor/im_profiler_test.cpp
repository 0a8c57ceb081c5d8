// The profiler window in headless frames on an engine's time block, its world's system list and
// a fake window clock: which frames sample, the ring values of three systems of known seconds,
// the ring's wrap from slot 63 to 0 and the histogram's latest slot, the extremes, a frame delta
// of 0 (no NaN, no division), sampling stopped while the window is closed, and no systems.
#include "editor/ImProfiler.h"

#include <cmath>

#include <gtest/gtest.h>

#include "ecs/SystemList.h"
#include "ecs/World.h"
#include "tests/editor/support/EngineWindows.h"

namespace {

using Quor::Editor::ImProfiler;

class ImProfilerTest : public EditorTest::EngineWindows {
protected:
  // Three systems taking 5, 10 and 20 ms of every frame.
  void AddSystems() {
    auto& timings = engine->World()->systemList.timings;
    timings.push_back({"Physics", 0.005f});
    timings.push_back({"Render", 0.010f});
    timings.push_back({"Scripts", 0.020f});
  }
  // One frame at window time `seconds` with the engine's frame delta `delta`.
  void DrawAt(ImProfiler& profiler, double seconds, float delta) {
    window->time = seconds;
    engine->deltaTime = delta;
    Draw(profiler);
  }
};

TEST_F(ImProfilerTest, SamplesEveryTenthOfASecondIntoEachSystemsRing) {
  AddSystems();
  window->time = 2.0;
  ImProfiler profiler(editor.get());
  ASSERT_EQ(profiler.rings.size(), 3u);
  EXPECT_EQ(profiler.lastSampleTime, 2.0f);

  DrawAt(profiler, 2.05, 0.04f);  // too early: nothing sampled
  EXPECT_EQ(profiler.ringIndex, 0u);
  EXPECT_EQ(profiler.frameTime, 0.0f);

  DrawAt(profiler, 2.125, 0.04f);
  EXPECT_EQ(profiler.ringIndex, 1u);
  EXPECT_FLOAT_EQ(profiler.frameTime, 0.04f);
  EXPECT_FLOAT_EQ(profiler.rings[0][0], 12.5f);
  EXPECT_FLOAT_EQ(profiler.rings[1][0], 25.0f);
  EXPECT_FLOAT_EQ(profiler.rings[2][0], 50.0f);
  // The histogram shows the latest sample.
  EXPECT_EQ(profiler.LatestSlot(), 0u);
  EXPECT_FLOAT_EQ(profiler.histogramValues[2], 50.0f);

  // A system as long as the frame samples 100; longer exceeds the plot's scale.
  DrawAt(profiler, 2.25, 0.02f);
  EXPECT_FLOAT_EQ(profiler.rings[2][1], 100.0f);
  DrawAt(profiler, 2.375, 0.01f);
  EXPECT_FLOAT_EQ(profiler.rings[2][2], 200.0f);
  EXPECT_FLOAT_EQ(profiler.minFrameTime, 0.01f);
  EXPECT_FLOAT_EQ(profiler.maxFrameTime, 0.04f);
}

TEST_F(ImProfilerTest, TheRingWrapsFromSlot63To0AndTheHistogramThenShowsSlot63) {
  AddSystems();
  window->time = 0.0;
  ImProfiler profiler(editor.get());
  for (int sample = 1; sample <= 63; ++sample) DrawAt(profiler, sample * 0.25, 0.04f);
  EXPECT_EQ(profiler.ringIndex, 63u);
  // Slot 63 is written by a frame 20 ms long: the last system takes all of it.
  DrawAt(profiler, 64 * 0.25, 0.02f);
  EXPECT_EQ(profiler.ringIndex, 0u);
  EXPECT_EQ(profiler.LatestSlot(), 63u);
  EXPECT_FLOAT_EQ(profiler.rings[2][63], 100.0f);
  EXPECT_FLOAT_EQ(profiler.histogramValues[2], 100.0f);
  EXPECT_FLOAT_EQ(profiler.histogramValues[0], 25.0f);
  // The next sample overwrites slot 0.
  DrawAt(profiler, 65 * 0.25, 0.01f);
  EXPECT_EQ(profiler.ringIndex, 1u);
  EXPECT_FLOAT_EQ(profiler.rings[2][0], 200.0f);
}

TEST_F(ImProfilerTest, AFrameDeltaOfZeroSamplesZeroAndKeepsTheExtremes) {
  AddSystems();
  window->time = 0.0;
  ImProfiler profiler(editor.get());
  DrawAt(profiler, 0.25, 0.05f);
  DrawAt(profiler, 0.5, 0.0f);  // time scale 0
  EXPECT_EQ(profiler.frameTime, 0.0f);
  for (const auto& ring : profiler.rings) {
    EXPECT_EQ(ring[1], 0.0f);
    for (float value : ring) EXPECT_TRUE(std::isfinite(value));
  }
  for (float value : profiler.histogramValues) EXPECT_TRUE(std::isfinite(value));
  EXPECT_FLOAT_EQ(profiler.minFrameTime, 0.05f);
  EXPECT_FLOAT_EQ(profiler.maxFrameTime, 0.05f);
}

TEST_F(ImProfilerTest, ClosedItSamplesNothingAndGoesOnWhereItStoppedWhenOpenedAgain) {
  AddSystems();
  window->time = 0.0;
  ImProfiler profiler(editor.get());
  DrawAt(profiler, 0.25, 0.04f);
  profiler.open = false;
  DrawAt(profiler, 0.5, 0.02f);
  DrawAt(profiler, 0.75, 0.02f);
  EXPECT_EQ(profiler.ringIndex, 1u);
  EXPECT_FLOAT_EQ(profiler.frameTime, 0.04f);
  profiler.open = true;
  DrawAt(profiler, 1.0, 0.01f);
  EXPECT_EQ(profiler.ringIndex, 2u);
  EXPECT_FLOAT_EQ(profiler.minFrameTime, 0.01f);
  EXPECT_FLOAT_EQ(profiler.maxFrameTime, 0.04f);
}

TEST_F(ImProfilerTest, BeforeTheFirstSampleAndWithoutSystemsItDrawsItsInitialValues) {
  window->time = 0.0;
  ImProfiler profiler(editor.get());
  EXPECT_TRUE(profiler.rings.empty());
  EXPECT_EQ(profiler.minFrameTime, 3.4028235e38f);
  EXPECT_EQ(profiler.maxFrameTime, 1.1754944e-38f);
  DrawAt(profiler, 0.05, 0.016f);
  DrawAt(profiler, 0.25, 0.016f);
  EXPECT_EQ(profiler.ringIndex, 1u);
  EXPECT_TRUE(profiler.histogramValues.empty());
}

}  // namespace
