// The five UI components: their reflected properties (names, order, display names), the refresh
// flag every setter and copy raises, the copy rules of the runtime flags, the world's relocation
// of a row, the handles' counts, and what an entity record saves and reads back.
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rttr/type>

#include "core/Reflection.h"
#include "ecs/ComponentFamily.h"
#include "tests/graphics/support/RenderWorld.h"
#include "tests/graphics/support/TestResources.h"
#include "ui/UIButton.h"
#include "ui/UICheckbox.h"
#include "ui/UIElement.h"
#include "ui/UIReflection.h"
#include "ui/UISlider.h"
#include "ui/UIText.h"

namespace {

using namespace Quor;
using VantorTest::HandleOf;

// Checks how the UI components behave as plain values, as reflected types and as rows of a world,
// without running a UI system. The fixture registers the types and two textures whose reference
// counts show whether a handle was copied, moved or released. Several tests first set a flag
// opposite to its default, so that a value carried over, one reset and one left in the target can
// be told apart.
constexpr u64 kTexture = 601;
constexpr u64 kOtherTexture = 602;

class UIComponentsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterUIReflection();
    resources.AddTexture(kTexture, "Button", true);
    resources.AddTexture(kOtherTexture, "Hover", true);
  }
  VantorTest::TestResources resources;
};

// The registered property names of a type, in registration order.
std::vector<std::string> PropertyNames(const char* type) {
  // An unknown type name yields an empty list here, so the caller checks that the type is valid.
  std::vector<std::string> names;
  for (const rttr::property& p : rttr::type::get_by_name(type).get_properties()) {
    names.push_back(p.get_name().to_string());
  }
  return names;
}

TEST_F(UIComponentsTest, EachTypeRegistersItsPropertiesInFileOrderWithItsGlyphAndName) {
  struct Case {
    const char* type;
    const char* displayName;
    std::vector<std::string> properties;
  };
  // The vectors compare element by element, so a property that is added, dropped or moved fails
  // its case.
  const std::vector<Case> cases = {
      {"UIElement",
       "\xEF\x97\xAE UIElement",
       {"IsActive", "Render Mode", "Color", "Diffuse", "flipX", "flipY", "lockRatio"}},
      {"UIText",
       "\xEF\x80\xB1 UIText",
       {"IsActive", "Text", "Color", "Font", "CharacterLimit", "FontSize", "LineSpacing"}},
      {"UIButton",
       "\xEF\x91\xA6 UIButton",
       {"IsActive", "Color", "NormalState", "HoveredState", "PressedState", "flipX", "flipY", "lockRatio"}},
      {"UICheckbox",
       "\xEF\x80\x8C UICheckbox",
       {"IsActive", "Color", "IsChecked", "UncheckedState", "CheckedState", "PressedState", "flipX", "flipY",
        "lockRatio"}},
      {"UISlider",
       "\xEF\x9C\x8E UISlider",
       {"IsActive", "Color", "isHandle", "NormalState", "HoveredState", "Min", "Max", "Value", "flipX", "flipY",
        "lockRatio"}},
  };
  for (const Case& c : cases) {
    const rttr::type t = rttr::type::get_by_name(c.type);
    ASSERT_TRUE(t.is_valid()) << c.type;
    EXPECT_EQ(PropertyNames(c.type), c.properties) << c.type;
    EXPECT_EQ(t.get_metadata(Core::METADATA_TYPE::DISPLAY_NAME).to_string(), c.displayName) << c.type;
    EXPECT_TRUE(t.create().is_valid()) << c.type << " has a default constructor";
    for (const rttr::property& p : t.get_properties()) {
      // A missing metadata key gives an invalid variant, so this holds when the property carries
      // no NO_SERIALIZE mark.
      EXPECT_FALSE(p.get_metadata(Core::METADATA_TYPE::NO_SERIALIZE).is_valid()) << c.type << "." << p.get_name();
    }
  }
}

