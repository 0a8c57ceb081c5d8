// The pop-up overlay in headless frames: one pop-up at a time, Enter and Escape in both modes,
// the typed text, the message shown literally with its empty line, a callback that posts the
// next question; and the pop-up lists, the property row and the small widgets.
#include "editor/PopUp.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "editor/PopupList.h"
#include "editor/Widgets.h"
#include "platform/KeyCodes.h"
#include "tests/editor/support/EditorFrames.h"

namespace {

using namespace Quor::Editor;
using EditorTest::Key;

class PopUpTest : public EditorTest::HeadlessImGui {
protected:
  void Step() { Frame([this] { overlay.Update(); }); }
  // Presses and releases `key` over two frames.
  void Tap(u32 key) {
    Key(key, true);
    Step();
    Key(key, false);
    Step();
  }
  // The text the modal's window shows first (its title bar aside): read back from the frame.
  bool ShowsModal(const std::string& title) {
    const ImGuiWindow* window = ImGui::FindWindowByName(title.c_str());
    return window != nullptr && window->Active;
  }

  PopUpOverlay overlay{nullptr};
  std::vector<std::string> answers;
};

TEST_F(PopUpTest, TwoPostsInOneFrameShowTheFirstAndDropTheSecond) {
  PostPopUp(PopUpData::Message("First", "one", [this](bool yes) { answers.push_back(yes ? "first yes" : "first no"); }));
  PostPopUp(PopUpData::Message("Second", "two", [this](bool) { answers.push_back("second"); }));
  EXPECT_TRUE(overlay.Pending());
  Step();
  EXPECT_TRUE(ShowsModal("First"));
  EXPECT_FALSE(ShowsModal("Second"));
  Tap(Platform::Key::Return);
  EXPECT_EQ(answers, std::vector<std::string>{"first yes"});
  EXPECT_FALSE(overlay.open);
  PostPopUp(PopUpData::Message("Third", "three", [this](bool yes) { answers.push_back(yes ? "third yes" : "third no"); }));
  Step();
  EXPECT_TRUE(ShowsModal("Third")) << "once idle, the next request is taken";
  Tap(Platform::Key::Escape);
  EXPECT_EQ(answers.back(), "third no") << "Escape answers a message with false";
}

TEST_F(PopUpTest, StringModeTakesTheTypedTextOnEnterAndEscapeCallsNothing) {
  PostPopUp(PopUpData::StringInput("Name", "Choose a name...", [this](std::string text) { answers.push_back(text); }));
  Step();
  Step();  // the field has the keyboard
  EditorTest::Type("Level 2");
  Step();
  Tap(Platform::Key::Return);
  EXPECT_EQ(answers, std::vector<std::string>{"Level 2"}) << "Enter accepts while the field has the keyboard";

  PostPopUp(PopUpData::StringInput("Name", "Choose a name...", [this](std::string text) { answers.push_back(text); }));
  Step();
  Step();
  EXPECT_TRUE(overlay.input.empty()) << "each question starts with an empty field";
  EditorTest::Type("discarded");
  Step();
  Tap(Platform::Key::Escape);
  EXPECT_EQ(answers.size(), 1u) << "Escape closes without calling the callback";
  EXPECT_FALSE(overlay.open);

  PostPopUp(PopUpData::StringInput("Name", "?", [this](std::string text) { answers.push_back("[" + text + "]"); }));
  Step();
  Tap(Platform::Key::Return);
  EXPECT_EQ(answers.back(), "[]") << "an empty answer is an answer";
}

TEST_F(PopUpTest, TheMessageIsShownLiterallyFollowedByAnEmptyLine) {
  PostPopUp(PopUpData::Message("Percent", "100% sure? %s %d"));
  EXPECT_EQ(overlay.Data()._displayText, "100% sure? %s %d\n\n");
  Step();
  Step();  // a window's content size is measured on the frame after it was laid out
  // The shown text is the data itself: its width is that of the literal text, not a formatted one.
  const ImGuiWindow* window = ImGui::FindWindowByName("Percent");
  ASSERT_NE(window, nullptr);
  const float literal = ImGui::CalcTextSize("100% sure? %s %d").x;
  EXPECT_GE(window->ContentSize.x, literal);
}

TEST_F(PopUpTest, ACallbackMayPostTheNextQuestion) {
  PostPopUp(PopUpData::Message("Sure?", "?", [this](bool yes) {
    if (yes) PostPopUp(PopUpData::StringInput("Name", "?", [this](std::string t) { answers.push_back(t); }));
  }));
  Step();
  Tap(Platform::Key::Return);
  EXPECT_TRUE(overlay.Pending() || overlay.open);
  Step();
  Step();
  EditorTest::Type("x");
  Step();
  Tap(Platform::Key::Return);
  EXPECT_EQ(answers, std::vector<std::string>{"x"});
}

TEST_F(PopUpTest, TheCallbackKindDecidesTheMode) {
  PopUpData data = PopUpData::StringInput("Name", "?", [](std::string) {});
  data.mode = PopUpData::kMessage;  // a poster's slip
  PostPopUp(std::move(data));
  EXPECT_EQ(overlay.Data().mode, PopUpData::kStringInput);
}

using PopupListTest = EditorTest::HeadlessImGui;

TEST_F(PopupListTest, AToggleCallsBackWithItsInitialValueAndEachChange) {
  std::vector<bool> seen;
  PopupList list("Options");
  list.AddToggle("Grid", true, [&](bool v) { seen.push_back(v); });
  EXPECT_EQ(seen, std::vector<bool>{true}) << "the initial value is announced at once";
  auto* toggle = static_cast<PopupListToggle*>(list.entries[0].get());
  Frame([&] {
    ImGui::Begin("Host");
    ImGui::OpenPopup("Options");
    if (ImGui::BeginPopup("Options")) {
      toggle->Draw();
      ImGui::EndPopup();
    }
    ImGui::End();
  });
  ImVec2 box;
  Frame([&] {
    ImGui::Begin("Host");
    if (ImGui::BeginPopup("Options")) {
      toggle->Draw();
      box = ImGui::GetItemRectMin();
      ImGui::EndPopup();
    }
    ImGui::End();
  });
  Click(ImVec2(box.x + 5.0f, box.y + 5.0f), [&] {
    ImGui::Begin("Host");
    if (ImGui::BeginPopup("Options")) {
      toggle->Draw();
      ImGui::EndPopup();
    }
    ImGui::End();
  });
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_FALSE(toggle->value);
}

TEST_F(PopupListTest, AWindowsListOpensOnEmptySpaceButNotOverAnItemWithItsOwnList) {
  PopupList windowList("Window List");
  windowList.AddSelectable("Window Entry", {});
  PopupList itemList("Item List");
  itemList.AddSelectable("Item Entry", {});
  ImVec2 button;
  const auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(100, 100));
    ImGui::SetNextWindowSize(ImVec2(300, 300));
    ImGui::Begin("Lists");
    ImGui::Button("Item", ImVec2(100, 30));
    button = ImGui::GetItemRectMin();
    itemList.DrawItemContext(1);
    windowList.DrawWindowContext();
    ImGui::End();
  };
  Frame(draw);
  Click(ImVec2(button.x + 10, button.y + 10), draw, 1);
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiID host = ImGui::FindWindowByName("Lists")->ID;
  ASSERT_EQ(g.OpenPopupStack.Size, 1) << "a right click on the item opens one list";
  EXPECT_EQ(g.OpenPopupStack[0].PopupId, ImHashStr("Item List", 0, host));
  ImGui::ClosePopupsOverWindow(nullptr, false);
  EditorTest::MouseTo(ImVec2(-100, -100));
  Frame(draw);
  Frame(draw);
  Click(ImVec2(300, 350), draw, 1);
  ASSERT_EQ(g.OpenPopupStack.Size, 1) << "a right click on empty space opens the window's list";
  EXPECT_EQ(g.OpenPopupStack[0].PopupId, ImHashStr("Window List", 0, host));
}

TEST_F(PopupListTest, ATwoColumnRowFollowedByAOneLineRowLeavesNoColumnsOpen) {
  Frame([&] {
    ImGui::Begin("Rows");
    {
      PropertyRow row("Speed", true, 150);
      float v = 1.0f;
      ImGui::DragFloat("##value", &v);
    }
    {
      PropertyRow row("Name", false);
      ImGui::Text("x");
    }
    EXPECT_EQ(ImGui::GetCurrentWindow()->DC.CurrentColumns, nullptr);
    EXPECT_EQ(ImGui::GetColumnsCount(), 1);
    ImGui::End();
  });
}

}  // namespace
