// Clip loading: the Animation resource over the shared clip reader.
#include "animation/Animation.h"

#include <fstream>

#include "resources/ConvertedFiles.h"

bool Animation::Load() {
  std::ifstream in(path, std::ios::in | std::ios::binary);
  return ReadAnimationFile(in);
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
