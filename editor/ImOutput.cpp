// The "Output" window: the sink on "APP", the line split and the drawing.
#include "editor/ImOutput.h"

#include <algorithm>
#include <cstring>

#include <spdlog/pattern_formatter.h>

#include "core/Log.h"
#include "editor/Icons.h"
#include "editor/ItemProbe.h"
#include "editor/Widgets.h"

namespace Quor::Editor {

namespace {

// Messages are ended with, split at and cut after this line end. Bound() carries its length as the
// literals 2 and 3, so a line end of another length needs those changed too.
constexpr std::string_view kLineEnd = "\r\n";
const ImVec4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const ImVec4 kGrey(0.5f, 0.5f, 0.5f, 1.0f);

}  // namespace

// --- The sink --------------------------------------------------------------------------------

ImOutputSink::ImOutputSink()
    : base_sink(std::make_unique<spdlog::pattern_formatter>("%+", spdlog::pattern_time_type::local,
                                                            std::string(kLineEnd))) {}

// Adding the erased bytes to m_Dropped keeps positions from earlier snapshots comparable with the
// text that follows. Waiting messages are not counted, since they never became part of the text.
void ImOutputSink::Forget() {
  m_Dropped += m_Text.size();
  m_Text.clear();
  m_First = 0;
  m_Waiting = 0;
  m_WaitingBytes = 0;
}

void ImOutputSink::Attach() {
  std::lock_guard<std::mutex> lock(mutex_);
  Forget();
  m_Attached = true;
}

// sink_it_ runs under the same mutex, so a message logged meanwhile is either stored before this
// and forgotten here, or finds m_Attached false. The emptied ring gets its size back with the
// first message after the next Attach.
void ImOutputSink::Detach() {
  std::lock_guard<std::mutex> lock(mutex_);
  m_Attached = false;
  Forget();
  m_Text.shrink_to_fit();
  m_Records.clear();
  m_Records.shrink_to_fit();
}

bool ImOutputSink::Attached() {
  std::lock_guard<std::mutex> lock(mutex_);
  return m_Attached;
}

std::string ImOutputSink::Snapshot(u64* dropped) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Must come before m_Dropped is read: formatting can call Bound(), which raises the count, and
  // the count has to match the text returned.
  FormatWaiting();
  if (dropped != nullptr) *dropped = m_Dropped;
  return m_Text;
}

void ImOutputSink::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  Forget();
}

void ImOutputSink::DropBefore(u64 dropped, std::size_t end) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Positions are compared as bytes since the sink was made. For a snapshot with 1000 dropped and
  // end 300 this is 1300; if m_Dropped has reached 1200 meanwhile, only 100 bytes go, and from
  // 1300 on none.
  const u64 absolute = dropped + end;
  if (absolute <= m_Dropped) return;
  const std::size_t count = static_cast<std::size_t>(std::min<u64>(absolute - m_Dropped, m_Text.size()));
  m_Text.erase(0, count);
  m_Dropped += count;
}

std::size_t ImOutputSink::Size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return m_Text.size() + m_WaitingBytes;
}

// spdlog's base_sink calls this with mutex_ already held, so it must not lock it again.
void ImOutputSink::sink_it_(const spdlog::details::log_msg& msg) {
  if (!m_Attached) return;
  if (m_Records.empty()) m_Records.resize(kMaxRecords);
  // The slot behind the newest waiting message, wrapping round: with m_First 4090 and 10 waiting,
  // 4100 % 4096 gives slot 4.
  std::size_t slot = (m_First + m_Waiting) % kMaxRecords;
  if (m_Waiting == kMaxRecords) {
    // Full: the oldest waiting message goes.
    slot = m_First;
    // The overwritten slot becomes the newest, so the start moves on and m_Waiting stays at
    // kMaxRecords. The old payload's size has to be taken off before the new one replaces it.
    m_First = (m_First + 1) % kMaxRecords;
    m_WaitingBytes -= m_Records[slot].payload.size();
  } else {
    ++m_Waiting;
  }
  Record& record = m_Records[slot];
  record.time = msg.time;
  record.level = msg.level;
  record.name.assign(msg.logger_name.data(), msg.logger_name.size());
  record.payload.assign(msg.payload.data(), msg.payload.size());
  m_WaitingBytes += record.payload.size();
}

