// The reflection property drawer on a small registered fixture type in headless ImGui frames:
// the flags of a drag over frames and of a click without motion, the rows that metadata and a
// missing setter decide (hidden, disabled, getter-only, u8, Core::GUID "num"), an enumeration with
// a gap and a value that is not registered, "Size" typed to grow, empty and clamp a list with
// element edits kept, a map value stored back under its key, and a string typed per character.
#include "editor/PropertyDrawer.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <rttr/registration>

#include "core/GUID.h"
#include "core/Math.h"
#include "core/Reflection.h"
#include "editor/ItemProbe.h"
#include "platform/KeyCodes.h"
#include "tests/editor/support/EditorFrames.h"

namespace {

using namespace Quor::Editor;
using EditorTest::Key;
using EditorTest::MouseButton;
using EditorTest::MouseTo;

enum class Gap { First = 0, Second = 2, Third = 5 };

struct Drawn {
  float speed = 1.0f;
  std::string text = "abc";
  Gap gap = Gap::Second;
  Gap stray = static_cast<Gap>(9);
  int hidden = 7;
  float locked = 8.0f;
  float fixedValue = 4.0f;
  unsigned char small = 3;
  Core::GUID guid{11};
  std::vector<int> list{1, 2, 3};
  std::map<std::string, int> table{{"a", 1}};

  float GetFixed() const { return fixedValue; }
};

void RegisterFixture() {
  static std::once_flag once;
  std::call_once(once, [] {
    using namespace rttr;
    using Core::METADATA_TYPE;
    Core::RegisterCoreReflection();
    registration::enumeration<Gap>("DrawnGap")(value("First", Gap::First), value("Second", Gap::Second),
                                              value("Third", Gap::Third));
    registration::class_<Drawn>("DrawnFixture")
        .property("speed", &Drawn::speed)
        .property("text", &Drawn::text)
        .property("gap", &Drawn::gap)
        .property("stray", &Drawn::stray)
        .property("hidden", &Drawn::hidden)(metadata(METADATA_TYPE::HIDDEN, true))
        .property("locked", &Drawn::locked)(metadata(METADATA_TYPE::READ_ONLY, true))
        .property_readonly("fixed", &Drawn::GetFixed)
        .property("small", &Drawn::small)
        .property("guid", &Drawn::guid)
        .property("list", &Drawn::list)
        .property("table", &Drawn::table);
  });
}

class PropertyDrawerTest : public EditorTest::HeadlessImGui {
protected:
  void SetUp() override {
    HeadlessImGui::SetUp();
    RegisterFixture();
    value = Drawn{};
    Draw();
  }
  // One frame drawing the value in a window filling the display; the call's flags and result.
  void Draw() {
    Frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
      ImGui::SetNextWindowSize(ImVec2(800.0f, 900.0f));
      ImGui::Begin("Drawn", nullptr, ImGuiWindowFlags_NoDecoration);
      activated = editCommitted = false;
      changed = DrawProperty(value, activated, editCommitted, true, false, NoMetadata());
      ImGui::End();
    });
  }
  Drawn& Value() { return value.get_value<Drawn>(); }
  void ClickAt(ImVec2 at) {
    MouseTo(at);
    Draw();
    MouseButton(0, true);
    Draw();
    MouseButton(0, false);
    Draw();
  }
  void ClickOn(const std::string& label) {
    const ImVec2 at = ItemProbe::Centre(label);
    ASSERT_GE(at.x, 0.0f) << label;
    ClickAt(at);
  }
  void Press(u32 key) {
    Key(key, true);
    Draw();
    Key(key, false);
    Draw();
  }
  // Drags the drag field `label` 20 pixels to the right, checking that the drawer reported the change.
  void DragRight(const std::string& label) {
    const ImVec2 at = ItemProbe::Centre(label);
    ASSERT_GE(at.x, 0.0f) << label;
    MouseTo(at);
    Draw();
    MouseButton(0, true);
    Draw();
    MouseTo(ImVec2(at.x + 20.0f, at.y));
    Draw();
    EXPECT_TRUE(changed) << label;
    MouseButton(0, false);
    Draw();
  }
  // Types `text` into the "Size" field of the list (opened first).
  void TypeSize(const char* text) {
    ClickOn("list/Size");
    EditorTest::Type(text);
    Draw();
    Press(Platform::Key::Return);
  }

  rttr::variant value;
  bool activated = false;
  bool editCommitted = false;
  bool changed = false;
};

TEST_F(PropertyDrawerTest, ADragActivatesOnceChangesOnEveryStepAndCommitsOnRelease) {
  const ImVec2 at = ItemProbe::Centre("speed");
  MouseTo(at);
  Draw();
  MouseButton(0, true);
  Draw();
  EXPECT_TRUE(activated);
  EXPECT_FALSE(editCommitted);
  for (int i = 1; i <= 5; ++i) {
    MouseTo(ImVec2(at.x + 10.0f * i, at.y));
    const float before = Value().speed;
    Draw();
    EXPECT_FALSE(activated) << i;
    EXPECT_TRUE(changed) << i;
    EXPECT_GT(Value().speed, before) << i;
  }
  MouseButton(0, false);
  Draw();
  EXPECT_TRUE(editCommitted);
  EXPECT_FALSE(changed);
}

