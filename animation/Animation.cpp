// Clip loading: the Animation resource over the shared clip reader.
#include "animation/Animation.h"

#include "core/UserFile.h"
#include "resources/ConvertedFiles.h"

bool Animation::Load() {
  bool read = false;
  Core::ReadUserFile(path, Core::FileKinds::AnimationClip, [&](std::istream& in, u64) {
    read = ReadAnimationFile(in);
    return read;
  });
  if (!read) clip = AnimationClip();  // a file that is missing or refused leaves the record empty
  return read;
}

bool Animation::Unload() {
  clip = AnimationClip();
  return true;
}

bool Animation::ReadAnimationFile(std::istream& in) {
  clip = AnimationClip();
  AnimationClip read;
  if (!ConvertedFiles::ReportReadResult(ConvertedFiles::ReadAnimationFile(in, read), path)) return false;
  clip = std::move(read);
  return true;
}
