// The asset browser on a temporary project in headless editor frames: the listing (hidden
// extensions exactly, folders first, registry marks), rename, move and delete carrying the
// ".meta" sidecar with a registry that never points at a missing file, a file dragged onto a
// folder, files dropped on the window as SDL drop events (the converter a fake), the new-asset
// menu and its refusals, the preview's fit, breadcrumbs, "Open" through a fake opener, and a
// click on a prefab selecting its master.
#include "editor/ImFileSystem.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL_events.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "core/Event.h"
#include "core/FileUtils.h"
#include "ecs/Entity.h"
#include "ecs/World.h"
#include "editor/EditorEvents.h"
#include "editor/EditorSystem.h"
#include "editor/Icons.h"
#include "editor/ItemProbe.h"
#include "editor/NewAssetFiles.h"
#include "editor/PopUp.h"
#include "engine/Engine.h"
#include "engine/Window.h"
#include "platform/KeyCodes.h"
#include "resources/ConvertedFiles.h"
#include "resources/ResourceManager.h"
#include "scene/Prefab.h"
#include "scene/SelectionEvents.h"
#include "tests/editor/support/EditorFrames.h"

namespace {

namespace fs = std::filesystem;
using namespace Quor;
using namespace Quor::Editor;
using EditorTest::MouseButton;
using EditorTest::MouseTo;

// Counts the announcements of changed asset files.
struct ChangeCounter {
  // The handler gets this object's raw address as its context, so a ChangeCounter must stay where
  // it was built while it is subscribed; copying one would leave the first address in use.
  ChangeCounter() { token = Core::Event::SubscribeToken<ResourceChangedEvent>(&ChangeCounter::On, this); }
  static bool On(void* context, ResourceChangedEvent) {
    ++static_cast<ChangeCounter*>(context)->count;
    return false;
  }
  int count = 0;
  // Declared after count, so it is destroyed before it.
  Core::Event::SubscriptionToken token;
};

// Fixture that finds the asset browser of a fresh editor project and replaces its two outward
// actions, opening a path and running the converter, with lambdas that record into the fixture.
// Tests either call the browser's methods directly or drive it with clicks and drags on probed
// items, then compare disk, registry and tree, which can each go wrong separately.
class ImFileSystemTest : public EditorTest::EditorProject {
protected:
  void SetUp() override {
    RegisterEngineReflection();  // the controllers' properties
    EditorProject::SetUp();
    // The cast relies on the window of this name being an ImFileSystem; the assertion below
    // catches a missing window only. As a fatal failure in SetUp it also keeps the test body from
    // running with a null browser.
    browser = static_cast<ImFileSystem*>(editor->FindWindow("FileSystem"));
    ASSERT_NE(browser, nullptr);
    browser->opener = [this](const std::string& path) {
      opened.push_back(path);
      return true;
    };
    // The result flag is read at each run, not when the lambda is installed, so a test can switch
    // converterSucceeds halfway and the next drop sees a failing converter.
    browser->converter = [this] {
      ++converterRuns;
      return converterSucceeds;
    };
  }
  // The names of a folder's children, in order ("<name>/" for folders).
  std::vector<std::string> Listing(const std::string& path) {
    std::vector<std::string> names;
    // A missing path and a path that names a file both end as a null cast and give "<no folder>",
    // which keeps them apart from an empty folder, whose listing is an empty vector.
    const auto* folder = dynamic_cast<DirectoryFolder*>(browser->FindEntry(path));
    if (folder == nullptr) return {"<no folder>"};
    for (const auto& child : folder->children) {
      names.push_back(child->name + (dynamic_cast<DirectoryFolder*>(child.get()) != nullptr ? "/" : ""));
    }
    return names;
  }
  // Null both for an unknown path and for a folder, so a test that reads a field of the result
  // asserts on the pointer first or expects the file to be there.
  const DirectoryFile* File(const std::string& path) { return dynamic_cast<DirectoryFile*>(browser->FindEntry(path)); }
  u64 GuidOf(const std::string& path) {
    const auto found = resources->guidsByPath.find(path);
    // Zero stands for "not registered" throughout these tests, so a comparison of two GUIDs needs
    // a separate check that one of them is not zero.
    return found != resources->guidsByPath.end() ? found->second : 0;
  }
  // Answers the shown text question with `text`.
  void AnswerText(const char* text) {
    // The frames let the question be drawn before the characters arrive; the answer is then
    // confirmed as with its accept button.
    Frame();
    Frame();
    EditorTest::Type(text);
    Answer(true);
  }
  bool MessageShown(const std::string& titlePart) {
    // The title is searched for a part because titles start with an icon glyph, as in the Rename
    // question. It counts only while a message is open or waiting to open, so a title left over
    // from an answered one does not match.
    return (Overlay().open || Overlay().Pending()) && Overlay().Data()._title.find(titlePart) != std::string::npos;
  }
  void DismissMessage() {
    // Does nothing without a message, so it can follow a refusal whose message the test has not
    // checked.
    if (Overlay().open || Overlay().Pending()) Answer(true);
  }
  // Shows folder `path` in the content pane.
  void Enter(const std::string& path) {
    // Sets the folder directly instead of clicking through the tree; the frames then draw its
    // content, so that the "content:" and "crumb:" items have rectangles to click.
    browser->currentFolder = path;
    Frame();
    Frame();
  }
  // Drags from one probe rectangle to another with the left button.
  void Drag(const std::string& from, const std::string& to) {
    MouseTo(ItemProbe::Centre(from));
    Frame();
    MouseButton(0, true);
    Frame();
    const ImVec2 start = ItemProbe::Centre(from);
    // A move of 12 by 4 pixels with the button held passes ImGui's default drag threshold of 6, so
    // the drag starts from the source item before the mouse jumps to the target.
    MouseTo(ImVec2(start.x + 12.0f, start.y + 4.0f));
    Frame();
    MouseTo(ItemProbe::Centre(to));
    Frame();
    Frame();
    // Released only after two frames over the target: ImGui delivers a payload on release to the
    // item that is accepting it, so the target must have been hovered with the drag under way.
    MouseButton(0, false);
    Frame();
    Frame();
  }

