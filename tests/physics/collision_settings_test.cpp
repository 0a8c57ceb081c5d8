// The collision matrix: pairs stored once under the smaller layer, set and cleared, a layer
// cleared, masks over the project's defined layers, layers of 16 and more left out of filtering,
// and its part of "Collision.ini" written and read.
#include "physics/CollisionSettings.h"

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "../core/support/LogCapture.h"
#include "core/JsonArchive.h"

namespace {

using Physics::CollisionMatrix;
using Pairs = std::map<u8, std::set<u8>>;

TEST(CollisionMatrixTest, PairsAreSetClearedAndLookedUpInEitherOrder) {
  struct Case {
    const char* name;
    Pairs before;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(CollisionMatrix&);
    Pairs after;
  };
  // Pairs missing from the matrix collide, so switching a pair on means erasing it. An emptied key
  // has to go too: {2: {}} would not equal the expected empty map. ClearLayer(4) has to look in
  // both places, dropping key 4 with its 7 and taking 4 out of key 1's set.
  const Case cases[] = {
      {"(5, 2) off is stored under 2", {}, [](CollisionMatrix& m) { m.SetCollision(5, 2, false); }, {{2, {5}}}},
      {"(2, 5) on erases the emptied key", {{2, {5}}}, [](CollisionMatrix& m) { m.SetCollision(2, 5, true); }, {}},
      {"(2, 5) on keeps the key's other layers", {{2, {5, 7}}}, [](CollisionMatrix& m) { m.SetCollision(5, 2, true); },
       {{2, {7}}}},
      {"(3, 3) off: a layer against itself", {}, [](CollisionMatrix& m) { m.SetCollision(3, 3, false); }, {{3, {3}}}},
      {"on for a pair already colliding", {{1, {2}}}, [](CollisionMatrix& m) { m.SetCollision(4, 9, true); }, {{1, {2}}}},
      {"off twice", {{1, {2}}}, [](CollisionMatrix& m) { m.SetCollision(2, 1, false); }, {{1, {2}}}},
      {"ClearLayer(4) leaves only (1, 2)", {{1, {2, 4}}, {4, {4, 7}}},
       [](CollisionMatrix& m) { m.ClearLayer(4); }, {{1, {2}}}},
      {"ClearLayer of a layer in no pair", {{1, {2}}}, [](CollisionMatrix& m) { m.ClearLayer(9); }, {{1, {2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CollisionMatrix m;
    // The starting pairs are put in directly, so a row does not depend on SetCollision for its
    // setup.
    m.Matrix = c.before;
    c.change(m);
    EXPECT_EQ(m.Matrix, c.after);
  }
  CollisionMatrix m;
  m.SetCollision(5, 2, false);
  EXPECT_FALSE(m.ShouldCollide(5, 2));
  // Only {2: {5}} is stored; the look-up has to order the two layers itself to find it from either
  // side.
  EXPECT_FALSE(m.ShouldCollide(2, 5));
  EXPECT_TRUE(m.ShouldCollide(2, 2));
}

TEST(CollisionMatrixTest, MasksCoverTheDefinedLayersOnly) {
  const std::map<u8, std::string> layers = {{0, "Default"}, {1, "Player"}, {2, "Enemy"}};
  CollisionMatrix m;
  // The matrix keeps a pointer to the map, so `layers` must outlive its use.
  m.definedLayers = &layers;
  m.SetCollision(0, 2, false);
  // Layers 0 to 2 give 0b111; the pair (0, 2) takes out bit 2. Seen from layer 2 below, the same
  // pair takes out bit 0 and leaves 0b110.
  EXPECT_EQ(m.GetCollisionMask(0), 0b011);
  EXPECT_EQ(m.GetCollisionMask(2), 0b110);
  EXPECT_EQ(m.GetCollisionMask(5), 0b111) << "an undefined layer still meets the defined ones";
  EXPECT_EQ(m.GetCollisionMask(1), 0b111);
  m.definedLayers = nullptr;
  // All sixteen bits are 0xFFFF; without bit 2 that is 0xFFFB.
  EXPECT_EQ(m.GetCollisionMask(0), 0xFFFB) << "without a project every filtered layer counts";
}

TEST(CollisionMatrixTest, LayersOfSixteenAndMoreAreNotFiltered) {
  const std::map<u8, std::string> layers = {{0, "Default"}, {15, "Last"}, {16, "Beyond"}, {40, "Far"}};
  CollisionMatrix m;
  m.definedLayers = &layers;
  // The capture has to start before the two calls whose warnings are counted.
  Support::LogCapture log;
  m.SetCollision(3, 16, false);
  // The large layer comes first here and second above: either position is enough to refuse the
  // pair.
  m.SetCollision(200, 1, false);
  EXPECT_TRUE(m.Matrix.empty());
  EXPECT_EQ(log.Lines().size(), 2u) << "each refused pair is warned";
  // Layers 16 and 40 are defined but add nothing, which leaves 0x8001.
  EXPECT_EQ(m.GetCollisionMask(0), (1 << 0) | (1 << 15)) << "no bit for a layer that has none";
  EXPECT_EQ(m.GetCollisionMask(16), 0xFFFF);
  EXPECT_EQ(m.GetCollisionMask(40), 0xFFFF);
  EXPECT_EQ(CollisionMatrix::CollisionGroup(0), 1);
  EXPECT_EQ(CollisionMatrix::CollisionGroup(15), 1 << 15);
  // A layer without a bit of its own gets all sixteen as its group, so it meets every mask that is
  // not zero.
  EXPECT_EQ(CollisionMatrix::CollisionGroup(16), 0xFFFF);
  // x86 takes a 32-bit shift count modulo 32, so a bare 1 << 33 could come out as 1 << 1.
  EXPECT_EQ(CollisionMatrix::CollisionGroup(33), 0xFFFF) << "no alias of layer 1";
}

TEST(CollisionMatrixTest, WrittenThenReadGivesTheSamePairs) {
  CollisionMatrix m;
  m.SetCollision(0, 5, false);
  // Stored under 0, next to the 5 already there. The set is sorted, so the text below lists 3
  // before 5 whatever the order of the calls.
  m.SetCollision(3, 0, false);
  m.SetCollision(7, 7, false);
  Core::JsonArchive writer;
  // Write adds only its own member, so the caller opens and closes the object around it.
  writer.GetWriter().StartObject();
  m.Write(writer.GetWriter());
  writer.GetWriter().EndObject();
  EXPECT_EQ(writer.GetString(), R"({
    "CollisionMatrix": {
        "Matrix": [
            {
                "Key": 0,
                "Value": [
                    3,
                    5
                ]
            },
            {
                "Key": 7,
                "Value": [
                    7
                ]
            }
        ]
    }
})");
  Core::JsonArchive reader;
  ASSERT_TRUE(reader.LoadFromString(writer.GetString()));
  CollisionMatrix read;
  EXPECT_TRUE(read.Read(reader.GetDocument()));
  EXPECT_EQ(read.Matrix, m.Matrix);
}

TEST(CollisionMatrixTest, ReadingSkipsWhatIsNotAPairOfFilteredLayers) {
  struct Case {
    const char* text;
    Pairs pairs;
    // What Read returns: false once something had to be skipped, true when parts are merely
    // absent.
    bool whole;
  };
  // An absent Key counts as 0 and an absent Value as no layers, so [{"Value": [4]}, {"Key": 6}]
  // gives just {0: {4}}. Wrong entries are dropped one by one and the good ones beside them stay:
  // of [2, 16, 256, -1, "3", 2.5] only 2 is kept. Cut to a byte, 256 would have passed as layer 0.
  // Unknown members such as "Values" also make the result false.
  const Case cases[] = {
      {R"({})", {}, true},
      {R"({"CollisionMatrix": {}})", {}, true},
      {R"({"CollisionMatrix": {"Matrix": [{"Value": [4]}, {"Key": 6}]}})", {{0, {4}}}, true},
      {R"({"CollisionMatrix": {"Matrix": [{"Key": 9, "Value": [1]}]}})", {{1, {9}}}, true},  // stored under the smaller
      {R"({"CollisionMatrix": {"Matrix": [{"Key": 1, "Value": [2, 16, 256, -1, "3", 2.5]}]}})", {{1, {2}}}, false},
      {R"({"CollisionMatrix": {"Matrix": {"Key": 1}}})", {}, false},
      {R"({"CollisionMatrix": [1]})", {}, false},
      {R"({"CollisionMatrix": {"Matrix": [{"Key": 1, "Value": [2], "Values": [3]}], "Matrx": []}})", {{1, {2}}}, false},
      {R"({"CollisionMatrix": {"Matrix": [3, {"Key": "a", "Value": [1]}, {"Key": 2, "Value": 5}]}})", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Core::JsonArchive reader;
    // Every text is valid JSON, so a false result below comes from Read and not from the parser.
    ASSERT_TRUE(reader.LoadFromString(c.text));
    CollisionMatrix m;
    EXPECT_EQ(m.Read(reader.GetDocument()), c.whole);
    EXPECT_EQ(m.Matrix, c.pairs);
  }
}

}  // namespace
