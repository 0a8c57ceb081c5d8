// Placeholder of the scripting subsystem's resource class for ".cs" files. A script resource
// carries no data (the script compiler reads the sources itself): it exists so that scripts have
// GUIDs, ".meta" files and handles, and loads and unloads nothing. The scripting subsystem takes
// this class over (same name, reflected name "CSharpScripts").
#pragma once
#include "resources/Resource.h"

// A C# source file (placeholder).
class CSharpScript : public Resource {
public:
  RTTR_ENABLE(Resource)
};