  ImFileSystem* browser = nullptr;
  std::vector<std::string> opened;
  int converterRuns = 0;
  bool converterSucceeds = true;
};

TEST_F(ImFileSystemTest, TheListingHidesExactlyTheSourceAndSidecarExtensionsAndPutsFoldersFirst) {
  for (const char* name : {"a.fbx", "a.FBX", "a.obj", "a.OBJ", "a.tga", "a.jpg", "a.jpeg", "a.JPG", "a.JPEG", "a.png",
                           "a.PNG", "a.meta", "x.TGA", "y.Png", "z.META", "w.animcon", "Wood.tex"}) {
    folder->Write(std::string("Assets/Lib/") + name);
  }
  // Sub holds no file of its own, only Deep, so it shows that a folder is listed for its subfolder
  // and that a listing goes one level down.
  folder->Write("Assets/Lib/Sub/Deep/d.txt");
  folder->Write("Assets/Lib/Only/o.txt");
  fs::create_directories("Assets/Lib/Empty");
  AddFile("Assets/Lib/Set.scene", "{}", 777);
  browser->RebuildTree();

  // Extensions are compared with their case: a.tga is hidden but x.TGA is shown, and likewise
  // y.Png and z.META. Names sort by character code, capitals first, so Wood.tex precedes
  // w.animcon; ignoring case would turn these two round, since '.' sorts before 'o'.
  EXPECT_EQ(Listing("Assets/Lib"), (std::vector<std::string>{"Empty/", "Only/", "Sub/", "Set.scene", "Wood.tex",
                                                             "w.animcon", "x.TGA", "y.Png", "z.META"}));
  EXPECT_EQ(Listing("Assets/Lib/Sub"), std::vector<std::string>{"Deep/"});
  // Registry marks: an unknown kind is unregistered; a new texture is registered by the rebuild
  // and not loaded.
  ASSERT_NE(File("Assets/Lib/x.TGA"), nullptr);
  EXPECT_EQ(File("Assets/Lib/x.TGA")->guid, 0u);
  ASSERT_NE(File("Assets/Lib/Wood.tex"), nullptr);
  // The rebuild makes this GUID, so its value is not known here and the next line compares it with
  // the registry. Without this check two zeros would pass as equal.
  EXPECT_NE(File("Assets/Lib/Wood.tex")->guid, 0u);
  EXPECT_EQ(File("Assets/Lib/Wood.tex")->guid, GuidOf("Assets/Lib/Wood.tex"));
  EXPECT_FALSE(File("Assets/Lib/Wood.tex")->loaded);
  EXPECT_TRUE(fs::exists("Assets/Lib/Wood.tex.meta")) << "the rebuild writes the new resource's sidecar";
  EXPECT_TRUE(File("Assets/Scenes/Main.scene")->loaded) << "the current scene is loaded";
  // Labels: a glyph for known kinds, the bare name for the others.
  EXPECT_EQ(File("Assets/Lib/Wood.tex")->label, std::string(Icons::Image) + " Wood.tex");
  EXPECT_EQ(File("Assets/Lib/w.animcon")->label, "w.animcon");
  EXPECT_EQ(browser->FindEntry("Assets/Lib")->label, std::string(Icons::Folder) + " Lib");

  // Drawn: the tree row opens the folder; its content shows the shown files only.
  Frame();
  ClickItem("tree:Assets/Lib");
  EXPECT_EQ(browser->currentFolder, "Assets/Lib");
  Frame();
  // A negative x from the probe means the item was not drawn; the two files and folders that
  // should be visible are told from the hidden a.png by that sign.
  EXPECT_GE(ItemProbe::Centre("content:Assets/Lib/x.TGA").x, 0.0f);
  EXPECT_GE(ItemProbe::Centre("content:Assets/Lib/Only").x, 0.0f);
  EXPECT_LT(ItemProbe::Centre("content:Assets/Lib/a.png").x, 0.0f);
  // A folder that is gone sends the content pane back to the root, and its files get no new
  // sidecars.
  fs::remove_all("Assets/Lib");
  browser->RebuildTree();
  EXPECT_EQ(browser->currentFolder, "Assets");
  // Wood.tex was registered when its folder vanished; writing its sidecar again would have to
  // bring the folder back, which this would notice.
  EXPECT_FALSE(fs::exists("Assets/Lib"));
}

struct RenameCase {
  // Typed without an extension; the file keeps its own, so "Run" turns Walk.tex into Run.tex.
  const char* name;
  bool renamed;
};

TEST_F(ImFileSystemTest, RenameKeepsTheGuidMovesTheSidecarAndRefusesBadNamesAndTakenTargets) {
  const u64 walk = AddFile("Assets/Tex/Walk.tex", "walk", 4001);
  AddFile("Assets/Tex/Other.tex", "other", 4002);
  // A sidecar with no file beside it. The name looks free if only the .tex is checked, but a
  // rename to it would overwrite this sidecar and its GUID 4999.
  folder->Write("Assets/Tex/Stale.tex.meta", TestSupport::MetaText(4999, 2));
  browser->RebuildTree();
  ChangeCounter changes;
  // The first two names would leave the folder through a path separator, the third is empty,
  // "Other" is taken by a file and "Stale" by a sidecar alone. The accepted name comes last, so
  // each refusal is tried on the untouched Walk.tex.
  const RenameCase cases[] = {
      {"../x", false}, {"a/b", false}, {"", false}, {"Other", false}, {"Stale", false}, {"Run", true},
  };
  std::string current = "Assets/Tex/Walk.tex";
  for (const RenameCase& c : cases) {
    // Announcements are counted per case as a difference: none for a refusal, exactly one for a
    // rename.
    const int before = changes.count;
    EXPECT_EQ(browser->RenameFile(current, c.name), c.renamed) << c.name;
    if (!c.renamed) {
      EXPECT_TRUE(MessageShown("Rename")) << "refusing \"" << c.name << "\" says so";
      EXPECT_EQ(changes.count, before) << "a refusal announces no change";
      EXPECT_EQ(GuidOf(current), walk);
      EXPECT_EQ(folder->Read(current), "walk");
      // Closed before the next case, or its check could be satisfied by this message.
      DismissMessage();
      continue;
    }
    current = "Assets/Tex/" + std::string(c.name) + ".tex";
    EXPECT_EQ(changes.count, before + 1);
  }
  EXPECT_EQ(current, "Assets/Tex/Run.tex");
  EXPECT_EQ(folder->Read("Assets/Tex/Run.tex"), "walk");
  EXPECT_EQ(GuidOf("Assets/Tex/Run.tex"), walk) << "the registry is re-keyed, the GUID kept";
  EXPECT_EQ(GuidOf("Assets/Tex/Walk.tex"), 0u);
  EXPECT_FALSE(fs::exists("Assets/Tex/Walk.tex.meta")) << "no stale sidecar stays behind";
  EXPECT_TRUE(fs::exists("Assets/Tex/Run.tex.meta"));
  EXPECT_EQ(folder->Read("Assets/Tex/Other.tex"), "other") << "a taken name is never replaced";
  EXPECT_EQ(folder->Read("Assets/Tex/Stale.tex.meta"), TestSupport::MetaText(4999, 2));

  // A file gone behind the browser's back: the move fails and the registry stays as it was.
  fs::remove("Assets/Tex/Run.tex");
  EXPECT_FALSE(browser->RenameFile("Assets/Tex/Run.tex", "Sprint"));
  EXPECT_TRUE(MessageShown("Rename"));
  EXPECT_EQ(GuidOf("Assets/Tex/Run.tex"), walk);
  EXPECT_EQ(GuidOf("Assets/Tex/Sprint.tex"), 0u);
  // Run.tex.meta is still on disk here, so this shows that a failed move of the file does not
  // carry its sidecar along.
  EXPECT_FALSE(fs::exists("Assets/Tex/Sprint.tex.meta"));
}

TEST_F(ImFileSystemTest, RenameThroughTheFileMenuAndItsQuestion) {
  const u64 walk = AddFile("Assets/Tex/Walk.tex", "walk", 4001);
  browser->RebuildTree();
  Enter("Assets/Tex");
  // Button 1 is the right button, which opens the file's menu.
  ClickItem("content:Assets/Tex/Walk.tex", 1);
  ClickItem("Rename");
  EXPECT_EQ(Overlay().Data()._title, std::string(Icons::WindowRestore) + " Rename");
  AnswerText("Run");
  EXPECT_EQ(GuidOf("Assets/Tex/Run.tex"), walk);
  EXPECT_TRUE(fs::exists("Assets/Tex/Run.tex.meta"));
  // The registry and the disk are checked straight after the answer, the tree after one more
  // frame.
  Frame();
  EXPECT_NE(File("Assets/Tex/Run.tex"), nullptr) << "the change rebuilt the tree";
  EXPECT_EQ(File("Assets/Tex/Walk.tex"), nullptr);
}

TEST_F(ImFileSystemTest, DeletingAPrefabDetachesItsInstancesAndRemovesItsSidecar) {
  const u64 crate = Create("Crate");
  const u64 prefab = CreatePrefab(crate, "Crate", "Assets/Prefab/");
  ASSERT_NE(prefab, 0u);
  ASSERT_TRUE(Zolt::World::HasComponent<Zolt::PrefabInstance>(world, crate));
  AddFile("Assets/Tex/Wood.tex", "wood", 4100);
  fs::create_directories("Assets/Tex/Empty");
  browser->RebuildTree();
  // Cleared after the set-up, so that a set flag below can only come from the deletion.
  editor->modified = false;

  EXPECT_TRUE(browser->DeleteFile("Assets/Prefab/Crate.prefab"));
  EXPECT_FALSE(Zolt::World::HasComponent<Zolt::PrefabInstance>(world, crate)) << "the instance is detached";
  EXPECT_NE(NameOf(crate), "<none>") << "and keeps its components";
  EXPECT_TRUE(editor->modified);
  EXPECT_FALSE(fs::exists("Assets/Prefab/Crate.prefab"));
  EXPECT_FALSE(fs::exists("Assets/Prefab/Crate.prefab.meta"));
  EXPECT_EQ(resources->FindResource(prefab), nullptr);

  EXPECT_TRUE(browser->DeleteFile("Assets/Tex/Wood.tex"));
  EXPECT_FALSE(fs::exists("Assets/Tex/Wood.tex.meta"));
  EXPECT_EQ(GuidOf("Assets/Tex/Wood.tex"), 0u);
  // A new file of that name is a new resource, not the deleted one come back.
  folder->Write("Assets/Tex/Wood.tex", "new");
  browser->RebuildTree();
  EXPECT_NE(GuidOf("Assets/Tex/Wood.tex"), 4100u);

  // The open scene stays.
  EXPECT_FALSE(browser->DeleteFile("Assets/Scenes/Main.scene"));
  EXPECT_TRUE(MessageShown("Delete"));
  DismissMessage();
  EXPECT_TRUE(fs::exists("Assets/Scenes/Main.scene"));
  EXPECT_NE(GuidOf("Assets/Scenes/Main.scene"), 0u);

  // Still holds the rewritten Wood.tex and the folder Empty; a refusal must leave both, and Empty
  // is deleted further down.
  EXPECT_FALSE(browser->DeleteFolder("Assets/Tex")) << "not empty";
  EXPECT_TRUE(MessageShown("Delete"));
  DismissMessage();
  EXPECT_TRUE(fs::exists("Assets/Tex/Wood.tex"));
  EXPECT_FALSE(browser->DeleteFolder("Assets"));
  DismissMessage();
  EXPECT_TRUE(browser->DeleteFolder("Assets/Tex/Empty"));
  EXPECT_FALSE(fs::exists("Assets/Tex/Empty"));
}

TEST_F(ImFileSystemTest, AFileDraggedOntoAFolderMovesThereWithItsSidecarAndGuid) {
  const u64 walk = AddFile("Assets/Tex/Walk.tex", "walk", 4001);
  fs::create_directories("Assets/Moved");
  AddFile("Assets/Taken/Walk.tex", "taken", 4003);
  browser->RebuildTree();
  Enter("Assets/Tex");
  // The drag crosses panes: it starts on the file in the content pane and ends on the folder's row
  // in the tree.
  Drag("content:Assets/Tex/Walk.tex", "tree:Assets/Moved");
  EXPECT_EQ(folder->Read("Assets/Moved/Walk.tex"), "walk");
  EXPECT_TRUE(fs::exists("Assets/Moved/Walk.tex.meta"));
  EXPECT_FALSE(fs::exists("Assets/Tex/Walk.tex.meta"));
  EXPECT_EQ(GuidOf("Assets/Moved/Walk.tex"), walk);
  Frame();
  EXPECT_NE(File("Assets/Moved/Walk.tex"), nullptr);

  // Onto a folder holding that name: refused; a GUID that names no resource: nothing.
  EXPECT_FALSE(browser->MoveResourceToFolder(walk, "Assets/Taken"));
  EXPECT_TRUE(MessageShown("Move"));
  DismissMessage();
  EXPECT_EQ(folder->Read("Assets/Taken/Walk.tex"), "taken");
  EXPECT_EQ(GuidOf("Assets/Moved/Walk.tex"), walk);
  EXPECT_FALSE(browser->MoveResourceToFolder(123456, "Assets/Taken"));
  // An unknown GUID is refused silently. This can be told only because the message of the refused
  // move before it was dismissed.
  EXPECT_FALSE(Overlay().open || Overlay().Pending());
}

// Three files dropped on the window (one already in the current folder) as SDL drop events.
void DropOnWindow(const std::vector<std::string>& paths) {
  Window window;
  // SDL's drop event holds a plain char pointer that is not const, so the paths are copied into
  // strings, which own the text until after the closing event.
  std::vector<std::string> files = paths;
  SDL_Event begin{};
  begin.type = SDL_DROPBEGIN;
  window.WndProc(begin);
  for (std::string& file : files) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = file.data();
    window.WndProc(e);
  }
  SDL_Event end{};
  // The begin and complete events bracket the files into one drop; the caller relies on this when
  // it expects one converter run for three files.
  end.type = SDL_DROPCOMPLETE;
  window.WndProc(end);
}

