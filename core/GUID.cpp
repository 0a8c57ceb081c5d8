// GUID generation: fold the parts of a system GUID into the current number.
#include "core/GUID.h"

#include <rttr/registration>

#include "platform/SystemGuid.h"

namespace Core {
namespace {

u64 Fnv1a(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  u64 h = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

// The shifts of h make the order of calls matter, so the same parts folded in another order give
// another number. Combine(0, 0) is 0x9e3779b9, not 0.
u64 Combine(u64 h, u64 k) { return h ^ (k + 0x9e3779b9ull + (h << 6) + (h >> 2)); }

// Fixes the byte order so the hash does not depend on the host's: 0x1234 with bytes = 2 gives
// 0x34, 0x12.
void LittleEndian(u64 v, unsigned char* out, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

u64 FoldSystemGuid(u64 h, u32 data1, u16 data2, u16 data3, const u8 (&data4)[8]) {
  unsigned char b[4];
  LittleEndian(data1, b, 4);
  h = Combine(h, Fnv1a(b, 4));
  // Only b[0] and b[1] are rewritten; b[2] and b[3] still hold data1's bytes, so the hash length
  // must stay 2.
  LittleEndian(data2, b, 2);
  h = Combine(h, Fnv1a(b, 2));
  LittleEndian(data3, b, 2);
  h = Combine(h, Fnv1a(b, 2));
  h = Combine(h, Fnv1a(data4, 8));
  return h;
}

void GUID::Generate() {
  Platform::SystemGuid g;
  if (!Platform::GetSystemGuidSource()(g)) return;
  // The old number seeds the fold, so the result depends on it too.
  num = FoldSystemGuid(num, g.data1, g.data2, g.data3, g.data4);
}

void RegisterGuidReflection() {
  using namespace rttr;
  // The JSON archive's MakeValue picks a default constructor by its instantiated type, so values
  // and shared pointers each need their own.
  registration::class_<GUID>("GUID")
      .constructor<>()(policy::ctor::as_object)
      .constructor<>()(policy::ctor::as_std_shared_ptr)
      .property("num", &GUID::num);
}

}  // namespace Core
