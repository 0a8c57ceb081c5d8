// The live-view table and the once-per-entity warnings of the internal calls.
#include "scripting/api/LiveViews.h"

#include <functional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "ecs/World.h"
#include "scripting/MonoWrapper.h"
#include "scripting/ScriptingLink.h"

namespace Quor {

namespace {

struct LiveView {
  u64 entity = 0;          // the entity whose component holds the floats
  u64 typeHash = 0;        // the component type
  std::size_t offset = 0;  // byte offset of the first float inside the component
  u32 count = 0;           // how many floats the view covers
  i32 dirtyByte = -1;      // offset of the component's refresh byte set by writes; -1 none
};

struct ViewKey {
  u64 entity = 0;
  u64 typeHash = 0;
  std::size_t offset = 0;
  bool operator==(const ViewKey& o) const {
    return entity == o.entity && typeHash == o.typeHash && offset == o.offset;
  }
};

struct ViewKeyHash {
  std::size_t operator()(const ViewKey& k) const {
    return std::hash<u64>()(k.entity) ^ (std::hash<u64>()(k.typeHash) * 31u) ^ (k.offset * 131u);
  }
};

std::vector<LiveView> g_Views;                                // token - 1 -> view
std::unordered_map<ViewKey, std::uintptr_t, ViewKeyHash> g_Tokens;  // view -> token
u32 g_ViewsEpoch = 0;                                         // domain epoch of the table
std::set<std::pair<u64, std::string>> g_Warned;               // (entity, call) pairs warned

// Empties the table when the domain it was made for is gone.
void DropStaleViews() {
  if (g_ViewsEpoch == MonoWrapper::DomainEpoch()) return;
  g_Views.clear();
  g_Tokens.clear();
  g_ViewsEpoch = MonoWrapper::DomainEpoch();
}

}  // namespace

std::uintptr_t MakeLiveView(u64 entity, u64 typeHash, std::size_t offset, u32 count, i32 dirtyByte) {
  DropStaleViews();
  const ViewKey key{entity, typeHash, offset};
  auto it = g_Tokens.find(key);
  if (it != g_Tokens.end()) return it->second;
  g_Views.push_back({entity, typeHash, offset, count, dirtyByte});
  const std::uintptr_t token = g_Views.size();
  g_Tokens.emplace(key, token);
  return token;
}

namespace {

// The view's component and float, or null (warned as ResolveLiveView says).
f32* ResolveView(std::uintptr_t token, i64 index, const char* call, unsigned char** componentOut) {
  if (token == 0) return nullptr;
  DropStaleViews();
  if (token > g_Views.size()) {
    WarnOncePerEntity(0, call, std::string(call) + ": the value is not a live view of the engine");
    return nullptr;
  }
  const LiveView& view = g_Views[token - 1];
  if (index < 0 || index >= static_cast<i64>(view.count)) {
    WarnOncePerEntity(view.entity, call,
                      std::string(call) + ": axis " + std::to_string(index) + " is outside the " +
                          std::to_string(view.count) + " values of the view");
    return nullptr;
  }
  Zolt::World* world = ScriptLink().world;
  void* component = world != nullptr ? world->GetComponentData(view.entity, view.typeHash) : nullptr;
  if (component == nullptr) {
    WarnOncePerEntity(view.entity, call,
                      std::string(call) + ": the entity " + std::to_string(view.entity) +
                          " or its component is gone");
    return nullptr;
  }
  *componentOut = static_cast<unsigned char*>(component);
  return reinterpret_cast<f32*>(*componentOut + view.offset) + index;
}

}  // namespace

f32* ResolveLiveView(std::uintptr_t token, i64 index, const char* call) {
  unsigned char* component = nullptr;
  return ResolveView(token, index, call, &component);
}

f32* ResolveLiveViewForWrite(std::uintptr_t token, i64 index, const char* call) {
  unsigned char* component = nullptr;
  f32* value = ResolveView(token, index, call, &component);
  if (value != nullptr && g_Views[token - 1].dirtyByte >= 0) component[g_Views[token - 1].dirtyByte] = 1;
  return value;
}

void WarnOncePerEntity(u64 entity, const char* call, const std::string& text) {
  if (!g_Warned.emplace(entity, call).second) return;
  Core::Log::App()->warn("{0}", text);
}

}  // namespace Quor
