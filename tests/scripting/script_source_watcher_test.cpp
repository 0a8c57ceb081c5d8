// The script source watcher and the reload: which focus gains publish ReloadScript (edited,
// new, deleted and nested files, the editor hidden, play running, the folder missing), and a
// reload that keeps a field's value, binds the script to its entity again and survives a build
// that fails.
#include "scripting/ScriptSourceWatcher.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../core/support/LogCapture.h"
#include "core/Event.h"
#include "core/WindowEvents.h"
#include "ecs/World.h"
#include "scene/SceneManager.h"
#include "scripting/Marshalling.h"
#include "scripting/MonoWrapper.h"
#include "scripting/Script.h"
#include "scripting/ScriptEvents.h"
#include "scripting/ScriptingSystem.h"
#include "support/ScriptRuntime.h"

namespace {

namespace fs = std::filesystem;

// Counts ReloadScript events while it lives.
struct ReloadCounter {
  // The bus keeps `this` as a plain pointer, so a counter must stay at one address while it is
  // subscribed. `count` has its initial zero before the constructor body runs, so an event cannot
  // reach it unset.
  ReloadCounter() { token = Core::Event::SubscribeToken<Quor::ReloadScript>(&Count, this); }
  static bool Count(void* self, Quor::ReloadScript) {
    ++static_cast<ReloadCounter*>(self)->count;
    return false;
  }
  int count = 0;
  Core::Event::SubscriptionToken token;
};

// Moves a file's write time forward by `seconds` (no sleeping).
void Touch(const std::string& path, int seconds = 10) {
  // The seconds are added to the file's own stamp, not to the current time, so the new time
  // differs from the old one by exactly that much, however coarse the file system's stamps are and
  // however fast the test runs.
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
}

// One row of the table: the state at the focus gain, the edit made between two focus gains, and
// the number of ReloadScript events expected from it.
struct WatcherCase {
  const char* name;
  bool editorShown;
  bool playing;  // play running (not paused)
  // Runs once the watcher exists and has already seen one focus gain, so a reload counted
  // afterwards can only come from this edit. The paths are relative and need the project's folder
  // to be the current one.
  std::function<void(TestSupport::AssetsFolder&)> change;
  int reloads;
};

// Two edits still give one reload, since a reload covers the whole folder. A new file counts as a
// change but a deleted one does not, and neither does a text file or a source one folder down. The
// last two rows repeat the edit of the first row with one condition changed, so their zero comes
// from that condition alone.
const WatcherCase kWatcherCases[] = {
    {"OneFileEdited", true, false, [](TestSupport::AssetsFolder&) { Touch("Assets/Scripts/Source/A.cs"); }, 1},
    {"TwoFilesEdited", true, false,
     [](TestSupport::AssetsFolder&) {
       Touch("Assets/Scripts/Source/A.cs");
       Touch("Assets/Scripts/Source/B.cs");
     },
     1},
    {"NothingEdited", true, false, [](TestSupport::AssetsFolder&) {}, 0},
    {"NewFile", true, false, [](TestSupport::AssetsFolder& p) { p.Write("Assets/Scripts/Source/C.cs", "//"); }, 1},
    {"DeletedFile", true, false, [](TestSupport::AssetsFolder&) { fs::remove("Assets/Scripts/Source/B.cs"); }, 0},
    {"NotASource", true, false, [](TestSupport::AssetsFolder&) { Touch("Assets/Scripts/Source/notes.txt"); }, 0},
    {"Subfolder", true, false, [](TestSupport::AssetsFolder&) { Touch("Assets/Scripts/Source/AITask/T.cs"); }, 0},
    {"EditorHidden", false, false, [](TestSupport::AssetsFolder&) { Touch("Assets/Scripts/Source/A.cs"); }, 0},
    {"Playing", true, true, [](TestSupport::AssetsFolder&) { Touch("Assets/Scripts/Source/A.cs"); }, 0},
};

class WatcherTest : public ::testing::TestWithParam<WatcherCase> {};

TEST_P(WatcherTest, AFocusGainPublishesOneReloadExactlyWhenAWatchedSourceChanged) {
  const WatcherCase& c = GetParam();
  TestSupport::AssetsFolder project;
  for (const char* file : {"Assets/Scripts/Source/A.cs", "Assets/Scripts/Source/B.cs",
                           "Assets/Scripts/Source/notes.txt", "Assets/Scripts/Source/AITask/T.cs"}) {
    project.Write(file, "//");
  }
  SceneManager scenes;
  // The table says whether play is running and the scene manager says whether it is paused, hence
  // the negation.
  scenes.paused = !c.playing;
  // The link's callback holds a reference to this local, so it is declared before the link and the
  // watcher and outlives both.
  bool shown = c.editorShown;
  Quor::ScriptingLink link;
  link.editorShown = [&shown] { return shown; };
  link.sceneManager = &scenes;
  // Made after the four files are written, so they are its starting state and not new files. Made
  // earlier, it would see them as additions at the first focus gain and the zero expected there
  // would fail.
  Quor::ScriptSourceWatcher watcher(link);
  ReloadCounter reloads;
  // The test subscribes the watcher's handler itself, with the watcher as the pointer handed back.
  // Publishing the event therefore goes the way a real focus gain would, without a window.
  auto token = Core::Event::SubscribeToken<WindowActiveEvent>(
      &Quor::ScriptSourceWatcher::OnWindowActive<WindowActiveEvent>, &watcher);
  Core::Event::Publish(WindowActiveEvent{});
  EXPECT_EQ(reloads.count, 0);  // nothing changed since the watcher was made
  c.change(project);
  Core::Event::Publish(WindowActiveEvent{});
  EXPECT_EQ(reloads.count, c.reloads);
  Core::Event::Publish(WindowActiveEvent{});
  EXPECT_EQ(reloads.count, c.reloads);  // the change is counted once
}

// The row's name becomes the end of the test's name, so it must be unique and made of letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Cases, WatcherTest, ::testing::ValuesIn(kWatcherCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Watcher, AMissingFolderIsReportedOnceAndStartsNoReload) {
  TestSupport::AssetsFolder project;
  SceneManager scenes;
  Quor::ScriptingLink link;
  // With the editor shown and play paused, nothing but the missing folder can hold a reload back.
  link.editorShown = [] { return true; };
  link.sceneManager = &scenes;
  Support::LogCapture log("%l %n: %v");
  Quor::ScriptSourceWatcher watcher(link);
  EXPECT_TRUE(log.Lines().empty());  // a project without the folder starts without a word
  ReloadCounter reloads;
  // Called directly, without the event, to see the return value: false means that no change was
  // found, also when the folder cannot be read.
  EXPECT_FALSE(watcher.CheckForChanges());
  EXPECT_FALSE(watcher.CheckForChanges());
  EXPECT_EQ(reloads.count, 0);
  // Two checks but one line: the second check finds the same folder missing and stays silent.
  ASSERT_EQ(log.Lines().size(), 1u);
  // A search from position 0 that returns 0 is a test for a prefix. What follows the folder's name
  // in the message is left open.
  EXPECT_EQ(log.Lines()[0].rfind("warning APP: Script sources are not watched: \"Assets/Scripts/Source/\"", 0), 0u);
}

