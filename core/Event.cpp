// The process-wide channel registry behind Core::Event: a fixed table of atomic slots that
// never moves, so first use from any thread is safe; channels are destroyed at process exit.
#include "core/Event.h"

#include <cstdio>
#include <cstdlib>

namespace Core::Event {
namespace {

struct Registry {
  std::atomic<IChannel*> slots[kMaxChannels] = {};
  std::atomic<u32> size{0};
  ~Registry() {
    for (auto& slot : slots) delete slot.exchange(nullptr);
  }
};

Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

std::atomic<u32>& Counter() {
  static std::atomic<u32> counter{0};
  return counter;
}

}  // namespace

namespace Detail {

u32 NextChannelIndex() {
  const u32 index = Counter().fetch_add(1);
  if (index >= kMaxChannels) {
    std::fprintf(stderr, "Too many event types: raise Core::Event::kMaxChannels (%u)\n", kMaxChannels);
    std::abort();
  }
  GetRegistry();  // constructed before any channel so it is destroyed after every user
  return index;
}

std::atomic<IChannel*>& Slot(u32 index) { return GetRegistry().slots[index]; }

std::atomic<u32>& RegistrySize() { return GetRegistry().size; }

}  // namespace Detail

void ResizeChannelRegistry(u32 count) {
  Registry& r = GetRegistry();
  if (count > kMaxChannels) count = kMaxChannels;
  const u32 old = r.size.load();
  for (u32 i = count; i < old; ++i) delete r.slots[i].exchange(nullptr);
  r.size.store(count);
}

u32 ChannelRegistrySize() { return GetRegistry().size.load(); }

}  // namespace Core::Event
