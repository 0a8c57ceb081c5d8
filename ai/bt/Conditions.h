// Conditions on blackboard variables and the two decorators that test them before they run
// their child: ConditionalNode (runs it once when the condition holds) and ConditionalLoopNode
// (runs it again and again while the condition holds, up to a limit).
//
// A condition is three parts separated by single spaces: a variable, an operator and a value,
// as in 'hp >= 10'. Spaces are the only separators: 'hp>10' is one part (a variable named
// hp>10), two spaces in a row give an empty part, and text after the third part is ignored, so a
// value holds no space. The value is converted by the variable's type and compared with it:
//   bool    "true" or "1" is true, any other text false; false orders before true
//   char    the value's first character (0 when empty); compared as unsigned bytes
//   int     the decimal number at the start of the value (leading white space skipped, the rest
//           ignored); no number, or one beyond the int range: false with a warning
//   float   the same for a floating-point number; every comparison with NaN is false but "!="
//   string  the value as it is; "==" and "!=" only
// Operators "==", "!=", "<", "<=", ">", ">=", matched in full and case-sensitively. Warnings go
// to "APP": `Variable "{0}" cannot be found`, `No such operator "<op>"` and, for strings,
// `No such operator "<op>" for strings`. A variable holding no value or another type is false
// without a word.
//
// The nodes hold their blackboard by a weak reference: it lives in a resource that can be
// deleted while trees still hold the nodes. A blackboard that is gone makes every condition
// false, with a warning. (An evaluation reads it through a plain pointer, BlackboardView: it
// runs no code that could delete the blackboard meanwhile.)
//
// Reflected names: "AI_ConditionalNode", "AI_ConditionalLoopNode", each with a constructor taking
// the blackboard and the property "condition". File key after the base keys: "condition".
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "ai/bt/BTNode.h"

namespace Quor::AI {

class Blackboard;

// A condition split into its three parts.
struct ConditionParts {
  std::string variable;  // the variable's name
  std::string op;        // the operator
  std::string value;     // the value to compare with
};

// Splits `text` at single spaces into the three parts; parts the text does not reach are empty.
void SplitCondition(std::string_view text, ConditionParts& parts);

// Whether the condition `parts` holds on `blackboard` (null: a blackboard that is gone, false
// with a warning). Logs the warnings of the file note.
bool EvaluateCondition(const Blackboard* blackboard, const ConditionParts& parts);

// What a conditional node's blackboard reference names, kept as a plain pointer so an entry
// need not lock the reference: the pointer is taken again whenever the reference was set to
// another blackboard, and a blackboard that is gone reads as null. Not part of the node's state.
class BlackboardView {
public:
  // The blackboard `board` names now, or null when it is gone.
  const Blackboard* Get(const std::weak_ptr<Blackboard>& board) {
    if (board.owner_before(m_Seen) || m_Seen.owner_before(board)) Take(board);
    return board.expired() ? nullptr : m_Board;
  }

private:
  // Takes the pointer `board` names.
  void Take(const std::weak_ptr<Blackboard>& board);

  std::weak_ptr<Blackboard> m_Seen;  // the reference the pointer was taken from
  const Blackboard* m_Board = nullptr;
};

// Runs its child once when the condition holds at entry and passes its result on; otherwise
// ascends with FAILURE at once and stays IDLE. Without a child: IDLE, next unchanged.
class ConditionalNode final : public IDecorator {
public:
  std::weak_ptr<Blackboard> blackboard;  // the variables the condition reads
  ConditionParts parts;                  // the condition, split at each entry
  std::string condition;                 // the condition text

  // A node reading `board`.
  explicit ConditionalNode(std::weak_ptr<Blackboard> board);
  int Decide(int lastStatus, BTMove& move, u64 entity, f32 dt) override;
  bool Decides() const override { return true; }
  // Whether the condition as split into `parts` holds on the blackboard now (with its warnings).
  bool Holds() { return EvaluateCondition(m_Board.Get(blackboard), parts); }
  // A new node on the same blackboard with an empty condition.
  std::shared_ptr<IBTNode> CloneNew() const override;
  std::shared_ptr<IBTNode> CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const override;
  // Base keys, then "condition".
  void WriteJson(Core::JsonArchive& archive) const override;
  // Base keys, then "condition" (absent: empty).
  void ReadJson(Core::JsonArchive& archive, const rapidjson::Value& object) override;

private:
  BlackboardView m_Board;  // `blackboard` as a plain pointer

  RTTR_ENABLE(IDecorator)
};

// Runs its child while the condition holds, at most `limit` times per entry: SUCCESS when the
// condition no longer holds after a successful run; FAILURE when the condition does not hold at
// entry, when the child fails and when the limit is reached. A limit of 0 fails every entry
// without evaluating the condition. The condition is tested at entry and after every successful
// run; every further run starts within the same step. Without a child: IDLE, next unchanged.
class ConditionalLoopNode final : public IDecorator {
public:
  // Runs per entry unless code sets another limit (neither reflected nor stored in files).
  static constexpr u16 kDefaultLimit = 65535;

  std::weak_ptr<Blackboard> blackboard;  // the variables the condition reads
  ConditionParts parts;                  // the condition, split at each entry
  u16 runCounter = 0;                    // child runs started since entry
  std::string condition;                 // the condition text
  u16 limit = kDefaultLimit;             // the most child runs per entry

  // A node reading `board`.
  explicit ConditionalLoopNode(std::weak_ptr<Blackboard> board);
  int Decide(int lastStatus, BTMove& move, u64 entity, f32 dt) override;
  bool Decides() const override { return true; }
  // Whether the condition as split into `parts` holds on the blackboard now (with its warnings).
  bool Holds() { return EvaluateCondition(m_Board.Get(blackboard), parts); }
  // A new node on the same blackboard with an empty condition and the default limit.
  std::shared_ptr<IBTNode> CloneNew() const override;
  std::shared_ptr<IBTNode> CloneNewIn(const std::shared_ptr<BTNodeArena>& arena) const override;
  // Base keys, then "condition".
  void WriteJson(Core::JsonArchive& archive) const override;
  // Base keys, then "condition" (absent: empty).
  void ReadJson(Core::JsonArchive& archive, const rapidjson::Value& object) override;

private:
  BlackboardView m_Board;  // `blackboard` as a plain pointer

  RTTR_ENABLE(IDecorator)
};

}  // namespace Quor::AI
