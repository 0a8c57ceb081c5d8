// The editor system on a real world, scene manager and registry, in headless editor frames: the
// history through PostCommand with the save point, saves that fail, the shortcuts over frames
// (held keys, key repeat, play, a text field), commands of play dropped at Stop, the questions
// before New, Open and closing, Save As of the scene in the world, the "Open..." list, the menu
// actions and the loading modal.
#include "editor/EditorSystem.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "core/Event.h"
#include "ecs/Entity.h"
#include "ecs/World.h"
#include "editor/EditorEvents.h"
#include "editor/EditorImGui.h"
#include "editor/Icons.h"
#include "editor/ItemProbe.h"
#include "editor/Menu.h"
#include "editor/PopUp.h"
#include "platform/KeyCodes.h"
#include "resources/ResourceManager.h"
#include "scene/PlayEvents.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"
#include "scene/Subscene.h"
#include "tests/editor/support/EditorFrames.h"

namespace {

using namespace Quor;
using namespace Quor::Editor;
using EditorTest::Ctrl;
using EditorTest::Key;
using EditorTest::Shift;
namespace fs = std::filesystem;

// Renames an entity: a real edit of the scene, undone by the old name.
class RenameCommand final : public ICommand {
public:
  // The entity is kept by id and looked up at every call, so the command can outlive the component
  // it renames and then simply returns false.
  RenameCommand(Zolt::World* world_, u64 id_, std::string name_) : world(world_), id(id_), name(std::move(name_)) {}
  bool Execute() override { return Set(name, &old); }
  bool Undo() override { return Set(old, nullptr); }
  // Shared by both directions. Execute passes &old, so the current name is kept before it is
  // replaced, and a redo keeps it anew. Undo passes null, which leaves old as it is.
  bool Set(const std::string& to, std::string* previous) {
    Zolt::Entity* e = Zolt::World::GetComponent<Zolt::Entity>(world, id);
    if (e == nullptr) return false;
    if (previous != nullptr) *previous = e->Name;
    e->Name = to;
    return true;
  }
  Zolt::World* world;
  u64 id;
  std::string name;
  std::string old;
};

// Counts the menu selections that reach the end of the channel (the editor returns false).
class SelectionCounter {
public:
  // The channel keeps this pointer, so a counter must stay where it was built for as long as it is
  // subscribed.
  SelectionCounter() { m_Token = Core::Event::SubscribeToken<MenuBarSelectEvent>(&On, this); }
  static bool On(void* self, MenuBarSelectEvent e) {
    static_cast<SelectionCounter*>(self)->names.push_back(e.name);
    return false;
  }
  // Whole names are compared, so "Save Scene" does not count "Save Scene As...".
  int Count(const std::string& name) const { return static_cast<int>(std::count(names.begin(), names.end(), name)); }
  std::vector<std::string> names;

private:
  Core::Event::SubscriptionToken m_Token;
};

class EditorSystemTest : public EditorTest::EditorProject {
protected:
  void SetUp() override {
    EditorProject::SetUp();
    entity = Create("Crate");
    // Saved with the name "Crate", so each test starts from a clean scene whose files match the
    // world.
    ASSERT_TRUE(scenes->SaveCurrentScene());
  }
  void Rename(const std::string& name) { PostCommand(std::make_shared<RenameCommand>(world, entity, name)); }
  std::string SavedName() {
    // Reads the file on disk and not the world, so it tells what a save really wrote. The
    // placeholder for a missing entity contains none of the names the tests look for.
    const auto records = FileRecords("Assets/Scenes/Main.subscene", "Entities");
    const auto found = records.find(entity);
    return found == records.end() ? "<missing>" : found->second;
  }
  // Holds Ctrl (and Shift) with `key` down for `frames` frames, then lets go.
  void Hold(u32 key, int frames, bool shift = false) {
    // The modifiers go down before the key and come up after it, so no frame sees the key without
    // them. The extra frame at the end shows the editor the released key, and the next call then
    // counts as a new press.
    Ctrl(true);
    Shift(shift);
    Key(key, true);
    for (int i = 0; i < frames; ++i) Frame();
    Key(key, false);
    Shift(false);
    Ctrl(false);
    Frame();
  }
  bool ShowsModal(const char* title) {
    const ImGuiWindow* w = ImGui::FindWindowByName(title);
    // ImGui keeps a window's record after it was last shown, so finding it is not enough: Active
    // tells whether it was used in the current frame.
    return w != nullptr && w->Active;
  }
  u64 entity = 0;
};

TEST_F(EditorSystemTest, RecordedEditsSetModifiedAndUndoingBackToTheSaveClearsIt) {
  EXPECT_FALSE(editor->modified);
  Rename("Barrel");
  EXPECT_TRUE(editor->modified);
  EXPECT_EQ(NameOf(entity), "Barrel");
  ASSERT_TRUE(editor->SaveScene());
  EXPECT_FALSE(editor->modified);
  EXPECT_NE(SavedName().find("Barrel"), std::string::npos);
  editor->Undo();
  EXPECT_EQ(NameOf(entity), "Crate");
  EXPECT_TRUE(editor->modified) << "the scene differs from its files again";
  editor->Redo();
  EXPECT_FALSE(editor->modified) << "back at the saved state";
  // This mark is no step of the history. The undo and redo below come back to the save point, and
  // the scene still counts as modified until it is saved.
  editor->MarkModified();
  EXPECT_TRUE(editor->modified) << "a direct edit marks the scene until the next save";
  editor->Undo();
  editor->Redo();
  EXPECT_TRUE(editor->modified);
}

TEST_F(EditorSystemTest, AFailedSaveKeepsModifiedAndSaysSo) {
  Rename("Barrel");
  // The sub-scene's file becomes a folder: the save cannot rename its new file over it.
  fs::remove("Assets/Scenes/Main.subscene");
  // The inner folder keeps the outer one from being empty, as an empty folder could still be
  // removed or replaced.
  fs::create_directories("Assets/Scenes/Main.subscene/inside");
  EXPECT_FALSE(editor->SaveScene());
  EXPECT_TRUE(editor->modified);
  // No frame has run since the save, so the message is only waiting and not yet open.
  EXPECT_TRUE(Overlay().Pending());
  EXPECT_EQ(Overlay().Data()._title, "Save Scene");
}

TEST_F(EditorSystemTest, CtrlSHeldSavesOnceAndCtrlShiftSOnlyAsks) {
  SelectionCounter counter;
  Rename("Barrel");
  // Thirty frames with the key down make a single save: the shortcut acts on the press and ignores
  // key repeat.
  Hold(0x53, 30);
  EXPECT_EQ(counter.Count("Save Scene"), 1);
  EXPECT_FALSE(editor->modified);
  // A new edit, so that modified still being true at the end proves that nothing was saved.
  Rename("Crate 2");
  Hold(0x53, 10, true);
  EXPECT_EQ(counter.Count("Save Scene"), 1) << "Ctrl+Shift+S does not save";
  EXPECT_EQ(counter.Count("Save Scene As..."), 1);
  EXPECT_TRUE(ShowsModal("Save Scene As"));
  EXPECT_TRUE(editor->modified);
}

TEST_F(EditorSystemTest, CtrlZHeldUndoesOnceThenAtTheKeyRepeatRate) {
  // Twenty commands fill the history to its cap, so the count before the undos is exactly 20.
  for (int i = 0; i < 20; ++i) Rename("Name " + std::to_string(i));
  const ImGuiIO& io = ImGui::GetIO();
  const int frames = 40;
  int expected = 0;
  for (int i = 0; i < frames; ++i) {
    const float held = io.DeltaTime * static_cast<float>(i);
    // Frame 0 is the press itself. Each later frame asks ImGui whether a repeat falls between the
    // previous hold time and this one. The count follows from the delay and rate in use, so
    // changing those settings does not break the test.
    if (i == 0 || ImGui::CalcTypematicRepeatAmount(held - io.DeltaTime, held, io.KeyRepeatDelay, io.KeyRepeatRate) > 0) {
      ++expected;
    }
  }
  // More than two shows that the key did repeat. Fewer than twenty keeps the history from running
  // empty, where further undos would no longer change the count.
  ASSERT_GT(expected, 2);
  ASSERT_LT(expected, 20);
  Hold(0x5A, frames);
  EXPECT_EQ(editor->History().UndoCount(), 20u - static_cast<u32>(expected));
  // One redo gives one step back: with 5 undos the count goes from 15 to 16.
  Hold(0x59, 1);
  EXPECT_EQ(editor->History().UndoCount(), 21u - static_cast<u32>(expected)) << "Ctrl+Y redoes";
}

TEST_F(EditorSystemTest, NoShortcutActsInPlayOrWhileATextFieldHasTheKeyboard) {
  SelectionCounter counter;
  Rename("Barrel");
  // Only the flag is set. A real start of play would save the scene and clear the edit that the
  // shortcuts must leave alone.
  scenes->playing = true;
  Hold(0x53, 2);
  Hold(0x5A, 2);
  EXPECT_EQ(counter.Count("Save Scene"), 0);
  EXPECT_EQ(NameOf(entity), "Barrel");
  // Publishing calls the editor directly, so the result is there without a frame.
  Core::Event::Publish(MenuBarSelectEvent{std::string(Icons::Undo) + " Undo"});
  EXPECT_EQ(NameOf(entity), "Crate") << "the Edit menu still undoes in play";
  // Brings "Barrel" back, because the text field check below has to start with an edit that Ctrl+Z
  // could undo.
  Core::Event::Publish(MenuBarSelectEvent{std::string(Icons::Redo) + " Redo"});
  scenes->playing = false;

  Core::Event::Publish(MenuBarSelectEvent{"Save Scene As..."});
  Frame();
  Frame();  // the question's field has the keyboard
  Hold(0x5A, 3);
  EXPECT_EQ(NameOf(entity), "Barrel") << "Ctrl+Z in a text field is the field's";
  Hold(0x53, 2);
  // Still zero after the question was opened, since "Save Scene As..." is counted under its own
  // name.
  EXPECT_EQ(counter.Count("Save Scene"), 0);
}

TEST_F(EditorSystemTest, ACommandPostedInPlayIsGoneAfterStop) {
  Rename("Edited");
  scenes->OnPlayScene();
  ASSERT_TRUE(scenes->playing);
  EXPECT_FALSE(editor->modified) << "play saved the scene";
  auto inPlay = std::make_shared<RenameCommand>(world, entity, "Played");
  PostCommand(inPlay);
  // The rename made before play and the one made during it.
  EXPECT_EQ(editor->History().UndoCount(), 2u);
  scenes->OnStopScene();
  FinishFrame();
  EXPECT_EQ(editor->History().UndoCount(), 1u);
  // The play command must not be left on the redo side either, where it could be run on the edited
  // scene.
  EXPECT_EQ(editor->History().RedoCount(), 0u);
  // The one reference left is the local inPlay.
  EXPECT_EQ(inPlay.use_count(), 1) << "the history released the play command";
  EXPECT_FALSE(editor->modified);
  EXPECT_EQ(NameOf(entity), "Edited") << "the scene came back from the files saved at play";
}

TEST_F(EditorSystemTest, ClosingWithUnsavedEditsAsksAndOnlyOkCloses) {
  Core::Event::Publish(WindowCloseEvent{});
  EXPECT_EQ(window.closes, 1) << "nothing unsaved: closes at once";
  window.closes = 0;
  Rename("Barrel");
  Core::Event::Publish(WindowCloseEvent{});
  EXPECT_EQ(window.closes, 0);
  // Sent while the first question is still waiting. A single Cancel then settles both requests.
  Core::Event::Publish(WindowCloseEvent{});  // a second request adds nothing
  EXPECT_EQ(Overlay().Data()._title, "Closing Quor...");
  EXPECT_EQ(Overlay().Data()._displayText, "Scene has been modified but not saved.\n\nAre You Sure?\n\n");
  Answer(false);
  EXPECT_EQ(window.closes, 0);
  // The menu entry goes through the same question as the window's close button, and OK closes
  // exactly once.
  Core::Event::Publish(MenuBarSelectEvent{"Quit Quor"});
  Answer(true);
  EXPECT_EQ(window.closes, 1);
}

TEST_F(EditorSystemTest, OpeningAnotherSceneWithUnsavedEditsAsksFirst) {
  const u64 other = scenes->CreateScene("Other");
  ASSERT_NE(other, 0u);
  // A marker text: after Cancel it must still be there, which shows that the title is not touched
  // before the answer.
  window.title = "before";
  Rename("Barrel");
  editor->RequestSceneChange(other);
  EXPECT_EQ(Overlay().Data()._title, "Changing scene...");
  Answer(false);
  // 0 means that no scene change is waiting.
  EXPECT_EQ(scenes->pendingScene, 0u);
  EXPECT_EQ(window.title, "before");
  EXPECT_TRUE(editor->modified);
  editor->RequestSceneChange(other);
  Answer(true);
  // OK only notes the scene to open, while the title and the modified flag change at once. The
  // current scene itself is swapped in FinishFrame.
  EXPECT_EQ(scenes->pendingScene, other);
  EXPECT_EQ(window.title, "Quor - Assets/Scenes/Other.scene");
  EXPECT_FALSE(editor->modified);
  FinishFrame();
  EXPECT_EQ(scenes->currentScene, other);
}

TEST_F(EditorSystemTest, NewSceneAsksBeforeDiscardingEditsAndRefusesABadName) {
  Rename("Barrel");
  Core::Event::Publish(MenuBarSelectEvent{"New Scene"});
  EXPECT_EQ(Overlay().Data()._title, "Creating a new scene...");
  Answer(false);
  EXPECT_FALSE(Overlay().open || Overlay().Pending()) << "Cancel asks nothing more";
  Core::Event::Publish(MenuBarSelectEvent{"New Scene"});
  Answer(true);
  EXPECT_EQ(Overlay().Data()._title, std::string(Icons::WindowMaximize) + " New Scene");
  // The name question needs these frames before its text field takes what is typed.
  Frame();
  Frame();
  // Taken as a path from Assets/Scenes, this name would end up as Assets/Escape.scene, the file
  // checked for below.
  EditorTest::Type("../Escape");
  Answer(true);
  EXPECT_FALSE(fs::exists("Assets/Escape.scene"));
  EXPECT_EQ(scenes->pendingScene, 0u);
  EXPECT_EQ(Overlay().Data()._title, "New Scene") << "a message says the name was refused";
  // Closes the message, so no question is left open for the calls that follow.
  Answer(true);

  // Called directly it asks nothing. The scene file is written at once, and the change to it waits
  // as pendingScene.
  editor->CreateNewScene("Fresh");
  EXPECT_TRUE(fs::exists("Assets/Scenes/Fresh.scene"));
  EXPECT_NE(scenes->pendingScene, 0u);
  EXPECT_EQ(window.title, "Quor - Assets/Scenes/Fresh.scene");
  EXPECT_FALSE(editor->modified);
}

TEST_F(EditorSystemTest, SaveAsWritesTheSceneInTheWorldWithEverySubsceneAndAsksBeforeReplacing) {
  // A second sub-scene with an entity, and unsaved edits in both.
  const u64 extra = scenes->CreateSubscene("Props");
  ASSERT_NE(extra, 0u);
  // Creating a sub-scene does not make it part of the scene. It is added to the set and loaded by
  // hand before an entity is moved into it.
  scenes->GetCurrentScene()->subscenes.insert(extra);
  resources->LoadResource(extra, false);
  const u64 lamp = Create("Lamp");
  scenes->MoveEntityToSubscene(lamp, extra);
  Rename("Edited crate");
  // The file still says "Crate" while the world says "Edited crate". Keeping both shows later that
  // the copy was made from the world and the old file was left as it was.
  const std::string mainBefore = folder->Read("Assets/Scenes/Main.subscene");
  const auto before = WorldRecords();

  // No scene has this name yet, so it is written without a question.
  editor->SaveSceneAs("Copy");
  const u64 copy = scenes->pendingScene;
  ASSERT_NE(copy, 0u);
  EXPECT_FALSE(editor->modified);
  EXPECT_EQ(folder->Read("Assets/Scenes/Main.subscene"), mainBefore) << "the old scene's files are left alone";
  EXPECT_TRUE(fs::exists("Assets/Scenes/Copy.subscene"));
  // The further sub-scene is named after the new scene and its own old name, while the first one
  // takes the scene's name alone.
  EXPECT_TRUE(fs::exists("Assets/Scenes/Copy_Props.subscene"));
  FinishFrame();
  ASSERT_EQ(scenes->currentScene, copy);
  // The records now come from the copy's files, as the scene was changed at the end of the frame.
  EXPECT_EQ(WorldRecords(), before) << "the copy holds the scene as it was in the world";
  EXPECT_EQ(SceneOf(copy)->subscenes.size(), 2u);

  // Saving as "Main" now replaces that scene: the question first.
  Rename("Second edit");
  editor->SaveSceneAs("Main");
  EXPECT_EQ(Overlay().Data()._title, "Save Scene As");
  Answer(false);
  // After Cancel nothing has been written and the edit still counts as unsaved.
  EXPECT_EQ(folder->Read("Assets/Scenes/Main.subscene"), mainBefore);
  EXPECT_TRUE(editor->modified);
  editor->SaveSceneAs("Main");
  Answer(true);
  // The replaced scene keeps its id, so whatever refers to Main by id finds the new contents.
  EXPECT_EQ(scenes->pendingScene, mainScene);
  FinishFrame();
  EXPECT_EQ(NameOf(entity), "Second edit");
  // Although the scene was replaced, its earlier sub-scene file has the same text as at the start:
  // the new contents went to other files.
  EXPECT_EQ(folder->Read("Assets/Scenes/Main.subscene"), mainBefore) << "no sub-scene file is written over";

  editor->SaveSceneAs("bad/name");
  EXPECT_EQ(Overlay().Data()._title, "Save Scene As");
  EXPECT_NE(Overlay().Data()._displayText.find("cannot name a scene"), std::string::npos);
}

TEST_F(EditorSystemTest, TheOpenListIsSortedByNameAndFollowsTheSetOfScenesNotItsSize) {
  const u64 b = scenes->CreateScene("b");
  const u64 upper = scenes->CreateScene("A");
  const u64 lower = scenes->CreateScene("a");
  ASSERT_TRUE(b != 0 && upper != 0 && lower != 0);
  Frame();
  std::vector<std::string> names;
  for (const auto& child : editor->openList->children) names.push_back(child->name);
  // Names are ordered by character code, so capitals come before small letters: "Main" stands
  // before "a".
  EXPECT_EQ(names, (std::vector<std::string>{"A", "Main", "a", "b"}));

  // One scene deleted and another added between two frames: the count stays, the list changes.
  resources->DeleteResource(b);
  const u64 c = scenes->CreateScene("c");
  ASSERT_NE(c, 0u);
  Frame();
  names.clear();
  for (const auto& child : editor->openList->children) names.push_back(child->name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "Main", "a", "c"}));
  editor->RequestSceneChange(b);
  EXPECT_EQ(scenes->pendingScene, 0u) << "a scene that is gone is not opened";

  // Through the menu: Scene, Open..., "c".
  ClickItem("Scene");
  // The pointer resting on "Open..." opens the submenu, and the frames that follow give it time to
  // appear before "c" is clicked.
  EditorTest::MouseTo(Quor::Editor::ItemProbe::Centre("Open..."));
  Frame();
  Frame();
  Frame();
  ClickItem("c");
  EXPECT_EQ(scenes->pendingScene, c);
  EXPECT_EQ(window.title, "Quor - Assets/Scenes/c.scene");
}

