// AIBTreeJson (reflected "AIBehaviorTree", files ".bt", loaded on demand only): the resource that
// holds one behaviour-tree file as a graph (ai/bt/BTGraph.h). The behaviour-tree system reads the
// file again at every play start, after filling the graph's catalogue for the entity's
// blackboard; the editor reads, edits and saves it.
//
// `content` is true while `graph` holds what was read from the file. The file is written back
// (Save, and Unload through it) only while it is set, so a file that could not be read, or a
// tree as a play run left it (the system clears the flag at play stop), are never saved over
// the stored file.
#pragma once
#include "ai/bt/BTGraph.h"
#include "resources/Resource.h"

class AIBTreeJson : public Resource {
public:
  Quor::AI::BTGraph graph;  // the tree
  bool content = false;     // the graph holds what was read from the file

  // Reads the file into the graph (BTGraph::ReadJson) and sets `content`. False, with a warning
  // naming the file, when it is missing or cannot be read or parsed: the graph keeps its nodes.
  bool Load() override;
  // Saves (while `content` is set), then clears `content`. False when the save failed: `content`
  // then stays set.
  bool Unload() override;
  // Writes the graph over the file, four-space indented, while `content` is set (the previous
  // file is kept when the save fails). False when nothing was written.
  bool Save();

  RTTR_ENABLE(Resource)
};
