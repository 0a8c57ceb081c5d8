// The "Controller" tool bar.
#include "editor/ImController.h"

#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/EditorSystem.h"
#include "editor/GizmoOptions.h"
#include "editor/Icons.h"
#include "editor/ItemProbe.h"
#include "editor/Widgets.h"
#include "graphics/DebugDrawEvents.h"
#include "scene/PlayEvents.h"
#include "scene/SceneManager.h"

namespace Quor::Editor {

namespace {

struct Tool {
  const char* glyph;
  const char* tooltip;
};
// The row number is the gizmo option itself: DrawGizmoTools publishes it and tests the same bit of
// `tools`, so the rows must keep the order of options 0 to 4.
constexpr Tool kTools[5] = {{Icons::MousePointer, "Select"},
                            {Icons::ArrowsAlt, "Translate"},
                            {Icons::Sync, "Rotate"},
                            {Icons::ExpandArrowsAlt, "Scale"},
                            {Icons::VectorSquare, "Bounds"}};
const ImVec2 kPlayButton{30.0f, 25.0f};

// A button drawn highlighted or not, recorded for the item probe as "Controller/" + `probe`
// (`probe` is also its ImGui identifier scope); true when clicked.
bool ToolButton(const char* label, const char* probe, bool highlighted, ImVec2 size = ImVec2(0.0f, 0.0f)) {
  if (highlighted) {
    ImGui::PushStyleColor(ImGuiCol_Button, ImController::Highlight());
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImController::Highlight());
  }
  ImGui::PushID(probe);
  const bool clicked = ImGui::Button(label, size);
  ImGui::PopID();
  if (highlighted) ImGui::PopStyleColor(2);
  ItemProbe::Record(std::string("Controller/") + probe);
  return clicked;
}

// Each event type gets its own instantiation, a plain function that the pop-up can be handed with
// a switch; the event must be constructible from one bool in braces.
template <typename Event>
void PublishToggle(bool value) {
  Core::Event::Publish(Event{value});
}

}  // namespace

ImController::ImController(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("Controller");
  open = true;
  closable = false;
  flags = kFlagsC;
  // Subscribed before the Select event below goes out, so this window is among its listeners; the
  // fields are set by hand as well and agree with that event.
  m_Subscriptions.Add<ChangeGizmoOptionEvent>(&ImController::OnChangeGizmoOption, this);
  tools.reset();
  tools.set(0);
  snap = false;
  Core::Event::Publish(ChangeGizmoOptionEvent{ChangeGizmoOptionEvent::kSelect});
  DrawDebugOptions();
}

ImController::~ImController() {
  // The subscription passes this window as its context, so it must end before the window does.
  m_Subscriptions.Clear();
  debugOptions.Clear();
}

void ImController::DrawDebugOptions() {
  debugOptions.name = "DebugOptions";
  // Emptying first keeps a second call from listing the toggles twice.
  debugOptions.Clear();
  debugOptions.AddToggle("Any debug draw?", true, &PublishToggle<ToggleDebugDraw_DrawDebug>);
  debugOptions.AddToggle("Grid", true, &PublishToggle<ToggleDebugDraw_DrawGrid>);
  debugOptions.AddToggle("Selected only", true, &PublishToggle<ToggleDebugDraw_DrawSelectedOnly>);
  debugOptions.AddToggle("Colliders", true, &PublishToggle<ToggleDebugDraw_DrawColliders>);
  debugOptions.AddToggle("BV", false, &PublishToggle<ToggleDebugDraw_DrawBV>);
  debugOptions.AddToggle("Gizmo", true, &PublishToggle<ToggleDebugDraw_DrawGizmo>);
  debugOptions.AddToggle("BroadPhase", false, &PublishToggle<ToggleDebugDraw_DrawBroadPhase>);
}

// The buttons only publish; the highlights change here, when the event comes back. Option 3 clears
// the set and sets bit 3 (Scale), while the snap and mode options flip a flag, so publishing one
// of them twice restores the old state.
bool ImController::OnChangeGizmoOption(void* context, ChangeGizmoOptionEvent event) {
  auto* self = static_cast<ImController*>(context);
  const i32 v = event.option;
  if (v >= ChangeGizmoOptionEvent::kSelect && v <= ChangeGizmoOptionEvent::kBounds) {
    self->tools.reset();
    self->tools.set(static_cast<std::size_t>(v));
  } else if (v == ChangeGizmoOptionEvent::kToggleSnap) {
    self->snap = !self->snap;
  } else if (v == ChangeGizmoOptionEvent::kToggleMode) {
    self->globalMode = !self->globalMode;
  }
  return false;
}