void ImOutputSink::FormatWaiting() {
  // A slot that once held a very long message gives its memory back.
  constexpr std::size_t kLargeSlot = 64 * 1024;
  for (; m_Waiting > 0; --m_Waiting) {
    Record& record = m_Records[m_First];
    // This msg only views the record's strings, so the record must stay unchanged until format()
    // returns.
    const spdlog::details::log_msg msg(record.time, spdlog::source_loc{}, record.name, record.level, record.payload);
    m_Formatted.clear();
    formatter_->format(msg, m_Formatted);
    m_Text.append(m_Formatted.data(), m_Formatted.size());
    // Checked after every message, not once at the end, so a long backlog cannot pile up far
    // beyond the limit.
    if (m_Text.size() > kMaxBytes) Bound();
    if (record.payload.capacity() > kLargeSlot) std::string().swap(record.payload);
    m_First = (m_First + 1) % kMaxRecords;
  }
  m_First = 0;
  m_WaitingBytes = 0;
}

// Called only with more than kMaxBytes in the text, so size - kKeepBytes cannot wrap below zero.
void ImOutputSink::Bound() {
  const std::size_t size = m_Text.size();
  // The first line that starts at or after the cut keeps at most kKeepBytes.
  const std::size_t cut = size - kKeepBytes;
  std::size_t start = std::string::npos;
  // Starting 2 bytes early also finds a line end directly before the cut. With size 300000 the cut
  // is 168928, and a line end at 168926 lets the text start exactly there.
  const std::size_t end = m_Text.find(kLineEnd.data(), cut >= 2 ? cut - 2 : 0, kLineEnd.size());
  // A line end that closes the text is refused, because cutting after it would leave nothing.
  if (end != std::string::npos && end + 2 < size) start = end + 2;
  if (start == std::string::npos) {
    // The newest line alone is longer than kKeepBytes: it stays whole.
    const std::size_t previous = size >= 3 ? m_Text.rfind(kLineEnd.data(), size - 3, kLineEnd.size()) : std::string::npos;
    // The backward search began at size - 3 to skip the newest line's own CR LF, so previous is
    // the line end before that line. Without one, nothing is cut.
    start = previous == std::string::npos ? 0 : previous + 2;
  }
  m_Text.erase(0, start);
  m_Dropped += start;
}

// --- Lines -----------------------------------------------------------------------------------

const LogLevelStyle kLogLevels[5] = {
    {"[trace]", Icons::QuestionCircle, ImVec4(0.0f, 0.5f, 0.0f, 1.0f)},
    {"[info]", Icons::InfoCircle, ImVec4(1.0f, 1.0f, 1.0f, 1.0f)},
    {"[warning]", Icons::ExclamationCircle, ImVec4(1.0f, 1.0f, 0.0f, 1.0f)},
    {"[error]", Icons::ExclamationTriangle, ImVec4(1.0f, 0.0f, 0.0f, 1.0f)},
    {"[critical]", Icons::Bug, ImVec4(1.0f, 0.0f, 1.0f, 1.0f)},
};

// The table's order decides, not the position in the line: "[error] lost [info] x" is drawn as
// info with the text " x". The result views the caller's characters.
LogLine ParseLogLine(std::string_view line) {
  for (const LogLevelStyle& level : kLogLevels) {
    const std::size_t at = line.find(level.tag);
    if (at == std::string_view::npos) continue;
    return LogLine{&level, line.substr(at + std::strlen(level.tag))};
  }
  return LogLine{};
}

// The entries in lines point into text, so they are valid only as long as its characters are.
std::size_t SplitLogLines(std::string_view text, std::vector<LogLine>& lines) {
  lines.clear();
  std::size_t complete = 0;
  std::size_t start = 0;
  for (std::size_t end = text.find(kLineEnd); end != std::string_view::npos; end = text.find(kLineEnd, start)) {
    ++complete;
    const LogLine line = ParseLogLine(text.substr(start, end - start));
    if (line.level != nullptr) lines.push_back(line);
    start = end + kLineEnd.size();
  }
  if (complete <= ImOutput::kKeptLines) return 0;
  // The (complete - 50)-th line end: the text after it holds the last 50 lines.
  std::size_t end = std::string_view::npos;
  std::size_t from = 0;
  // With 53 complete lines this takes three steps and stops at the third line end, leaving 50
  // lines behind it. Lines without a tag count here as well.
  for (std::size_t n = 0; n < complete - ImOutput::kKeptLines; ++n) {
    end = text.find(kLineEnd, from);
    from = end + kLineEnd.size();
  }
  return end;
}

