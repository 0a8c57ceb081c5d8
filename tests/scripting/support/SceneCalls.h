// Calling the static entry points of the fixture class QuorTest.Scene (fixtures/SceneApiFixtures.cs)
// and reading their results: strings, numbers, float arrays.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "core/Types.h"
#include "scripting/MonoWrapper.h"

namespace TestSupport {

// Calls QuorTest.Scene.<method> with `args` (pointers to the values; objects as themselves).
inline MonoObject* CallScene(const char* method, std::vector<void*> args = {}) {
  MonoClass* klass = mono_class_from_name(Quor::MonoWrapper::scriptImage, "QuorTest", "Scene");
  MonoMethod* m = klass != nullptr ? mono_class_get_method_from_name(klass, method, static_cast<int>(args.size())) : nullptr;
  EXPECT_NE(m, nullptr) << method;
  return Quor::MonoWrapper::Invoke(m, nullptr, args.empty() ? nullptr : args.data());
}

template <typename T>
T Unbox(MonoObject* boxed) {
  return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T{};
}

inline std::string Text(MonoObject* s) { return Quor::MonoWrapper::ToStdString(reinterpret_cast<MonoString*>(s)); }

// The elements of a float[] result; empty for null.
inline std::vector<f32> Floats(MonoObject* array) {
  std::vector<f32> out;
  if (array == nullptr) return out;
  MonoArray* a = reinterpret_cast<MonoArray*>(array);
  for (uintptr_t i = 0; i < mono_array_length(a); ++i) out.push_back(mono_array_get(a, f32, i));
  return out;
}

// A C# string argument.
inline MonoString* Str(const std::string& s) { return Quor::MonoWrapper::NewString(s); }

}  // namespace TestSupport