bool ImController::Playing() const {
  // Without an owner or a scene manager the tool bar reads as stopped.
  const SceneManager* scenes = owner != nullptr ? owner->Link().scenes : nullptr;
  return scenes != nullptr && scenes->playing;
}

bool ImController::Paused() const {
  const SceneManager* scenes = owner != nullptr ? owner->Link().scenes : nullptr;
  return scenes != nullptr && scenes->paused;
}

void ImController::Draw() {
  // Taken before anything is drawn, since the available height shrinks as the cursor moves down;
  // the Debug button reuses it. A region 40 high gives 15.
  const float y = ImGui::GetContentRegionAvail().y * 0.5f - 5.0f;
  ImGui::SetCursorPosY(y);
  DrawGizmoTools();
  ImGui::SameLine();
  DrawPlayControls();
  ImGui::SameLine();
  ImGui::SetCursorPosY(y);
  ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x - 50.0f);
  ImGui::Button("Debug");
  ItemProbe::Record("Controller/Debug");
  debugOptions.DrawItemContext(0);
}

void ImController::DrawGizmoTools() {
  ImGui::Indent(ImGui::GetStyle().IndentSpacing);
  // No spacing and no rounding make the buttons touch like one strip; the PopStyleVar(2) at the
  // end undoes both.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.0f);
  for (int i = 0; i < 5; ++i) {
    if (ToolButton(kTools[i].glyph, kTools[i].tooltip, tools.test(static_cast<std::size_t>(i)))) {
      Core::Event::Publish(ChangeGizmoOptionEvent{i});
    }
    ShowHoverTooltip(kTools[i].tooltip);
    ImGui::SameLine();
  }
  if (ToolButton(Icons::Adjust, "Snap", snap)) Core::Event::Publish(ChangeGizmoOptionEvent{ChangeGizmoOptionEvent::kToggleSnap});
  ShowHoverTooltip("Snap");
  ImGui::SameLine();
  ImGui::Dummy(ImVec2(10.0f, 0.0f));
  ImGui::SameLine();
  // The highlighted button names the current mode; the other switches to it.
  if (ToolButton("GLOBAL", "GLOBAL", globalMode) && !globalMode) {
    // The event flips the mode instead of naming one, so it goes out only while LOCAL is on; a
    // click on the lit button would otherwise switch away from it.
    Core::Event::Publish(ChangeGizmoOptionEvent{ChangeGizmoOptionEvent::kToggleMode});
  }
  ShowHoverTooltip("Mode");
  ImGui::SameLine();
  if (ToolButton("LOCAL", "LOCAL", !globalMode) && globalMode) {
    Core::Event::Publish(ChangeGizmoOptionEvent{ChangeGizmoOptionEvent::kToggleMode});
  }
  ShowHoverTooltip("Mode");
  ImGui::PopStyleVar(2);
}

void ImController::DrawPlayControls() {
  // 45 is half of the three 30-wide buttons, which centres the group: a content edge at 1000 puts
  // the first one at 455.
  ImGui::SetCursorPosX(ImGui::GetWindowContentRegionMax().x * 0.5f - 45.0f);
  // Read once, so the pushes and pops of the disabled style stay paired even if publishing below
  // changes the play state at once.
  const bool playing = Playing();
  if (ToolButton(playing ? Icons::Stop : Icons::Play, "Play", playing, kPlayButton)) {
    if (playing) {
      Core::Event::Publish(StopScene{});
    } else {
      Core::Event::Publish(PlayScene{});
    }
  }
  ShowHoverTooltip("Play");
  ImGui::SameLine();
  if (!playing) {
    ImGui::PushItemFlag(ImGuiItemFlags_Disabled, true);
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * 0.5f);
  }
  const bool paused = Paused();
  if (ToolButton(Icons::Pause, "Pause", playing && paused, kPlayButton) && playing) {
    Core::Event::Publish(PauseScene{!paused});
  }
  ShowHoverTooltip("Pause");
  ImGui::SameLine();
  if (ToolButton(Icons::StepForward, "Step to next frame", false, kPlayButton) && playing) {
    // The pause leaves the requested step as the one advance of the scene; pressed while the scene
    // runs freely, the button therefore also halts it.
    Core::Event::Publish(PauseScene{true});
    if (SceneManager* scenes = owner != nullptr ? owner->Link().scenes : nullptr) scenes->stepRequest = true;
  }
  ShowHoverTooltip("Step to next frame");
  if (!playing) {
    ImGui::PopStyleVar();
    ImGui::PopItemFlag();
  }
}

}  // namespace Quor::Editor
