// The program entry: the editor plugged into the engine, one Pelvane in g_Engine, Init, Run and
// Shutdown on it, then the engine is destroyed here, while the loggers, the event registry and
// the scheduler still exist (a global owning pointer would otherwise destroy it during static
// destruction, after them). Run from the project folder, which holds "Assets"; the exit code is 0
// after a normal close and 1 when the engine could not start (no window or no renderer).
#include "app/Pelvane.h"
#include "editor/EditorSystem.h"

int main() {
  Quor::RegisterEditor();
  g_Engine = std::make_unique<Pelvane>();
  const bool started = g_Engine->Init();
  if (started) g_Engine->Run();
  g_Engine->Shutdown();
  g_Engine.reset();
  return started ? 0 : 1;
}
