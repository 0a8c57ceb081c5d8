// The AIBTree class's C# calls: the Active flag and the typed blackboard accessors.
#include "ai/AIBTreeScriptCalls.h"

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <mono/metadata/object.h>

#include "ai/AIBTree.h"
#include "ai/AIBboardJson.h"
#include "ai/bt/Blackboard.h"
#include "core/Log.h"
#include "scripting/MonoWrapper.h"
#include "scripting/api/ComponentResolver.h"
#include "scripting/api/InternalCalls.h"
#include "scripting/api/LiveViews.h"

namespace Quor {

namespace {

// The C# names of the value types, for the wrong-type warning.
template <typename T>
constexpr const char* kTypeName = "";
template <>
constexpr const char* kTypeName<bool> = "bool";
// A C# byte is held in the blackboard as char, the type GetByte and SetByte use, so the warning
// calls it by its C# name.
template <>
constexpr const char* kTypeName<char> = "byte";
template <>
constexpr const char* kTypeName<int> = "int";
template <>
constexpr const char* kTypeName<float> = "float";
template <>
constexpr const char* kTypeName<std::string> = "string";

// The key `name` of the wrapper's blackboard, with the blackboard resource held while the call
// uses it. Null (and nothing logged) for the null wrapper, a gone component and a handle naming
// no blackboard resource; null with the warning for a missing variable.
struct FoundKey {
  // `key` points into this resource's blackboard, so the pointer may be used only while this
  // FoundKey lives.
  std::shared_ptr<AIBboardJson> resource;
  AI::BlackboardKey* key = nullptr;
};

// The checks run from wrapper to component to resource to variable, and each early return leaves
// `key` null. Callers therefore need to test only `key`, whichever step failed.
FoundKey FindKey(void* handle, MonoString* name, const char* call) {
  FoundKey found;
  const AIBTree* tree = ResolveHandle<AIBTree>(handle, call);
  if (tree == nullptr) return found;
  found.resource = tree->BlackBoard.Get<AIBboardJson>();
  if (found.resource == nullptr) return found;
  const std::string text = MonoWrapper::ToStdString(name);
  found.key = found.resource->blackboard->Find(text);
  if (found.key == nullptr) Core::Log::App()->warn("Blackboard: Variable name \"{0}\" does not exist", text);
  return found;
}

// Reads a variable as exactly T, with T{} as the answer whenever there is no such value: false, 0
// or an empty string.
template <typename T>
T Get(void* handle, MonoString* name, const char* call) {
  const FoundKey found = FindKey(handle, name, call);
  if (found.key == nullptr) return T{};
  // The pointer form of any_cast gives null on a type mismatch instead of throwing. The match is
  // exact, with no conversion: a key holding int 5 read through GetFloat yields 0, not 5.
  if (const T* value = std::any_cast<T>(&found.key->value)) return *value;
  const u64 entity = static_cast<u64>(reinterpret_cast<std::uintptr_t>(handle));
  // The call name is part of the once-key, so a wrong GetInt and a wrong GetFloat on the same
  // variable each get their own warning for an entity.
  const std::string once = std::string(call) + " " + found.key->name;
  WarnOncePerEntity(entity, once.c_str(),
                    "Blackboard: Variable \"" + found.key->name + "\" holds no " + kTypeName<T> +
                        "; " + call + " gives the zero value");
  return T{};
}

// Assigning to the std::any replaces both value and type. After SetInt stores 3 in a float key,
// GetInt returns 3 and GetFloat returns 0 with a warning. Keys are never created here: a missing
// name is only warned about in FindKey.
template <typename T>
void Set(void* handle, MonoString* name, T value, const char* call) {
  const FoundKey found = FindKey(handle, name, call);
  if (found.key != nullptr) found.key->value = std::move(value);
}

// An unresolved component reads as inactive, so false does not prove that the component exists.
bool GetIsActive(void* handle) {
  const AIBTree* tree = ResolveHandle<AIBTree>(handle, "GetIsActive_Internal");
  return tree != nullptr && tree->GetActive();
}

void SetIsActive(void* handle, bool active) {
  if (AIBTree* tree = ResolveHandle<AIBTree>(handle, "SetIsActive_Internal")) tree->SetActive(active);
}

bool GetBool(void* handle, MonoString* name) { return Get<bool>(handle, name, "GetBBKey_Bool_Internal"); }
// The casts between u8 and char keep all eight bits. Where char is signed, 200 is stored as -56
// and comes back here as 200.
u8 GetByte(void* handle, MonoString* name) {
  return static_cast<u8>(Get<char>(handle, name, "GetBBKey_Byte_Internal"));
}
i32 GetInt(void* handle, MonoString* name) { return Get<int>(handle, name, "GetBBKey_Int_Internal"); }
f32 GetFloat(void* handle, MonoString* name) { return Get<float>(handle, name, "GetBBKey_Float_Internal"); }
MonoString* GetString(void* handle, MonoString* name) {
  return MonoWrapper::NewString(Get<std::string>(handle, name, "GetBBKey_String_Internal"));
}

// The explicit template argument fixes the type stored in the std::any, which must be the one the
// matching getter asks for; changing one side alone makes every read after a set fail its type
// check.
void SetBool(void* handle, MonoString* name, bool value) { Set<bool>(handle, name, value, "SetBBKey_Bool_Internal"); }
void SetByte(void* handle, MonoString* name, u8 value) {
  Set<char>(handle, name, static_cast<char>(value), "SetBBKey_Byte_Internal");
}
void SetInt(void* handle, MonoString* name, i32 value) { Set<int>(handle, name, value, "SetBBKey_Int_Internal"); }
void SetFloat(void* handle, MonoString* name, f32 value) { Set<float>(handle, name, value, "SetBBKey_Float_Internal"); }
void SetString(void* handle, MonoString* name, MonoString* value) {
  Set<std::string>(handle, name, MonoWrapper::ToStdString(value), "SetBBKey_String_Internal");
}

}  // namespace

// Each name here is also written out as the `call` text of its function above, where it appears in
// warnings, so a rename has to change both places.
void RegisterAIBTreeScriptCalls() {
  constexpr const char* kClass = "AIBTree";
  AddInternalCall<&GetIsActive>("GetIsActive_Internal", kClass);
  AddInternalCall<&SetIsActive>("SetIsActive_Internal", kClass);
  AddInternalCall<&GetBool>("GetBBKey_Bool_Internal", kClass);
  AddInternalCall<&GetByte>("GetBBKey_Byte_Internal", kClass);
  AddInternalCall<&GetInt>("GetBBKey_Int_Internal", kClass);
  AddInternalCall<&GetFloat>("GetBBKey_Float_Internal", kClass);
  AddInternalCall<&GetString>("GetBBKey_String_Internal", kClass);
  AddInternalCall<&SetBool>("SetBBKey_Bool_Internal", kClass);
  AddInternalCall<&SetByte>("SetBBKey_Byte_Internal", kClass);
  AddInternalCall<&SetInt>("SetBBKey_Int_Internal", kClass);
  AddInternalCall<&SetFloat>("SetBBKey_Float_Internal", kClass);
  AddInternalCall<&SetString>("SetBBKey_String_Internal", kClass);
}

// Hands over the function's address and does not call it here.
void InstallAIBTreeScriptCalls() {
  InstallClassRegistration(ScriptClassRegistration::AIBTree, &RegisterAIBTreeScriptCalls);
}

}  // namespace Quor
