// The frame, read back from the views and the window on the EGL test context: an unlit cube over
// the background with the G-buffer's formats and alphas, the letter-boxed copy, the editor view
// drawn only while the editor is shown, a frame of every instance kind without a GL error, the
// material and bone uniforms, wireframes, the flat pass as a pass-through, frustum culling, the
// model and root transform order, texture-coordinate edits of a shared mesh, the render system
// running the frame, and the golden image of the demo-like scene.
#include "graphics/Frame.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/DirShadow.h"
#include "graphics/LightPasses.h"
#include "graphics/MeshRenderer.h"
#include "graphics/RenderSystem.h"
#include "graphics/RendererInterface.h"
#include "graphics/Texture.h"
#include "scene/Transform.h"
#include "support/DrawHelpers.h"
#include "support/FrameTest.h"
#include "support/RenderWorld.h"

namespace {

using Core::Math::Mat4x4;
using Core::Math::Vec3;
using Vantor::RenderMode;
using VantorTest::AddLight;
using VantorTest::AddMesh;
using VantorTest::AddViewCamera;
using VantorTest::FrameSetup;
using VantorTest::FrameTest;
using VantorTest::MeshSpec;
using VantorTest::Near;
using VantorTest::Rgba;
using VantorTest::WorldMatrix;

const Rgba kRed{1.0f, 0.0f, 0.0f, 1.0f};
const Rgba kBackground{0.2f, 0.2f, 0.2f, 1.0f};
const Rgba kBlack{0.0f, 0.0f, 0.0f, 1.0f};
const Rgba kMarker{1.0f, 0.0f, 1.0f, 1.0f};  // a colour no pass writes

// An unlit red cube of side `side` at `position`.
MeshSpec RedCube(const Vec3& position = {0.0f, 0.0f, 0.0f}, f32 side = 3.0f) {
  MeshSpec cube;
  // The side scales a unit cube about its centre, so the default of 3 puts the faces 1.5 from
  // `position`. The G-buffer position check below relies on that.
  cube.world = WorldMatrix(position, {0.0f, 0.0f, 0.0f}, {side, side, side});
  cube.color = {1.0f, 0.0f, 0.0f, 1.0f};
  // Without lighting the cube comes out in its plain colour, so pixels can be compared with kRed
  // in scenes that have no light.
  cube.ignoreLight = true;
  return cube;
}

// Clears the colour of `fbo` (0: the window) to `color`, keeping the clear colour. (A named
// clear of the default framebuffer leaves Mesa's pbuffer untouched, so it is bound and cleared.)
void Fill(u32 fbo, const Rgba& color) {
  // The clear colour is context state that outlives this call. It is saved here and put back at
  // the end so that a later clear does not pick up the marker colour.
  f32 previous[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glClearColor(color.r, color.g, color.b, color.a);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glClearColor(previous[0], previous[1], previous[2], previous[3]);
}

// Value of int uniform `name` in program `program`.
i32 IntUniform(const char* program, const char* name) {
  const u32 id = Vantor::shaderLibrary.GetProgram(program);
  // If the program has no such uniform, the location is -1 and GL writes nothing. The odd start
  // value then comes back and fails the comparison, where 0 could have passed as a real setting.
  GLint value = -12345;
  glGetUniformiv(id, glGetUniformLocation(id, name), &value);
  return value;
}

std::string DescribePixel(const Rgba& p) {
  return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

TEST_F(FrameTest, AnUnlitRedCubeShowsInTheCentreOverTheBackground) {
  ASSERT_TRUE(Start());
  // The view is 160 x 90, so pixel (80, 45) is its centre, and the corners run from (0, 0) to
  // (159, 89).
  AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 160, 90);
  AddMesh(100, RedCube());
  Vantor::RenderFrame(false);

  EXPECT_TRUE(Near(ViewPixel(0, 80, 45), kRed)) << DescribePixel(ViewPixel(0, 80, 45));
  for (const auto& [x, y] : {std::pair{0, 0}, {159, 0}, {0, 89}, {159, 89}}) {
    EXPECT_TRUE(Near(ViewPixel(0, x, y), kBackground)) << x << ", " << y << ": " << DescribePixel(ViewPixel(0, x, y));
  }
  // The window shows the same picture: the render size is the window's, so there is no bar.
  EXPECT_TRUE(Near(WindowPixel(80, 45), kRed));
  EXPECT_TRUE(Near(WindowPixel(0, 0), kBackground));

  // The G-buffer, in its formats; every attachment holds alpha 1 where the cube was drawn
  // (blending is on), and only there do its flags mark geometry.
  const GLint formats[5] = {GL_RGBA32F, GL_RGBA16F, GL_RGBA, GL_RGBA16F, GL_RGBA16F};
  // The attachments are walked in G-buffer order, so `formats` has to list them in the same order.
  for (u32 k = 0; k < 5; ++k) {
    GLint format = 0;
    glGetTextureLevelParameteriv(Vantor::gBuffers[0].textures[k], 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, formats[k]) << "attachment " << k;
    EXPECT_FLOAT_EQ(GBufferTexel(0, k, 80, 45).a, 1.0f) << "attachment " << k;
  }
  EXPECT_FLOAT_EQ(GBufferTexel(0, 4, 80, 45).b, 1.0f);
  EXPECT_FLOAT_EQ(GBufferTexel(0, 4, 0, 0).b, 0.0f);
  // Attachment 0 keeps world positions, and its blue channel is z: a cube of side 3 at the origin
  // has its front face at z = 3 / 2 = 1.5.
  EXPECT_NEAR(GBufferTexel(0, 0, 80, 45).b, 1.5f, 1e-3f) << "world position of the cube's front face";
  // A finished frame leaves both change flags of the camera at 0.
  EXPECT_EQ(Vantor::cameras.at(1).viewChanged, 0);
  EXPECT_EQ(Vantor::cameras.at(1).projectionChanged, 0);
  GLboolean depthTest = GL_FALSE;
  glGetBooleanv(GL_DEPTH_TEST, &depthTest);
  EXPECT_EQ(depthTest, GL_TRUE) << "a frame ends with depth test on";
}

// One render resolution setting with a window size, and the rectangle the picture should fill
// there. The rest of the window must be black.
struct LetterboxCase {
  const char* name;
  i32 renderResolution;         // Vantor::renderResolution
  i32 windowWidth, windowHeight;  // the drawable
  i32 x0, y0, x1, y1;           // expected game view rectangle in the window (x1, y1 exclusive)
};

TEST_F(FrameTest, TheWindowShowsTheGameViewCentredBetweenBlackBars) {
  // The rectangles follow from centring. A 160 x 90 picture in a 320 x 180 window starts at (320 -
  // 160) / 2 = 80 and (180 - 90) / 2 = 45, and so ends at 240 and 135. In the square window the
  // rows are 221 + 558 = 779.
  const LetterboxCase cases[] = {
      // 1000 x 1000 cut to 16:9 is 1000 x 558: bars of 221 rows above and below.
      {"16:9 of a square window", 1, 1000, 1000, 0, 221, 1000, 779},
      {"the configured size in a larger window", 0, 320, 180, 80, 45, 240, 135},
      {"the window size", 3, 320, 180, 0, 0, 320, 180},
  };
  for (const LetterboxCase& c : cases) {
    SCOPED_TRACE(c.name);
    FrameSetup setup;
    setup.renderResolution = c.renderResolution;
    setup.windowWidth = c.windowWidth;
    setup.windowHeight = c.windowHeight;
    ASSERT_TRUE(Start(setup));
    // The cases share one test, so the camera of the previous case has to go before id 1 is added
    // again at another size.
    VantorTest::ClearScene();
    AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, c.x1 - c.x0, c.y1 - c.y0);
    // The window is filled just before the frame, so a pixel the frame fails to write stays
    // magenta instead of showing something plausible from the previous case.
    Fill(0, kMarker);
    Vantor::RenderFrame(false);

    // The probes sit on the middle of each side, first on the outermost picture pixels and then
    // one pixel beyond them. A rectangle that is off by a single pixel fails on one side or the
    // other.
    const i32 midX = (c.x0 + c.x1) / 2;
    const i32 midY = (c.y0 + c.y1) / 2;
    EXPECT_TRUE(Near(WindowPixel(midX, c.y0), kBackground));
    EXPECT_TRUE(Near(WindowPixel(midX, c.y1 - 1), kBackground));
    EXPECT_TRUE(Near(WindowPixel(c.x0, midY), kBackground));
    EXPECT_TRUE(Near(WindowPixel(c.x1 - 1, midY), kBackground));
    // Bars are probed only where the case has them. With y0 = 0 the row y0 - 1 would be -1,
    // outside the window.
    if (c.y0 > 0) {
      EXPECT_TRUE(Near(WindowPixel(midX, c.y0 - 1), kBlack)) << DescribePixel(WindowPixel(midX, c.y0 - 1));
      EXPECT_TRUE(Near(WindowPixel(midX, 0), kBlack));
      EXPECT_TRUE(Near(WindowPixel(midX, c.y1), kBlack));
      EXPECT_TRUE(Near(WindowPixel(midX, c.windowHeight - 1), kBlack));
    }
    if (c.x0 > 0) {
      EXPECT_TRUE(Near(WindowPixel(c.x0 - 1, midY), kBlack));
      EXPECT_TRUE(Near(WindowPixel(c.x1, midY), kBlack));
    }
    // The corner lies in a bar as soon as there is one in either direction, and otherwise belongs
    // to the picture.
    EXPECT_TRUE(Near(WindowPixel(0, 0), c.x0 > 0 || c.y0 > 0 ? kBlack : kBackground)) << "the marker is gone";
  }
}

TEST_F(FrameTest, TheEditorViewIsDrawnOnlyWhileTheEditorIsShownAndThenNothingIsCopied) {
  FrameSetup setup;
  setup.editorEnabled = true;
  ASSERT_TRUE(Start(setup));
  AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 160, 90);
  // Both cameras have the same placement and size, so the same pixels can be expected from the two
  // views.
  AddViewCamera(2, Vantor::kEditorViewFrameBuffer, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 160, 90);
  AddMesh(100, RedCube());
  const u32 editorView = Vantor::frameBuffers.at(Vantor::kEditorViewFrameBuffer)->fbo;

