// Calling the internal-call methods of the engine-side C# classes (namespace "Quor") straight,
// with the arguments their wrappers pass: the first is the wrapper's native_handle (the entity
// id), then the call's own. Tests of a class's calls go through the runtime's binding this way,
// one call at a time, without a fixture script per call.
#pragma once
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "core/Types.h"
#include "scripting/Marshalling.h"
#include "scripting/MonoWrapper.h"

namespace TestSupport {

// The native_handle of a wrapper of entity `id`.
inline void* HandleOf(u64 id) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)); }

// Invokes the static method `method` of Quor.<klass> taking args.size() arguments (pointers to
// the values; strings and objects as themselves); its result boxed (null for void).
inline MonoObject* CallExtern(const char* klass, const char* method, std::vector<void*> args) {
  MonoClass* c = Quor::MonoWrapper::EngineClass(klass);
  MonoMethod* m = c != nullptr ? mono_class_get_method_from_name(c, method, static_cast<int>(args.size())) : nullptr;
  EXPECT_NE(m, nullptr) << "Quor." << klass << "::" << method;
  if (m == nullptr) return nullptr;
  return Quor::MonoWrapper::Invoke(m, nullptr, args.empty() ? nullptr : args.data());
}

// Invokes the instance method `method` of `object` (a property accessor: "set_r", "get_text").
inline MonoObject* CallMethod(MonoObject* object, const char* method, std::vector<void*> args) {
  MonoMethod* m = object != nullptr ? mono_class_get_method_from_name(mono_object_get_class(object), method,
                                                                      static_cast<int>(args.size()))
                                    : nullptr;
  EXPECT_NE(m, nullptr) << method;
  if (m == nullptr) return nullptr;
  return Quor::MonoWrapper::Invoke(m, object, args.empty() ? nullptr : args.data());
}

}  // namespace TestSupport
