// The animation controller: its exact file text, the round trip through the archive, the reading
// rules (incomplete entries skipped, the first of a key kept, absent members keep their field),
// files it cannot read left alone, never-read files never saved over, the clip handles filled at
// Prepare with their counts balanced, and the two editing operations.
#include "animation/AnimationController.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation/Animation.h"
#include "core/JsonArchive.h"
#include "core/Log.h"
#include "tests/animation/support/AnimationProject.h"
#include "tests/animation/support/ClipSamples.h"
#include "tests/resources/support/LogCapture.h"

namespace {

// Checks the controller through a test project that registers files, runs load jobs and counts
// handles. The path under test has two stages: a load only parses the file, and Prepare, called
// afterwards, moves the contents into the fields and fills the clip handles, so the file tests
// load, prepare, look, and in places unload and read the file back. FullController and kFullText
// describe the same controller and have to be changed together. The last two tests edit a
// controller in memory with AddStateFromClip and AddTransition.
constexpr u64 kIdleClip = 1234;
constexpr u64 kController = 777;
const char* kControllerPath = "Assets/Anim/Hero.animcon";

// Saved text is compared with this character for character, so the indentation and the member
// order count as much as the values; the clip table also registers it as a resource that is no
// clip.
const char* kDefaultText = R"({
    "AnimationController": {
        "AnimationStates": [],
        "StartingState": "",
        "Parameters": []
    }
})";

// The controller FullController builds, as its file.
const char* kFullText = R"({
    "AnimationController": {
        "AnimationStates": [
            {
                "Key": "Idle",
                "Value": {
                    "Clip": {
                        "Extension": ".modelanim",
                        "GUID": 1234
                    },
                    "Loop": true,
                    "Speed": 1.0,
                    "Transitions": [
                        {
                            "Key": "Run",
                            "Value": {
                                "From": "Idle",
                                "To": "Run",
                                "Solo": true,
                                "Mute": false,
                                "HasExitTime": true,
                                "FixedDuration": false,
                                "ExitTime": 0.75,
                                "TransitionDuration": 0.10000000149011612,
                                "TransitionOffset": 0.0,
                                "Conditions": [
                                    {
                                        "ParameterName": "Speed",
                                        "Value": {
                                            "Value": {
                                                "IntValue": 1056964608
                                            },
                                            "Type": "Float"
                                        },
                                        "Predicate": "GreaterThan"
                                    }
                                ]
                            }
                        }
                    ]
                }
            },
            {
                "Key": "Run",
                "Value": {
                    "Clip": {
                        "Extension": ".modelanim",
                        "GUID": 0
                    },
                    "Loop": false,
                    "Speed": 2.5,
                    "Transitions": []
                }
            }
        ],
        "StartingState": "Idle",
        "Parameters": [
            {
                "Key": "Count",
                "Value": {
                    "Value": {
                        "IntValue": 7
                    },
                    "Type": "Int"
                }
            },
            {
                "Key": "Jump",
                "Value": {
                    "Value": {
                        "IntValue": 1
                    },
                    "Type": "Trigger"
                }
            },
            {
                "Key": "Speed",
                "Value": {
                    "Value": {
                        "IntValue": -1082130432
                    },
                    "Type": "Float"
                }
            }
        ]
    }
})";

// The bits are stored as they are, whatever the type, so a Float parameter would need the float's
// bit pattern here; FullController uses SetFloatValue for that instead.
AnimationParameter Parameter(ParameterType type, i32 bits) {
  AnimationParameter p;
  p.Type = type;
  p.Value.SetIntValue(bits);
  return p;
}

