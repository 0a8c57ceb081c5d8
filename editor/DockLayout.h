// Quor::Editor::DockLayout: the editor's dock-like layout, in place of ImGui's docking (Debian's
// ImGui 1.86 has none). Inside the full-window host "DockSpace", below the menu bar, the work area
// is split into five fixed regions:
//
//   +---------------------------------------------+
//   | ToolBar (Controller)                        |
//   +---------+-----------------------+-----------+
//   | Left    | Centre                | Right     |
//   | (Hier-  | (Game, Viewport, AI   | (Inspec-  |
//   |  archy) |  Behavior Tree, ...)  |  tor, ...)|
//   +---------+-----------------------+-----------+
//   | Bottom (FileSystem, Output, Profiler)       |
//   +---------------------------------------------+
//
// The three inner borders are splitters the user drags; their places are kept as fractions of
// the work area. Every region but the tool bar has a strip of tabs, one per open window docked
// there: clicking a tab shows that window and gives it the keyboard focus, the close button of a
// closable window's tab closes it, the unsaved marker of a window with the unsaved-document flag
// shows on its tab, and a tab's right-click menu moves the window to another region. A window is
// placed by its title: the table below gives each editor window its region, and a title the
// layout does not know floats as an ordinary ImGui window. Focus(title) selects a window's tab
// and focuses it when it is next begun, as focusing a docked window does.
//
// The splitter places, each window's region and each region's selected tab are kept in
// "imgui.ini" under "[QuorDock][Layout]" beside ImGui's own entries. The file is outside input:
// fractions outside their range are clamped, unknown regions and keys are skipped, and at most
// kMaxRememberedWindows window lines are taken.
//
// Nothing overlaps on a first run: the regions tile the work area exactly, with the splitters in
// the gaps. Main thread only.
#pragma once
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "core/Types.h"

struct ImGuiTextBuffer;

namespace Quor::Editor {

class ImWindow;

enum class DockRegion : u8 { ToolBar, Left, Centre, Right, Bottom };
inline constexpr u32 kDockRegionCount = 5;

// "ToolBar", "Left", "Centre", "Right", "Bottom".
const char* DockRegionName(DockRegion region);
// The region of that name; false when there is none.
bool DockRegionFromName(std::string_view name, DockRegion* region);

class DockLayout {
public:
  // Width of the splitter gaps, in pixels.
  static constexpr float kSplitterWidth = 4.0f;
  // Smallest width or height a region is dragged to, in pixels.
  static constexpr float kMinRegionSize = 60.0f;
  // Most window lines "imgui.ini" gives the layout.
  static constexpr u32 kMaxRememberedWindows = 64;

  // Where a window goes this frame.
  struct Placement {
    bool docked = false;   // the layout places it (false: it floats)
    bool visible = false;  // docked and its tab is the region's selected one
    bool focus = false;    // give it the keyboard focus once begun
    ImVec2 position{0.0f, 0.0f};  // screen position of a visible docked window
    ImVec2 size{0.0f, 0.0f};      // its size
  };

  // The default table, splitter places and selected tabs.
  DockLayout();

  // Back to the defaults (the remembered windows are kept).
  void ResetToDefaults();

  // Lays the regions out over the work area (screen position and size) and draws the splitters
  // and the tab strips into the current window (the "DockSpace" host). Once per frame, before
  // the windows are begun.
  void Draw(ImVec2 areaPosition, ImVec2 areaSize);

  // Where `window` goes this frame (called by ImWindow::Begin); remembers the window for the tab
  // strips from now on.
  Placement Place(ImWindow& window);
  // Adds a window to the tab strips before its first Begin (the editor adds its table in order).
  void Track(ImWindow* window);
  // Forgets a window (its destructor calls this).
  void Forget(const ImWindow* window);

  // Selects the tab of the window titled `title` and gives it the focus when it is next begun;
  // a floating window is focused the same way.
  void Focus(std::string_view title);

  // The region a title is docked in; false for a floating window.
  bool RegionOf(std::string_view title, DockRegion* region) const;
  // Docks the window titled `title` in `region` (its tab becomes the region's selected one).
  void SetRegion(std::string_view title, DockRegion region);
  // The title of the region's selected tab ("" when none was chosen yet).
  const std::string& Selected(DockRegion region) const { return m_Selected[static_cast<u32>(region)]; }
  // The region's rectangle (tab strip included) as the last Draw laid it out.
  ImVec2 RegionMin(DockRegion region) const { return m_Min[static_cast<u32>(region)]; }
  ImVec2 RegionMax(DockRegion region) const { return m_Max[static_cast<u32>(region)]; }
  // Height of the tool bar region and of a tab strip, in pixels.
  static float ToolBarHeight();
  static float TabStripHeight();

  // The splitter places: the left and right regions' widths as fractions of the work area's
  // width, the bottom region's height as a fraction of the height below the tool bar.
  float leftFraction = 0.0f;
  float rightFraction = 0.0f;
  float bottomFraction = 0.0f;

  // Installs the "QuorDock" entry of "imgui.ini" in the current ImGui context (before the file
  // is read).
  void InstallSettingsHandler();
  // One line of the "[QuorDock][Layout]" entry.
  void ReadSetting(std::string_view line);
  // The "[QuorDock][Layout]" entry.
  void WriteSettings(ImGuiTextBuffer& out) const;

private:
  // The window tracked under `title`; null when none.
  ImWindow* Tracked(std::string_view title) const;
  // The title of the window the region shows: its selected tab, chosen again when the selected
  // window was closed or moved (the first open window of the region in tracking order). Empty
  // when the region shows none.
  std::string_view EnsureSelected(DockRegion region);
  // Draws one region's tab strip.
  void DrawTabStrip(DockRegion region);
  // A splitter over the gap [min, max]: dragging it moves `fraction` by the mouse movement along
  // `vertical` (x) or not (y) over `extent` pixels, within [low, high].
  void DrawSplitter(const char* id, ImVec2 min, ImVec2 max, bool vertical, float extent,
                    float* fraction, float low, float high);
  // The window's content rectangle in its region (below the tab strip).
  void ContentRect(DockRegion region, ImVec2* position, ImVec2* size) const;

  std::vector<ImWindow*> m_Windows;                   // tracked windows, in tracking order
  std::map<std::string, DockRegion, std::less<>> m_Regions;  // title -> region
  std::array<std::string, kDockRegionCount> m_Selected;      // each region's selected tab
  std::array<ImVec2, kDockRegionCount> m_Min{};              // each region's rectangle
  std::array<ImVec2, kDockRegionCount> m_Max{};
  std::string m_FocusRequest;                         // the title to focus when it is next begun
  u32 m_RememberedWindows = 0;                        // window lines taken from the file
};

}  // namespace Quor::Editor
