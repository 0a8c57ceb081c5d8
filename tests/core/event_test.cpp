// Event channels: subscription order, stop-at-true, duplicates, unsubscribe, lazy creation,
// a publish that re-enters its own channel, and the subscriptions that end themselves.
#include "core/Event.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct PatternEvent {
  int value = 0;
};
// The tests below give channels with special needs their own event type: GetChannel hands back the
// same channel for a type throughout the process, so a shared type would carry over subscribers or
// an earlier first use.
struct UnusedEvent {};
struct LateEvent {};
struct ReentrantEvent {
  int depth = 0;
};
struct TokenEvent {};
struct OtherTokenEvent {};

// A subscriber that records its name and returns a fixed answer.
struct Recorder {
  std::vector<std::string>* log = nullptr;
  std::string name;
  bool result = false;
};

// The context must point to a Recorder that outlives the subscription. The name is logged before
// the answer is returned, so a subscriber that stops the publish still appears in the log.
bool Record(void* ctx, PatternEvent) {
  auto* r = static_cast<Recorder*>(ctx);
  r->log->push_back(r->name);
  return r->result;
}

struct PatternCase {
  const char* description;
  std::vector<bool> results;       // return value of each subscriber, in order
  std::vector<std::string> called; // who must have been called
};

class EventPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(EventPatternTest, PublishCallsInOrderUntilOneReturnsTrue) {
  const PatternCase& c = GetParam();
  auto& channel = Core::Event::GetChannel<PatternEvent>();
  std::vector<std::string> log;
  // Sized in full before the loop, because the address of each element becomes a subscription's
  // context; growing the vector later would move the elements and leave those pointers dangling.
  std::vector<Recorder> recorders(c.results.size());
  for (std::size_t i = 0; i < c.results.size(); ++i) {
    // Names follow the subscription order: index 0 is "A", index 2 is "C". The log therefore shows
    // both who was called and in what order.
    recorders[i] = {&log, std::string(1, static_cast<char>('A' + i)), c.results[i]};
    channel.Subscribe(&Record, &recorders[i]);
  }
  Core::Event::Publish(PatternEvent{1});
  EXPECT_EQ(log, c.called) << c.description;
  // Takes out the same function and context pairs that went in. The cases share one channel, and a
  // subscription left behind would point into this case's destroyed vector during the next one.
  for (auto& r : recorders) channel.Unsubscribe(&Record, &r);
  EXPECT_EQ(channel.SubscriberCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, EventPatternTest,
    ::testing::Values(PatternCase{"no subscribers", {}, {}},
                      PatternCase{"all false", {false, false, false}, {"A", "B", "C"}},
                      PatternCase{"middle stops", {false, true, false}, {"A", "B"}},
                      PatternCase{"first stops", {true, false}, {"A"}},
                      PatternCase{"last true", {false, false, true}, {"A", "B", "C"}}));

// A subscription is identified by its function and context together, and adding the same pair
// twice is allowed. With A, B, A subscribed, one unsubscribe of A drops the front entry, so the
// next publish gives B, A rather than A, B.
TEST(EventChannelTest, DuplicatePairIsCalledTwiceAndUnsubscribeRemovesOnlyTheFirst) {
  auto& channel = Core::Event::GetChannel<PatternEvent>();
  std::vector<std::string> log;
  Recorder a{&log, "A", false};
  Recorder b{&log, "B", false};
  channel.Subscribe(&Record, &a);
  channel.Subscribe(&Record, &b);
  channel.Subscribe(&Record, &a);
  Core::Event::Publish(PatternEvent{});
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "A"}));

  log.clear();
  channel.Unsubscribe(&Record, &a);
  Core::Event::Publish(PatternEvent{});
  EXPECT_EQ(log, (std::vector<std::string>{"B", "A"}));

  Recorder never{&log, "N", false};
  channel.Unsubscribe(&Record, &never);  // not subscribed: nothing changes
  EXPECT_EQ(channel.SubscriberCount(), 2u);

  channel.Unsubscribe(&Record, &b);
  channel.Unsubscribe(&Record, &a);
  EXPECT_EQ(channel.SubscriberCount(), 0u);
}

// UnusedEvent is published before its channel is asked for, so the publish has to cope with a type
// that has had no use yet. The two lookups must then give the same address, with no subscriber
// added on the way.
TEST(EventChannelTest, PublishWithoutSubscribersCreatesTheChannel) {
  Core::Event::Publish(UnusedEvent{});
  auto* first = &Core::Event::GetChannel<UnusedEvent>();
  EXPECT_EQ(first, &Core::Event::GetChannel<UnusedEvent>());
  EXPECT_EQ(first->SubscriberCount(), 0u);
}

TEST(EventChannelTest, FirstUseGrowsTheRegistryToCoverItsIndex) {
  const u32 index = Core::Event::Detail::ChannelIndex<LateEvent>::value;
  Core::Event::GetChannel<LateEvent>();
  // The index counts from zero, so a channel at index 5 needs a registry of at least 6 slots. The
  // size may be larger, since other event types have indices of their own.
  EXPECT_GE(Core::Event::ChannelRegistrySize(), index + 1);
  EXPECT_NE(Core::Event::Detail::Slot(index).load(), nullptr);
}

int g_ReentrantCalls = 0;
// Publishes the next depth from inside the handler until depth 3. A publish at depth 0 therefore
// nests calls for 0, 1, 2 and 3, while a publish at depth 5 makes a single call.
bool Reenter(void*, ReentrantEvent e) {
  ++g_ReentrantCalls;
  if (e.depth < 3) Core::Event::Publish(ReentrantEvent{e.depth + 1});
  return false;
}
// Subscribes Reenter only at depth 0, so a publish with a higher depth walks the channel without
// changing it.
bool SubscribeDuringPublish(void*, ReentrantEvent e) {
  // Against the rules, but it must not break the walk in progress.
  if (e.depth == 0) Core::Event::GetChannel<ReentrantEvent>().Subscribe(&Reenter, nullptr);
  return false;
}

