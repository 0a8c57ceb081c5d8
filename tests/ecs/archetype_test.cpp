// Archetype storage: compaction (with values that a byte copy would corrupt), page commits,
// address stability, the capacity limits, the reset of DestroyAllRows, and the flush.
#include "ecs/Archetype.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/JsonArchive.h"
#include "ecs/Entity.h"
#include "ecs/World.h"
#include "platform/VirtualMemory.h"
#include "tests/ecs/support/StorageFixture.h"

namespace {

using ZoltTest::Blob;
using ZoltTest::StorageFixture;

// Exercises one archetype's storage through its whole life: rows are allocated, made live, marked
// deleted, compacted by a flush, and finally destroyed or released. Column 0 holds the Entity and
// the descriptors passed to MakeArchetype follow from column 1, which is why the tests read their
// values with Value(1, row) or Value(2, row). The fixture's world supplies the entity table that
// maps ids to rows, and the shared counter g_LiveValues shows whether constructions and
// destructions balance. Further tests cover refused descriptor lists and the limit on the number
// of archetypes.
struct CompactionCase {
  const char* description;
  u32 rows;                   // entities created, ids 100 + row
  std::vector<u32> deleted;   // rows marked deleted, in marking order
  std::vector<u32> expected;  // original rows found at rows 0, 1, ... afterwards
};

// Combines the storage fixture with gtest's parameter interface, so one test body can use the
// fixture's helpers and also read its case through GetParam.
class CompactionTest : public StorageFixture,
                       public ::testing::WithParamInterface<CompactionCase> {};

// Every case runs with names and Blob values short enough to live inside the object, and then
// reuses the vacated rows, so a value relocated by a byte copy would show the new rows' contents
// (or break its containers) instead of its own.
TEST_P(CompactionTest, SurvivorsFillHolesWithTheLastRowAndKeepTheirValues) {
  const CompactionCase& c = GetParam();
  Zolt::Archetype* a = MakeArchetype({&ZoltTest::BlobDescriptor(), &ZoltTest::CountedDescriptor()});
  for (u32 r = 0; r < c.rows; ++r) {
    // The archetype starts empty, so creation order gives entity 100 + r the row r. The later
    // checks rely on this to name a survivor by its original row.
    CreateEntity(a, 100 + r, "e" + std::to_string(r));
    auto* blob = static_cast<Blob*>(a->storage.Value(1, r));
    blob->text = "b" + std::to_string(r);
    // Keys and values are derived from the original row, so contents that end up in the wrong row
    // can be told apart from the right ones.
    blob->map = {{static_cast<int>(r), "m" + std::to_string(r)}};
    blob->set = {static_cast<int>(r)};
    blob->hashed = {{static_cast<int>(r), static_cast<int>(r) * 10}};
  }
  // Marking goes by id and moves nothing yet. Rows change only in the flush, so the order of the
  // marks is the order given in the case.
  for (u32 row : c.deleted) MarkDestroyed(100 + row);
  a->Flush();

  std::vector<u64> expectedIds;
  std::vector<std::string> expectedNames;
  for (u32 r : c.expected) {
    expectedIds.push_back(100 + r);
    expectedNames.push_back("e" + std::to_string(r));
  }
  ASSERT_EQ(LiveIds(a), expectedIds) << c.description;
  // After the flush no row is left pending: allocated and live counts agree, and the list of
  // deleted rows is empty.
  EXPECT_EQ(a->storage.Allocated(), a->storage.Live());
  EXPECT_EQ(a->storage.DeletedCount(), 0u);

  // Reuse every vacated row with other contents.
  for (u32 r = a->storage.Live(); r < c.rows; ++r)
    CreateEntity(a, 900 + r, "zz" + std::to_string(r));

  auto& table = world->entityManager.entityTable;
  for (std::size_t row = 0; row < c.expected.size(); ++row) {
    const int original = static_cast<int>(c.expected[row]);
    const Zolt::Entity& e = a->storage.EntityAt(static_cast<u32>(row));
    EXPECT_EQ(e.Name, expectedNames[row]) << c.description;
    EXPECT_EQ(e.Tag, "Default");
    // The entity's own location pointer and the table's record for its id must be the same object;
    // otherwise a moved row could be updated in one place and stale in the other.
    ASSERT_EQ(e.Location(), table.Find(e.id));
    EXPECT_EQ(e.Location()->row, static_cast<i32>(row)) << "the location follows the moved row";
    EXPECT_EQ(e.Location()->archetype, a);
    auto* blob = static_cast<Blob*>(a->storage.Value(1, static_cast<u32>(row)));
    EXPECT_EQ(blob->text, "b" + std::to_string(original));
    ASSERT_EQ(blob->map.size(), 1u);
    EXPECT_EQ(blob->map.begin()->second, "m" + std::to_string(original));
    blob->map[1000] = "added";  // the tree must still be sound
    EXPECT_EQ(blob->map.size(), 2u);
    EXPECT_EQ(blob->set.count(original), 1u);
    blob->set.insert(-1);
    EXPECT_EQ(blob->set.size(), 2u);
    EXPECT_EQ(blob->hashed.at(original), original * 10);
    blob->hashed[-5] = 1;
    EXPECT_EQ(blob->hashed.size(), 2u);
  }
  for (u32 row : c.deleted)
    EXPECT_EQ(table.Find(100 + row), nullptr) << "flushed ids leave the table";
}

// In the case with rows 0, 5 and 2 deleted out of six, row 5 is itself deleted and cannot fill a
// hole, so row 4 moves to row 0 and row 3 to row 2, which gives 4, 1, 3. Survivors that fill no
// hole keep their rows; order is not preserved in general.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompactionTest,
    ::testing::Values(CompactionCase{"rows 1 and 3 of five", 5, {1, 3}, {0, 4, 2}},
                      CompactionCase{"row 0 of three", 3, {0}, {2, 1}},
                      CompactionCase{"the last row", 3, {2}, {0, 1}},
                      CompactionCase{"every row", 3, {0, 1, 2}, {}},
                      CompactionCase{"the whole tail", 5, {3, 4}, {0, 1, 2}},
                      CompactionCase{"tail rows around a hole", 6, {4, 0, 5}, {3, 1, 2}},
                      CompactionCase{"two holes at the front", 5, {0, 1}, {4, 3, 2}},
                      CompactionCase{
                          "holes at both ends and in the middle", 6, {0, 5, 2}, {4, 1, 3}}));