  // The marker goes into the editor view before the hidden frame, so finding it afterwards proves
  // that nothing was drawn or cleared there.
  Fill(editorView, kMarker);
  Vantor::RenderFrame(false);
  EXPECT_TRUE(Near(ViewPixel(1, 80, 45), kMarker)) << "hidden editor: its view is not drawn";
  EXPECT_TRUE(Near(WindowPixel(80, 45), kRed)) << "and the game view is copied into the window";

  // The last frame copied the red cube into the window. It has to be painted over, or a second
  // copy could not be told from the old one.
  Fill(0, kMarker);
  Vantor::RenderFrame(true);
  EXPECT_TRUE(Near(ViewPixel(1, 80, 45), kRed)) << "shown editor: both views are drawn";
  EXPECT_TRUE(Near(ViewPixel(1, 0, 0), kBackground));
  EXPECT_TRUE(Near(ViewPixel(0, 80, 45), kRed));
  EXPECT_TRUE(Near(WindowPixel(80, 45), kMarker)) << "and nothing is copied: the editor displays them";
}

// Registers a 2 x 2 RGBA texture named `name` for map slot `slot`; its GL name.
i32 SmallTexture(const std::string& name, i32 slot) {
  // Four texels of four bytes each. The array is static, so the pointer put into the descriptor
  // stays valid after the function returns.
  static const u8 pixels[16] = {255, 255, 255, 255, 128, 128, 128, 255, 128, 128, 128, 255, 255, 255, 255, 255};
  Vantor::TextureDesc desc;
  desc.width = 2;
  desc.height = 2;
  desc.channels = 4;
  desc.pixels = pixels;
  desc.name = name;
  const i32 key = desc.Register(slot);
  // A negative key means the registration failed and is passed on as -1. Otherwise the key leads
  // to the registry entry holding the GL name, which is what a TextureSet takes here.
  return key < 0 ? -1 : static_cast<i32>(Vantor::textureRegistry.at(key).glId);
}

