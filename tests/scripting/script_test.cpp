// The Script component's record member: its descriptor writes "Scripts" with the scripting
// writer's value (an empty object while the script slots do not exist) and hands the data
// object to the scripting reader.
#include "scripting/Script.h"

#include <gtest/gtest.h>

#include "core/JsonArchive.h"

namespace {

TEST(ScriptRecordMember, TheDescriptorWritesTheMemberScriptsAndReadsItBack) {
  const Zolt::ComponentTypeDescriptor& d = Zolt::DescriptorOf<Quor::Script>();
  Quor::Script script;
  Core::JsonArchive out;
  out.GetWriter().StartObject();
  d.Serialize(&script, out);
  out.GetWriter().EndObject();
  EXPECT_EQ(out.GetString(), "{\n    \"Scripts\": {}\n}");

  Core::JsonArchive in;
  ASSERT_TRUE(in.LoadFromString(out.GetString()));
  d.Deserialize(&script, in, in.GetDocument());
  ASSERT_TRUE(in.LoadFromString(R"({"Scripts": 5})"));
  d.Deserialize(&script, in, in.GetDocument());
}

}  // namespace
