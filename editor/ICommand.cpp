// PostCommand: the one way a command reaches the history.
#include "editor/ICommand.h"

#include <utility>

#include "core/Event.h"

namespace Quor::Editor {

void PostCommand(std::shared_ptr<ICommand> command) {
  if (!command) return;
  Core::Event::Publish(UndoRedoEvent{std::move(command)});
}

}  // namespace Quor::Editor