TEST_F(FrameTest, AFrameOfEveryInstanceKindRaisesNoGLError) {
  FrameSetup setup;
  setup.editorEnabled = true;
  ASSERT_TRUE(Start(setup));
  AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0.0f, 3.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 160, 90);
  // A second camera on the same framebuffer, so the game view is drawn from more than one camera
  // in a frame.
  AddViewCamera(2, Vantor::kGameViewFrameBuffer, {3.0f, 3.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 160, 90);
  AddViewCamera(3, Vantor::kEditorViewFrameBuffer, {0.0f, 8.0f, 8.0f}, {0.0f, 0.0f, 0.0f}, 160, 90);
  Vantor::fogs[0].on = 1;
  // Camera 1 gets a fog that exists, camera 2 an id without one, and camera 3 no entry here, so
  // the lookup is tried in all three states.
  Vantor::cameraFogs[1] = 0;
  Vantor::cameraFogs[2] = 7;  // no such fog

  // Every light type, each with its shadow flag (point and spot lights take cube maps).
  AddLight(10, Vantor::LightType::AMBIENT, {}, {0.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, 0.2f, 10.0f, true);
  AddLight(11, Vantor::LightType::DIRECTIONAL, {4.0f, 8.0f, 4.0f}, {-0.4f, -0.8f, -0.4f}, {1.0f, 1.0f, 1.0f, 1.0f}, 2.0f,
           30.0f, true);
  AddLight(12, Vantor::LightType::POINT, {0.0f, 2.0f, 2.0f}, {0.0f, -1.0f, 0.0f}, {1.0f, 0.5f, 0.2f, 1.0f}, 3.0f, 8.0f,
           true);
  AddLight(13, Vantor::LightType::SPOT, {0.0f, 4.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.2f, 0.5f, 1.0f, 1.0f}, 3.0f, 8.0f,
           true);

  const i32 diffuse = SmallTexture("diffuse", 0);
  const Vantor::TextureSet allMaps{diffuse, SmallTexture("normal", 1), SmallTexture("metallic", 2),
                                   SmallTexture("roughness", 3), SmallTexture("ao", 4), -1};
  ASSERT_GT(allMaps.ao, 0);
  u64 id = 100;
  // Files an instance under the next id, then lets `edit` change the stored instance itself.
  // Settings that MeshSpec is not used for here, such as maps, bones or extra records, are made
  // that way.
  auto add = [&](MeshSpec spec, const std::function<void(Vantor::GeometryInstance&)>& edit = nullptr) {
    const u64 made = AddMesh(id++, spec);
    if (edit) edit(*Vantor::geometryInstances.at(made));
  };
  MeshSpec plain;
  // Turned by -90 degrees about x and stretched to 10 x 10, the plane becomes a floor under the
  // other meshes.
  plain.world = WorldMatrix({0.0f, -0.5f, 0.0f}, {-90.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 1.0f});
  plain.mesh = VT::MeshID::PLANE;
  add(plain);
  for (const VT::MeshID mesh : {VT::MeshID::CUBE, VT::MeshID::SPHERE, VT::MeshID::CYLINDER, VT::MeshID::CONE,
                                VT::MeshID::TORUS, VT::MeshID::NONE}) {
    MeshSpec spec;
    spec.mesh = mesh;
    // The id spreads the meshes along x. The plane took 100, so the cube is 101 and lands at 101 %
    // 5 - 2 = -1, the sphere at 0, the cylinder at 1, the cone at 2 and the torus back at -2.
    spec.world = WorldMatrix({static_cast<f32>(id % 5) - 2.0f, 0.0f, 0.0f});
    add(spec);
  }
  MeshSpec textured;
  add(textured, [&](Vantor::GeometryInstance& i) { i.renderInfo.textures = allMaps; });
  // A lone diffuse map with border clamping and both flips, so the texture settings are used
  // without the other maps.
  add(textured, [&](Vantor::GeometryInstance& i) {
    i.renderInfo.textures.diffuse = diffuse;
    i.renderInfo.texParam = Vantor::TextureParam::CLAMP_TO_BORDER;
    i.renderInfo.flipX = true;
    i.renderInfo.flipY = true;
  });
  MeshSpec normals;
  normals.renderMode = RenderMode::NORMAL;
  add(normals);
  MeshSpec wire;
  wire.renderMode = RenderMode::WIREFRAME;
  add(wire, [&](Vantor::GeometryInstance& i) { i.renderInfo.textures = allMaps; });
  MeshSpec glass;
  glass.mesh = VT::MeshID::SPHERE;
  // An alpha below 1 files the instance as transparent, which takes it out of the opaque set and
  // into the forward pass.
  glass.color = {0.2f, 0.8f, 0.2f, 0.5f};
  add(glass, [&](Vantor::GeometryInstance& i) { i.renderInfo.textures = allMaps; });
  add(glass, [&](Vantor::GeometryInstance& i) { i.renderInfo.isUI = true; });  // a transparent UI flag in the forward pass
  MeshSpec unlit = RedCube({0.0f, 2.0f, -2.0f}, 1.0f);
  add(unlit, [&](Vantor::GeometryInstance& i) { i.renderInfo.reverseNormals = true; i.renderInfo.emissiveIntensity = 2.0f; });
  // A skinned mesh, particles as billboards with many records, an edited-UV quad, an inactive one.
  add(plain, [&](Vantor::GeometryInstance& i) {
    i.renderInfo.skeleton.bones.resize(3);
    // Identity matrices leave the vertices where they are. The bone count is a field of its own
    // and is set along with the vector.
    for (BoneInfo& bone : i.renderInfo.skeleton.bones) bone.finalMatrix = Mat4x4::Identity();
    i.renderInfo.skeleton.boneCount = 3;
  });
  MeshSpec particles;
  particles.mesh = VT::MeshID::PLANE;
  add(particles, [&](Vantor::GeometryInstance& i) {
    i.renderInfo.billboard = true;
    // One instance with 1500 records, to exercise a large instance buffer. The positions repeat
    // every ten records, with x from 0 to 9 * 0.2 = 1.8.
    i.instanceData.resize(1500);
    for (std::size_t k = 0; k < i.instanceData.size(); ++k) {
      i.instanceData[k].matrix = WorldMatrix({static_cast<f32>(k % 10) * 0.2f, 1.0f, 0.0f}, {}, {0.1f, 0.1f, 0.1f});
    }
  });
  // This one changes the texture coordinates of the plane that the floor, the particles and the UI
  // quads also use, so editing and restoring both happen within the frame.
  add(particles, [&](Vantor::GeometryInstance& i) {
    i.renderInfo.textures.diffuse = diffuse;
    i.renderInfo.editUV = true;
    i.renderInfo.minUV = {0.25f, 0.25f};
    i.renderInfo.maxUV = {0.75f, 0.75f};
  });
  add(plain, [&](Vantor::GeometryInstance& i) { i.renderInfo.active = false; });
  // Screen-space UI: untextured, textured, wireframe.
  MeshSpec ui;
  ui.isUI = true;
  ui.mesh = VT::MeshID::PLANE;
  add(ui);
  add(ui, [&](Vantor::GeometryInstance& i) { i.renderInfo.textures.diffuse = diffuse; });
  add(ui, [&](Vantor::GeometryInstance& i) { i.renderInfo.renderMode = RenderMode::WIREFRAME; });

  // Shown, hidden and shown again runs both ways of ending a frame and the change between them in
  // each direction.
  for (const bool editorShown : {true, false, true}) Vantor::RenderFrame(editorShown);
  // GL holds on to an error until it is read, so this one query covers all three frames.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_GT(VantorTest::Brightness(ViewPixel(0, 80, 45)), 0.0f);
}

// What an instance is given, and the uniform values its draw should leave behind. From the cases,
// modeColor is 0 for a plain colour or a wireframe, 1 for normals and 2 when a diffuse map is
// used.
struct MaterialCase {
  const char* name;
  RenderMode mode;
  bool diffuse, otherMaps;   // which maps the instance has
  i32 modeColor;             // expected "modeColor"
  i32 otherFlags;            // expected "normalMappingOn" .. "aoOn" (-1: not set by this draw)
};

TEST_F(FrameTest, MaterialUniformsFollowTheRenderModeAndTheMaps) {
  ASSERT_TRUE(Start());
  const i32 diffuse = SmallTexture("diffuse", 0);
  const i32 other = SmallTexture("other", 1);
  const MaterialCase cases[] = {
      {"untextured", RenderMode::COLOR, false, false, 0, -1},
      {"only a diffuse map", RenderMode::COLOR, true, false, 2, 0},
      {"every map", RenderMode::COLOR, true, true, 2, 1},
      {"normals", RenderMode::NORMAL, true, true, 1, -1},
      {"wireframe", RenderMode::WIREFRAME, true, true, 0, -1},
  };
  const char* const flags[4] = {"normalMappingOn", "metallicOn", "roughnessOn", "aoOn"};
  for (const MaterialCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the scene is renewed for each case. The textures and shader programs made before the
    // loop are kept.
    VantorTest::ClearScene();
    AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 160, 90);
    // The flags start at a value no draw sets, so a draw that leaves them alone shows.
    Vantor::shaderLibrary.UseProgram("geometrypass");
    for (const char* flag : flags) glUniform1i(Vantor::shaderLibrary.UniformLocation(flag), -1);
    MeshSpec spec;
    spec.renderMode = c.mode;
    AddMesh(100, spec);
    Vantor::RenderInfo& info = Vantor::geometryInstances.at(100)->renderInfo;
    if (c.diffuse) info.textures.diffuse = diffuse;
    // One texture serves for all four maps, since the test looks at the flags and not at the
    // picture.
    if (c.otherMaps) info.textures.normal = info.textures.metallic = info.textures.roughness = info.textures.ao = other;
    Vantor::RenderFrame(false);
    // Uniforms read after a frame hold what the last draw wrote. The scene has a single instance,
    // so that is the draw under test.
    EXPECT_EQ(IntUniform("geometrypass", "modeColor"), c.modeColor);
    for (const char* flag : flags) EXPECT_EQ(IntUniform("geometrypass", flag), c.otherFlags) << flag;
    if (c.modeColor == 2) {
      EXPECT_EQ(IntUniform("geometrypass", "tex_diffuse"), 0);
    }
  }
}

