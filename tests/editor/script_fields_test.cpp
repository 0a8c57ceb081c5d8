// The script field inspector on a live C# object of a compiled fixture class in headless ImGui
// frames: an int dragged live with its flags, a float and a double, a null string typed into, an
// int[] under its closed header with rows Element0 and Element1, a ulong[] element of 2^40 that
// keeps its high bits through an edit, a uint[] element above 2^31 kept unsigned, a Vector3, and
// the fields that get no widget or no row.
#include "editor/ScriptFields.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>
#include <mono/metadata/object.h>

#include "core/Types.h"
#include "editor/ItemProbe.h"
#include "editor/PropertyDrawer.h"
#include "scripting/Marshalling.h"
#include "scripting/MonoWrapper.h"
#include "tests/editor/support/EditorFrames.h"

namespace {

using namespace Quor::Editor;
using EditorTest::MouseButton;
using EditorTest::MouseTo;

// Stops the runtime after the program's last test (it cannot start twice in a process).
class RuntimeEnvironment final : public ::testing::Environment {
public:
  void TearDown() override {
    if (Quor::MonoWrapper::RuntimeRunning()) Quor::MonoWrapper::StopRuntime();
  }
};
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

class ScriptFieldsTest : public EditorTest::HeadlessImGui {
protected:
  void SetUp() override {
    HeadlessImGui::SetUp();
    Quor::MonoWrapper::KeepRuntimeForProcess(true);
    ASSERT_TRUE(Quor::MonoWrapper::StartRuntime());
    std::filesystem::copy_file(QUOR_EDITOR_FIXTURE_ASSEMBLY, folder->project / "QuorScripts.dll",
                               std::filesystem::copy_options::overwrite_existing);
    Quor::MonoWrapper::SetEditorShownQuery([] { return false; });
    Quor::CompileScripts();
    Quor::MonoWrapper::SetEditorShownQuery({});
    object = Quor::MonoWrapper::CreateObject("InspectorFields", "Quor");
    ASSERT_NE(object, nullptr);
    pin = mono_gchandle_new(object, true);
    Draw();
  }
  void TearDown() override {
    if (pin != 0) mono_gchandle_free(pin);
    Quor::MonoWrapper::UnloadScriptDomain();
    HeadlessImGui::TearDown();
  }
  void Draw() {
    Frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
      ImGui::SetNextWindowSize(ImVec2(800.0f, 900.0f));
      ImGui::Begin("Fields", nullptr, ImGuiWindowFlags_NoDecoration);
      activated = editCommitted = false;
      found = DrawScriptFields(object, "InspectorFields", activated, editCommitted, true);
      ImGui::End();
    });
  }
  template <typename T>
  T Field(const char* name) {
    T value{};
    mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), name), &value);
    return value;
  }
  template <typename T>
  T Element(const char* name, uintptr_t i) {
    MonoArray* array = Field<MonoArray*>(name);
    return mono_array_get(array, T, i);
  }
  // Presses on `label`, moves `dx` pixels right over `steps` frames, releases.
  void Drag(const std::string& label, float dx, int steps = 1) {
    const ImVec2 at = ItemProbe::Centre(label);
    ASSERT_GE(at.x, 0.0f) << label;
    MouseTo(at);
    Draw();
    MouseButton(0, true);
    Draw();
    for (int i = 1; i <= steps; ++i) {
      MouseTo(ImVec2(at.x + dx * i / steps, at.y));
      Draw();
    }
    MouseButton(0, false);
    Draw();
  }
  void ClickOn(const std::string& label) {
    const ImVec2 at = ItemProbe::Centre(label);
    ASSERT_GE(at.x, 0.0f) << label;
    MouseTo(at);
    Draw();
    MouseButton(0, true);
    Draw();
    MouseButton(0, false);
    Draw();
  }

  MonoObject* object = nullptr;
  u32 pin = 0;
  bool activated = false;
  bool editCommitted = false;
  bool found = false;
};

TEST_F(ScriptFieldsTest, AnIntDragWritesTheObjectEveryFrameWithTheFlagsAtItsEnds) {
  EXPECT_TRUE(found);
  const ImVec2 at = ItemProbe::Centre("count");
  MouseTo(at);
  Draw();
  MouseButton(0, true);
  Draw();
  EXPECT_TRUE(activated);
  int last = Field<int>("count");
  for (int i = 1; i <= 4; ++i) {
    MouseTo(ImVec2(at.x + 8.0f * i, at.y));
    Draw();
    EXPECT_GT(Field<int>("count"), last) << i;
    last = Field<int>("count");
  }
  MouseButton(0, false);
  Draw();
  EXPECT_TRUE(editCommitted);
}

