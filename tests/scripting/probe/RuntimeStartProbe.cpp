// A program of the scripting tests: starts the script runtime in the working folder, as the
// engine does, then uses the host as the engine would. With a "Mono/lib" that lacks the class
// library, the start fails with the error and every later call does nothing; the program ends
// normally (Mono would have ended it with status 1).
#include <cstdio>

#include "core/Log.h"
#include "scripting/MonoWrapper.h"
#include "scripting/api/InternalCalls.h"

int main() {
  Core::InitLogging();
  const bool started = Quor::MonoWrapper::StartRuntime();
  Quor::CompileScripts();
  const bool nothing = Quor::MonoWrapper::CreateObject("MonoBehaviour", "Quor") == nullptr &&
                       Quor::MonoWrapper::FindMethod("MonoBehaviour", "Update", "Quor") == nullptr &&
                       !Quor::MonoWrapper::CallVirtual(nullptr, "Update", nullptr);
  Quor::MonoWrapper::UnloadScriptDomain();
  Quor::MonoWrapper::StopRuntime();
  if (!started && nothing) std::printf("scripting is off and the program went on\n");
  return 0;
}
