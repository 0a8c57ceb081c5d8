// The asset registry with the real scheduler and worker threads: the start-up wait returns as
// soon as the priority-0 loads are done (and not before), dependents counts stay exact when many
// dependents load on several workers, and registry changes on the main thread while loads run.
#include "resources/ResourceManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "engine/ResourceTypeTable.h"
#include "resources/ResourceHandle.h"
#include "tests/resources/support/AssetsFolder.h"
#include "tests/resources/support/StubResources.h"

using TestSupport::Gate;
using TestSupport::MetaText;

namespace {

class ResourceManagerConcurrencyTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestSupport::ResetStubs();
    RegisterResourceTypes(manager);
    manager.RegisterType(TestSupport::kStubType);
    ResourceManager::SetActive(&manager);
    for (u32 n = 1; n <= scheduler.WorkerCount(); ++n) scheduler.StartWorker(n);
  }
  void TearDown() override {
    ResourceManager::SetActive(nullptr);
    TestSupport::ResetStubs();
  }

  u64 AddStub(const std::string& name, u64 guid, unsigned priority,
              const std::vector<u64>& dependencies = {}) {
    const std::string path = "Assets/" + name + ".stub";
    assets.Write(path);
    assets.Write(path + ".meta", MetaText(guid, priority, dependencies));
    return manager.CreateResource(path);
  }
  bool Loaded(u64 guid) const { return manager.FindResource(guid)->loaded; }
  // Waits until every queued load and unload has run (the workers run them).
  void WaitForAllTasks() const {
    while (manager.loadsInFlight.load() != 0) std::this_thread::yield();
  }

  TestSupport::AssetsFolder assets;
  Core::Scheduler scheduler{2};  // the members below are destroyed first
  ResourceManager manager{scheduler};
};

TEST_F(ResourceManagerConcurrencyTest, StartUpWaitReturnsOnceThePriorityZeroLoadsAreDone) {
  Gate slowEntered;
  Gate slowRelease;
  Gate firstEntered;
  Gate firstRelease;
  const u64 slow = AddStub("Slow", 1, 3);
  const u64 first = AddStub("First", 2, 0);
  TestSupport::StubBehaviour slowBehaviour;
  slowBehaviour.entered = &slowEntered;
  slowBehaviour.release = &slowRelease;
  TestSupport::SetStubBehaviour("Assets/Slow.stub", slowBehaviour);
  TestSupport::StubBehaviour firstBehaviour;
  firstBehaviour.entered = &firstEntered;
  firstBehaviour.release = &firstRelease;
  TestSupport::SetStubBehaviour("Assets/First.stub", firstBehaviour);

  // The priority-3 load is already running on a worker and stays blocked throughout.
  manager.LoadResource(slow, true);
  slowEntered.Wait();
  const ResourceHandle slowHandle = ResourceHandle::ConstructFromGUID(slow);
  const ResourceHandle firstHandle = ResourceHandle::ConstructFromGUID(first);

  // Another thread releases the priority-0 load once it is running, noting whether the wait had
  // already returned. (The pause only gives a wrong wait the chance to return early.)
  std::atomic<bool> returned{false};
  std::atomic<bool> returnedBeforeRelease{true};
  std::thread releaser([&] {
    firstEntered.Wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    returnedBeforeRelease = returned.load();
    firstRelease.Open();
  });
  manager.LoadAllResources(true);
  returned = true;
  releaser.join();

  EXPECT_FALSE(returnedBeforeRelease.load());
  EXPECT_TRUE(Loaded(first));
  EXPECT_EQ(manager.priorityZeroLoadsInFlight, 0);
  EXPECT_FALSE(Loaded(slow));  // still blocked in its Load
  EXPECT_EQ(manager.loadsInFlight, 1);

  slowRelease.Open();
  manager.Shutdown();
  EXPECT_EQ(manager.loadsInFlight, 0);
}

TEST_F(ResourceManagerConcurrencyTest, DependentsCountsStayExactWhenDependentsLoadInParallel) {
  constexpr int kDependents = 64;
  const u64 shared = AddStub("Shared", 1, 1);
  std::vector<u64> dependents;
  std::vector<ResourceHandle> handles;
  for (int i = 0; i < kDependents; ++i) {
    dependents.push_back(AddStub("D" + std::to_string(i), 100 + i, i % 5, {shared}));
    handles.push_back(ResourceHandle::ConstructFromGUID(dependents.back()));
  }
  manager.LoadAllResources(true);
  WaitForAllTasks();
  for (const u64 d : dependents) EXPECT_TRUE(Loaded(d));
  EXPECT_TRUE(Loaded(shared));
  EXPECT_EQ(manager.FindResource(shared)->dependents, kDependents);

  handles.clear();
  manager.LoadAllResources(true);
  WaitForAllTasks();
  for (const u64 d : dependents) EXPECT_FALSE(Loaded(d));
  EXPECT_EQ(manager.FindResource(shared)->dependents, 0);
  manager.LoadAllResources(true);  // now nothing depends on it any more
  WaitForAllTasks();
  EXPECT_FALSE(Loaded(shared));
}

TEST_F(ResourceManagerConcurrencyTest, RegistryChangesWhileLoadsLookUpDependencies) {
  // A chain of loads whose tasks look their dependencies up on the workers; each load waits for
  // its gate, which the main thread opens between its own changes of the registry.
  constexpr int kChain = 40;
  std::vector<std::unique_ptr<Gate>> gates;
  std::vector<ResourceHandle> handles;
  for (int i = 0; i < kChain; ++i) {
    std::vector<u64> next;
    for (int d = i + 1; d < std::min(kChain, i + 4); ++d) next.push_back(1000 + d);
    const std::string name = "C" + std::to_string(i);
    gates.push_back(std::make_unique<Gate>());
    TestSupport::StubBehaviour behaviour;
    behaviour.release = gates.back().get();
    TestSupport::SetStubBehaviour("Assets/" + name + ".stub", behaviour);
    handles.push_back(ResourceHandle::ConstructFromGUID(AddStub(name, 1000 + i, 1 + i % 4, next)));
  }
  const u64 renamed = AddStub("Renamed", 5000, 4);
  handles.push_back(ResourceHandle::ConstructFromGUID(renamed));
  manager.LoadAllResources(true);  // nothing of priority 0: returns at once

  std::vector<u64> added;
  for (int i = 0; i < kChain; ++i) {
    added.push_back(AddStub("New" + std::to_string(i), 2000 + i, 2));
    if (i % 2 == 1) manager.DeleteResource(added[i - 1]);
    gates[i]->Open();
  }
  manager.RenameResource("Assets/Renamed.stub", "Assets/Moved.stub");
  WaitForAllTasks();

  for (int i = 0; i < kChain; ++i) EXPECT_TRUE(Loaded(1000 + i)) << i;
  for (int i = 1; i < kChain; ++i)
    EXPECT_EQ(manager.FindResource(1000 + i)->dependents, std::min(i, 3)) << i;
  EXPECT_EQ(manager.resources.size(), static_cast<std::size_t>(kChain + 1 + kChain / 2));
  EXPECT_EQ(manager.FindResource(renamed)->path, "Assets/Moved.stub");
  EXPECT_EQ(manager.guidsByPath.at("Assets/Moved.stub"), renamed);
  manager.Shutdown();
}

}  // namespace
