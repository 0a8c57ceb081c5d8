// Vantor::TextureEntry: one texture of the renderer's texture registry (Vantor::textureRegistry,
// keyed by a registration number that is never reused). The renderer's shutdown deletes every
// registered texture while the context still exists.
#pragma once
#include <string>

#include "core/Types.h"

namespace Vantor {

struct TextureEntry {
  u32 glId = static_cast<u32>(-1);  // GL texture name; all bits set in an entry never filled
  i32 slot = 0;                     // map slot given at registration: 0 diffuse .. 4 ao
  f32 aspect = 0.0f;                // width / height
  std::string name;                 // the texture's name (its file path for resource textures)
};

}  // namespace Vantor