class AnimationControllerTest : public ::testing::Test {
protected:
  // A controller with every kind of field, its Idle state playing the clip kIdleClip.
  void FullController(AnimationController& c) {
    c.AnimationStates["Idle"].Clip.SetGUID(kIdleClip);
    // operator[] makes a missing state or transition with its defaults, so the fields left unset
    // here appear in kFullText as defaults: Loop true, Speed 1.0, and a TransitionDuration of 0.1f
    // widened to a double.
    AnimationTransition& t = c.AnimationStates["Idle"].Transitions["Run"];
    t.From = "Idle";
    t.To = "Run";
    t.Solo = true;
    t.HasExitTime = true;
    t.ExitTime = 0.75f;
    Condition fast;
    fast.ParameterName = "Speed";
    fast.Value.Type = ParameterType::Float;
    // 0.5f is stored as sign 0, exponent 126 and an empty fraction, that is 126 * 2^23 =
    // 1056964608, the IntValue in kFullText.
    fast.Value.Value.SetFloatValue(0.5f);
    fast.Predicate = ConditionPredicate::GreaterThan;
    t.Conditions.push_back(fast);
    c.AnimationStates["Run"].Loop = false;
    c.AnimationStates["Run"].Speed = 2.5f;
    c.StartingState = "Idle";
    // The parameters go in as Speed, Count, Jump, yet the file lists Count, Jump, Speed: it
    // follows key order, not the order of insertion.
    AnimationParameter speed;
    speed.Type = ParameterType::Float;
    speed.Value.SetFloatValue(-1.0f);
    c.Parameters["Speed"] = speed;
    c.Parameters["Count"] = Parameter(ParameterType::Int, 7);
    AnimationParameter jump;
    jump.Type = ParameterType::Trigger;
    // Only the first byte is written and the other three stay zero, so the trigger is saved as
    // IntValue 1.
    jump.Value.SetBoolValue(true);
    c.Parameters["Jump"] = jump;
  }

  // Registers a controller file and loads it (not prepared).
  std::shared_ptr<AnimationController> LoadController(const std::string& text) {
    const u64 guid = project.AddFile(kControllerPath, text, kController);
    project.Load(guid);
    return project.Get<AnimationController>(guid);
  }

  u64 AddIdleClip(const std::string& name = "Idle", const std::string& path = "Assets/Anim/Idle.modelanim",
                  u64 guid = kIdleClip) {
    return project.AddClip(path, TestSupport::EmptyClip(name, 25.0, 25.0), guid);
  }

  TestSupport::AnimationProject project;
};

TEST_F(AnimationControllerTest, DefaultControllerSavesItsExactText) {
  AnimationController controller;
  controller.path = "Assets/New.animcon";
  controller.Save();
  EXPECT_EQ(project.assets.Read("Assets/New.animcon"), kDefaultText);
}

TEST_F(AnimationControllerTest, FullControllerSavesItsExactTextAndReadsBackEqual) {
  AddIdleClip();
  AnimationController controller;
  FullController(controller);
  controller.path = "Assets/Anim/Saved.animcon";
  controller.Save();
  EXPECT_EQ(project.assets.Read(controller.path), kFullText);

  // The text is the reflection walk's, which the inspector and the reader share.
  Core::JsonArchive walk;
  // The outer object is opened and closed by hand, since WriteInstance adds only the
  // AnimationController member within it.
  walk.GetWriter().StartObject();
  walk.WriteInstance(rttr::instance(controller));
  walk.GetWriter().EndObject();
  EXPECT_EQ(walk.GetString(), kFullText);

  // Reading starts from the constant, not from the file just saved, so a mistake shared by writer
  // and reader cannot cancel out.
  std::shared_ptr<AnimationController> read = LoadController(kFullText);
  ASSERT_TRUE(read);
  ASSERT_TRUE(read->Prepare());
  EXPECT_EQ(read->StartingState, "Idle");
  ASSERT_EQ(read->AnimationStates.size(), 2u);
  const AnimationState& idle = read->AnimationStates.at("Idle");
  EXPECT_EQ(idle.Clip.GetGUID(), kIdleClip);
  EXPECT_TRUE(idle.Clip.Get<Animation>());
  EXPECT_EQ(idle.Transitions, controller.AnimationStates.at("Idle").Transitions);
  EXPECT_EQ(read->AnimationStates.at("Run").Speed, 2.5f);
  EXPECT_FALSE(read->AnimationStates.at("Run").Loop);
  EXPECT_EQ(read->Parameters, controller.Parameters);
  EXPECT_EQ(read->Parameters.at("Speed").Value.GetFloatValue(), -1.0f);
}

