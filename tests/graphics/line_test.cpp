// The Line component: its defaults, the thickness clamp and the copies' dirty flag, its file form,
// and how the debug-draw system draws it: the time table, the short-line skip, its world
// coordinates whatever the entity's transform, and no line for a disabled or master entity.
#include "graphics/Line.h"

#include <gtest/gtest.h>

#include "graphics/DebugDrawSystem.h"
#include "graphics/RendererState.h"
#include "support/RenderWorld.h"
#include "support/TestResources.h"

namespace {

using Core::Math::Vec3;
using Quor::Line;

// A new Line starts clean, while setters, copying and assignment all raise dirty, so the checks
// below depend on when the flag was last lowered.
TEST(LineComponent, DefaultsClampAndCopies) {
  const Line line;
  EXPECT_EQ(line.startPos, Vec3(0, 0, 0));
  EXPECT_EQ(line.endPos, Vec3(0, 1, 0));
  EXPECT_EQ(line.time, 1.0f);
  EXPECT_EQ(line.thickness, 3);
  EXPECT_EQ(line.color.a, 1.0f);
  EXPECT_FALSE(line.dirty);

  struct Case {
    i32 given;
    i32 stored;
  };
  // The values sit on both sides of the two bounds: -4 and 0 are stored as 1, 11 and 25 as 10, and
  // 1, 7 and 10 pass unchanged.
  for (const Case c : {Case{-4, 1}, Case{0, 1}, Case{1, 1}, Case{7, 7}, Case{10, 10}, Case{11, 10}, Case{25, 10}}) {
    // A new Line per case keeps the dirty check from passing on a flag raised by the case before.
    Line l;
    l.SetThickness(c.given);
    EXPECT_EQ(l.thickness, c.stored) << c.given;
    EXPECT_TRUE(l.dirty);
  }

  Line source;
  source.SetEndPos({4, 0, 0});
  // SetEndPos raised the flag. Lowering it shows that the copies raise dirty themselves instead of
  // taking it over from the source.
  source.dirty = false;
  Line copy(source);
  EXPECT_TRUE(copy.dirty) << "a copy is dirty";
  EXPECT_EQ(copy.endPos, Vec3(4, 0, 0));
  Line assigned;
  assigned = source;
  EXPECT_TRUE(assigned.dirty);
}

TEST(LineComponent, WritesAndReadsItsFiveKeys) {
  VantorTest::RenderWorld scene;  // registers the reflection
  Line line;
  line.SetStartPos({1, 2, 3});
  line.SetTime(0.5f);
  line.SetThickness(6);
  const std::string text = VantorTest::RecordText(line);
  for (const char* key : {"\"startPos\"", "\"endPos\"", "\"time\"", "\"thickness\"", "\"color\""}) {
    EXPECT_NE(text.find(key), std::string::npos) << key << " in " << text;
  }
  // Searched without quotes, so the word may not appear anywhere in the record, neither as a key
  // nor inside one.
  EXPECT_EQ(text.find("dirty"), std::string::npos);
  Line read;
  ASSERT_TRUE(VantorTest::ReadRecordText(text, read));
  EXPECT_EQ(read.startPos, Vec3(1, 2, 3));
  EXPECT_EQ(read.time, 0.5f);
  EXPECT_EQ(read.thickness, 6);
  // A thickness from a file goes through the clamp.
  Line clamped;
  ASSERT_TRUE(VantorTest::ReadRecordText(R"({"Line": {"thickness": 40}})", clamped));
  EXPECT_EQ(clamped.thickness, 10);
}

class LineDrawing : public ::testing::Test {
protected:
  void SetUp() override { system.Init(); }
  void TearDown() override { system.Shutdown(); }

