// Zolt::System: the base of every engine system (physics, parenting, scripting, rendering, the
// editor...). A world owns its systems in its Zolt::SystemList and runs their Update every frame
// on the main thread. A system reaches the engine, its world and its settings through the
// engine; the base passes nothing to the operations and holds no data.
#pragma once

namespace Zolt {

class System {
public:
  virtual ~System() = default;
  // Sets the system up once the whole list is built; does nothing unless overridden.
  virtual void Init() {}
  // Undoes Init at engine shutdown; does nothing unless overridden.
  virtual void Shutdown() {}
  // One run of the system: once per frame, or once per fixed step in the fixed-step range.
  virtual void Update() = 0;
};

}  // namespace Zolt
