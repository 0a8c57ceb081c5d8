// The behaviour-tree editor window in headless editor frames on a real world, scene and registry,
// with real tree and blackboard files: the selection's validation, Load placing the nodes where
// the file has them, node drags written back and sorting a composite's children, links dragged
// from either end (cycles and self links refused, node IDs 9,999 and 19,999 kept apart), Delete
// (links first, the root kept, nothing while a text field has the keyboard), the blackboard key
// widgets, Save and reload, edits kept across Play and Stop, and the task folder's buttons.
#include "editor/ImBTEditor.h"

#include <any>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "../core/support/LogCapture.h"
#include "ai/AIBTree.h"
#include "ai/AIBTreeJson.h"
#include "ai/AIBboardJson.h"
#include "ai/bt/BTGraph.h"
#include "ai/bt/Blackboard.h"
#include "ai/bt/CSharpTask.h"
#include "core/Event.h"
#include "ecs/World.h"
#include "editor/DockLayout.h"
#include "editor/EditorImGui.h"
#include "editor/ItemProbe.h"
#include "editor/NodeGraph.h"
#include "platform/KeyCodes.h"
#include "scene/PlayEvents.h"
#include "tests/editor/support/EditorFrames.h"

namespace {

using namespace Quor;
using namespace Quor::Editor;
using Quor::AI::IBTNode;
using EditorTest::Key;
using EditorTest::MouseButton;
using EditorTest::MouseTo;
namespace NG = Quor::Editor::NodeGraph;

constexpr u64 kBoardGuid = 501;
constexpr u64 kTreeGuid = 601;
constexpr const char* kBoardPath = "Assets/AI/agent.bb";
constexpr const char* kTreePath = "Assets/AI/agent.bt";
constexpr const char* kBoard =
    R"({"BBKeys": [{"Name": "hp", "Type": 2, "Value": 10}, {"Name": "letter", "Type": 1, "Value": "a"}]})";
// Root -> Selector -> (Wait, Inverter); a Sequence 9999 and a ForceSuccess 19999 unlinked.
constexpr const char* kTree = R"({"UID": 20000, "Nodes": [
    {"ID": 0, "NAME": "Root", "POSX": 10, "POSY": 20},
    {"ID": 1, "NAME": "Selector", "POSX": 200, "POSY": 40},
    {"ID": 2, "NAME": "Wait", "POSX": 420, "POSY": 30},
    {"ID": 3, "NAME": "Inverter", "POSX": 420, "POSY": 330},
    {"ID": 9999, "NAME": "Sequence", "POSX": 200, "POSY": 480},
    {"ID": 19999, "NAME": "ForceSuccess", "POSX": 420, "POSY": 560}],
  "Links": [{"S": 0, "E": 1}, {"S": 1, "E": 2}, {"S": 1, "E": 3}]})";

class ImBTEditorTest : public EditorTest::EditorProject {
protected:
  void SetUp() override {
    EditorProject::SetUp();
    bt = static_cast<ImBTEditor*>(editor->FindWindow("AI Behavior Tree"));
    ASSERT_NE(bt, nullptr);
    // The window alone, over nearly the whole display.
    DockLayout& layout = EditorImGui::Layout();
    layout.SetRegion(bt->Name(), DockRegion::Centre);
    layout.leftFraction = 0.02f;
    layout.rightFraction = 0.02f;
    layout.bottomFraction = 0.02f;
    bt->open = true;
    EditorImGui::FocusWindow(bt->Name());
    board = AddFile(kBoardPath, kBoard, kBoardGuid);
    tree = AddFile(kTreePath, kTree, kTreeGuid);
    agent = Agent("Agent", board, tree);
    Draw();
  }
  void TearDown() override {
    EditorTest::ReleaseAll();
    EditorProject::TearDown();
  }

