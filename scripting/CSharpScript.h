// Placeholder of the CSharpScript resource class (files ".cs", reflected name "CSharpScripts"): it
// holds the class's place in the resource type table (resources/ResourceTypes.h) and loads and
// unloads nothing until the resource class itself replaces this file, keeping the name
// CSharpScript.
#pragma once
#include "resources/Resource.h"

// A C# source file. It carries no data (the script compiler reads the sources itself),
// so loading and unloading it read and free nothing.
class CSharpScript : public Resource {
public:
  RTTR_ENABLE(Resource)
};
