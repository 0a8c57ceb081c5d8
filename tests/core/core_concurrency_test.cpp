// InitCore with seven workers, as on a machine with eight hardware threads: the start-up lines
// word for word and in order, then each worker's termination line exactly once after Stop.
#include "core/Core.h"

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace {

TEST(InitCoreConcurrency, SevenWorkersAreAnnouncedInOrderAndEachEndsOnce) {
  Support::LogCapture capture("");  // InitLogging gives the capture its pattern
  Core::Scheduler scheduler(7);
  Core::InitCore(scheduler);
  EXPECT_EQ(scheduler.ThreadCount(), 7u);
  const std::vector<std::string> started = capture.Lines();

  std::vector<std::string> expected = {"APP: Logger Initialized!", "CORE: Initializing Core...",
                                       "CORE: Initializing 7 worker threads!"};
  for (int i = 1; i <= 7; ++i) expected.push_back("CORE: Initializing worker thread " + std::to_string(i) + "...");
  expected.push_back("CORE: Core Initialized!");

  const std::regex shape(R"(^\[\d\d:\d\d:\d\d\] ((CORE|APP): .*)$)");
  std::vector<std::string> messages;
  for (const std::string& line : started) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    messages.push_back(m[1].str());
  }
  EXPECT_EQ(messages, expected);

  scheduler.Stop();
  EXPECT_EQ(scheduler.ThreadCount(), 0u);
  const std::vector<std::string> all = capture.Lines();
  ASSERT_EQ(all.size(), started.size() + 7);
  for (int i = 1; i <= 7; ++i) {
    const std::string line = "CORE: Thread " + std::to_string(i) + " woke up to terminate itself.";
    int count = 0;
    for (std::size_t j = started.size(); j < all.size(); ++j) {
      std::smatch m;
      if (std::regex_match(all[j], m, shape) && m[1].str() == line) ++count;
    }
    EXPECT_EQ(count, 1) << line;
  }
}

}  // namespace
