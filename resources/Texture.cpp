// Texture loading: the ".tex" reader of ConvertedFiles into the texture's fields.
#include "resources/Texture.h"

#include <fstream>

#include "resources/ConvertedFiles.h"

bool Texture::Load() {
  std::ifstream in(path, std::ios::in | std::ios::binary);
  return ReadTextureFile(in);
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
