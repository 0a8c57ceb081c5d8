// Quor::Editor::ImProfiler, the editor window "Profiler": the frame time and frames per second
// with their extremes, the fixed step and the steps per second, and each engine system's share
// of the frame, as a histogram of the latest sample, a table of the current frame and one line
// graph per system over the last 64 samples.
//
// It reads the timings the active world's system list records around each system's Update
// (Zolt::SystemProfileEntry) and the engine's time block. Samples are taken while the window is
// drawn, at most one per 0.1 s of the window clock: the frame time (the engine's scaled frame
// delta), its minimum and maximum since the window was made, and each system's percent of the
// frame into its 64-slot ring.
//
// A frame delta of 0 (a time scale of 0) is no frame time: such a sample gives every system 0 %,
// shows 0 frames per second and leaves the minimum and maximum as they were; the table shows 0 %
// too. Nothing is divided by 0.
//
// Main thread only.
#pragma once
#include <array>
#include <vector>

#include "core/Types.h"
#include "editor/ImWindow.h"

namespace Zolt {
struct SystemProfileEntry;
}  // namespace Zolt

namespace Quor::Editor {

class ImProfiler final : public ImWindow {
public:
  // Slots of each system's ring.
  static constexpr u32 kRingSize = 64;
  using Ring = std::array<float, kRingSize>;

  // Title "Profiler", open at start, closable, flags B; binds to the system list of the owner's
  // world and sizes the histogram and rings to it; the last sample time is the window clock now.
  explicit ImProfiler(EditorSystem* owner_);
  // Releases the rings and the histogram values.
  ~ImProfiler() override = default;

  // Samples, then the sections "FPS", "Histogram" and "Line Graph".
  void Draw() override;
  // One sample when 0.1 s of the window clock have passed since the last.
  void Sample();
  // The "Histogram" section: the latest sample's bars with their indices, then the table.
  void DrawHistogram();

  // The slot written last (ring index - 1, or 63 at index 0).
  u32 LatestSlot() const { return (ringIndex + kRingSize - 1) & (kRingSize - 1); }

  const std::vector<Zolt::SystemProfileEntry>* systems = nullptr;  // the world's timings (null: none)
  std::vector<float> histogramValues;  // percent of the frame per system, latest sample
  std::vector<Ring> rings;             // percent of the frame per system and sample
  float frameTime = 0.0f;              // seconds of the latest sampled frame
  float minFrameTime = 3.4028235e38f;  // shortest sampled frame
  float maxFrameTime = 1.1754944e-38f; // longest sampled frame
  u32 ringIndex = 0;                   // next ring slot to write, 0 to 63
  float sampleInterval = 0.1f;         // seconds of the window clock between samples
  float lastSampleTime = 0.0f;         // window clock at the last sample

private:
  // The window clock (0 without a window).
  float Clock() const;
  // The engine's scaled frame delta (0 without an engine).
  float FrameDelta() const;
  // Systems drawn: the histogram's size, or fewer when the list shrank.
  std::size_t SystemCount() const;
};

}  // namespace Quor::Editor
