// AIBboardJson (reflected "AIBlackboard", files ".bb", loaded on demand only): the resource that
// holds one blackboard file's variables (ai/bt/Blackboard.h). The behaviour-tree system reads
// the file again at every play start and points each tree bound to it at `blackboard`; the
// conditional nodes of those trees hold it by a weak reference, which expires with the resource.
//
// `content` is true while `blackboard` holds what was read from the file. The file is written
// back (Save, and Unload through it) only while it is set, so a file that could not be read, or
// the variables as a play run left them (the system clears the flag at play stop), are never
// saved over the stored file.
#pragma once
#include <memory>

#include "ai/bt/Blackboard.h"
#include "resources/Resource.h"

class AIBboardJson : public Resource {
public:
  std::shared_ptr<Quor::AI::Blackboard> blackboard = std::make_shared<Quor::AI::Blackboard>();  // never null
  bool content = false;  // the blackboard holds what was read from the file

  // Reads the file into the blackboard and sets `content`. False, with a warning naming the
  // file, when it is missing or cannot be read or parsed: the blackboard keeps its variables.
  bool Load() override;
  // Saves (while `content` is set), then clears `content`. False when the save failed: `content`
  // then stays set.
  bool Unload() override;
  // Writes {"BBKeys": [...]} over the file, four-space indented, while `content` is set (the
  // previous file is kept when the save fails). False when nothing was written.
  bool Save();

  RTTR_ENABLE(Resource)
};
