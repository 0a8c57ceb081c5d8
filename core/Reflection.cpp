// Registration of the core types with RTTR, run once.
#include "core/Reflection.h"

#include <mutex>

#include "core/GUID.h"
#include "core/Math.h"

namespace Core {

void RegisterCoreReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterGuidReflection();
    RegisterMathReflection();
  });
}

}  // namespace Core
