// Archetype storage: every entity with exactly the same set of types (the same Zolt::Signature)
// lives in one Zolt::Archetype, row by row, one column per component type (Zolt::Entity among
// them; tags have no column).
//
// A column is a region of address space reserved once for all 16384 rows and committed a page
// at a time as rows are added, so it never moves and a value's address stays valid until its
// row is compacted away. Rows are allocated without a lock; deleted rows are flagged in their
// Zolt::Entity value, collected on a per-archetype list and removed by one compaction that fills
// each hole with the current last row. Values change rows only through their descriptor's
// Relocate. At a capacity limit an operation refuses with an error on "CORE"; nothing is ever
// written outside a reservation.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "core/Types.h"
#include "ecs/ComponentTypeDescriptor.h"
#include "ecs/ConcurrentHashMap.h"

namespace Zolt {

class Archetype;
class EcsContext;
class EntityManager;
class World;
struct Entity;

// Rows one archetype can hold (each column reserves room for this many values).
inline constexpr u32 kMaxRowsPerArchetype = 16384;
// Columns one archetype can have (component types of a signature).
inline constexpr u32 kMaxColumns = 64;
// Deletions the deleted-rows list holds between two compactions: one per row, so every row of
// a full archetype can wait for a compaction (passes keep deleted rows until they end).
inline constexpr u32 kMaxDeletedRows = kMaxRowsPerArchetype;
// Archetypes one world can have.
inline constexpr u32 kMaxArchetypes = 512;
// The answer of AllocateRow when no row could be allocated.
inline constexpr u32 kInvalidRow = 0xFFFFFFFFu;

// Rows the calling thread has marked deleted so far, in any archetype. A walk that sees it
// change while the functor runs knows rows may have been deleted under it and tests every
// remaining row's destroyed flag; as a plain thread-local count it costs the walk nothing while
// the functor makes no structural change.
inline thread_local u32 t_RowDeletions = 0;

// One element of a world's archetype list.
struct ArchetypeEntry {
  Archetype* archetype = nullptr;  // the archetype
  Signature signature;             // its types
  DescriptorList components;       // component descriptors in column order
  DescriptorList tags;             // tag descriptors
};

// The columns of one archetype.
class ArchetypeStorage {
public:
  ArchetypeStorage() = default;
  ~ArchetypeStorage();
  ArchetypeStorage(const ArchetypeStorage&) = delete;
  ArchetypeStorage& operator=(const ArchetypeStorage&) = delete;

  // Reserves a column of size x 16384 bytes for every descriptor of `descriptors` (which must
  // outlive the storage; column i holds values of descriptor i) and the deleted-rows page; both
  // counters start at 0. False, logged on "CORE", when the list has no Zolt::Entity, holds a tag
  // or a value larger than a page, has more than 64 columns, or memory cannot be reserved; the
  // storage then holds nothing.
  bool Init(const DescriptorList* descriptors);

  // Allocates one row and default-constructs every column's value in it; lock-free and safe on
  // several threads at once. The row is not live until the rows are made live. Returns
  // kInvalidRow, logged on "CORE", when the archetype is full or a page cannot be committed.
  u32 AllocateRow();
  // Allocates up to `count` consecutive rows the same way (fewer when the archetype has fewer
  // left; `count` says how many) and returns the first; kInvalidRow as AllocateRow.
  u32 AllocateRows(u32& count);

  // Makes every allocated row live (visible to passes), compacting first when rows were marked
  // deleted. Not safe while another thread uses this archetype.
  void MakeRowsLive();

  // Appends `row` to the deleted-rows list (its Zolt::Entity value must already be flagged
  // destroyed); lock-free. False, logged on "CORE", when the list is full (a row per row since
  // the last compaction) or a page of it cannot be committed.
  bool MarkRowDeleted(u32 row);

  // Makes the allocated rows live and removes the rows on the deleted-rows list: the tail's
  // deleted rows are destroyed, every other hole is filled with the current last row (its
  // entity's location follows it). Returns the number of rows removed. Not safe while another
  // thread uses this archetype.
  u32 Compact();

  // Calls every column's Serialize on the value at `row`, in column order.
  void WriteRow(u32 row, Core::JsonArchive& writer) const;
  // Calls every column's Deserialize on the value at `row` with the data object `data`, in
  // column order; each finds its own member by name and leaves its value alone when absent.
  void ReadRow(u32 row, Core::JsonArchive& archive, const rapidjson::Value& data) const;

  // Destroys every constructed value and empties the storage (no rows, no deletions); the
  // committed pages stay for the next rows.
  void DestroyAllRows();

  // DestroyAllRows, then gives every reservation back. The storage holds nothing afterwards.
  void Release();

