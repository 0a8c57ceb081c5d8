// The reflected forms of the resource references: a handle's properties in their order, and its
// JSON form inside a reflected owner, written and read back through the JSON archive (reading
// fills the handle and counts it exactly once).
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rttr/registration>

#include "core/JsonArchive.h"
#include "core/Log.h"
#include "engine/Engine.h"
#include "engine/ResourceTypeTable.h"
#include "resources/AssetObj.h"
#include "resources/ResourceHandle.h"
#include "resources/ResourceManager.h"
#include "resources/Texture.h"
#include "tests/resources/support/AssetsFolder.h"
#include "tests/resources/support/LogCapture.h"

namespace {

// The GUID comes from the meta file, so the JSON texts below can spell it out as 1003.
constexpr u64 kTexture = 1003;

// A component-like owner of one handle slot.
struct TexturedThing {
  ResourceHandle Diffuse{".tex"};  // the slot
};

// SetUp runs before each test, but rttr's registry lasts for the whole process, so the type is
// registered only once. The property name "Diffuse" is also the key in the JSON form.
void RegisterTexturedThing() {
  static std::once_flag once;
  std::call_once(once, [] {
    rttr::registration::class_<TexturedThing>("TexturedThing")
        .constructor<>()
        .property("Diffuse", &TexturedThing::Diffuse);
  });
}

// Filling a handle looks its GUID up in the active manager, so SetUp registers the types,
// activates the manager and creates the texture before a test touches a handle. The texture is
// only registered here, not loaded.
class HandleReflectionTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineReflection();  // every resource class of the table
    RegisterTexturedThing();
    RegisterResourceTypes(manager);
    ResourceManager::SetActive(&manager);
    assets.Write("Assets/T.tex");
    // The meta file has to be there before CreateResource, which takes the GUID from it.
    assets.Write("Assets/T.tex.meta", TestSupport::MetaText(kTexture, 2));
    ASSERT_EQ(manager.CreateResource("Assets/T.tex"), kTexture);
  }
  // This runs before the fixture's members are destroyed, so the active pointer never outlives the
  // manager.
  void TearDown() override { ResourceManager::SetActive(nullptr); }

  // The lookup throws if the texture has no entry, so a result of 0 is a real count and not a
  // missing one.
  i32 Count() const { return manager.requiredCounts.at(kTexture); }

  TestSupport::AssetsFolder assets;
  // The manager is built on the scheduler, so the scheduler is declared first and destroyed last.
  Core::Scheduler scheduler{0};
  ResourceManager manager{scheduler};
};

TEST_F(HandleReflectionTest, PropertiesAreExtensionThenGuid) {
  const rttr::type type = rttr::type::get_by_name("ResourceHandle");
  ASSERT_TRUE(type.is_valid());
  std::vector<std::string> names;
  for (const rttr::property& p : type.get_properties()) names.push_back(p.get_name().to_string());
  EXPECT_EQ(names, (std::vector<std::string>{"Extension", "GUID"}));
  ResourceHandle handle;
  EXPECT_TRUE(type.get_property("GUID").set_value(handle, kTexture));  // the setter fills
  EXPECT_NE(handle.Get<Texture>(), nullptr);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(type.get_property("GUID").get_value(handle).to_uint64(), kTexture);
}

TEST_F(HandleReflectionTest, JsonFormIsExtensionAndAnUnsignedGuid) {
  TexturedThing thing;
  thing.Diffuse.SetGUID(kTexture);
  Core::JsonArchive archive;
  archive.WriteObject(thing);
  // The whole text is compared, which fixes the property order, the indentation and the GUID as a
  // bare number without quotes.
  EXPECT_EQ(
      archive.GetString(),
      "{\n    \"Diffuse\": {\n        \"Extension\": \".tex\",\n        \"GUID\": 1003\n    }\n}");
  EXPECT_EQ(Count(), 1);  // writing copies nothing that stays
}

TEST_F(HandleReflectionTest, ReadingFillsTheHandleOnceOrWarnsForAnUnknownGuid) {
  struct Case {
    const char* text;
    u64 guid;            // the handle's GUID after reading
    bool filled;         // refers to the texture
    const char* warned;  // a warning expected, or null
  };
  // The second row names the wrong extension for GUID 1003, yet the slot is filled and ends with
  // ".tex". The last GUID is the largest u64, 2^64 - 1, which a signed or floating-point reading
  // would not keep; no resource has it, so the handle keeps the number but stays empty.
  const Case cases[] = {
      {R"({"Diffuse": {"Extension": ".tex", "GUID": 1003}})", kTexture, true, nullptr},
      {R"({"Diffuse": {"Extension": ".model", "GUID": 1003}})", kTexture, true, nullptr},
      {R"({"Diffuse": {"Extension": ".tex", "GUID": 0}})", 0, false, nullptr},
      {R"({"Diffuse": {"Extension": ".tex", "GUID": 18446744073709551615}})",
       18446744073709551615ull, false,
       "Failed to fill up resource with guid: 18446744073709551615"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    {
      TexturedThing thing;
      Core::JsonArchive archive;
      ASSERT_TRUE(archive.LoadFromString(c.text));
      TestSupport::LogCapture app(Core::Log::App());
      ASSERT_TRUE(Core::JsonArchive::ReadObject(archive.GetDocument(), thing));
      EXPECT_EQ(thing.Diffuse.GetGUID(), c.guid);
      EXPECT_EQ(thing.Diffuse.Get<Texture>() != nullptr, c.filled);
      EXPECT_EQ(Count(), c.filled ? 1 : 0);
      if (c.filled) {
        EXPECT_EQ(thing.Diffuse.Extension, ".tex");  // the resource's own
      }
      if (c.warned != nullptr) {
        EXPECT_TRUE(app.Has(spdlog::level::warn, c.warned));
      } else {
        EXPECT_FALSE(app.Has(spdlog::level::warn, "Failed to fill up"));
      }
    }
    // The owner died with the inner block and gave its count back, so each case starts again from
    // 0.
    EXPECT_EQ(Count(), 0);
  }
}

TEST_F(HandleReflectionTest, AssetObjIsMadeFromItsTypeString) {
  const rttr::type type = rttr::type::get_by_name("AssetObj");
  ASSERT_TRUE(type.is_valid());
  // rttr returns an invalid variant when no registered constructor accepts the arguments, so the
  // validity check below also proves that the string constructor is registered.
  const rttr::variant made = type.create({std::string(".entity")});
  ASSERT_TRUE(made.is_valid());
  EXPECT_EQ(type.get_property("type").get_value(made).to_string(), ".entity");
  EXPECT_EQ(type.get_property("guid").get_value(made).to_uint64(), 0u);
}

}  // namespace
