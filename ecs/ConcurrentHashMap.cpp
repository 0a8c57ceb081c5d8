// The one out-of-line piece of the hash table: its report of a full table.
#include "ecs/ConcurrentHashMap.h"

#include "core/Log.h"

namespace Zolt::Detail {

void ReportFullTable(u32 buckets) {
  Core::Log::Core()->error("Hash table of {0} buckets is full; the key is not stored", buckets);
}

}  // namespace Zolt::Detail
