// Test helper: a temporary project with a resource manager that knows the clip and controller
// types, for the controller, animator and system tests. Asynchronous loads go to a scheduler
// without workers and run when RunJobs is called (or when the manager helps).
#pragma once
#include <memory>
#include <string>

#include "core/Scheduler.h"
#include "core/Types.h"
#include "resources/ClipData.h"
#include "resources/ResourceManager.h"
#include "tests/resources/support/AssetsFolder.h"

namespace TestSupport {

class AnimationProject {
public:
  // Registers the reflection, the two animation rows and the manager as the active one.
  AnimationProject();
  // Shuts the manager down (controllers are saved) unless ShutDown ran, and deactivates it.
  ~AnimationProject();
  AnimationProject(const AnimationProject&) = delete;
  AnimationProject& operator=(const AnimationProject&) = delete;

  // Writes `clip` to `path` (with a ".meta" file of `guid` unless it is 0) and registers it.
  u64 AddClip(const std::string& path, const AnimationClip& clip, u64 guid = 0);
  // Writes `text` to `path` (with a ".meta" file of `guid` unless it is 0) and registers it.
  u64 AddFile(const std::string& path, const std::string& text, u64 guid = 0);
  // The registered resource of `guid` as T, or null.
  template <typename T>
  std::shared_ptr<T> Get(u64 guid) const {
    return std::dynamic_pointer_cast<T>(manager.FindResource(guid));
  }
  // Loads the resource at once on this thread.
  void Load(u64 guid) { manager.LoadResource(guid, false); }
  // Runs every queued job on this thread.
  void RunJobs();
  // The manager's required count of `guid` (0 without an entry).
  i32 RequiredCount(u64 guid) const;
  // Shuts the manager down now.
  void ShutDown();

  AssetsFolder assets;              // first: the working folder of everything below
  Core::Scheduler scheduler{0};     // no workers
  ResourceManager manager{scheduler};

private:
  bool m_ShutDown = false;
};

}  // namespace TestSupport
