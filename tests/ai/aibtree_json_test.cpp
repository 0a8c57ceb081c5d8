// The tree and blackboard resources (Load, Save, Unload and their content flags, with good,
// damaged and missing files) and the AIBTree component's record form.
#include <filesystem>
#include <map>
#include <memory>
#include <vector>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "../core/support/LogCapture.h"
#include "ai/AIBTree.h"
#include "ai/AIBTreeJson.h"
#include "ai/AIBboardJson.h"
#include "ai/AIResourceTypes.h"
#include "ai/bt/BTReflection.h"
#include "core/JsonArchive.h"
#include "ecs/World.h"
#include "tests/scene/support/SceneProject.h"

using namespace Quor;
using namespace Quor::AI;

namespace {

// Tests compare the file's raw text with this constant, so even a rewrite that changed nothing but
// spacing would show. With UID 1 and the root as node 0, adding one node gives UID 2 and two
// nodes.
constexpr const char* kNewTree =
    R"({"UID": 1, "Nodes" : [{"ID": 0, "NAME" : "Root", "POSX" : 0, "POSY" : 0}] , "Links" : [] })";
// Type 2 is read back as an int, which is why the tests cast the value with any_cast<int>.
constexpr const char* kBoard = R"({"BBKeys": [{"Name": "hp", "Type": 2, "Value": 10}]})";

class AIBTreeJsonTest : public SceneTest::SceneProject {
protected:
  void SetUp() override {
    SceneProject::SetUp();
    RegisterAIResourceReflection();
    RegisterBTReflection();
  }
  // The handle is a temporary. The returned shared_ptr is what keeps the object alive for the rest
  // of a test, and it is null when the GUID gives no resource of this type.
  std::shared_ptr<AIBTreeJson> Tree(u64 guid) { return ResourceHandle::ConstructFromGUID(guid).Get<AIBTreeJson>(); }
  std::shared_ptr<AIBboardJson> Board(u64 guid) {
    return ResourceHandle::ConstructFromGUID(guid).Get<AIBboardJson>();
  }
};

// The content flag decides whether memory may go to disk: Load sets it, Save refuses without it,
// and Unload saves under it and then clears it. Unload still returns true when there was nothing
// to save.
TEST_F(AIBTreeJsonTest, ATreeIsWrittenBackOnlyWhileItHoldsWhatWasRead) {
  const u64 guid = AddFile("Assets/AI/t.bt", kNewTree, 601);
  const std::shared_ptr<AIBTreeJson> tree = Tree(guid);
  ASSERT_NE(tree, nullptr);
  EXPECT_FALSE(tree->content);
  EXPECT_FALSE(tree->Save());  // nothing read yet: the file is left alone
  EXPECT_TRUE(tree->Unload());
  EXPECT_EQ(folder->Read("Assets/AI/t.bt"), kNewTree);

  ASSERT_TRUE(tree->Load());
  EXPECT_TRUE(tree->content);
  ASSERT_EQ(tree->graph.nodes.size(), 1u);
  // Changes the graph in memory only, so the two nodes and UID 2 found in the file below can only
  // have come from Unload.
  tree->graph.AddNode("Selector");
  EXPECT_TRUE(tree->Unload());
  EXPECT_FALSE(tree->content);
  Core::JsonArchive saved;
  ASSERT_TRUE(saved.LoadFromString(folder->Read("Assets/AI/t.bt")));
  EXPECT_EQ(saved.GetDocument()["Nodes"].Size(), 2u);
  EXPECT_EQ(saved.GetDocument()["UID"].GetInt(), 2);
  // A second unload writes nothing.
  folder->Write("Assets/AI/t.bt", kNewTree);
  // The graph had two nodes when it was saved, so a second save would replace the one-node text
  // just put back.
  EXPECT_TRUE(tree->Unload());
  EXPECT_EQ(folder->Read("Assets/AI/t.bt"), kNewTree);
}

TEST_F(AIBTreeJsonTest, AFileThatCannotBeReadFailsTheLoadAndKeepsWhatWasThere) {
  // In order: an empty file, JSON cut off inside an array, plain text, and valid JSON whose top
  // level is an array instead of an object.
  const char* damaged[] = {"", "{\"UID\": 1, \"Nodes\": [", "not json at all", "[1, 2, 3]"};
  u64 guid = 610;
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    const std::string path = "Assets/AI/bad" + std::to_string(guid) + ".bt";
    // The path was built from guid before this increment, so name and GUID agree: bad610.bt is
    // registered as 610, and the next round uses 611.
    const std::shared_ptr<AIBTreeJson> tree = Tree(AddFile(path, text, guid++));
    ASSERT_NE(tree, nullptr);
    // Gives the graph something to lose: a failed load that cleared it first would leave fewer
    // than two nodes.
    tree->graph.AddNode("Sequence");
    Support::LogCapture log;
    EXPECT_FALSE(tree->Load());
    EXPECT_FALSE(tree->content);
    EXPECT_EQ(tree->graph.nodes.size(), 2u);  // the root and the Sequence: kept
    int named = 0;
    // The comparison is made before the addition and counts as 0 or 1, so this counts the log
    // lines that name the file.
    for (const std::string& line : log.Lines()) named += line.find(path) != std::string::npos;
    EXPECT_GE(named, 1);
    EXPECT_TRUE(tree->Unload());
    EXPECT_EQ(folder->Read(path), text);
  }
  // A file that is not there.
  const std::shared_ptr<AIBTreeJson> gone = Tree(AddFile("Assets/AI/gone.bt", kNewTree, 699));
  // The path is relative, so this works only while the working directory is the project folder.
  // The resource was fetched first, so only its file is gone, not its registration.
  std::filesystem::remove("Assets/AI/gone.bt");
  Support::LogCapture log;
  EXPECT_FALSE(gone->Load());
  EXPECT_EQ(log.Count("APP: Behaviour tree \"Assets/AI/gone.bt\" is missing; what was loaded before is kept and "
                      "nothing is bound to it"),
            1);
  EXPECT_FALSE(folder->Exists("Assets/AI/gone.bt"));
}

