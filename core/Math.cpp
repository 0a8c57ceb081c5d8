// The out-of-line part of the math value types: the debug report of a degenerate value.
#include "core/Math.h"

#include "core/Log.h"

namespace Core::Math::Detail {

void ReportDegenerate(const char* message) { Log::Core()->debug("{0}", message); }

}  // namespace Core::Math::Detail