  // Rows allocated (live rows plus rows allocated since the rows were last made live).
  u32 Allocated() const { return m_Allocated.load(std::memory_order_acquire) & kCountMask; }
  // Live rows: rows 0 to Live() - 1 are visible to passes.
  u32 Live() const { return m_Live; }
  // Entries on the deleted-rows list.
  u32 DeletedCount() const { return m_DeletedCount.load(std::memory_order_acquire) & kCountMask; }
  // Number of columns.
  u64 ColumnCount() const { return m_ColumnCount; }
  // The descriptors of the columns, in column order (empty before Init).
  const DescriptorList& Descriptors() const;
  // Base address of column `column` (< ColumnCount()).
  u8* Column(u64 column) const { return m_Columns[column]; }
  // Address of the value of `column` at `row`.
  void* Value(u64 column, u32 row) const {
    return m_Columns[column] + static_cast<std::size_t>(row) * (*m_Descriptors)[column]->size;
  }
  // Index of the column holding `typeHash`, or -1.
  i32 ColumnOf(u64 typeHash) const;
  // The Zolt::Entity value at `row`.
  Entity& EntityAt(u32 row) const { return *static_cast<Entity*>(Value(m_EntityColumn, row)); }
  // Pages committed so far in `column` (for tests and diagnostics).
  u32 CommittedPages(u64 column) const {
    return m_CommittedPages[column].load(std::memory_order_acquire);
  }
  // The deleted-rows list (DeletedCount() entries, in marking order).
  const u32* DeletedRows() const { return m_DeletedRows; }

private:
  static constexpr u32 kCommitBit = 0x80000000u;  // a thread is committing pages
  static constexpr u32 kCountMask = 0x7FFFFFFFu;  // the count below the commit bit

  // Removes the listed rows from rows 0 to live - 1 (which must be every allocated row).
  u32 CompactLiveRows();
  // Destroys the values of `row` in every column that has a destructor.
  void DestroyRow(u32 row);
  // Commits the pages a value at row `row` of `column` reaches that are not committed yet.
  bool CommitRow(u64 column, u32 row);

  std::atomic<u32> m_Allocated{0};                // bits 0-30: rows allocated; bit 31: committing
  u32 m_Live = 0;                                 // rows visible to passes
  const DescriptorList* m_Descriptors = nullptr;  // column i holds values of descriptor i
  u64 m_ColumnCount = 0;                          // number of columns
  u8* m_Columns[kMaxColumns] = {};                // base address of each column
  u32* m_DeletedRows = nullptr;                   // reserved row indices, in marking order
  std::atomic<u32> m_DeletedCount{0};             // bits 0-30: entries; bit 31: committing its page
  u64 m_EntityColumn = 0;  // the column of Zolt::Entity (holds the destroyed flags)
  std::atomic<u32> m_CommittedPages[kMaxColumns] = {};  // pages committed in each column
  std::atomic<u32> m_CommittedRows{0};  // rows whose values lie in committed pages in every column
  std::atomic<u32> m_DeletedPages{0};                   // pages of the deleted-rows list committed
};

// One archetype: its place in the world and its columns.
//
// Rows move (they are made live, compacted and flushed) only when the world allows it
// (EntityManager::MayMoveRows: on the world's main thread, outside every parallel pass, job and
// event delivery) and no pass walks the archetype. Otherwise a change leaves the rows where they
// are and files the archetype for the world's next sync point (EntityManager::
// ApplyDeferredChanges) or for the end of the last pass over it: rows allocated meanwhile are
// complete but not live, rows deleted meanwhile are flagged destroyed, and walks skip them.
class Archetype {
public:
  // Sets the owners; the storage stays empty until Init.
  Archetype(EcsContext* context, World* world, EntityManager* entityManager);
  // Destroys the destroyed-ids list, then releases the storage.
  ~Archetype() = default;
  Archetype(const Archetype&) = delete;
  Archetype& operator=(const Archetype&) = delete;

  // Points the archetype at its entry and reserves one column per component of the entry, in
  // list order. False (logged) when the storage cannot be built (see ArchetypeStorage::Init).
  bool Init(ArchetypeEntry* entry);

  // Creates an entity in this archetype with `id`, or with a new GUID when `id` is 0, and
  // publishes Zolt::EntityCreated. The id is claimed in the entity table before anything else,
  // so a refused id (already in the world, or the table full) changes nothing. Returns the id;
  // 0, logged on "CORE", when the entity could not be created. Any thread.
  u64 CreateEntity(u64 id);

  // Reads the member "Data" of an entity record into the entities `ids` just made from it:
  // element k into entity ids[k], at the row its own location names (so rows that other
  // entities hold are never written, whatever was created or moved meanwhile), through the
  // columns of the archetype it is in; an id of 0 (an entity the record did not make) or of an
  // entity that no longer exists is passed over. A record without "Data" reads nothing. Then
  // makes the rows live. False, with a warning on "APP", when "Data" is not an array, its length
  // differs from the number of ids (the surplus is ignored; entities without an element keep
  // their defaults) or an element is not an object (skipped).
  bool ReadData(const rapidjson::Value& record, const std::vector<u64>& ids);

  // Makes rows live (compacting deleted rows), then removes every id on the destroyed-ids list
  // from the world's entity table and empties the list. Not safe while another thread uses the
  // archetype.
  void Flush();