TEST_F(StorageFixture, DeletingEveryRowLeavesAnEmptyArchetypeThatStartsAgainAtRowZero) {
  Zolt::Archetype* a = MakeArchetype({&ZoltTest::CountedDescriptor()});
  for (u32 r = 0; r < 4; ++r) CreateEntity(a, 10 + r, "n");
  EXPECT_EQ(ZoltTest::g_LiveValues, 4);
  for (u32 r = 0; r < 4; ++r) MarkDestroyed(10 + r);
  a->Flush();
  EXPECT_EQ(a->storage.Live(), 0u);
  EXPECT_EQ(ZoltTest::g_LiveValues, 0);
  // CreateEntity returns the row it used. Row 0 shows that the flush reset the allocation position
  // along with the live count.
  EXPECT_EQ(CreateEntity(a, 50, "again"), 0u);
  EXPECT_EQ(LiveNames(a), std::vector<std::string>{"again"});
}

TEST_F(StorageFixture, RowsAllocatedAfterTheLastMakeLiveAreNotLiveUntilTheFlush) {
  Zolt::Archetype* a = MakeArchetype({});
  CreateEntity(a, 1, "live");
  // Calling AllocateRow directly claims and constructs a row without making it live, unlike
  // CreateEntity above, whose row already counts as live.
  EXPECT_EQ(a->storage.AllocateRow(), 1u);
  EXPECT_EQ(a->storage.Live(), 1u);
  EXPECT_EQ(a->storage.Allocated(), 2u);
  EXPECT_EQ(a->storage.EntityAt(1).Name, "Entity") << "allocated rows are default-constructed";
  a->Flush();
  EXPECT_EQ(a->storage.Live(), 2u);
}

