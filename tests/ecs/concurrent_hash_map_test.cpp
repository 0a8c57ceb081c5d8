// The fixed hash table: chains through shared homes, wrap-around, unlinking from the head and the
// middle, reuse of freed buckets, duplicates, a full table, Clear; and the entity table and type
// map homes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ecs/ComponentRegistry.h"
#include "ecs/ConcurrentHashMap.h"
#include "ecs/EntityTable.h"
#include "ecs/QueryBase.h"

namespace {

// The key is its own home (modulo the bucket count), so tests can place keys on purpose.
struct KeyIsHome {
  // Returning the key unchanged makes placement predictable: key 11 has home 11 mod 8 = 3, the
  // same as keys 3 and 19.
  u64 operator()(u64 key) const { return key; }
};
using SmallMap = Zolt::ConcurrentHashMap<u64, int, 8, KeyIsHome>;
// Stored as a bucket's next offset, this marks a bucket that holds no key.
constexpr u16 kFree = SmallMap::kFree;
// Ends a chain, and as a head offset it means that the home has no keys. It differs from offset 0,
// which is a real link to the home bucket itself.
constexpr u16 kEnd = SmallMap::kEndOfChain;

// Keys 8 apart share a home in an 8-bucket table.
TEST(ConcurrentHashMap, KeysOfOneHomeChainThroughTheNextFreeBuckets) {
  auto map = std::make_unique<SmallMap>();
  ASSERT_NE(map->Insert(3, 30), nullptr);
  ASSERT_NE(map->Insert(11, 110), nullptr);
  ASSERT_NE(map->Insert(19, 190), nullptr);
  EXPECT_EQ(map->IndexOf(3), 3);
  EXPECT_EQ(map->IndexOf(11), 4);
  EXPECT_EQ(map->IndexOf(19), 5);
  // The newest key is the chain's first; offsets count from the home.
  EXPECT_EQ(map->HeadOffset(3), 2);
  // Offsets are relative to home 3, not to the current bucket: offset 1 in bucket 5 leads to
  // bucket 4, and offset 0 there leads to bucket 3, where the chain ends.
  EXPECT_EQ(map->NextOffset(5), 1);
  EXPECT_EQ(map->NextOffset(4), 0);
  EXPECT_EQ(map->NextOffset(3), kEnd);
  EXPECT_EQ(*map->Find(3), 30);
  EXPECT_EQ(*map->Find(11), 110);
  EXPECT_EQ(*map->Find(19), 190);
  EXPECT_EQ(map->Find(27), nullptr);
}

TEST(ConcurrentHashMap, ABucketOnAnotherHomesChainStillServesAsAHome) {
  auto map = std::make_unique<SmallMap>();
  map->Insert(2, 1);
  map->Insert(10, 2);  // home 2, stored in bucket 3
  map->Insert(3, 3);   // home 3, whose own bucket is taken: stored in bucket 4
  EXPECT_EQ(map->IndexOf(10), 3);
  EXPECT_EQ(map->IndexOf(3), 4);
  EXPECT_EQ(map->HeadOffset(3), 1) << "bucket 3 is a home with its own chain";
  EXPECT_EQ(*map->Find(10), 2);
  EXPECT_EQ(*map->Find(3), 3);
  // Bucket 3 stores key 10 for home 2 and, separately, the head of home 3's chain. Removing the
  // key must free the entry but leave that head alone, or key 3 in bucket 4 would become
  // unreachable.
  EXPECT_TRUE(map->Remove(10));
  EXPECT_EQ(*map->Find(3), 3);
}

TEST(ConcurrentHashMap, AChainPastTheLastBucketWrapsToBucketZero) {
  auto map = std::make_unique<SmallMap>();
  map->Insert(7, 70);
  map->Insert(15, 150);
  map->Insert(23, 230);
  EXPECT_EQ(map->IndexOf(15), 0);
  EXPECT_EQ(map->IndexOf(23), 1);
  EXPECT_EQ(map->HeadOffset(7), 2) << "(1 - 7) mod 8";
  EXPECT_EQ(*map->Find(23), 230);
  EXPECT_EQ(*map->Find(15), 150);
  // Key 15 is in the middle of the chain 23, 15, 7, so key 23 in bucket 1 must be linked back
  // across the wrap to bucket 7.
  EXPECT_TRUE(map->Remove(15));
  EXPECT_EQ(*map->Find(23), 230);
  EXPECT_EQ(*map->Find(7), 70);
}

TEST(ConcurrentHashMap, RemovingTheFirstOrAMiddleKeyRelinksTheChain) {
  auto map = std::make_unique<SmallMap>();
  map->Insert(1, 10);    // bucket 1
  map->Insert(9, 90);    // bucket 2
  map->Insert(17, 170);  // bucket 3: chain 17, 9, 1

  EXPECT_TRUE(map->Remove(17));  // the first: the head moves to 9
  EXPECT_EQ(map->HeadOffset(1), 1);
  EXPECT_EQ(map->NextOffset(3), kFree);
  EXPECT_EQ(*map->Find(9), 90);
  EXPECT_EQ(*map->Find(1), 10);

  map->Insert(25, 250);  // reuses bucket 3: chain 25, 9, 1
  EXPECT_EQ(map->IndexOf(25), 3);
  EXPECT_TRUE(map->Remove(9));  // a middle key: 25 now links to 1
  // The link is 0 because key 1 sits in its home bucket, at distance 0 from home 1.
  EXPECT_EQ(map->NextOffset(3), 0);
  EXPECT_EQ(map->NextOffset(2), kFree);
  EXPECT_EQ(map->Find(9), nullptr);
  EXPECT_EQ(*map->Find(25), 250);
  EXPECT_EQ(*map->Find(1), 10);
  EXPECT_FALSE(map->Remove(9));

  map->Insert(33, 330);  // the freed bucket 2 is the first free one from home 1
  EXPECT_EQ(map->IndexOf(33), 2);
}

TEST(ConcurrentHashMap, ADuplicateIsRefusedAndTheFirstValueStays) {
  auto map = std::make_unique<SmallMap>();
  // The result starts with a value that the next insert must not produce, so the check fails if
  // Insert leaves it unwritten.
  Zolt::InsertResult result = Zolt::InsertResult::Full;
  int* first = map->Insert(4, 40, &result);
  EXPECT_EQ(result, Zolt::InsertResult::Inserted);
  EXPECT_EQ(map->Insert(4, 41, &result), nullptr);
  EXPECT_EQ(result, Zolt::InsertResult::Duplicate);
  EXPECT_EQ(map->Find(4), first);
  EXPECT_EQ(*first, 40);
}

TEST(ConcurrentHashMap, AFullTableRefusesAnInsertAndKeepsEveryKey) {
  auto map = std::make_unique<SmallMap>();
  // The keys are 5, 13, 21 and so on up to 61, all with home 5, so a single chain runs through all
  // eight buckets.
  for (u64 k = 0; k < 8; ++k) ASSERT_NE(map->Insert(k * 8 + 5, static_cast<int>(k)), nullptr);
  Zolt::InsertResult result = Zolt::InsertResult::Inserted;
  EXPECT_EQ(map->Insert(6, 99, &result), nullptr);
  EXPECT_EQ(result, Zolt::InsertResult::Full);
  for (u64 k = 0; k < 8; ++k) EXPECT_EQ(*map->Find(k * 8 + 5), static_cast<int>(k));
  // Key 6 has a home of its own with an empty chain, yet no bucket is free. The refused insert
  // must leave that chain empty, with no link to a key that was not stored.
  EXPECT_EQ(map->HeadOffset(6), kEnd);
  // Key 13 was stored in bucket 6, so its removal frees the only bucket that the next insert can
  // take.
  EXPECT_TRUE(map->Remove(13));
  EXPECT_NE(map->Insert(6, 99), nullptr) << "a freed bucket takes the next key";
}

TEST(ConcurrentHashMap, ClearEmptiesTheTableAndItAcceptsKeysAgain) {
  auto map = std::make_unique<SmallMap>();
  for (u64 k = 0; k < 8; ++k) map->Insert(k, 1);
  map->Clear();
  for (u32 i = 0; i < 8; ++i) {
    // Both parts of a bucket must be reset. A head left behind would lead lookups into freed
    // entries, and an entry left marked as used could not be claimed again.
    EXPECT_EQ(map->NextOffset(i), kFree);
    EXPECT_EQ(map->HeadOffset(i), kEnd);
  }
  EXPECT_EQ(map->Find(3), nullptr);
  EXPECT_NE(map->Insert(3, 2), nullptr);
  EXPECT_EQ(map->IndexOf(3), 3);
}

TEST(EntityTable, IdsThatDifferOnlyAboveBit14ShareAHome) {
  auto table = std::make_unique<Zolt::EntityTable>();
  const u64 a = 0x1234'0000'0000'2a5bull;
  const u64 b = 0x9876'0000'0001'2a5bull;  // same low 15 bits
  ASSERT_EQ(Zolt::EntityTable::HomeOf(a), Zolt::EntityTable::HomeOf(b));
  // HomeOf keeps the low 15 bits. The ids differ in bit 16 and in the top 16 bits, none of which
  // reach the home, so the second insert has to chain to another bucket.
  EXPECT_EQ(Zolt::EntityTable::HomeOf(a), 0x2a5bu);
  Zolt::EntityLocation* la = table->Insert(a, nullptr, 3);
  Zolt::EntityLocation* lb = table->Insert(b, nullptr, 4);
  ASSERT_NE(la, nullptr);
  ASSERT_NE(lb, nullptr);
  EXPECT_EQ(table->Find(a)->row, 3);
  EXPECT_EQ(table->Find(b)->row, 4);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(la) & 1u, 0u)
      << "bit 0 is free for the destroyed flag";
  EXPECT_TRUE(table->Remove(a));
  EXPECT_EQ(table->Find(a), nullptr);
  // Removal only relinks the chain and does not move other records, so a location pointer held for
  // one entity stays good when another with the same home is removed.
  EXPECT_EQ(table->Find(b), lb) << "the record stays where it was";
}