TEST(EventChannelTest, PublishMayReenterItsOwnChannel) {
  auto& channel = Core::Event::GetChannel<ReentrantEvent>();
  channel.Subscribe(&Reenter, nullptr);
  g_ReentrantCalls = 0;
  Core::Event::Publish(ReentrantEvent{0});
  EXPECT_EQ(g_ReentrantCalls, 4);  // depths 0..3
  channel.Unsubscribe(&Reenter, nullptr);
}

TEST(EventChannelTest, SubscribingDuringPublishDoesNotInvalidateTheWalk) {
  auto& channel = Core::Event::GetChannel<ReentrantEvent>();
  // Eight entries of the same pair, so the channel's list has to take eight additions in one walk;
  // an iterator or reference held across such growth could be left dangling.
  for (int i = 0; i < 8; ++i) channel.Subscribe(&SubscribeDuringPublish, nullptr);
  g_ReentrantCalls = 0;
  Core::Event::Publish(ReentrantEvent{5});  // depth 5: no re-entry, just the walk
  Core::Event::Publish(ReentrantEvent{0});  // adds 8 subscriptions while walking 8
  EXPECT_EQ(channel.SubscriberCount(), 16u);
  EXPECT_EQ(g_ReentrantCalls, 0);  // the new ones were not part of that walk
  while (channel.SubscriberCount() > 0) {
    // Copied by value, since the next line removes that entry from the channel. Draining from the
    // front works for both handlers without knowing how many of each remain.
    const auto s = channel.Subscriptions().front();
    channel.Unsubscribe(s.function, s.context);
  }
}

// --- Subscriptions that end themselves ----------------------------------------------------

bool CountToken(void* counter, TokenEvent) {
  // The context is the test's own int, which must outlive the subscription.
  ++*static_cast<int*>(counter);
  return false;
}
bool CountOther(void* counter, OtherTokenEvent) {
  ++*static_cast<int*>(counter);
  return false;
}

// Follows one subscription through a move, a reset, an assignment and the end of the scope,
// checking the channel's count at each stage. The counter is declared outside the inner scope
// because the tokens hold its address until they are destroyed.
TEST(SubscriptionTokenTest, EndsItsSubscriptionOnceWhenResetMovedOverOrDestroyed) {
  Core::Event::Channel<TokenEvent>& channel = Core::Event::GetChannel<TokenEvent>();
  int calls = 0;
  {
    Core::Event::SubscriptionToken token = Core::Event::SubscribeToken<TokenEvent>(&CountToken, &calls);
    EXPECT_TRUE(token.Active());
    Core::Event::Publish(TokenEvent{});
    EXPECT_EQ(calls, 1);

    // The same pair subscribed by hand as well: the token takes away only its own.
    Core::Event::Subscribe<TokenEvent>(&CountToken, &calls);
    Core::Event::SubscriptionToken moved = std::move(token);
    EXPECT_FALSE(token.Active());
    token.Reset();  // a moved-from token ends nothing
    // Two remain: the one now owned by the moved-to token and the one subscribed by hand.
    EXPECT_EQ(channel.SubscriberCount(), 2u);
    moved.Reset();
    moved.Reset();  // once only
    EXPECT_EQ(channel.SubscriberCount(), 1u);
    // Removes the subscription made by hand, so the channel is empty before the assignments below
    // and their count of 1 comes from the token alone.
    Core::Event::Unsubscribe<TokenEvent>(&CountToken, &calls);

    // Assigning over a live token ends the old subscription first.
    moved = Core::Event::SubscribeToken<TokenEvent>(&CountToken, &calls);
    // The first assignment filled an inactive token; this one replaces a live subscription.
    // Without ending the old one the count would be 2.
    moved = Core::Event::SubscribeToken<TokenEvent>(&CountToken, &calls);
    EXPECT_EQ(channel.SubscriberCount(), 1u);
  }
  EXPECT_EQ(channel.SubscriberCount(), 0u) << "destroyed with its scope";
  Core::Event::Publish(TokenEvent{});
  // Still the single call from the first publish: nothing was published while the later
  // subscriptions were active.
  EXPECT_EQ(calls, 1);
}

TEST(SubscriptionTokenTest, AListEndsAllItsSubscriptionsTogether) {
  int first = 0;
  int second = 0;
  {
    Core::Event::Subscriptions list;
    // The same function with two contexts makes two separate subscriptions, and the list also
    // mixes event types. The TokenEvent publish raises both counters to 1, and the OtherTokenEvent
    // publish raises only the second, to 2.
    list.Add<TokenEvent>(&CountToken, &first);
    list.Add<OtherTokenEvent>(&CountOther, &second);
    list.Add<TokenEvent>(&CountToken, &second);
    EXPECT_EQ(list.Count(), 3u);
    Core::Event::Publish(TokenEvent{});
    Core::Event::Publish(OtherTokenEvent{});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    list.Clear();
    EXPECT_TRUE(list.Empty());
    Core::Event::Publish(TokenEvent{});
    EXPECT_EQ(first, 1);
    list.Add<TokenEvent>(&CountToken, &first);  // a cleared list takes new ones
  }
  // The entry added after Clear was never removed by hand, so a count of 0 shows that the list's
  // destructor ended it.
  EXPECT_EQ(Core::Event::GetChannel<TokenEvent>().SubscriberCount(), 0u);
  EXPECT_EQ(Core::Event::GetChannel<OtherTokenEvent>().SubscriberCount(), 0u);
}

}  // namespace
