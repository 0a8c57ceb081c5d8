// Making the objects the engine hands to C#: every class comes out as its own constructor would
// leave it (whether the constructor is stood in for or run), constructors with effects and static
// constructors still run, and value objects and wrappers read from getters keep their values
// through collections and garbage.
#include "scripting/Marshalling.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/metadata.h>

#include "ecs/World.h"
#include "graphics/Light.h"
#include "graphics/MeshRenderer.h"
#include "scripting/MonoWrapper.h"
#include "support/SceneCalls.h"
#include "support/ScriptRuntime.h"

namespace {

using TestSupport::Text;
using TestSupport::Unbox;

// The bytes of every instance field of `object`'s class and its bases, by field name.
std::vector<std::pair<std::string, std::vector<unsigned char>>> FieldBytes(MonoObject* object) {
  std::vector<std::pair<std::string, std::vector<unsigned char>>> out;
  for (MonoClass* k = mono_object_get_class(object); k != nullptr && k != mono_get_object_class();
       k = mono_class_get_parent(k)) {
    void* iter = nullptr;
    while (MonoClassField* field = mono_class_get_fields(k, &iter)) {
      if ((mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) != 0) continue;
      int align = 0;
      const int size = mono_type_size(mono_field_get_type(field), &align);
      const unsigned char* at = reinterpret_cast<const unsigned char*>(object) + mono_field_get_offset(field);
      out.emplace_back(mono_field_get_name(field), std::vector<unsigned char>(at, at + size));
    }
  }
  return out;
}

template <typename T>
T Raw(MonoObject* object, const char* field) {
  MonoClassField* f = mono_class_get_field_from_name(mono_object_get_class(object), field);
  EXPECT_NE(f, nullptr) << field;
  T value{};
  if (f != nullptr) {
    std::memcpy(&value, reinterpret_cast<const char*>(object) + mono_field_get_offset(f), sizeof(T));
  }
  return value;
}

std::string WitnessLog() {
  MonoClass* witness = Quor::MonoWrapper::EngineClass("Witness");
  MonoMethod* log = witness != nullptr ? mono_class_get_method_from_name(witness, "Log", 0) : nullptr;
  EXPECT_NE(log, nullptr);
  return Text(Quor::MonoWrapper::Invoke(log, nullptr, nullptr));
}

class MarshallingTest : public TestSupport::ScriptWorldTest {};

TEST_F(MarshallingTest, EveryClassComesOutAsItsConstructorLeavesIt) {
  // Engine classes (empty constructors, Quaternion's `_w = 1f`, wrappers over Component) and
  // fixtures: constants of every number kind over a base with its own and a store in the body,
  // and constructors that must run (an effect, a computed value, a static constructor).
  for (const char* name : {"Vector3", "Vector2", "Color", "Quaternion", "GameObj", "Transform", "Rigidbody",
                           "InitProbe", "CountingProbe", "ComputedProbe", "StaticInitProbe"}) {
    SCOPED_TRACE(name);
    MonoObject* reference = Quor::MonoWrapper::CreateObject(name, "Quor");  // run by the runtime
    MonoObject* made = Quor::MonoWrapper::MakeObject(name);
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(mono_object_get_class(made), mono_object_get_class(reference));
    EXPECT_EQ(FieldBytes(made), FieldBytes(reference));
  }

  MonoObject* q = Quor::MonoWrapper::MakeObject("Quaternion");
  EXPECT_EQ(Raw<f32>(q, "_w"), 1.0f);
  MonoObject* probe = Quor::MonoWrapper::MakeObject("InitProbe");
  EXPECT_EQ(Raw<f32>(probe, "f"), 2.5f);
  EXPECT_EQ(Raw<f64>(probe, "d"), 0.25);
  EXPECT_EQ(Raw<i32>(probe, "i"), -3);
  EXPECT_EQ(Raw<u32>(probe, "big"), 4000000000u);
  EXPECT_EQ(Raw<i64>(probe, "l"), i64{1} << 40);
  EXPECT_EQ(Raw<u64>(probe, "u"), 0xfedcba9876543210ull);
  EXPECT_EQ(Raw<bool>(probe, "b"), true);
  EXPECT_EQ(Raw<f32>(probe, "body"), -1.5f);
  EXPECT_EQ(Raw<i32>(probe, "baseTag"), 9);
  EXPECT_EQ(Raw<f32>(Quor::MonoWrapper::MakeObject("ComputedProbe"), "f"), std::sqrt(2.0f));
}

TEST_F(MarshallingTest, ConstructorsWithEffectsAndStaticConstructorsStillRun) {
  const std::string before = WitnessLog();
  EXPECT_EQ(before.find("cctor;"), std::string::npos) << "nothing has made a StaticInitProbe yet";
  ASSERT_NE(Quor::MonoWrapper::MakeObject("StaticInitProbe"), nullptr);
  ASSERT_NE(Quor::MonoWrapper::MakeObject("CountingProbe"), nullptr);
  ASSERT_NE(Quor::MonoWrapper::MakeObject("CountingProbe"), nullptr);
  EXPECT_EQ(WitnessLog(), before + "cctor;ctor;ctor;");
}

TEST_F(MarshallingTest, ValueObjectsAndWrappersFromGettersKeepTheirValuesThroughCollections) {
  u64 id = Create("Probe");
  Zolt::World::AddComponent<Quor::MeshRenderer>(world, id);
  Zolt::World::AddComponent<Quor::Light>(world, id);
  int rounds = 40;
  MonoClass* making = mono_class_from_name(Quor::MonoWrapper::scriptImage, "QuorTest", "Making");
  MonoMethod* loop =
      making != nullptr ? mono_class_get_method_from_name(making, "GettersUnderCollections", 2) : nullptr;
  ASSERT_NE(loop, nullptr);
  void* args[2] = {&id, &rounds};
  EXPECT_EQ(Unbox<i32>(Quor::MonoWrapper::Invoke(loop, nullptr, args)), 0) << "kept objects that changed";
}

}  // namespace