TEST_F(FrameTest, BonesAreSentUpToTheShadersArrayAndHasBonesFollowsTheSkeleton) {
  ASSERT_TRUE(Start());
  AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 160, 90);
  AddMesh(100, MeshSpec());
  AddMesh(101, MeshSpec());
  Vantor::RenderInfo& skinned = Vantor::geometryInstances.at(100)->renderInfo;
  skinned.skeleton.bones.resize(150);  // more than MAX_BONES (100)
  for (std::size_t i = 0; i < skinned.skeleton.bones.size(); ++i) {
    skinned.skeleton.bones[i].finalMatrix = Mat4x4::Identity();
    // Element 12 is the x translation of a column-major matrix. Giving each bone its own index
    // there shows which bone ended up in which array slot.
    skinned.skeleton.bones[i].finalMatrix.m[12] = static_cast<f32>(i);
  }
  Vantor::RenderFrame(false);
  const u32 program = Vantor::shaderLibrary.GetProgram("geometrypass");
  f32 bone[16] = {};
  // Slot 99 is the last of the 100, so reading 99 there shows that the first 100 of the 150 bones
  // were sent in order. Instance 101 sends no bones and leaves the array alone.
  glGetUniformfv(program, glGetUniformLocation(program, "allBones[99]"), bone);
  EXPECT_FLOAT_EQ(bone[12], 99.0f);
  EXPECT_EQ(IntUniform("geometrypass", "hasBones"), 0) << "instance 101, drawn last, has no skeleton";

  // With 101 switched off, the skinned instance is the last one drawn, and the flag has to be 1
  // again.
  Vantor::geometryInstances.at(101)->renderInfo.active = false;
  Vantor::RenderFrame(false);
  EXPECT_EQ(IntUniform("geometrypass", "hasBones"), 1);
}