  // One line entity with `time`, drawn by one update; the drawn end, or false when nothing was.
  bool DrawOne(f32 time, Vec3& drawnEnd) {
    // The thickness is left at its default of 3, which is the key looked up in gameLines below.
    const u64 id = scene.Create<Quor::Transform, Line>();
    Line* line = scene.Get<Line>(id);
    line->SetStartPos({1, 0, 0});
    line->SetEndPos({1, 2, 0});
    line->SetTime(time);
    // The batcher is global and outlives one call, so vertices of an earlier case would otherwise
    // add to the count of 2 expected here.
    Vantor::lineBatcher.ResetFrame();
    system.Update();
    // The Line goes away before the next call, or the next update would draw it as well. The
    // vertices already batched stay readable.
    scene.Remove<Line>(id);
    const auto found = Vantor::lineBatcher.gameLines.find(3);
    // A missing buffer and an empty one both mean that nothing was drawn.
    if (found == Vantor::lineBatcher.gameLines.end() || found->second.count == 0) return false;
    EXPECT_EQ(found->second.count, 2u);
    EXPECT_EQ(found->second.vertices[0].position, Vec3(1, 0, 0));
    drawnEnd = found->second.vertices[1].position;
    return true;
  }

  // The system is built from scene.link, so the scene has to be declared first: members are
  // constructed in this order and destroyed in reverse.
  VantorTest::RenderWorld scene;
  Quor::DebugDrawSystem system{scene.link};
};

TEST_F(LineDrawing, TimeSetsTheDrawnFractionAndAShortLineIsSkipped) {
  struct Case {
    f32 time;
    bool drawn;
    Vec3 end;
  };
  // The drawn end is start + (end - start) * time. The line is 2 long in y, so 0.5 ends at y 1 and
  // -1 at y -2. A time of 0.04 leaves a length of 0.08, which is skipped, while 0.06 leaves 0.12,
  // which is drawn.
  const Case cases[] = {{1.0f, true, {1, 2, 0}},    {0.5f, true, {1, 1, 0}},  {2.0f, true, {1, 4, 0}},
                        {-1.0f, true, {1, -2, 0}},  {0.0f, false, {}},        {0.04f, false, {}},
                        {0.06f, true, {1, 0.12f, 0}}};
  for (const Case& c : cases) {
    Vec3 end;
    EXPECT_EQ(DrawOne(c.time, end), c.drawn) << c.time;
    if (c.drawn) {
      EXPECT_NEAR(end.y, c.end.y, 1e-6f) << c.time;
      EXPECT_EQ(end.x, 1.0f) << c.time;
    }
  }
}

TEST_F(LineDrawing, LinesAreDrawnInWorldCoordinatesIntoTheGameSetWhateverTheSwitchesSay) {
  const u64 id = scene.Create<Quor::Transform, Line>();
  scene.Get<Quor::Transform>(id)->SetPosition({50, 50, 50});
  // Lines are grouped by thickness, so 5 is also the key read back below; at() throws if that
  // buffer was not made.
  scene.Get<Line>(id)->SetThickness(5);
  scene.Get<Line>(id)->SetColor({1, 0, 0, 1});
  system.drawDebug = false;
  scene.editorShown = false;
  system.Update();
  const Vantor::LineBuffer& buffer = Vantor::lineBatcher.gameLines.at(5);
  ASSERT_EQ(buffer.count, 2u);
  EXPECT_EQ(buffer.vertices[0].position, Vec3(0, 0, 0)) << "the entity's transform is not applied";
  EXPECT_EQ(buffer.vertices[1].position, Vec3(0, 1, 0));
  EXPECT_EQ(buffer.vertices[1].colour.r, 1.0f);
  EXPECT_TRUE(Vantor::lineBatcher.editorLines.empty());
}

TEST_F(LineDrawing, DisabledAndMasterLinesAreNotDrawn) {
  // Four entities with one tag each, so each tag has to keep its line out by itself.
  scene.Create<Quor::Transform, Line, Zolt::Disabled>();
  scene.Create<Quor::Transform, Line, Zolt::MasterPrefab>();
  scene.Create<Quor::Transform, Line, Zolt::MasterPrefabChild>();
  scene.Create<Quor::Transform, Line, Zolt::SceneDisabled>();
  system.Update();
  EXPECT_EQ(Vantor::lineBatcher.SegmentCount(0), 0u);
}

}  // namespace
