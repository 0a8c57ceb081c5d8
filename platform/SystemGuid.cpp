// getrandom-backed system GUIDs and the replaceable source seam used by tests.
#include "platform/SystemGuid.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace Platform {
namespace {
std::atomic<SystemGuidSource> g_Source{&GenerateSystemGuid};
}

bool GenerateSystemGuid(SystemGuid& out) {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof(bytes)) {
    const ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  // Version 4 / variant 1 bits, as a Windows GUID from CoCreateGuid carries them.
  bytes[7] = static_cast<unsigned char>((bytes[7] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  SystemGuid g;
  std::memcpy(&g.data1, bytes, 4);
  std::memcpy(&g.data2, bytes + 4, 2);
  std::memcpy(&g.data3, bytes + 6, 2);
  std::memcpy(g.data4, bytes + 8, 8);
  out = g;
  return true;
}

void SetSystemGuidSource(SystemGuidSource source) {
  g_Source.store(source ? source : &GenerateSystemGuid);
}

SystemGuidSource GetSystemGuidSource() { return g_Source.load(); }

}  // namespace Platform