TEST_F(UIComponentsTest, TheFieldOrderKeepsIsActiveAndIsDirtyInFront) {
  // The byte offset of a field in a value.
  const auto at = [](const auto& value, const bool& field) {
    return reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&value);
  };
  const UIElement e;
  const UIText t;
  const UIButton b;
  const UICheckbox c;
  const UISlider s;
  EXPECT_EQ(at(e, e.IsActive), 0);
  EXPECT_EQ(at(e, e.IsDirty), 1);
  // No offset is negative, so a sum of 0 proves that each of the four is 0.
  EXPECT_EQ(at(t, t.IsActive) + at(b, b.IsActive) + at(c, c.IsActive) + at(s, s.IsActive), 0);
  EXPECT_EQ(at(t, t.IsDirty), 1);
  EXPECT_EQ(at(b, b.IsDirty), 1);
  EXPECT_EQ(at(c, c.IsDirty), 1);
  EXPECT_EQ(at(s, s.IsDirty), 1);
  const UISlider slider;
  EXPECT_EQ(slider.DragStartMouseX, 0.0f) << "the drag-start fields start defined";
  EXPECT_TRUE(slider.IsOnTop && UIButton().IsOnTop && UICheckbox().IsOnTop);
}

// Writes every reflected property of a fresh T with its own value and reports which left the
// refresh flag clear.
template <typename T>
std::vector<std::string> PropertiesThatLeaveItClean() {
  // Each property gets a fresh value, so one setter's flag cannot hide another setter that raises
  // none. Writing back the value just read shows that the flag depends on the write and not on a
  // change.
  std::vector<std::string> clean;
  for (const rttr::property& p : rttr::type::get<T>().get_properties()) {
    T value;
    EXPECT_FALSE(value.IsDirty);
    const rttr::variant current = p.get_value(value);
    EXPECT_TRUE(p.set_value(value, current)) << p.get_name();
    if (!value.IsDirty) clean.push_back(p.get_name().to_string());
  }
  return clean;
}

TEST_F(UIComponentsTest, EveryReflectedWriteMarksTheComponentDirtyButTheSlidersValue) {
  EXPECT_TRUE(PropertiesThatLeaveItClean<UIElement>().empty());
  EXPECT_TRUE(PropertiesThatLeaveItClean<UIText>().empty());
  EXPECT_TRUE(PropertiesThatLeaveItClean<UIButton>().empty());
  EXPECT_TRUE(PropertiesThatLeaveItClean<UICheckbox>().empty());
  // Exactly one name is expected: another slider property that left the flag clear would fail
  // this, and so would a Value that raised it.
  EXPECT_EQ(PropertiesThatLeaveItClean<UISlider>(), std::vector<std::string>{"Value"});

  UIText text;
  text.SetText("Hello");
  text.IsDirty = false;
  // The argument is the component's own string, so the setter must not lose the text while
  // replacing it.
  text.SetText(text.Text);
  EXPECT_TRUE(text.IsDirty) << "its own text still marks it";
  EXPECT_EQ(text.Text, "Hello");
}