TEST_F(AnimationControllerTest, ParameterValueViewsShareFourZeroFilledBytes) {
  ParameterValue v;
  EXPECT_EQ(v.GetIntValue(), 0);
  v.SetFloatValue(0.5f);
  EXPECT_EQ(v.GetIntValue(), 1056964608);
  v.SetFloatValue(-1.0f);
  // -1.0f is 0xBF800000, which read as a signed integer is 3212836864 - 4294967296 = -1082130432.
  EXPECT_EQ(v.GetIntValue(), -1082130432);
  v.SetIntValue(1056964608);
  EXPECT_EQ(v.GetFloatValue(), 0.5f);
  // The low byte starts at 0 and the rest at 0x7F, so the bool write shows as 0x7F7F7F01; a write
  // of all four bytes would give 1. This takes the first byte as the lowest one, as on a
  // little-endian machine.
  v.SetIntValue(0x7F7F7F00);
  v.SetBoolValue(true);  // a bool write sets the first byte only
  EXPECT_EQ(v.GetIntValue(), 0x7F7F7F01);
  v.SetIntValue(2);  // a Bool byte of 2 from a file stays 2
  EXPECT_TRUE(v.GetBoolValue());
  EXPECT_EQ(v.GetFirstByte(), 2);
}

struct TypedReadCase {
  ParameterType type;
  i32 bits;  // the four bytes as an integer
  bool asBool;
  i32 asInt;
  f32 asFloat;
};

TEST_F(AnimationControllerTest, TypedReadsFollowTheTypeAndNeverOverflow) {
  const auto bitsOf = [](f32 f) {
    ParameterValue v;
    v.SetFloatValue(f);
    return v.GetIntValue();
  };
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  // Bool and Trigger look at the first byte only and give 0 or 1. A Float is cut toward zero and
  // held to the i32 range: 3.0e9 gives 2147483647, minus infinity the minimum, and NaN gives 0
  // though it counts as true. A type outside the enum, such as 9, reads as false and 0 despite its
  // bits of 5. The minimum is written as -2147483647 - 1 because 2147483648 does not fit an int.
  const TypedReadCase cases[] = {
      {ParameterType::Bool, 0, false, 0, 0.0f},
      {ParameterType::Bool, 2, true, 1, 1.0f},             // a byte of 2 from a file is true, as 1
      {ParameterType::Trigger, 0x7F7F7F01, true, 1, 1.0f},  // only the first byte counts
      {ParameterType::Trigger, 0x7F7F7F00, false, 0, 0.0f},
      {ParameterType::Int, -7, true, -7, -7.0f},
      {ParameterType::Int, 0, false, 0, 0.0f},
      {ParameterType::Float, bitsOf(-2.75f), true, -2, -2.75f},  // toward zero
      {ParameterType::Float, bitsOf(0.0f), false, 0, 0.0f},
      {ParameterType::Float, bitsOf(nan), true, 0, nan},
      {ParameterType::Float, bitsOf(3.0e9f), true, 2147483647, 3.0e9f},
      {ParameterType::Float, bitsOf(-std::numeric_limits<f32>::infinity()), true, -2147483647 - 1,
       -std::numeric_limits<f32>::infinity()},
      {static_cast<ParameterType>(9), 5, false, 0, 0.0f},
  };
  for (const TypedReadCase& c : cases) {
    AnimationParameter p;
    p.Type = c.type;
    p.Value.SetIntValue(c.bits);
    EXPECT_EQ(p.AsBool(), c.asBool) << static_cast<int>(c.type) << " " << c.bits;
    EXPECT_EQ(p.AsInt(), c.asInt) << static_cast<int>(c.type) << " " << c.bits;
    // NaN is not equal to itself, so EXPECT_EQ would fail on the right result.
    if (std::isnan(c.asFloat)) {
      EXPECT_TRUE(std::isnan(p.AsFloat()));
    } else {
      EXPECT_EQ(p.AsFloat(), c.asFloat) << static_cast<int>(c.type) << " " << c.bits;
    }
  }
}