// Rows at which a new page of a 472-byte column is committed: where (n + 1) x 472 - 1 enters a
// new page.
TEST_F(StorageFixture, A472ByteColumnCommitsEachPageItsRowsReach) {
  Zolt::Archetype* a = MakeArchetype({&ZoltTest::Wide472Descriptor()});
  std::vector<u32> newPageRows;
  u32 before = a->storage.CommittedPages(1);
  EXPECT_EQ(before, 0u) << "a new archetype commits nothing";
  for (u32 r = 0; r < 40; ++r) {
    ASSERT_EQ(a->storage.AllocateRow(), r);
    const u32 now = a->storage.CommittedPages(1);
    if (now != before) newPageRows.push_back(r);
    before = now;
    // The row's last byte is committed, and nothing beyond its page.
    u8* lastByte = a->storage.Column(1) + (r + 1) * 472 - 1;
    EXPECT_TRUE(Platform::VirtualMemory::IsCommitted(lastByte)) << "row " << r;
    lastByte[0] = 0xAB;
  }
  // Row 7 ends at byte 8 * 472 - 1 = 3775, still in the first 4096-byte page, while row 8 ends at
  // 4247 and needs the second. In the same way row 17 ends at 8495, row 26 at 12743 and row 34 at
  // 16519.
  EXPECT_EQ(newPageRows, (std::vector<u32>{0, 8, 17, 26, 34}));
  // Five pages are committed, so this is offset 20480. The 40 rows end at 18880, so the last page
  // is only partly used and the one after it must still be uncommitted.
  const u8* pastEnd = a->storage.Column(1) + a->storage.CommittedPages(1) * 4096;
  EXPECT_FALSE(Platform::VirtualMemory::IsCommitted(pastEnd));
  a->Flush();
  a->storage.DestroyAllRows();
}

// With a value exactly as large as a page, row n fills page n alone, so the number of committed
// pages is one more than the row index. This is also the largest value size that the refusal test
// further down leaves acceptable.
TEST_F(StorageFixture, A4096ByteColumnCommitsPageNForRowN) {
  Zolt::Archetype* a = MakeArchetype({&ZoltTest::Page4096Descriptor()});
  for (u32 r = 0; r < 4; ++r) {
    ASSERT_EQ(a->storage.AllocateRow(), r);
    EXPECT_EQ(a->storage.CommittedPages(1), r + 1);
    u8* value = static_cast<u8*>(a->storage.Value(1, r));
    EXPECT_TRUE(Platform::VirtualMemory::IsCommitted(value));
    EXPECT_TRUE(Platform::VirtualMemory::IsCommitted(value + 4095));
    value[0] = 1;  // the whole value is writable
    value[4095] = 2;
  }
  EXPECT_FALSE(Platform::VirtualMemory::IsCommitted(a->storage.Column(1) + 4 * 4096));
  a->Flush();
}

TEST_F(StorageFixture, ValueAddressesStayPutWhileTenThousandRowsAreAdded) {
  Zolt::Archetype* a = MakeArchetype({&ZoltTest::Wide472Descriptor(), &ZoltTest::BlobDescriptor()});
  std::vector<Zolt::Entity*> first;
  std::vector<Blob*> firstBlobs;
  for (u32 r = 0; r < 16; ++r) {
    CreateEntity(a, 1 + r, "k" + std::to_string(r));
    // These pointers are kept across the growth below. Code that holds a pointer to an entity or
    // component while rows are added depends on columns growing in place rather than being
    // reallocated.
    first.push_back(&a->storage.EntityAt(r));
    firstBlobs.push_back(static_cast<Blob*>(a->storage.Value(2, r)));
  }
  for (u32 r = 16; r < 10016; ++r) ASSERT_NE(a->storage.AllocateRow(), Zolt::kInvalidRow);
  a->Flush();
  EXPECT_EQ(a->storage.Live(), 10016u);
  for (u32 r = 0; r < 16; ++r) {
    EXPECT_EQ(&a->storage.EntityAt(r), first[r]);
    EXPECT_EQ(a->storage.Value(2, r), firstBlobs[r]);
    EXPECT_EQ(first[r]->Name, "k" + std::to_string(r));
    // The test does not write to these blobs, so the entry comes from the default constructor and
    // shows that the contents survived as well as the address.
    EXPECT_EQ(firstBlobs[r]->map.at(1), "one");
  }
}

