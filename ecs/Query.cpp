// The parts of the queries that do not depend on their types: masks, the start and end of a
// pass, and running a parallel pass's jobs.
#include "ecs/Query.h"

#include "core/Log.h"

namespace Zolt::Detail {

QueryTypeInfo MakeQueryTypeInfo(DescriptorList include, DescriptorList tags,
                                DescriptorList exclude) {
  for (const ComponentTypeDescriptor* d : include) {
    if (d->IsTag()) {
      Core::Log::Core()->error("Query fetches the tag \"{0}\", which has no value", d->name);
    }
  }
  for (const ComponentTypeDescriptor* d : tags) {
    if (!d->IsTag()) {
      Core::Log::Core()->error("Query requires \"{0}\" as a tag; it is a component", d->name);
    }
  }
  QueryTypeInfo info;
  info.key.include = MakeSignature(include).to_ullong();
  info.key.tags = MakeSignature(tags).to_ullong();
  info.key.exclude = MakeSignature(exclude).to_ullong();
  info.include = std::move(include);
  info.tags = std::move(tags);
  info.exclude = std::move(exclude);
  return info;
}

std::vector<PassArchetype> BeginPass(QueryBase& query) {
  std::vector<PassArchetype> pass;
  if (query.entityManager == nullptr) return pass;
  // The changes that jobs made since the last sync point are seen by this pass.
  EntityManager& entities = *query.entityManager;
  if (entities.HasDeferredChanges() && entities.MayMoveRows()) entities.ApplyDeferredChanges();
  // Archetypes are added to the list under the world mutex, also from jobs.
  std::lock_guard<std::mutex> lock(query.entityManager->worldMutex);
  const std::vector<Archetype*>& archetypes = *query.GetArchetypes();
  pass.reserve(archetypes.size());
  for (Archetype* a : archetypes) pass.push_back(PassArchetype{a, a->BeginPass()});
  return pass;
}

void EndPass(const std::vector<PassArchetype>& pass) {
  for (const PassArchetype& p : pass) p.archetype->EndPass();
}

void RunPassJobs(Core::Scheduler::Channel& done) {
  Core::Scheduler& scheduler = Core::Scheduler::GetInstance();
  if (scheduler.PushJobs(done)) {
    scheduler.HelpUntilDone(done);
  } else {
    Core::Log::Core()->error("The scheduler refused a pass's jobs; they run on this thread");
    // A copy: the last job's finish empties the channel's list.
    const std::vector<std::shared_ptr<Core::Scheduler::JobBase>> jobs = done.Jobs();
    for (const auto& job : jobs) {
      Core::Scheduler::QueuedJob taken;
      taken.job = job.get();
      taken.keepAlive = job;
      Core::Scheduler::RunJob(taken);
    }
  }
  done.ClearDone();
}

void ReportMissingColumn(const char* name) {
  Core::Log::Core()->error("An archetype of a query has no column of \"{0}\"", name);
}

}  // namespace Zolt::Detail