// "Teleport" is not a registered kind, so node 1 is dropped, yet the load succeeds and sets the
// content flag. Saving would then lose that node for good, which is why the first text must
// survive byte for byte in the .bak file.
TEST_F(AIBTreeJsonTest, ATreeReadInPartKeepsItsOriginalWhenSavedOver) {
  const std::string text = R"({"UID": 3, "Nodes": [{"ID": 0, "NAME": "Root", "POSX": 0, "POSY": 0},
    {"ID": 1, "NAME": "Teleport", "POSX": 0, "POSY": 0}], "Links": [{"S": 0, "E": 1}]})";
  const std::shared_ptr<AIBTreeJson> tree = Tree(AddFile("Assets/AI/part.bt", text, 620));
  ASSERT_TRUE(tree->Load());
  EXPECT_EQ(tree->graph.nodes.size(), 1u);
  EXPECT_TRUE(tree->Save());
  EXPECT_EQ(folder->Read("Assets/AI/part.bt.bak"), text);
}

TEST_F(AIBTreeJsonTest, ABlackboardFollowsTheSameRules) {
  const u64 guid = AddFile("Assets/AI/b.bb", kBoard, 630);
  const std::shared_ptr<AIBboardJson> board = Board(guid);
  ASSERT_NE(board, nullptr);
  // Taken before the load: if Load put a new Blackboard in place of this one, the lock below would
  // not give the board's current pointer.
  const std::weak_ptr<Blackboard> weak = board->blackboard;
  EXPECT_FALSE(board->Save());
  ASSERT_TRUE(board->Load());
  ASSERT_EQ(board->blackboard->keys.size(), 1u);
  EXPECT_EQ(std::any_cast<int>(board->blackboard->Find("hp")->value), 10);
  EXPECT_EQ(weak.lock(), board->blackboard);  // read into the same blackboard: references stay good
  // The literal is an int, so the key keeps its stored type and only the value goes from 10 to 3.
  board->blackboard->Find("hp")->value = 3;
  EXPECT_TRUE(board->Unload());
  Core::JsonArchive saved;
  ASSERT_TRUE(saved.LoadFromString(folder->Read("Assets/AI/b.bb")));
  EXPECT_EQ(saved.GetDocument()["BBKeys"][0]["Value"].GetInt(), 3);

  // Unload has cleared the content flag but left the keys in memory. The failed load must
  // therefore keep hp at 3, and the next Unload must leave the damaged text alone.
  folder->Write("Assets/AI/b.bb", "{\"BBKeys\": [");
  Support::LogCapture log;
  EXPECT_FALSE(board->Load());
  EXPECT_EQ(std::any_cast<int>(board->blackboard->Find("hp")->value), 3);
  EXPECT_TRUE(board->Unload());
  EXPECT_EQ(folder->Read("Assets/AI/b.bb"), "{\"BBKeys\": [");
}