TEST_F(FrameTest, AWireframeDrawsTheTrianglesEdgesAndLeavesTheirInsidesEmpty) {
  ASSERT_TRUE(Start());
  AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 160, 90);
  MeshSpec wire = RedCube();
  wire.renderMode = RenderMode::WIREFRAME;
  AddMesh(100, wire);
  Vantor::RenderFrame(false);

  // The cube's front face (x 66 to 94, y 31 to 59) is two triangles split along a diagonal: both
  // halves are empty inside, the border and the diagonal red.
  for (const auto& [x, y] : {std::pair{86, 52}, {72, 38}}) {
    EXPECT_TRUE(Near(ViewPixel(0, x, y), kBackground)) << x << ", " << y << ": " << DescribePixel(ViewPixel(0, x, y));
  }
  // Row 49 is a little off the centre and crosses the left edge, the diagonal and the right edge.
  // A filled face would give about 94 - 66 = 28 red pixels, far more than the 12 allowed.
  i32 redInRow = 0;
  for (i32 x = 0; x < 160; ++x) redInRow += Near(ViewPixel(0, x, 49), kRed, 0.1f) ? 1 : 0;
  EXPECT_GE(redInRow, 2) << "the left and right edges";
  EXPECT_LE(redInRow, 12) << "edges only, not a filled face";
  // Two slots, because this query can return a front and a back mode. Anything but GL_FILL left
  // over would turn later draws into outlines.
  GLint mode[2] = {0, 0};
  glGetIntegerv(GL_POLYGON_MODE, mode);
  EXPECT_EQ(mode[0], GL_FILL);
}

