// The Light component: defaults, setters (dirty, the intensity floor), copies, and the JSON
// form of the entity records ("LightType" enumerator names, "Direction" read-only but written).
#include "graphics/Light.h"

#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rttr/type>

#include "core/Reflection.h"
#include "graphics/GraphicsReflection.h"
#include "support/TestResources.h"

namespace {

using Core::Math::Vec3;
using Quor::Light;
using Vantor::LightType;

class LightComponentTest : public ::testing::Test {
protected:
  // This runs before each test, so registration has to tolerate being repeated when several tests
  // share a process. Without it the lookups by name and the property loops below would find
  // nothing to check.
  void SetUp() override { Quor::RegisterGraphicsReflection(); }
};

TEST_F(LightComponentTest, ANewLightIsAnActiveWhitePointLight) {
  const Light l;
  EXPECT_FALSE(l.dirty);
  EXPECT_TRUE(l.IsActive);
  EXPECT_EQ(l.Type, LightType::POINT);
  EXPECT_EQ(l.Color, Color4(1, 1, 1, 1));
  EXPECT_FLOAT_EQ(l.Intensity, 1.0f);
  EXPECT_EQ(l.Direction, Vec3(-1, -1, -1));
  EXPECT_FLOAT_EQ(l.CutOff, 12.5f);
  EXPECT_FLOAT_EQ(l.OuterCutOff, 15.0f);
  EXPECT_FLOAT_EQ(l.Radius, 10.0f);
  EXPECT_FALSE(l.CreateShadow);
  EXPECT_FALSE(l.LockDirectionToCurrent);
  EXPECT_EQ(l.LockedDirection, Vec3(0, 0, 0));
}

TEST_F(LightComponentTest, SettersRaiseDirtyAndOnlyIntensityIsClamped) {
  const rttr::type t = rttr::type::get<Light>();
  std::vector<std::string> names;
  // Each property is set to the value it already holds, so the flag must rise on the call itself
  // and not on a change of value. A fresh Light per property keeps one setter's flag from hiding
  // another's.
  for (const rttr::property& p : t.get_properties()) {
    names.push_back(p.get_name().to_string());
    Light l;
    ASSERT_TRUE(p.set_value(l, p.get_value(l)));
    EXPECT_TRUE(l.dirty) << names.back();
  }
  // Comparing whole vectors pins the order as well as the names, so adding, removing or moving a
  // property means updating this list.
  EXPECT_EQ(names, (std::vector<std::string>{"IsActive", "Type", "Color", "Intensity", "Direction", "CutOff",
                                             "OuterCutOff", "Radius", "CreateShadow", "LockDirectionToCurrent",
                                             "LockedDirection"}));
  struct Case {
    f32 given;
    f32 stored;
  };
  // The floor is at 0 and there is no ceiling at 1: -3 becomes 0, while 0.25 and 12 are stored as
  // given.
  for (const Case c : {Case{-3.0f, 0.0f}, Case{0.25f, 0.25f}, Case{12.0f, 12.0f}}) {
    Light l;
    l.SetIntensity(c.given);
    EXPECT_FLOAT_EQ(l.Intensity, c.stored) << c.given;
  }
  Light l;
  l.SetRadius(-4.0f);
  l.SetCutOff(200.0f);
  EXPECT_FLOAT_EQ(l.Radius, -4.0f);
  EXPECT_FLOAT_EQ(l.CutOff, 200.0f);
}

TEST_F(LightComponentTest, CopiesAreDirtyAndRelocationKeepsTheFlag) {
  Light source;
  source.SetType(LightType::SPOT);
  // Clearing the flag first shows that the copies raise it themselves instead of inheriting it
  // from SetType.
  source.dirty = false;
  const Light copy(source);
  EXPECT_TRUE(copy.dirty);
  EXPECT_EQ(copy.Type, LightType::SPOT);
  Light assigned;
  assigned = source;
  EXPECT_TRUE(assigned.dirty);

  const Zolt::ComponentTypeDescriptor& d = Zolt::DescriptorOf<Light>();
  // Move assignment is the same function as copy assignment, so it raises dirty too. Relocation is
  // a separate path that leaves the flag alone.
  EXPECT_EQ(d.MoveAssign, d.CopyAssign);
  alignas(Light) unsigned char storage[sizeof(Light)];
  // The target is raw memory that holds no Light beforehand. The test then treats source as gone
  // and constructs a new Light in its place, so that the destructor at the end of the scope has an
  // object to work on.
  d.Relocate(&source, storage);
  const Light* moved = std::launder(reinterpret_cast<Light*>(storage));
  EXPECT_FALSE(moved->dirty);
  EXPECT_EQ(moved->Type, LightType::SPOT);
  ::new (&source) Light();
}

TEST_F(LightComponentTest, RecordsHoldEveryPropertyWithTheTypeByName) {
  // The values set here differ from the defaults, so a field that the reader skipped would show up
  // in the comparisons below.
  Light l;
  l.SetType(LightType::SPOT);
  l.SetColor({1.0f, 0.5f, 0.25f, 1.0f});
  l.SetIntensity(2.0f);
  l.SetDirection({0, -1, 0});
  l.SetCreateShadow(true);
  l.SetLockedDirection({0, 0, 1});
  const std::string text = VantorTest::RecordText(l);
  rapidjson::Document doc;
  doc.Parse(text.c_str());
  ASSERT_TRUE(doc.IsObject() && doc.HasMember("Light")) << text;
  EXPECT_STREQ(doc["Light"]["Type"].GetString(), "SPOT");
  EXPECT_TRUE(doc["Light"].HasMember("Direction")) << "read-only in the inspector, still written";

  Light read;
  ASSERT_TRUE(VantorTest::ReadRecordText(text, read));
  EXPECT_EQ(read.Type, LightType::SPOT);
  EXPECT_EQ(read.Color, l.Color);
  EXPECT_FLOAT_EQ(read.Intensity, 2.0f);
  EXPECT_EQ(read.Direction, Vec3(0, -1, 0));
  EXPECT_TRUE(read.CreateShadow);
  EXPECT_EQ(read.LockedDirection, Vec3(0, 0, 1));

  Light negative;
  // Two of the properties are enough for a record to be read.
  ASSERT_TRUE(VantorTest::ReadRecordText(R"({"Light": {"Intensity": -5, "Type": "DIRECTIONAL"}})", negative));
  EXPECT_FLOAT_EQ(negative.Intensity, 0.0f) << "reading goes through the setter";
  EXPECT_EQ(negative.Type, LightType::DIRECTIONAL);
}

TEST_F(LightComponentTest, TheTypeCarriesItsMetadata) {
  const rttr::type t = rttr::type::get_by_name("Light");
  ASSERT_TRUE(t.is_valid());
  EXPECT_EQ(t.get_metadata(Core::METADATA_TYPE::DISPLAY_NAME).to_string(), "\xEF\x83\xAB Light");
  for (const rttr::property& p : t.get_properties()) {
    const rttr::variant readOnly = p.get_metadata(Core::METADATA_TYPE::READ_ONLY);
    // The equality checks both directions: Direction must carry the metadata, and a property with
    // another name must not.
    EXPECT_EQ(readOnly.is_valid(), p.get_name() == "Direction") << p.get_name();
  }
  EXPECT_TRUE(t.get_property("Direction").get_metadata(Core::METADATA_TYPE::READ_ONLY).to_bool());
  EXPECT_TRUE(rttr::type::get_by_name("LightType").is_enumeration());
  EXPECT_TRUE(t.create().is_valid());
}

}  // namespace
