// Loading and saving the behaviour-tree and blackboard files.
#include <rapidjson/document.h>

#include "ai/AIBTreeJson.h"
#include "ai/AIBboardJson.h"
#include "core/JsonArchive.h"
#include "core/Log.h"
#include "core/UserFile.h"

namespace {

// The warning of a file that gave nothing to read.
void WarnUnread(const char* kind, const std::string& path, Core::FileReadStatus status) {
  const char* why = status == Core::FileReadStatus::Missing ? "is missing" : "cannot be read";
  Core::Log::App()->warn("{0} \"{1}\" {2}; what was loaded before is kept and nothing is bound to it", kind, path, why);
}

}  // namespace

// ReadJson builds each node through graph.catalogue and skips kinds the catalogue does not know,
// so the catalogue must be filled before this call, as AIBTreeSystem::BindTree does. A failed read
// leaves `content` as it was, true or false.
bool AIBTreeJson::Load() {
  Core::JsonArchive archive;
  const Core::UserFileRead read = Core::ReadUserFile(path, Core::FileKinds::BehaviourTree,
                                                     [&](const rapidjson::Document& root) { graph.ReadJson(archive, root); });
  if (!read.Taken()) {
    WarnUnread(Core::FileKinds::BehaviourTree.name, path, read.status);
    return false;
  }
  content = true;
  return true;
}

// BTGraph::WriteJson emits bare members ("UID", "Nodes", "Links"), so the enclosing object has to
// be opened and closed here.
bool AIBTreeJson::Save() {
  if (!content) return false;
  Core::JsonArchive archive;
  archive.GetWriter().StartObject();
  graph.WriteJson(archive);
  archive.GetWriter().EndObject();
  return archive.SaveToFile(path, Core::FileKinds::BehaviourTree);
}

// With `content` false nothing is written and the unload succeeds; that is how a tree leaves
// memory after play stop.
bool AIBTreeJson::Unload() {
  if (content && !Save()) return false;  // still held: a later unload or save tries again
  content = false;
  return true;
}

// The file is read into the existing Blackboard object. Replacing the pointer instead would leave
// graphs that copied it in BindTree on the old variables.
bool AIBboardJson::Load() {
  const Core::UserFileRead read = Core::ReadUserFile(path, Core::FileKinds::Blackboard,
                                                     [&](const rapidjson::Document& root) { blackboard->ReadJson(root); });
  if (!read.Taken()) {
    WarnUnread(Core::FileKinds::Blackboard.name, path, read.status);
    return false;
  }
  content = true;
  return true;
}

bool AIBboardJson::Save() {
  if (!content) return false;
  Core::JsonArchive archive;
  archive.GetWriter().StartObject();
  blackboard->WriteJson(archive.GetWriter());
  archive.GetWriter().EndObject();
  return archive.SaveToFile(path, Core::FileKinds::Blackboard);
}

bool AIBboardJson::Unload() {
  // Save also returns false when `content` is false, so the flag is tested first to tell "nothing
  // to save" from a failed save.
  if (content && !Save()) return false;  // still held: a later unload or save tries again
  content = false;
  return true;
}