TEST_F(ImFileSystemTest, ADropCopiesWhatIsNewRunsTheConverterOnceAndSaysWhatHappened) {
  folder->Write("Outside/a.png", "A");
  folder->Write("Outside/b b.tex", "B");
  folder->Write("Outside/Walk.tex", "outside");
  AddFile("Assets/Tex/Walk.tex", "walk", 4001);
  browser->RebuildTree();
  // Set without drawing any frames, since a drop needs the target folder but no item on screen.
  browser->currentFolder = "Assets/Tex";
  const std::string outside = (folder->project / "Outside").generic_string();
  DropOnWindow({outside + "/a.png", outside + "/b b.tex", outside + "/Walk.tex"});
  EXPECT_EQ(converterRuns, 1);
  EXPECT_EQ(folder->Read("Assets/Tex/a.png"), "A");
  EXPECT_EQ(folder->Read("Assets/Tex/b b.tex"), "B");
  EXPECT_EQ(folder->Read("Assets/Tex/Walk.tex"), "walk") << "an existing file is left alone";
  EXPECT_NE(File("Assets/Tex/b b.tex"), nullptr) << "rebuilt: the new texture is listed";
  EXPECT_NE(GuidOf("Assets/Tex/b b.tex"), 0u);
  ASSERT_TRUE(MessageShown(" File Dropped!"));
  // A reference into the overlay's data, so it is read before the message is dismissed.
  const std::string& text = Overlay().Data()._displayText;
  EXPECT_NE(text.find("The dropped resource has been received."), std::string::npos);
  EXPECT_NE(text.find("Copied: a.png, b b.tex"), std::string::npos) << text;
  EXPECT_NE(text.find("Skipped: Walk.tex"), std::string::npos) << text;
  EXPECT_EQ(text.find("converter failed"), std::string::npos);
  DismissMessage();

  // A folder dropped into itself is not copied; the converter still runs once.
  browser->currentFolder = "Assets";
  DropOnWindow({(folder->project / "Assets").generic_string()});
  // The counter runs on through the test: one run per drop gives 1, 2 and 3, even where nothing
  // was copied.
  EXPECT_EQ(converterRuns, 2);
  EXPECT_FALSE(fs::exists("Assets/Assets"));
  ASSERT_TRUE(MessageShown(" File Dropped!"));
  EXPECT_NE(Overlay().Data()._displayText.find("cannot be copied into itself"), std::string::npos);
  DismissMessage();

  converterSucceeds = false;
  folder->Write("Outside/c.png", "C");
  DropOnWindow({outside + "/c.png"});
  EXPECT_EQ(converterRuns, 3);
  ASSERT_TRUE(MessageShown(" File Dropped!"));
  EXPECT_NE(Overlay().Data()._displayText.find("The converter failed"), std::string::npos);
}

