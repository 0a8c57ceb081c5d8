// Undoable editor commands. Every edit the user can undo is an ICommand handed to PostCommand,
// which publishes UndoRedoEvent; the editor's system executes the command at once and keeps it in
// its history (editor/CommandHistory.h), from which Ctrl+Z and Ctrl+Y undo and redo it. Commands
// name entities and sub-scenes by GUID only, so they stay valid while entities are destroyed and
// made again under the same ids; each Execute and Undo checks that what it acts on exists and
// returns false, changing nothing, when it does not. Main thread only.
//
//   class RenameCmd final : public ICommand {  // a command of one's own
//     bool Execute() override;  // apply; false (nothing changed) when the entity is gone
//     bool Undo() override;     // revert; the same check
//   };
//   PostCommand(std::make_shared<RenameCmd>(...));
//
// The commands that exist: editor/EntityCommands.h (delete, duplicate, create, tags, re-parent,
// move to a sub-scene, sub-scene switches, GizmoMove) and editor/ComponentCommands.h
// (ModifyComponentCmd<T> and DeleteComponentCmd<T> for every inspector component type).
#pragma once
#include <memory>

namespace Quor::Editor {

class ICommand {
public:
  virtual ~ICommand() = default;
  // Applies the change; true when it was applied.
  virtual bool Execute() = 0;
  // Applies it again after an undo; by default Execute.
  virtual bool Redo() { return Execute(); }
  // Reverts the change; true when it was reverted.
  virtual bool Undo() = 0;
};

// A command for the history. Each subscriber gets its own copy of the pointer.
struct UndoRedoEvent {
  std::shared_ptr<ICommand> command;  // the command to execute and record
};

// Publishes UndoRedoEvent with `command` (null: nothing is published). The editor's system
// executes and records it before this returns.
void PostCommand(std::shared_ptr<ICommand> command);

}  // namespace Quor::Editor
