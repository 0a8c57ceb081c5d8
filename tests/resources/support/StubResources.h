// Test helper: resource types whose loads record their order, can be made to fail, and can be
// held inside Load until the test opens a gate. Registered under ".stub" (count-managed) and
// ".stubdemand" (on demand); each file's behaviour is looked up by its path.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "resources/Resource.h"
#include "resources/ResourceTypes.h"

namespace TestSupport {

// A one-way gate: Wait blocks until Open.
class Gate {
public:
  void Open();
  void Wait();
  bool IsOpen();

private:
  std::mutex m_Mutex;
  std::condition_variable m_Opened;
  bool m_Open = false;
};

// What a stub file does when it is loaded or unloaded.
struct StubBehaviour {
  bool loadSucceeds = true;    // Load's result
  bool unloadSucceeds = true;  // Unload's result
  Gate* entered = nullptr;     // opened when Load begins
  Gate* release = nullptr;     // Load waits for it before returning
};

class StubResource : public Resource {
public:
  bool Load() override;
  bool Unload() override;

  RTTR_ENABLE(Resource)
};

// The two stub rows.
extern const ResourceTypeEntry kStubType;
extern const ResourceTypeEntry kOnDemandStubType;

// Sets the behaviour of the stub file at `path` (default: succeeds at once).
void SetStubBehaviour(const std::string& path, const StubBehaviour& behaviour);
// Every Load ("load <path>") and Unload ("unload <path>") so far, in call order.
std::vector<std::string> StubCalls();
// Forgets behaviours and calls.
void ResetStubs();

}  // namespace TestSupport
