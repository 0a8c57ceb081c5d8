// Zolt::SystemList: a world's systems in run order, the fixed-step range among them, their
// display names and the time each took in the last frame.
//
// Run executes the systems before the range once, the range [fixedBegin, fixedEnd) once per
// fixed step of the frame (the whole range per step, zero or more times), and the systems after
// it once. Every Update is timed with the list's clock, read just before and just after it; the
// engine sets the clock to its window's (seconds since the window was created, as a float).
// Such a clock loses resolution as it grows (about 0.25 ms after an hour), so long sessions
// show coarse timings.
//
// The three lists always have the same length and order. The editor's profiler keeps a
// reference to the timings and reads them; capacity for 64 systems is reserved so that the
// lists never move while the engine builds them.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Types.h"
#include "ecs/System.h"

namespace Zolt {

class EcsContext;
class World;

// The time one system took in the last frame.
struct SystemProfileEntry {
  std::string name;  // copy of the system's display name
  f32 time = 0.0f;   // seconds in Update during the last frame; a fixed-step system's is the sum
                     // over the frame's steps
};

// Systems the lists hold without growing.
inline constexpr u32 kReservedSystems = 64;

class SystemList {
public:
  // Reads the time in seconds.
  using Clock = std::function<f32()>;

  // An empty list (room for 64 systems) whose clock counts seconds from its creation.
  SystemList(EcsContext* context_, World* world_);
  // Destroys the timings, the names, then the systems, front to back.
  ~SystemList();
  SystemList(const SystemList&) = delete;
  SystemList& operator=(const SystemList&) = delete;

  // Appends `system` with its display name (free text, may hold spaces; it must outlive the
  // list, as constant text does) and a timing entry of 0 named after it. The list owns the
  // system; a null system is refused (false) and nothing is appended.
  bool AddSystem(std::unique_ptr<System> system, std::string_view name);

  // Runs every system for one frame with `fixedSteps` fixed steps (see the file note); main
  // thread only.
  void Run(u32 fixedSteps);

  // Replaces the clock (the engine's window clock; tests give a scripted one). An empty clock
  // restores the default.
  void SetClock(Clock clock);

  EcsContext* context = nullptr;                  // the context that owns the world
  World* world = nullptr;                         // the world that holds this list
  u32 fixedBegin = 0;                             // first system of the fixed-step range
  u32 fixedEnd = 0;                               // one past the last system of the range
  std::vector<std::unique_ptr<System>> systems;   // the systems in run order (owned)
  std::vector<std::string_view> names;            // display name of each system
  std::vector<SystemProfileEntry> timings;        // last frame's time of each system

private:
  // Runs system `index` and returns the seconds its Update took.
  f32 Time(std::size_t index);

  Clock m_Clock;  // seconds, read around every Update
};

}  // namespace Zolt
