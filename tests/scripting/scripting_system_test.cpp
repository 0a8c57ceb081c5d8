// The scripting systems: the lifecycle table (play start, disable and enable, entities made in
// Start and Update, edit mode), the update passes, a script that moves its entity, a throwing
// script, the play-start binding of GameObj and Transform fields, a script that disables its own
// entity mid-pass, collections inside a pass and a reload between frames, and the contact calls.
#include "scripting/ScriptingSystem.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "../core/support/LogCapture.h"
#include "core/Event.h"
#include "ecs/Tags.h"
#include "ecs/World.h"
#include "physics/PhysicsEvents.h"
#include "scene/PlayEvents.h"
#include "scene/SceneManager.h"
#include "scene/Transform.h"
#include "scripting/FixedDTScriptingSystem.h"
#include "scripting/Marshalling.h"
#include "scripting/MonoWrapper.h"
#include "scripting/Script.h"
#include "scripting/ScriptEvents.h"
#include "support/ScriptRuntime.h"

namespace {

using Quor::MonoWrapper::ScriptVar;

// The recorders' journal, read and emptied.
std::string TakeJournal() {
  // Looked up at each call and not kept, because a reload replaces the script image and with it
  // the class and its static field.
  MonoClass* klass = mono_class_from_name(Quor::MonoWrapper::scriptImage, "QuorTest", "Journal");
  // Returned as text, so that a test comparing journals fails with a readable message and not with
  // a crash.
  if (klass == nullptr) return "<no journal>";
  MonoClassField* field = mono_class_get_field_from_name(klass, "log");
  // Static fields belong to a domain, so the vtable is asked for in the current one. After a
  // reload that is a different domain with its own journal.
  MonoVTable* vtable = mono_class_vtable(mono_domain_get(), klass);
  MonoString* text = nullptr;
  mono_field_static_get_value(vtable, field, &text);
  // Copied into a std::string before the field is overwritten, so the result does not depend on
  // the managed string afterwards.
  std::string out = Quor::MonoWrapper::ToStdString(text);
  MonoString* empty = Quor::MonoWrapper::NewString("");
  // For a field of a reference type Mono takes the object itself here and not the address of a
  // pointer to it, unlike the read above.
  mono_field_static_set_value(vtable, field, empty);
  // The recorders write a space after each entry. The last one is dropped so that the expected
  // texts can end with a word.
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

class ScriptingSystemTest : public TestSupport::ScriptWorldTest {
protected:
  void SetUp() override {
    // The base class comes first, since the link copied on the next line is the one it sets up.
    TestSupport::ScriptWorldTest::SetUp();
    Quor::ScriptingLink link = Quor::ScriptLink();
    link.sceneManager = &scenes;
    system = std::make_unique<Quor::ScriptingSystem>(link);
    system->Init();
    // Drops what the setup may have written, so each test begins with an empty journal.
    TakeJournal();
  }
  void TearDown() override {
    // Shut down while the world and the scene manager still exist. The base class's TearDown must
    // come after this.
    system->Shutdown();
    system.reset();
    // Shutdown unloaded the scripts; the project's reload for the next test makes them again.
    TestSupport::ScriptWorldTest::TearDown();
  }

  // Gives entity `id` a Script with one slot per class, each recorder tagged with `tags`.
  void AddScripts(u64 id, const std::vector<std::string>& classes, const std::vector<std::string>& tags = {}) {
    // An ASSERT in a helper leaves only the helper. The test itself goes on, and its later checks
    // then fail as well.
    ASSERT_TRUE(Zolt::World::AddComponent<Quor::Script>(world, id));
    Quor::Script* script = Zolt::World::GetComponent<Quor::Script>(world, id);
    for (std::size_t i = 0; i < classes.size(); ++i) {
      Quor::ScriptBase slot;
      slot.className = classes[i];
      slot.Instance.className = classes[i];
      // `tags` may be shorter than `classes`. A slot without a tag keeps the one its class sets.
      if (i < tags.size()) {
        ScriptVar tag;
        tag.Type = ScriptVar::STRING;
        tag.values = {tags[i]};
        // Put into the table before Create, so that the object starts with the tag and its first
        // journal entry already has it.
        slot.Instance.fields.insert_or_assign("tag", tag);
      }
      slot.Instance.Create();
      script->Scripts.push_back(std::move(slot));
    }
  }
  Quor::Script* ScriptOf(u64 id) { return Zolt::World::GetComponent<Quor::Script>(world, id); }
  void SetInt(u64 id, std::size_t slot, const char* field, i32 value) {
    Quor::MonoWrapper::MonoInstance& instance = ScriptOf(id)->Scripts[slot].Instance;
    ScriptVar v;
    v.Type = ScriptVar::INT;
    v.values = {value};
    // The table alone does not change a live object. RefreshFields carries the new value over to
    // it.
    instance.fields.insert_or_assign(field, v);
    instance.RefreshFields();
  }
  void Play() {
    // Published while the scene manager is still paused; only then is the pause lifted. The
    // play-start calls therefore come from the event and not from a running frame.
    Core::Event::Publish(PlayInit{});
    scenes.paused = false;
  }
  void Frame() { system->Update(); }

  SceneManager scenes;  // edit mode: paused
  std::unique_ptr<Quor::ScriptingSystem> system;
};

// ---- Lifecycle ---------------------------------------------------------------------------------

TEST_F(ScriptingSystemTest, AtPlayStartAllAwakesOfAnEntityComeFirstThenOnEnableAndStartSlotBySlot) {
  const u64 e = Create("E");
  AddScripts(e, {"Recorder", "Recorder"}, {"A", "B"});
  TakeJournal();
  Play();
  // Awake runs through both slots before anything else, so a script can rely on its neighbour's
  // Awake in its own OnEnable and Start. Those two then run together, first for A and then for B.
  EXPECT_EQ(TakeJournal(), "A.Awake B.Awake A.OnEnable A.Start B.OnEnable B.Start");
  Frame();
  // Two full passes: LateUpdate begins only after the last Update.
  EXPECT_EQ(TakeJournal(), "A.Update B.Update A.LateUpdate B.LateUpdate");
  Core::Event::Publish(StopInit{});
  // When play stops the calls go slot by slot again, each script disabled and then destroyed
  // before the next one.
  EXPECT_EQ(TakeJournal(), "A.OnDisable A.OnDestroy B.OnDisable B.OnDestroy");
}

TEST_F(ScriptingSystemTest, AnInactiveComponentOrSlotGetsOnlyItsAwake) {
  const u64 off = Create("Off");
  AddScripts(off, {"Recorder", "Recorder"}, {"A", "B"});
  ScriptOf(off)->isActive = false;
  const u64 half = Create("Half");
  AddScripts(half, {"Recorder", "Recorder"}, {"C", "D"});
  ScriptOf(half)->Scripts[1].Active = false;
  TakeJournal();
  Play();
  const std::string journal = TakeJournal();
  // The two entities are looked for separately in the journal, so the order between them is left
  // open. Only the order inside each entity is fixed.
  EXPECT_NE(journal.find("A.Awake B.Awake"), std::string::npos) << journal;
  EXPECT_NE(journal.find("C.Awake D.Awake C.OnEnable C.Start"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("A.Start"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("D.Start"), std::string::npos) << journal;
  Frame();
  // One active slot of four: A and B are off through their component, D through its own flag.
  EXPECT_EQ(TakeJournal(), "C.Update C.LateUpdate");
}

TEST_F(ScriptingSystemTest, DisablingCallsOnDisableOnEverySlotAndEnablingOnEnableWithoutASecondStart) {
  const u64 e = Create("E");
  AddScripts(e, {"Recorder", "Recorder"}, {"A", "B"});
  ScriptOf(e)->Scripts[1].Active = false;
  Play();
  TakeJournal();
  // Adding the tag is enough to trigger the calls; no frame has to pass.
  Zolt::World::AddComponent<Zolt::Disabled>(world, e);
  // B is inactive and still gets its OnDisable, whereas enabling below calls only A. The two
  // directions are not mirror images.
  EXPECT_EQ(TakeJournal(), "A.OnDisable B.OnDisable");
  Frame();
  EXPECT_EQ(TakeJournal(), "");  // a disabled entity is not updated
  Zolt::World::RemoveComponent<Zolt::Disabled>(world, e);
  EXPECT_EQ(TakeJournal(), "A.OnEnable");
}

TEST_F(ScriptingSystemTest, AnEntityFirstEnabledInPlayGetsAwakeStartAndOnEnableButNotDuringASceneSwitch) {
  const u64 e = Create("E");
  AddScripts(e, {"Recorder"}, {"A"});
  Zolt::World::AddComponent<Zolt::Disabled>(world, e);
  const u64 f = Create("F");
  AddScripts(f, {"Recorder"}, {"B"});
  Zolt::World::AddComponent<Zolt::Disabled>(world, f);
  TakeJournal();
  Play();
  EXPECT_EQ(TakeJournal(), "");
  Zolt::World::RemoveComponent<Zolt::Disabled>(world, e);
  // Start comes before OnEnable here, while at play start OnEnable comes first. Scripts cannot
  // rely on one order for both ways of coming to life.
  EXPECT_EQ(TakeJournal(), "A.Awake A.Start A.OnEnable");
  // While scenes are being switched, enabling an entity calls nothing, not even Awake, although
  // play is running.
  scenes.switching = true;
  Zolt::World::RemoveComponent<Zolt::Disabled>(world, f);
  EXPECT_EQ(TakeJournal(), "");
}

TEST_F(ScriptingSystemTest, AnEntityOutsideAReloadIsMadeAgainBeforeItsNextCall) {
  const u64 e = Create("E");
  AddScripts(e, {"Recorder"}, {"A"});
  Zolt::World::AddComponent<Zolt::Disabled>(world, e);  // outside the script query
  Play();
  Core::Event::Publish(Quor::ReloadScript{});  // the editor hidden: the assembly on disk, loaded again
  // The reload makes new objects for the entities its query finds. A disabled one is left out, so
  // its old object is gone and no new one exists yet.
  EXPECT_FALSE(ScriptOf(e)->Scripts[0].Instance.IsValid());
  TakeJournal();
  Zolt::World::RemoveComponent<Zolt::Disabled>(world, e);
  // Enabling makes the object first and then calls it. The tag A shows that the saved field values
  // were put into the new object.
  EXPECT_EQ(TakeJournal(), "A.Awake A.Start A.OnEnable");
  EXPECT_TRUE(ScriptOf(e)->Scripts[0].Instance.IsValid());
}

TEST_F(ScriptingSystemTest, CopiesMadeInStartAtPlayStartAndInUpdateGetOneAwakeEach) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode == 1 ? "cloned in Start" : "cloned in Update");
    // The round before ended with play running, so edit mode is set again before the next entity
    // is made.
    scenes.paused = true;
    const u64 e = Create("E");
    AddScripts(e, {"Spawner"});  // a subclass: its journal tag is the recorder's default "R"
    SetInt(e, 0, "mode", mode);
    TakeJournal();
    Play();
    if (mode == 1) {
      // The first three calls are the original's. The copy made inside its Start follows with
      // Awake, Start and OnEnable, once each, so the play-start pass does not reach the copy a
      // second time.
      EXPECT_EQ(TakeJournal(), "R.Awake R.OnEnable R.Start R.Awake R.Start R.OnEnable");
    } else {
      EXPECT_EQ(TakeJournal(), "R.Awake R.OnEnable R.Start");
      Frame();
      // The copy joins the LateUpdate pass of the frame it was made in.
      EXPECT_EQ(TakeJournal(), "R.Update R.Awake R.Start R.OnEnable R.LateUpdate R.LateUpdate");
    }
    Frame();  // both entities now update, once each; no further copy
    EXPECT_EQ(TakeJournal(), "R.Update R.Update R.LateUpdate R.LateUpdate");
    Core::Event::Publish(StopInit{});
    // Removes the original and its copy. Otherwise the second round would start with three
    // entities and its journal would not match.
    world->entityManager.Clear();
    TakeJournal();
  }
}

TEST_F(ScriptingSystemTest, FixedUpdateRunsOncePerStepAndEditModeCallsNothing) {
  const u64 e = Create("E");
  AddScripts(e, {"Recorder"}, {"A"});
  Quor::FixedDTScriptingSystem fixed;
  TakeJournal();
  Frame();
  fixed.Update();
  Zolt::World::AddComponent<Zolt::Disabled>(world, e);
  Zolt::World::RemoveComponent<Zolt::Disabled>(world, e);
  // Covers both passes and a disable and enable in edit mode: none of them may reach a script.
  EXPECT_EQ(TakeJournal(), "");  // edit mode
  Play();
  TakeJournal();
  fixed.Update();
  fixed.Update();
  fixed.Update();
  // One call for each Update of the system; nothing is gathered up or skipped between steps.
  EXPECT_EQ(TakeJournal(), "A.FixedUpdate A.FixedUpdate A.FixedUpdate");
  scenes.paused = true;
  scenes.stepping = true;  // a single step runs the passes
  fixed.Update();
  Frame();
  // While stepping, both systems run although `paused` is true. Each pass is called once, so each
  // script gets one call of each kind.
  EXPECT_EQ(TakeJournal(), "A.FixedUpdate A.Update A.LateUpdate");
}

// ---- End to end -------------------------------------------------------------------------------

TEST_F(ScriptingSystemTest, AScriptMovesItsEntityAndAThrowingScriptDoesNotStopTheOthers) {
  const u64 faulty = Create("Faulty");
  AddScripts(faulty, {"Faulty"});
  const u64 mover = Create("Mover");
  AddScripts(mover, {"Mover"});
  Support::LogCapture log("%l %n: %v");
  Play();
  for (int i = 0; i < 3; ++i) Frame();
  // Read from the component on the C++ side, so it shows that the script's writes reached the
  // world and not only a managed copy.
  EXPECT_EQ(Zolt::World::GetComponent<Quor::Transform>(world, mover)->Position.x, 4.0f);
  int errors = 0;
  for (const std::string& line : log.Lines()) {
    // Only a line that starts with the message counts, so further lines about the same exception
    // are not counted again.
    if (line.find("error APP: System.InvalidOperationException: faulty update") == 0) ++errors;
  }
  // Three frames, three errors: a script that throws is logged and still called in the next frame.
  EXPECT_EQ(errors, 3);
}

TEST_F(ScriptingSystemTest, AScriptThatDisablesItsEntityInUpdateLeavesTheOthersUpdatedOnce) {
  std::vector<u64> ids;
  for (const char* tag : {"A", "B", "C"}) {
    ids.push_back(Create(tag));
    // B stands between two recorders, so a pass that loses its place when B leaves would miss or
    // repeat C.
    AddScripts(ids.back(), {std::string(tag) == "B" ? "SelfDisabler" : "Recorder"}, {tag});
  }
  Play();
  TakeJournal();
  Frame();
  const std::string journal = TakeJournal();
  // B is the self-disabler; its journal tag is the recorder's default "R".
  for (const char* update : {"A.Update", "R.Update", "C.Update"}) {
    const std::size_t first = journal.find(update);
    EXPECT_NE(first, std::string::npos) << journal;
    // The second search starts one past the first hit, so finding nothing there means exactly one
    // call.
    EXPECT_EQ(journal.find(update, first + 1), std::string::npos) << journal;
  }
  EXPECT_NE(journal.find("R.OnDisable"), std::string::npos) << journal;
  // OnDisable takes effect within the frame: the entity has left before the LateUpdate pass, so
  // that call no longer reaches it.
  EXPECT_EQ(journal.find("R.LateUpdate"), std::string::npos) << journal;
  EXPECT_TRUE(Zolt::World::HasComponent<Zolt::Disabled>(world, ids[1]));
}

TEST_F(ScriptingSystemTest, AScriptThatMovesItsEntityToAnotherArchetypeLeavesEverySlotCalledOnce) {
  const u64 a = Create("A");
  AddScripts(a, {"SelfMover", "Recorder"}, {"", "B"});  // the mover's tag is the recorder's default "R"
  const u64 c = Create("C");
  AddScripts(c, {"Recorder"}, {"C"});
  Play();
  TakeJournal();
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame == 0 ? "the frame of the move" : "the next frame");
    Frame();
    const std::string journal = TakeJournal();
    // The second slot is reached in the entity's new row, which the pass does not walk again.
    if (frame == 0) {
      // Checks the order as well: B comes directly after the slot that moved the entity, so the
      // remaining slots are finished before the pass goes on to C. The second frame has no such
      // check, because the entity now lies in another archetype.
      EXPECT_EQ(journal.rfind("R.Update B.Update C.Update", 0), 0u) << journal;
    }
    for (const char* call : {"R.Update", "B.Update", "C.Update", "R.LateUpdate", "B.LateUpdate", "C.LateUpdate"}) {
      const std::size_t first = journal.find(call);
      EXPECT_NE(first, std::string::npos) << call << " in " << journal;
      EXPECT_EQ(journal.find(call, first + 1), std::string::npos) << call << " in " << journal;
    }
  }
  // The tag is what changed the archetype. Without this check the test would also pass if the
  // entity had never moved.
  EXPECT_TRUE(Zolt::World::HasComponent<Zolt::Static>(world, a));
}

