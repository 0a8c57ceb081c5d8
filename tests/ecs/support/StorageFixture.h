// Test helpers for the archetype storage: component types whose relocation matters (short
// strings and node containers that point into their own object), a value counter that checks
// every constructed value is destroyed exactly once, and a fixture that builds archetypes in a
// world and creates and deletes entities row by row the way the world operations do.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ecs/Archetype.h"
#include "ecs/ComponentFamily.h"
#include "ecs/EcsContext.h"
#include "ecs/Entity.h"

namespace ZoltTest {

// Counts live values of the counting components (constructions minus destructions; threads may
// construct at once).
extern std::atomic<int> g_LiveValues;

// A component made of libstdc++ types that keep pointers into their own object.
struct Blob {
  std::string text = "blob";                    // short: stored inside the object
  std::map<int, std::string> map{{1, "one"}};   // header node inside the object
  std::set<int> set{7};                         // header node inside the object
  std::unordered_map<int, int> hashed{{3, 9}};  // single bucket inside the object
};

// A component that counts its live values.
struct Counted {
  Counted() { ++g_LiveValues; }
  Counted(const Counted& o) : value(o.value) { ++g_LiveValues; }
  Counted(Counted&& o) noexcept : value(o.value) { ++g_LiveValues; }
  Counted& operator=(const Counted&) = default;
  Counted& operator=(Counted&&) = default;
  ~Counted() { --g_LiveValues; }
  int value = 5;  // payload
};

// A plain component of 472 bytes (a page boundary falls inside some rows).
struct Wide472 {
  unsigned char bytes[472] = {};  // payload
};

// A plain component of exactly one page.
struct Page4096 {
  unsigned char bytes[4096] = {};  // payload
};

// Descriptors of the test types (hashes of our own, not in the type table).
Zolt::ComponentTypeDescriptor& BlobDescriptor();
Zolt::ComponentTypeDescriptor& CountedDescriptor();
Zolt::ComponentTypeDescriptor& Wide472Descriptor();
Zolt::ComponentTypeDescriptor& Page4096Descriptor();

// A world and archetypes built in it from component lists; entities go in row by row.
class StorageFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Builds an archetype with these columns (Entity is put first); fails the test when refused.
  Zolt::Archetype* MakeArchetype(Zolt::DescriptorList components);
  // Allocates a row, gives it `id` and `name`, files it in the entity table and makes rows live.
  u32 CreateEntity(Zolt::Archetype* archetype, u64 id, const std::string& name);
  // Flags the entity's row destroyed and marks it deleted (no flush).
  void MarkDestroyed(u64 id);
  // The ids of rows 0 to live - 1.
  std::vector<u64> LiveIds(Zolt::Archetype* archetype);
  // The names of rows 0 to live - 1.
  std::vector<std::string> LiveNames(Zolt::Archetype* archetype);

  std::unique_ptr<Zolt::EcsContext> context;                   // owns the world
  Zolt::World* world = nullptr;                                // the world the archetypes belong to
  std::vector<std::unique_ptr<Zolt::ArchetypeEntry>> entries;  // entries of the archetypes
  std::vector<std::unique_ptr<Zolt::Archetype>> archetypes;    // the archetypes built
};

}  // namespace ZoltTest