TEST_F(StorageFixture, AFullArchetypeRefusesTheNextRow) {
  Zolt::Archetype* a = MakeArchetype({});
  for (u32 r = 0; r < Zolt::kMaxRowsPerArchetype; ++r) {
    ASSERT_EQ(a->storage.AllocateRow(), r);
  }
  // The refusal is reported by the returned row, so a caller has to compare it with kInvalidRow
  // before using it as an index.
  EXPECT_EQ(a->storage.AllocateRow(), Zolt::kInvalidRow);
  EXPECT_EQ(a->storage.Allocated(), Zolt::kMaxRowsPerArchetype) << "a refusal claims nothing";
  a->Flush();
  EXPECT_EQ(a->storage.Live(), Zolt::kMaxRowsPerArchetype);
}

TEST_F(StorageFixture, EveryRowOfAFullArchetypeCanWaitDeletedForOneCompaction) {
  // Passes keep deleted rows until they end, so the list has room for one entry per row; its
  // pages are committed as the entries reach them.
  Zolt::Archetype* a = MakeArchetype({&ZoltTest::CountedDescriptor()});
  const u32 rows = Zolt::kMaxRowsPerArchetype;
  for (u32 r = 0; r < rows; ++r) ASSERT_NE(a->storage.AllocateRow(), Zolt::kInvalidRow);
  // The rows were claimed with AllocateRow alone, so they are made live here before the test marks
  // them deleted.
  a->storage.MakeRowsLive();
  for (u32 r = 0; r < rows; r += 2) {  // every other row, then the rest: holes everywhere
    a->storage.EntityAt(r).SetDestroyed();
    ASSERT_TRUE(a->storage.MarkRowDeleted(r)) << r;
  }
  // Stopping 8 rows before the end spares the odd rows rows - 7, rows - 5, rows - 3 and rows - 1.
  // These are the four survivors, hence rows - 4 deletions.
  for (u32 r = 1; r < rows - 8; r += 2) {
    a->storage.EntityAt(r).SetDestroyed();
    ASSERT_TRUE(a->storage.MarkRowDeleted(r)) << r;
  }
  const u32 deleted = rows - 4;
  EXPECT_EQ(a->storage.DeletedCount(), deleted);
  // Compact returns how many rows it removed. It is called directly here, without Flush, to check
  // the storage's own result.
  EXPECT_EQ(a->storage.Compact(), deleted);
  EXPECT_EQ(a->storage.Live(), 4u);
  EXPECT_EQ(ZoltTest::g_LiveValues, 4);
  EXPECT_TRUE(a->storage.MarkRowDeleted(0)) << "the list takes entries again after a compaction";
  a->storage.EntityAt(0).SetDestroyed();
  a->Flush();
  EXPECT_EQ(a->storage.Live(), 3u);
}