TEST_F(AnimationControllerTest, ReadingSkipsIncompleteEntriesKeepsFirstKeysAndAbsentFields) {
  // Four state entries leave one: the second A repeats a key, the third has no Key and B has no
  // Value. Speed shows which A won, 3.0 from the first and not 4.0. Both Flag entries are
  // complete, so the first byte, 2, is kept over the later 0.
  const char* text = R"({"AnimationController": {
      "AnimationStates": [
          {"Key": "A", "Value": {"Speed": 3.0, "Loop": false}},
          {"Key": "A", "Value": {"Speed": 4.0}},
          {"Value": {"Speed": 5.0}},
          {"Key": "B"}
      ],
      "Parameters": [
          {"Key": "Flag", "Value": {"Value": {"IntValue": 2}, "Type": "Bool"}},
          {"Key": "Flag", "Value": {"Value": {"IntValue": 0}, "Type": "Bool"}}
      ]}})";
  std::shared_ptr<AnimationController> c = LoadController(text);
  ASSERT_TRUE(c);
  // This has to come before Prepare, which is the step that writes the fields.
  c->StartingState = "Kept";  // absent from the file: the field stays as it is
  ASSERT_TRUE(c->Prepare());
  ASSERT_EQ(c->AnimationStates.size(), 1u);
  EXPECT_EQ(c->AnimationStates.at("A").Speed, 3.0f);
  EXPECT_FALSE(c->AnimationStates.at("A").Loop);
  EXPECT_EQ(c->AnimationStates.at("A").Clip.Extension, ".modelanim");  // absent: the default slot
  EXPECT_EQ(c->StartingState, "Kept");
  ASSERT_EQ(c->Parameters.size(), 1u);
  EXPECT_EQ(c->Parameters.at("Flag").Value.GetFirstByte(), 2);
  // The byte goes back to the file as it came.
  c->Save();
  EXPECT_NE(project.assets.Read(kControllerPath).find("\"IntValue\": 2"), std::string::npos);
}

TEST(AnimationControllerFileTest, FilesItCannotReadLeaveControllerAndFileAlone) {
  // The reading fails at different depths: broken JSON, a root that is no object, an object
  // without the AnimationController member, and that member with a number for its value.
  const std::vector<std::string> texts = {"{ \"AnimationController\": { ", "[]", R"({"Other": {}})",
                                          R"({"AnimationController": 5})", ""};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // The project is shut down inside the loop, so each text needs one of its own rather than a
    // fixture's.
    TestSupport::AnimationProject local;
    const u64 guid = local.AddFile(kControllerPath, text, kController);
    // The capture has to exist before the load, or a warning logged there would be missed.
    TestSupport::LogCapture app(Core::Log::App());
    local.Load(guid);
    const std::shared_ptr<AnimationController> c = local.Get<AnimationController>(guid);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->loaded);
    EXPECT_FALSE(c->Prepare());
    EXPECT_TRUE(c->AnimationStates.empty());
    EXPECT_TRUE(app.Has(spdlog::level::warn, kControllerPath));
    local.ShutDown();
    EXPECT_EQ(local.assets.Read(kControllerPath), text);
  }
}

TEST_F(AnimationControllerTest, ControllerNeverTakenInIsNotSavedOverItsFile) {
  // The text is on one line, unlike what Save writes, so even a rewrite with equal contents would
  // change it.
  const std::string compact = R"({"AnimationController": {"AnimationStates": [], "StartingState": "Idle"}})";
  std::shared_ptr<AnimationController> c = LoadController(compact);
  ASSERT_TRUE(c && c->loaded);
  // The load has finished but Prepare has not run, so the parsed contents are not in the fields
  // yet; saving now would write the defaults over Idle.
  project.manager.UnloadResource(kController, false);
  EXPECT_FALSE(c->loaded);
  EXPECT_EQ(project.assets.Read(kControllerPath), compact);

  // Once taken in, an unload writes the current contents back.
  project.Load(kController);
  ASSERT_TRUE(c->Prepare());
  EXPECT_EQ(c->StartingState, "Idle");
  // The edit gives the unload something the file lacks, so finding Jump proves the save, while
  // Idle proves that the value read earlier came through.
  c->AddTransition("Idle", "Jump");
  project.manager.UnloadResource(kController, false);
  const std::string saved = project.assets.Read(kControllerPath);
  EXPECT_NE(saved.find("\"To\": \"Jump\""), std::string::npos);
  EXPECT_NE(saved.find("\"StartingState\": \"Idle\""), std::string::npos);
}

