// Modal questions. Any part of the editor posts a PopUpData (a message with OK and Cancel, or a
// one-line text question) with PostPopUp; the PopUpOverlay, the last window of the editor's window
// table, shows it as an ImGui modal and calls the poster's callback with the answer. One pop-up
// at a time: a request that arrives while one is waiting or showing is dropped.
//
// The callback is held by kind (yes/no for a message, text for a question), and the kind decides
// the mode, so a message can never be answered with text. The overlay is idle again before it
// calls the callback, so a callback may post the next question itself. The display text is shown
// as plain text (a "%" in it is just a character). Main thread only.
#pragma once
#include <functional>
#include <string>
#include <variant>

#include "core/Event.h"
#include "core/Types.h"
#include "editor/ImWindow.h"

namespace Quor::Editor {

// Answer of a message: true for OK (or Enter), false for Cancel (or Escape).
using YesNoCallback = std::function<void(bool)>;
// Answer of a text question: the typed text (OK or Enter; Cancel calls nothing).
using TextCallback = std::function<void(std::string)>;

struct PopUpData {
  static constexpr i32 kMessage = 0;      // OK and Cancel
  static constexpr i32 kStringInput = 1;  // a text field, OK and Cancel

  i32 mode = kMessage;                                      // set from the callback's kind
  std::string _title = "Change PopUpData._title";           // the modal's title and ImGui identifier
  std::string _displayText = "Change PopUpData._displayText";  // the message above the buttons
  std::variant<YesNoCallback, TextCallback> callback;       // the answer's receiver

  // A message with OK and Cancel.
  static PopUpData Message(std::string title, std::string text, YesNoCallback answer = {});
  // A one-line text question.
  static PopUpData StringInput(std::string title, std::string text, TextCallback answer);
};

// A pop-up request.
struct PopUpEvent {
  PopUpData data;  // the pop-up to show
};

// Publishes `data` on the PopUpEvent channel.
void PostPopUp(PopUpData data);

// The window that shows the pop-ups (slot 11 of the window table). `open` means a pop-up is
// showing.
class PopUpOverlay final : public ImWindow {
public:
  // Width of the OK and Cancel buttons, in pixels.
  static constexpr float kButtonWidth = 120.0f;

  // Not open, not closable, no title of its own; subscribes OnPopUp to PopUpEvent.
  explicit PopUpOverlay(EditorSystem* owner_);
  // Unsubscribes.
  ~PopUpOverlay() override = default;

  // Opens the modal of an accepted request, then begins it (always auto-resized, no close
  // button); true while it shows.
  bool Begin() override;
  // The text, the field in string mode, OK and Cancel (buttons, Enter and Escape).
  void Draw() override;
  // Ends the modal.
  void End() override;

  // Accepts a request when idle (pending := true, data copied, two line breaks appended to the
  // text, the input cleared); true when accepted, so the publication ends there.
  static bool OnPopUp(void* context, PopUpEvent event);

  // Whether an accepted request waits to be opened.
  bool Pending() const { return pending; }
  // The pop-up being shown (or last shown).
  const PopUpData& Data() const { return data; }

  PopUpData data;        // the pop-up being shown
  bool pending = false;  // an accepted request waits to be opened
  std::string input;     // the text typed in string mode

private:
  // Ends the pop-up (idle again, the modal closed), then answers with `yes` or the input.
  void Answer(bool yes);

  bool m_FocusInput = false;  // the text field takes the keyboard in the modal's first frame
  Core::Event::SubscriptionToken m_Subscription;  // OnPopUp, for the overlay's life
};

}  // namespace Quor::Editor
