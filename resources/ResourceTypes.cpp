// The rows of the resource classes of this library.
#include "resources/ResourceTypes.h"

#include "resources/Font.h"
#include "resources/Model.h"
#include "resources/Texture.h"

const ResourceTypeEntry kModelResourceType{".model", "Model", false, 1, &MakeResource<Model>};
const ResourceTypeEntry kTextureResourceType{".tex", "Texture", false, 1, &MakeResource<Texture>};
const ResourceTypeEntry kFontResourceType{".ttf", "Font", false, 1, &MakeResource<Font>};
