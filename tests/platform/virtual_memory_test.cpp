// Reserve, commit and release: reserved pages have no access, committed pages read zero and
// take writes, a released region is gone.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/VirtualMemory.h"

namespace VM = Platform::VirtualMemory;

TEST(VirtualMemory, ReservedPagesHaveNoAccessUntilCommitted) {
  // The offsets below are multiples of kPageSize, so they fall on page borders only if it equals
  // the system's page size.
  EXPECT_EQ(VM::SystemPageSize(), VM::kPageSize);
  const std::size_t bytes = 16 * VM::kPageSize;
  auto* base = static_cast<unsigned char*>(VM::Reserve(bytes));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(base) % VM::kPageSize, 0u);
  EXPECT_FALSE(VM::IsCommitted(base));

  // Commits page 2 alone, so that pages 1 and 3 show whether a commit spills over to its
  // neighbours.
  ASSERT_TRUE(VM::Commit(base + 2 * VM::kPageSize, VM::kPageSize));
  EXPECT_FALSE(VM::IsCommitted(base + VM::kPageSize));
  EXPECT_TRUE(VM::IsCommitted(base + 2 * VM::kPageSize));
  EXPECT_FALSE(VM::IsCommitted(base + 3 * VM::kPageSize));
  unsigned char* page = base + 2 * VM::kPageSize;
  for (std::size_t i = 0; i < VM::kPageSize; ++i)
    ASSERT_EQ(page[i], 0) << "committed pages read zero";
  // Marks the first and last byte of the page, so a second commit that cleared any end of it would
  // show.
  page[0] = 1;
  page[VM::kPageSize - 1] = 2;
  ASSERT_TRUE(VM::Commit(page, VM::kPageSize)) << "committing again keeps the contents";
  EXPECT_EQ(page[0], 1);
  EXPECT_EQ(page[VM::kPageSize - 1], 2);

  ASSERT_TRUE(VM::Release(base, bytes));
  // Asks about the address instead of reading it, because touching a released page would fault.
  EXPECT_FALSE(VM::IsCommitted(page));
}

TEST(VirtualMemory, RefusesWhatItCannotDo) {
  EXPECT_EQ(VM::Reserve(0), nullptr);
  auto* base = static_cast<unsigned char*>(VM::Reserve(VM::kPageSize));
  ASSERT_NE(base, nullptr);
  EXPECT_FALSE(VM::Commit(base + 1, 16)) << "commits start on a page";
  EXPECT_FALSE(VM::Commit(nullptr, VM::kPageSize));
  EXPECT_FALSE(VM::Release(nullptr, VM::kPageSize));
  // The refused calls must leave the reservation intact, so releasing it still succeeds.
  EXPECT_TRUE(VM::Release(base, VM::kPageSize));
}