  // Rows were allocated or deleted: makes them live (compacting) now when the world may move
  // rows and no pass walks the archetype; otherwise files the archetype to be flushed later.
  void RowsChanged();
  // Files `id` on the destroyed-ids list (its row already marked deleted) and flushes now, or
  // later as RowsChanged says. Any thread.
  void FlushDestroyed(u64 id);

  // A pass starts walking the archetype: its rows stay where they are until EndPass. Returns
  // the number of live rows the pass walks.
  u32 BeginPass();
  // A pass is done with the archetype; after the last one it is flushed (now, or later as
  // RowsChanged says).
  void EndPass();
  // Number of passes walking the archetype now.
  u32 PassCount() const { return m_Passes.load(std::memory_order_acquire); }
  // The archetype with type id `type` added (removed), once a move has found it; null before.
  Archetype* AddEdge(u32 type) const { return m_AddEdges[type].load(std::memory_order_acquire); }
  Archetype* RemoveEdge(u32 type) const {
    return m_RemoveEdges[type].load(std::memory_order_acquire);
  }
  void SetAddEdge(u32 type, Archetype* to) { m_AddEdges[type].store(to, std::memory_order_release); }
  void SetRemoveEdge(u32 type, Archetype* to) {
    m_RemoveEdges[type].store(to, std::memory_order_release);
  }
  // True while the archetype waits for a later flush: rows of it may be flagged destroyed
  // without being listed yet.
  bool IsMarkedForFlush() const { return m_FlushMarked.load(std::memory_order_acquire); }
  // The archetype the last add of several types at once led to (null before any); a hint that
  // the caller checks against the signature it wants.
  Archetype* LastMultiAdd() const { return m_LastMultiAdd.load(std::memory_order_acquire); }
  void SetLastMultiAdd(Archetype* to) { m_LastMultiAdd.store(to, std::memory_order_release); }
  // Clears the mark that files the archetype for a later flush; true when it was set.
  bool TakeFlushMark() { return m_FlushMarked.exchange(false, std::memory_order_acq_rel); }

  EcsContext* context = nullptr;           // owning context
  World* world = nullptr;                  // owning world
  EntityManager* entityManager = nullptr;  // the world's entity data (its entity table)
  ArchetypeEntry* entry = nullptr;         // signature and type lists of this archetype
  ArchetypeStorage storage;                // the columns
  std::vector<u64> destroyedIds;           // ids destroyed here since the last flush

private:
  // True when the rows may move now.
  bool MayMoveRows() const;
  // Files the archetype with the world for a later flush (once until it is flushed).
  void MarkForFlush();
  // Lists the rows that jobs reserved or deleted, before rows move (EntityManager).
  void Settle();

  SpinLock m_DestroyedLock;                // guards destroyedIds (jobs destroy entities too)
  std::atomic<u32> m_Passes{0};            // passes walking the archetype now
  std::atomic<bool> m_FlushMarked{false};  // filed with the world for a later flush
  // The edge cache: archetypes are never removed, so an edge once found stays true.
  std::atomic<Archetype*> m_AddEdges[kMaxColumns] = {};     // by type id: this one plus it
  std::atomic<Archetype*> m_RemoveEdges[kMaxColumns] = {};  // by type id: this one without it
  std::atomic<Archetype*> m_LastMultiAdd{nullptr};          // the last several-type add's target
};

// A world's archetype list: entries in creation order, at fixed addresses (archetypes point at
// their entries), room for 512.
class ArchetypeList {
public:
  ArchetypeList() { m_Entries.reserve(kMaxArchetypes); }

  // Appends `entry` and returns its fixed address; null, logged on "CORE", when the list already
  // holds 512 entries.
  ArchetypeEntry* Append(ArchetypeEntry entry);
  // Drops the last entry (an archetype whose storage could not be built; nothing points at it).
  void RemoveLast() { m_Entries.pop_back(); }

  // Number of entries.
  std::size_t size() const { return m_Entries.size(); }
  // Entry `index` (< size()).
  ArchetypeEntry& operator[](std::size_t index) { return m_Entries[index]; }
  const ArchetypeEntry& operator[](std::size_t index) const { return m_Entries[index]; }
  std::vector<ArchetypeEntry>::iterator begin() { return m_Entries.begin(); }
  std::vector<ArchetypeEntry>::iterator end() { return m_Entries.end(); }

private:
  std::vector<ArchetypeEntry> m_Entries;  // never reallocated: capacity reserved up front
};

// Home of a signature: FNV-1a 64 of its 8 bytes.
struct SignatureHome {
  u64 operator()(const Signature& signature) const { return Fnv1a64(signature.to_ullong()); }
};

// Signature to owned archetype, 1024 buckets; destroying the map destroys every archetype.
using ArchetypeMap = ConcurrentHashMap<Signature, std::unique_ptr<Archetype>, 1024, SignatureHome>;

}  // namespace Zolt
