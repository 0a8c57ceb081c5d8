// Event channels used from several threads: concurrent first use of many event types and
// concurrent publishes on a shared channel (run under ThreadSanitizer in CI).
#include "core/Event.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Each N makes a distinct type and so has its own channel, which lets one template supply as many
// separate channels as a test needs.
template <int N>
struct Numbered {
  int value = N;
};

std::atomic<int> g_Received{0};
bool Count(void*, Numbered<0>) {
  g_Received.fetch_add(1, std::memory_order_relaxed);
  return false;
}

// The fold publishes Ns + 1: the sequence 0 to 63 touches Numbered<1> to Numbered<64> and leaves
// Numbered<0>, the type with the counting subscriber, to the other test.
template <int... Ns>
void TouchAll(std::integer_sequence<int, Ns...>) {
  (Core::Event::Publish(Numbered<Ns + 1>{}), ...);
}

TEST(EventConcurrency, FirstUseFromManyThreadsCreatesOneChannelEach) {
  std::vector<std::thread> threads;
  std::vector<std::vector<void*>> seen(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &seen] {
      TouchAll(std::make_integer_sequence<int, 64>{});
      // Each thread appends only to its own seen[t], and the outer vector is never resized, so no
      // lock is needed.
      seen[t].push_back(&Core::Event::GetChannel<Numbered<1>>());
      seen[t].push_back(&Core::Event::GetChannel<Numbered<64>>());
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 1; t < 8; ++t) EXPECT_EQ(seen[t], seen[0]);
}

TEST(EventConcurrency, PublishesFromManyThreadsReachTheSubscriber) {
  Core::Event::GetChannel<Numbered<0>>().Subscribe(&Count, nullptr);
  g_Received = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 10000; ++i) Core::Event::Publish(Numbered<0>{});
    });
  }
  for (auto& th : threads) th.join();
  // 8 threads times 10000 publishes; a lost delivery would leave the count lower.
  EXPECT_EQ(g_Received.load(), 80000);
  Core::Event::GetChannel<Numbered<0>>().Unsubscribe(&Count, nullptr);
}

}  // namespace