// A button carries its four flags through both kinds of copy. A check box's IsHovered and a
// slider's IsOnTop are treated apart: construction resets them, while assignment leaves the
// target's value.
TEST_F(UIComponentsTest, CopiesCarryTheRuntimeFlagsOfTheirRuleAndMarkTheTarget) {
  UIButton button;
  button.SetNormalState(HandleOf(".tex", kTexture));
  button.IsPressed = button.IsHovered = button.IsHeld = true;
  button.IsOnTop = false;
  const UIButton buttonCopy(button);
  UIButton buttonAssigned;
  buttonAssigned = button;
  for (const UIButton* b : std::vector<const UIButton*>{&buttonCopy, &buttonAssigned}) {
    EXPECT_TRUE(b->IsPressed && b->IsHovered && b->IsHeld);
    EXPECT_FALSE(b->IsOnTop);
    EXPECT_TRUE(b->IsDirty);
    EXPECT_EQ(b->NormalState.GetGUID(), kTexture);
  }

  UICheckbox box;
  box.IsHovered = true;
  box.IsOnTop = false;
  box.IsChecked = true;
  box.SpareState = HandleOf(".tex", kOtherTexture);
  const UICheckbox boxCopy(box);
  EXPECT_FALSE(boxCopy.IsHovered) << "a copy starts not hovered";
  EXPECT_FALSE(boxCopy.IsOnTop);
  EXPECT_EQ(boxCopy.SpareState.GetGUID(), kOtherTexture);
  UICheckbox hoveredTarget;
  hoveredTarget.IsHovered = true;
  hoveredTarget = UICheckbox();
  EXPECT_TRUE(hoveredTarget.IsHovered) << "assignment keeps the target's hover";
  EXPECT_TRUE(hoveredTarget.IsDirty);

  UISlider slider;
  slider.IsOnTop = false;
  slider.IsUsing = slider.IsHovered = true;
  slider.DragStartMouseX = 12.0f;
  slider.DragStartHandleX = 3.0f;
  slider.Value = 0.25f;
  const UISlider sliderCopy(slider);
  EXPECT_TRUE(sliderCopy.IsOnTop) << "a copy starts in front";
  UISlider coveredTarget;
  coveredTarget.IsOnTop = false;
  // A fresh slider has IsOnTop true, so a target that is still false shows that the flag was not
  // copied.
  coveredTarget = UISlider();
  EXPECT_FALSE(coveredTarget.IsOnTop) << "assignment keeps the target's IsOnTop";
  EXPECT_TRUE(sliderCopy.IsUsing && sliderCopy.IsHovered);
  EXPECT_EQ(sliderCopy.DragStartMouseX, 12.0f);
  EXPECT_EQ(sliderCopy.DragStartHandleX, 3.0f);
  EXPECT_EQ(sliderCopy.Value, 0.25f);

  UIText text;
  // Written without the setter, so the source stays clean and the flag seen below comes from the
  // copy itself.
  text.Text = "a";
  EXPECT_TRUE(UIText(text).IsDirty);
  EXPECT_EQ(UIText(text).Text, "a");
  const UIElement element;
  EXPECT_TRUE(UIElement(element).IsDirty);
}

TEST_F(UIComponentsTest, ARelocatedRowKeepsEveryByte) {
  // Raw storage runs no destructor by itself, so the test alone decides when each box begins and
  // ends.
  alignas(UICheckbox) unsigned char from[sizeof(UICheckbox)];
  alignas(UICheckbox) unsigned char to[sizeof(UICheckbox)];
  UICheckbox& box = *new (from) UICheckbox();
  box.SetUncheckedState(HandleOf(".tex", kTexture));
  box.IsHovered = true;
  box.IsOnTop = false;
  // SetUncheckedState raised the flag; cleared here, it must arrive clear. A copy constructor
  // would also drop IsHovered, so relocating through one would fail the checks below.
  box.IsDirty = false;
  // From here on the box lives in `to` only. Nothing destroys the one in `from`, as that would
  // give the single handle back twice.
  Zolt::DescriptorOf<UICheckbox>().Relocate(from, to);  // the world compacts a row
  const UICheckbox& moved = *reinterpret_cast<UICheckbox*>(to);
  EXPECT_TRUE(moved.IsHovered);
  EXPECT_FALSE(moved.IsOnTop);
  EXPECT_FALSE(moved.IsDirty);
  EXPECT_EQ(moved.UncheckedState.GetGUID(), kTexture);
  EXPECT_EQ(resources.Count(kTexture), 1) << "the handle moved with its count";
  moved.~UICheckbox();
  EXPECT_EQ(resources.Count(kTexture), 0);
}