  u64 Agent(const std::string& name, u64 boardGuid, u64 treeGuid) {
    const u64 id = Create(name);
    EXPECT_TRUE(Zolt::World::AddComponent<AIBTree>(world, id));
    AIBTree* component = Zolt::World::GetComponent<AIBTree>(world, id);
    if (boardGuid != 0) component->BlackBoard.SetGUID(boardGuid);
    if (treeGuid != 0) component->BehaviorTree.SetGUID(treeGuid);
    return id;
  }
  // One frame with the window alone.
  void Draw() {
    EditorImGui::BeginFrame(1600, 900);
    bt->Update();
    EditorImGui::EndFrame();
  }
  void ClickAt(ImVec2 at) {
    MouseTo(at);
    Draw();
    MouseButton(0, true);
    Draw();
    MouseButton(0, false);
    Draw();
  }
  // A click on the item `label` where this frame draws it.
  void ClickProbe(const std::string& label) {
    Draw();
    ImVec2 min;
    ImVec2 max;
    ASSERT_TRUE(ItemProbe::Find(label, &min, &max)) << "no item \"" << label << "\" was drawn";
    ClickAt(ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f));
  }
  // Opens a combo box and lets its list settle where it shows.
  void OpenCombo(const std::string& label) {
    ClickProbe(label);
    Draw();
    Draw();
    ASSERT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 1) << label;
  }
  void DragMouse(ImVec2 from, ImVec2 to) {
    MouseTo(from);
    Draw();
    MouseButton(0, true);
    Draw();
    MouseTo(ImVec2((from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f));
    Draw();
    MouseTo(to);
    Draw();
    Draw();
    MouseButton(0, false);
    Draw();
  }
  void PressKey(u32 key) {
    Key(key, true);
    Draw();
    Key(key, false);
    Draw();
  }
  // Drops the agent on the window and presses Load.
  void Load() {
    bt->entity = agent;
    Draw();
    ClickProbe("Load");
    ASSERT_NE(bt->graph, nullptr);
    Draw();
  }
  std::shared_ptr<IBTNode> Node(i32 id) { return bt->graph->FindNode(id); }
  i32 ParentOf(i32 id) {
    const std::shared_ptr<IBTNode> parent = Node(id)->parent.lock();
    return parent ? parent->ID : -1;
  }
  std::vector<i32> ChildrenOf(i32 id) {
    std::vector<i32> ids;
    for (const auto& child : Node(id)->GetChildren()) {
      if (const auto c = child.lock()) ids.push_back(c->ID);
    }
    return ids;
  }
  ImVec2 Title(i64 node) {
    ImVec2 min;
    EXPECT_TRUE(NG::GetNodeRect(node, &min, nullptr)) << node;
    return ImVec2(min.x + 20.0f, min.y + 7.0f);
  }
  ImVec2 In(i64 node) {
    ImVec2 p;
    EXPECT_TRUE(NG::GetInputPinPos(node, &p)) << node;
    return p;
  }
  ImVec2 Out(i64 node) {
    ImVec2 p;
    EXPECT_TRUE(NG::GetOutputPinPos(node, &p)) << node;
    return p;
  }
  AI::Blackboard& Keys() { return *bt->graph->blackboard.lock(); }

  ImBTEditor* bt = nullptr;
  u64 board = 0;
  u64 tree = 0;
  u64 agent = 0;
};

struct ValidationCase {
  const char* what;
  bool entity;
  bool component;
  u64 board;
  u64 tree;
  std::vector<std::string> messages;
};

TEST_F(ImBTEditorTest, TheSelectionNamesEachProblemTreeFirstAndLoadsOnlyAValidEntity) {
  const ValidationCase cases[] = {
      {"nothing dropped", false, false, 0, 0, {"Drag and drop an entity"}},
      {"no AIBTree", true, false, 0, 0, {"Entity does not have AI component"}},
      {"both files unset", true, true, 0, 0, {".ai file is invalid", ".bb file is invalid"}},
      {"blackboard unset", true, true, 0, kTreeGuid, {".bb file is invalid"}},
      {"tree unset", true, true, kBoardGuid, 0, {".ai file is invalid"}},
      {"both set", true, true, kBoardGuid, kTreeGuid, {}},
  };
  for (const ValidationCase& c : cases) {
    Load();  // a graph is shown until the selection turns out bad
    u64 id = 0;
    if (c.entity && c.component) {
      id = Agent(c.what, c.board, c.tree);
    } else if (c.entity) {
      id = Create(c.what);
    }
    bt->entity = id;
    Draw();
    std::vector<std::string> shown(bt->messages.begin(), bt->messages.end());
    EXPECT_EQ(shown, c.messages) << c.what;
    EXPECT_EQ(bt->graph == nullptr, !c.messages.empty()) << c.what;
    EXPECT_EQ(bt->linkTable.empty(), !c.messages.empty()) << c.what;
    Support::LogCapture log;
    ClickProbe("Load");
    EXPECT_EQ(bt->graph != nullptr, c.messages.empty()) << c.what << ": Load works only for a valid entity";
    const bool logged = !log.Lines().empty() && log.Lines().back() == "APP: " + std::string(c.what) + "'s AI has been loaded";
    EXPECT_EQ(logged, c.messages.empty()) << c.what;
  }
}