TEST_F(AnimationControllerTest, AFileNotReadWholeIsKeptAsABackupAtTheFirstSave) {
  // Three parts cannot be taken in: the member Speeed, the type name Boolean and the member Extra.
  // The rest is still read, so StartingState is A while Speed stays at its default 1.0.
  const std::string text = R"({"AnimationController": {"AnimationStates": [{"Key": "A", "Value": {"Speeed": 2.0}}],
      "StartingState": "A", "Parameters": [{"Key": "P", "Value": {"Value": {"IntValue": 1}, "Type": "Boolean"}}],
      "Extra": 1}})";
  std::shared_ptr<AnimationController> c = LoadController(text);
  ASSERT_TRUE(c && c->Prepare());
  EXPECT_EQ(c->AnimationStates.at("A").Speed, 1.0f);
  EXPECT_EQ(c->StartingState, "A");
  project.manager.UnloadResource(kController, false);
  EXPECT_EQ(project.assets.Read(std::string(kControllerPath) + ".bak"), text);
  EXPECT_NE(project.assets.Read(kControllerPath), text);
  // The rewritten file is read whole: the next save keeps no second backup.
  project.Load(kController);
  ASSERT_TRUE(c->Prepare());
  project.manager.UnloadResource(kController, false);
  EXPECT_FALSE(project.assets.Exists(std::string(kControllerPath) + ".bak2"));
}

TEST_F(AnimationControllerTest, PrepareFillsClipHandlesLoadsTheClipsAndCountsStayBalanced) {
  const u64 clip = AddIdleClip();
  AnimationController source;
  // FullController gives source a handle that counts on the clip; clearing the states brings the
  // count back to 0, so the counts below belong to c alone.
  FullController(source);
  source.path = kControllerPath;
  source.Save();
  source.AnimationStates.clear();  // its handle counts no more
  ASSERT_EQ(project.RequiredCount(clip), 0);

  std::shared_ptr<AnimationController> c = LoadController(project.assets.Read(kControllerPath));
  ASSERT_TRUE(c && c->loaded);
  EXPECT_EQ(project.RequiredCount(clip), 0);  // the load job fills no handle
  ASSERT_TRUE(c->Prepare());
  EXPECT_EQ(project.RequiredCount(clip), 1);
  const std::shared_ptr<Animation> idle = project.Get<Animation>(clip);
  EXPECT_FALSE(idle->loaded);
  project.RunJobs();  // Prepare queued the clip's load
  EXPECT_TRUE(idle->loaded);
  EXPECT_EQ(idle->clip.name, "Idle");

  project.manager.UnloadResource(kController, false);
  EXPECT_EQ(project.RequiredCount(clip), 1);  // an unload clears nothing
  project.Load(kController);
  // The handle kept through the unload is replaced when the file is read again, so the count stays
  // 1 and does not climb to 2.
  ASSERT_TRUE(c->Prepare());
  EXPECT_EQ(project.RequiredCount(clip), 1);
  EXPECT_TRUE(c->Prepare());  // later calls read nothing again
  EXPECT_EQ(project.RequiredCount(clip), 1);
}

