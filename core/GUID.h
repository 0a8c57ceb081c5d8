// Core::GUID: the 64-bit id of every entity and asset (0 means none), reflected as "GUID"
// with the one property "num". New ids fold a 128-bit system GUID into 64 bits.
#pragma once
#include <functional>

#include "core/Types.h"

namespace Core {

struct GUID {
  u64 num = 0;  // the id; 0 means no id

  GUID() = default;
  GUID(u64 n) : num(n) {}  // NOLINT: ids convert from numbers freely

  // Replaces the number by a new one; unchanged when the system cannot make a GUID.
  // Safe to call from several threads at once (each on its own GUID).
  void Generate();

  bool operator==(const GUID& o) const { return num == o.num; }
  bool operator!=(const GUID& o) const { return num != o.num; }
  bool operator<(const GUID& o) const { return num < o.num; }
};

// The fold of Generate: h mixed with the FNV-1a hashes of the system GUID's four parts.
// Exposed for tests that compute a known answer.
u64 FoldSystemGuid(u64 h, u32 data1, u16 data2, u16 data3, const u8 (&data4)[8]);

// Registers Core::GUID with the reflection ("GUID", property "num").
void RegisterGuidReflection();

}  // namespace Core

template <>
struct std::hash<Core::GUID> {
  std::size_t operator()(const Core::GUID& g) const noexcept { return std::hash<u64>()(g.num); }
};
