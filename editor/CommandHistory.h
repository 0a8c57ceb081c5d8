// Quor::Editor::CommandHistory: the editor's undo history, a fixed ring of 21 slots holding at most
// 20 commands that can be undone.
//
// The slots walked forward (modulo 21) from `oldest` up to, not including, `current` hold the
// commands that can be undone, oldest first; those from `current` up to, not including, `newest`
// the ones that can be redone. Recording puts the command in slot `current`, moves `current` on
// and makes `newest` follow it (the redo side is dropped); when `current` catches up with
// `oldest`, `oldest` moves on too, so the oldest command leaves the history. A slot keeps its
// command alive until a later record overwrites it. A command whose Execute fails still takes a
// slot and counts as a step.
//
// Save point: every state the history can be in (after a record, an undo or a redo) has an id of
// its own, and a new record always makes a new one, so "the scene is as it was when saved" is
// "the current state is the saved one": undoing back to the save point is clean again, and a
// state on a branch that a later record cut off can never be taken for it.
//
// All operations take constant time and allocate nothing. Main thread only.
#pragma once
#include <array>
#include <memory>

#include "core/Types.h"
#include "editor/ICommand.h"

namespace Quor::Editor {

class CommandHistory {
public:
  static constexpr u32 kSlots = 21;  // ring slots; at most kSlots - 1 commands can be undone

  // Everything the history holds, kept aside while the scene plays and put back at Stop.
  struct Snapshot {
    std::array<std::shared_ptr<ICommand>, kSlots> ring;  // the commands
    std::array<u64, kSlots> before{};                    // state id before each slot's command
    std::array<u64, kSlots> after{};                     // state id after it
    u32 oldest = 0;
    u32 newest = 0;
    u32 current = 0;
    u64 state = 0;      // the current state's id
    u64 savedState = 0; // the saved state's id
  };

  // Records `command` and executes it (in that order); returns what Execute returned. A null
  // command records nothing and returns false.
  bool Record(std::shared_ptr<ICommand> command);
  // Undoes the command before `current` (its result is not used); false when nothing can be
  // undone (no command is called then).
  bool Undo();
  // Redoes the command at `current`; false when nothing can be redone.
  bool Redo();
  // The current state becomes the saved one.
  void MarkSaved() { m_Now.savedState = m_Now.state; }
  // Whether the current state is the saved one.
  bool AtSavePoint() const { return m_Now.state == m_Now.savedState; }
  // Commands that can be undone / redone now.
  u32 UndoCount() const { return (m_Now.current + kSlots - m_Now.oldest) % kSlots; }
  u32 RedoCount() const { return (m_Now.newest + kSlots - m_Now.current) % kSlots; }

  // A copy of everything held (the commands are shared, not copied).
  Snapshot Take() const { return m_Now; }
  // Puts a snapshot back; the commands recorded since it was taken are released.
  void Restore(Snapshot snapshot);

  u32 Oldest() const { return m_Now.oldest; }
  u32 Newest() const { return m_Now.newest; }
  u32 Current() const { return m_Now.current; }
  // The command in ring slot `slot` (slot < kSlots); may be null.
  const std::shared_ptr<ICommand>& Slot(u32 slot) const { return m_Now.ring[slot % kSlots]; }

private:
  static u32 Next(u32 slot) { return slot == kSlots - 1 ? 0 : slot + 1; }
  static u32 Previous(u32 slot) { return slot == 0 ? kSlots - 1 : slot - 1; }

  Snapshot m_Now;        // the live history
  u64 m_LastStateId = 0; // the last state id handed out
};

}  // namespace Quor::Editor
