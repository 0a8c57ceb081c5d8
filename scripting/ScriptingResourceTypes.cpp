// The rows and reflected names of the scripting resource classes.
#include "scripting/ScriptingResourceTypes.h"

#include <mutex>

#include <rttr/registration>

#include "scripting/CSharpScript.h"

const ResourceTypeEntry kCSharpScriptResourceType{".cs", "CSharpScripts", false, 1,
                                                  &MakeResource<CSharpScript>};

void RegisterScriptingResourceReflection() {
  static std::once_flag once;
  std::call_once(once, [] {
    rttr::registration::class_<CSharpScript>("CSharpScripts");
  });
}