TEST_F(ImBTEditorTest, LoadPlacesTheNodesAndADragWritesTheirPlaceBackAndSortsTheChildren) {
  Load();
  const ImVec2 origin = NG::GetCanvasOrigin();
  for (const std::shared_ptr<IBTNode>& node : bt->graph->nodes) {
    ImVec2 min;
    ASSERT_TRUE(NG::GetNodeRect(node->ID, &min, nullptr)) << node->ID;
    EXPECT_FLOAT_EQ(min.x - origin.x - NG::GetPanning().x, static_cast<float>(node->POSX)) << node->ID;
    EXPECT_FLOAT_EQ(min.y - origin.y - NG::GetPanning().y, static_cast<float>(node->POSY)) << node->ID;
  }
  ASSERT_EQ(ChildrenOf(1), (std::vector<i32>{2, 3}));
  // The Inverter dragged above the Wait: its place is stored and the Selector reorders.
  const ImVec2 from = Title(3);
  DragMouse(from, ImVec2(from.x + 15.0f, from.y - 320.0f));
  EXPECT_EQ(Node(3)->POSX, 435);
  EXPECT_EQ(Node(3)->POSY, 10);
  EXPECT_EQ(ChildrenOf(1), (std::vector<i32>{3, 2}));
  EXPECT_EQ(Node(2)->POSY, 30) << "only the dragged node moved";
}

struct LinkCase {
  const char* what;
  i32 fromNode;
  bool fromOutput;
  i32 toNode;
  i32 child;          // the node whose parent is checked
  i32 parentAfter;    // its parent afterwards
};

TEST_F(ImBTEditorTest, LinksDraggedFromEitherEndMakeParentAndChildAndCyclesAreRefused) {
  Load();
  const LinkCase cases[] = {
      // Output pin 9999 and input pin 19999 would be one id with the pins at ID + 20000 and
      // ID + 10000 in one space.
      {"output to input", 9999, true, 19999, 19999, 9999},
      {"input to output", 9999, false, 3, 9999, 3},
      {"a cycle", 19999, true, 3, 3, 1},
      {"a link that exists already", 1, true, 3, 3, 1},
      {"a self link", 9999, true, 9999, 9999, 3},
      {"a decorator's new child", 3, true, 2, 2, 3},
  };
  for (const LinkCase& c : cases) {
    const ImVec2 from = c.fromOutput ? Out(c.fromNode) : In(c.fromNode);
    const ImVec2 to = c.fromOutput ? In(c.toNode) : Out(c.toNode);
    DragMouse(from, to);
    EXPECT_EQ(ParentOf(c.child), c.parentAfter) << c.what;
  }
  EXPECT_EQ(ChildrenOf(1), std::vector<i32>{3}) << "the Wait left the Selector";
  EXPECT_EQ(ChildrenOf(3), std::vector<i32>{2});
  EXPECT_EQ(ParentOf(9999), -1) << "the Inverter's old child no longer names it as its parent";
  // Every drawn link is recorded from its parent to its child, keyed by the child.
  Draw();
  EXPECT_EQ(bt->linkTable.size(), 4u);
  EXPECT_EQ(bt->linkTable.at(2), (std::pair<i32, i32>{3, 2}));
  EXPECT_EQ(bt->linkTable.at(19999), (std::pair<i32, i32>{9999, 19999}));
}

