// The C# task leaf: its script, its object and the three calls into it.
#include "ai/bt/CSharpTask.h"

#include <filesystem>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <mono/metadata/object.h>

#include "ai/bt/BTJson.h"
#include "ai/bt/BTNodeArena.h"
#include "core/Log.h"
#include "scripting/Marshalling.h"
#include "scripting/MonoWrapper.h"

namespace Quor::AI {

namespace {

// The method `name` declared by Quor.MonoBehaviour, resolved to `object`'s override, invoked
// with `args`. False when there is no such method or it threw (the host has logged the
// exception); `result` takes what it returned.
bool CallScript(MonoObject* object, const char* name, void** args, MonoObject** result = nullptr) {
  MonoMethod* declared = MonoWrapper::FindMethod(MonoWrapper::kBehaviourClass, name, MonoWrapper::kNamespace);
  if (declared == nullptr) return false;
  MonoMethod* own = mono_object_get_virtual_method(object, declared);
  if (own == nullptr) return false;
  return MonoWrapper::TryInvoke(own, object, args, result);
}

}  // namespace

CSharpTask::CSharpTask() : ITask("CSharp") {}

void CSharpTask::SetScriptTask(const ResourceHandle& handle) {
  scriptTask = handle;
  const std::shared_ptr<Resource> resource =
      handle.GetGUID() != 0 ? ResourceHandle::ConstructFromGUID(handle.GetGUID()).Get<Resource>() : nullptr;
  Instance.createPending = true;
  if (resource == nullptr) {
    // No registered script: no file name to take a class from. The object is let go of.
    Instance.ClearObject();
    return;
  }
  Instance.className = std::filesystem::path(resource->path).stem().string();
  Instance.Recreate();
}

int CSharpTask::Tick(int /*lastStatus*/, BTNodeRef& next, u64 entity, f32 dt) {
  switch (status) {
    case IDLE: {
      status = RUNNING;
      if (Instance.IsValid()) {
        MonoObject* gameObj = MonoWrapper::MakeGameObj(entity);
        MonoWrapper::SetFieldValue(Instance.object, "_gameObj", gameObj);
        if (!CallScript(Instance.object, "AIEnter", nullptr)) {
          WarnOnce("AIEnter threw");
          status = FAILURE;
        }
      }
      return status;
    }
    case RUNNING: {
      if (!Instance.IsValid()) {
        status = IDLE;
        return status;
      }
      m_Dt = dt;
      void* args[] = {&m_Dt};
      MonoObject* result = nullptr;
      if (!CallScript(Instance.object, "AIUpdate", args, &result) || result == nullptr) {
        WarnOnce("AIUpdate threw or returned nothing");
        status = FAILURE;
        return status;
      }
      const int value = *static_cast<int*>(mono_object_unbox(result));
      if (value < IDLE || value > RUNNING) {
        WarnOnce(fmt::format("AIUpdate returned {0}, which is no status (0 to 3)", value));
        status = FAILURE;
      } else {
        status = static_cast<BTStatus>(value);
      }
      return status;
    }
    case SUCCESS:
    case FAILURE:
    default: {
      const int result = status == SUCCESS ? SUCCESS : FAILURE;
      if (Instance.IsValid()) {
        m_Final = result;
        void* args[] = {&m_Final};
        CallScript(Instance.object, "AIExit", args);
      }
      status = IDLE;
      return Ascend(result, next);
    }
  }
}

void CSharpTask::WarnOnce(const std::string& what) {
  if (m_Warned) return;
  m_Warned = true;
  Core::Log::App()->warn("{0} (class \"{1}\"): {2}; counted as FAILURE", Describe(), Instance.className, what);
}

std::shared_ptr<IBTNode> CSharpTask::CloneNew() const { return std::make_shared<CSharpTask>(); }

std::shared_ptr<IBTNode> CSharpTask::CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const {
  return BTNodeArena::Make<CSharpTask>(arena);
}

void CSharpTask::WriteJson(Core::JsonArchive& archive) const {
  IBTNode::WriteJson(archive);
  archive.WriteUint64("scriptTask", scriptTask.GetGUID());
  // Writing reads the live field values into the table first; the node itself is unchanged.
  const_cast<MonoWrapper::MonoInstance&>(Instance).WriteJson(archive);
}

void CSharpTask::ReadJson(Core::JsonArchive& archive, const rapidjson::Value& object) {
  IBTNode::ReadJson(archive, object);
  u64 guid = 0;
  if (const rapidjson::Value* value = BTJson::Find(object, "scriptTask")) {
    if (value->IsUint64()) {
      guid = value->GetUint64();
    } else {
      BTJson::WarnKind(Describe(), "scriptTask", "an unsigned 64-bit integer");
    }
  }
  ResourceHandle handle(".cs");
  handle.SetGUID(guid);
  scriptTask = std::move(handle);
  Instance.ReadJson(object);
  Instance.Recreate();
}

}  // namespace Quor::AI
