// GUIDs: the fold against an independently computed known answer, failure leaving the number
// unchanged, mixing of an existing number, and reflection under "GUID"/"num".
#include "core/GUID.h"

#include <cstring>

#include <gtest/gtest.h>
#include <rttr/type>

#include "platform/SystemGuid.h"

namespace {

// A fixed system GUID {0x01234567, 0x89ab, 0xcdef, {0,1,2,3,4,5,6,7}}.
bool FixedSource(Platform::SystemGuid& out) {
  out.data1 = 0x01234567u;
  out.data2 = 0x89abu;
  out.data3 = 0xcdefu;
  for (int i = 0; i < 8; ++i) out.data4[i] = static_cast<u8>(i);
  return true;
}
bool FailingSource(Platform::SystemGuid&) { return false; }

// FNV-1a 64 and the combine step written out independently of the engine's code.
u64 ReferenceFnv(std::initializer_list<u8> bytes) {
  u64 h = 0xcbf29ce484222325ull;
  for (u8 b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}
u64 ReferenceFold(u64 h) {
  const u64 parts[4] = {ReferenceFnv({0x67, 0x45, 0x23, 0x01}), ReferenceFnv({0xab, 0x89}),
                        ReferenceFnv({0xef, 0xcd}), ReferenceFnv({0, 1, 2, 3, 4, 5, 6, 7})};
  for (u64 k : parts) h ^= k + 0x9e3779b9ull + (h << 6) + (h >> 2);
  return h;
}

class GuidTest : public ::testing::Test {
protected:
  void TearDown() override { Platform::SetSystemGuidSource(nullptr); }
};

TEST_F(GuidTest, GenerateFromZeroGivesTheKnownAnswer) {
  Platform::SetSystemGuidSource(&FixedSource);
  Core::GUID g;
  g.Generate();
  EXPECT_EQ(g.num, ReferenceFold(0));
  EXPECT_NE(g.num, 0u);
}

TEST_F(GuidTest, GenerateMixesInTheCurrentNumber) {
  Platform::SetSystemGuidSource(&FixedSource);
  Core::GUID g(42);
  g.Generate();
  EXPECT_EQ(g.num, ReferenceFold(42));
  EXPECT_NE(g.num, ReferenceFold(0));
}

TEST_F(GuidTest, FailingSystemSourceLeavesTheNumberUnchanged) {
  Platform::SetSystemGuidSource(&FailingSource);
  Core::GUID zero;
  zero.Generate();
  EXPECT_EQ(zero.num, 0u);
  Core::GUID some(77);
  some.Generate();
  EXPECT_EQ(some.num, 77u);
}

TEST_F(GuidTest, RealSourceGivesDifferentNumbers) {
  Core::GUID a, b;
  a.Generate();
  b.Generate();
  EXPECT_NE(a.num, 0u);
  EXPECT_NE(a, b);
}

TEST_F(GuidTest, ReflectedAsGuidWithPropertyNum) {
  // Found by name from the test executable: the core registration was not dropped by the linker.
  rttr::type t = rttr::type::get_by_name("GUID");
  ASSERT_TRUE(t.is_valid());
  EXPECT_EQ(t, rttr::type::get<Core::GUID>());
  rttr::property num = t.get_property("num");
  ASSERT_TRUE(num.is_valid());
  Core::GUID g(18446744073709551615ull);
  EXPECT_EQ(num.get_value(g).get_value<u64>(), 18446744073709551615ull);
  rttr::variant made = t.create();
  EXPECT_TRUE(made.is_valid());
}

}  // namespace
