// The dock layout in headless frames with windows titled as the editor's: the regions tile the
// work area with nothing overlapping on a first run, a focus request by title selects the tab and
// focuses the window, splitters follow the mouse, a closable tab's button closes its window, a
// tab moves to another region, and "imgui.ini" keeps the layout across runs while a damaged file
// is taken in part and kept as a backup.
#include "editor/DockLayout.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "editor/EditorImGui.h"
#include "editor/ImWindow.h"
#include "editor/ItemProbe.h"
#include "tests/editor/support/EditorFrames.h"

namespace {

using namespace Quor::Editor;
using Quor::EditorImGui::Layout;

// Counts the calls it gets. draws goes up only in frames where the layout shows the window's tab,
// which lets the tests tell a selected tab from one that is merely present.
class TitledWindow final : public ImWindow {
public:
  TitledWindow(const char* title, bool closable_) : ImWindow(nullptr) {
    SetName(title);
    open = true;
    closable = closable_;
  }
  void Draw() override { ++draws; }
  void OnFocus() override { ++focused; }
  int draws = 0;
  int focused = 0;
};

// Read together with kClosable by index: entry 3, "Profiler", takes the flag at 3, which is true.
// A title added here needs its flag at the same place there.
constexpr const char* kTitles[] = {"Game", "Viewport", "Inspector", "Profiler", "Output", "FileSystem",
                                   "Hierarchy", "Controller", "AI Behavior Tree", "Animator", "Settings"};
constexpr bool kClosable[] = {false, false, false, true, true, false, false, false, true, true, true};

class DockLayoutTest : public EditorTest::HeadlessImGui {
protected:
  void SetUp() override {
    HeadlessImGui::SetUp();
    for (std::size_t i = 0; i < std::size(kTitles); ++i) {
      windows.push_back(std::make_unique<TitledWindow>(kTitles[i], kClosable[i]));
      // The layout is given a bare pointer, while the windows vector keeps the ownership.
      Layout().Track(windows.back().get());
    }
  }
  void TearDown() override {
    // The windows go first, while the ImGui layer they were tracked in is still up.
    windows.clear();
    HeadlessImGui::TearDown();
  }
  void Step() { Frame(DrawAll()); }
  std::function<void()> DrawAll() {
    // Updates every window, also those behind another tab. Whether Draw is called is decided
    // inside Update.
    return [this] {
      for (auto& w : windows) w->Update();
    };
  }
  TitledWindow& Window(const char* title) {
    for (auto& w : windows) {
      if (std::string(w->Name()) == title) return *w;
    }
    // The result is a reference, so an unknown title cannot be answered with null. The exception
    // fails the test and names the title.
    throw std::runtime_error(title);
  }
  std::vector<std::unique_ptr<TitledWindow>> windows;
};

bool Overlap(const ImRect& a, const ImRect& b) {
  // The comparisons are strict, so regions that only share an edge do not overlap: one from x 0 to
  // 320 and one from 320 to 1280 pass.
  return a.Min.x < b.Max.x && b.Min.x < a.Max.x && a.Min.y < b.Max.y && b.Min.y < a.Max.y;
}

TEST_F(DockLayoutTest, AFirstRunTilesTheWorkAreaWithNoWindowOverlappingAnother) {
  Step();
  Step();
  std::vector<ImRect> shown;
  const float top = ImGui::GetFrameHeight();
  for (auto& w : windows) {
    const ImGuiWindow* window = ImGui::FindWindowByName(w->Name());
    // A window behind another tab was either never created in ImGui or is not active in this
    // frame, and takes up no space.
    if (window == nullptr || !window->Active) continue;
    const ImRect rect(window->Pos, ImVec2(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y));
    EXPECT_GE(rect.Min.y, top) << w->Name() << " lies under the menu bar";
    EXPECT_LE(rect.Max.x, 1600.0f) << w->Name();
    EXPECT_LE(rect.Max.y, 900.0f) << w->Name();
    EXPECT_GT(rect.GetWidth(), 50.0f) << w->Name();
    EXPECT_GT(rect.GetHeight(), 20.0f) << w->Name();
    // Each window is compared with those accepted before it, which covers every pair once.
    for (const ImRect& other : shown) EXPECT_FALSE(Overlap(rect, other)) << w->Name();
    shown.push_back(rect);
  }
  // One window per region: the tool bar, the hierarchy and the regions' first tabs.
  EXPECT_EQ(shown.size(), 5u);
  // Viewport is the tab shown in the centre and was drawn in both frames. Game shares that region
  // and stayed behind it.
  EXPECT_EQ(Window("Viewport").draws, 2);
  EXPECT_EQ(Window("Game").draws, 0);
  for (const char* tab : {"tab:Game", "tab:Viewport", "tab:AI Behavior Tree", "tab:Animator", "tab:Inspector",
                          "tab:Settings", "tab:FileSystem", "tab:Output", "tab:Profiler", "tab:Hierarchy"}) {
    EXPECT_TRUE(ItemProbe::Find(tab, nullptr, nullptr)) << tab;
  }
  EXPECT_FALSE(ItemProbe::Find("tab:Controller", nullptr, nullptr)) << "the tool bar has no tabs";
}

TEST_F(DockLayoutTest, FocusByTitleSelectsTheTabAndFocusesTheWindow) {
  Step();
  Quor::EditorImGui::FocusWindow("Game");
  Step();
  EXPECT_EQ(Layout().Selected(DockRegion::Centre), "Game");
  // The first frame still showed Viewport, so Game was drawn only in the frame after the request.
  EXPECT_EQ(Window("Game").draws, 1);
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  ASSERT_NE(g.NavWindow, nullptr);
  EXPECT_STREQ(g.NavWindow->Name, "Game");
  // One more frame is run before OnFocus is expected to have been called.
  Step();
  EXPECT_GT(Window("Game").focused, 0);
  Quor::EditorImGui::FocusWindow("Inspector");
  Step();
  EXPECT_STREQ(g.NavWindow->Name, "Inspector");
  EXPECT_EQ(Layout().Selected(DockRegion::Centre), "Game") << "other regions keep their tab";
}

TEST_F(DockLayoutTest, SplittersFollowTheMouseAndStopAtTheSmallestRegion) {
  Step();
  const float before = Layout().leftFraction;
  const ImVec2 leftMax = Layout().RegionMax(DockRegion::Left);
  // Two pixels right of the left region's edge lies the splitter between the regions.
  const ImVec2 grip(leftMax.x + 2.0f, leftMax.y - 50.0f);
  EditorTest::MouseTo(grip);
  // Moving, pressing, dragging and releasing each get a frame of their own, because ImGui takes in
  // the mouse state once per frame.
  Step();
  EditorTest::MouseButton(0, true);
  Step();
  EditorTest::MouseTo(ImVec2(grip.x + 160.0f, grip.y));
  Step();
  EditorTest::MouseButton(0, false);
  Step();
  // The drag of 160 pixels is a tenth of the 1600 pixel wide work area, so the fraction grows by
  // 0.1.
  EXPECT_NEAR(Layout().leftFraction, before + 0.1f, 1e-4f);
  EXPECT_NEAR(Layout().RegionMax(DockRegion::Left).x, leftMax.x + 160.0f, 0.5f);
  // Far past the right region: the centre keeps its smallest width.
  EditorTest::MouseTo(ImVec2(Layout().RegionMax(DockRegion::Left).x + 2.0f, grip.y));
  Step();
  EditorTest::MouseButton(0, true);
  Step();
  EditorTest::MouseTo(ImVec2(5000.0f, grip.y));
  Step();
  EditorTest::MouseButton(0, false);
  Step();
  const float centre = Layout().RegionMax(DockRegion::Centre).x - Layout().RegionMin(DockRegion::Centre).x;
  // Half a pixel is allowed for rounding.
  EXPECT_GE(centre, DockLayout::kMinRegionSize - 0.5f);
}

TEST_F(DockLayoutTest, AClosableTabsButtonClosesItsWindowAndANotClosableTabHasNone) {
  Step();
  ASSERT_TRUE(ItemProbe::Find("close:Output", nullptr, nullptr));
  EXPECT_FALSE(ItemProbe::Find("close:FileSystem", nullptr, nullptr));
  Click(ItemProbe::Centre("close:Output"), DrawAll());
  EXPECT_FALSE(Window("Output").open);
  // The probe keeps what earlier frames recorded, so the old "tab:Output" entry must go before its
  // absence means anything.
  ItemProbe::Clear();
  Step();
  EXPECT_FALSE(ItemProbe::Find("tab:Output", nullptr, nullptr)) << "a closed window has no tab";
}

TEST_F(DockLayoutTest, ATabMovesToAnotherRegionThroughItsMenu) {
  Step();
  // The last argument is the mouse button, 1 being the right one.
  Click(ItemProbe::Centre("tab:Settings"), DrawAll(), 1);
  ImGuiWindow* popup = ImGui::GetCurrentContext()->OpenPopupStack.Size > 0
                           ? ImGui::GetCurrentContext()->OpenPopupStack[0].Window
                           : nullptr;
  ASSERT_NE(popup, nullptr) << "a right click opens the tab's menu";
  Layout().SetRegion("Settings", DockRegion::Bottom);
  // No entry of the menu was clicked, so the popup has to be closed by hand before the next
  // frames.
  ImGui::ClosePopupsOverWindow(nullptr, false);
  Step();
  Step();
  // Starts as a region other than the expected one, so that a call that leaves it unwritten is
  // noticed.
  DockRegion region = DockRegion::Left;
  ASSERT_TRUE(Layout().RegionOf("Settings", &region));
  EXPECT_EQ(region, DockRegion::Bottom);
  EXPECT_EQ(Layout().Selected(DockRegion::Bottom), "Settings");
  EXPECT_GT(Window("Settings").draws, 0);
}

TEST_F(DockLayoutTest, TheLayoutSurvivesARunThroughImguiIni) {
  Step();
  Layout().leftFraction = 0.3f;
  Layout().rightFraction = 0.2f;
  Layout().bottomFraction = 0.4f;
  Layout().SetRegion("Animator", DockRegion::Right);
  Quor::EditorImGui::FocusWindow("Output");
  Step();
  windows.clear();
  Quor::EditorImGui::Shutdown();  // writes "imgui.ini"
  ASSERT_TRUE(folder->Exists("imgui.ini"));
  // Layout() outlives the shutdown and still holds the values set above. The reset makes sure that
  // what is checked below was read from the file.
  Layout().ResetToDefaults();
  Quor::EditorImGui::Init(nullptr);
  EXPECT_FLOAT_EQ(Layout().leftFraction, 0.3f);
  EXPECT_FLOAT_EQ(Layout().rightFraction, 0.2f);
  EXPECT_FLOAT_EQ(Layout().bottomFraction, 0.4f);
  DockRegion region = DockRegion::Left;
  ASSERT_TRUE(Layout().RegionOf("Animator", &region));
  EXPECT_EQ(region, DockRegion::Right);
  EXPECT_EQ(Layout().Selected(DockRegion::Bottom), "Output");
  // Moving a tab to a region also selects it there, and that selection is stored along with the
  // region.
  EXPECT_EQ(Layout().Selected(DockRegion::Right), "Animator");
}

TEST_F(DockLayoutTest, ADamagedImguiIniIsTakenInPartAndKeptOnTheFirstSave) {
  windows.clear();
  Quor::EditorImGui::Shutdown();
  // Each line is taken or skipped on its own: Left is no number, Right is out of range, one window
  // has an unknown region and one a 40 character title, and Colour is an unknown key. Bottom and
  // the Inspector line are still used, and Left=0.5 in the other section does not reach the
  // layout.
  folder->Write("imgui.ini",
                "[QuorDock][Layout]\nLeft=abc\nRight=5\nBottom=0.35\nWindow=Nowhere,Game\n"
                "Window=Left,0123456789012345678901234567890123456789\nWindow=Bottom,Inspector\nColour=red\n"
                "[QuorDock][Other]\nLeft=0.5\n");
  Layout().ResetToDefaults();
  // Read from the reset layout, so the test does not repeat the default as a number.
  const float defaultLeft = Layout().leftFraction;
  Quor::EditorImGui::Init(nullptr);
  EXPECT_FLOAT_EQ(Layout().leftFraction, defaultLeft) << "a value that is no number is skipped";
  EXPECT_FLOAT_EQ(Layout().rightFraction, 0.9f) << "a value out of range is clamped";
  EXPECT_FLOAT_EQ(Layout().bottomFraction, 0.35f);
  DockRegion region = DockRegion::Left;
  ASSERT_TRUE(Layout().RegionOf("Game", &region));
  EXPECT_EQ(region, DockRegion::Centre) << "an unknown region is skipped";
  ASSERT_TRUE(Layout().RegionOf("Inspector", &region));
  EXPECT_EQ(region, DockRegion::Bottom);
  // The shutdown saves the layout, and this first save is what sets the partly read file aside.
  Quor::EditorImGui::Shutdown();
  EXPECT_TRUE(folder->Exists("imgui.ini.bak")) << "the file that was not read whole is kept";
  // Leaves the layer initialised again, as TearDown expects to find it.
  Quor::EditorImGui::Init(nullptr);
}

}  // namespace
