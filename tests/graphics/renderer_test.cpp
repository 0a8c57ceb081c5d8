// Renderer start-up, render size, viewport resize and shutdown, on the EGL test context.
#include "graphics/Renderer.h"

#include <gtest/gtest.h>

#include "support/GLTestContext.h"
#include "support/TestFiles.h"

namespace {

using VantorTest::AppLogCapture;
using VantorTest::GLTest;

// Puts the size globals back to their program-start values (they outlive every test).
void ResetSizes() {
  // Under mode 3 ComputeRenderSize gives the window size, so a test that leaves the mode alone
  // gets the size it passes in.
  Vantor::renderResolution = 3;
  Vantor::windowSize = {1600, 900};
  Vantor::configuredSize = {1600, 900};
  Vantor::renderSize = {1600, 900};
}

// The configured width and height stay at the defaults of RendererStartup. A test that needs other
// values sets them on the returned object.
Vantor::RendererStartup DemoStartup(bool editor) {
  Vantor::RendererStartup startup;
  startup.editorEnabled = editor;
  startup.shaderFolder = VantorTest::DemoShaderFolder();
  return startup;
}

struct RenderSizeCase {
  i32 mode;                    // Vantor::renderResolution
  Vantor::PixelSize window;    // Vantor::windowSize
  Vantor::PixelSize expected;  // ComputeRenderSize
};

TEST(ComputeRenderSize, FollowsTheResolutionModeTable) {
  // Mode 1 works in whole 16:9 units with integer division. For 1000 x 1000, 1000 / 16 gives 62
  // and 62 * 9 gives 558, while the width stays 1000 and is not cut to 62 * 16 = 992. For 2001 x
  // 900, 900 / 9 gives 100 and 100 * 16 gives 1600. The result is thus close to 16:9 but not
  // always exact.
  const RenderSizeCase cases[] = {
      {1, {1920, 1080}, {1920, 1080}},  // already 16:9
      {1, {1000, 1000}, {1000, 558}},   // 1000 not a multiple of 16: too tall, height = 62 * 9
      {1, {1600, 1000}, {1600, 900}},   // 1000 not a multiple of 9: height = 100 * 9
      {1, {2001, 900}, {1600, 900}},    // too wide: width = 100 * 16
      {1, {1600, 1800}, {1600, 1800}},  // both multiples: unchanged whatever the aspect
      {0, {800, 600}, {1280, 720}},     // the configured size whatever the window
      {2, {1000, 1000}, {1000, 1000}},  // the window size
      {3, {1001, 777}, {1001, 777}},
      {-1, {640, 480}, {640, 480}},
  };
  for (const RenderSizeCase& c : cases) {
    // Done for each row, so that no size computed for the row before can satisfy the check on
    // renderSize.
    ResetSizes();
    // Differs from the program-start value, so the mode 0 row shows that the configured size is
    // really read.
    Vantor::configuredSize = {1280, 720};
    Vantor::renderResolution = c.mode;
    Vantor::windowSize = c.window;
    const Vantor::PixelSize got = Vantor::ComputeRenderSize();
    EXPECT_EQ(got.width, c.expected.width) << "mode " << c.mode << " window " << c.window.width << "x" << c.window.height;
    EXPECT_EQ(got.height, c.expected.height) << "mode " << c.mode << " window " << c.window.width << "x" << c.window.height;
    // The function has two results that must agree: the size it returns and the global it stores.
    EXPECT_EQ(Vantor::renderSize, got);
  }
  // These are plain tests without a fixture, so the globals have to be put back by hand for
  // whatever runs next.
  ResetSizes();
}

// Adds the size globals to the base fixture's work. They are reset before the base set-up and
// again after the base tear-down, so neither an earlier test nor this one can pass its sizes on.
class RendererTest : public GLTest {
protected:
  void SetUp() override {
    ResetSizes();
    GLTest::SetUp();
  }
  void TearDown() override {
    GLTest::TearDown();
    ResetSizes();
  }

