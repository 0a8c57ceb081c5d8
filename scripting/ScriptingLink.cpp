// The process's scripting link.
#include "scripting/ScriptingLink.h"

#include <utility>

namespace Quor {

namespace {
ScriptingLink g_Link;
}  // namespace

ScriptingLink& ScriptLink() { return g_Link; }
void SetScriptLink(ScriptingLink link) { g_Link = std::move(link); }

}  // namespace Quor
