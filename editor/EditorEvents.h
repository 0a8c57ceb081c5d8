// The editor's own events (Core::Event channels), published and handled on the main thread.
// The others live with what they are about: UndoRedoEvent with the commands (editor/ICommand.h),
// MenuBarSelectEvent with the menus (editor/Menu.h), PopUpEvent with the pop-ups
// (editor/PopUp.h), SelectEntityEvent and ScenePicking with the scenes (scene/SelectionEvents.h).
#pragma once

namespace Quor::Editor {

// Asset files were created, moved, renamed or deleted; the asset browser rebuilds its tree.
struct ResourceChangedEvent {};

}  // namespace Quor::Editor