TEST_F(FrameTest, TheFlatPassLeavesTheGameViewAsItWas) {
  ASSERT_TRUE(Start());
  VantorTest::BuildDemoScene(160, 90);
  Vantor::RenderFrame(false);
  const VantorTest::Image before = ViewImage(0);
  // The pass is run on its own over the finished view, and twice, so that a small change made on
  // every run would add up. The tolerance of 0 below lets no pixel differ.
  Vantor::FlatDrawingPass();
  Vantor::FlatDrawingPass();
  const VantorTest::Image after = ViewImage(0);
  EXPECT_EQ(VantorTest::CountDifferentPixels(before, after, 0), 0u);
}

TEST_F(FrameTest, AnInstanceOutsideTheViewIsNotDrawnButStillCastsItsShadow) {
  ASSERT_TRUE(Start());
  AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 160, 90);
  AddLight(11, Vantor::LightType::DIRECTIONAL, {0.0f, 10.0f, 5.0f}, {0.0f, -1.0f, -0.2f}, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f,
           40.0f, true);
  Vantor::lights[11].cutOff = Vantor::lights[11].outerCutOff = 30.0f;
  AddMesh(100, MeshSpec());                                            // in view
  MeshSpec behind;
  // The eye is at z = 10 with the first cube in front of it at the origin, so z = 30 is outside
  // the camera's view.
  behind.world = WorldMatrix({0.0f, 0.0f, 30.0f});                    // 20 units behind the eye
  AddMesh(101, behind);
  // The passes are called directly here and not through RenderFrame, so the batch has to be filed
  // by hand before they can draw from it.
  Vantor::dynamicBatch.Refresh(Vantor::geometryInstances);

  // Primitives are counted instead of pixels, because a culled cube would be invisible in the view
  // either way. A cube has 12 triangles: two casters give 24, the single visible one 12.
  const u64 shadowPrimitives =
      VantorTest::CountPrimitives([] { Vantor::DirShadowPass(Vantor::dynamicBatch, Vantor::dirShadowMap); });
  const u64 geometryPrimitives = VantorTest::CountPrimitives(
      [] { Vantor::GeometryPass(0, Vantor::dynamicBatch, Vantor::gBuffers[0]); });
  EXPECT_EQ(shadowPrimitives, 24u) << "both cubes cast";
  EXPECT_EQ(geometryPrimitives, 12u) << "only the one in view is drawn";
}