TEST_F(ImBTEditorTest, DeleteRemovesTheSelectedLinksThenNodesKeepsTheRootAndWaitsForTextFields) {
  Load();
  auto select = [] {
    NG::ClearNodeSelection();
    NG::ClearLinkSelection();
    NG::SelectLink(2);  // Selector -> Wait
    NG::SelectNode(1);  // the Selector
    NG::SelectNode(0);  // the root
  };
  // The key name field has the keyboard: Delete is the field's.
  ClickProbe("keyname:0");
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  select();
  PressKey(Platform::Key::Delete);
  EXPECT_EQ(bt->graph->nodes.size(), 6u);
  EXPECT_EQ(ParentOf(2), 1);
  PressKey(Platform::Key::Return);  // the field lets go
  Draw();
  ASSERT_FALSE(ImGui::GetIO().WantTextInput);

  select();
  PressKey(Platform::Key::Delete);
  EXPECT_EQ(bt->graph->FindNode(1), nullptr);
  ASSERT_NE(bt->graph->FindNode(0), nullptr) << "the root stays";
  EXPECT_EQ(ParentOf(2), -1);
  EXPECT_EQ(ParentOf(3), -1);
  EXPECT_TRUE(ChildrenOf(0).empty());
  EXPECT_EQ(NG::NumSelectedLinks(), 0);
  EXPECT_EQ(NG::GetSelectedNodes(), std::vector<i64>{0});
  EXPECT_TRUE(bt->linkTable.empty());
}

TEST_F(ImBTEditorTest, KeyWidgetsEditTypeNameAndValueAndPlusNamesNewKeysByARunWideCounter) {
  Load();
  // A "byte" key shows its character and takes the first one typed; empty text is 0.
  ClickProbe("keyvalue:1");
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  ASSERT_EQ(g.ActiveId, g.InputTextState.ID);
  EXPECT_STREQ(g.InputTextState.TextA.Data, "a");
  PressKey(Platform::Key::End);
  PressKey(Platform::Key::Backspace);
  EXPECT_EQ(std::any_cast<char>(Keys().keys[1].value), '\0');
  EditorTest::Type("z");
  Draw();
  EXPECT_EQ(std::any_cast<char>(Keys().keys[1].value), 'z');
  PressKey(Platform::Key::Return);

  // "Invalid" keeps the value; another type resets it to that type's default.
  OpenCombo("keytype:0");
  ClickProbe("keytype:0/Invalid");
  EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 0) << "the choice was taken";
  EXPECT_EQ(std::any_cast<int>(Keys().keys[0].value), 10);
  OpenCombo("keytype:0");
  ClickProbe("keytype:0/float");
  EXPECT_EQ(std::any_cast<float>(Keys().keys[0].value), 0.0f);

  const u32 first = ImBTEditor::newKeyCounter;
  for (int i = 0; i < 3; ++i) ClickProbe("addkey");
  ASSERT_EQ(Keys().keys.size(), 5u);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(Keys().keys[2 + i].name, "newkey" + std::to_string(first + i));
    EXPECT_EQ(std::any_cast<bool>(Keys().keys[2 + i].value), false);
  }
  ImBTEditor::SetKeyDefault(Keys().keys[1], 4);
  EXPECT_EQ(std::any_cast<std::string>(Keys().keys[1].value), "");
}

TEST_F(ImBTEditorTest, SaveWritesBothFilesWhichReadBackToTheSameTree) {
  Load();
  ClickProbe("addkey");
  DragMouse(Out(9999), In(19999));
  const ImVec2 from = Title(2);
  DragMouse(from, ImVec2(from.x + 30.0f, from.y + 10.0f));
  Support::LogCapture log;
  ClickProbe("Save");
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_EQ(log.Lines().back(), "APP: Agent's AI has been saved");
  const std::string treeText = folder->Read(kTreePath);
  const std::string boardText = folder->Read(kBoardPath);
  EXPECT_NE(treeText.find("\"S\": 9999"), std::string::npos) << treeText;
  EXPECT_NE(boardText.find("newkey"), std::string::npos) << boardText;

  // Load reads the files again; the next save writes the same text.
  ClickProbe("Load");
  EXPECT_EQ(ParentOf(19999), 9999);
  EXPECT_EQ(Node(2)->POSX, 450);
  ClickProbe("Save");
  EXPECT_EQ(folder->Read(kTreePath), treeText);
  EXPECT_EQ(folder->Read(kBoardPath), boardText);
}

