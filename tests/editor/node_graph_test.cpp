// The node-graph widget in headless ImGui frames, driven with the mouse: positions set before the
// first draw, dragging nodes by their title (widgets inside keep their clicks), panning, links
// dragged from either end and reported from the output side (pin spaces that never collide),
// click, Ctrl and box selection, link selection, drawing order and the empty canvas's pop-up.
#include "editor/NodeGraph.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "tests/editor/support/EditorFrames.h"

namespace {

namespace NG = Quor::Editor::NodeGraph;
using EditorTest::MouseButton;
using EditorTest::MouseTo;

struct TestNode {
  i64 id;
  bool input;
  bool output;
};
struct TestLink {
  i64 id;
  i64 output;
  i64 input;
};

class NodeGraphTest : public EditorTest::HeadlessImGui {
protected:
  // One frame of a window filled by the canvas with `nodes` (title "N<id>", pins numbered like
  // their nodes, a button in each) and `links`.
  void Draw() {
    Frame([this] {
      ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
      ImGui::SetNextWindowSize(ImVec2(1200.0f, 800.0f));
      ImGui::SetNextWindowFocus();
      ImGui::Begin("Graph", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoTitleBar);
      NG::BeginNodeEditor();
      for (const TestNode& n : nodes) {
        NG::BeginNode(n.id);
        NG::BeginNodeTitleBar();
        ImGui::Text("N%lld", static_cast<long long>(n.id));
        NG::EndNodeTitleBar();
        if (n.input) {
          NG::BeginInputAttribute(n.id);
          NG::EndInputAttribute();
        }
        if (ImGui::Button("Press")) pressed.push_back(n.id);
        if (n.output) {
          NG::BeginOutputAttribute(n.id);
          NG::EndOutputAttribute();
        }
        NG::EndNode();
      }
      for (const TestLink& l : links) NG::Link(l.id, l.output, l.input);
      NG::EndNodeEditor();
      i64 out = 0;
      i64 in = 0;
      i64 outNode = 0;
      i64 inNode = 0;
      if (NG::IsLinkCreated(&out, &in, &outNode, &inNode)) created.push_back({out, in, outNode, inNode});
      popupOpen = NG::BeginCanvasPopup();
      if (popupOpen) {
        ImGui::TextUnformatted("Add");
        ImGui::EndPopup();
      }
      ImGui::End();
    });
  }
  // A press at `from`, moves to `to` over a few frames, a release.
  void DragMouse(ImVec2 from, ImVec2 to, int button = 0) {
    MouseTo(from);
    Draw();
    MouseButton(button, true);
    Draw();
    const ImVec2 mid((from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f);
    MouseTo(mid);
    Draw();
    MouseTo(to);
    Draw();
    Draw();
    MouseButton(button, false);
    Draw();
  }
  void ClickAt(ImVec2 at, int button = 0) {
    MouseTo(at);
    Draw();
    MouseButton(button, true);
    Draw();
    MouseButton(button, false);
    Draw();
  }
  ImVec2 Title(i64 node) {
    ImVec2 min;
    EXPECT_TRUE(NG::GetNodeRect(node, &min, nullptr)) << node;
    return ImVec2(min.x + 30.0f, min.y + 7.0f);
  }
  ImVec2 In(i64 pin) {
    ImVec2 p;
    EXPECT_TRUE(NG::GetInputPinPos(pin, &p)) << pin;
    return p;
  }
  ImVec2 Out(i64 pin) {
    ImVec2 p;
    EXPECT_TRUE(NG::GetOutputPinPos(pin, &p)) << pin;
    return p;
  }

  std::vector<TestNode> nodes;
  std::vector<TestLink> links;
  std::vector<i64> pressed;
  std::vector<std::vector<i64>> created;
  bool popupOpen = false;
};

TEST_F(NodeGraphTest, PositionsSetBeforeTheFirstDrawHoldAndATitleDragMovesOnlyThatNode) {
  nodes = {{1, true, true}, {2, true, true}};
  NG::SetNodeGridSpacePos(1, ImVec2(100.0f, 50.0f));
  NG::SetNodeGridSpacePos(2, ImVec2(500.0f, 300.0f));
  Draw();
  ImVec2 min;
  ASSERT_TRUE(NG::GetNodeRect(1, &min, nullptr));
  const ImVec2 origin = NG::GetCanvasOrigin();
  EXPECT_FLOAT_EQ(min.x - origin.x, 100.0f);
  EXPECT_FLOAT_EQ(min.y - origin.y, 50.0f);

  const ImVec2 from = Title(1);
  DragMouse(from, ImVec2(from.x + 40.0f, from.y + 30.0f));
  EXPECT_FLOAT_EQ(NG::GetNodeGridSpacePos(1).x, 140.0f);
  EXPECT_FLOAT_EQ(NG::GetNodeGridSpacePos(1).y, 80.0f);
  EXPECT_FLOAT_EQ(NG::GetNodeGridSpacePos(2).x, 500.0f) << "only the dragged node moves";

  // Panning with the middle button moves the view, not the grid positions.
  DragMouse(ImVec2(900.0f, 700.0f), ImVec2(950.0f, 720.0f), 2);
  EXPECT_FLOAT_EQ(NG::GetPanning().x, 50.0f);
  EXPECT_FLOAT_EQ(NG::GetPanning().y, 20.0f);
  EXPECT_FLOAT_EQ(NG::GetNodeGridSpacePos(1).x, 140.0f);
  EXPECT_FLOAT_EQ(NG::GetNodeEditorSpacePos(1).x, 190.0f);
  ASSERT_TRUE(NG::GetNodeRect(1, &min, nullptr));
  EXPECT_FLOAT_EQ(min.x - origin.x, 190.0f);
}

TEST_F(NodeGraphTest, AWidgetInsideANodeKeepsItsClicksAndNeverDragsTheNode) {
  nodes = {{1, true, true}};
  NG::SetNodeGridSpacePos(1, ImVec2(100.0f, 100.0f));
  Draw();
  ImVec2 min;
  ImVec2 max;
  ASSERT_TRUE(NG::GetNodeRect(1, &min, &max));
  // The button sits below the title and the input row.
  ImVec2 button(min.x + 20.0f, 0.0f);
  for (float y = min.y; y < max.y; y += 1.0f) {
    MouseTo(ImVec2(button.x, y));
    Draw();
    if (ImGui::IsAnyItemHovered()) {
      button.y = y + 3.0f;
      break;
    }
  }
  ASSERT_GT(button.y, 0.0f) << "the button was found under the mouse";
  ClickAt(button);
  EXPECT_EQ(pressed, std::vector<i64>{1});
  DragMouse(button, ImVec2(button.x + 60.0f, button.y + 40.0f));
  EXPECT_FLOAT_EQ(NG::GetNodeGridSpacePos(1).x, 100.0f);
  EXPECT_FLOAT_EQ(NG::GetNodeGridSpacePos(1).y, 100.0f);
}

struct LinkDragCase {
  const char* what;
  int from;  // 0 output of 9999, 1 input of 19999, 2 output of 19999, 3 the empty canvas
  int to;
  bool made;
};

TEST_F(NodeGraphTest, LinksDraggedFromEitherEndAreReportedFromTheOutputSide) {
  // Ids past 10,000 apart: input and output pins live in their own spaces.
  nodes = {{9999, true, true}, {19999, true, true}};
  NG::SetNodeGridSpacePos(9999, ImVec2(100.0f, 100.0f));
  NG::SetNodeGridSpacePos(19999, ImVec2(500.0f, 200.0f));
  Draw();
  const LinkDragCase cases[] = {
      {"output to input", 0, 1, true},
      {"input to output", 1, 0, true},
      {"output to output", 0, 2, false},
      {"output to nothing", 0, 3, false},
  };
  for (const LinkDragCase& c : cases) {
    const ImVec2 points[] = {Out(9999), In(19999), Out(19999), ImVec2(800.0f, 600.0f)};
    created.clear();
    DragMouse(points[c.from], points[c.to]);
    if (c.made) {
      ASSERT_EQ(created.size(), 1u) << c.what;
      EXPECT_EQ(created[0], (std::vector<i64>{9999, 19999, 9999, 19999})) << c.what;
    } else {
      EXPECT_TRUE(created.empty()) << c.what;
    }
  }
  EXPECT_FLOAT_EQ(NG::GetNodeGridSpacePos(9999).x, 100.0f) << "a pin drag moves no node";
}

TEST_F(NodeGraphTest, ClicksCtrlAndABoxSelectNodesAndAClickOnALinkSelectsIt) {
  nodes = {{1, true, true}, {2, true, true}, {3, true, true}};
  links = {{50, 1, 2}};
  NG::SetNodeGridSpacePos(1, ImVec2(100.0f, 100.0f));
  NG::SetNodeGridSpacePos(2, ImVec2(500.0f, 100.0f));
  NG::SetNodeGridSpacePos(3, ImVec2(100.0f, 500.0f));
  Draw();
  ClickAt(Title(1));
  EXPECT_EQ(NG::GetSelectedNodes(), std::vector<i64>{1});
  EditorTest::Ctrl(true);
  ClickAt(Title(2));
  EditorTest::Ctrl(false);
  EXPECT_EQ(NG::GetSelectedNodes(), (std::vector<i64>{1, 2}));
  ClickAt(ImVec2(900.0f, 700.0f));
  EXPECT_EQ(NG::NumSelectedNodes(), 0) << "a click on the empty canvas clears";

  // A box from the empty canvas over nodes 1 and 3.
  ImVec2 max3;
  ASSERT_TRUE(NG::GetNodeRect(3, nullptr, &max3));
  const ImVec2 origin = NG::GetCanvasOrigin();
  DragMouse(ImVec2(origin.x + 60.0f, origin.y + 60.0f), ImVec2(max3.x - 5.0f, max3.y - 5.0f));
  EXPECT_EQ(NG::GetSelectedNodes(), (std::vector<i64>{1, 3}));
  EXPECT_FLOAT_EQ(NG::GetNodeGridSpacePos(1).x, 100.0f) << "a box moves nothing";

  // The link's middle.
  const ImVec2 a = Out(1);
  const ImVec2 b = In(2);
  ClickAt(ImVec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f));
  EXPECT_EQ(NG::GetSelectedLinks(), std::vector<i64>{50});
  EXPECT_EQ(NG::NumSelectedNodes(), 0);
}

TEST_F(NodeGraphTest, AClickBringsANodeToTheTopAndTheEmptyCanvasAloneOpensThePopUp) {
  nodes = {{1, true, true}, {2, true, true}};
  NG::SetNodeGridSpacePos(1, ImVec2(100.0f, 100.0f));
  NG::SetNodeGridSpacePos(2, ImVec2(130.0f, 110.0f));  // over node 1's right part
  Draw();
  ImVec2 min2;
  ASSERT_TRUE(NG::GetNodeRect(2, &min2, nullptr));
  const ImVec2 overlap(min2.x + 4.0f, min2.y + 4.0f);
  MouseTo(overlap);
  Draw();
  i64 hovered = 0;
  ASSERT_TRUE(NG::IsNodeHovered(&hovered));
  EXPECT_EQ(hovered, 2) << "the later node lies on top";
  ImVec2 min1;
  ASSERT_TRUE(NG::GetNodeRect(1, &min1, nullptr));
  ClickAt(ImVec2(min1.x + 5.0f, min1.y + 5.0f));
  MouseTo(overlap);
  Draw();
  ASSERT_TRUE(NG::IsNodeHovered(&hovered));
  EXPECT_EQ(hovered, 1) << "the clicked node comes to the top";

  ClickAt(overlap, 1);
  EXPECT_FALSE(popupOpen) << "not over a node";
  ClickAt(ImVec2(900.0f, 700.0f), 1);
  EXPECT_TRUE(popupOpen);
}

}  // namespace
