// Texture upload, registration by name, texture sets and the registry look-ups.
#include "graphics/Texture.h"

#include <GL/glew.h>

#include "core/Log.h"
#include "graphics/OpenGLContext.h"
#include "graphics/RendererState.h"

namespace Vantor {
namespace {

constexpr u32 kNoTexture = static_cast<u32>(-1);
// Pending GL errors read in a row before the upload gives up on the context.
constexpr i32 kMaxPendingErrors = 101;

bool HasPixels(const TextureDesc& desc) {
  return desc.width > 0 && desc.height > 0 && desc.channels > 0 && desc.pixels != nullptr;
}

// Formats of a channel count: false when the count has none.
bool FormatsOf(i32 channels, GLint& internalFormat, GLenum& format) {
  switch (channels) {
    case 1: internalFormat = GL_R8; format = GL_RED; return true;
    case 3: internalFormat = GL_RGB8; format = GL_RGB; return true;
    case 4: internalFormat = GL_RGBA8; format = GL_RGBA; return true;
    default: return false;
  }
}

}  // namespace

u32 TextureDesc::Upload() const {
  if (OpenGLContext::Current() == nullptr) return kNoTexture;
  // Errors left by earlier calls would be taken for this upload's.
  i32 pending = 0;
  while (glGetError() != GL_NO_ERROR) {
    if (++pending > kMaxPendingErrors) return kNoTexture;
  }
  if (!HasPixels(*this)) return kNoTexture;

  GLuint texture = 0;
  glGenTextures(1, &texture);
  if (glGetError() != GL_NO_ERROR || texture == 0) return kNoTexture;

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Rows are tightly packed: any other alignment reads past the end of odd-width R and RGB rows.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

  GLint internalFormat = 0;
  GLenum format = 0;
  const bool hasImage = FormatsOf(channels, internalFormat, format);
  if (hasImage) {
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    if (glGetError() != GL_NO_ERROR) {
      Core::Log::App()->warn("Texture \"{0}\" ({1} x {2}, {3} channels) could not be uploaded", name, width,
                             height, channels);
      glBindTexture(GL_TEXTURE_2D, 0);
      glDeleteTextures(1, &texture);
      return kNoTexture;
    }
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 4);
  // A texture without an image has no levels to build the mipmaps from.
  if (hasImage) glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  return texture;
}

i32 TextureDesc::Register(i32 slot) const {
  if (!HasPixels(*this) || name.empty()) return -1;
  const i32 known = FindTextureKeyByName(name);
  if (known >= 0) return known;
  const u32 glName = Upload();
  if (glName == 0 || glName == kNoTexture) return -1;
  const i32 key = nextTextureKey++;
  TextureEntry& entry = textureRegistry[key];
  entry.glId = glName;
  entry.slot = slot;
  entry.aspect = static_cast<f32>(width) / static_cast<f32>(height);
  entry.name = name;
  return key;
}

TextureSet MakeTextureSet(const TextureDesc& diffuse, const TextureDesc& normal, const TextureDesc& metallic,
                          const TextureDesc& roughness, const TextureDesc& ao) {
  const TextureDesc* maps[5] = {&diffuse, &normal, &metallic, &roughness, &ao};
  i32 names[5] = {-1, -1, -1, -1, -1};
  for (i32 k = 0; k < 5; ++k) {
    const i32 key = maps[k]->Register(k);
    if (key >= 0) names[k] = static_cast<i32>(textureRegistry[key].glId);
  }
  TextureSet set;
  set.diffuse = names[0];
  set.normal = names[1];
  set.metallic = names[2];
  set.roughness = names[3];
  set.ao = names[4];
  set.spare = -1;
  return set;
}

TextureEntry* FindTexture(const std::string& name) {
  const i32 key = FindTextureKeyByName(name);
  return key >= 0 ? &textureRegistry[key] : nullptr;
}

i32 FindTextureKeyByName(const std::string& name) {
  for (const auto& [key, entry] : textureRegistry) {
    if (entry.name == name) return key;
  }
  return -1;
}

i32 FindTextureKeyByGLId(u32 glName) {
  for (const auto& [key, entry] : textureRegistry) {
    if (entry.glId == glName) return key;
  }
  return -1;
}

}  // namespace Vantor