TEST_F(PropertyDrawerTest, AClickWithoutMotionActivatesAndCommitsWithoutAChange) {
  const ImVec2 at = ItemProbe::Centre("speed");
  MouseTo(at);
  Draw();
  MouseButton(0, true);
  Draw();
  EXPECT_TRUE(activated);
  EXPECT_FALSE(changed);
  MouseButton(0, false);
  Draw();
  EXPECT_TRUE(editCommitted);
  EXPECT_FALSE(changed);
  EXPECT_FLOAT_EQ(Value().speed, 1.0f);
}

TEST_F(PropertyDrawerTest, MetadataAndSettersDecideWhatEachRowShowsAndTakes) {
  EXPECT_FALSE(ItemProbe::Find("hidden", nullptr, nullptr));
  EXPECT_TRUE(ItemProbe::Find("small/show more", nullptr, nullptr));
  EXPECT_TRUE(ItemProbe::Find("guid/show more", nullptr, nullptr));
  EXPECT_FALSE(ItemProbe::Find("guid/num", nullptr, nullptr));  // closed by default
  // A read-only row and a getter-only row cannot be dragged.
  for (const char* label : {"locked", "fixed"}) {
    const ImVec2 at = ItemProbe::Centre(label);
    ASSERT_GE(at.x, 0.0f) << label;
    MouseTo(at);
    Draw();
    MouseButton(0, true);
    Draw();
    MouseTo(ImVec2(at.x + 40.0f, at.y));
    Draw();
    EXPECT_FALSE(changed) << label;
    MouseButton(0, false);
    Draw();
  }
  EXPECT_FLOAT_EQ(Value().locked, 8.0f);
  EXPECT_FLOAT_EQ(Value().fixedValue, 4.0f);
  // A u8 has no widget of its own: its node is empty.
  ClickOn("small/show more");
  EXPECT_FALSE(ItemProbe::Find("small", nullptr, nullptr));
  // A GUID is drawn through its one property, a 64-bit drag.
  ClickOn("guid/show more");
  ASSERT_TRUE(ItemProbe::Find("guid/num", nullptr, nullptr));
  const ImVec2 at = ItemProbe::Centre("guid/num");
  MouseTo(at);
  Draw();
  MouseButton(0, true);
  Draw();
  MouseTo(ImVec2(at.x + 30.0f, at.y));
  Draw();
  MouseButton(0, false);
  Draw();
  EXPECT_GT(Value().guid.num, 11u);
}

TEST_F(PropertyDrawerTest, EnumerationsMapValuesThroughTheirRegisteredNames) {
  // Hovering the box activates it; picking a name commits in the same frame.
  MouseTo(ItemProbe::Centre("gap"));
  Draw();
  EXPECT_TRUE(activated);
  ClickOn("gap");
  Draw();  // the list is placed in its second frame
  ASSERT_TRUE(ItemProbe::Find("gap/Third", nullptr, nullptr));
  MouseTo(ItemProbe::Centre("gap/Third"));
  Draw();
  MouseButton(0, true);
  Draw();
  MouseButton(0, false);
  Draw();
  EXPECT_TRUE(editCommitted);
  EXPECT_TRUE(changed);
  EXPECT_EQ(Value().gap, Gap::Third);
  // A value that is not registered shows its number; a name still replaces it.
  ClickOn("stray");
  Draw();
  ASSERT_TRUE(ItemProbe::Find("stray/First", nullptr, nullptr));
  ClickOn("stray/First");
  EXPECT_EQ(Value().stray, Gap::First);
}

TEST_F(PropertyDrawerTest, SizeGrowsKeepingTheElementsEmptiesAndIsClamped) {
  ClickOn("list/show more");
  ASSERT_TRUE(ItemProbe::Find("list/Size", nullptr, nullptr));
  const struct {
    const char* typed;
    std::vector<int> expected;
    std::size_t size;
  } cases[] = {{"5", {1, 2, 3, 0, 0}, 5}, {"2", {1, 2}, 2}, {"-1", {}, 0}, {"99999999", {}, kMaxSequenceSize}};
  for (const auto& c : cases) {
    TypeSize(c.typed);
    EXPECT_EQ(Value().list.size(), c.size) << c.typed;
    if (c.size <= 5) {
      EXPECT_EQ(Value().list, c.expected) << c.typed;
    }
  }
}

TEST_F(PropertyDrawerTest, AnElementEditIsWrittenIntoItsIndex) {
  ClickOn("list/show more");
  DragRight("list/Element 1");
  EXPECT_EQ(Value().list[0], 1);
  EXPECT_GT(Value().list[1], 2);
  EXPECT_EQ(Value().list[2], 3);
}

TEST_F(PropertyDrawerTest, AMapValueEditIsStoredUnderItsKey) {
  ClickOn("table/show more");
  DragRight("table/a");
  ASSERT_EQ(Value().table.size(), 1u);
  EXPECT_GT(Value().table.at("a"), 1);
}

TEST_F(PropertyDrawerTest, AStringChangesWithEveryTypedCharacter) {
  ClickOn("text");
  for (const char* k : {"x", "y"}) {
    EditorTest::Type(k);
    Draw();
    EXPECT_TRUE(changed) << k;
  }
  EXPECT_EQ(Value().text, "abcxy");
  Press(Platform::Key::Return);
  EXPECT_FALSE(changed);
}

}  // namespace