// --- The window ------------------------------------------------------------------------------

const char* const ImOutput::kBanner =
    "==========================================================\n"
    "     ____    __  __   ____    ____\n"
    "    / __ \\  / / / /  / __ \\  / __ \\\n"
    "   / / / / / / / /  / / / / / /_/ /\n"
    "  / /_/ / / /_/ /  / /_/ / / _, _/\n"
    "  \\___\\_\\ \\____/   \\____/ /_/ |_|\n"
    "\n"
    "      Quor engine - what the application logs\n"
    "==========================================================";

bool ImOutput::bannerHidden = false;

const std::shared_ptr<ImOutputSink>& ImOutput::Sink() {
  static const std::shared_ptr<ImOutputSink> sink = std::make_shared<ImOutputSink>();
  return sink;
}

ImOutput::ImOutput(EditorSystem* owner_) : ImWindow(owner_) {
  SetName("Output");
  open = true;
  closable = true;
  flags = kFlagsB;
  AttachSink();
}

ImOutput::~ImOutput() { Sink()->Detach(); }

void ImOutput::AttachSink() {
  const std::shared_ptr<spdlog::logger>& app = Core::Log::App();
  std::vector<spdlog::sink_ptr>& sinks = app->sinks();
  const spdlog::sink_ptr sink = Sink();
  // Appended once per process, while no other thread logs yet; never taken out again.
  if (std::find(sinks.begin(), sinks.end(), sink) == sinks.end()) sinks.push_back(sink);
  Sink()->Attach();
  // The logger's own level is tested before any sink sees a message, so a higher one would keep
  // trace and debug messages from this sink.
  app->set_level(spdlog::level::trace);
}

void ImOutput::Draw() { DrawLog(); }

void ImOutput::DrawLog() {
  ImGui::SameLine();
  const bool clear = ImGui::Button("Clear");
  ItemProbe::Record("Clear");
  if (clear) {
    // Done before the snapshot below, so the cleared lines are already gone in this frame.
    Sink()->Clear();
    bannerHidden = true;
  }

  ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(50, 50, 50, 130));
  ImGui::BeginChild("LogTextArea", ImVec2(0.0f, 0.0f), false, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));

  if (!bannerHidden) {
    ImGui::PushStyleColor(ImGuiCol_Text, kWhite);
    ImGui::TextUnformatted(m_Banner);
    ImGui::PopStyleColor();
    ColoredSeparator(kWhite, 5.0f);
  }

  u64 dropped = 0;
  const std::string text = Sink()->Snapshot(&dropped);
  const std::size_t keepAfter = DrawLines(text);
  if (keepAfter != 0) {
    bannerHidden = true;
    // keepAfter is where the CR LF starts, so its length is added to drop it too. Messages logged
    // since the snapshot lie behind that position and stay.
    Sink()->DropBefore(dropped, keepAfter + kLineEnd.size());
  }

  ImGui::PopStyleVar();
  // Scrolls only if the view is already at the bottom, so a user reading older lines is not pulled
  // away. It has to run before EndChild to act on the child.
  if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

std::size_t ImOutput::DrawLines(std::string_view text) {
  const std::size_t keepAfter = SplitLogLines(text, m_Lines);
  std::string shown;
  for (const LogLine& line : m_Lines) {
    shown.assign(line.level->icon);
    shown.append(line.text.data(), line.text.size());
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, line.level->colour);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
    ColoredSeparator(kGrey, 5.0f);
  }
  // Kept as a number because the views in m_Lines outlive the text they point into.
  m_DrawnLines = m_Lines.size();
  return keepAfter;
}

}  // namespace Quor::Editor
