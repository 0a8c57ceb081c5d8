// Virtual memory over mmap/mprotect/munmap. A reservation is an anonymous private mapping with
// PROT_NONE and MAP_NORESERVE, so it costs address space only; a commit flips pages to
// read-write and the kernel backs them with zeroed memory on first touch.
#include "platform/VirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Platform::VirtualMemory {
namespace {

std::size_t RoundUpToPages(std::size_t bytes) {
  return (bytes + kPageSize - 1) / kPageSize * kPageSize;
}

}  // namespace

void* Reserve(std::size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - kPageSize) return nullptr;
  void* base = mmap(nullptr, RoundUpToPages(bytes), PROT_NONE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return base == MAP_FAILED ? nullptr : base;
}

bool Commit(void* address, std::size_t bytes) {
  if (address == nullptr || bytes == 0) return false;
  if (reinterpret_cast<std::uintptr_t>(address) % kPageSize != 0) return false;
  return mprotect(address, RoundUpToPages(bytes), PROT_READ | PROT_WRITE) == 0;
}

bool Release(void* address, std::size_t bytes) {
  if (address == nullptr || bytes == 0) return false;
  return munmap(address, RoundUpToPages(bytes)) == 0;
}

bool IsCommitted(const void* address) {
  const auto where = reinterpret_cast<std::uintptr_t>(address);
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return false;
  bool committed = false;
  char* line = nullptr;  // getline keeps whole lines, however long their path is
  std::size_t capacity = 0;
  while (getline(&line, &capacity, maps) != -1) {
    unsigned long long begin = 0;
    unsigned long long end = 0;
    char perms[8] = {};
    if (std::sscanf(line, "%llx-%llx %7s", &begin, &end, perms) != 3) continue;
    if (where >= begin && where < end) {
      committed = perms[0] == 'r' && perms[1] == 'w';
      break;
    }
  }
  std::free(line);
  std::fclose(maps);
  return committed;
}

std::size_t SystemPageSize() {
  const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : kPageSize;
}

}  // namespace Platform::VirtualMemory