TEST_F(ImFileSystemTest, TheNewAssetMenuMakesFilesInTheCurrentFolderAndRefusesBadNames) {
  fs::create_directories("Assets/Scripts");
  browser->RebuildTree();
  Enter("Assets/Scripts");
  // A right click on the empty part of the content pane opens "RCMenu".
  ImVec2 min;
  ImVec2 max;
  // The folder is empty, so the breadcrumb serves as the anchor: a point 40 pixels right of its
  // left edge and 120 below it lies in the pane with no item under it.
  ASSERT_TRUE(ItemProbe::Find("crumb:Assets/Scripts", &min, &max));
  Click(ImVec2(min.x + 40.0f, max.y + 120.0f), 1);
  ClickItem("New Script (.cs)");
  EXPECT_EQ(Overlay().Data()._title, std::string(Icons::File) + " New Script");
  EXPECT_EQ(Overlay().Data()._displayText, "Choose a script name...\n\n");
  AnswerText("Player");
  EXPECT_EQ(folder->Read("Assets/Scripts/Player.cs"), ScriptFileText("Player"));
  EXPECT_NE(File("Assets/Scripts/Player.cs"), nullptr) << "rebuilt at once";
  EXPECT_NE(GuidOf("Assets/Scripts/Player.cs"), 0u);

  // The argument picks the kind of asset by index: 0 is the script and 3 the animation controller,
  // as the titles show.
  browser->AskForNewAsset(0);
  AnswerText("class");
  EXPECT_TRUE(MessageShown("New Script")) << "a keyword is no class name";
  EXPECT_FALSE(fs::exists("Assets/Scripts/class.cs"));
  DismissMessage();

  browser->AskForNewAsset(3);
  EXPECT_EQ(Overlay().Data()._title, std::string(Icons::File) + " New Animation Controller");
  AnswerText("Walker");
  const u64 controller = GuidOf("Assets/Scripts/Walker.animcon");
  ASSERT_NE(controller, 0u);
  EXPECT_TRUE(resources->FindResource(controller)->loaded.load()) << "a new controller is loaded at once";
  // Called past the question, with the name just used, so the refusal is shown to sit in the
  // creating step and not in the dialog.
  EXPECT_FALSE(browser->CreateNewAsset(3, "Walker")) << "never over an existing controller";
  EXPECT_TRUE(MessageShown("New Animation Controller"));
}

