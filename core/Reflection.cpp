// Registration of the core types with RTTR, run once.
#include "core/Reflection.h"

#include <mutex>

#include "core/GUID.h"

namespace Core {

void RegisterCoreReflection() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterGuidReflection(); });
}

}  // namespace Core
