// The undo ring on its own, with a command that logs its calls: the 20-step cap, the redo side
// dropped by a post, the release of dropped commands, the calls Undo and Redo make, the save
// point across branches, and the snapshot put back.
#include "editor/CommandHistory.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using Quor::Editor::CommandHistory;
using Quor::Editor::ICommand;

namespace {

// Each call is logged before its result is returned, so a command built with works_ false still
// shows up in the log. The log pointer is borrowed from the fixture.
class LoggingCommand final : public ICommand {
public:
  LoggingCommand(std::string name_, std::vector<std::string>* log_, bool works_ = true)
      : name(std::move(name_)), log(log_), works(works_) {}
  bool Execute() override {
    log->push_back("do " + name);
    return works;
  }
  bool Undo() override {
    log->push_back("undo " + name);
    return works;
  }
  std::string name;
  std::vector<std::string>* log;
  bool works;
};

class CommandHistoryTest : public ::testing::Test {
protected:
  // The caller gets the only reference. A use_count of 1 later therefore means that the history
  // has let go, and 2 that one slot still holds the command.
  std::shared_ptr<LoggingCommand> Make(const std::string& name, bool works = true) {
    return std::make_shared<LoggingCommand>(name, &log, works);
  }
  // Undoes until nothing is left; the number of steps taken.
  int UndoAll() {
    int steps = 0;
    while (history.Undo()) ++steps;
    return steps;
  }
  CommandHistory history;
  // Declared after history and so destroyed before it: a command's destructor must not write to
  // the log.
  std::vector<std::string> log;
};

TEST_F(CommandHistoryTest, TwentyOnePostsLeaveTwentyUndosAndTheFirstIsNeverUndone) {
  for (int i = 1; i <= 21; ++i) EXPECT_TRUE(history.Record(Make("c" + std::to_string(i))));
  EXPECT_EQ(history.UndoCount(), 20u);
  // Drops the 21 "do" lines, so that front and back below are the first and the last undo.
  log.clear();
  EXPECT_EQ(UndoAll(), 20);
  EXPECT_EQ(log.front(), "undo c21");
  EXPECT_EQ(log.back(), "undo c2");
  log.clear();
  EXPECT_FALSE(history.Undo()) << "the 21st undo is ignored";
  EXPECT_TRUE(log.empty());
}

TEST_F(CommandHistoryTest, APostAfterUndosDropsTheRedoSideAndReleasesTheOverwrittenSlotOnly) {
  auto a = Make("A");
  auto b = Make("B");
  auto c = Make("C");
  auto d = Make("D");
  history.Record(a);
  history.Record(b);
  history.Record(c);
  // Two undos step back over C and B, which leaves only A done. D is then recorded in the second
  // slot, where B was, while the third slot still holds C.
  history.Undo();
  history.Undo();
  history.Record(d);
  EXPECT_EQ(b.use_count(), 1) << "D took B's slot, so B is released";
  EXPECT_EQ(c.use_count(), 2) << "C stays alive in its slot until it is overwritten";
  log.clear();
  EXPECT_FALSE(history.Redo());
  EXPECT_TRUE(log.empty()) << "nothing can be redone after the post";
  EXPECT_EQ(UndoAll(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"undo D", "undo A"}));
}

TEST_F(CommandHistoryTest, UndoAndRedoAtTheEndsCallNothingAndRedoRunsTheCommandAgain) {
  EXPECT_FALSE(history.Undo());
  EXPECT_FALSE(history.Redo());
  history.Record(Make("A"));
  EXPECT_FALSE(history.Redo()) << "redo at the newest command";
  history.Undo();
  EXPECT_TRUE(history.Redo());
  // Six calls were made after the start, but only three reached the command: the undo and redo on
  // the empty history and the redo at the newest step log nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"do A", "undo A", "do A"}));
}

TEST_F(CommandHistoryTest, AFailedExecuteStillTakesAStep) {
  // Record passes on the result of Execute, but the step is counted even when that result is
  // false.
  EXPECT_FALSE(history.Record(Make("broken", false)));
  EXPECT_EQ(history.UndoCount(), 1u);
  EXPECT_FALSE(history.Record(nullptr));
  EXPECT_EQ(history.UndoCount(), 1u) << "a null command records nothing";
}

TEST_F(CommandHistoryTest, TheSavePointIsOneStateAndABranchNeverReachesItAgain) {
  // A history with nothing recorded counts as saved.
  EXPECT_TRUE(history.AtSavePoint());
  history.Record(Make("A"));
  history.MarkSaved();
  history.Record(Make("B"));
  EXPECT_FALSE(history.AtSavePoint());
  history.Undo();
  EXPECT_TRUE(history.AtSavePoint()) << "undoing back to the save point is clean";
  history.Undo();
  EXPECT_FALSE(history.AtSavePoint());
  history.Redo();
  EXPECT_TRUE(history.AtSavePoint());
  // Undo A and record C instead: the saved state (A done) is on a branch that is gone.
  history.Undo();
  // C becomes step 1, the same depth at which A was saved. Comparing depths alone would take C for
  // the saved state, so a post that drops the saved step must also make the save point
  // unreachable.
  history.Record(Make("C"));
  EXPECT_FALSE(history.AtSavePoint());
  history.Undo();
  EXPECT_FALSE(history.AtSavePoint()) << "the state before C is not the saved one either";
}

TEST_F(CommandHistoryTest, ARestoredSnapshotDropsWhatWasRecordedSince) {
  history.Record(Make("edit"));
  // Taken with "edit" done. Both steps are undone before the restore, so the snapshot has to bring
  // back the position as well as the commands: "edit" counts as done again and can be undone after
  // "later".
  const CommandHistory::Snapshot snapshot = history.Take();
  auto play = Make("play");
  history.Record(play);
  history.Undo();
  history.Undo();
  history.Restore(snapshot);
  EXPECT_EQ(play.use_count(), 1) << "the history holds the play command no more";
  history.Record(Make("later"));
  log.clear();
  EXPECT_EQ(UndoAll(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"undo later", "undo edit"}));
}

}  // namespace
