// Font: the resource of a ".ttf" file. It carries no data: the text renderer reads the font files
// straight from the font folder. The resource exists so that a font file has a GUID, a ".meta"
// file and handles; loading and unloading it read and free nothing, so it becomes loaded as soon
// as a handle requires it.
#pragma once
#include "resources/Resource.h"

class Font : public Resource {
public:
  RTTR_ENABLE(Resource)
};