TEST_F(StorageFixture, DestroyAllRowsDestroysEveryValueAndStartsAgainAtRowZero) {
  Zolt::Archetype* a = MakeArchetype({&ZoltTest::CountedDescriptor(), &ZoltTest::BlobDescriptor()});
  for (u32 r = 0; r < 5; ++r) CreateEntity(a, 20 + r, "old" + std::to_string(r));
  ASSERT_NE(a->storage.AllocateRow(), Zolt::kInvalidRow);  // allocated, not yet live
  // Five live rows and one pending row make six values. DestroyAllRows has to destroy the pending
  // one too, so going by the live count alone would leave one behind.
  EXPECT_EQ(ZoltTest::g_LiveValues, 6);
  a->storage.DestroyAllRows();
  EXPECT_EQ(ZoltTest::g_LiveValues, 0);
  EXPECT_EQ(a->storage.Live(), 0u);
  EXPECT_EQ(a->storage.Allocated(), 0u);

  // The next row is row 0, and making rows live exposes only it, freshly constructed.
  ASSERT_EQ(a->storage.AllocateRow(), 0u);
  // Had the reset kept the old count of allocated rows, this call would expose rows whose values
  // are already destroyed.
  a->storage.MakeRowsLive();
  EXPECT_EQ(a->storage.Live(), 1u);
  EXPECT_EQ(a->storage.EntityAt(0).Name, "Entity");
  EXPECT_EQ(static_cast<Blob*>(a->storage.Value(2, 0))->text, "blob");
}

TEST_F(StorageFixture, ReleaseGivesEveryColumnBack) {
  Zolt::Archetype* a = MakeArchetype({&ZoltTest::CountedDescriptor()});
  CreateEntity(a, 7, "gone");
  // The address is taken before Release, because afterwards the storage has no columns left to
  // ask.
  u8* column = a->storage.Column(0);
  EXPECT_TRUE(Platform::VirtualMemory::IsCommitted(column));
  a->storage.Release();
  // Release also destroys the values still in the rows; the test does not call DestroyAllRows
  // first.
  EXPECT_EQ(ZoltTest::g_LiveValues, 0);
  EXPECT_EQ(a->storage.ColumnCount(), 0u);
  EXPECT_FALSE(Platform::VirtualMemory::IsCommitted(column));
  EXPECT_EQ(a->storage.AllocateRow(), Zolt::kInvalidRow) << "released storage takes no rows";
}

TEST_F(StorageFixture, ColumnsAreFoundByTypeHash) {
  Zolt::Archetype* a = MakeArchetype({&ZoltTest::Wide472Descriptor(), &ZoltTest::BlobDescriptor()});
  // The Entity column is found at 0 although it was not in the list given to MakeArchetype. The
  // listed types follow in order, so BlobDescriptor is at 2, and a hash with no column gives -1.
  EXPECT_EQ(a->storage.ColumnOf(Zolt::DescriptorOf<Zolt::Entity>().typeHash), 0);
  EXPECT_EQ(a->storage.ColumnOf(ZoltTest::BlobDescriptor().typeHash), 2);
  EXPECT_EQ(a->storage.ColumnOf(0x1234567), -1);
}

