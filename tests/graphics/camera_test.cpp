// The Camera component: defaults, setters (dirty, values kept as written), member-wise copies, and the
// JSON form of the entity records (only the ten reflected settings; the orbit angles never).
#include "graphics/Camera.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rttr/type>

#include "core/Reflection.h"
#include "graphics/GraphicsReflection.h"
#include "support/TestResources.h"

namespace {

using Core::Math::Vec3;
using Quor::Camera;

// The fixture holds no camera of its own: each test builds fresh ones, so no flag or value carries
// over between tests.
class CameraComponentTest : public ::testing::Test {
protected:
  // Runs before each test, so the registration call is repeated within one process. The property
  // walk and the lookup by name both work on the registered type.
  void SetUp() override { Quor::RegisterGraphicsReflection(); }
};

TEST_F(CameraComponentTest, ANewCameraHasTheDefaultPictureAndBasis) {
  const Camera c;
  EXPECT_FALSE(c.dirty);
  EXPECT_FALSE(c.SetThisAsMainCamera);
  EXPECT_TRUE(c.IsActive);
  EXPECT_EQ(c.Width, 1600u);
  EXPECT_EQ(c.Height, 900u);
  EXPECT_FLOAT_EQ(c.NearPlane, 0.1f);
  EXPECT_FLOAT_EQ(c.FarPlane, 100.0f);
  EXPECT_FLOAT_EQ(c.FOV, 30.0f);
  EXPECT_FLOAT_EQ(c.DistFromTgt, 10.0f);
  EXPECT_FALSE(c.UseTarget);
  EXPECT_EQ(c.MainCameraID, 0u);
  EXPECT_EQ(c.UpVec, Vec3(0, 1, 0));
  EXPECT_EQ(c.ForwardVec, Vec3(0, 0, -1));
  EXPECT_EQ(c.RightVec, Vec3(1, 0, 0));
}

TEST_F(CameraComponentTest, EverySetterStoresAsGivenAndRaisesDirty) {
  const rttr::type t = rttr::type::get<Camera>();
  std::vector<std::string> names;
  for (const rttr::property& p : t.get_properties()) {
    names.push_back(p.get_name().to_string());
    // A new camera for each property, since a flag raised by an earlier setter would otherwise
    // hide one that leaves dirty alone.
    Camera c;
    // Writes back the value just read. Dirty must rise even so, which means a setter may not skip
    // an unchanged value.
    ASSERT_TRUE(p.set_value(c, p.get_value(c)));
    EXPECT_TRUE(c.dirty) << names.back();
  }
  // The comparison covers order as well as names, so adding, renaming or reordering a registered
  // property fails here.
  EXPECT_EQ(names, (std::vector<std::string>{"IsActive", "SetThisAsMainCamera", "Width", "Height", "NearPlane",
                                             "FarPlane", "FOV", "Target", "UseTarget", "DistFromTgt"}));
  Camera c;
  c.SetHeight(0);
  // Near ends up beyond far, 50 against 1, and neither setter clamps or swaps them.
  c.SetNearPlane(50.0f);
  c.SetFarPlane(1.0f);
  EXPECT_EQ(c.Height, 0u) << "kept as written; the renderer's record draws a valid frustum";
  EXPECT_FLOAT_EQ(c.NearPlane, 50.0f);
  EXPECT_FLOAT_EQ(c.FarPlane, 1.0f);
}

TEST_F(CameraComponentTest, CopiesAreMemberWiseDirtyIncluded) {
  Camera c;
  // Both fields are written directly, without a setter, so dirty is still false when the copy is
  // made.
  c.MainCameraID = 77;
  c.OrbitYaw = 45.0f;
  Camera copy = c;
  EXPECT_FALSE(copy.dirty);
  EXPECT_EQ(copy.MainCameraID, 77u);
  c.SetFOV(45.0f);
  copy = c;
  EXPECT_TRUE(copy.dirty);
  EXPECT_FLOAT_EQ(copy.FOV, 45.0f);
}

TEST_F(CameraComponentTest, RecordsHoldTheSettingsButNeverTheOrbitAngles) {
  Camera c;
  c.SetWidth(800);
  c.SetHeight(600);
  c.SetFOV(45.0f);
  c.SetTarget({1, 2, 3});
  c.SetUseTarget(true);
  c.SetDistFromTgt(4.0f);
  // The doubled Set is right: the property itself is named SetThisAsMainCamera.
  c.SetSetThisAsMainCamera(true);
  c.OrbitPitch = 20.0f;
  c.OrbitYaw = 30.0f;
  c.MainCameraID = 5;
  c.ForwardVec = {1, 0, 0};
  const std::string text = VantorTest::RecordText(c);
  // A plain substring search over the whole text, so a key that merely contains one of these words
  // fails too.
  for (const char* absent : {"OrbitPitch", "OrbitYaw", "MainCameraID", "ForwardVec", "dirty"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in " << text;
  }

  Camera read;
  ASSERT_TRUE(VantorTest::ReadRecordText(text, read));
  EXPECT_EQ(read.Width, 800u);
  EXPECT_EQ(read.Height, 600u);
  EXPECT_FLOAT_EQ(read.FOV, 45.0f);
  EXPECT_EQ(read.Target, Vec3(1, 2, 3));
  EXPECT_TRUE(read.UseTarget);
  EXPECT_FLOAT_EQ(read.DistFromTgt, 4.0f);
  EXPECT_TRUE(read.SetThisAsMainCamera);
  // The source had 20 and 30; the zeros are the fresh object's own values, untouched by reading.
  EXPECT_FLOAT_EQ(read.OrbitPitch, 0.0f);
  EXPECT_FLOAT_EQ(read.OrbitYaw, 0.0f);

  Camera partial;
  ASSERT_TRUE(VantorTest::ReadRecordText(R"({"Camera": {"FOV": 60}})", partial));
  EXPECT_FALSE(partial.UseTarget) << "a file without UseTarget leaves orbiting off";
  EXPECT_FLOAT_EQ(partial.FOV, 60.0f);
}

TEST_F(CameraComponentTest, TheTypeCarriesItsDisplayName) {
  const rttr::type t = rttr::type::get_by_name("Camera");
  ASSERT_TRUE(t.is_valid());
  EXPECT_EQ(t.get_metadata(Core::METADATA_TYPE::DISPLAY_NAME).to_string(), "\xEF\x80\xB0 Camera");
  // Creating without arguments needs a registered default constructor.
  EXPECT_TRUE(t.create().is_valid());
}

}  // namespace
