// Shared main of every test executable: registers the core reflection (registrations are
// explicit calls, not static initialisers) and keeps the loggers quiet unless QUOR_TEST_LOG is set.
#include <cstdlib>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "core/Reflection.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  Core::RegisterCoreReflection();
  if (std::getenv("QUOR_TEST_LOG") == nullptr) Core::Log::SetEnabled(false);
  return RUN_ALL_TESTS();
}