TEST_F(FrameTest, TheRootTransformAppliesBeforeTheModelMatrix) {
  ASSERT_TRUE(Start());
  AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 160, 90);
  MeshSpec turned;
  turned.world = WorldMatrix({0.0f, 0.0f, 0.0f}, {0.0f, 90.0f, 0.0f});
  AddMesh(100, turned);
  // The offset is put in the root matrix and the turn in the entity's. If the order were reversed,
  // the offset would not be turned and model[12] would be 2.
  Vantor::geometryInstances.at(100)->renderInfo.rootTransform.m[12] = 2.0f;  // +2 in x, column-major
  Vantor::RenderFrame(false);

  const u32 program = Vantor::shaderLibrary.GetProgram("geometrypass");
  f32 model[16] = {};
  glGetUniformfv(program, glGetUniformLocation(program, "modelMat"), model);
  // Elements 12 to 14 are the translation. A turn of 90 degrees about y takes (2, 0, 0) to (2 cos
  // 90, 0, -2 sin 90) = (0, 0, -2).
  EXPECT_NEAR(model[12], 0.0f, 1e-5f);
  EXPECT_NEAR(model[13], 0.0f, 1e-5f);
  EXPECT_NEAR(model[14], -2.0f, 1e-5f) << "the root's +x offset turned by the entity's 90 degrees about y";
}

TEST_F(FrameTest, ASharedMeshIsRestoredAfterAnInstanceThatEditsItsTextureCoordinates) {
  ASSERT_TRUE(Start());
  AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 160, 90);
  MeshSpec quad;
  quad.mesh = VT::MeshID::PLANE;
  AddMesh(100, quad);
  Vantor::RenderInfo& edited = Vantor::geometryInstances.at(100)->renderInfo;
  edited.editUV = true;
  edited.minUV = {0.25f, 0.5f};
  edited.maxUV = {0.75f, 1.0f};
  // The packets are indexed by mesh id, so both quads draw from this one vertex buffer. An edit
  // made for one of them stays in it until something writes the buffer again.
  const Vantor::GeometryPacket& plane = *Vantor::geometryPackets[static_cast<std::size_t>(VT::MeshID::PLANE)];
  // Reads the vertices back from the GL buffer. The packet's own array cannot show the edit, since
  // it serves below as the record of the original coordinates.
  auto uploaded = [&] {
    std::vector<Vantor::Vertex> vertices(plane.vertexCount);
    glGetNamedBufferSubData(plane.vbo, 0, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vantor::Vertex)),
                            vertices.data());
    return vertices;
  };

  Vantor::RenderFrame(false);
  std::vector<Vantor::Vertex> vertices = uploaded();
  // Vertex 1 takes the maximum u and the minimum v, (0.75, 0.5), and vertex 2 the minimum u and
  // the maximum v, (0.25, 1.0). Together they show that both corners of the range are used and not
  // mixed up.
  EXPECT_FLOAT_EQ(vertices[1].texCoord[0], 0.75f);
  EXPECT_FLOAT_EQ(vertices[1].texCoord[1], 0.5f);
  EXPECT_FLOAT_EQ(vertices[2].texCoord[0], 0.25f);
  EXPECT_FLOAT_EQ(vertices[2].texCoord[1], 1.0f);

  AddMesh(101, quad);  // drawn after the editing one
  // The new quad does not edit its coordinates, so drawing it after instance 100 has to put the
  // originals back for each vertex.
  Vantor::RenderFrame(false);
  vertices = uploaded();
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    EXPECT_FLOAT_EQ(vertices[i].texCoord[0], plane.vertices[i].texCoord[0]) << i;
    EXPECT_FLOAT_EQ(vertices[i].texCoord[1], plane.vertices[i].texCoord[1]) << i;
  }
}

