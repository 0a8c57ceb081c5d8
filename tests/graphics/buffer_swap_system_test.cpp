// The buffer-swap system: the window is taken from the engine window's handle slot at Init (not
// at construction), every Update swaps it once, and without a window nothing is swapped.
#include "graphics/BufferSwapSystem.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<SDL_Window*> g_Swapped;  // the windows swapped, in order

void CountSwap(SDL_Window* window) { g_Swapped.push_back(window); }

// Stand-ins for windows: only their addresses are used.
SDL_Window* FakeWindow(int& storage) { return reinterpret_cast<SDL_Window*>(&storage); }

class BufferSwapSystemTest : public ::testing::Test {
protected:
  void SetUp() override { g_Swapped.clear(); }
};

TEST_F(BufferSwapSystemTest, SwapsTheWindowTheSlotHeldAtInitOncePerUpdate) {
  int first = 0;
  int second = 0;
  SDL_Window* slot = nullptr;  // the window is made after the system list is built
  Quor::BufferSwapSystem system(&slot, &CountSwap);
  slot = FakeWindow(first);
  system.Init();
  EXPECT_EQ(system.Window(), FakeWindow(first));

  system.Update();
  system.Update();
  slot = FakeWindow(second);  // a later change of the slot is not followed
  system.Update();
  EXPECT_EQ(g_Swapped, (std::vector<SDL_Window*>{FakeWindow(first), FakeWindow(first), FakeWindow(first)}));
  system.Shutdown();
  EXPECT_EQ(g_Swapped.size(), 3u) << "shutting down swaps nothing";
}

TEST_F(BufferSwapSystemTest, WithoutAWindowNothingIsSwapped) {
  SDL_Window* empty = nullptr;
  for (SDL_Window** slot : {static_cast<SDL_Window**>(nullptr), &empty}) {
    Quor::BufferSwapSystem system(slot, &CountSwap);
    system.Update();  // before Init
    system.Init();
    system.Update();
    EXPECT_EQ(system.Window(), nullptr);
  }
  EXPECT_TRUE(g_Swapped.empty());
}

}  // namespace
