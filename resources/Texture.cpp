// Texture loading: the ".tex" reader of ConvertedFiles into the texture's fields.
#include "resources/Texture.h"

#include "core/UserFile.h"
#include "resources/ConvertedFiles.h"

bool Texture::Load() {
  bool read = false;
  const Core::UserFileRead file = Core::ReadUserFile(path, Core::FileKinds::Texture, [&](std::istream& in, u64) {
    read = ReadTextureFile(in);
    return read;
  });
  // A missing converted file means the converter has not made it: its warning says so.
  if (file.status == Core::FileReadStatus::Missing) {
    ConvertedFiles::ReportReadResult(ConvertedFiles::ReadResult{ConvertedFiles::ReadStatus::OldVersion, 0, {}}, path);
  }
  return read;
}

bool Texture::Unload() {
  std::vector<u8>().swap(pixels);
  return true;
}

bool Texture::ReadTextureFile(std::istream& in) {
  ConvertedFiles::TextureImage image;
  if (!ConvertedFiles::ReportReadResult(ConvertedFiles::ReadTextureFile(in, image), path))
    return false;
  width = image.width;
  height = image.height;
  channels = image.channels;
  pixels = std::move(image.pixels);
  return true;
}
