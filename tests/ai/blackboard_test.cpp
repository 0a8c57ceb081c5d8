// Blackboard keys, their type codes and the ".bb" JSON form.
#include <any>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../core/support/LogCapture.h"
#include "ai/bt/Blackboard.h"

using namespace Quor::AI;

namespace {

// WriteJson adds a member to an object that is already open, so the helper opens and closes the
// surrounding one; an empty board then gives an object holding only an empty "BBKeys" array.
std::string Write(const Blackboard& board) {
  Core::JsonArchive out;
  out.GetWriter().StartObject();
  board.WriteJson(out.GetWriter());
  out.GetWriter().EndObject();
  return out.GetString();
}

// The parse check is an EXPECT because gtest's ASSERT macros need a function returning void. After
// a parse failure the helper therefore still calls ReadJson and returns a board.
Blackboard Read(const std::string& text) {
  Core::JsonArchive in;
  EXPECT_TRUE(in.LoadFromString(text)) << text;
  Blackboard board;
  board.ReadJson(in.GetDocument());
  return board;
}

// AddKey takes a pointer and a length and empties the holder it is given; taking the value by copy
// here means that holder is the parameter.
void Add(Blackboard& board, const std::string& name, std::any value) {
  board.AddKey(name.data(), name.size(), std::move(value));
}

}  // namespace

// The code follows the exact held type with no conversion: 1.5f gives 3, but the double 1.5 gives
// 255. An empty holder gives 255 too, so that code alone does not tell empty from unsupported.
TEST(BlackboardTypeTag, CodesOfTheHeldType) {
  EXPECT_EQ(BlackboardTypeTag(std::any(false)), 0);
  EXPECT_EQ(BlackboardTypeTag(std::any('x')), 1);
  EXPECT_EQ(BlackboardTypeTag(std::any(7)), 2);
  EXPECT_EQ(BlackboardTypeTag(std::any(1.5f)), 3);
  EXPECT_EQ(BlackboardTypeTag(std::any(std::string("s"))), 4);
  EXPECT_EQ(BlackboardTypeTag(std::any()), 255);
  EXPECT_EQ(BlackboardTypeTag(std::any(1.5)), 255);
  EXPECT_EQ(BlackboardTypeTag(std::any(u8{1})), 255);
  EXPECT_EQ(BlackboardTypeTag(std::any("literal")), 255);  // a const char*, not a string
}

TEST(Blackboard, AddKeyAppendsWithoutDuplicateTestAndEmptiesTheHolder) {
  Blackboard board;
  std::any value = 3;
  board.AddKey("hp", 2, std::move(value));
  EXPECT_FALSE(value.has_value());
  std::any other = std::string("x");
  board.AddKey("hpX", 2, std::move(other));  // the length decides the name
  ASSERT_EQ(board.keys.size(), 2u);
  EXPECT_EQ(board.keys[1].name, "hp");
  // With two keys of one name, Find gives the first, so the later one is reachable only through
  // the list.
  EXPECT_EQ(board.Find("hp"), &board.keys[0]);
  EXPECT_EQ(board.Find("HP"), nullptr);
}

