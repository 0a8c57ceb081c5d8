// Archetype storage: row allocation and page commits, the deleted-rows list, compaction, flush;
// entity creation in an archetype and the deferral of row changes while passes walk it.
#include "ecs/Archetype.h"

#include <algorithm>
#include <thread>

#include "core/Event.h"
#include "core/GUID.h"
#include "core/Log.h"
#include "ecs/Entity.h"
#include "ecs/EntityManager.h"
#include "ecs/WorldEvents.h"
#include "platform/VirtualMemory.h"

namespace Zolt {
namespace {

namespace VM = Platform::VirtualMemory;
constexpr std::size_t kPage = VM::kPageSize;

// Gives Descriptors() something to refer to before Init; being static, the list outlives any
// reference handed out.
const DescriptorList& EmptyList() {
  static const DescriptorList empty;
  return empty;
}

// Bytes reserved for one column of values of `size` bytes.
std::size_t ColumnBytes(u32 size) { return static_cast<std::size_t>(size) * kMaxRowsPerArchetype; }

// Page holding the last byte of row `row` of a column of `size`-byte values.
u32 LastPageOfRow(u32 row, u32 size) {
  // With 4096-byte pages and 12-byte values, row 340 ends at byte 4091, so the answer is page 0;
  // row 341 ends at byte 4103, so it is page 1. A value may straddle two pages, which is why the
  // last byte counts and not the first.
  return static_cast<u32>(((static_cast<std::size_t>(row) + 1) * size - 1) / kPage);
}

// Bytes reserved for the deleted-rows list (whole pages).
std::size_t DeletedListBytes() {
  return (kMaxDeletedRows * sizeof(u32) + kPage - 1) / kPage * kPage;
}

// Waits a moment for another thread's commit.
void Pause() { std::this_thread::yield(); }

}  // namespace

ArchetypeStorage::~ArchetypeStorage() { Release(); }

// Checks the whole list before reserving anything, so a refused list leaves no memory to give
// back. A storage that is already built is refused and keeps its columns; Release makes it ready
// for Init again.
bool ArchetypeStorage::Init(const DescriptorList* descriptors) {
  if (m_Descriptors != nullptr) {
    Core::Log::Core()->error("Archetype storage is already built");
    return false;
  }
  if (descriptors == nullptr) return false;
  // The per-column arrays are fixed at kMaxColumns elements, so a longer list would index past
  // them.
  if (descriptors->size() > kMaxColumns) {
    Core::Log::Core()->error("An archetype cannot have {0} columns (at most {1})",
                             descriptors->size(), kMaxColumns);
    return false;
  }
  const u64 entityHash = DescriptorOf<Entity>().typeHash;
  bool hasEntity = false;
  for (std::size_t i = 0; i < descriptors->size(); ++i) {
    const ComponentTypeDescriptor* d = (*descriptors)[i];
    if (d == nullptr || d->IsTag() || d->Construct == nullptr || d->Relocate == nullptr) {
      Core::Log::Core()->error("Archetype column {0} is not a component type", i);
      return false;
    }
    if (d->size > kMaxComponentSize || d->alignment > kPage) {
      Core::Log::Core()->error("Component \"{0}\" of {1} bytes does not fit in one page", d->name,
                               d->size);
      return false;
    }
    if (d->typeHash == entityHash && !hasEntity) {
      hasEntity = true;
      m_EntityColumn = i;
    }
  }
  if (!hasEntity) {
    Core::Log::Core()->error("An archetype needs the Entity component");
    return false;
  }

  // Descriptors and column count are set before the first reservation because Release needs both
  // to undo a partial one: it takes the sizes from the descriptors and skips columns that are
  // still null.
  m_Descriptors = descriptors;
  m_ColumnCount = descriptors->size();
  for (u64 i = 0; i < m_ColumnCount; ++i) {
    m_Columns[i] = static_cast<u8*>(VM::Reserve(ColumnBytes((*descriptors)[i]->size)));
    if (m_Columns[i] == nullptr) {
      Core::Log::Core()->error("Cannot reserve the column of \"{0}\"", (*descriptors)[i]->name);
      Release();
      return false;
    }
  }
  m_DeletedRows = static_cast<u32*>(VM::Reserve(DeletedListBytes()));
  if (m_DeletedRows == nullptr) {
    Core::Log::Core()->error("Cannot reserve an archetype's deleted-rows list");
    Release();
    return false;
  }
  return true;
}

const DescriptorList& ArchetypeStorage::Descriptors() const {
  return m_Descriptors != nullptr ? *m_Descriptors : EmptyList();
}

// Called only by the thread that holds the commit bit of m_Allocated, so the page count cannot
// change between the load and the store. With 1 page committed and `last` 3, it commits pages 1 to
// 3 in one call. The count rises only after success, so a failed commit can be tried again by a
// later allocation.
bool ArchetypeStorage::CommitRow(u64 column, u32 row) {
  const u32 size = (*m_Descriptors)[column]->size;
  const u32 last = LastPageOfRow(row, size);
  const u32 committed = m_CommittedPages[column].load(std::memory_order_relaxed);
  if (last < committed) return true;
  u8* from = m_Columns[column] + static_cast<std::size_t>(committed) * kPage;
  if (!VM::Commit(from, static_cast<std::size_t>(last + 1 - committed) * kPage)) return false;
  m_CommittedPages[column].store(last + 1, std::memory_order_release);
  return true;
}

u32 ArchetypeStorage::AllocateRow() {
  u32 count = 1;
  return AllocateRows(count);
}

// Claims rows by moving m_Allocated forward with a compare-exchange, then constructs the values in
// the claimed range, which belongs to this thread alone. When new pages are needed, the same
// exchange also sets bit 31, and other allocating threads yield until it clears. The counter
// includes the rows before their values are constructed, so making rows live must not overlap with
// this.
u32 ArchetypeStorage::AllocateRows(u32& count) {
  if (m_Descriptors == nullptr) {
    Core::Log::Core()->error("Cannot allocate a row in an archetype without storage");
    return kInvalidRow;
  }
  if (count == 0) count = 1;
  u32 current = m_Allocated.load(std::memory_order_acquire);
  for (;;) {
    if ((current & kCommitBit) != 0) {
      Pause();
      current = m_Allocated.load(std::memory_order_acquire);
      continue;
    }
    const u32 row = current;
    if (row >= kMaxRowsPerArchetype) {
      Core::Log::Core()->error("Archetype is full: {0} rows", kMaxRowsPerArchetype);
      return kInvalidRow;
    }
    // Near the limit the request shrinks: with 16380 rows allocated and `count` 10, n is 4, the
    // rows are 16380 to 16383, and `count` comes back as 4.
    const u32 n = std::min(count, kMaxRowsPerArchetype - row);
    const u32 last = row + n - 1;
    // Does the last new row reach a page that is not committed yet in some column?
    const bool needsPages = last >= m_CommittedRows.load(std::memory_order_relaxed);
    // Count and commit bit change in one step: row 100 with n 3 gives 103, or 0x80000067 when
    // pages are needed. m_CommittedRows shrinks only in Release, so an outdated value can at worst
    // lead to a commit round in which CommitRow finds nothing to do.
    const u32 desired = (row + n) | (needsPages ? kCommitBit : 0u);
    // A failed exchange, spurious or not, reloads `current`, so row, n and the page test are all
    // worked out again.
    if (!m_Allocated.compare_exchange_weak(current, desired, std::memory_order_acq_rel,
                                           std::memory_order_acquire)) {
      continue;
    }
    if (needsPages) {
      // This thread holds the commit bit: the others wait until the pages are there.
      u32 committedRows = kMaxRowsPerArchetype;
      for (u64 i = 0; i < m_ColumnCount; ++i) {
        if (!CommitRow(i, last)) {
          // Takes back the claim and clears the bit in one store. No other thread can have claimed
          // rows beyond it while the bit was set, and nothing has been constructed yet. Columns
          // that did get their pages keep them for the next attempt.
          m_Allocated.store(row, std::memory_order_release);
          Core::Log::Core()->error("Cannot commit memory for row {0} of column \"{1}\"", last,
                                   (*m_Descriptors)[i]->name);
          return kInvalidRow;
        }
        const std::size_t bytes =
            static_cast<std::size_t>(m_CommittedPages[i].load(std::memory_order_relaxed)) * kPage;
        // The column that covers the fewest whole rows decides. With one 4096-byte page each,
        // 12-byte values cover 341 rows and 8-byte values 512, so the result is 341; a row that is
        // only partly covered does not count.
        committedRows = std::min<u32>(committedRows,
                                      static_cast<u32>(bytes / (*m_Descriptors)[i]->size));
      }
      // Stored before the release store below, so a thread that sees the commit bit cleared also
      // sees the new row limit.
      m_CommittedRows.store(committedRows, std::memory_order_relaxed);
      m_Allocated.store(row + n, std::memory_order_release);
    }
    for (u64 i = 0; i < m_ColumnCount; ++i) {
      const ComponentTypeDescriptor* d = (*m_Descriptors)[i];
      for (u32 r = row; r <= last; ++r) d->Construct(Value(i, r));
    }
    count = n;
    return row;
  }
}

// Compact sets m_Live itself. Without deletions there are no holes, so raising the live count to
// the allocated count is enough.
void ArchetypeStorage::MakeRowsLive() {
  if (DeletedCount() != 0) {
    Compact();
  } else {
    m_Live = Allocated();
  }
}

// Follows the same protocol as AllocateRows: the exchange claims one list index, and bit 31 makes
// other threads wait while a page is committed. The entry is written after the count has risen, so
// the list must not be read for compaction while a thread is still in here.
bool ArchetypeStorage::MarkRowDeleted(u32 row) {
  if (m_DeletedRows == nullptr) return false;
  u32 current = m_DeletedCount.load(std::memory_order_acquire);
  for (;;) {
    if ((current & kCommitBit) != 0) {
      Pause();
      current = m_DeletedCount.load(std::memory_order_acquire);
      continue;
    }
    const u32 index = current;
    if (index >= kMaxDeletedRows) {
      Core::Log::Core()->error(
          "Archetype deleted-rows list is full: {0} deletions since the last compaction",
          kMaxDeletedRows);
      return false;
    }
    // The entry's page may not be committed yet; the thread that commits it holds bit 31.
    const u32 page = static_cast<u32>((static_cast<std::size_t>(index) * sizeof(u32)) / kPage);
    // With 4096-byte pages a page holds 1024 entries, so index 1023 lies in page 0 and index 1024
    // is the first to need page 1.
    const bool needsPage = page >= m_DeletedPages.load(std::memory_order_relaxed);
    const u32 desired = (index + 1) | (needsPage ? kCommitBit : 0u);
    if (!m_DeletedCount.compare_exchange_weak(current, desired, std::memory_order_acq_rel,
                                              std::memory_order_acquire)) {
      continue;
    }
    if (needsPage) {
      const u32 committed = m_DeletedPages.load(std::memory_order_relaxed);
      u8* from = reinterpret_cast<u8*>(m_DeletedRows) + static_cast<std::size_t>(committed) * kPage;
      if (!VM::Commit(from, static_cast<std::size_t>(page + 1 - committed) * kPage)) {
        // Gives the index back and clears the bit; the row stays off the list.
        m_DeletedCount.store(index, std::memory_order_release);
        Core::Log::Core()->error("Cannot commit an archetype's deleted-rows list");
        return false;
      }
      m_DeletedPages.store(page + 1, std::memory_order_relaxed);
      m_DeletedCount.store(index + 1, std::memory_order_release);
    }
    m_DeletedRows[index] = row;
    // Counted only once the row is listed, and only for the calling thread, whose own walk
    // compares the value.
    ++t_RowDeletions;
    return true;
  }
}

// Ends the values only; counters, the deleted-rows list and the entity's location are left to the
// caller.
void ArchetypeStorage::DestroyRow(u32 row) {
  for (u64 i = 0; i < m_ColumnCount; ++i) {
    const ComponentTypeDescriptor* d = (*m_Descriptors)[i];
    if (HasDestructor(*d)) d->Destruct(Value(i, row));
  }
}


u32 ArchetypeStorage::Compact() {
  if (m_Descriptors == nullptr) return 0;
  // Takes in all allocated rows first, because a listed row may have been allocated after the rows
  // were last made live.
  m_Live = Allocated();
  const u32 removed = CompactLiveRows();
  // The allocation counter follows the compacted rows; a commit in progress keeps its bit.
  u32 current = m_Allocated.load(std::memory_order_acquire);
  while (!m_Allocated.compare_exchange_weak(current, (current & kCommitBit) | m_Live,
                                            std::memory_order_acq_rel, std::memory_order_acquire)) {
  }
  return removed;
}

// Fills holes from the end, so at most one row moves per deletion and the survivors' order is not
// kept. Example: 6 rows with the list 1, 5, 2. Row 5 goes with the tail, row 4 moves into hole 1,
// entry 5 is skipped, row 3 moves into hole 2, and m_Live becomes 3. It relies on a listed row
// being flagged destroyed and listed once, and on a flagged row being listed.
u32 ArchetypeStorage::CompactLiveRows() {
  const u32 count = DeletedCount();
  if (count == 0) return 0;
  const u32 live = m_Live;
  u32 remaining = count;  // listed rows not yet removed
  u32 removed = 0;        // rows actually removed

  if (count == live) {
    // Every live row is deleted.
    for (u32 r = 0; r < live; ++r) DestroyRow(r);
    removed = live;
  } else {
    u32 last = live;
    // Drops deleted rows from the tail; stops with `last` on the row that fills the next hole.
    auto trimTail = [&] {
      // `last` starts one past the end, so it is lowered before the test; after a move this also
      // steps over the row just vacated. The loop ends without a test once no listed row remains.
      while (remaining > 0 && last > 0) {
        --last;
        if (!EntityAt(last).IsDestroyed()) return;
        DestroyRow(last);
        --remaining;
        ++removed;
      }
    };
    trimTail();
    for (u32 i = 0; i < count; ++i) {
      const u32 hole = m_DeletedRows[i];
      if (hole >= last) continue;  // went with the tail
      if (remaining == 0) break;
      --remaining;
      ++removed;
      // The hole's old value is destroyed before another is relocated onto it. Nothing destroys
      // row `last` afterwards, so Relocate must leave nothing there that still needs a destructor.
      for (u64 c = 0; c < m_ColumnCount; ++c) {
        const ComponentTypeDescriptor* d = (*m_Descriptors)[c];
        if (HasDestructor(*d)) d->Destruct(Value(c, hole));
        d->Relocate(Value(c, last), Value(c, hole));
      }
      // Must follow the column loop: only then does the hole hold the moved entity, through which
      // its location record is found.
      if (EntityLocation* location = EntityAt(hole).Location())
        location->row = static_cast<i32>(hole);
      trimTail();
    }
  }
  // Empties the list but keeps its committed pages for later deletions.
  m_DeletedCount.store(m_DeletedCount.load(std::memory_order_relaxed) & kCommitBit,
                       std::memory_order_release);
  m_Live = live - removed;
  return removed;
}

void ArchetypeStorage::WriteRow(u32 row, Core::JsonArchive& writer) const {
  for (u64 i = 0; i < m_ColumnCount; ++i) (*m_Descriptors)[i]->Serialize(Value(i, row), writer);
}

void ArchetypeStorage::ReadRow(u32 row, Core::JsonArchive& archive,
                               const rapidjson::Value& data) const {
  for (u64 i = 0; i < m_ColumnCount; ++i) {
    (*m_Descriptors)[i]->Deserialize(Value(i, row), archive, data);
  }
}

void ArchetypeStorage::DestroyAllRows() {
  if (m_Descriptors == nullptr) return;
  // Every constructed row goes: the live ones and any allocated since the rows were made live.
  const u32 constructed = Allocated();
  // Rows flagged destroyed but not yet compacted still hold constructed values, so they are
  // included.
  for (u32 r = 0; r < constructed; ++r) DestroyRow(r);
  m_Live = 0;
  m_Allocated.store(0, std::memory_order_release);
  m_DeletedCount.store(0, std::memory_order_release);
}

// Values are destroyed while the columns and descriptors still exist, and m_Descriptors is cleared
// last because the column sizes come from it. A second call finds no columns and no list, so it
// does nothing; the destructor may therefore follow an explicit Release.
void ArchetypeStorage::Release() {
  DestroyAllRows();
  for (u64 i = 0; i < m_ColumnCount; ++i) {
    if (m_Columns[i] != nullptr) VM::Release(m_Columns[i], ColumnBytes((*m_Descriptors)[i]->size));
    m_Columns[i] = nullptr;
    m_CommittedPages[i].store(0, std::memory_order_relaxed);
  }
  m_CommittedRows.store(0, std::memory_order_relaxed);
  m_DeletedCount.store(0, std::memory_order_release);
  if (m_DeletedRows != nullptr) VM::Release(m_DeletedRows, DeletedListBytes());
  m_DeletedRows = nullptr;
  m_DeletedPages.store(0, std::memory_order_relaxed);
  m_ColumnCount = 0;
  m_Descriptors = nullptr;
}

i32 ArchetypeStorage::ColumnOf(u64 typeHash) const {
  for (u64 i = 0; i < m_ColumnCount; ++i) {
    if ((*m_Descriptors)[i]->typeHash == typeHash) return static_cast<i32>(i);
  }
  return -1;
}

Archetype::Archetype(EcsContext* context_, World* world_, EntityManager* entityManager_)
    : context(context_), world(world_), entityManager(entityManager_) {}

// The storage keeps a pointer to the entry's component list, so the entry must stay at its address
// as long as the archetype lives.
bool Archetype::Init(ArchetypeEntry* entry_) {
  if (entry_ == nullptr) return false;
  entry = entry_;
  return storage.Init(&entry->components);
}

namespace {

// CreateEntity hands this and the next function to Emit as plain function pointers; the entity id
// is the only data that travels with them.
void PublishCreated(u64 entity) { Core::Event::Publish(EntityCreated{entity}); }
bool CreatedSubscribed() { return Core::Event::GetChannel<EntityCreated>().SubscriberCount() != 0; }

}  // namespace

u64 Archetype::CreateEntity(u64 id) {
  if (entityManager == nullptr) {
    Core::Log::Core()->error("Cannot create an entity in an archetype that belongs to no world");
    return 0;
  }
  // Runs before this call holds an id or a row, so whatever it does meets no half-made entity from
  // here.
  entityManager->SyncIfPending();
  if (id == 0) {
    Core::GUID guid;
    guid.Generate();
    id = guid.num;
    // 0 cannot serve as an id: it asks for a new one on the way in and reports failure on the way
    // out.
    if (id == 0) {
      Core::Log::Core()->error("Cannot create an entity: no new id could be made");
      return 0;
    }
  }
  // Claim the id first: a refused id leaves no row behind. Row -1 marks the record as not
  // filled yet for anyone who finds it meanwhile.
  InsertResult result = InsertResult::Inserted;
  EntityLocation* record = entityManager->entityTable.Insert(id, this, -1, &result);
  if (record == nullptr) {
    if (result == InsertResult::Duplicate) {
      Core::Log::Core()->error("Cannot create entity {0}: the id is already in the world", id);
    } else {
      Core::Log::Core()->error("Cannot create entity {0}: the world is full", id);
    }
    return 0;
  }
  const u32 row = entityManager->AllocateEntityRow(this);
  if (row == kInvalidRow) {
    // Undoes the claim, so the same id can be used in a later attempt.
    entityManager->entityTable.Remove(id);
    return 0;
  }
  // Use this reference only until RowsChanged, which may compact and move the entity to another
  // row.
  Entity& entity = storage.EntityAt(row);
  entity.id = id;
  entity.location = reinterpret_cast<std::uintptr_t>(record);  // a reserved row's flag goes
  record->row = static_cast<i32>(row);  // before the rows go live: a compaction moves it along
  RowsChanged();
  entityManager->Emit(&PublishCreated, &CreatedSubscribed, id);
  return id;
}

// Settle comes first so that rows reserved or deleted by jobs are listed before the compaction.
// The mark is cleared before the rows are handled, so a change that arrives later can file the
// archetype again.
void Archetype::Flush() {
  Settle();
  m_FlushMarked.store(false, std::memory_order_relaxed);
  storage.MakeRowsLive();
  if (entityManager != nullptr) {
    std::lock_guard<SpinLock> lock(m_DestroyedLock);
    for (const u64 id : destroyedIds) entityManager->entityTable.Remove(id);
    destroyedIds.clear();
  } else {
    destroyedIds.clear();
  }
}

bool Archetype::MayMoveRows() const {
  // An archetype without an entity manager depends on its own passes alone.
  return (entityManager == nullptr || entityManager->MayMoveRows()) &&
         m_Passes.load(std::memory_order_acquire) == 0;
}

void Archetype::Settle() {
  if (entityManager != nullptr) entityManager->SettleDeferredRows();
}

void Archetype::MarkForFlush() {
  // A plain look first: a marked archetype's line is not written again by every change.
  if (m_FlushMarked.load(std::memory_order_acquire)) return;
  // Several threads may get past the plain look; only the one that turns false into true files the
  // archetype, so it is filed once per mark.
  if (m_FlushMarked.exchange(true, std::memory_order_acq_rel)) return;
  if (entityManager != nullptr) entityManager->FileForFlush(this);
}

void Archetype::RowsChanged() {
  if (MayMoveRows()) {
    // A mark means earlier changes were put off, perhaps with ids on the destroyed list, so the
    // full Flush is needed. Otherwise making the rows live is enough.
    if (IsMarkedForFlush()) {
      Flush();  // ids destroyed meanwhile leave the table with their rows
    } else {
      Settle();
      storage.MakeRowsLive();
    }
  } else {
    MarkForFlush();
  }
}

void Archetype::FlushDestroyed(u64 id) {
  {
    // The inner scope releases the lock before Flush, which takes the same one.
    std::lock_guard<SpinLock> lock(m_DestroyedLock);
    destroyedIds.push_back(id);
  }
  if (MayMoveRows()) {
    Flush();
  } else {
    MarkForFlush();
  }
}

u32 Archetype::BeginPass() {
  // The count rises before Live() is read, so MayMoveRows already refuses to move rows when the
  // pass learns how many to walk.
  m_Passes.fetch_add(1, std::memory_order_acq_rel);
  return storage.Live();
}

void Archetype::EndPass() {
  u32 passes = m_Passes.load(std::memory_order_acquire);
  // Never lowers the count below 0. After the loop `passes` holds the value before the decrement:
  // of two passes the first to end sees 2 and returns, the second sees 1 and flushes. An unmatched
  // call sees 0 and returns.
  while (passes > 0 &&
         !m_Passes.compare_exchange_weak(passes, passes - 1, std::memory_order_acq_rel)) {
  }
  if (passes != 1) return;  // another pass still walks it (or none did)
  if (MayMoveRows()) {
    Flush();
  } else {
    MarkForFlush();
  }
}

ArchetypeEntry* ArchetypeList::Append(ArchetypeEntry entry) {
  // The vector reserved exactly this capacity. Growing beyond it would move the entries and leave
  // archetypes and their storages with dangling pointers.
  if (m_Entries.size() >= kMaxArchetypes) {
    Core::Log::Core()->error("A world cannot have more than {0} archetypes", kMaxArchetypes);
    return nullptr;
  }
  m_Entries.push_back(std::move(entry));
  return &m_Entries.back();
}

}  // namespace Zolt
