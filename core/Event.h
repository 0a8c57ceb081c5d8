// Typed publish/subscribe channels: one Core::Event::Channel<T> per event type, created on
// first use and kept until process exit in one process-wide registry.
//
// Subscribers are (function, context) pairs called in subscription order until one returns
// true. The registry is a fixed table of atomic slots, so a channel may be first used from
// a worker thread while the main thread uses another one; the slot is filled with one
// compare-and-exchange and never moves. Subscriptions still change on the main thread only.
// A publish walks the subscriptions by index over the count taken when it began, so a
// subscriber that (against the rules) subscribes to its own channel cannot break the walk.
//
// A subscriber that keeps a SubscriptionToken per subscription, or one Subscriptions list, is
// unsubscribed by resetting or destroying them: its subscriptions are written once.
#pragma once
#include <atomic>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "core/Types.h"

namespace Core::Event {

// Base of every channel; the registry owns channels through it.
class IChannel {
public:
  virtual ~IChannel() = default;
};

// Largest number of event types the process can have (the engine has about 120).
inline constexpr u32 kMaxChannels = 1024;

namespace Detail {
// Next free channel index; event types draw from it during static initialisation.
u32 NextChannelIndex();
// Slot of channel `index` in the registry (index < kMaxChannels).
std::atomic<IChannel*>& Slot(u32 index);
// Current logical size of the registry (highest used index + 1).
std::atomic<u32>& RegistrySize();

// The channel index of event type T, fixed before main runs.
template <typename T>
struct ChannelIndex {
  static const u32 value;
};
template <typename T>
const u32 ChannelIndex<T>::value = NextChannelIndex();
}  // namespace Detail

// Sets the registry's logical size: growing adds null slots, shrinking destroys the channels
// held in the dropped slots (only safe when no other thread uses them).
void ResizeChannelRegistry(u32 count);
// Logical size of the registry (for tests and diagnostics).
u32 ChannelRegistrySize();

// One channel: the list of subscriptions of event type T, in subscription order.
template <typename T>
class Channel final : public IChannel {
public:
  using Function = bool (*)(void* context, T event);  // true: handled, stop the walk

  struct Subscription {
    Function function = nullptr;  // called with the context and a copy of the event
    void* context = nullptr;      // handed back on every call
  };

  // Appends the pair at the end; the same pair may be subscribed more than once.
  void Subscribe(Function function, void* context) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Subscriptions.push_back({function, context});
  }

  // Removes the first pair equal to (function, context); nothing when there is none.
  void Unsubscribe(Function function, void* context) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto it = m_Subscriptions.begin(); it != m_Subscriptions.end(); ++it) {
      if (it->function == function && it->context == context) {
        m_Subscriptions.erase(it);
        return;
      }
    }
  }

  // Calls the subscriptions that existed when the publish began, first to last, until one
  // returns true. The list is read by index, so appends made during the walk are harmless.
  void Publish(const T& event) const {
    const std::size_t count = m_Subscriptions.size();
    for (std::size_t i = 0; i < count && i < m_Subscriptions.size(); ++i) {
      const Subscription s = m_Subscriptions[i];
      if (s.function(s.context, event)) return;
    }
  }

  // Number of subscriptions (for tests and diagnostics).
  std::size_t SubscriberCount() const { return m_Subscriptions.size(); }
  // The subscriptions in order (for tests and diagnostics).
  const std::vector<Subscription>& Subscriptions() const { return m_Subscriptions; }

private:
  std::vector<Subscription> m_Subscriptions;  // in subscription order
  std::mutex m_Mutex;                         // serialises changes to the list
};

// Returns the channel of event type T, creating it on first use; never null.
template <typename T>
Channel<T>& GetChannel() {
  const u32 index = Detail::ChannelIndex<T>::value;
  std::atomic<IChannel*>& slot = Detail::Slot(index);
  IChannel* existing = slot.load(std::memory_order_acquire);
  if (existing == nullptr) {
    auto* created = new Channel<T>();
    if (slot.compare_exchange_strong(existing, created, std::memory_order_acq_rel,
                                     std::memory_order_acquire)) {
      existing = created;
    } else {
      delete created;  // another thread filled the slot first
    }
    u32 size = Detail::RegistrySize().load(std::memory_order_relaxed);
    while (size < index + 1 &&
           !Detail::RegistrySize().compare_exchange_weak(size, index + 1, std::memory_order_relaxed)) {
    }
  }
  return *static_cast<Channel<T>*>(existing);
}

