// The UI system's records and mirroring: the render instance and text record of each UI entity
// through the world's add, remove, hide and show events, the element and text refreshes (texture,
// lockRatio matrix, line breaks, font, the missing-font warning), the texture rules (loading
// keeps a component dirty, a failed load does not), and, on the GL test context, the fonts, the
// play-start uploads and the picture the UI pass draws from the components.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/Event.h"
#include "ecs/Entity.h"
#include "graphics/Frame.h"
#include "graphics/GeometryInstance.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "resources/Font.h"
#include "scene/PlayEvents.h"
#include "scene/Transform.h"
#include "support/UIWorld.h"
#include "tests/graphics/support/DemoScene.h"
#include "tests/graphics/support/FrameTest.h"
#include "tests/graphics/support/TestFiles.h"
#include "tests/graphics/support/TestResources.h"
#include "ui/UIRows.h"

namespace fs = std::filesystem;

namespace {

using namespace Quor;
using Core::Math::Mat4x4;
using UITest::UIWorld;
using VantorTest::HandleOf;

// Drives the UI system on a small world and reads what it leaves in the renderer's tables, where
// quads and texts are looked up by entity id. Adding, removing, hiding and showing act on those
// records at once, through the world's events, so many checks need no frame. Settings travel
// later: a frame copies them while the component is dirty, and an element's pose follows even when
// it is clean. One fixture holds just a world and a resource manager; the other starts the
// renderer first, so its tests can look at uploaded textures and at the pixels of a drawn frame.
constexpr u64 kTexture = 701;
// The same number as kTexture + 1, which the play-start test gives to its second texture. A test
// that needs that texture and this font together has to pick another GUID.
constexpr u64 kFont = 702;

Vantor::GeometryInstance* Instance(u64 id) { return Vantor::GetGeometryInstance(id); }

// The diagonal matrix (a, 1, 1, 1).
Mat4x4 Diagonal(f32 a) {
  Mat4x4 m = Mat4x4::Identity();
  m.m[0] = a;
  return m;
}

class UISystemTest : public ::testing::Test {
protected:
  VantorTest::TestResources resources;
  UIWorld scene;
};

// --- Records ---

TEST_F(UISystemTest, AddAndRemoveEventsKeepOneQuadPerEntityAndOneTextRecordPerText) {
  // An element without Transform: an instance at the identity.
  const u64 bare = scene.Create<UIElement>();
  ASSERT_NE(Instance(bare), nullptr);
  EXPECT_EQ(Instance(bare)->renderInfo.modelMatrix, Mat4x4::Identity());
  EXPECT_TRUE(Instance(bare)->renderInfo.isUI && Instance(bare)->renderInfo.ignoreLight);
  EXPECT_FALSE(Instance(bare)->renderInfo.hasShadow);
  EXPECT_TRUE(Vantor::uiBatch.Contains(bare));
  // The quad exists already, but the element's settings are still to be copied into it. The set
  // byte is what makes the next frame do so.
  EXPECT_TRUE(scene.Get<UIElement>(bare)->IsDirty);

  // An element gaining a button: one instance, rebuilt; the button reuses it.
  const u64 both = scene.Create<Transform, UIElement>();
  scene.Place(both, 1.0f, 2.0f, 0.5f, 1.0f, 1.0f);
  // Kept only to compare addresses. The add event below replaces the instance, so nothing may be
  // read through this pointer afterwards.
  const Vantor::GeometryInstance* before = Instance(both);
  ASSERT_TRUE(scene.Add<UIButton>(both));
  ASSERT_NE(Instance(both), nullptr);
  EXPECT_NE(Instance(both), before) << "every add event on an element's entity rebuilds its quad";
  EXPECT_FALSE(scene.Get<UIButton>(both)->IsDirty) << "the button found an instance";
  // Index 12 of the matrix is the x position. The entity was moved to x = 1 after its first quad
  // was made and no frame has run since, so the 1 can come only from the rebuild.
  EXPECT_EQ(Instance(both)->renderInfo.modelMatrix.m[12], 1.0f) << "placed at the transform";

  // Losing the element keeps the quad for the button, which redraws it.
  ASSERT_TRUE(scene.Remove<UIElement>(both));
  ASSERT_NE(Instance(both), nullptr);
  // The button was clean until now. Without this mark no frame would copy its settings into the
  // quad it has taken over, and the quad would go on showing those of the removed element.
  EXPECT_TRUE(scene.Get<UIButton>(both)->IsDirty);
  ASSERT_TRUE(scene.Remove<UIButton>(both));
  EXPECT_EQ(Instance(both), nullptr) << "the last image-type component takes the quad";

  // Removing the text of an element + text entity erases only the text record.
  const u64 labelled = scene.Create<Transform, UIElement, UIText>();
  ASSERT_NE(Vantor::GetTextInstance(labelled), nullptr);
  ASSERT_TRUE(scene.Remove<UIText>(labelled));
  EXPECT_EQ(Vantor::GetTextInstance(labelled), nullptr);
  EXPECT_NE(Instance(labelled), nullptr);
  // ... and removing a button from a button + text entity takes only the quad.
  const u64 captioned = scene.Create<Transform, UIButton, UIText>();
  ASSERT_TRUE(scene.Remove<UIButton>(captioned));
  EXPECT_EQ(Instance(captioned), nullptr);
  EXPECT_NE(Vantor::GetTextInstance(captioned), nullptr);

  // Destroying an entity takes both records.
  const u64 gone = scene.Create<Transform, UIElement, UIText>();
  scene.world->entityManager.DestroyEntityNow(gone);
  EXPECT_EQ(Instance(gone), nullptr);
  EXPECT_EQ(Vantor::GetTextInstance(gone), nullptr);
}

TEST_F(UISystemTest, HidingTagsHideTheRecordsAndShowingRestoresThemFromIsActive) {
  const u64 id = scene.Create<Transform, UIElement, UIText>();
  const u64 inactive = scene.Create<Transform, UIButton>();
  scene.Get<UIButton>(inactive)->SetIsActive(false);
  scene.Frame(0, 0);
  ASSERT_TRUE(Instance(id)->renderInfo.active);
  ASSERT_FALSE(Instance(inactive)->renderInfo.active);

  ASSERT_TRUE(scene.Add<Zolt::Disabled>(id));
  ASSERT_TRUE(scene.Add<Zolt::Disabled>(inactive));
  EXPECT_FALSE(Instance(id)->renderInfo.active);
  EXPECT_EQ(Vantor::GetTextInstance(id)->active, 0);
  // The second tag goes on before the first comes off, so the entity passes through Disabled, both
  // tags, MasterPrefab alone and then none. Taking a tag away may show the records only when no
  // other hiding tag is left, which the two removals check in turn.
  ASSERT_TRUE(scene.Add<Zolt::MasterPrefab>(id));
  ASSERT_TRUE(scene.Remove<Zolt::Disabled>(id));
  EXPECT_FALSE(Instance(id)->renderInfo.active) << "still a prefab master";
  ASSERT_TRUE(scene.Remove<Zolt::MasterPrefab>(id));
  EXPECT_TRUE(Instance(id)->renderInfo.active);
  EXPECT_EQ(Vantor::GetTextInstance(id)->active, 1);
  ASSERT_TRUE(scene.Remove<Zolt::Disabled>(inactive));
  EXPECT_FALSE(Instance(inactive)->renderInfo.active) << "shown from its IsActive";

  // A prefab master's child (and an entity read with a hiding tag) starts hidden.
  const u64 child = scene.Create<Transform, UIElement, UIText, Zolt::MasterPrefabChild>();
  EXPECT_FALSE(Instance(child)->renderInfo.active);
  EXPECT_EQ(Vantor::GetTextInstance(child)->active, 0);
  ASSERT_TRUE(scene.Remove<Zolt::MasterPrefabChild>(child));
  EXPECT_TRUE(Instance(child)->renderInfo.active);
}

TEST_F(UISystemTest, DisablingAnyEntityResetsEveryControlsStackingButBarsAndEnablingResetsItsOwn) {
  const u64 button = scene.Create<Transform, UIButton>();
  const u64 box = scene.Create<Transform, UICheckbox>();
  const u64 handle = scene.Create<Transform, UISlider>();
  const u64 bar = scene.Create<Transform, UISlider>();
  scene.Get<UISlider>(handle)->isHandle = true;
  // Sets the verdicts to covered by hand. No frame runs in this test, so stacking never recomputes
  // them, and a verdict that turns true again must come from a tag event.
  const auto cover = [&] {
    scene.Get<UIButton>(button)->IsOnTop = scene.Get<UICheckbox>(box)->IsOnTop = false;
    scene.Get<UISlider>(handle)->IsOnTop = scene.Get<UISlider>(bar)->IsOnTop = false;
  };
  cover();
  ASSERT_TRUE(scene.Add<Zolt::Disabled>(scene.Create<Transform>()));
  EXPECT_TRUE(scene.Get<UIButton>(button)->IsOnTop && scene.Get<UIButton>(button)->IsDirty);
  EXPECT_TRUE(scene.Get<UICheckbox>(box)->IsOnTop);
  EXPECT_TRUE(scene.Get<UISlider>(handle)->IsOnTop);
  EXPECT_FALSE(scene.Get<UISlider>(bar)->IsOnTop) << "a bar is left alone";

  ASSERT_TRUE(scene.Add<Zolt::Disabled>(bar));
  // Disabling the bar has just reset the other controls, as the first half showed. They are
  // covered again here, so that the effect of enabling can be told apart from that of disabling.
  cover();
  ASSERT_TRUE(scene.Remove<Zolt::Disabled>(bar));
  EXPECT_TRUE(scene.Get<UISlider>(bar)->IsOnTop) << "its own slider, bar or not";
  EXPECT_FALSE(scene.Get<UIButton>(button)->IsOnTop);
}

TEST_F(UISystemTest, ShutdownTakesTheRecordsAwayAndAfterItNoEventReachesTheSystem) {
  // Three kinds of entity that a careless walk could miss: one with two records, one without a
  // Transform and one that is disabled. A record left behind would outlive its component, because
  // clearing the world sends no remove events.
  const u64 kept = scene.Create<Transform, UIElement, UIText>();
  const u64 bare = scene.Create<UIButton>();
  const u64 hidden = scene.Create<Transform, UISlider, Zolt::Disabled>();
  scene.system->Shutdown();
  for (const u64 id : {kept, bare, hidden}) {
    EXPECT_EQ(Instance(id), nullptr) << "the engine clears its world without events next";
    EXPECT_EQ(Vantor::GetTextInstance(id), nullptr);
  }
  const u64 id = scene.Create<Transform, UIElement, UIText, UIButton, UICheckbox, UISlider, Zolt::MasterPrefab>();
  ASSERT_TRUE(scene.Remove<Zolt::MasterPrefab>(id));
  EXPECT_EQ(Instance(id), nullptr);
  EXPECT_EQ(Vantor::GetTextInstance(id), nullptr);
  scene.Frame(0, 0);
  EXPECT_EQ(Instance(id), nullptr);
  scene.system->Init();  // subscribed again for the fixture's own Shutdown
}

// --- Elements ---

TEST_F(UISystemTest, AnElementMirrorsItsSettingsWhileDirtyAndItsPoseEveryFrame) {
  const u64 id = scene.Create<Transform, UIElement>();
  UIElement& e = *scene.Get<UIElement>(id);
  e.SetColor({0.2f, 0.4f, 0.6f, 0.5f});
  e.SetRenderMode(Vantor::RenderMode::WIREFRAME);
  e.SetFlipX(true);
  scene.Frame(0, 0);
  const Vantor::RenderInfo& info = Instance(id)->renderInfo;
  EXPECT_EQ(info.color, Color4(0.2f, 0.4f, 0.6f, 0.5f));
  EXPECT_EQ(info.renderMode, Vantor::RenderMode::WIREFRAME);
  EXPECT_TRUE(info.flipX);
  EXPECT_FALSE(e.IsDirty);
  EXPECT_EQ(info.textures, Vantor::TextureSet{});

  // Clean: only the pose follows.
  e.Color = {1, 0, 0, 1};
  scene.Place(id, 3.0f, 0.0f, 0.0f, 1.0f, 1.0f);
  // The colour above was written straight to the field, not through SetColor, so the byte stayed
  // clear and the quad keeps its old colour. Pausing the world as well shows that the pose is
  // mirrored even when the game is not running.
  scene.running = false;
  scene.Frame(0, 0);
  EXPECT_EQ(info.color, Color4(0.2f, 0.4f, 0.6f, 0.5f));
  EXPECT_EQ(info.modelMatrix.m[12], 3.0f);
}

TEST_F(UISystemTest, LockRatioWidensTheQuadByTheDrawnTexturesAspect) {
  const std::shared_ptr<Texture> texture = resources.AddTexture(kTexture, "Banner", true);
  // 41 is the texture id that the quad must show. The size of 200 by 100 gives an aspect of 2,
  // hence Diagonal(2) with the ratio locked and the identity without it.
  UIWorld::Register(*texture, 41, 200, 100);
  for (const bool lock : {true, false}) {
    const u64 id = scene.Create<Transform, UIElement>();
    UIElement& e = *scene.Get<UIElement>(id);
    e.SetDiffuse(HandleOf(".tex", kTexture));
    e.SetLockRatio(lock);
    scene.Frame(0, 0);
    EXPECT_EQ(Instance(id)->renderInfo.textures.diffuse, 41);
    EXPECT_EQ(Instance(id)->renderInfo.rootTransform, lock ? Diagonal(2.0f) : Mat4x4::Identity()) << lock;
    EXPECT_FALSE(e.IsDirty);
  }
}

TEST_F(UISystemTest, ATextureStillLoadingKeepsTheElementDirtyAndAFailedOneDoesNot) {
  const std::shared_ptr<Texture> texture = resources.AddTexture(kTexture, "Late", false);
  const u64 id = scene.Create<Transform, UIElement>();
  scene.Get<UIElement>(id)->SetDiffuse(HandleOf(".tex", kTexture));
  for (int frame = 0; frame < 3; ++frame) scene.Frame(0, 0);
  EXPECT_TRUE(scene.Get<UIElement>(id)->IsDirty) << "retried while the texture is to come";
  EXPECT_EQ(Instance(id)->renderInfo.textures.diffuse, -1);

  // Loaded but not described while a task of it is still running.
  VantorTest::TestResources::Load(*texture);
  texture->pending = true;
  scene.Frame(0, 0);
  EXPECT_TRUE(scene.Get<UIElement>(id)->IsDirty);
  EXPECT_EQ(Instance(id)->renderInfo.textures.diffuse, -1);

  texture->pending = false;
  texture->loaded = false;
  // Failure has to end the retries. With the texture neither loaded nor pending, an element that
  // went on waiting for it would stay dirty and be refreshed every frame for good.
  texture->loadFailed = true;
  scene.Frame(0, 0);
  EXPECT_FALSE(scene.Get<UIElement>(id)->IsDirty) << "a failed load leaves the plain colour, once";
  EXPECT_EQ(Instance(id)->renderInfo.textures.diffuse, -1);
}

// --- Texts ---

TEST_F(UISystemTest, LineBreaksGoEveryLimitCharactersOfTheOriginalText) {
  struct Case {
    std::string text;
    u32 limit;
    std::string expected;
  };
  const std::string letters = "abcdefghijklmnopqrstuvwxy";  // 25
  // The expected texts fit breaks put in at index limit, then every limit + 1 characters of the
  // growing text, as long as the index is below the original length. With limit 10, 25 letters get
  // breaks at 10 and 21, but 21 letters only at 10, since 21 is not below 21. With limit 1 the
  // breaks go in at 1, 3 and so on up to 23, which makes twelve and leaves the tail from m
  // unbroken.
  const Case cases[] = {
      {letters, 10, "abcdefghij\nklmnopqrst\nuvwxy"},
      {letters.substr(0, 21), 10, "abcdefghij\nklmnopqrstu"},
      {"abcdefghij\nklmnopqrst", 10, "abcdefghij\nklmnopqrst"},
      {letters, 0, letters},
      {letters, 25, letters},
      {letters, 24, letters.substr(0, 24) + "\ny"},
      {letters, 1, "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nmnopqrstuvwxy"},
      {letters, 0xFFFFFFFFu, letters},
      {"", 3, ""},
  };
  // Limit 0 means no limit, and a limit equal to the length adds nothing. The largest u32 is in
  // the table because limit + 1 would wrap to 0 in 32 bits; the text must still come back
  // unchanged.
  for (const Case& c : cases) {
    EXPECT_EQ(UISystem::InsertLineBreaks(c.text, c.limit), c.expected) << c.text << " / " << c.limit;
  }
}

TEST_F(UISystemTest, ATextMirrorsItsSettingsAndWarnsOnceARefreshWithoutFont) {
  VantorTest::AppLogCapture log;
  const u64 id = scene.Create<Transform, UIText>();
  scene.world->entityManager.GetComponent<Zolt::Entity>(id)->Name = "Title";
  UIText& t = *scene.Get<UIText>(id);
  t.SetText("abcdefghijklmnopqrstuvwxy");
  t.SetCharacterLimit(10);
  t.SetFontSize(20);
  t.SetLineSpacing(1.5f);
  t.SetColor({1, 0, 0, 1});
  scene.Place(id, -2.0f, 1.0f, 0.25f, 1.0f, 1.0f);
  scene.Frame(0, 0);
  // The second frame finds the text clean, since a refresh clears the byte even when the font is
  // missing. Were it kept dirty, the warning would come again each frame.
  scene.Frame(0, 0);
  const Vantor::TextInstance& record = *Vantor::GetTextInstance(id);
  EXPECT_EQ(record.text, "abcdefghij\nklmnopqrst\nuvwxy");
  EXPECT_EQ(t.Text, "abcdefghijklmnopqrstuvwxy") << "the component keeps its text";
  EXPECT_EQ(record.scale, Core::Math::Vec3(2.0f, 2.0f, 1.0f));
  EXPECT_FLOAT_EQ(record.lineSpacing, 1.0f);
  EXPECT_EQ(record.color, Color4(1, 0, 0, 1));
  EXPECT_EQ(record.position, Core::Math::Vec3(-2.0f, 1.0f, 0.25f));
  EXPECT_EQ(record.fontName, "");
  EXPECT_FALSE(t.IsDirty);
  const std::string text = log.Text();
  const std::string warning = "Missing font (\"Title\")";
  EXPECT_NE(text.find(warning), std::string::npos) << text;
  EXPECT_EQ(text.find(warning), text.rfind(warning)) << "one refresh, one warning";

  // A font resource the text renderer does not hold: said so, and the record keeps its font.
  auto font = std::make_shared<Font>();
  font->guid = kFont;
  font->path = "Assets/Fonts/Other.ttf";
  resources.manager.resources[kFont] = font;
  t.SetFont(HandleOf(".ttf", kFont));
  scene.Frame(0, 0);
  EXPECT_EQ(record.fontName, "");
  EXPECT_NE(log.Text().find("Font \"Assets/Fonts/Other.ttf\" of \"Title\" is not loaded"), std::string::npos);
}

// --- On the GL test context ---

class UISystemPictureTest : public VantorTest::FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    VantorTest::FrameSetup setup;
    setup.configWidth = setup.windowWidth = 320;
    setup.configHeight = setup.windowHeight = 180;
    ASSERT_TRUE(Start(setup));
  }
};