TEST_F(ScriptingSystemTest, CollectionsInsideAPassAndAReloadBetweenFramesLeaveEveryCallInPlace) {
  std::vector<u64> ids;
  for (const char* tag : {"A", "B", "C"}) {
    ids.push_back(Create(tag));
    AddScripts(ids.back(), {std::string(tag) == "B" ? "Collector" : "Recorder"}, {tag});
  }
  Play();
  TakeJournal();
  // B's tag is the recorder's default "R" (a subclass).
  const std::string frame = "A.Update R.Update C.Update A.LateUpdate R.LateUpdate C.LateUpdate";
  for (int i = 0; i < 3; ++i) {
    Frame();
    // The whole journal is compared, so a call lost or repeated after a collection fails in the
    // frame where it happens.
    EXPECT_EQ(TakeJournal(), frame);
  }
  // Used only up to the reload. Afterwards the instance is looked up again and not reached through
  // this reference.
  Quor::MonoWrapper::MonoInstance& collector = ScriptOf(ids[1])->Scripts[0].Instance;
  EXPECT_EQ(collector.ReadField("updates", MONO_TYPE_I4).values, std::vector<Quor::MonoWrapper::ScriptValue>{i32(3)});
  // A reload (the editor hidden: the assembly on disk loaded again) makes every object anew in a
  // new script domain; the next pass reaches the new objects, each once, with their kept values.
  Core::Event::Publish(Quor::ReloadScript{});
  for (const u64 id : ids) EXPECT_TRUE(ScriptOf(id)->Scripts[0].Instance.IsValid());
  TakeJournal();
  for (int i = 0; i < 2; ++i) {
    Frame();
    EXPECT_EQ(TakeJournal(), frame);
  }
  // The count was 3 at the reload and two more frames make 5. A new object that lost its value
  // would give 2.
  EXPECT_EQ(ScriptOf(ids[1])->Scripts[0].Instance.ReadField("updates", MONO_TYPE_I4).values,
            std::vector<Quor::MonoWrapper::ScriptValue>{i32(5)});
}