TEST(BlackboardJson, EveryTypeRoundTrips) {
  Blackboard board;
  Add(board, "alive", true);
  Add(board, "grade", 'A');
  // A zero character is written as an empty string; the stored type code 1 is what turns it back
  // into a char on reading.
  Add(board, "nul", '\0');
  Add(board, "hp", -12);
  Add(board, "half", 0.5f);
  // 0.1f has no exact decimal form: widened to double it prints as 0.10000000149011612, and
  // narrowing that gives the same float again.
  Add(board, "tenth", 0.1f);
  Add(board, "who", std::string("Bob \"B\""));
  Add(board, "hp", 99);  // duplicates are kept, in order
  const std::string text = Write(board);
  // The newline after a number marks its end, so 0.5 cannot match the start of a longer number.
  for (const char* part : {"\"Name\": \"alive\",\n            \"Type\": 0,\n            \"Value\": true",
                           "\"Type\": 1,\n            \"Value\": \"A\"", "\"Type\": 1,\n            \"Value\": \"\"",
                           "\"Value\": -12", "\"Value\": 0.5\n", "\"Value\": 0.10000000149011612\n",
                           "\"Value\": \"Bob \\\"B\\\"\"", "\"Value\": 99"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }

  Support::LogCapture log;
  const Blackboard back = Read(text);
  EXPECT_TRUE(log.Lines().empty());
  ASSERT_EQ(back.keys.size(), 8u);
  EXPECT_EQ(std::any_cast<bool>(back.keys[0].value), true);
  EXPECT_EQ(std::any_cast<char>(back.keys[1].value), 'A');
  EXPECT_EQ(std::any_cast<char>(back.keys[2].value), '\0');
  EXPECT_EQ(std::any_cast<int>(back.keys[3].value), -12);
  EXPECT_EQ(std::any_cast<float>(back.keys[4].value), 0.5f);
  EXPECT_EQ(std::any_cast<float>(back.keys[5].value), 0.1f);
  EXPECT_EQ(std::any_cast<std::string>(back.keys[6].value), "Bob \"B\"");
  EXPECT_EQ(back.keys[7].name, "hp");
  EXPECT_EQ(std::any_cast<int>(back.keys[7].value), 99);
  EXPECT_EQ(Write(back), text);
}

TEST(BlackboardJson, AbsentOrEmptyKeysGiveAnEmptyBlackboard) {
  for (const char* text : {"{}", R"({"BBKeys": []})", R"({"BBKeys": 3})", "[]"}) {
    Blackboard board;
    // The old key shows that reading replaces the contents, even when "BBKeys" is absent or no
    // array, or the document itself is no object.
    Add(board, "old", 1);
    Core::JsonArchive in;
    ASSERT_TRUE(in.LoadFromString(text));
    board.ReadJson(in.GetDocument());
    EXPECT_TRUE(board.keys.empty()) << text;
  }
  EXPECT_EQ(Write(Blackboard()), "{\n    \"BBKeys\": []\n}");
}

TEST(BlackboardJson, UnknownTypeIsAKeyWithoutValueWrittenAsMinusOne) {
  Support::LogCapture log;
  const Blackboard board = Read(R"({"BBKeys": [{"Name": "odd", "Type": 7, "Value": 3}]})");
  EXPECT_EQ(log.Count("CORE: Unknown Blackboard key type"), 1);
  ASSERT_EQ(board.keys.size(), 1u);
  EXPECT_EQ(board.keys[0].name, "odd");
  EXPECT_FALSE(board.keys[0].value.has_value());
  const std::string text = Write(board);
  EXPECT_NE(text.find("\"Type\": -1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Value"), std::string::npos) << text;

  // Read back the same way, warning again.
  const Blackboard again = Read(text);
  // The capture spans both reads, so the count is a running total: type 7 warned once, and the
  // written -1 is just as unknown.
  EXPECT_EQ(log.Count("CORE: Unknown Blackboard key type"), 2);
  ASSERT_EQ(again.keys.size(), 1u);
  EXPECT_EQ(BlackboardTypeTag(again.keys[0].value), 255);
}

TEST(BlackboardJson, ValuesOfAnotherKindReadAsZero) {
  struct Case {
    const char* element;
    // The expected code follows "Type" even when the value is unusable, so a bad value still
    // leaves a typed zero and not an empty holder.
    u8 code;
    std::string name;
    int warnings;
  };
  // Range counts as well as kind: 5000000000 is above the int maximum of 2147483647, and 1e300 is
  // above the largest float, about 3.4e38. In the last row the string "2" is not taken as a code,
  // so the key becomes a bool.
  const Case cases[] = {
      {R"({"Name": "a", "Value": true})", 0, "a", 0},  // "Type" absent: bool
      {R"({"Name": "b", "Type": 0, "Value": 1})", 0, "b", 1},
      {R"({"Name": "c", "Type": 1, "Value": 65})", 1, "c", 1},
      {R"({"Name": "d", "Type": 2, "Value": 2.5})", 2, "d", 1},
      {R"({"Name": "e", "Type": 2, "Value": 5000000000})", 2, "e", 1},
      {R"({"Name": "f", "Type": 3, "Value": "0.5"})", 3, "f", 1},
      {R"({"Name": "g", "Type": 3, "Value": 1e300})", 3, "g", 1},
      {R"({"Name": "h", "Type": 4, "Value": null})", 4, "h", 1},
      {R"({"Name": 9, "Type": 4})", 4, "", 1},
      {R"({"Type": "2", "Value": 2})", 0, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    // A fresh capture for each case, made before the read, keeps warnings of earlier cases out of
    // the count.
    Support::LogCapture log;
    const Blackboard board = Read(std::string(R"({"BBKeys": [)") + c.element + "]}");
    ASSERT_EQ(board.keys.size(), 1u);
    const BlackboardKey& key = board.keys[0];
    EXPECT_EQ(key.name, c.name);
    // This has to stop the test on a mismatch, since any_cast to another type would throw below.
    ASSERT_EQ(BlackboardTypeTag(key.value), c.code);
    switch (c.code) {
      // Only case "a" holds a real true; the other bool cases must read as false.
      case 0: EXPECT_EQ(std::any_cast<bool>(key.value), key.name == "a"); break;
      case 1: EXPECT_EQ(std::any_cast<char>(key.value), '\0'); break;
      case 2: EXPECT_EQ(std::any_cast<int>(key.value), 0); break;
      case 3: EXPECT_EQ(std::any_cast<float>(key.value), 0.0f); break;
      default: EXPECT_EQ(std::any_cast<std::string>(key.value), ""); break;
    }
    EXPECT_EQ(static_cast<int>(log.Lines().size()), c.warnings);
  }

  // An element that is no object is skipped with a warning; the others still load.
  Support::LogCapture log;
  const Blackboard board = Read(R"({"BBKeys": [3, {"Name": "x", "Type": 2, "Value": 4}]})");
  ASSERT_EQ(board.keys.size(), 1u);
  EXPECT_EQ(board.keys[0].name, "x");
  // The message counts positions in the file, not in the loaded list: "x" is element 1 there but
  // lands at keys[0].
  EXPECT_EQ(log.Count("APP: Blackboard: \"BBKeys\" element 0 is not an object; skipped"), 1);
}