// Publishes `event` on T's channel (creating the channel when it does not exist yet).
template <typename T>
void Publish(const T& event) {
  GetChannel<T>().Publish(event);
}

// Subscribes (function, context) to T's channel.
template <typename T>
void Subscribe(typename Channel<T>::Function function, void* context) {
  GetChannel<T>().Subscribe(function, context);
}

// Unsubscribes the first (function, context) pair from T's channel.
template <typename T>
void Unsubscribe(typename Channel<T>::Function function, void* context) {
  GetChannel<T>().Unsubscribe(function, context);
}

// One subscription that ends itself: the pair it was made for is unsubscribed when the token is
// reset, assigned over or destroyed, once. Made by SubscribeToken; moves, never copies. A
// subscriber that holds its tokens (or a Subscriptions list) needs no list of unsubscriptions
// mirroring its subscriptions.
class SubscriptionToken {
public:
  SubscriptionToken() = default;
  ~SubscriptionToken() { Reset(); }
  SubscriptionToken(SubscriptionToken&& other) noexcept { Take(other); }
  SubscriptionToken& operator=(SubscriptionToken&& other) noexcept {
    if (this != &other) {
      Reset();
      Take(other);
    }
    return *this;
  }
  SubscriptionToken(const SubscriptionToken&) = delete;
  SubscriptionToken& operator=(const SubscriptionToken&) = delete;

  // Unsubscribes now; later calls do nothing.
  void Reset() {
    if (m_End == nullptr) return;
    m_End(m_Function, m_Context);
    m_End = nullptr;
  }
  // Whether the subscription still stands.
  bool Active() const { return m_End != nullptr; }

private:
  template <typename T>
  friend SubscriptionToken SubscribeToken(typename Channel<T>::Function function, void* context);
  using ErasedFunction = void (*)();  // the channel's function type, forgotten

  void Take(SubscriptionToken& other) {
    m_End = other.m_End;
    m_Function = other.m_Function;
    m_Context = other.m_Context;
    other.m_End = nullptr;
  }

  void (*m_End)(ErasedFunction function, void* context) = nullptr;  // unsubscribes from T's channel
  ErasedFunction m_Function = nullptr;                              // the subscribed function
  void* m_Context = nullptr;                                        // its context
};

// Subscribes (function, context) to T's channel and returns the token that ends it.
template <typename T>
[[nodiscard]] SubscriptionToken SubscribeToken(typename Channel<T>::Function function, void* context) {
  GetChannel<T>().Subscribe(function, context);
  SubscriptionToken token;
  token.m_Function = reinterpret_cast<SubscriptionToken::ErasedFunction>(function);
  token.m_Context = context;
  token.m_End = [](SubscriptionToken::ErasedFunction erased, void* ctx) {
    GetChannel<T>().Unsubscribe(reinterpret_cast<typename Channel<T>::Function>(erased), ctx);
  };
  return token;
}

// The subscriptions of one subscriber, in subscription order, ended together by Clear or by its
// destruction.
class Subscriptions {
public:
  // Subscribes (function, context) to T's channel and keeps the token.
  template <typename T>
  void Add(typename Channel<T>::Function function, void* context) {
    m_Tokens.push_back(SubscribeToken<T>(function, context));
  }
  // Unsubscribes every pair, in subscription order.
  void Clear() {
    for (SubscriptionToken& token : m_Tokens) token.Reset();
    m_Tokens.clear();
  }
  // Number of subscriptions held.
  std::size_t Count() const { return m_Tokens.size(); }
  bool Empty() const { return m_Tokens.empty(); }

private:
  std::vector<SubscriptionToken> m_Tokens;  // in subscription order
};

}  // namespace Core::Event
