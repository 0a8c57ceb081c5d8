// The animation tests' temporary project.
#include "tests/animation/support/AnimationProject.h"

#include "animation/AnimationResourceTypes.h"
#include "animation/Animator.h"
#include "resources/Resource.h"
#include "tests/animation/support/ClipSamples.h"

namespace TestSupport {

// The reflection and both resource types are registered before the manager becomes the active one,
// so code that looks it up finds it ready for clips and controllers.
AnimationProject::AnimationProject() {
  RegisterResourceReflection();
  Quor::RegisterAnimationReflection();
  manager.RegisterType(kAnimationResourceType);
  manager.RegisterType(kAnimationControllerResourceType);
  ResourceManager::SetActive(&manager);
}

// The manager is still the active one while it shuts down, and the pointer is cleared before the
// members are destroyed.
AnimationProject::~AnimationProject() {
  if (!m_ShutDown) ShutDown();
  ResourceManager::SetActive(nullptr);
}

u64 AnimationProject::AddClip(const std::string& path, const AnimationClip& clip, u64 guid) {
  return AddFile(path, ClipBytes(clip), guid);
}

// Both files are written before the resource is created, so a chosen GUID is already on disk by
// then.
u64 AnimationProject::AddFile(const std::string& path, const std::string& text, u64 guid) {
  assets.Write(path, text);
  if (guid != 0) assets.Write(path + ".meta", MetaText(guid, 3));
  return manager.CreateResource(path);
}

void AnimationProject::RunJobs() {
  while (Core::Scheduler::QueuedJob job = scheduler.PopJob()) Core::Scheduler::RunJob(job);
}

i32 AnimationProject::RequiredCount(u64 guid) const {
  const auto it = manager.requiredCounts.find(guid);
  // Looks the entry up without adding one.
  return it == manager.requiredCounts.end() ? 0 : it->second;
}

void AnimationProject::ShutDown() {
  // Keeps the destructor from shutting the manager down a second time.
  m_ShutDown = true;
  manager.Shutdown();
}

}  // namespace TestSupport
