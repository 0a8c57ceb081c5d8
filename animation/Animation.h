// Animation: the resource of a converted ".modelanim" clip (reflected "ModelAnim", no
// properties). It holds one clip record (resources/ClipData.h): the clip's own name, its length
// in ticks, its rate and one channel of keys per animated node. Controller states name their clip
// by a handle; the animator state machine reads the length and rate, the skinning pose samples
// the channels. Users reach it through ResourceHandle::Get<Animation> and use it only while its
// `loaded` flag is set; a loaded clip is never changed until it is unloaded.
#pragma once
#include <istream>

#include "resources/ClipData.h"
#include "resources/Resource.h"

class Animation : public Resource {
public:
  // Reads the file at `path` with Core::ReadUserFile (a regular file within the clip kind's size
  // limit) and ReadAnimationFile; false (the record empty) when it is missing, refused or not read.
  bool Load() override;
  // Clears the clip record (empty name, duration 0, rate 0, no channels); returns true.
  bool Unload() override;
  // Clears the clip record, then reads one ".modelanim" file from `in` into it. False for a file
  // of another version than 11 (also a missing or empty one), with no message of its own (the
  // resource manager logs its load failure), and for a damaged file, with a warning on "APP"
  // naming the file and the problem; the record then stays empty.
  bool ReadAnimationFile(std::istream& in);

  AnimationClip clip;  // the file's content; empty when unloaded

  RTTR_ENABLE(Resource)
};
