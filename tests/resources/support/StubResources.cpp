// The recording stub resources of the registry tests.
#include "tests/resources/support/StubResources.h"

#include <unordered_map>

namespace TestSupport {
namespace {

// Holds the behaviours by path and the call log in one process-wide state, guarded by one mutex so
// that loads on several threads can use it. SetStubBehaviour files what a path should do, Load and
// Unload look it up and add to the log, and StubCalls returns a copy. The state outlives a single
// test, so ResetStubs has to run between tests.
struct StubState {
  std::mutex mutex;
  std::unordered_map<std::string, StubBehaviour> behaviours;
  std::vector<std::string> calls;
};

StubState& State() {
  static StubState state;
  return state;
}

StubBehaviour BehaviourOf(const std::string& path) {
  StubState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  const auto it = state.behaviours.find(path);
  // A path without an entry succeeds at once. The result is a copy, usable after the lock is gone.
  return it == state.behaviours.end() ? StubBehaviour() : it->second;
}

void Record(const std::string& call) {
  StubState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.calls.push_back(call);
}

std::shared_ptr<Resource> MakeStub() { return std::make_shared<StubResource>(); }

}  // namespace

const ResourceTypeEntry kStubType{".stub", "StubResource", false, 1, &MakeStub};
const ResourceTypeEntry kOnDemandStubType{".stubdemand", "StubResource", true, 1, &MakeStub};

void Gate::Open() {
  {
    // Setting the flag under the lock keeps a waiter from missing the notice between its check and
    // its sleep.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Open = true;
  }
  m_Opened.notify_all();
}

void Gate::Wait() {
  std::unique_lock<std::mutex> lock(m_Mutex);
  // The condition covers stray wake-ups and lets a gate that is already open pass at once.
  m_Opened.wait(lock, [this] { return m_Open; });
}

bool Gate::IsOpen() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Open;
}

bool StubResource::Load() {
  const StubBehaviour behaviour = BehaviourOf(path);
  if (behaviour.entered != nullptr) behaviour.entered->Open();
  // No state lock is held here, so the test can still call StubCalls while this load is blocked.
  if (behaviour.release != nullptr) behaviour.release->Wait();
  // Logged after the wait: the log shows the order in which loads get past their gates, not the
  // order in which they began.
  Record("load " + path);
  return behaviour.loadSucceeds;
}

bool StubResource::Unload() {
  Record("unload " + path);
  return BehaviourOf(path).unloadSucceeds;
}

void SetStubBehaviour(const std::string& path, const StubBehaviour& behaviour) {
  StubState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.behaviours[path] = behaviour;
}

std::vector<std::string> StubCalls() {
  StubState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.calls;
}

void ResetStubs() {
  StubState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.behaviours.clear();
  state.calls.clear();
}

}  // namespace TestSupport