TEST_F(ImFileSystemTest, ThePreviewFitsTheTexturesLongerSideToTheRegionWidth) {
  struct FitCase {
    i32 width, height;
    float region;
    ImVec2 shown;
  };
  // The factor is the region width over the longer side: 100 x 200 in 150 gives 150 / 200 = 0.75,
  // so 75 x 150. A zero width or height gives an empty size instead of a division by zero or a
  // stretched strip.
  const FitCase cases[] = {
      {100, 200, 150.0f, ImVec2(75.0f, 150.0f)},
      {200, 100, 150.0f, ImVec2(150.0f, 75.0f)},
      {64, 64, 32.0f, ImVec2(32.0f, 32.0f)},
      {0, 200, 150.0f, ImVec2(0.0f, 0.0f)},
      {100, 0, 150.0f, ImVec2(0.0f, 0.0f)},
  };
  for (const FitCase& c : cases) {
    const ImVec2 size = ImFileSystem::PreviewImageSize(c.width, c.height, c.region);
    EXPECT_FLOAT_EQ(size.x, c.shown.x) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(size.y, c.shown.y) << c.width << "x" << c.height;
  }

  // A real 100 x 200 texture, selected by a click, drawn twice as high as the region is wide.
  ConvertedFiles::TextureImage image;
  image.width = 100;
  image.height = 200;
  image.channels = 4;
  // One byte per channel: 100 x 200 x 4 = 80000 bytes, to match the size given above.
  image.pixels.assign(100 * 200 * 4, 0x80);
  fs::create_directories("Assets/Tex");
  {
    // The block closes the stream, so the whole texture is on disk before the tree is rebuilt and
    // the file read.
    std::ofstream out("Assets/Tex/Tall.tex", std::ios::binary);
    ASSERT_TRUE(ConvertedFiles::WriteTextureFile(out, image));
  }
  browser->RebuildTree();
  Enter("Assets/Tex");
  ClickItem("content:Assets/Tex/Tall.tex");
  EXPECT_EQ(browser->selectedFileName, "Tall.tex");
  // The rebuild registers a texture without loading it, so it is loaded here before the frame that
  // draws the preview.
  resources->LoadAllResources(false);
  Frame();
  ImVec2 min;
  ImVec2 max;
  ASSERT_TRUE(ItemProbe::Find("preview:image", &min, &max));
  // Compared as a ratio because the region's width depends on the window layout; the next check
  // rules out a tiny image that merely has the right shape.
  EXPECT_NEAR((max.y - min.y) / (max.x - min.x), 2.0f, 0.01f);
  EXPECT_GT(max.x - min.x, 50.0f);
}

