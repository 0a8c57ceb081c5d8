// Virtual memory in place of VirtualAlloc/VirtualFree: reserve address space with no access,
// commit pages read-write as they are needed, give the whole region back at once.
//
// The archetype columns of the entity world are built on this: a column reserves room for all
// of its rows up front, so its values never move, and only the pages it touches use memory.
// Committed pages read as zero the first time, as on the original platform.
#pragma once
#include <cstddef>

namespace Platform::VirtualMemory {

// The page size the engine's storage is laid out for; Commit works in whole pages of it.
inline constexpr std::size_t kPageSize = 4096;

// Reserves `bytes` (rounded up to whole pages) of address space with no access and no backing
// memory. Returns the page-aligned base, or null when the system refuses or `bytes` is 0.
void* Reserve(std::size_t bytes);

// Makes the pages covering [address, address + bytes) readable and writable. `address` must be
// page-aligned and inside a reservation. False when the system refuses (the pages keep no access).
bool Commit(void* address, std::size_t bytes);

// Gives a whole reservation back (`bytes` as given to Reserve). False when the system refuses.
bool Release(void* address, std::size_t bytes);

// True when the page holding `address` is committed (readable and writable). Reads the process's
// mapping table, so it is slow: for tests and diagnostics only.
bool IsCommitted(const void* address);

// The system's page size (the storage expects kPageSize; Commit fails on a system with larger
// pages).
std::size_t SystemPageSize();

}  // namespace Platform::VirtualMemory