// A row is written member by member in column order, each under its reflected type name, into
// the object the caller has opened.
TEST_F(StorageFixture, WriteRowWritesEveryColumnIntoTheOpenObject) {
  // WriteRow names its members by reflected type name, so the types are registered before a row is
  // written.
  Zolt::RegisterEcsReflection();
  Zolt::Archetype* a = MakeArchetype({&Zolt::DescriptorOf<Zolt::PrefabInstance>()});
  CreateEntity(a, 3, "first");
  const u32 row = CreateEntity(a, 4, "second");
  a->storage.EntityAt(row).Tag = "Enemy";
  a->storage.EntityAt(row).Layer = 2;
  static_cast<Zolt::PrefabInstance*>(a->storage.Value(1, row))->Entity = 77;

  Core::JsonArchive out;
  // WriteRow emits members only. The caller opens and closes the object, and without that pair the
  // output would not be a valid JSON object.
  out.GetWriter().StartObject();
  a->storage.WriteRow(row, out);
  out.GetWriter().EndObject();

  Core::JsonArchive in;
  ASSERT_TRUE(in.LoadFromString(out.GetString()));
  const rapidjson::Value& root = in.GetDocument();
  ASSERT_TRUE(root.IsObject());
  // Members are checked by position here as well as by name below, because the column order is
  // part of what the test fixes.
  auto member = root.MemberBegin();
  ASSERT_EQ(root.MemberCount(), 2u);
  EXPECT_STREQ(member->name.GetString(), "Entity");
  EXPECT_STREQ((member + 1)->name.GetString(), "PrefabInstance");
  const rapidjson::Value& entity = root["Entity"];
  EXPECT_STREQ(entity["Name"].GetString(), "second");
  EXPECT_STREQ(entity["Tag"].GetString(), "Enemy");
  EXPECT_EQ(entity["Layer"].GetUint(), 2u);
  EXPECT_FALSE(entity.HasMember("id")) << "the id travels as the record's EntityGUID";
  EXPECT_EQ(root["PrefabInstance"]["Entity"]["num"].GetUint64(), 77u);

  // Reading the data object back into the other row.
  for (u64 c = 0; c < a->storage.ColumnCount(); ++c) {
    // Each descriptor receives the whole data object, not its own member. The target is row 0,
    // which holds entity 3, so values taken from entity 4 show that the read replaced the
    // contents.
    a->storage.Descriptors()[c]->Deserialize(a->storage.Value(c, 0), in, root);
  }
  EXPECT_EQ(a->storage.EntityAt(0).Name, "second");
  EXPECT_EQ(a->storage.EntityAt(0).Layer, 2u);
  // The id is not part of the written data, so the read has nothing to overwrite it with and
  // entity 3 keeps matching its record in the entity table.
  EXPECT_EQ(a->storage.EntityAt(0).id, 3u) << "reading keeps the row's own identity";
  EXPECT_EQ(static_cast<Zolt::PrefabInstance*>(a->storage.Value(1, 0))->Entity.num, 77u);
}

// Descriptor lists that cannot make an archetype.
TEST(ArchetypeStorageInit, RefusesListsItCannotStore) {
  // This is a copy, so raising its size does not change the descriptor that other tests share. The
  // lists below hold pointers to it, so it must outlive them.
  Zolt::ComponentTypeDescriptor tooLarge = ZoltTest::Page4096Descriptor();
  tooLarge.size = 8192;
  const Zolt::ComponentTypeDescriptor* entity = &Zolt::DescriptorOf<Zolt::Entity>();
  const Zolt::ComponentTypeDescriptor* tag = &Zolt::DescriptorOf<Zolt::Disabled>();
  const std::vector<Zolt::DescriptorList> refused = {
      {},                                // no Entity
      {&ZoltTest::BlobDescriptor()},     // no Entity
      {entity, tag},                     // a tag has no column
      {entity, &tooLarge},               // larger than a page
      Zolt::DescriptorList(65, entity),  // more than 64 columns
  };
  for (const auto& list : refused) {
    Zolt::ArchetypeStorage storage;
    EXPECT_FALSE(storage.Init(&list)) << list.size() << " columns";
    // A refused Init leaves the storage without columns, and AllocateRow then answers with
    // kInvalidRow, just as it does after Release.
    EXPECT_EQ(storage.ColumnCount(), 0u);
    EXPECT_EQ(storage.AllocateRow(), Zolt::kInvalidRow);
  }
}

TEST(ArchetypeList, RefusesThe513thArchetypeAndKeepsEntriesInPlace) {
  Zolt::ArchetypeList list;
  Zolt::ArchetypeEntry* first = list.Append({});
  // The loop starts at 1 because the first entry was appended above, so the list is exactly full
  // when it ends.
  for (u32 i = 1; i < Zolt::kMaxArchetypes; ++i) ASSERT_NE(list.Append({}), nullptr);
  EXPECT_EQ(list.Append({}), nullptr);
  EXPECT_EQ(list.size(), Zolt::kMaxArchetypes);
  // The first entry keeps its address through all the later appends, so pointers to entries stay
  // valid while the list grows.
  EXPECT_EQ(&list[0], first);
}

}  // namespace