  // Colour texture `k` of framebuffer `id`.
  static u32 ColorTexture(i32 id, std::size_t k = 0) { return Vantor::frameBuffers.at(id)->colorAttachments.at(k).texture; }
};

TEST_F(RendererTest, StartUpMakesBothViewFramebuffersInTheirFormats) {
  ASSERT_TRUE(Vantor::RendererInit(context, DemoStartup(true)));
  ASSERT_EQ(Vantor::frameBuffers.size(), 2u);
  EXPECT_EQ(Vantor::frameBufferCameras.size(), 2u);

  // The two framebuffers agree in size, attachment count and depth-stencil format. They differ in
  // their colour format, which is checked after the loop.
  for (const i32 id : {0, 1}) {
    SCOPED_TRACE("framebuffer " + std::to_string(id));
    const Vantor::FrameBuffer& fb = *Vantor::frameBuffers.at(id);
    ASSERT_EQ(fb.colorAttachments.size(), 1u);
    EXPECT_EQ(fb.width, 1280);
    EXPECT_EQ(fb.height, 720);
    EXPECT_TRUE(Vantor::frameBufferCameras.at(id).empty());
    EXPECT_EQ(glCheckNamedFramebufferStatus(fb.fbo, GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    GLint depthType = 0, depthBits = 0, stencilBits = 0;
    // Asking for the combined attachment point is valid only if depth and stencil share one
    // object, so this also shows that a single renderbuffer serves both. After an error the
    // variable would keep its 0 and fail the comparison.
    glGetNamedFramebufferAttachmentParameteriv(fb.fbo, GL_DEPTH_STENCIL_ATTACHMENT,
                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depthType);
    glGetNamedFramebufferAttachmentParameteriv(fb.fbo, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                               &depthBits);
    glGetNamedFramebufferAttachmentParameteriv(fb.fbo, GL_STENCIL_ATTACHMENT,
                                               GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencilBits);
    EXPECT_EQ(depthType, GL_RENDERBUFFER);
    EXPECT_EQ(depthBits, 24);
    EXPECT_EQ(stencilBits, 8);
    GLint renderbufferFormat = 0;
    glGetNamedRenderbufferParameteriv(fb.depthStencil, GL_RENDERBUFFER_INTERNAL_FORMAT, &renderbufferFormat);
    EXPECT_EQ(renderbufferFormat, GL_DEPTH24_STENCIL8);
  }

  GLint format = 0, redType = 0, redBits = 0, alphaBits = 0;
  glGetTextureLevelParameteriv(ColorTexture(0), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  glGetTextureLevelParameteriv(ColorTexture(0), 0, GL_TEXTURE_RED_TYPE, &redType);
  EXPECT_EQ(format, GL_RGBA32F);
  EXPECT_EQ(redType, GL_FLOAT);
  EXPECT_TRUE(Vantor::frameBuffers.at(0)->colorAttachments[0].isFloat);

  // redType still holds GL_FLOAT from framebuffer 0, so a query that wrote nothing could not pass.
  // Here the component type and bit counts are checked instead of one exact internal format.
  glGetTextureLevelParameteriv(ColorTexture(1), 0, GL_TEXTURE_RED_TYPE, &redType);
  glGetTextureLevelParameteriv(ColorTexture(1), 0, GL_TEXTURE_RED_SIZE, &redBits);
  glGetTextureLevelParameteriv(ColorTexture(1), 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
  EXPECT_EQ(redType, GL_UNSIGNED_NORMALIZED);
  EXPECT_EQ(redBits, 8);
  EXPECT_EQ(alphaBits, 8);
  EXPECT_FALSE(Vantor::frameBuffers.at(1)->colorAttachments[0].isFloat);
}

TEST_F(RendererTest, StartUpLeavesTheDrawingState) {
  ASSERT_TRUE(Vantor::RendererInit(context, DemoStartup(false)));
  // The query can write two values, one for front and one for back faces, so the array needs room
  // for both.
  GLint polygonMode[2] = {};
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  EXPECT_EQ(polygonMode[0], GL_FILL);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  GLint depthFunc = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
  EXPECT_EQ(depthFunc, GL_LESS);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  GLint cullFace = 0;
  glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
  EXPECT_EQ(cullFace, GL_BACK);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GLint src = 0, dst = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &src);
  glGetIntegerv(GL_BLEND_DST_RGB, &dst);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
  // The line batcher's program is current, through the library's cache.
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  // The cache and GL are asked separately. The cached name must be non-zero, as two zeros would
  // also agree.
  EXPECT_NE(Vantor::shaderLibrary.currentProgram, 0u);
  EXPECT_EQ(static_cast<u32>(current), Vantor::shaderLibrary.currentProgram);
  EXPECT_EQ(Vantor::frameBufferProgram, Vantor::shaderLibrary.GetProgram("framebuffer"));
  // Needed beside the comparison above: a failed lookup could give 0 on both sides and still
  // compare equal.
  EXPECT_NE(Vantor::frameBufferProgram, 0u);
}

TEST_F(RendererTest, WithoutTheEditorOnlyTheFirstResizeReachesTheFramebuffers) {
  // Mode 2 takes the window size as it is, so the numbers passed to ResizeViewport can be compared
  // directly with the texture sizes.
  Vantor::renderResolution = 2;
  ASSERT_TRUE(Vantor::RendererInit(context, DemoStartup(false)));

  Vantor::ResizeViewport(800, 600);
  for (const i32 id : {0, 1}) {
    i32 w = 0, h = 0;
    VantorTest::TextureSize(ColorTexture(id), w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
  }
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 800);
  EXPECT_EQ(viewport[3], 600);

  // The second resize updates windowSize and renderSize but leaves the textures, the depth
  // buffers, the stored framebuffer width and the GL viewport at 800 x 600. From here on
  // renderSize no longer tells how large the framebuffers are.
  Vantor::ResizeViewport(1024, 768);
  EXPECT_EQ(Vantor::windowSize, (Vantor::PixelSize{1024, 768}));
  EXPECT_EQ(Vantor::renderSize, (Vantor::PixelSize{1024, 768}));
  for (const i32 id : {0, 1}) {
    SCOPED_TRACE("framebuffer " + std::to_string(id));
    i32 w = 0, h = 0;
    VantorTest::TextureSize(ColorTexture(id), w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    GLint rbWidth = 0;
    // The depth buffer is asked separately because it is an object of its own, with its own
    // storage, and could be resized without the colour texture.
    glGetNamedRenderbufferParameteriv(Vantor::frameBuffers.at(id)->depthStencil, GL_RENDERBUFFER_WIDTH, &rbWidth);
    EXPECT_EQ(rbWidth, 800);
    EXPECT_EQ(Vantor::frameBuffers.at(id)->width, 800);
  }
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 800);
  EXPECT_EQ(viewport[3], 600);
}

TEST_F(RendererTest, WithTheEditorEveryResizeReachesTheFramebuffers) {
  Vantor::renderResolution = 1;
  ASSERT_TRUE(Vantor::RendererInit(context, DemoStartup(true)));
  // Uses up the first resize, the one that would count even without the editor. It is cut to 800 x
  // 450 (800 / 16 = 50, 50 * 9 = 450), so the sizes checked below can come only from the second
  // call.
  Vantor::ResizeViewport(800, 600);
  Vantor::ResizeViewport(1000, 1000);  // cut to 16:9: 1000 x 558
  for (const i32 id : {0, 1}) {
    i32 w = 0, h = 0;
    VantorTest::TextureSize(ColorTexture(id), w, h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 558);
    GLint rbHeight = 0;
    glGetNamedRenderbufferParameteriv(Vantor::frameBuffers.at(id)->depthStencil, GL_RENDERBUFFER_HEIGHT, &rbHeight);
    EXPECT_EQ(rbHeight, 558);
  }
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 1000);
  EXPECT_EQ(viewport[3], 558);
}

TEST_F(RendererTest, TheFirstResizeTakesTheDrawableSize) {
  // The test context's drawable is its 1280 x 720 pbuffer.
  ASSERT_TRUE(Vantor::RendererInit(context, DemoStartup(false)));
  // This counts as the first resize, so the ResizeViewport call below is already the second one
  // and stops at the size globals. The mode is still 3, so the render size equals the drawable's
  // size.
  ASSERT_TRUE(Vantor::ResizeViewportToDrawable());
  EXPECT_EQ(Vantor::windowSize, (Vantor::PixelSize{1280, 720}));
  Vantor::ResizeViewport(1300, 760);  // a later size (say the outer rectangle) changes no framebuffer
  EXPECT_EQ(Vantor::frameBuffers.at(0)->width, 1280);
  EXPECT_EQ(Vantor::frameBuffers.at(0)->height, 720);
}

TEST_F(RendererTest, ConfiguredSizeComesFromStartUpAndUnusableSizesFallBack) {
  struct Case {
    u32 width, height;
    Vantor::PixelSize expected;
    bool warns;
  };
  // A usable size is taken silently, while a zero side or a side that is too large gives 1600 x
  // 900 and a warning. The last row holds the largest u32, which would turn into -1 in a signed
  // 32-bit size.
  const Case cases[] = {
      {1920, 1080, {1920, 1080}, false},
      {0, 900, {1600, 900}, true},
      {1600, 0, {1600, 900}, true},
      {100000, 900, {1600, 900}, true},
      {4294967295u, 4294967295u, {1600, 900}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // One capture for each row, made before start-up, so that a warning from one row cannot count
    // for the next.
    AppLogCapture log;
    Vantor::RendererStartup startup = DemoStartup(false);
    startup.configWidth = c.width;
    startup.configHeight = c.height;
    ASSERT_TRUE(Vantor::RendererInit(context, startup));
    EXPECT_EQ(Vantor::configuredSize, c.expected);
    // Compared with the flag in both directions: a missing warning fails, and so does a warning
    // about a usable size.
    EXPECT_EQ(log.Text().find("is not a usable render size") != std::string::npos, c.warns) << log.Text();
    // Shutdown releases the context, so the next row needs a new one before it can start the
    // renderer again.
    Vantor::RendererShutdown();
    RenewContext();
  }
}

TEST_F(RendererTest, AContextThatCannotBeMadeStopsStartUpCleanly) {
  // A context apart from the fixture's own. The failure has to be armed before RendererInit, since
  // creation is tried inside that call.
  auto failing = std::make_shared<VantorTest::EglContext>();
  failing->failCreation = true;
  AppLogCapture log;
  EXPECT_FALSE(Vantor::RendererInit(failing, DemoStartup(false)));
  EXPECT_FALSE(Vantor::glContext);
  EXPECT_TRUE(Vantor::frameBuffers.empty());
  EXPECT_TRUE(Vantor::shaderLibrary.programs.empty());
  // Still -1, so start-up stopped before any array size was taken from the shaders.
  EXPECT_EQ(Vantor::shaderArraySizes.geometryPassMaxBones, -1);
  EXPECT_NE(log.Text().find("OpenGL context could not be created (context creation refused by the test)"),
            std::string::npos)
      << log.Text();
  // A resize before any context does no GL work and keeps the first real resize to come.
  Vantor::ResizeViewport(640, 480);
  // Had this call set the flag, a later start-up without the editor would treat the first real
  // size as a second resize and leave the framebuffers as they were.
  EXPECT_FALSE(Vantor::firstResizeDone);
  Vantor::RendererShutdown();  // nothing to release: no GL call, no message
}

TEST(RendererWithoutGL, AWindowlessStartUpFailsWithoutGLCalls) {
  AppLogCapture log;
  // The cast names the overload that takes an SDL window, as opposed to the one that takes a
  // context. No fixture is used here, so no context is set up that could hide a GL call.
  EXPECT_FALSE(Vantor::RendererInit(static_cast<SDL_Window*>(nullptr), Vantor::RendererStartup()));
  EXPECT_FALSE(Vantor::glContext);
  EXPECT_EQ(Vantor::OpenGLContext::Current(), nullptr);
  EXPECT_TRUE(Vantor::frameBuffers.empty());
  EXPECT_NE(log.Text().find("no window"), std::string::npos) << log.Text();
}

TEST_F(RendererTest, ShutdownDeletesEveryGLObjectBeforeTheContextGoes) {
  ASSERT_TRUE(Vantor::RendererInit(context, DemoStartup(true)));
  Vantor::ResizeViewport(640, 360);

  // Objects the frame and the texture registry would have made.
  u32 registered = 0;
  glGenTextures(1, &registered);
  // Generating a name does not yet make an object: glIsTexture answers true only after the first
  // bind. Without the binds here and below, the checks in beforeRelease would pass for names that
  // had never been deleted, because they had never become objects.
  glBindTexture(GL_TEXTURE_2D, registered);
  Vantor::textureRegistry[Vantor::nextTextureKey++] = {registered, 0, 1.0f, "a.tex"};
  glBindTexture(GL_TEXTURE_2D, 0);
  Vantor::GBuffer& gBuffer = Vantor::gBuffers[0];
  glGenFramebuffers(1, &gBuffer.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, gBuffer.fbo);
  glGenTextures(5, gBuffer.textures.data());
  for (const u32 texture : gBuffer.textures) glBindTexture(GL_TEXTURE_2D, texture);
  glGenRenderbuffers(1, &gBuffer.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, gBuffer.depth);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGenVertexArrays(1, &Vantor::screenQuad.vao);
  glBindVertexArray(Vantor::screenQuad.vao);
  glGenBuffers(1, &Vantor::screenQuad.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, Vantor::screenQuad.vbo);
  glBindVertexArray(0);

  // The first and the last of the five textures are followed, so a deletion that stops short of
  // the end of the array shows up.
  std::vector<u32> textures = {registered, gBuffer.textures[0], gBuffer.textures[4]};
  std::vector<u32> framebuffers = {gBuffer.fbo};
  std::vector<u32> renderbuffers = {gBuffer.depth};
  // The names are copied out now because shutdown empties the table they are read from.
  for (const auto& [id, fb] : Vantor::frameBuffers) {
    (void)id;
    textures.push_back(fb->colorAttachments[0].texture);
    framebuffers.push_back(fb->fbo);
    renderbuffers.push_back(fb->depthStencil);
  }
  const u32 quadArray = Vantor::screenQuad.vao;
  const u32 quadBuffer = Vantor::screenQuad.vbo;
  // The built-in meshes and the camera and light records.
  Vantor::CreateBuiltInMeshes();
  // Holding the packet keeps it readable after its slot has been given a fresh one, so the end of
  // the test can see that it is no longer drawable.
  const std::shared_ptr<Vantor::GeometryPacket> cube = Vantor::geometryPackets[2];
  const u32 cubeArray = cube->vao;
  const std::vector<u32> cubeBuffers = {cube->vbo, cube->ebo, cube->instanceVbo};
  Vantor::cameras[5] = Vantor::RenderCamera();
  Vantor::lights[6] = Vantor::RenderLight();
  std::vector<u32> programs;
  std::vector<u32> shaders;
  // The compiler's record gives the vertex and fragment shader behind each program, so the test
  // can follow the shaders as well as the programs.
  for (const auto& [program, linked] : Vantor::shaderLibrary.compiler.linkedPrograms) {
    programs.push_back(program);
    shaders.push_back(linked.vertex);
    shaders.push_back(linked.fragment);
  }
  // Guards the loops in the check below: over an empty list they would pass without looking at
  // anything.
  ASSERT_EQ(programs.size(), 10u);

  bool checked = false;
  // The check has to run inside the release, after the renderer has deleted its objects and while
  // the context can still answer GL queries. Everything is captured by reference, which holds
  // because the call to RendererShutdown comes before these locals go out of scope.
  context->beforeRelease = [&] {
    checked = true;
    for (const u32 t : textures) EXPECT_FALSE(glIsTexture(t)) << "texture " << t;
    for (const u32 f : framebuffers) EXPECT_FALSE(glIsFramebuffer(f)) << "framebuffer " << f;
    for (const u32 r : renderbuffers) EXPECT_FALSE(glIsRenderbuffer(r)) << "renderbuffer " << r;
    for (const u32 p : programs) {
      // The driver may keep a deleted program alive for a while; it must be flagged by then.
      GLint deleted = GL_TRUE;
      if (glIsProgram(p)) glGetProgramiv(p, GL_DELETE_STATUS, &deleted);
      EXPECT_EQ(deleted, GL_TRUE) << "program " << p;
    }
    // GL keeps a deleted shader alive while it is attached to a program, so this also fails if a
    // shader was deleted but is still held by a living program.
    for (const u32 s : shaders) EXPECT_FALSE(glIsShader(s)) << "shader " << s;
    EXPECT_FALSE(glIsVertexArray(quadArray));
    EXPECT_FALSE(glIsBuffer(quadBuffer));
    EXPECT_FALSE(glIsVertexArray(cubeArray));
    for (const u32 b : cubeBuffers) EXPECT_FALSE(glIsBuffer(b)) << "packet buffer " << b;
    // Starts at -1, so a query that wrote nothing cannot pass for the expected 0.
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
  };
  Vantor::RendererShutdown();
  EXPECT_TRUE(checked) << "the context was released without running the check";
  EXPECT_FALSE(context->HasContext());
  EXPECT_FALSE(Vantor::glContext);
  EXPECT_EQ(Vantor::OpenGLContext::Current(), nullptr);
  EXPECT_TRUE(Vantor::textureRegistry.empty());
  EXPECT_TRUE(Vantor::frameBuffers.empty());
  EXPECT_TRUE(Vantor::frameBufferCameras.empty());
  EXPECT_TRUE(Vantor::shaderLibrary.programs.empty());
  EXPECT_EQ(Vantor::shaderLibrary.currentProgram, 0u);
  // The stored names go back to 0, which GL gives to no object of this kind, so no global is left
  // with the name of something deleted.
  EXPECT_EQ(Vantor::gBuffers[0].fbo, 0u);
  EXPECT_EQ(Vantor::screenQuad.vao, 0u);
  EXPECT_TRUE(Vantor::cameras.empty());
  EXPECT_TRUE(Vantor::lights.empty());
  EXPECT_FALSE(cube->IsDrawable());
  EXPECT_FALSE(Vantor::geometryPackets[2]->inUse) << "every slot is fresh again";
}

TEST_F(RendererTest, TheFramebufferProgramCopiesTheGameViewIntoTheEditorView) {
  ASSERT_TRUE(Vantor::RendererInit(context, DemoStartup(true)));
  // This is the first resize, under mode 3, so both framebuffers and the viewport become exactly
  // 64 x 36.
  Vantor::ResizeViewport(64, 36);
  const Vantor::FrameBuffer& game = *Vantor::frameBuffers.at(0);
  const Vantor::FrameBuffer& editor = *Vantor::frameBuffers.at(1);

  // These values are exact in binary floating point, so the float view has to return them
  // unchanged. The alpha of 1 matters too: blending is on after start-up, and a source alpha of 1
  // leaves nothing of the old destination colour.
  const f32 clear[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  glClearNamedFramebufferfv(game.fbo, GL_COLOR, 0, clear);
  const VantorTest::Rgba floatPixel = VantorTest::ReadPixel(game.fbo, 10, 10);
  EXPECT_FLOAT_EQ(floatPixel.r, 0.25f);
  EXPECT_FLOAT_EQ(floatPixel.g, 0.5f);
  EXPECT_FLOAT_EQ(floatPixel.b, 0.75f);

  // A full-screen quad through "framebuffer" sampling the game view on unit 0.
  const f32 quad[] = {-1, 1, 0, 0, 1, -1, -1, 0, 0, 0, 1, 1, 0, 1, 1, 1, -1, 0, 1, 0};
  u32 vao = 0, vbo = 0;
  glCreateVertexArrays(1, &vao);
  glCreateBuffers(1, &vbo);
  glNamedBufferStorage(vbo, sizeof(quad), quad, 0);
  // One vertex takes five floats, 20 bytes. The position starts at byte 0 and the texture
  // coordinates at byte 12.
  glVertexArrayVertexBuffer(vao, 0, vbo, 0, 5 * sizeof(f32));
  glEnableVertexArrayAttrib(vao, 0);
  glEnableVertexArrayAttrib(vao, 1);
  glVertexArrayAttribFormat(vao, 0, 3, GL_FLOAT, GL_FALSE, 0);
  glVertexArrayAttribFormat(vao, 1, 2, GL_FLOAT, GL_FALSE, 3 * sizeof(f32));
  glVertexArrayAttribBinding(vao, 0, 0);
  glVertexArrayAttribBinding(vao, 1, 0);

  glBindFramebuffer(GL_FRAMEBUFFER, editor.fbo);
  // Start-up leaves the depth test on with GL_LESS. The editor view's depth buffer has not been
  // cleared here, so the quad could otherwise fail against whatever it holds.
  glDisable(GL_DEPTH_TEST);
  Vantor::shaderLibrary.UseProgram("framebuffer");
  glBindTextureUnit(0, game.colorAttachments[0].texture);
  glBindVertexArray(vao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  const VantorTest::Rgba bytePixel = VantorTest::ReadPixel(editor.fbo, 32, 18);
  // Eight bits cannot hold 0.25 exactly: 0.25 * 255 is 63.75, stored as 64, which reads back as
  // about 0.251. One step of 1/255 is therefore allowed.
  EXPECT_NEAR(bytePixel.r, 0.25f, 1.0f / 255);
  EXPECT_NEAR(bytePixel.g, 0.5f, 1.0f / 255);
  EXPECT_NEAR(bytePixel.b, 0.75f, 1.0f / 255);
  // Reads the corner straight from the texture. Together with the pixel in the middle this shows
  // that the quad reaches the edge and that the drawing landed in this attachment.
  const VantorTest::Rgba texel = VantorTest::ReadTexel(editor.colorAttachments[0].texture, 0, 0);
  EXPECT_NEAR(texel.b, 0.75f, 1.0f / 255);
  glDeleteVertexArrays(1, &vao);
  glDeleteBuffers(1, &vbo);
}

}  // namespace