TEST_F(AIBTreeJsonTest, TheComponentsRecordHoldsActiveAndBothHandles) {
  const u64 board = AddFile("Assets/AI/b.bb", kBoard, 630);
  const u64 tree = AddFile("Assets/AI/t.bt", kNewTree, 631);
  const u64 id = Create("Agent");
  ASSERT_TRUE(Zolt::World::AddComponent<AIBTree>(world, id));
  AIBTree* component = Zolt::World::GetComponent<AIBTree>(world, id);
  EXPECT_TRUE(component->Active);
  EXPECT_FALSE(component->bound);
  EXPECT_EQ(component->BlackBoard.Extension, ".bb");
  EXPECT_EQ(component->BehaviorTree.Extension, ".bt");
  // Active and both handles are moved off their defaults, so a record that merely held defaults
  // would fail. Setting bound to true shows that it is left out of the record.
  component->SetActive(false);
  component->BlackBoard.SetGUID(board);
  component->BehaviorTree.SetGUID(tree);
  component->bound = true;

  // The map owns copies of the record texts, and `text` refers into it. That is why the record can
  // still be read after ClearWorld.
  const std::map<u64, std::string> records = WorldRecords();
  const std::string& text = records.at(id);
  Core::JsonArchive in;
  ASSERT_TRUE(in.LoadFromString(text));
  const rapidjson::Value* data = nullptr;
  const rapidjson::Value& values = in.GetDocument()["Data"];
  // Looks the component up by name, since its position among the entity's components is not fixed
  // here. The pointer refers into the document of `in`, which must outlive it.
  for (rapidjson::SizeType i = 0; i < values.Size(); ++i) {
    if (values[i].HasMember("AIBTree")) data = &values[i]["AIBTree"];
  }
  ASSERT_NE(data, nullptr) << text;
  std::vector<std::string> keys;
  // RapidJSON iterates members in stored order, so the comparison checks the order of the fields
  // as well as the absence of a fourth.
  for (auto it = data->MemberBegin(); it != data->MemberEnd(); ++it) keys.emplace_back(it->name.GetString());
  EXPECT_EQ(keys, (std::vector<std::string>{"Active", "BlackBoard", "BehaviorTree"}));
  EXPECT_FALSE((*data)["Active"].GetBool());
  EXPECT_EQ((*data)["BlackBoard"]["GUID"].GetUint64(), board);
  EXPECT_EQ((*data)["BehaviorTree"]["GUID"].GetUint64(), tree);

  // Read back into a new entity: the handles count for their resources again, `bound` is not stored.
  ClearWorld();
  Core::JsonArchive records2;
  ASSERT_TRUE(records2.LoadFromString(text));
  u64 readId = 0;
  // The entity's id comes back through readId, and the lookup below uses that instead of assuming
  // the old id.
  ASSERT_TRUE(world->entityManager.ReadEntity(records2.GetDocument(), readId));
  const AIBTree* read = Zolt::World::GetComponent<AIBTree>(world, readId);
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->Active);
  EXPECT_FALSE(read->bound);
  EXPECT_EQ(read->BlackBoard.GetGUID(), board);
  EXPECT_NE(read->BehaviorTree.Get<AIBTreeJson>(), nullptr);
}

}  // namespace
