// Images to ".tex" files through stb_image.
#include <sstream>

#include <fmt/format.h>
#include <stb_image.h>

#include "tools/Mellifer.h"

namespace Mellifer {

// Checks the header before decoding, so an oversized image is refused before its pixels are
// decoded. `out` is written only after a successful decode; on failure it keeps its old contents.
bool LoadImageFile(const std::filesystem::path& source, ConvertedFiles::TextureImage& out,
                   std::string& error) {
  int width = 0, height = 0, channels = 0;
  if (!stbi_info(source.c_str(), &width, &height, &channels)) {
    error = fmt::format("cannot decode the image: {0}", stbi_failure_reason());
    return false;
  }
  if (width < 1 || width > ConvertedFiles::kMaxTextureSize || height < 1 ||
      height > ConvertedFiles::kMaxTextureSize) {
    error = fmt::format("the image is {0} x {1} pixels; at most {2} per side are supported", width,
                        height, ConvertedFiles::kMaxTextureSize);
    return false;
  }
  // The renderer uploads 1, 3 and 4 channels; grey with alpha becomes RGBA.
  const int wanted = channels == 2 ? 4 : channels;
  // OpenGL takes the bottom row first.
  stbi_set_flip_vertically_on_load_thread(1);
  // The flip flag must be set before this call. `wanted` makes stb_image convert the pixels, while
  // `channels` still receives the file's own count, so later code has to use `wanted`.
  stbi_uc* pixels = stbi_load(source.c_str(), &width, &height, &channels, wanted);
  if (pixels == nullptr) {
    error = fmt::format("cannot decode the image: {0}", stbi_failure_reason());
    return false;
  }
  // Widened before multiplying so the product is not computed in int. A 3 x 2 grey and alpha image
  // has `wanted` 4 and takes 24 bytes.
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                           static_cast<std::size_t>(wanted);
  out.width = width;
  out.height = height;
  out.channels = wanted;
  // The pixels are copied, so stb_image's buffer can be freed right after.
  out.pixels.assign(pixels, pixels + size);
  stbi_image_free(pixels);
  return true;
}

bool ConvertImage(const std::filesystem::path& source, const std::filesystem::path& target,
                  std::string& error) {
  ConvertedFiles::TextureImage image;
  if (!LoadImageFile(source, image, error)) return false;
  std::ostringstream bytes;
  if (!ConvertedFiles::WriteTextureFile(bytes, image)) {
    error = "the image cannot be written as a texture";
    return false;
  }
  return SaveConvertedFile(target, bytes.str(), error);
}

}  // namespace Mellifer
