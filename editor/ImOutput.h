// Quor::Editor::ImOutput, the editor window "Output": what the application logger "APP" writes,
// one line per message with an icon and a colour per level, newest at the bottom.
//
// The text comes from one sink of our own (ImOutputSink) on "APP". The window made first in the
// process appends it to "APP"'s sink list, on the main thread while the editor starts and before
// any load job runs; it is never taken out again, so no thread that logs ever sees the list
// change. Each window attaches to it when made (and sets "APP" to trace, whatever Config
// "Logger" said) and detaches from it when destroyed; a detached sink formats nothing and keeps
// nothing. The editor's system makes the window at every start, shown or hidden, so the sink
// collects from then on: it keeps the text bounded by itself (far more than the 50 lines shown),
// whether the window is drawn or not.
//
// Every message is formatted with spdlog's default pattern "%+" ("[date time] [APP] [level]
// message") and ends with CR LF. A log line is the text between two CR LF; an unfinished tail
// is neither drawn nor counted. A line is drawn when it holds one of the level tags, searched
// in the order "[trace]", "[info]", "[warning]", "[error]", "[critical]": the first found wins,
// and the line is shown as that level's icon and the text after the tag, in its colour, as plain
// wrapped text. Other lines (level debug) are kept but not drawn. A draw that finds more than 50
// complete lines drops the older ones from the sink (they show from the next frame on).
//
// The sink is written by any thread that logs to "APP", each message under the sink's mutex;
// the window reads, clears and trims the text on the main thread under the same mutex.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <spdlog/sinks/base_sink.h>

#include "core/Types.h"
#include "editor/ImWindow.h"

namespace Quor::Editor {

// The log window's sink: the formatted text of "APP"'s messages while a window is attached.
//
// A message is only copied under the mutex (time, level, logger name, text) into a ring of
// kMaxRecords; the window's reads format what has come since the last read, so a thread that
// logs never waits for formatting, and nothing is formatted while the window is not drawn (the
// editor hidden or disabled). The ring and the formatted text are both bounded.
class ImOutputSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
  // Messages kept unformatted between two reads (the oldest go first).
  static constexpr std::size_t kMaxRecords = 4096;
  // The text is cut back to kKeepBytes (in whole lines) once it grows past kMaxBytes.
  static constexpr std::size_t kMaxBytes = 256 * 1024;
  static constexpr std::size_t kKeepBytes = 128 * 1024;

  // Detached, empty; pattern "%+" with CR LF line ends.
  ImOutputSink();

  // Starts collecting (the text starts empty).
  void Attach();
  // Stops collecting and forgets the text.
  void Detach();
  // Whether a window is attached.
  bool Attached();

  // A copy of the text (the messages so far, formatted); `dropped` takes how many bytes were cut
  // from its front since the sink was made, so a position in the copy can later be told apart
  // from newer text.
  std::string Snapshot(u64* dropped = nullptr);
  // Empties the text.
  void Clear();
  // Drops the text up to `end`: `end` is a position in a snapshot taken with `dropped` bytes
  // already cut; text cut since then counts as dropped already.
  void DropBefore(u64 dropped, std::size_t end);
  // Bytes held now: the formatted text and the text of the messages not formatted yet.
  std::size_t Size();

protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}
  // The window's lines need their own pattern and line ends: a pattern or formatter set on
  // "APP" or on every logger (Core::InitLogging) leaves this sink's as it is.
  void set_pattern_(const std::string&) override {}
  void set_formatter_(std::unique_ptr<spdlog::formatter>) override {}

private:
  // One message as logged.
  struct Record {
    spdlog::log_clock::time_point time;
    spdlog::level::level_enum level = spdlog::level::info;
    std::string name;
    std::string payload;
  };

  // Formats the waiting messages onto the text, in order (mutex held).
  void FormatWaiting();
  // Forgets the text and the waiting messages (mutex held).
  void Forget();
  // Cuts the text back to kKeepBytes in whole lines (at least the newest line stays).
  void Bound();

  bool m_Attached = false;         // a window is attached
  std::string m_Text;              // the formatted messages
  u64 m_Dropped = 0;               // bytes cut from the front since the sink was made
  std::vector<Record> m_Records;   // ring of the messages not formatted yet (sized on first use)
  std::size_t m_First = 0;         // oldest waiting message
  std::size_t m_Waiting = 0;       // messages waiting
  std::size_t m_WaitingBytes = 0;  // their text's bytes
  spdlog::memory_buf_t m_Formatted;  // one formatted message
};

// One level of the table: the tag searched, the icon and the text colour.
struct LogLevelStyle {
  const char* tag;  // "[trace]" .. "[critical]"
  const char* icon; // Font Awesome glyph (UTF-8)
  ImVec4 colour;    // text colour
};

// The five levels in search order.
extern const LogLevelStyle kLogLevels[5];

// One log line as drawn: its level and the text after the level's tag.
struct LogLine {
  const LogLevelStyle* level = nullptr;  // the first tag found
  std::string_view text;                 // after the tag, to the line's end
};

// The lines of `text` to draw, in order, into `lines` (cleared first); returns the position of
// the CR LF after which the text is kept (the last 50 complete lines remain), or 0 when nothing
// is to be dropped.
std::size_t SplitLogLines(std::string_view text, std::vector<LogLine>& lines);
// The level and the text after its tag of one line without its CR LF; level null when the line
// holds no tag.
LogLine ParseLogLine(std::string_view line);

class ImOutput final : public ImWindow {
public:
  // The complete lines kept after a draw.
  static constexpr std::size_t kKeptLines = 50;
  // The banner over the log (nine lines).
  static const char* const kBanner;

  // Title "Output", open at start, closable, flags B; then AttachSink.
  explicit ImOutput(EditorSystem* owner_);
  // Detaches from the sink (which stays in "APP"'s list).
  ~ImOutput() override;

  // The log (DrawLog).
  void Draw() override;
  // Appends the process's sink to "APP" the first time, attaches to it and sets "APP" to trace.
  void AttachSink();
  // The "Clear" button, the banner and the lines in the child "LogTextArea", following the
  // newest line while scrolled to the bottom.
  void DrawLog();
  // Draws the lines of `text` (one copy of the sink's text); returns the position of the CR LF
  // after which the text is kept, or 0 when nothing is to be dropped.
  std::size_t DrawLines(std::string_view text);

  // The process's sink (made on first use; the first AttachSink appends it to "APP").
  static const std::shared_ptr<ImOutputSink>& Sink();
  // Lines drawn by the last DrawLines.
  std::size_t DrawnLines() const { return m_DrawnLines; }

  // Set by "Clear" and by the first trimming; never reset while the program runs.
  static bool bannerHidden;

private:
  const char* m_Banner = kBanner;  // the banner text
  std::vector<LogLine> m_Lines;    // the lines of the last draw (reused)
  std::size_t m_DrawnLines = 0;    // lines drawn by the last DrawLines
};

}  // namespace Quor::Editor
