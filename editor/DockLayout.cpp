// The dock-like layout: region geometry, splitters, tab strips, placement and its ini entry.
#include "editor/DockLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <imgui_internal.h>

#include "core/UserFile.h"
#include "editor/ImWindow.h"
#include "editor/ItemProbe.h"

namespace Quor::Editor {

namespace {

// Indexed by the region's value and also written to the ini file: after renaming an entry, lines
// saved under the old name are no longer recognised.
constexpr const char* kRegionNames[kDockRegionCount] = {"ToolBar", "Left", "Centre", "Right", "Bottom"};

// The editor windows' regions and each region's first selected tab.
struct DefaultDock {
  const char* title;
  DockRegion region;
};
// Titles are compared with ImWindow::Name() character by character, so a renamed window needs its
// row changed too or it is no longer docked by default.
constexpr DefaultDock kDefaultDocks[] = {
    {"Controller", DockRegion::ToolBar},     {"Hierarchy", DockRegion::Left},
    {"Game", DockRegion::Centre},            {"Viewport", DockRegion::Centre},
    {"AI Behavior Tree", DockRegion::Centre}, {"Animator", DockRegion::Centre},
    {"Inspector", DockRegion::Right},        {"Settings", DockRegion::Right},
    {"FileSystem", DockRegion::Bottom},      {"Output", DockRegion::Bottom},
    {"Profiler", DockRegion::Bottom},
};
constexpr const char* kDefaultSelected[kDockRegionCount] = {"Controller", "Hierarchy", "Viewport", "Inspector",
                                                            "FileSystem"};
// Left and right are shares of the whole width, bottom is a share of the height below the tool
// bar. At a width of 1000 the left region gets 180 and the right one 240.
constexpr float kDefaultLeft = 0.18f;
constexpr float kDefaultRight = 0.24f;
constexpr float kDefaultBottom = 0.28f;
// The range a splitter fraction read from the file may have.
constexpr float kMinFraction = 0.02f;
constexpr float kMaxFraction = 0.9f;

u32 Index(DockRegion region) { return static_cast<u32>(region); }

// `v` within [low, high]; when the range is empty, its upper end, but never below 0.
float ClampSize(float v, float low, float high) {
  // std::clamp requires low <= high, which a small host window breaks: a range of 80 to 50 gives
  // 50, and one of 80 to -10 gives 0.
  if (high < low) return std::max(0.0f, high);
  return std::clamp(v, low, high);
}

// The result is a view into the caller's text. A carriage return is dropped at the end only, where
// a line with a CRLF ending leaves it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The "imgui.ini" entry's callbacks; the handler's user data is the layout.
void* ReadOpen(ImGuiContext*, ImGuiSettingsHandler* handler, const char* name) {
  if (std::strcmp(name, "Layout") == 0) return handler->UserData;
  Core::NoteNotTaken("the layout entry \"{0}\" is not one the editor knows", name);
  // With a null entry ImGui skips the lines that follow, up to the next header.
  return nullptr;
}
void ReadLine(ImGuiContext*, ImGuiSettingsHandler*, void* entry, const char* line) {
  static_cast<DockLayout*>(entry)->ReadSetting(line);
}
void WriteAll(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* out) {
  static_cast<const DockLayout*>(handler->UserData)->WriteSettings(*out);
}

}  // namespace

const char* DockRegionName(DockRegion region) {
  const u32 i = Index(region);
  return i < kDockRegionCount ? kRegionNames[i] : "";
}

bool DockRegionFromName(std::string_view name, DockRegion* region) {
  for (u32 i = 0; i < kDockRegionCount; ++i) {
    if (name == kRegionNames[i]) {
      *region = static_cast<DockRegion>(i);
      return true;
    }
  }
  return false;
}

DockLayout::DockLayout() { ResetToDefaults(); }

// Tracked windows and a pending focus request stay; only the placement, the selected tabs and the
// sizes go back.
void DockLayout::ResetToDefaults() {
  m_Regions.clear();
  for (const DefaultDock& d : kDefaultDocks) m_Regions[d.title] = d.region;
  for (u32 i = 0; i < kDockRegionCount; ++i) m_Selected[i] = kDefaultSelected[i];
  leftFraction = kDefaultLeft;
  rightFraction = kDefaultRight;
  bottomFraction = kDefaultBottom;
  // Counts only titles that ReadSetting adds, so the default windows do not use up the limit.
  m_RememberedWindows = 0;
}

float DockLayout::ToolBarHeight() {
  // One row of widgets with the window padding above and below it: a frame height of 19 and a
  // vertical padding of 8 give 19 + 16 + 4 = 39.
  return ImGui::GetFrameHeight() + ImGui::GetStyle().WindowPadding.y * 2.0f + 4.0f;
}

float DockLayout::TabStripHeight() { return ImGui::GetFrameHeight(); }

ImWindow* DockLayout::Tracked(std::string_view title) const {
  for (ImWindow* w : m_Windows) {
    if (title == w->Name()) return w;
  }
  return nullptr;
}

void DockLayout::Track(ImWindow* window) {
  if (window == nullptr) return;
  // The order of first tracking is the order of the tabs, and it also decides which open window
  // takes over when a region loses its selected one.
  if (std::find(m_Windows.begin(), m_Windows.end(), window) == m_Windows.end()) m_Windows.push_back(window);
}

void DockLayout::Forget(const ImWindow* window) {
  // The list holds plain pointers that Draw reads, so a window has to be forgotten before it is
  // destroyed. Its entry in `m_Regions` stays, and a later window of the same title docks in the
  // same place.
  m_Windows.erase(std::remove(m_Windows.begin(), m_Windows.end(), window), m_Windows.end());
}

bool DockLayout::RegionOf(std::string_view title, DockRegion* region) const {
  const auto found = m_Regions.find(title);
  if (found == m_Regions.end()) return false;
  if (region != nullptr) *region = found->second;
  return true;
}

void DockLayout::SetRegion(std::string_view title, DockRegion region) {
  // An index beyond the last region would reach past the end of `m_Selected` in the lines below.
  if (title.empty() || Index(region) >= kDockRegionCount) return;
  m_Regions[std::string(title)] = region;
  // The region the window leaves may still name it as selected; EnsureSelected notices the
  // mismatch and picks another one.
  m_Selected[Index(region)] = std::string(title);
  if (ImGui::GetCurrentContext() != nullptr) ImGui::MarkIniSettingsDirty();
}

void DockLayout::Focus(std::string_view title) {
  // The request stays pending until Place shows that window. Selecting its tab here is what makes
  // a docked window visible, so that Place can grant the focus.
  m_FocusRequest = std::string(title);
  DockRegion region = DockRegion::Centre;
  if (RegionOf(title, &region)) m_Selected[Index(region)] = m_FocusRequest;
}

// Returns the title to show in `region`, or an empty view when no tracked window there is open.
// The view points into `m_Selected` or a window's name, so a caller that goes on to change the
// selection has to copy it.
std::string_view DockLayout::EnsureSelected(DockRegion region) {
  std::string& selected = m_Selected[Index(region)];
  const ImWindow* shown = selected.empty() ? nullptr : Tracked(selected);
  DockRegion own = region;
  if (shown != nullptr && shown->open && RegionOf(selected, &own) && own == region) return selected;
  // The selected window is closed or moved: the first open one of the region takes over. One that
  // was never begun keeps its claim (it wins once it is), and meanwhile the first open one shows.
  const bool keepClaim = shown == nullptr && !selected.empty() && RegionOf(selected, &own) && own == region;
  // Say the file selects "Viewport", which has not been begun, while "Game" is open: "Game" is
  // returned but not stored, and "Viewport" takes the region once it is tracked and open.
  for (const ImWindow* w : m_Windows) {
    if (w->open && RegionOf(w->Name(), &own) && own == region) {
      if (keepClaim) return w->Name();
      selected = w->Name();
      return selected;
    }
  }
  if (!keepClaim) selected.clear();
  return std::string_view();
}

// Uses the rectangles stored by the latest Draw, so a moved splitter reaches the windows only
// after Draw has run again.
void DockLayout::ContentRect(DockRegion region, ImVec2* position, ImVec2* size) const {
  const ImVec2 min = m_Min[Index(region)];
  const ImVec2 max = m_Max[Index(region)];
  // The tool bar has no tabs. Elsewhere the strip is capped at the region's height, so the content
  // never starts below the region's lower edge.
  const float strip = region == DockRegion::ToolBar ? 0.0f : std::min(TabStripHeight(), max.y - min.y);
  *position = ImVec2(min.x, min.y + strip);
  *size = ImVec2(std::max(0.0f, max.x - min.x), std::max(0.0f, max.y - min.y - strip));
}

DockLayout::Placement DockLayout::Place(ImWindow& window) {
  Placement p;
  DockRegion region = DockRegion::Centre;
  const bool focusThis = !m_FocusRequest.empty() && m_FocusRequest == window.Name();
  if (!RegionOf(window.Name(), &region)) {
    // A window without a region can still be focused. While it is closed the request is kept, and
    // it is granted once the window opens.
    if (focusThis && window.open) {
      p.focus = true;
      m_FocusRequest.clear();
    }
    return p;
  }
  // Closed windows are tracked as well: that is how EnsureSelected tells a closed window, which
  // loses its claim to the region, from one not yet begun, which keeps it. It has to happen before
  // the call below, which only finds tracked windows.
  Track(&window);
  p.docked = true;
  if (!window.open) return p;
  p.visible = EnsureSelected(region) == window.Name();
  if (!p.visible) return p;
  ContentRect(region, &p.position, &p.size);
  // Reached only by the visible window, so a request for a hidden tab is not used up.
  if (focusThis) {
    p.focus = true;
    m_FocusRequest.clear();
  }
  return p;
}

// Stores the region rectangles first, then lets the splitters change the fractions, then draws the
// tabs. A drag therefore shows in the rectangles at the next Draw.
void DockLayout::Draw(ImVec2 areaPosition, ImVec2 areaSize) {
  const float gap = kSplitterWidth;
  const float x0 = areaPosition.x;
  const float y0 = areaPosition.y;
  const float w = std::max(0.0f, areaSize.x);
  const float h = std::max(0.0f, areaSize.y);

  bool toolBarShown = false;
  DockRegion own = DockRegion::Centre;
  // The tool bar takes height only while an open window is docked in it; otherwise the other
  // regions start at the top of the area, without a gap.
  for (const ImWindow* win : m_Windows) {
    if (win->open && RegionOf(win->Name(), &own) && own == DockRegion::ToolBar) toolBarShown = true;
  }
  const float toolH = toolBarShown ? std::min(ToolBarHeight(), h) : 0.0f;
  m_Min[Index(DockRegion::ToolBar)] = ImVec2(x0, y0);
  m_Max[Index(DockRegion::ToolBar)] = ImVec2(x0 + w, y0 + toolH);

  const float mainY = y0 + toolH + (toolBarShown ? gap : 0.0f);
  const float mainH = std::max(0.0f, y0 + h - mainY);
  // The upper limit leaves the regions above at least kMinRegionSize and room for the splitter.
  const float bottomH = ClampSize(bottomFraction * mainH, kMinRegionSize, mainH - kMinRegionSize - gap);
  const float upperH = std::max(0.0f, mainH - bottomH - gap);
  // The left region is sized first and leaves the minimum width for both the centre and the right
  // one. The right region is then limited by the actual left width, and the centre takes what
  // remains: at a width of 1000 with 180 and 240, that is 580 less the two gaps.
  const float leftW = ClampSize(leftFraction * w, kMinRegionSize, w - 2.0f * kMinRegionSize - 2.0f * gap);
  const float rightW =
      ClampSize(rightFraction * w, kMinRegionSize, w - leftW - kMinRegionSize - 2.0f * gap);
  const float centreW = std::max(0.0f, w - leftW - rightW - 2.0f * gap);

  const float upperBottom = mainY + upperH;
  m_Min[Index(DockRegion::Left)] = ImVec2(x0, mainY);
  m_Max[Index(DockRegion::Left)] = ImVec2(x0 + leftW, upperBottom);
  m_Min[Index(DockRegion::Centre)] = ImVec2(x0 + leftW + gap, mainY);
  m_Max[Index(DockRegion::Centre)] = ImVec2(x0 + leftW + gap + centreW, upperBottom);
  m_Min[Index(DockRegion::Right)] = ImVec2(x0 + w - rightW, mainY);
  m_Max[Index(DockRegion::Right)] = ImVec2(x0 + w, upperBottom);
  m_Min[Index(DockRegion::Bottom)] = ImVec2(x0, upperBottom + gap);
  m_Max[Index(DockRegion::Bottom)] = ImVec2(x0 + w, upperBottom + gap + bottomH);

  // The splitter limits below divide by both values. The rectangles are already stored, so
  // ContentRect still gives a result.
  if (w <= 0.0f || mainH <= 0.0f) return;
  ImGui::PushID("MyDockSpace");  // the dock space's identifier inside the host window
  const float fixedW = 2.0f * gap;
  // The upper limit is what the right region, both splitters and a centre of minimum width leave
  // over.
  DrawSplitter("##SplitLeft", ImVec2(x0 + leftW, mainY), ImVec2(x0 + leftW + gap, upperBottom), true, w,
               &leftFraction, kMinRegionSize / w, 1.0f - rightFraction - (kMinRegionSize + fixedW) / w);
  // Dragging the right splitter to the right makes the right region narrower.
  float rightEdge = 1.0f - rightFraction;
  // The splitter works on the position of the right region's left edge. At a width of 1000 and a
  // fraction of 0.24 the edge is at 0.76; a drag of 50 to the right makes it 0.81, and the
  // fraction becomes 0.19.
  DrawSplitter("##SplitRight", ImVec2(x0 + w - rightW - gap, mainY), ImVec2(x0 + w - rightW, upperBottom), true,
               w, &rightEdge, leftFraction + (kMinRegionSize + fixedW) / w, 1.0f - kMinRegionSize / w);
  rightFraction = 1.0f - rightEdge;
  float upperFraction = 1.0f - bottomFraction;
  // Turned round in the same way: the splitter moves the share of the upper regions, 0.72 for a
  // bottom fraction of 0.28, so dragging down makes the bottom region lower.
  DrawSplitter("##SplitBottom", ImVec2(x0, upperBottom), ImVec2(x0 + w, upperBottom + gap), false, mainH,
               &upperFraction, kMinRegionSize / mainH, 1.0f - (kMinRegionSize + gap) / mainH);
  bottomFraction = 1.0f - upperFraction;
  for (const DockRegion region : {DockRegion::Left, DockRegion::Centre, DockRegion::Right, DockRegion::Bottom}) {
    DrawTabStrip(region);
  }
  ImGui::PopID();
}

void DockLayout::DrawSplitter(const char* id, ImVec2 min, ImVec2 max, bool vertical, float extent,
                              float* fraction, float low, float high) {
  // ImGui's InvisibleButton does not accept an empty size, and `extent` is a divisor below.
  if (max.x - min.x < 1.0f || max.y - min.y < 1.0f || extent <= 0.0f) return;
  ImGui::SetCursorScreenPos(min);
  ImGui::InvisibleButton(id, ImVec2(max.x - min.x, max.y - min.y));
  if (ImGui::IsItemHovered() || ImGui::IsItemActive()) {
    ImGui::SetMouseCursor(vertical ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
  }
  // The item stays active while the button is held, so a fast drag goes on even when the mouse has
  // left the narrow strip.
  if (ImGui::IsItemActive()) {
    const ImVec2 delta = ImGui::GetIO().MouseDelta;
    // The pixels moved in this frame as a share of the extent: 20 of 1000 add 0.02.
    const float moved = (vertical ? delta.x : delta.y) / extent;
    if (moved != 0.0f) {
      *fraction = high < low ? low : std::clamp(*fraction + moved, low, high);
      ImGui::MarkIniSettingsDirty();
    }
  }
}

void DockLayout::DrawTabStrip(DockRegion region) {
  const ImVec2 min = m_Min[Index(region)];
  const ImVec2 max = m_Max[Index(region)];
  const float stripH = std::min(TabStripHeight(), max.y - min.y);
  // Leaves before the clip rectangle and the id are pushed, so the pops at the end stay balanced.
  if (stripH < 1.0f || max.x - min.x < 1.0f) return;
  // Copied, because a click or a menu choice in the loop may change the string the returned view
  // points into.
  const std::string selected(EnsureSelected(region));
  ImGuiWindow* host = ImGui::GetCurrentWindow();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImGuiStyle& style = ImGui::GetStyle();
  draw->PushClipRect(min, ImVec2(max.x, min.y + stripH), true);
  ImGui::PushID(static_cast<int>(Index(region)));
  float x = min.x;
  DockRegion own = region;
  // A copy: the right-click menu may move a window and so change the list's regions.
  const std::vector<ImWindow*> windows = m_Windows;
  for (ImWindow* win : windows) {
    if (!win->open || !RegionOf(win->Name(), &own) || own != region) continue;
    // Tabs share the labels "##tab" and "##close"; the window's name on the id stack keeps their
    // ids apart.
    ImGui::PushID(win->Name());
    const bool isSelected = selected == win->Name();
    const bool unsaved = (win->flags & ImGuiWindowFlags_UnsavedDocument) != 0;
    const float pad = style.FramePadding.x;
    const float textW = ImGui::CalcTextSize(win->Name(), nullptr, true).x;
    const float markW = unsaved ? ImGui::GetFontSize() * 0.6f : 0.0f;
    const float closeW = win->closable ? ImGui::GetFontSize() + style.ItemInnerSpacing.x : 0.0f;
    // `tab` is the part that reacts to clicks and `whole` the part that is painted, which adds the
    // close button. A padding of 4 and a text of 50 without a mark give a tab 58 wide.
    const ImRect tab(ImVec2(x, min.y), ImVec2(x + pad + textW + markW + pad, min.y + stripH));
    const ImRect whole(tab.Min, ImVec2(tab.Max.x + closeW, tab.Max.y));
    const ImGuiID id = ImGui::GetID("##tab");
    bool hovered = false;
    bool held = false;
    bool pressed = false;
    // ItemAdd is false when the tab is clipped away, and it then takes no input. No ItemSize is
    // called: the position comes from `x`, not from the layout cursor.
    if (ImGui::ItemAdd(tab, id)) {
      pressed = ImGui::ButtonBehavior(tab, id, &hovered, &held, ImGuiButtonFlags_PressedOnClick);
    }
    if (ItemProbe::Enabled()) ItemProbe::RecordRect(std::string("tab:") + win->Name(), tab.Min, tab.Max);
    const ImU32 colour = ImGui::GetColorU32(isSelected ? ImGuiCol_TabActive : hovered ? ImGuiCol_TabHovered : ImGuiCol_Tab);
    draw->AddRectFilled(whole.Min, whole.Max, colour, style.TabRounding, ImDrawFlags_RoundCornersTop);
    if (style.TabBorderSize > 0.0f) {
      draw->AddRect(whole.Min, whole.Max, ImGui::GetColorU32(ImGuiCol_Border), style.TabRounding,
                    ImDrawFlags_RoundCornersTop, style.TabBorderSize);
    }
    // Like the width measured above, the drawn text ends before a "##" in the name.
    draw->AddText(ImVec2(tab.Min.x + pad, tab.Min.y + style.FramePadding.y), ImGui::GetColorU32(ImGuiCol_Text),
                  win->Name(), ImGui::FindRenderedTextEnd(win->Name()));
    if (unsaved) {
      const float r = ImGui::GetFontSize() * 0.18f;
      draw->AddCircleFilled(ImVec2(tab.Min.x + pad + textW + markW * 0.55f, tab.GetCenter().y), r,
                            ImGui::GetColorU32(ImGuiCol_Text));
    }
    // The selection changes on mouse down. The highlight follows at the next Draw, since
    // `selected` is a copy, and the focus request is picked up by the next Place of this window.
    if (pressed) {
      m_Selected[Index(region)] = win->Name();
      m_FocusRequest = win->Name();
      ImGui::MarkIniSettingsDirty();
    }
    // The popup belongs to the last item submitted, which is the tab here; after the close button
    // it would belong to that instead.
    if (ImGui::BeginPopupContextItem("##DockMove")) {
      ImGui::TextDisabled("Move to");
      // Starts at Left, so the menu does not offer the tool bar as a target.
      for (u32 r = Index(DockRegion::Left); r < kDockRegionCount; ++r) {
        if (r == Index(region)) continue;
        if (ImGui::MenuItem(kRegionNames[r])) SetRegion(win->Name(), static_cast<DockRegion>(r));
      }
      ImGui::EndPopup();
    }
    if (win->closable) {
      const ImVec2 at(tab.Max.x, tab.Min.y + (stripH - ImGui::GetFontSize()) * 0.5f);
      // Only the flag is cleared: the window stays tracked, and EnsureSelected chooses another tab
      // the next time it is asked.
      if (ImGui::CloseButton(ImGui::GetID("##close"), at)) win->open = false;
      if (ItemProbe::Enabled()) ItemProbe::Record(std::string("close:") + win->Name());
    }
    x = whole.Max.x + 1.0f;
    ImGui::PopID();
  }
  ImGui::PopID();
  draw->PopClipRect();
  (void)host;
}

// The handler keeps a plain pointer to this layout, which must therefore stay at its address for
// as long as the context uses it. ImGui loads the ini file in its first NewFrame, so the handler
// has to be installed before that for the saved layout to be read.
void DockLayout::InstallSettingsHandler() {
  ImGuiContext* context = ImGui::GetCurrentContext();
  // A second call adds nothing, and the handler stays bound to the layout that installed it first.
  if (context == nullptr || ImGui::FindSettingsHandler("QuorDock") != nullptr) return;
  ImGuiSettingsHandler handler;
  handler.TypeName = "QuorDock";
  // ImGui looks handlers up by this hash, so it has to be made from the same text as TypeName.
  handler.TypeHash = ImHashStr("QuorDock");
  handler.ReadOpenFn = &ReadOpen;
  handler.ReadLineFn = &ReadLine;
  handler.WriteAllFn = &WriteAll;
  handler.UserData = this;
  context->SettingsHandlers.push_back(handler);
}

// Each line changes one setting and leaves the others as they are, so whatever the file does not
// name keeps its present value.
void DockLayout::ReadSetting(std::string_view line) {
  line = Trim(line);
  if (line.empty()) return;
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    Core::NoteNotTaken("the layout line \"{0}\" has no value", line);
    return;
  }
  const std::string_view key = Trim(line.substr(0, eq));
  const std::string_view value = Trim(line.substr(eq + 1));
  float* fraction = key == "Left" ? &leftFraction : key == "Right" ? &rightFraction : key == "Bottom" ? &bottomFraction : nullptr;
  if (fraction != nullptr) {
    // strtof needs a terminated string, which a view into the line does not promise.
    const std::string text(value);
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // The whole text has to be a finite number: "0.25px" stops at the "p" and is refused, as is
    // "nan".
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) {
      Core::NoteNotTaken("the layout value \"{0}\" of {1} is not a number", value, key);
      return;
    }
    // Only noted here; a value of 0.95 is still taken, as 0.9.
    if (v < kMinFraction || v > kMaxFraction) {
      Core::NoteNotTaken("the layout value {0} of {1} lies outside [{2}, {3}]; clamped", v, key, kMinFraction,
                         kMaxFraction);
    }
    *fraction = std::clamp(v, kMinFraction, kMaxFraction);
    return;
  }
  if (key == "Window" || key == "Selected") {
    // Split at the first comma, so a title may contain commas itself: "Left,A,B" is the region
    // Left and the title "A,B".
    const std::size_t comma = value.find(',');
    DockRegion region = DockRegion::Centre;
    const std::string_view title = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    if (comma == std::string_view::npos || !DockRegionFromName(value.substr(0, comma), &region) ||
        title.empty() || title.size() > ImWindow::kMaxNameBytes) {
      Core::NoteNotTaken("the layout line \"{0}\" names no region and window title", line);
      return;
    }
    // Whether the window is docked in that region is not checked here; EnsureSelected does that
    // when the region is shown, so the order of the lines does not matter.
    if (key == "Selected") {
      m_Selected[Index(region)] = std::string(title);
      return;
    }
    // The limit stops a file from growing the map without bound. A title already in the map is
    // still moved to its new region when the limit is reached.
    if (m_Regions.find(title) == m_Regions.end() && m_RememberedWindows >= kMaxRememberedWindows) {
      Core::NoteNotTaken("the layout names more than {0} windows; \"{1}\" is skipped", kMaxRememberedWindows, title);
      return;
    }
    if (m_Regions.find(title) == m_Regions.end()) ++m_RememberedWindows;
    m_Regions[std::string(title)] = region;
    return;
  }
  Core::NoteNotTaken("the layout key \"{0}\" is not one the editor knows", key);
}

// Writes what ReadSetting reads, so a key or separator changed here has to change there too. A
// left fraction of 0.18 becomes "Left=0.1800".
void DockLayout::WriteSettings(ImGuiTextBuffer& out) const {
  out.appendf("[%s][%s]\n", "QuorDock", "Layout");
  out.appendf("Left=%.4f\n", static_cast<double>(leftFraction));
  out.appendf("Right=%.4f\n", static_cast<double>(rightFraction));
  out.appendf("Bottom=%.4f\n", static_cast<double>(bottomFraction));
  // Covers every title in the map, also windows not opened in this session, so their places
  // survive the rewriting of the file.
  for (const auto& [title, region] : m_Regions) out.appendf("Window=%s,%s\n", DockRegionName(region), title.c_str());
  for (u32 i = 0; i < kDockRegionCount; ++i) {
    // An empty selection is left out because ReadSetting refuses a line without a title.
    if (!m_Selected[i].empty()) out.appendf("Selected=%s,%s\n", kRegionNames[i], m_Selected[i].c_str());
  }
  out.append("\n");
}

}  // namespace Quor::Editor