TEST_F(ScriptFieldsTest, FloatsAndDoublesDragAtTheirOwnSpeeds) {
  Drag("speed", 10.0f);
  const float speed = Field<float>("speed");
  EXPECT_GT(speed, 0.5f + 0.3f);  // 0.1 a pixel
  Drag("exact", 10.0f);
  const double exact = Field<double>("exact");
  EXPECT_GT(exact, 1.25);
  EXPECT_LT(exact, 1.25 + 0.05);  // 0.001 a pixel
}

TEST_F(ScriptFieldsTest, ANullStringTakesEachTypedCharacter) {
  EXPECT_EQ(Field<MonoString*>("title"), nullptr);
  ClickOn("title");
  std::string typed;
  for (const char* k : {"a", "b", "c"}) {
    EditorTest::Type(k);
    Draw();
    typed += k;
    EXPECT_EQ(Quor::MonoWrapper::ToStdString(Field<MonoString*>("title")), typed);
  }
}

TEST_F(ScriptFieldsTest, ArraysOpenUnderTheirHeaderWithOneRowPerElement) {
  EXPECT_TRUE(ItemProbe::Find("pair/##", nullptr, nullptr));
  EXPECT_FALSE(ItemProbe::Find("pair/Element0", nullptr, nullptr));
  ClickOn("pair/##");
  EXPECT_TRUE(ItemProbe::Find("pair/Element0", nullptr, nullptr));
  EXPECT_TRUE(ItemProbe::Find("pair/Element1", nullptr, nullptr));
  EXPECT_FALSE(ItemProbe::Find("pair/Element2", nullptr, nullptr));
  Drag("pair/Element1", 6.0f);
  EXPECT_EQ(Element<int>("pair", 0), 4);
  EXPECT_GT(Element<int>("pair", 1), 5);
}

TEST_F(ScriptFieldsTest, WideArrayElementsKeepTheirHighBitsThroughAnEdit) {
  const struct {
    const char* field;
    unsigned long long start;
    bool wide;
  } cases[] = {{"ids", 1ull << 40, true}, {"large", 4000000000ull, false}};
  for (const auto& c : cases) {
    ClickOn(std::string(c.field) + "/##");
    Drag(std::string(c.field) + "/Element0", 5.0f);
    const unsigned long long now = c.wide ? Element<unsigned long long>(c.field, 0) : Element<unsigned>(c.field, 0);
    EXPECT_GT(now, c.start) << c.field;
    EXPECT_LT(now, c.start + 100) << c.field;
  }
}

TEST_F(ScriptFieldsTest, AVectorDragsItsThreeFloatsAndUnhandledFieldsGetNoWidget) {
  ImVec2 min;
  ImVec2 max;
  ASSERT_TRUE(ItemProbe::Find("place", &min, &max));
  const ImVec2 at(min.x + (max.x - min.x) / 6.0f, (min.y + max.y) * 0.5f);
  MouseTo(at);
  Draw();
  MouseButton(0, true);
  Draw();
  MouseTo(ImVec2(at.x + 20.0f, at.y));
  Draw();
  MouseButton(0, false);
  Draw();
  MonoObject* place = Field<MonoObject*>("place");
  EXPECT_GT(Quor::MonoWrapper::GetFloatField(place, "_x"), 1.0f);
  EXPECT_FLOAT_EQ(Quor::MonoWrapper::GetFloatField(place, "_y"), 2.0f);
  for (const char* none : {"nowhere", "wide", "shared", "hidden"}) {
    EXPECT_FALSE(ItemProbe::Find(none, nullptr, nullptr)) << none;
  }
}

TEST_F(ScriptFieldsTest, AClassMissingFromTheImageShowsNothing) {
  bool a = false;
  bool c = false;
  bool result = true;
  Frame([&] {
    ImGui::Begin("Fields");
    result = DrawScriptFields(object, "NoSuchClass", a, c, true);
    ImGui::End();
  });
  EXPECT_FALSE(result);
}

}  // namespace
