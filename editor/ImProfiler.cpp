// The "Profiler" window: sampling the system list's timings and drawing the three sections.
#include "editor/ImProfiler.h"

#include <cmath>

#include <imgui.h>

#include "ecs/SystemList.h"
#include "ecs/World.h"
#include "editor/EditorSystem.h"
#include "engine/Engine.h"
#include "engine/IWindow.h"

namespace Quor::Editor {

namespace {

// Framed, NoTreePushOnOpen, DefaultOpen, FramePadding (1066): open at first, content not indented.
constexpr ImGuiTreeNodeFlags kSectionFlags = ImGuiTreeNodeFlags_Framed | ImGuiTreeNodeFlags_NoTreePushOnOpen |
                                             ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_FramePadding;

void Spacer(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

// part / whole, or 0 when whole is no positive, finite number.
float Ratio(float part, float whole) {
  // Written as a negated comparison so that NaN is rejected as well as zero and negatives.
  if (!(whole > 0.0f) || !std::isfinite(whole)) return 0.0f;
  return part / whole;
}

}  // namespace

ImProfiler::ImProfiler(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("Profiler");
  open = true;
  closable = true;
  flags = kFlagsB;
  Zolt::World* world = owner != nullptr ? owner->Link().world : nullptr;
  // Points at the world's own list, not a copy, so later reads see current timings and the world
  // must outlive their use.
  if (world != nullptr) systems = &world->systemList.timings;
  const std::size_t count = systems != nullptr ? systems->size() : 0;
  // Both vectors are sized once, here; SystemCount() keeps later loops inside them.
  histogramValues.assign(count, 0.0f);
  rings.assign(count, Ring{});
  lastSampleTime = Clock();
}

float ImProfiler::Clock() const {
  // Without a window the clock stays at 0, so the interval never passes and Sample() records
  // nothing.
  const IWindow* window = owner != nullptr ? owner->Link().window : nullptr;
  return window != nullptr ? window->GetTime() : 0.0f;
}

float ImProfiler::FrameDelta() const {
  const QuorEngine* engine = owner != nullptr ? owner->Link().engine : nullptr;
  return engine != nullptr ? engine->deltaTime : 0.0f;
}

// The smaller of list and rings keeps indices valid in both. With 12 rings, a list of 9 gives 9
// and a list of 15 gives 12, so systems added later are not drawn.
std::size_t ImProfiler::SystemCount() const {
  const std::size_t listed = systems != nullptr ? systems->size() : 0;
  return listed < rings.size() ? listed : rings.size();
}

void ImProfiler::Sample() {
  const float now = Clock();
  if (now - lastSampleTime < sampleInterval) return;
  // Set to now rather than advanced by the interval, so a long pause yields one sample instead of
  // a burst. After a sample at 2.11 the next is due from about 2.21.
  lastSampleTime = now;
  frameTime = FrameDelta();
  if (frameTime > 0.0f && std::isfinite(frameTime)) {
    if (frameTime > maxFrameTime) maxFrameTime = frameTime;
    // A separate test, not an else: the first valid sample has to set both extremes.
    if (minFrameTime > frameTime) minFrameTime = frameTime;
  }
  for (std::size_t i = 0; i < SystemCount(); ++i) {
    // A system taking 0.004 s of a 0.016 s frame is stored as 25.
    rings[i][ringIndex] = Ratio((*systems)[i].time, frameTime) * 100.0f;
  }
  // The mask wraps 63 + 1 to 0 and works only while kRingSize is a power of two. The rings share
  // this index, so it advances after all of them are written.
  ringIndex = (ringIndex + 1) & (kRingSize - 1);
}

void ImProfiler::Draw() {
  Sample();
  const QuorEngine* engine = owner != nullptr ? owner->Link().engine : nullptr;
  ImGui::PushItemWidth(-1.0f);

  // The flags include NoTreePushOnOpen, so an open section needs no TreePop.
  if (ImGui::TreeNodeEx("FPS", kSectionFlags)) {
    Spacer(10.0f);
    ImGui::Text("Frametime       : %.5f", frameTime);
    ImGui::Text("Min Frametime   : %.5f", minFrameTime);
    ImGui::Text("Max Frametime   : %.5f", maxFrameTime);
    Spacer(10.0f);
    ImGui::Text("FPS             : %.1f", Ratio(1.0f, frameTime));
    // The extremes swap roles: the longest frame gives the lowest rate, so 0.020 s reads as 50.
    ImGui::Text("Min FPS         : %.1f", Ratio(1.0f, maxFrameTime));
    ImGui::Text("Max FPS         : %.1f", Ratio(1.0f, minFrameTime));
    Spacer(10.0f);
    const float fixedStep = engine != nullptr ? engine->fixedDeltaTime * engine->timeScale : 0.0f;
    ImGui::Text("Fixed Frametime : %.5f", fixedStep);
    ImGui::Text("SPS             : %.1f", engine != nullptr ? engine->stepsPerSecond : 0.0f);
    Spacer(10.0f);
  }

  if (ImGui::TreeNodeEx("Histogram", kSectionFlags)) {
    Spacer(10.0f);
    DrawHistogram();
    Spacer(10.0f);
  }

  if (ImGui::TreeNodeEx("Line Graph", kSectionFlags)) {
    for (std::size_t i = 0; i < SystemCount(); ++i) {
      const Zolt::SystemProfileEntry& entry = (*systems)[i];
      Spacer(10.0f);
      ImGui::Text("%-10s: %.2fms", entry.name.c_str(), entry.time * 1000.0f);
      // Every plot is labelled "##LineGraph"; the index keeps their hover states apart.
      ImGui::PushID(static_cast<int>(i));
      // ringIndex is the next slot to overwrite and so the oldest sample. Passed as the offset, 10
      // plots slots 10 to 63 and then 0 to 9, with the newest at the right.
      ImGui::PlotLines("##LineGraph", rings[i].data(), static_cast<int>(kRingSize), static_cast<int>(ringIndex),
                       nullptr, 0.0f, 100.0f, ImVec2(0.0f, 80.0f));
      ImGui::PopID();
      Spacer(20.0f);
    }
    Spacer(10.0f);
  }

  ImGui::PopItemWidth();
}

void ImProfiler::DrawHistogram() {
  const std::size_t count = SystemCount();
  const u32 latest = LatestSlot();
  // Before the first sample this reads slot 63, which still holds 0.
  for (std::size_t i = 0; i < count; ++i) histogramValues[i] = rings[i][latest];
  ImGui::PlotHistogram("##Histogram", histogramValues.data(), static_cast<int>(count), 0, nullptr, 0.0f, 100.0f,
                       ImVec2(0.0f, 80.0f));

  if (count > 0) {
    // The item rectangle is that of the last item drawn, so this must directly follow the plot.
    const float barWidth = ImGui::GetItemRectSize().x / static_cast<float>(count);
    for (std::size_t i = 0; i < count; ++i) {
      // Each index starts at the middle of its share of the width: with 4 systems over 400 pixels,
      // at 50, 150, 250 and 350.
      ImGui::SetCursorPosX(static_cast<float>(i + 1) * barWidth - barWidth / 2.0f);
      ImGui::Text("%d", static_cast<int>(i));
      ImGui::SameLine();
    }
  }
  Spacer(30.0f);

  const float width = ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x;
  const float dtColumn = width * 5.0f / 8.0f;
  const float shareColumn = width * 7.0f / 8.0f;
  ImGui::TextUnformatted("System");
  ImGui::SameLine(dtColumn);
  ImGui::TextUnformatted("DT (ms)");
  ImGui::SameLine(shareColumn);
  ImGui::Text("%%");
  // The table divides the current time by the current delta, so its shares can differ from the
  // bars, which show the last sample.
  const float delta = FrameDelta();
  for (std::size_t j = 0; j < count; ++j) {
    const Zolt::SystemProfileEntry& entry = (*systems)[j];
    ImGui::Text("%2d: %-s", static_cast<int>(j), entry.name.c_str());
    ImGui::SameLine(dtColumn);
    ImGui::Text("%-.2f", entry.time * 1000.0f);
    ImGui::SameLine(shareColumn);
    ImGui::Text("%-.2f", Ratio(entry.time, delta) * 100.0f);
  }
}

}  // namespace Quor::Editor