TEST_F(ImBTEditorTest, EditsMadeBeforePlayAreWrittenWhenPlayStartsAndShownAfterStop) {
  Load();
  ClickProbe("addkey");
  DragMouse(Out(9999), In(19999));
  const std::string added = Keys().keys.back().name;
  Core::Event::Publish(PlayScene{});
  ASSERT_TRUE(scenes->playing);
  // The tree as play changes it is not what the files hold.
  Keys().keys.back().name = "played";
  Node(19999)->POSY = 5;
  Core::Event::Publish(StopScene{});
  FinishFrame();
  Draw();
  ASSERT_NE(bt->graph, nullptr);
  EXPECT_EQ(Keys().keys.back().name, added);
  EXPECT_EQ(ParentOf(19999), 9999);
  EXPECT_EQ(Node(19999)->POSY, 560);
}

TEST_F(ImBTEditorTest, TheTaskFolderGivesAButtonPerEntryButMetaFilesAndPicksUpNewFiles) {
  const std::string taskFolder = "Assets/Scripts/Source/AITask";
  const u64 walk = AddFile(taskFolder + "/Walk.cs", "class Walk {}", 701);  // with Walk.cs.meta
  folder->Write(taskFolder + "/Loose.cs", "class Loose {}");                 // not registered
  std::filesystem::create_directories(taskFolder + "/Sub");
  bt->taskFolder = "Assets\\Scripts\\Source\\AITask";  // a path written with "\" names the same folder
  Load();
  ItemProbe::Clear();
  Draw();
  ImVec2 min;
  EXPECT_TRUE(ItemProbe::Find("task:Walk", &min, nullptr));
  EXPECT_TRUE(ItemProbe::Find("task:Loose", &min, nullptr));
  EXPECT_TRUE(ItemProbe::Find("task:Sub", &min, nullptr));
  EXPECT_FALSE(ItemProbe::Find("task:Walk.cs", &min, nullptr)) << "no button for the .meta file";

  const std::size_t before = bt->graph->nodes.size();
  ClickProbe("task:Walk");
  ClickProbe("task:Loose");
  ASSERT_EQ(bt->graph->nodes.size(), before + 2);
  const auto walkTask = std::dynamic_pointer_cast<AI::CSharpTask>(bt->graph->nodes[before]);
  const auto looseTask = std::dynamic_pointer_cast<AI::CSharpTask>(bt->graph->nodes[before + 1]);
  ASSERT_TRUE(walkTask && looseTask);
  EXPECT_EQ(walkTask->scriptTask.GetGUID(), walk);
  EXPECT_EQ(walkTask->Instance.className, "Walk");
  EXPECT_EQ(looseTask->scriptTask.GetGUID(), 0u) << "an unregistered file gives a task without a script";
  EXPECT_FLOAT_EQ(NG::GetNodeEditorSpacePos(walkTask->ID).x, 50.0f);
  EXPECT_FLOAT_EQ(NG::GetNodeEditorSpacePos(walkTask->ID).y, 100.0f);

  // A new file shows within about a second, without the user asking.
  folder->Write(taskFolder + "/Run.cs", "class Run {}");
  ItemProbe::Clear();
  ImGui::GetIO().DeltaTime = 1.5f;
  Draw();
  ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
  Draw();
  EXPECT_TRUE(ItemProbe::Find("task:Run", &min, nullptr));
  // A folder that does not exist lists nothing.
  bt->taskFolder = "Assets/NoSuchFolder";
  ItemProbe::Clear();
  Draw();
  EXPECT_FALSE(ItemProbe::Find("task:Walk", &min, nullptr));
}

}  // namespace