// Follows one texture through its counts: 1 for the slider, 2 with its copy, 3 once `assigned`
// holds it too, 2 after an empty slider replaces that one, and 0 when the scope ends.
TEST_F(UIComponentsTest, CopiesAssignmentsAndDestructionKeepTheHandlesCountsExact) {
  {
    UISlider slider;
    slider.SetNormalState(HandleOf(".tex", kTexture));
    slider.SetHoveredState(HandleOf(".tex", kOtherTexture));
    EXPECT_EQ(resources.Count(kTexture), 1);
    UISlider copy(slider);
    UISlider assigned;
    assigned = copy;
    EXPECT_EQ(resources.Count(kTexture), 3);
    EXPECT_EQ(resources.Count(kOtherTexture), 3);
    assigned = UISlider();
    EXPECT_EQ(resources.Count(kTexture), 2);
  }
  EXPECT_EQ(resources.Count(kTexture), 0);
  EXPECT_EQ(resources.Count(kOtherTexture), 0);
}

// Gives reflected and runtime fields values that a new component does not have, writes the record,
// destroys the entity and reads it back. The reflected fields must return as written, the runtime
// ones with their defaults.
TEST_F(UIComponentsTest, AnEntityRecordRestoresOnlyTheReflectedFields) {
  VantorTest::RenderWorld scene;
  const u64 id = scene.Create<Transform, UIElement, UIButton, UISlider>();
  // This and `slider` refer into the world's rows, so neither may be used once the entity is
  // destroyed below.
  UIButton& button = *scene.Get<UIButton>(id);
  button.SetColor({0.5f, 0.25f, 1.0f, 0.75f});
  button.SetNormalState(HandleOf(".tex", kTexture));
  button.SetLockRatio(true);
  button.IsPressed = button.IsHovered = button.IsHeld = true;
  button.IsOnTop = false;
  scene.Get<UIElement>(id)->SetRenderMode(Vantor::RenderMode::WIREFRAME);
  UISlider& slider = *scene.Get<UISlider>(id);
  slider.SetIsHandle(true);
  slider.SetMin(-2.0f);
  slider.SetMax(8.0f);
  slider.Value = 3.5f;
  slider.IsUsing = true;

  const std::string record = scene.WriteRecord(id);
  EXPECT_NE(record.find("\"Render Mode\": \"WIREFRAME\""), std::string::npos) << record;
  EXPECT_EQ(record.find("IsPressed"), std::string::npos) << "runtime flags are not saved";
  EXPECT_EQ(record.find("IsDirty"), std::string::npos);
  scene.world->entityManager.DestroyEntity(id);
  // The old entity is gone before the record is read, so the values checked below can come only
  // from the record.
  scene.world->entityManager.FlushDestroyedEntities();

  const u64 read = scene.ReadRecord(record);
  ASSERT_NE(read, 0u);
  const UIButton& b = *scene.Get<UIButton>(read);
  EXPECT_EQ(b.Color, Color4(0.5f, 0.25f, 1.0f, 0.75f));
  EXPECT_EQ(b.NormalState.GetGUID(), kTexture);
  EXPECT_TRUE(b.lockRatio);
  EXPECT_FALSE(b.IsPressed || b.IsHovered || b.IsHeld);
  // It was false when the record was written, so true shows that IsOnTop was not saved and started
  // at its default.
  EXPECT_TRUE(b.IsOnTop);
  EXPECT_EQ(scene.Get<UIElement>(read)->RenderMode, Vantor::RenderMode::WIREFRAME);
  const UISlider& s = *scene.Get<UISlider>(read);
  EXPECT_TRUE(s.isHandle);
  EXPECT_EQ(s.Min, -2.0f);
  EXPECT_EQ(s.Max, 8.0f);
  EXPECT_EQ(s.Value, 3.5f);
  EXPECT_FALSE(s.IsUsing);
}

}  // namespace
