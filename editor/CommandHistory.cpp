// The undo ring and its save point.
#include "editor/CommandHistory.h"

#include <utility>

namespace Quor::Editor {

bool CommandHistory::Record(std::shared_ptr<ICommand> command) {
  if (!command) return false;
  const u32 slot = m_Now.current;
  m_Now.ring[slot] = command;  // releases what the slot held
  m_Now.before[slot] = m_Now.state;
  m_Now.state = ++m_LastStateId;
  m_Now.after[slot] = m_Now.state;
  m_Now.current = Next(slot);
  m_Now.newest = m_Now.current;
  // With `oldest` at 0, a record into slot 20 wraps `current` to 0, so `oldest` moves to 1 and 20
  // commands stay undoable.
  if (m_Now.current == m_Now.oldest) m_Now.oldest = Next(m_Now.oldest);
  return command->Execute();
}

bool CommandHistory::Undo() {
  if (m_Now.current == m_Now.oldest) return false;
  m_Now.current = Previous(m_Now.current);
  m_Now.state = m_Now.before[m_Now.current];
  // The local pointer shares ownership, so the command stays alive while it runs even if its slot
  // is overwritten meanwhile.
  if (const std::shared_ptr<ICommand> command = m_Now.ring[m_Now.current]) command->Undo();
  return true;
}

bool CommandHistory::Redo() {
  if (m_Now.current == m_Now.newest) return false;
  const u32 slot = m_Now.current;
  m_Now.state = m_Now.after[slot];
  m_Now.current = Next(slot);
  if (const std::shared_ptr<ICommand> command = m_Now.ring[slot]) command->Redo();
  return true;
}

// `m_LastStateId` is not part of the snapshot and keeps counting, so a record made after a restore
// still gets an id no earlier state had.
void CommandHistory::Restore(Snapshot snapshot) { m_Now = std::move(snapshot); }

}  // namespace Quor::Editor