TEST_F(EditorSystemTest, MenuNamesMatchWholeOrByTheWordAfterTheGlyph) {
  SelectionCounter counter;
  Rename("Barrel");
  // Matching is exact, so this is not taken for "Save Scene". Below, the glyph in front of "Undo"
  // is skipped and the word after it decides.
  Core::Event::Publish(MenuBarSelectEvent{"Save Scene "});
  EXPECT_TRUE(editor->modified) << "a trailing blank is another name";
  Core::Event::Publish(MenuBarSelectEvent{std::string(Icons::Undo) + " Undo"});
  EXPECT_EQ(NameOf(entity), "Crate");
  Core::Event::Publish(MenuBarSelectEvent{"About"});
  Core::Event::Publish(MenuBarSelectEvent{"Save Scene"});
  EXPECT_FALSE(editor->modified);
}

TEST_F(EditorSystemTest, TheEditorMenuShowsAndHidesTheClosableWindows) {
  std::vector<std::string> names;
  for (const auto& menu : editor->menuBar.children) names.push_back(menu->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Scene", "Edit", "Editor", "Help"}));
  // Index 2 is the Editor menu in the order just compared. The cast is unchecked, so it relies on
  // that order.
  const auto& editorMenu = static_cast<MenuList&>(*editor->menuBar.children[2]);
  names.clear();
  for (const auto& item : editorMenu.children) names.push_back(item->name);
  // These are the windows marked closable, in the order in which the editor keeps them.
  EXPECT_EQ(names, (std::vector<std::string>{"Profiler", "Output", "AI Behavior Tree", "Animator", "Settings"}));
  ImWindow* profiler = editor->FindWindow("Profiler");
  ASSERT_NE(profiler, nullptr);
  ClickItem("Editor");
  Frame();
  ClickItem("Profiler");
  EXPECT_FALSE(profiler->open);
  // The click changes open at once, but wasOpen follows only when the window is updated in the
  // next frame.
  Frame();
  EXPECT_FALSE(profiler->wasOpen) << "the window base saw it close";
  ClickItem("Editor");
  Frame();
  ClickItem("Profiler");
  EXPECT_TRUE(profiler->open);
}

TEST_F(EditorSystemTest, ThePleaseWaitModalShowsOnlyWhileResourcesLoad) {
  Frame();
  EXPECT_FALSE(ShowsModal("Please Wait..."));
  // The counter is set directly, so the modal can be checked without a real load. It gets two
  // frames to appear and two to go away.
  resources->loadsInFlight = 1;
  Frame();
  Frame();
  EXPECT_TRUE(ShowsModal("Please Wait..."));
  resources->loadsInFlight = 0;
  Frame();
  Frame();
  EXPECT_FALSE(ShowsModal("Please Wait..."));
}

TEST_F(EditorSystemTest, TheTwelveWindowsKeepTheirTitlesFlagsAndOrder) {
  struct Row {
    const char* title;
    bool open;
    bool closable;
    ImGuiWindowFlags flags;
  };
  const Row rows[] = {{"Game", true, false, 0xC0018},     {"Viewport", true, false, 0xC0018},
                      {"Inspector", true, false, 0x8},    {"Profiler", true, true, 0x8},
                      {"Output", true, true, 0x8},        {"FileSystem", true, false, 0x8},
                      {"Hierarchy", true, false, 0x8},    {"Controller", true, false, 0x2A},
                      {"AI Behavior Tree", false, true, 0xC0018}, {"Animator", false, true, 0xC0018},
                      {"Settings", false, true, 0xC0008}};
  // The table has eleven rows for twelve windows. The last one, at index 11, is the popup overlay,
  // which is checked by its type after the loop.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const ImWindow& w = *editor->Windows()[i];
    EXPECT_STREQ(w.Name(), rows[i].title);
    EXPECT_EQ(w.open, rows[i].open) << rows[i].title;
    EXPECT_EQ(w.closable, rows[i].closable) << rows[i].title;
    EXPECT_EQ(w.flags, rows[i].flags) << rows[i].title;
  }
  EXPECT_NE(dynamic_cast<PopUpOverlay*>(editor->Windows()[11].get()), nullptr);
}

}  // namespace