// ---- Binding -----------------------------------------------------------------------------------

TEST_F(ScriptingSystemTest, PlayStartReportsAndResetsUnknownIdsAndGivesTransformElementsTheirEntity) {
  Zolt::Archetype* base = world->entityManager.GetBaseArchetype();
  // The entity is made with a chosen id, so the field below can name it as a number, the way a
  // saved record does.
  const u64 five = base->CreateEntity(5);
  ASSERT_EQ(five, 5u);
  Zolt::World::AddComponent<Quor::Transform>(world, five);
  const u64 e = Create("Holder");
  AddScripts(e, {"Binder"});
  Quor::MonoWrapper::MonoInstance& instance = ScriptOf(e)->Scripts[0].Instance;
  ScriptVar ids;
  ids.Type = ScriptVar::CLASS;
  ids.isArray = true;
  // The same two ids go into both array fields: 5 exists and 77 does not. The fields differ in
  // type, so the test shows how each treats an unknown id.
  ids.values = {u64(5), u64(77)};
  instance.fields.insert_or_assign("objs", ids);
  instance.fields.insert_or_assign("movers", ids);
  instance.RefreshFields();

  // Begins after the setup, so the list below holds only what play start reports.
  Support::LogCapture log("%l %n: %v");
  Play();
  // The index in the message is that of the bad element, here the 77. `single` was never assigned
  // and is reported by its name alone. The 77 in `movers` gives no line.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "warning APP: Holder | Binder | objs[1] has unassigned/invalid gameobj/prefabs/scene",
                             "warning APP: Holder | Binder | single has unassigned/invalid gameobj/prefabs/scene"}));
  Quor::MonoWrapper::MonoInstance& bound = ScriptOf(e)->Scripts[0].Instance;
  // First the table as play start left it, with the 77 turned into 0. After ReadFieldValues the
  // same element is read from the object, so both sides are shown to be reset.
  EXPECT_EQ(std::get<u64>(bound.fields["objs"].values[1]), 0u);
  EXPECT_EQ(std::get<u64>(bound.fields["single"].values.at(0)), 0u);
  bound.ReadFieldValues();
  EXPECT_EQ(std::get<u64>(bound.fields["objs"].values[0]), 5u);
  EXPECT_EQ(std::get<u64>(bound.fields["objs"].values[1]), 0u);
  EXPECT_EQ(std::get<u64>(bound.fields["movers"].values[0]), 5u);  // a wrapper with _id 5
  EXPECT_EQ(std::get<u64>(bound.fields["movers"].values[1]), 77u);  // left as it was, unreported

  MonoClass* klass = mono_object_get_class(bound.object);
  MonoObject* self = Quor::MonoWrapper::Invoke(mono_class_get_method_from_name(klass, "SelfId", 0), bound.object, nullptr);
  ASSERT_NE(self, nullptr);
  // The script answers with the id of the entity it is bound to, which must be the holder and not
  // one of those in its fields.
  EXPECT_EQ(*static_cast<u64*>(mono_object_unbox(self)), e);
}

