// The real system GUID source: version and variant bits like a Windows GUID, a new value every
// call across refills of the thread's pool, and a forked process that never hands out the
// values its parent's pool still holds.
#include "platform/SystemGuid.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string Bytes(const Platform::SystemGuid& g) {
  std::string s(16, '\0');
  std::memcpy(&s[0], &g.data1, 4);
  std::memcpy(&s[4], &g.data2, 2);
  std::memcpy(&s[6], &g.data3, 2);
  std::memcpy(&s[8], g.data4, 8);
  return s;
}

TEST(SystemGuidSource, EveryCallGivesNewVersionFourBytesAcrossPoolRefills) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {  // many refills of a pool of 64
    Platform::SystemGuid g;
    ASSERT_TRUE(Platform::GenerateSystemGuid(g));
    EXPECT_EQ(g.data3 >> 12, 4) << "version 4";
    EXPECT_EQ(g.data4[0] & 0xC0, 0x80) << "variant 1";
    EXPECT_TRUE(seen.insert(Bytes(g)).second) << "call " << i;
  }
}

TEST(SystemGuidSource, AForkedProcessDoesNotRepeatItsParentsPool) {
  Platform::SystemGuid first;
  ASSERT_TRUE(Platform::GenerateSystemGuid(first));  // the pool now holds 63 unused GUIDs
  int pipe_[2];
  ASSERT_EQ(pipe(pipe_), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Platform::SystemGuid g;
    const bool made = Platform::GenerateSystemGuid(g);
    const std::string bytes = made ? Bytes(g) : std::string(16, '\0');
    const ssize_t written = write(pipe_[1], bytes.data(), bytes.size());
    _exit(written == 16 ? 0 : 1);
  }
  close(pipe_[1]);
  Platform::SystemGuid parent;
  ASSERT_TRUE(Platform::GenerateSystemGuid(parent));
  std::string fromChild(16, '\0');
  EXPECT_EQ(read(pipe_[0], &fromChild[0], 16), 16);
  close(pipe_[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(fromChild, Bytes(parent)) << "the child took the parent's next GUID";
  EXPECT_NE(fromChild, std::string(16, '\0'));
}

}  // namespace