TEST_F(AnimationControllerTest, AddStateFromClipTable) {
  const u64 idle = AddIdleClip();
  const u64 twin = AddIdleClip("Idle", "Assets/Anim/Twin.modelanim", 4321);  // another file, same name
  const u64 walk = project.AddClip("Assets/Anim/Walk.modelanim", TestSupport::EmptyClip("Walk", 10.0, 0.0), 99);
  const u64 unloaded = project.AddClip("Assets/Anim/Late.modelanim", TestSupport::EmptyClip("Late", 10.0, 0.0), 98);
  const u64 controller = project.AddFile(kControllerPath, kDefaultText, kController);
  // GUID 98 is left out, so its clip stays registered but not loaded, and the controller file
  // serves as a resource of the wrong type.
  for (u64 guid : {idle, twin, walk}) project.Load(guid);
  // Each call makes a temporary handle that is gone when its statement ends, so RequiredCount
  // afterwards shows just the handles the states keep: 1 for idle, passed twice, and 0 for twin.
  const auto handle = [](u64 guid) { return ResourceHandle::ConstructFromGUID(guid); };

  AnimationController c;
  c.AddStateFromClip(ResourceHandle());          // empty
  c.AddStateFromClip(handle(unloaded));          // not loaded
  c.AddStateFromClip(handle(controller));        // not a clip
  EXPECT_TRUE(c.AnimationStates.empty());
  EXPECT_TRUE(c.StartingState.empty());

  c.AddStateFromClip(handle(idle));
  c.AddStateFromClip(handle(idle));  // the same clip again
  c.AddStateFromClip(handle(twin));  // another file of the same clip name
  c.AddStateFromClip(handle(walk));
  ASSERT_EQ(c.AnimationStates.size(), 2u);
  // States are keyed by clip name, so twin finds Idle taken and the first clip's GUID remains.
  EXPECT_EQ(c.AnimationStates.at("Idle").Clip.GetGUID(), idle);
  EXPECT_EQ(c.AnimationStates.at("Walk").Clip.GetGUID(), walk);
  EXPECT_TRUE(c.AnimationStates.at("Walk").Loop);
  EXPECT_EQ(c.AnimationStates.at("Walk").Speed, 1.0f);
  EXPECT_EQ(c.StartingState, "Idle");
  EXPECT_EQ(project.RequiredCount(idle), 1);
  EXPECT_EQ(project.RequiredCount(twin), 0);

  // An empty starting state takes the clip's name even when its state exists already.
  c.StartingState.clear();
  c.AddStateFromClip(handle(walk));
  EXPECT_EQ(c.StartingState, "Walk");
  EXPECT_EQ(c.AnimationStates.size(), 2u);
}

TEST_F(AnimationControllerTest, AddTransitionTable) {
  AnimationController c;
  c.AddTransition("Idle", "Run");  // no state "Idle" yet: made with the defaults
  ASSERT_EQ(c.AnimationStates.count("Idle"), 1u);
  const AnimationState& idle = c.AnimationStates.at("Idle");
  EXPECT_TRUE(idle.Loop);
  EXPECT_EQ(idle.Speed, 1.0f);
  EXPECT_EQ(idle.Clip.GetGUID(), 0u);
  EXPECT_EQ(idle.Clip.Extension, ".modelanim");
  ASSERT_EQ(idle.Transitions.count("Run"), 1u);
  // The comparison alone would pass whatever the defaults were, as both sides start from them; the
  // literal checks that follow pin their values.
  AnimationTransition expected;
  expected.From = "Idle";
  expected.To = "Run";
  EXPECT_EQ(idle.Transitions.at("Run"), expected);
  EXPECT_EQ(expected.ExitTime, 1.0f);
  EXPECT_EQ(expected.TransitionDuration, 0.1f);
  EXPECT_EQ(expected.TransitionOffset, 0.0f);
  EXPECT_FALSE(expected.HasExitTime || expected.FixedDuration || expected.Mute || expected.Solo);
  EXPECT_EQ(c.AnimationStates.count("Run"), 0u);  // the target state is not made

  // An existing transition, edited, stays as it is.
  c.AnimationStates.at("Idle").Transitions.at("Run").Mute = true;
  c.AddTransition("Idle", "Run");
  EXPECT_TRUE(c.AnimationStates.at("Idle").Transitions.at("Run").Mute);
  c.AddTransition("Idle", "Jump");
  EXPECT_EQ(c.AnimationStates.at("Idle").Transitions.size(), 2u);
}

}  // namespace