// ---- Contacts ------------------------------------------------------------------------------------

TEST_F(ScriptingSystemTest, AContactCallsTheSmallerIdsScriptsFirstWithTheOtherEntity) {
  Zolt::Archetype* base = world->entityManager.GetBaseArchetype();
  ASSERT_EQ(base->CreateEntity(3), 3u);
  ASSERT_EQ(base->CreateEntity(9), 9u);
  AddScripts(3, {"Recorder", "Recorder"}, {"P", "Q"});
  // Q is switched off and must not appear in the journal, although its entity takes part in both
  // contacts.
  ScriptOf(3)->Scripts[1].Active = false;
  AddScripts(9, {"Recorder"}, {"R"});
  TakeJournal();
  // Published without Play, so the scene manager is still paused: contact calls are passed on
  // without regard to it.
  Core::Event::Publish(CollisionEnter{3, 9});
  Core::Event::Publish(TriggerExit{3, 9});
  // Each side is told the id of the other: P on entity 3 gets 9, R on entity 9 gets 3. The first
  // contact is finished on both sides before the second begins.
  EXPECT_EQ(TakeJournal(),
            "P.OnCollisionEnter(9) R.OnCollisionEnter(3) P.OnTriggerExit(9) R.OnTriggerExit(3)");
}

}  // namespace
