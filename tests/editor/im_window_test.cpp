// The window base in headless frames: OnOpen and OnClose at their transitions, a closed window
// never begun, OnFocus only while the window (or a child of it) has the focus and not when
// collapsed, the first-use placement of a floating window, docked windows behind another tab
// not begun, and titles cut at a character boundary.
#include "editor/ImWindow.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "editor/DockLayout.h"
#include "editor/EditorImGui.h"
#include "editor/ItemProbe.h"
#include "tests/editor/support/EditorFrames.h"

namespace {

using namespace Quor::Editor;

// Counts the calls a window base makes to its open, close, focus and draw handlers, using a stub
// window in simulated ImGui frames. A test builds windows on the stack and hands them to Step,
// which runs one frame and updates them in list order; the test then reads the counters. Counters
// are never reset, so later checks compare with a value saved earlier. Setting open from a test
// has no effect until another frame runs Update.
class CountingWindow final : public ImWindow {
public:
  CountingWindow(const char* title, bool withChild = false) : ImWindow(nullptr), child(withChild) {
    SetName(title);
    open = true;
  }
  void OnOpen() override { ++opens; }
  void OnClose() override { ++closes; }
  void OnFocus() override { ++focused; }
  void Draw() override {
    ++draws;
    // ImGui requires EndChild after BeginChild whatever that returned, so the result is ignored. A
    // size of zero on both axes fills the space left in the window, giving the focus test a region
    // to click.
    if (child) {
      ImGui::BeginChild("Inner", ImVec2(0, 0), true);
      ImGui::Text("inner");
      ImGui::EndChild();
    }
  }
  bool child = false;
  int opens = 0;
  int closes = 0;
  int focused = 0;
  int draws = 0;
};

class ImWindowTest : public EditorTest::HeadlessImGui {
protected:
  void Step(std::initializer_list<ImWindow*> windows) {
    Frame([&] {
      for (ImWindow* w : windows) w->Update();
    });
  }
};

TEST_F(ImWindowTest, OpenAndCloseCallTheirHandlersOnceAndAClosedWindowIsNotBegun) {
  CountingWindow w("Floating");
  Step({&w});
  Step({&w});
  EXPECT_EQ(w.opens, 1) << "the first use counts as opening";
  EXPECT_EQ(w.draws, 2);
  const int focusedOpen = w.focused;  // a new window takes the focus
  w.open = false;  // closed from outside (the Editor menu)
  EXPECT_EQ(w.closes, 0);
  Step({&w});
  EXPECT_EQ(w.closes, 1) << "OnClose runs on the next frame";
  EXPECT_EQ(w.draws, 3) << "and the window is begun once more";
  Step({&w});
  Step({&w});
  EXPECT_EQ(w.draws, 3) << "a closed window is not begun";
  // The allowance of one covers the closing frame, where the window is begun a last time and may
  // still hold the focus.
  EXPECT_LE(w.focused, focusedOpen + 1) << "nor told of a focus";
  w.open = true;
  Step({&w});
  EXPECT_EQ(w.opens, 2) << "reopening calls OnOpen once";
  EXPECT_EQ(w.closes, 1);
}

TEST_F(ImWindowTest, AFloatingWindowFirstOpensAtTheFirstUsePlacement) {
  CountingWindow w("Floating");
  Step({&w});
  const ImGuiWindow* window = ImGui::FindWindowByName("Floating");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Pos.x, 150.0f);
  EXPECT_EQ(window->Pos.y, 200.0f);
  EXPECT_EQ(window->Size.x, 300.0f);
  EXPECT_EQ(window->Size.y, 300.0f);
}

TEST_F(ImWindowTest, OnFocusFollowsTheFocusIntoChildWindowsButNotACollapsedWindow) {
  CountingWindow a("Window A", true);
  CountingWindow b("Window B");
  // At the default width of 300, A spans x from 100 to 400 and B starts at 600, so the click below
  // can land only on A.
  a.firstUsePosition = ImVec2(100, 100);
  b.firstUsePosition = ImVec2(600, 100);
  Step({&a, &b});
  const ImGuiWindow* child = ImGui::FindWindowByName("Window A")->DC.ChildWindows[0];
  ASSERT_NE(child, nullptr);
  // Both windows are updated inside the click's frames too, because ImGui drops a window that is
  // not submitted in a frame.
  Click(ImVec2(child->Pos.x + 20, child->Pos.y + 20), [&] {
    a.Update();
    b.Update();
  });
  // Saved after the click, so the number of frames it took does not matter and the next Step must
  // add exactly one to A.
  const int focusedA = a.focused;
  const int focusedB = b.focused;
  EXPECT_GT(focusedA, 0) << "a click into A's child region focuses A";
  Step({&a, &b});
  EXPECT_EQ(a.focused, focusedA + 1);
  EXPECT_EQ(b.focused, focusedB) << "B lost the focus to A";
  ImGui::SetWindowCollapsed("Window A", true);
  Step({&a, &b});
  Step({&a, &b});
  const int drawsCollapsed = a.draws;
  const int focusCollapsed = a.focused;
  Step({&a, &b});
  EXPECT_EQ(a.draws, drawsCollapsed) << "a collapsed window is not drawn";
  EXPECT_EQ(a.focused, focusCollapsed);
}

TEST_F(ImWindowTest, DockedWindowsBehindAnotherTabAreNotBegun) {
  CountingWindow game("Game");
  CountingWindow viewport("Viewport");
  // Game is tracked and updated first, yet Viewport is the one drawn, so neither order decides the
  // front tab.
  Quor::EditorImGui::Layout().Track(&game);
  Quor::EditorImGui::Layout().Track(&viewport);
  Step({&game, &viewport});
  EXPECT_EQ(viewport.draws, 1) << "the Viewport is the centre's first tab";
  EXPECT_EQ(game.draws, 0);
  Click(ItemProbe::Centre("tab:Game"), [&] {
    game.Update();
    viewport.Update();
  });
  Step({&game, &viewport});
  EXPECT_EQ(Quor::EditorImGui::Layout().Selected(DockRegion::Centre), "Game");
  // Viewport may have been drawn during the click's frames, so its count is taken only once Game
  // is selected.
  const int viewportDraws = viewport.draws;
  Step({&game, &viewport});
  EXPECT_EQ(viewport.draws, viewportDraws);
  EXPECT_GT(game.draws, 0);
  EXPECT_GT(game.focused, 0) << "clicking a tab gives its window the focus";
}

TEST(ImWindowNameTest, TitlesAreCutAtThirtyOneBytesNeverInsideACharacter) {
  struct Named final : ImWindow {
    Named() : ImWindow(nullptr) {}
    void Draw() override {}
  } w;
  w.SetName("0123456789012345678901234567890123456789");
  EXPECT_STREQ(w.Name(), "0123456789012345678901234567890");
  // A plain cut at 31 bytes would keep one byte of the glyph, so the whole glyph goes and 30 bytes
  // remain.
  w.SetName("012345678901234567890123456789\xef\x8b\x90");  // 30 bytes and a 3-byte glyph
  EXPECT_STREQ(w.Name(), "012345678901234567890123456789");
  w.SetName(nullptr);
  EXPECT_STREQ(w.Name(), "");
}

}  // namespace
