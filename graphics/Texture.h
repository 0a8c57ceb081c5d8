// The renderer's textures: the pixel data handed to it (Vantor::TextureDesc, borrowed), the
// registry of uploaded textures (Vantor::textureRegistry, keyed by a registration number that is
// never reused) and the set of GL texture names an instance samples (Vantor::TextureSet).
//
// Textures are identified by name (the texture file's path for resource textures): a name is
// uploaded once, and a second description with a registered name gets the first one's key and GL
// texture, whatever its pixels. Pixels are one byte per channel, rows bottom first (GL's own
// order), and tightly packed: rows are read with an unpack alignment of 1, so a one- or
// three-channel image of odd width is read exactly, never past its last byte.
//
// The renderer's shutdown deletes every registered texture while the context still exists.
// Everything here runs on the main thread, which owns the OpenGL context.
#pragma once
#include <string>

#include "core/Types.h"

namespace Vantor {

// One registered texture.
struct TextureEntry {
  u32 glId = static_cast<u32>(-1);  // GL texture name; all bits set in an entry never filled
  i32 slot = 0;                     // map slot given at registration: 0 diffuse .. 4 ao
  f32 aspect = 0.0f;                // width / height
  std::string name;                 // the texture's name (its file path for resource textures)
};

// Pixel data handed to the renderer; the pixels are borrowed, not owned.
struct TextureDesc {
  i32 width = 0;              // pixels per row
  i32 height = 0;             // rows
  i32 channels = 0;           // bytes per pixel: 1 (R8), 3 (RGB8) or 4 (RGBA8); others give no image
  const u8* pixels = nullptr;  // width * height * channels bytes, bottom row first
  std::string name;           // registry name: the texture file's path for resource textures

  // Finds or uploads the texture and registers it with map slot `slot`: the registry key, or
  // -1 for empty pixel data (a size or channel count of 0 or below, no pixels), an empty name, a
  // GL error when the texture name is generated, or a failed upload.
  i32 Register(i32 slot) const;
  // Uploads the pixels into a new GL texture (level 0, four mipmap levels, repeat, linear
  // filtering with nearest mipmaps) and returns its name, left bound on unit 0; -1 (all bits
  // set) on failure. A channel count other than 1, 3 and 4 makes a texture without an image.
  u32 Upload() const;
};

// GL texture names of an instance's maps, in slot order; -1 marks an absent map.
struct TextureSet {
  i32 diffuse = -1;    // slot 0
  i32 normal = -1;     // slot 1
  i32 metallic = -1;   // slot 2
  i32 roughness = -1;  // slot 3
  i32 ao = -1;         // slot 4
  i32 spare = -1;      // slot 5, always -1

  bool operator==(const TextureSet& o) const {
    return diffuse == o.diffuse && normal == o.normal && metallic == o.metallic && roughness == o.roughness &&
           ao == o.ao && spare == o.spare;
  }
  bool operator!=(const TextureSet& o) const { return !(*this == o); }
};

// Registers up to five maps (slots 0 to 4 in this order); each slot of the set is the registered
// texture's GL name, or -1 when its description could not be registered.
TextureSet MakeTextureSet(const TextureDesc& diffuse, const TextureDesc& normal, const TextureDesc& metallic,
                          const TextureDesc& roughness, const TextureDesc& ao);
// The entry registered under `name`, or null.
TextureEntry* FindTexture(const std::string& name);
// The key of the first entry (ascending keys) named `name`, or -1.
i32 FindTextureKeyByName(const std::string& name);
// The key of the first entry (ascending keys) whose GL texture is `glName`, or -1.
i32 FindTextureKeyByGLId(u32 glName);

}  // namespace Vantor
