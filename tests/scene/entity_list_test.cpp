// The sub-scenes' entity list against a plain vector doing the same: appends with duplicates,
// removals of the first occurrence (the rest keeping their order) across many squeezes of the
// emptied slots, membership, the last id, and id 0, which is never listed.
#include "scene/EntityList.h"

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The vector form of every operation: what the list must equal.
struct Model {
  std::vector<u64> ids;
  void Add(u64 id) { ids.push_back(id); }
  bool Remove(u64 id) {
    const auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end()) return false;
    ids.erase(it);
    return true;
  }
};

TEST(EntityListTest, FollowsAVectorThroughRandomAppendsAndRemovals) {
  std::mt19937_64 random(7);
  EntityList list;
  Model model;
  for (int step = 0; step < 20000; ++step) {
    const u64 id = 1 + random() % 300;  // few enough ids to list some twice
    if (random() % 3 != 0) {
      list.push_back(id);
      model.Add(id);
    } else {
      ASSERT_EQ(list.Remove(id), model.Remove(id)) << "step " << step;
    }
    if (step % 97 == 0) {
      ASSERT_EQ(list, model.ids) << "step " << step;
      ASSERT_EQ(list.size(), model.ids.size());
      if (!model.ids.empty()) {
        ASSERT_EQ(list.back(), model.ids.back());
      }
      ASSERT_EQ(list.Contains(id), std::count(model.ids.begin(), model.ids.end(), id) > 0);
    }
  }
  // Emptied to the last id, through many squeezes.
  while (!model.ids.empty()) {
    const u64 id = model.ids[random() % model.ids.size()];
    ASSERT_TRUE(list.Remove(id));
    model.Remove(id);
    ASSERT_EQ(list.size(), model.ids.size());
  }
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.begin(), list.end());
}

TEST(EntityListTest, RemovingTakesTheFirstOccurrenceAndKeepsTheOrder) {
  EntityList list = {4, 5, 4, 6, 4};
  EXPECT_TRUE(list.Remove(4));
  EXPECT_EQ(list, (std::vector<u64>{5, 4, 6, 4}));
  EXPECT_TRUE(list.Remove(4));
  EXPECT_EQ(list, (std::vector<u64>{5, 6, 4}));
  EXPECT_TRUE(list.Contains(4));
  EXPECT_TRUE(list.Remove(4));
  EXPECT_FALSE(list.Contains(4));
  EXPECT_FALSE(list.Remove(4));
  EXPECT_EQ(list, (std::vector<u64>{5, 6}));
  list.push_back(4);
  EXPECT_EQ(list.back(), 4u);
  EXPECT_EQ(list.ToVector(), (std::vector<u64>{5, 6, 4}));
}

TEST(EntityListTest, IdZeroIsNeverListed) {
  EntityList list = {0, 3, 0};
  list.push_back(0);
  EXPECT_EQ(list, std::vector<u64>{3});
  EXPECT_FALSE(list.Contains(0));
  EXPECT_FALSE(list.Remove(0));
}

}  // namespace

TEST(EntityListTest, SwapFirstExchangesTwoSingleIdsAndEveryChangeCounts) {
  EntityList list{1, 2, 3, 2};
  const u64 start = list.Version();
  EXPECT_TRUE(list.SwapFirst(1, 3));
  EXPECT_EQ(list, (std::vector<u64>{3, 2, 1, 2}));
  EXPECT_FALSE(list.SwapFirst(1, 2)) << "2 is listed twice";
  EXPECT_FALSE(list.SwapFirst(1, 9));
  EXPECT_FALSE(list.SwapFirst(3, 3));
  EXPECT_EQ(list, (std::vector<u64>{3, 2, 1, 2}));
  EXPECT_TRUE(list.Remove(3));
  EXPECT_TRUE(list.Remove(1)) << "the swapped places are kept by the index";
  EXPECT_EQ(list, (std::vector<u64>{2, 2}));
  EXPECT_EQ(list.Version(), start + 3) << "a swap and two removals; refused swaps change nothing";
}
