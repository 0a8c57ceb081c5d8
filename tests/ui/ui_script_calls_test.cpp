// The 50 calls of the UI classes from C#: a table over every field pair (what each setter
// writes, whether it marks the component dirty, what each getter reads), the defaults, the
// null wrapper and a gone component, the colour's live view (its writes mark the component
// dirty too), the font and texture setters with their counts, and a script whose changes reach
// the UI system's records in the next frame.
#include "ui/UIScriptCalls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../core/support/LogCapture.h"
#include "../scripting/support/ExternCalls.h"
#include "../scripting/support/SceneCalls.h"
#include "../scripting/support/ScriptRuntime.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "resources/Font.h"
#include "scene/Transform.h"
#include "scripting/ScriptingLink.h"
#include "support/UIWorld.h"
#include "tests/graphics/support/TestResources.h"
#include "ui/UIButton.h"
#include "ui/UICheckbox.h"
#include "ui/UIElement.h"
#include "ui/UISlider.h"
#include "ui/UIText.h"

namespace {

using namespace Quor;
using TestSupport::CallExtern;
using TestSupport::CallMethod;
using TestSupport::HandleOf;
using TestSupport::Str;
using TestSupport::Text;
using TestSupport::Unbox;

// Runs the calls behind the C# UI classes by class and method name and compares two sides: the
// component in the world and the value handed back to C#. The fixture links the calls to a world
// in which one entity has all five components, and a handle made from the entity id plays the part
// of the C# wrapper. A typical check clears the dirty byte, makes one call, then reads the field
// and the byte again. The last test goes further: a C# method changes components, a frame runs,
// and the renderer's records are read.
constexpr u64 kFontA = 811;
constexpr u64 kFontB = 812;
constexpr u64 kTexture = 813;

class UIScriptCallsTest : public ::testing::Test {
protected:
  // The link carries the raw pointer of the world, so it can be set only once the world exists,
  // and the entity is created in that same world.
  void SetUp() override {
    project = std::make_unique<TestSupport::ScriptProject>();
    scene = std::make_unique<UITest::UIWorld>();
    ScriptingLink link;
    link.world = scene->world;
    SetScriptLink(link);
    // One entity holding all five components.
    id = scene->Create<Transform, UIElement, UIText, UIButton, UICheckbox, UISlider>();
  }
  // Takes things down in the reverse order. The link goes first, since it still points to the
  // world that the next line destroys, and the script project goes last.
  void TearDown() override {
    SetScriptLink({});
    scene.reset();
    project.reset();
  }

  template <typename T>
  T* Get() { return scene->Get<T>(id); }