TEST(EntityTable, AFullTableRefusesTheNextEntity) {
  auto table = std::make_unique<Zolt::EntityTable>();
  for (u64 id = 1; id <= Zolt::kMaxEntities; ++id) {
    ASSERT_NE(table->Insert(id, nullptr, 0), nullptr) << id;
  }
  Zolt::InsertResult result = Zolt::InsertResult::Inserted;
  EXPECT_EQ(table->Insert(Zolt::kMaxEntities + 1, nullptr, 0, &result), nullptr);
  EXPECT_EQ(result, Zolt::InsertResult::Full);
  // An entity stored earlier can still be found after the refused insert.
  EXPECT_EQ(table->Find(77)->row, 0);
}

TEST(Fnv1a64, MatchesTheStandardHashOverMemoryOrder) {
  EXPECT_EQ(Zolt::Fnv1a64("", 0), 0xcbf29ce484222325ull);
  EXPECT_EQ(Zolt::Fnv1a64("a", 1), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(Zolt::Fnv1a64("foobar", 6), 0x85944171f73967e8ull);
  for (u64 v : {0ull, 1ull, 0x6e471fc981c76b8bull, ~0ull}) {
    unsigned char bytes[8];
    std::memcpy(bytes, &v, 8);  // this machine keeps the lowest byte first
    // The integer overload must equal hashing the value's eight bytes from the lowest up, which is
    // what memcpy yields on a little-endian machine.
    EXPECT_EQ(Zolt::Fnv1a64(v), Zolt::Fnv1a64(bytes, 8));
  }
}

TEST(ComponentTypeMap, HomeIsTheLow7BitsOfTheHashOfTheTypeHash) {
  const u64 hash = 0x6e471fc981c76b8bull;
  // The type hash is hashed once more before the mask is applied; its own low bits are not the
  // home. The mask 127 gives homes 0 to 127.
  EXPECT_EQ(Zolt::ComponentTypeMap::HomeOf(hash), Zolt::Fnv1a64(hash) & 127u);
}

// Values computed independently from the definition of the hash.
TEST(QueryMap, KeysAreFiledUnderTheFoldedHashOfTheirThreeMasks) {
  EXPECT_EQ(Zolt::QueryKeyHash({0, 0, 0}), 0x4fe95d15f3a6e3c5ull);
  const Zolt::QueryKey key{0x11, 1ull << 30, 0xFull << 26};
  EXPECT_EQ(Zolt::QueryKeyHash(key), 0xbc68ab24990b4ef3ull);
  // This is the previous key with its first and third masks swapped.
  EXPECT_EQ(Zolt::QueryKeyHash({0xFull << 26, 1ull << 30, 0x11}), 0x7ef7932bd3b32f90ull)
      << "the order of the masks matters";
  // The low byte of the hash is 0xf3, or 243, and 243 & 127 gives home 115.
  EXPECT_EQ(Zolt::QueryMap::HomeOf(key), 0xbc68ab24990b4ef3ull & 127u);
}

// The archetype and query maps own their values: destroying the map destroys them.
TEST(QueryMap, DestroyingTheMapDestroysEveryQuery) {
  struct Probe : Zolt::QueryBase {
    explicit Probe(int* counter) : destroyed(counter) {}
    // Counts through a pointer to a variable outside the map's scope, so the total can still be
    // read after the map and its queries are gone.
    ~Probe() override { ++*destroyed; }
    std::vector<Zolt::Archetype*>* GetArchetypes() override { return &list; }
    void AddArchetype(Zolt::Archetype* archetype) override { list.push_back(archetype); }
    int* destroyed = nullptr;
    std::vector<Zolt::Archetype*> list;
  };
  int destroyed = 0;
  {
    auto map = std::make_unique<Zolt::QueryMap>();
    for (u64 i = 1; i <= 3; ++i) {
      ASSERT_NE(map->Insert(Zolt::QueryKey{i, 0, 0}, std::make_unique<Probe>(&destroyed)), nullptr);
    }
    // The map already holds key {2, 0, 0}, so the insert fails and the fourth probe is destroyed
    // by the end of this statement.
    EXPECT_EQ(map->Insert(Zolt::QueryKey{2, 0, 0}, std::make_unique<Probe>(&destroyed)), nullptr);
    EXPECT_EQ(destroyed, 1) << "a refused value is not kept";
    ASSERT_NE(map->Find(Zolt::QueryKey{3, 0, 0}), nullptr);
  }
  // One refused probe plus the three that the map owned make four. A lower number would mean a
  // leaked query, a higher one a double destruction.
  EXPECT_EQ(destroyed, 4);
}

}  // namespace
