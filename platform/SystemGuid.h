// Source of new 128-bit system GUIDs (in place of CoCreateGuid): 16 random bytes from
// getrandom, laid out as the four parts of a Windows GUID. Tests replace the source.
#pragma once
#include <cstdint>

namespace Platform {

// A system GUID in its four parts, as the engine folds them.
struct SystemGuid {
  std::uint32_t data1 = 0;       // first part, 4 bytes
  std::uint16_t data2 = 0;       // second part, 2 bytes
  std::uint16_t data3 = 0;       // third part, 2 bytes
  std::uint8_t data4[8] = {};    // last part, 8 bytes
};

// Fills `out` with a new system GUID; false (and `out` untouched) when none can be made.
using SystemGuidSource = bool (*)(SystemGuid& out);

// The real source: 16 bytes of getrandom(2), drawn from a per-thread pool refilled 64 GUIDs
// at a time; safe to call from any thread.
bool GenerateSystemGuid(SystemGuid& out);

// Replaces the source used by Core::GUID::Generate (nullptr restores the real one).
void SetSystemGuidSource(SystemGuidSource source);
// The source in use.
SystemGuidSource GetSystemGuidSource();

}  // namespace Platform