  std::unique_ptr<TestSupport::ScriptProject> project;
  // TearDown destroys the world while this member still exists, so the handles in the components
  // let go of their resources before the manager that holds them is gone.
  VantorTest::TestResources resources;
  std::unique_ptr<UITest::UIWorld> scene;
  u64 id = 0;
};

// One field and its getter and setter: the component's dirty byte and the field, reached from
// the world (a relocation may move the component between calls).
template <typename V>
struct FieldCase {
  const char* klass;
  const char* field;  // the call names are Get<field>_Internal and Set<field>_Internal
  std::function<bool&(Zolt::World*, u64)> dirty;
  std::function<V&(Zolt::World*, u64)> value;
  bool setterMarksDirty;
};

template <typename T>
std::function<bool&(Zolt::World*, u64)> DirtyOf() {
  // The return type is written out because a lambda without it would return the bool by value, and
  // the reference that the std::function promises would then have nothing lasting to refer to.
  return [](Zolt::World* w, u64 e) -> bool& { return Zolt::World::GetComponent<T>(w, e)->IsDirty; };
}

// auto& yields the field's own type, so the member must be exactly the V of its FieldCase: a u32
// field cannot fill a FieldCase<i32>. The member is named apart from the call because the two can
// differ, as Min and MinValue do.
#define UI_FIELD(T, member) [](Zolt::World* w, u64 e) -> auto& { return Zolt::World::GetComponent<T>(w, e)->member; }

// Checks the setter against the field, then the getter against a field written directly, so that a
// fault in one cannot hide a fault in the other. The values a and b must differ: whatever the
// field held before, a setter that does nothing fails on one of them, and so does a getter with a
// constant answer. The getter half runs b, then a, so the field is left at a, which later cases on
// the same entity start from.
template <typename V>
void CheckField(const FieldCase<V>& c, Zolt::World* world, u64 id, V a, V b) {
  const std::string get = std::string("Get") + c.field + "_Internal";
  const std::string set = std::string("Set") + c.field + "_Internal";
  void* handle = HandleOf(id);
  for (V v : {a, b}) {
    // The round before may have left the byte set, and a setter that forgot to mark the component
    // would then pass.
    c.dirty(world, id) = false;
    CallExtern(c.klass, set.c_str(), {&handle, &v});
    EXPECT_EQ(c.value(world, id), v) << c.klass << "::" << set;
    EXPECT_EQ(c.dirty(world, id), c.setterMarksDirty) << c.klass << "::" << set << " and the dirty byte";
  }
  for (V v : {b, a}) {
    c.value(world, id) = v;
    c.dirty(world, id) = false;
    EXPECT_EQ(Unbox<V>(CallExtern(c.klass, get.c_str(), {&handle})), v) << c.klass << "::" << get;
    EXPECT_FALSE(c.dirty(world, id)) << c.klass << "::" << get << " leaves the dirty byte";
  }
}

TEST_F(UIScriptCallsTest, EverySetterWritesItsFieldAndMarksTheComponentButThePressedStateAndTheSliderValue) {
  const std::vector<FieldCase<bool>> flags = {
      {"UIText", "IsActive", DirtyOf<UIText>(), UI_FIELD(UIText, IsActive), true},
      {"UIElement", "IsActive", DirtyOf<UIElement>(), UI_FIELD(UIElement, IsActive), true},
      {"UIButton", "IsActive", DirtyOf<UIButton>(), UI_FIELD(UIButton, IsActive), true},
      {"UIButton", "IsPressed", DirtyOf<UIButton>(), UI_FIELD(UIButton, IsPressed), false},
      {"UIButton", "IsHovered", DirtyOf<UIButton>(), UI_FIELD(UIButton, IsHovered), true},
      {"UICheckbox", "IsActive", DirtyOf<UICheckbox>(), UI_FIELD(UICheckbox, IsActive), true},
      {"UICheckbox", "IsChecked", DirtyOf<UICheckbox>(), UI_FIELD(UICheckbox, IsChecked), true},
      {"UICheckbox", "IsHovered", DirtyOf<UICheckbox>(), UI_FIELD(UICheckbox, IsHovered), true},
      {"UISlider", "IsActive", DirtyOf<UISlider>(), UI_FIELD(UISlider, IsActive), true},
      {"UISlider", "IsHandle", DirtyOf<UISlider>(), UI_FIELD(UISlider, isHandle), true},
      {"UISlider", "IsUsing", DirtyOf<UISlider>(), UI_FIELD(UISlider, IsUsing), true},
      {"UISlider", "IsHovered", DirtyOf<UISlider>(), UI_FIELD(UISlider, IsHovered), true},
  };
  for (const auto& c : flags) CheckField<bool>(c, scene->world, id, true, false);

  // The setter for Value neither clamps nor looks at the range. The two rows before it each leave
  // their field at -3.5, so Min and Max are both -3.5 when Value is set to 250, and 250 is what
  // has to be stored. Both test numbers are exact in binary, so comparing with == is sound.
  const std::vector<FieldCase<f32>> numbers = {
      {"UISlider", "MinValue", DirtyOf<UISlider>(), UI_FIELD(UISlider, Min), true},
      {"UISlider", "MaxValue", DirtyOf<UISlider>(), UI_FIELD(UISlider, Max), true},
      {"UISlider", "Value", DirtyOf<UISlider>(), UI_FIELD(UISlider, Value), false},
  };
  for (const auto& c : numbers) CheckField<f32>(c, scene->world, id, -3.5f, 250.0f);

  // Any integer is stored as the render mode; the font size is unsigned (a negative one is 0).
  CheckField<i32>({"UIElement", "RenderMode", DirtyOf<UIElement>(),
                   [](Zolt::World* w, u64 e) -> i32& {
                     // Views the enum's storage as an integer, so that 7 can be compared without
                     // being a named mode. This holds only while the enum is stored in 32 bits.
                     return reinterpret_cast<i32&>(Zolt::World::GetComponent<UIElement>(w, e)->RenderMode);
                   },
                   true},
                  scene->world, id, 7, 2);
  CheckField<u32>({"UIText", "FontSize", DirtyOf<UIText>(), UI_FIELD(UIText, FontSize), true}, scene->world, id,
                  24u, 10u);
  void* handle = HandleOf(id);
  i32 negative = -5;
  // The negative size has to be caught before the conversion to unsigned: a plain cast of -5 would
  // store 4294967291.
  CallExtern("UIText", "SetFontSize_Internal", {&handle, &negative});
  EXPECT_EQ(Get<UIText>()->FontSize, 0u);
  Get<UIText>()->FontSize = 4000000000u;
  // The getter saturates. 4000000000 does not fit a C# int, and a plain cast would answer
  // -294967296 instead of the largest int.
  EXPECT_EQ(Unbox<i32>(CallExtern("UIText", "GetFontSize_Internal", {&handle})), 2147483647);

  // The text.
  Get<UIText>()->IsDirty = false;
  CallExtern("UIText", "SetText_Internal", {&handle, Str("Héllo\nworld")});
  EXPECT_EQ(Get<UIText>()->Text, "Héllo\nworld");
  EXPECT_TRUE(Get<UIText>()->IsDirty);
  Get<UIText>()->IsDirty = false;
  EXPECT_EQ(Text(CallExtern("UIText", "GetText_Internal", {&handle})), "Héllo\nworld");
  EXPECT_FALSE(Get<UIText>()->IsDirty);
}

#undef UI_FIELD

TEST_F(UIScriptCallsTest, ColoursPassUnscaledAndTheReadBackIsALiveViewThatMarksTheComponent) {
  void* handle = HandleOf(id);
  const char* classes[] = {"UIText", "UIElement", "UIButton", "UICheckbox", "UISlider"};
  auto colourOf = [this](const std::string& klass) -> Color4& {
    if (klass == "UIText") return Get<UIText>()->Color;
    if (klass == "UIElement") return Get<UIElement>()->Color;
    if (klass == "UIButton") return Get<UIButton>()->Color;
    if (klass == "UICheckbox") return Get<UICheckbox>()->Color;
    return Get<UISlider>()->Color;
  };
  auto dirtyOf = [this](const std::string& klass) -> bool& {
    if (klass == "UIText") return Get<UIText>()->IsDirty;
    if (klass == "UIElement") return Get<UIElement>()->IsDirty;
    if (klass == "UIButton") return Get<UIButton>()->IsDirty;
    if (klass == "UICheckbox") return Get<UICheckbox>()->IsDirty;
    return Get<UISlider>()->IsDirty;
  };
  for (const char* klass : classes) {
    MonoObject* colour = MonoWrapper::MakeColor({0.5f, 0.25f, 1.0f, 1.0f});
    dirtyOf(klass) = false;
    CallExtern(klass, "SetColor_Internal", {&handle, colour});
    EXPECT_EQ(colourOf(klass), (Color4{0.5f, 0.25f, 1.0f, 1.0f})) << klass;
    EXPECT_TRUE(dirtyOf(klass)) << klass;

    dirtyOf(klass) = false;
    MonoObject* view = CallExtern(klass, "GetColor_Internal", {&handle});
    Color4 read{};
    ASSERT_TRUE(MonoWrapper::ReadColor(view, read)) << klass;
    EXPECT_EQ(read, (Color4{0.5f, 0.25f, 1.0f, 1.0f})) << klass;
    EXPECT_NE(MonoWrapper::GetHandleField(view), 0u) << klass << ": a live view";
    EXPECT_FALSE(dirtyOf(klass)) << klass;
    // A write through the view reaches the component and marks it for the UI system.
    f32 g = 0.75f;
    // The byte was cleared before the getter ran and checked to be still clear after it, so the
    // mark found below can come only from set_g. Green goes from 0.25 to 0.75, a real change, and
    // blue, read back through the same view, must still be 1.
    CallMethod(view, "set_g", {&g});
    EXPECT_EQ(colourOf(klass).g, 0.75f) << klass;
    EXPECT_TRUE(dirtyOf(klass)) << klass << ": a view write marks the component";
    EXPECT_EQ(Unbox<f32>(CallMethod(view, "get_b", {})), 1.0f) << klass;
  }
  // Another component's view of the same entity is its own.
  MonoObject* text = CallExtern("UIText", "GetColor_Internal", {&handle});
  MonoObject* slider = CallExtern("UISlider", "GetColor_Internal", {&handle});
  // Both views belong to one entity, so a handle derived from the entity id alone would be equal
  // here. The handle has to tell the component type apart as well.
  EXPECT_NE(MonoWrapper::GetHandleField(text), MonoWrapper::GetHandleField(slider));
}

TEST_F(UIScriptCallsTest, DefaultsAndTheNullWrapperAndAGoneComponent) {
  u64 fresh = scene->Create<Transform, UIText, UISlider>();
  void* handle = HandleOf(fresh);
  EXPECT_EQ(Unbox<i32>(CallExtern("UIText", "GetFontSize_Internal", {&handle})), 10);
  EXPECT_EQ(Unbox<f32>(CallExtern("UISlider", "GetMinValue_Internal", {&handle})), 0.0f);
  EXPECT_EQ(Unbox<f32>(CallExtern("UISlider", "GetMaxValue_Internal", {&handle})), 1.0f);

  // The null wrapper: every call answers its zero value, silently.
  Support::LogCapture quiet("%l %n: %v");
  // The null is the value of the handle argument. The calls still get a valid address, &none, just
  // as they get &handle for a live wrapper.
  void* none = nullptr;
  bool yes = true;
  f32 one = 1.0f;
  i32 five = 5;
  u64 guid = kFontA;
  MonoObject* colour = MonoWrapper::MakeColor({1.0f, 1.0f, 1.0f, 1.0f});
  const char* classes[] = {"UIText", "UIElement", "UIButton", "UICheckbox", "UISlider"};
  for (const char* klass : classes) {
    CallExtern(klass, "SetIsActive_Internal", {&none, &yes});
    CallExtern(klass, "SetColor_Internal", {&none, colour});
    EXPECT_FALSE(Unbox<bool>(CallExtern(klass, "GetIsActive_Internal", {&none}))) << klass;
    MonoObject* c = CallExtern(klass, "GetColor_Internal", {&none});
    ASSERT_NE(c, nullptr) << klass;
    EXPECT_EQ(MonoWrapper::GetHandleField(c), 0u) << klass;
    // Starts as all ones, so the zeros compared below must have been written by ReadColor and not
    // left over from here.
    Color4 read{1, 1, 1, 1};
    ASSERT_TRUE(MonoWrapper::ReadColor(c, read));
    EXPECT_EQ(read, (Color4{0, 0, 0, 0})) << klass << ": the parameterless constructor's colour";
  }
  CallExtern("UIText", "SetText_Internal", {&none, Str("x")});
  CallExtern("UIText", "SetFont_Internal", {&none, &guid});
  CallExtern("UIText", "SetFontSize_Internal", {&none, &five});
  CallExtern("UIElement", "SetDiffuseMap_Internal", {&none, &guid});
  CallExtern("UIElement", "SetRenderMode_Internal", {&none, &five});
  CallExtern("UISlider", "SetValue_Internal", {&none, &one});
  EXPECT_EQ(Text(CallExtern("UIText", "GetText_Internal", {&none})), "");
  EXPECT_EQ(Unbox<i32>(CallExtern("UIText", "GetFontSize_Internal", {&none})), 0);
  EXPECT_EQ(Unbox<i32>(CallExtern("UIElement", "GetRenderMode_Internal", {&none})), 0);
  EXPECT_EQ(Unbox<f32>(CallExtern("UISlider", "GetMaxValue_Internal", {&none})), 0.0f);
  EXPECT_EQ(Unbox<bool>(CallExtern("UIButton", "GetIsPressed_Internal", {&none})), false);
  EXPECT_EQ(MonoWrapper::GetIdField(CallExtern("UIText", "GetFont_Internal", {&none})), 0u);
  EXPECT_EQ(MonoWrapper::GetIdField(CallExtern("UIElement", "GetDiffuseMap_Internal", {&none})), 0u);
  EXPECT_TRUE(quiet.Lines().empty());

  // A wrapper whose component has gone: zero values, one warning per call and entity.
  ASSERT_TRUE(scene->Remove<UISlider>(fresh));
  Support::LogCapture log("%l %n: %v");
  EXPECT_EQ(Unbox<f32>(CallExtern("UISlider", "GetMaxValue_Internal", {&handle})), 0.0f);
  EXPECT_EQ(Unbox<f32>(CallExtern("UISlider", "GetMaxValue_Internal", {&handle})), 0.0f);
  CallExtern("UISlider", "SetValue_Internal", {&handle, &one});
  // Three calls make two lines. The second GetMaxValue repeats a pair of call and entity that has
  // already warned and stays silent, while SetValue is a different call on the same entity and
  // warns for itself.
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_NE(log.Lines()[0].find("GetMaxValue_Internal"), std::string::npos) << log.Lines()[0];
  EXPECT_NE(log.Lines()[1].find("SetValue_Internal"), std::string::npos) << log.Lines()[1];
}

TEST_F(UIScriptCallsTest, FontAndTextureSettersHoldOneCountOnTheNewResourceAndAnUnknownGuidIsKept) {
  for (u64 guid : {kFontA, kFontB}) {
    auto font = std::make_shared<Font>();
    font->guid = guid;
    font->path = "Assets/FreeTypeFont/Font" + std::to_string(guid) + ".ttf";
    resources.manager.resources[guid] = font;
    resources.manager.guidsByPath[font->path] = guid;
  }
  resources.AddTexture(kTexture, "Panel", false);
  void* handle = HandleOf(id);

  u64 guid = kFontA;
  Get<UIText>()->IsDirty = false;
  CallExtern("UIText", "SetFont_Internal", {&handle, &guid});
  EXPECT_TRUE(Get<UIText>()->IsDirty);
  EXPECT_EQ(Get<UIText>()->Font.GetGUID(), kFontA);
  EXPECT_EQ(resources.Count(kFontA), 1);
  guid = kFontB;
  // Replacing the font moves the count: kFontA goes from 1 to 0 and kFontB from 0 to 1. A setter
  // that took the new font without letting go of the old one would leave kFontA at 1.
  CallExtern("UIText", "SetFont_Internal", {&handle, &guid});
  EXPECT_EQ(resources.Count(kFontA), 0) << "the old font let go of";
  EXPECT_EQ(resources.Count(kFontB), 1);
  // Reading the font leaves no lasting count behind: kFontB falls to 0 further down as soon as the
  // slot is given another GUID.
  EXPECT_EQ(MonoWrapper::GetIdField(CallExtern("UIText", "GetFont_Internal", {&handle})), kFontB);

  guid = kTexture;
  CallExtern("UIElement", "SetDiffuseMap_Internal", {&handle, &guid});
  EXPECT_EQ(Get<UIElement>()->Diffuse.Get<Texture>(), resources.manager.resources[kTexture]);
  EXPECT_EQ(resources.Count(kTexture), 1);
  EXPECT_EQ(MonoWrapper::GetIdField(CallExtern("UIElement", "GetDiffuseMap_Internal", {&handle})), kTexture);

  // An unknown GUID: the registry's one warning; the GUID is kept and answered, the old font let go.
  {
    Support::LogCapture log("%l %n: %v");
    guid = 999;
    CallExtern("UIText", "SetFont_Internal", {&handle, &guid});
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"warning APP: Failed to fill up resource with guid: 999"});
  }
  EXPECT_EQ(MonoWrapper::GetIdField(CallExtern("UIText", "GetFont_Internal", {&handle})), 999u);
  EXPECT_EQ(resources.Count(kFontB), 0);

  // A texture's GUID in the font slot is refused by the slot: the GUID is kept, nothing counted,
  // and the slot stays a font slot.
  guid = kTexture;
  CallExtern("UIText", "SetFont_Internal", {&handle, &guid});
  EXPECT_EQ(Get<UIText>()->Font.GetGUID(), kTexture);
  EXPECT_EQ(Get<UIText>()->Font.Extension, ".ttf");
  EXPECT_EQ(Get<UIText>()->Font.Get<Resource>(), nullptr);
  EXPECT_EQ(resources.Count(kTexture), 1) << "only the element's";

  // GUID 0 empties the slot without a look-up.
  Support::LogCapture log("%l %n: %v");
  guid = 0;
  CallExtern("UIElement", "SetDiffuseMap_Internal", {&handle, &guid});
  // The fall from 1 to 0 also shows that the count left above was the element's, since only the
  // element's slot changed in between.
  EXPECT_EQ(resources.Count(kTexture), 0);
  EXPECT_EQ(Get<UIElement>()->Diffuse.GetGUID(), 0u);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(UIScriptCallsTest, AScriptsChangesReachTheUIRecordsInTheNextFrame) {
  u64 label = scene->Create<Transform, UIText>();
  u64 slider = scene->Create<Transform, UISlider>();
  // New components start out dirty. This frame carries them over and clears the bytes, so what the
  // records show after the second frame must come from the script's changes.
  scene->Frame(0, 0);
  ASSERT_FALSE(scene->Get<UIText>(label)->IsDirty);
  i32 score = 3;
  f32 volume = 0.75f;
  MonoClass* klass = mono_class_from_name(MonoWrapper::scriptImage, "QuorTest", "UIScripts");
  ASSERT_NE(klass, nullptr);
  void* args[] = {&label, &slider, &score, &volume};
  ASSERT_TRUE(MonoWrapper::TryInvoke(mono_class_get_method_from_name(klass, "ShowScore", 4), nullptr, args));
  scene->Frame(0, 0);

  const Vantor::TextInstance* record = Vantor::GetTextInstance(label);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->text, "Score 3");
  // The scale is the font size divided by 10, so size 20 gives 2 and the default size 10 gives 1.
  EXPECT_FLOAT_EQ(record->scale.x, 2.0f) << "font size 20";
  EXPECT_EQ(record->color.g, 0.5f) << "written through the colour's live view";
  EXPECT_FALSE(scene->Get<UIText>(label)->IsDirty) << "carried over";
  EXPECT_EQ(scene->Get<UISlider>(slider)->Value, 0.75f);
  const Vantor::GeometryInstance* quad = Vantor::GetGeometryInstance(slider);
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->renderInfo.color, (Color4{0.25f, 0.5f, 0.75f, 1.0f}));
}

}  // namespace