TEST_F(UISystemPictureTest, PlayStartUploadsTheImagesOfEveryUIEntityDisabledOnesToo) {
  VantorTest::TestResources resources;
  resources.AddTexture(kTexture, "Sign", true);
  resources.AddTexture(kTexture + 1, "Box", true);
  UIWorld scene(320, 180, false);
  const u64 hidden = scene.Create<Transform, UIElement, Zolt::Disabled>();
  scene.Get<UIElement>(hidden)->SetDiffuse(HandleOf(".tex", kTexture));
  const u64 box = scene.Create<Transform, UICheckbox, Zolt::MasterPrefab>();
  scene.Get<UICheckbox>(box)->SpareState = HandleOf(".tex", kTexture + 1);
  // Neither image may be known to the renderer before the event, or finding it afterwards would
  // prove nothing. No frame runs in this test, so the upload has to come from PlayInit itself.
  ASSERT_EQ(Vantor::FindTexture("Assets/Sign.tex"), nullptr);
  Core::Event::Publish(PlayInit{});
  EXPECT_NE(Vantor::FindTexture("Assets/Sign.tex"), nullptr);
  EXPECT_NE(Vantor::FindTexture("Assets/Box.tex"), nullptr) << "the spare image is uploaded too";
}

TEST_F(UISystemPictureTest, TheUIPassDrawsTheElementsAndTextsTheSystemMirrors) {
  VantorTest::TempFolder project;
  const fs::path previous = fs::current_path();
  fs::create_directories(fs::path(project.Path()) / "Assets/FreeTypeFont");
  // The test needs the DejaVu font installed at this path. copy_file throws when it is missing,
  // which fails the test at once.
  fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                fs::path(project.Path()) / "Assets/FreeTypeFont/DejaVuSans.ttf");
  // The asset paths are relative to the current folder, so the change has to come before the world
  // is built, as building it loads the fonts.
  fs::current_path(project.Path());
  {
    // The block sets the lifetimes: at its end the world goes first, then the resources, and only
    // then does the test leave the project's folder, which is removed last.
    VantorTest::TestResources resources;
    auto font = std::make_shared<Font>();
    font->guid = kFont;
    font->path = "Assets/FreeTypeFont/DejaVuSans.ttf";
    resources.manager.resources[kFont] = font;
    UIWorld scene(320, 180, false);  // Init loads the project's fonts
    ASSERT_TRUE(Vantor::textRenderer.HasFont(font->path));

    // A red quad on the left half, a white "H" on the right.
    const u64 quad = scene.Create<Transform, UIElement>();
    scene.Place(quad, -0.8f, 0.0f, 0.0f, 1.0f, 1.0f);
    scene.Get<UIElement>(quad)->SetColor({1, 0, 0, 1});
    const u64 label = scene.Create<Transform, UIText>();
    scene.Place(label, 0.5f, -0.2f, 0.0f, 1.0f, 1.0f);
    UIText& text = *scene.Get<UIText>(label);
    text.SetText("H");
    text.SetFont(HandleOf(".ttf", kFont));
    scene.Frame(0, 0);
    Vantor::RenderFrame(false);
    EXPECT_EQ(Vantor::GetTextInstance(label)->fontName, font->path);

    const VantorTest::Image image = ViewImage(Vantor::kGameViewFrameBuffer);
    const auto at = [&](i32 x, i32 y) { return &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3]; };
    // 100 pixels a unit, the origin in the middle: the quad spans x 30..130, y 40..140.
    EXPECT_GT(at(80, 90)[0], 200);
    EXPECT_LT(at(80, 90)[1], 50);
    EXPECT_LT(at(20, 90)[0], 200) << "outside the quad";
    // The label's x of 0.5 lies at pixel 160 + 50 = 210, inside the scanned columns 200 to 259.
    // Green is tested because the pure red quad has none, so it could not be mistaken for the
    // glyph. More than 40 of the 3600 pixels are enough, which leaves room for the font's exact
    // shape and smoothing.
    int white = 0;
    for (i32 y = 60; y < 120; ++y) {
      for (i32 x = 200; x < 260; ++x) white += at(x, y)[1] > 200 ? 1 : 0;
    }
    EXPECT_GT(white, 40) << "the glyph is drawn";

    // Inactive: neither is drawn any more.
    scene.Get<UIElement>(quad)->SetIsActive(false);
    text.SetIsActive(false);
    // The UI pass draws the records, not the components, so a frame of the world has to carry the
    // two changes over before the renderer runs.
    scene.Frame(0, 0);
    Vantor::RenderFrame(false);
    const VantorTest::Image after = ViewImage(Vantor::kGameViewFrameBuffer);
    // The same pixel as at(80, 90) above, written out because that helper reads the first image.
    // At a width of 320 its red byte is at (90 * 320 + 80) * 3 = 86640.
    EXPECT_LT(after.rgb[(90u * after.width + 80) * 3], 200);
  }
  fs::current_path(previous);
}

}  // namespace