TEST_F(FrameTest, TheRenderSystemDrawsItsEntitiesThroughTheFrame) {
  VantorTest::RenderWorld scene;  // resets the tables first: the renderer starts after it
  // CreateFrameBuffer leaves an id that is already filed as it is, so the maps are emptied before
  // the renderer starts.
  Vantor::frameBuffers.clear();
  Vantor::frameBufferCameras.clear();
  ASSERT_TRUE(Start());
  Vantor::ReleaseAllPackets();  // the system registers the built-in meshes itself
  AddViewCamera(1, Vantor::kGameViewFrameBuffer, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, 160, 90);
  Quor::RenderSystem system(scene.link);
  system.Init();
  const u64 id = scene.Create<Quor::Transform, Quor::MeshRenderer>();
  Quor::MeshRenderer& renderer = *scene.Get<Quor::MeshRenderer>(id);
  renderer.SetMesh(VT::MeshID::CUBE);
  renderer.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  renderer.SetIgnoreLight(true);
  // The same size as RedCube, set through the transform component this time, so the centre pixel
  // also depends on the entity's data reaching its instance.
  scene.Get<Quor::Transform>(id)->SetLocalScale({3.0f, 3.0f, 3.0f});

  // A single update has to take in the new entity with its mesh, colour and scale and also draw
  // the frame, because the pixels are read right after it.
  system.Update();
  EXPECT_TRUE(Near(ViewPixel(0, 80, 45), kRed)) << DescribePixel(ViewPixel(0, 80, 45));
  EXPECT_TRUE(Near(WindowPixel(80, 45), kRed)) << "the editor is hidden: the frame is copied";
  // The system is shut down while the scene it is linked to still exists, and the tables are
  // cleared only after that.
  system.Shutdown();
  VantorTest::ClearScene();
}

// The golden image of the demo-like scene; QUOR_UPDATE_GOLDEN=1 in the environment writes it
// afresh (only on purpose, after a change meant to alter the picture).
TEST_F(FrameTest, TheDemoSceneMatchesItsGoldenImage) {
  FrameSetup setup;
  // The configured size equals the window's, and the picture is read from the game view, so
  // letter-boxing has no part in the comparison.
  setup.configWidth = setup.windowWidth = 320;
  setup.configHeight = setup.windowHeight = 180;
  ASSERT_TRUE(Start(setup));
  VantorTest::BuildDemoScene(320, 180);
  Vantor::RenderFrame(false);
  const VantorTest::Image picture = ViewImage(0);
  const std::string golden = std::string(QUOR_GOLDEN_FOLDER) + "/demo_scene.png";

  const char* update = std::getenv("QUOR_UPDATE_GOLDEN");
  // getenv gives null when the variable is unset, and a std::string must not be built from null,
  // so that check comes first. Values other than "1" count as a normal run.
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(VantorTest::WritePng(golden, picture)) << golden;
    // The skip also leaves the test, so a run that has just written the image does not go on to
    // compare the picture with itself and report a pass.
    GTEST_SKIP() << "golden image written to " << golden;
  }
  VantorTest::Image expected;
  ASSERT_TRUE(VantorTest::ReadPng(golden, expected))
      << golden << " is missing; run with QUOR_UPDATE_GOLDEN=1 to write it";
  // A tolerance of 5 steps out of 255 absorbs small rounding differences between drivers.
  const u64 different = VantorTest::CountDifferentPixels(picture, expected, 5);
  // One pixel in a thousand may differ by more: 320 * 180 = 57600, and the integer division gives
  // 57.
  const u64 allowed = static_cast<u64>(picture.width) * static_cast<u64>(picture.height) / 1000;
  EXPECT_LE(different, allowed) << different << " pixels differ by more than 5/255";
}

}  // namespace
