// CSharpScript: the resource of one ".cs" file (type name "CSharpScripts", loaded with all
// resources). It carries no data: the script build reads the sources itself, and a script slot
// uses only the resource's GUID and path. Loading and unloading do nothing and succeed.
#pragma once
#include "resources/Resource.h"

class CSharpScript : public Resource {
public:
  ~CSharpScript() override = default;
  // Nothing to read.
  bool Load() override { return true; }
  // Nothing to free.
  bool Unload() override { return true; }

  RTTR_ENABLE(Resource)
};
