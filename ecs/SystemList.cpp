// The system list: appending systems and the timed run of one frame.
#include "ecs/SystemList.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/Log.h"
#include "core/Scheduler.h"

namespace Zolt {
namespace {

// Seconds since `start` on the steady clock.
SystemList::Clock SteadyClock() {
  const auto start = std::chrono::steady_clock::now();
  return [start] {
    return std::chrono::duration<f32>(std::chrono::steady_clock::now() - start).count();
  };
}

}  // namespace

SystemList::SystemList(EcsContext* context_, World* world_)
    : context(context_), world(world_), m_Clock(SteadyClock()) {
  systems.reserve(kReservedSystems);
  names.reserve(kReservedSystems);
  timings.reserve(kReservedSystems);
}

SystemList::~SystemList() {
  timings.clear();
  names.clear();
  // A vector does not promise the order in which it destroys its elements, so each system is reset
  // here, front to back.
  for (std::unique_ptr<System>& system : systems) system.reset();
  systems.clear();
}

bool SystemList::AddSystem(std::unique_ptr<System> system, std::string_view name) {
  // Checked before the first append, so a refused system cannot leave the three lists with
  // different lengths.
  if (system == nullptr) {
    Core::Log::Core()->error("System \"{0}\" was not created; it is not listed", name);
    return false;
  }
  systems.push_back(std::move(system));
  names.push_back(name);
  timings.push_back(SystemProfileEntry{std::string(name), 0.0f});
  return true;
}

// The restored default counts from this call, not from the list's creation.
void SystemList::SetClock(Clock clock) { m_Clock = clock ? std::move(clock) : SteadyClock(); }

f32 SystemList::Time(std::size_t index) {
  const f32 before = m_Clock();
  systems[index]->Update();
  const f32 after = m_Clock();
  return after - before;
}

void SystemList::Run(u32 fixedSteps) {
  if (!Core::CheckMainThread("Zolt::SystemList::Run")) return;
  // Only complete rows run; the range is kept inside them.
  const std::size_t count = std::min(systems.size(), timings.size());
  // Clamping end first and then begin gives begin <= end <= count. With 10 systems, a range of 4
  // to 20 becomes 4 to 10, and 8 to 5 becomes empty at 5, so every system still runs once.
  const std::size_t end = std::min<std::size_t>(fixedEnd, count);
  const std::size_t begin = std::min<std::size_t>(fixedBegin, end);

  for (std::size_t i = 0; i < begin; ++i) timings[i].time = Time(i);
  // The steps below add to these times; clearing them first drops last frame's sums and leaves 0
  // when the frame has no fixed step.
  for (std::size_t i = begin; i < end; ++i) timings[i].time = 0.0f;
  for (u32 step = 0; step < fixedSteps; ++step) {
    // For range 4 to 6 and two steps the order is 4, 5, 4, 5.
    for (std::size_t i = begin; i < end; ++i) timings[i].time += Time(i);
  }
  for (std::size_t i = end; i < count; ++i) timings[i].time = Time(i);
}

}  // namespace Zolt