TEST_F(ImFileSystemTest, BreadcrumbsOpenAndAPrefabClickSelectsItsMaster) {
  folder->Write("Assets/A/B/c.txt");
  const u64 crate = Create("Crate");
  const u64 prefab = CreatePrefab(crate, "Crate", "Assets/A/B/");
  ASSERT_NE(prefab, 0u);
  browser->RebuildTree();
  Enter("Assets/A/B");
  u64 selected = 0;
  // The token is kept for the rest of the test and, declared after selected, is destroyed before
  // the variable its handler writes to.
  auto token = Core::Event::SubscribeToken<SelectEntityEvent>(
      [](void* context, SelectEntityEvent e) {
        *static_cast<u64*>(context) = e.entity.num;
        return false;
      },
      &selected);
  ClickItem("content:Assets/A/B/Crate.prefab");
  ASSERT_NE(GetPrefab(prefab), nullptr);
  EXPECT_EQ(selected, GetPrefab(prefab)->Entity);
  // Needed because selected starts at 0: without it, a click that published nothing would pass if
  // the prefab's entity were 0 as well.
  EXPECT_NE(selected, 0u);

  ClickItem("crumb:Assets/A");
  EXPECT_EQ(browser->currentFolder, "Assets/A");
  // Draws the shorter breadcrumb row of the new folder before the next crumb is looked up.
  Frame();
  ClickItem("crumb:Assets");
  EXPECT_EQ(browser->currentFolder, "Assets");

  // "Open" hands the whole path, as one argument, to the opener.
  Enter("Assets/A/B");
  ClickItem("content:Assets/A/B/c.txt", 1);
  ClickItem("Open containing folder...");
  ASSERT_EQ(opened.size(), 1u);
  // The opener gets the absolute path of the folder that holds c.txt, not of the file itself.
  EXPECT_EQ(opened[0], (folder->project / "Assets/A/B").generic_string());
}

}  // namespace