// ---- Reload ------------------------------------------------------------------------------------

const char* const kKeeper = "namespace Quor { public class Keeper : MonoBehaviour { public int value = 1; %s } }\n";

std::string KeeperSource(const char* extra) {
  char text[512];
  // `extra` takes the place of the %s in the class body. The whole source with its terminator must
  // fit in 512 bytes; snprintf cuts off the rest, and the script would then not compile.
  std::snprintf(text, sizeof(text), kKeeper, extra);
  return text;
}

class ReloadTest : public TestSupport::ScriptWorldTest {};

TEST_F(ReloadTest, AReloadKeepsTheFieldValuesBindsTheEntityAndAFailedBuildKeepsTheLastAssembly) {
  // The two versions of Self differ only in their answer when unbound, 0 here and 7 after the
  // edit, so one call tells a bound object from an unbound one.
  project->Write("Assets/Scripts/Keeper.cs", KeeperSource("public ulong Self() { return _gameObj != null ? _gameObj.ID : 0; }"));
  SceneManager scenes;
  Quor::ScriptingLink link = Quor::ScriptLink();
  link.sceneManager = &scenes;
  link.editorShown = [] { return true; };
  Quor::ScriptingSystem system(link);
  system.Init();  // builds with the editor shown
  ASSERT_NE(Quor::MonoWrapper::GetClass("Keeper", "Quor"), nullptr);

  const u64 e = Create("Kept");
  ASSERT_TRUE(Zolt::World::AddComponent<Quor::Script>(world, e));
  {
    Quor::ScriptBase slot;
    slot.className = slot.Instance.className = "Keeper";
    ASSERT_TRUE(slot.Instance.Create());
    Zolt::World::GetComponent<Quor::Script>(world, e)->Scripts.push_back(std::move(slot));
  }
  // Looks the component up at each use. No reference is held across a reload, so the checks do not
  // depend on the slot staying at one address.
  auto instance = [&]() -> Quor::MonoWrapper::MonoInstance& {
    return Zolt::World::GetComponent<Quor::Script>(world, e)->Scripts[0].Instance;
  };
  // The script's own value becomes 42 (as the inspector would set it on the live object).
  i32 value = 42;
  // Written to the live object and not to the `fields` table. The source says 1, so the 42 can
  // reach the new object only if the reload reads the old one before dropping it.
  Quor::MonoWrapper::SetFieldValue(instance().object, "value", &value);
  const u32 generation = Quor::MonoWrapper::assemblyGeneration;

  project->Write("Assets/Scripts/Keeper.cs", KeeperSource("public ulong Self() { return _gameObj != null ? _gameObj.ID : 7; }"));
  Core::Event::Publish(Quor::ReloadScript{});
  EXPECT_EQ(Quor::MonoWrapper::assemblyGeneration, generation + 1);
  ASSERT_TRUE(instance().IsValid());
  // Fills the table from the new object first. Without this the next line could pass on a value
  // left in the table while the object itself held 1.
  instance().ReadFieldValues();
  EXPECT_EQ(std::get<i32>(instance().fields["value"].values.at(0)), 42);
  auto self = [&] {
    // The class is taken from the object, so the method belongs to the assembly loaded now and not
    // to the one before the reload.
    MonoClass* klass = mono_object_get_class(instance().object);
    MonoObject* r = Quor::MonoWrapper::Invoke(mono_class_get_method_from_name(klass, "Self", 0), instance().object, nullptr);
    // A call that gives no result counts as 0, which is neither the entity's id nor the 7 of an
    // unbound object.
    return r != nullptr ? *static_cast<u64*>(mono_object_unbox(r)) : 0;
  };
  EXPECT_EQ(self(), e);  // bound again by the reload (the new body would answer 7 unbound)

  // A type with no member name after it is not valid C#, so this build must fail.
  project->Write("Assets/Scripts/Keeper.cs", "namespace Quor { public class Keeper : MonoBehaviour { int } }\n");
  Support::LogCapture log("%l %n: %v");
  Core::Event::Publish(Quor::ReloadScript{});
  EXPECT_EQ(log.Count("warning APP: Mono script compilation failed"), 1);
  ASSERT_TRUE(instance().IsValid());  // the last good assembly, loaded again
  instance().ReadFieldValues();
  EXPECT_EQ(std::get<i32>(instance().fields["value"].values.at(0)), 42);
  system.Shutdown();
}

}  // namespace
