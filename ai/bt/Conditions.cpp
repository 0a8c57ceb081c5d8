// Condition splitting and evaluation, and the ticks of the two conditional decorators (their
// steps are in ai/bt/BTSteps.h).
//
// Evaluation runs at every entry of a conditional node and after every run of a loop's child,
// so it allocates nothing: the split reuses the parts' storage, and numbers are read with
// std::from_chars (no locale, no exceptions) rather than streams or std::stoi.
#include "ai/bt/Conditions.h"

#include <charconv>
#include <utility>

#include "ai/bt/BTJson.h"
#include "ai/bt/BTNodeArena.h"
#include "ai/bt/BTSteps.h"
#include "ai/bt/Blackboard.h"
#include "core/Log.h"

namespace Quor::AI {

namespace {

enum class CompareOp { EQ, NE, LT, LE, GT, GE, NONE };

CompareOp ParseOp(std::string_view op) {
  if (op.size() == 1) {
    if (op[0] == '<') return CompareOp::LT;
    if (op[0] == '>') return CompareOp::GT;
  } else if (op.size() == 2 && op[1] == '=') {
    switch (op[0]) {
      case '=': return CompareOp::EQ;
      case '!': return CompareOp::NE;
      case '<': return CompareOp::LE;
      case '>': return CompareOp::GE;
      default: break;
    }
  }
  return CompareOp::NONE;
}

template <class T>
bool Compare(CompareOp op, const T& a, const T& b) {
  switch (op) {
    case CompareOp::EQ: return a == b;
    case CompareOp::NE: return a != b;
    case CompareOp::LT: return a < b;
    case CompareOp::LE: return a <= b;
    case CompareOp::GT: return a > b;
    case CompareOp::GE: return a >= b;
    default: return false;
  }
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads the number at the start of `text` as strtol and strtof do (leading white space and one
// '+' skipped, the rest ignored). Logs and returns false when there is none or it does not fit.
template <class T>
bool ReadNumber(const ConditionParts& parts, const char* typeName, T& out) {
  std::string_view text = parts.value;
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  if (i + 1 < text.size() && text[i] == '+' && text[i + 1] != '-') ++i;
  const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), out);
  (void)end;
  if (error == std::errc()) return true;
  if (error == std::errc::result_out_of_range) {
    Core::Log::App()->warn("Condition on \"{0}\": \"{1}\" is out of the {2} range; the condition is false",
                           parts.variable, parts.value, typeName);
  } else {
    Core::Log::App()->warn("Condition on \"{0}\": \"{1}\" is no {2} number; the condition is false",
                           parts.variable, parts.value, typeName);
  }
  return false;
}

}  // namespace

void BlackboardView::Take(const std::weak_ptr<Blackboard>& board) {
  m_Seen = board;
  m_Board = board.lock().get();
}

void SplitCondition(std::string_view text, ConditionParts& parts) {
  // A node splits the same text at every entry, so each piece is compared with what its part
  // already holds while it is scanned, and copied only when it differs.
  std::string* const out[] = {&parts.variable, &parts.op, &parts.value};
  const char* cur = text.data();
  const char* const end = cur + text.size();
  bool more = true;  // the text reaches this part
  for (std::string* part : out) {
    if (!more) {
      part->clear();
      continue;
    }
    const char* const start = cur;
    const char* old = part->data();
    const char* const oldEnd = old + part->size();
    bool same = true;
    for (; cur != end && *cur != ' '; ++cur) {
      if (same && old != oldEnd && *old == *cur) {
        ++old;
      } else {
        same = false;
      }
    }
    if (!same || old != oldEnd) part->assign(start, static_cast<std::size_t>(cur - start));
    more = cur != end;
    if (more) ++cur;
  }
}

bool EvaluateCondition(const Blackboard* blackboard, const ConditionParts& parts) {
  if (blackboard == nullptr) {
    Core::Log::App()->warn("Variable \"{0}\" cannot be read: the blackboard is gone", parts.variable);
    return false;
  }
  const BlackboardKey* key = blackboard->Find(parts.variable);
  if (key == nullptr) {
    Core::Log::App()->warn("Variable \"{0}\" cannot be found", parts.variable);
    return false;
  }
  const u8 code = BlackboardTypeTag(key->value);
  if (code == BB_NONE) return false;
  const CompareOp op = ParseOp(parts.op);
  if (code == BB_STRING) {
    if (op != CompareOp::EQ && op != CompareOp::NE) {
      Core::Log::App()->warn("No such operator \"{0}\" for strings", parts.op);
      return false;
    }
    return Compare(op, *std::any_cast<std::string>(&key->value), parts.value);
  }
  if (op == CompareOp::NONE) {
    Core::Log::App()->warn("No such operator \"{0}\"", parts.op);
    return false;
  }
  switch (code) {
    case BB_BOOL: {
      const bool value = parts.value == "true" || parts.value == "1";
      return Compare(op, *std::any_cast<bool>(&key->value), value);
    }
    case BB_CHAR: {
      const u8 value = parts.value.empty() ? 0 : static_cast<u8>(parts.value[0]);
      return Compare(op, static_cast<u8>(*std::any_cast<char>(&key->value)), value);
    }
    case BB_INT: {
      int value = 0;
      return ReadNumber(parts, "int", value) && Compare(op, *std::any_cast<int>(&key->value), value);
    }
    case BB_FLOAT: {
      float value = 0.0f;
      return ReadNumber(parts, "float", value) && Compare(op, *std::any_cast<float>(&key->value), value);
    }
    default: return false;
  }
}

// --- ConditionalNode ---

ConditionalNode::ConditionalNode(std::weak_ptr<Blackboard> board)
    : IDecorator("Conditional"), blackboard(std::move(board)) {}

int ConditionalNode::Decide(int lastStatus, BTMove& move, u64 /*entity*/, f32 /*dt*/) {
  return Steps::Conditional(*this, lastStatus, move);
}

std::shared_ptr<IBTNode> ConditionalNode::CloneNew() const { return std::make_shared<ConditionalNode>(blackboard); }

std::shared_ptr<IBTNode> ConditionalNode::CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const {
  return BTNodeArena::Make<ConditionalNode>(arena, blackboard);
}

void ConditionalNode::WriteJson(Core::JsonArchive& archive) const {
  IBTNode::WriteJson(archive);
  archive.GetWriter().Key("condition");
  archive.GetWriter().String(condition.data(), static_cast<rapidjson::SizeType>(condition.size()));
}

void ConditionalNode::ReadJson(Core::JsonArchive& archive, const rapidjson::Value& object) {
  IBTNode::ReadJson(archive, object);
  condition = BTJson::ReadString(object, "condition", std::string(), Describe());
}

// --- ConditionalLoopNode ---

ConditionalLoopNode::ConditionalLoopNode(std::weak_ptr<Blackboard> board)
    : IDecorator("ConditionalLoop"), blackboard(std::move(board)) {}

int ConditionalLoopNode::Decide(int lastStatus, BTMove& move, u64 /*entity*/, f32 /*dt*/) {
  return Steps::ConditionalLoop(*this, lastStatus, move);
}

std::shared_ptr<IBTNode> ConditionalLoopNode::CloneNew() const {
  return std::make_shared<ConditionalLoopNode>(blackboard);
}

std::shared_ptr<IBTNode> ConditionalLoopNode::CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const {
  return BTNodeArena::Make<ConditionalLoopNode>(arena, blackboard);
}

void ConditionalLoopNode::WriteJson(Core::JsonArchive& archive) const {
  IBTNode::WriteJson(archive);
  archive.GetWriter().Key("condition");
  archive.GetWriter().String(condition.data(), static_cast<rapidjson::SizeType>(condition.size()));
}

void ConditionalLoopNode::ReadJson(Core::JsonArchive& archive, const rapidjson::Value& object) {
  IBTNode::ReadJson(archive, object);
  condition = BTJson::ReadString(object, "condition", std::string(), Describe());
}

}  // namespace Quor::AI
