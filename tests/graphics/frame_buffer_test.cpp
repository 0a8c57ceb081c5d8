// View framebuffers: creation by id, attachments, resizing, completeness and deletion.
#include "graphics/FrameBuffer.h"

#include <gtest/gtest.h>

#include "graphics/OpenGLContext.h"
#include "graphics/RendererState.h"
#include "support/GLTestContext.h"

namespace {

using VantorTest::GLTest;

// A fixture for the tests that need a live context. They work on the global framebuffer and camera
// maps, so each test has to leave both empty for the next.
class FrameBufferTest : public GLTest {
protected:
  // The maps are emptied before the base teardown because dropping the last owner of a framebuffer
  // deletes GL objects, and those calls need a context that is still current.
  void TearDown() override {
    Vantor::frameBuffers.clear();
    Vantor::frameBufferCameras.clear();
    GLTest::TearDown();
  }
};

TEST_F(FrameBufferTest, AnIdIsMadeOnceWithAnEmptyCameraList) {
  ASSERT_TRUE(Vantor::CreateFrameBuffer(0));
  // Copying the shared pointer keeps the first object alive, so the later comparison can tell the
  // same object from a new one filed under id 0.
  const auto first = Vantor::frameBuffers.at(0);
  EXPECT_NE(first->fbo, 0u);
  EXPECT_EQ(first->width, 1280);
  EXPECT_EQ(first->height, 720);
  EXPECT_TRUE(first->depthTest);
  EXPECT_TRUE(first->colorAttachments.empty());
  // The 42 is only a mark: a second creation that reset the camera list would bring its size back
  // to 0.
  Vantor::frameBufferCameras[0].push_back(42);
  EXPECT_FALSE(Vantor::CreateFrameBuffer(0));
  EXPECT_EQ(Vantor::frameBuffers.at(0), first);
  EXPECT_EQ(Vantor::frameBufferCameras.at(0).size(), 1u) << "a second creation changes nothing";
  ASSERT_TRUE(Vantor::CreateFrameBuffer(1));
  EXPECT_TRUE(Vantor::frameBufferCameras.at(1).empty());
}

TEST_F(FrameBufferTest, AttachmentsLeaveNoFramebufferBoundAndDepthTestOff) {
  ASSERT_TRUE(Vantor::CreateFrameBuffer(0));
  Vantor::FrameBuffer& fb = *Vantor::frameBuffers.at(0);
  fb.AddColorAttachment(true);
  fb.AddColorAttachment(false);
  fb.AddDepthStencil();
  EXPECT_TRUE(fb.CheckStatus());
  // Starts at -1 so that a query that writes nothing cannot pass for "no framebuffer bound", which
  // is 0.
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  // The second attachment added has to sit at GL_COLOR_ATTACHMENT1, so an index into
  // colorAttachments is also the attachment point's number.
  GLint name = 0;
  glGetNamedFramebufferAttachmentParameteriv(fb.fbo, GL_COLOR_ATTACHMENT1, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
  EXPECT_EQ(static_cast<u32>(name), fb.colorAttachments[1].texture);
  GLint filter = 0, wrap = 0;
  glGetTextureParameteriv(fb.colorAttachments[0].texture, GL_TEXTURE_MIN_FILTER, &filter);
  glGetTextureParameteriv(fb.colorAttachments[0].texture, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(filter, GL_NEAREST);
  EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
}

TEST_F(FrameBufferTest, ResizeReallocatesWhatTheFramebufferHas) {
  ASSERT_TRUE(Vantor::CreateFrameBuffer(0));
  Vantor::FrameBuffer& colourOnly = *Vantor::frameBuffers.at(0);
  colourOnly.AddColorAttachment(true);
  // Both sides differ from the initial 1280 x 720 and from each other, so a skipped or a swapped
  // dimension fails.
  colourOnly.Resize(300, 200);
  i32 w = 0, h = 0;
  VantorTest::TextureSize(colourOnly.colorAttachments[0].texture, w, h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 200);
  EXPECT_EQ(colourOnly.depthStencil, 0u) << "no renderbuffer is made by a resize";
  GLint format = 0;
  glGetTextureLevelParameteriv(colourOnly.colorAttachments[0].texture, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RGBA32F) << "the attachment keeps its format";

  ASSERT_TRUE(Vantor::CreateFrameBuffer(1));
  Vantor::FrameBuffer& full = *Vantor::frameBuffers.at(1);
  full.AddColorAttachment(false);
  full.AddDepthStencil();
  full.Resize(64, 48);
  GLint rbWidth = 0, rbHeight = 0;
  glGetNamedRenderbufferParameteriv(full.depthStencil, GL_RENDERBUFFER_WIDTH, &rbWidth);
  glGetNamedRenderbufferParameteriv(full.depthStencil, GL_RENDERBUFFER_HEIGHT, &rbHeight);
  EXPECT_EQ(rbWidth, 64);
  EXPECT_EQ(rbHeight, 48);
  EXPECT_TRUE(full.CheckStatus());
}

TEST_F(FrameBufferTest, AnIncompleteFramebufferSaysSo) {
  ASSERT_TRUE(Vantor::CreateFrameBuffer(0));
  // The capture has to begin before CheckStatus, which prints its message while it runs. With no
  // attachment added, GL reports the framebuffer as incomplete.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Vantor::frameBuffers.at(0)->CheckStatus());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Framebuffer incomplete\n");
}

TEST_F(FrameBufferTest, TheLastOwnerDeletesTheGLObjects) {
  ASSERT_TRUE(Vantor::CreateFrameBuffer(0));
  Vantor::FrameBuffer& fb = *Vantor::frameBuffers.at(0);
  fb.AddColorAttachment(true);
  fb.AddDepthStencil();
  // The GL names are copied out first because `fb` refers into the object that keep.reset()
  // destroys.
  const u32 fbo = fb.fbo;
  const u32 texture = fb.colorAttachments[0].texture;
  const u32 renderbuffer = fb.depthStencil;
  // A second owner: clearing the map then leaves one reference, and the GL objects must last until
  // that one goes as well.
  auto keep = Vantor::frameBuffers.at(0);
  Vantor::frameBuffers.clear();
  EXPECT_TRUE(glIsFramebuffer(fbo)) << "still owned";
  keep.reset();
  EXPECT_FALSE(glIsFramebuffer(fbo));
  EXPECT_FALSE(glIsTexture(texture));
  EXPECT_FALSE(glIsRenderbuffer(renderbuffer));
}

// A plain TEST, not the fixture, so no context is set up for it. The first assertion stops the
// test if one is current anyway, and the empty maps at the end depend on earlier tests having
// cleaned up.
TEST(FrameBufferWithoutGL, NoFramebufferIsMadeWithoutAContext) {
  ASSERT_EQ(Vantor::OpenGLContext::Current(), nullptr);
  EXPECT_FALSE(Vantor::CreateFrameBuffer(0));
  EXPECT_TRUE(Vantor::frameBuffers.empty());
  EXPECT_TRUE(Vantor::frameBufferCameras.empty());
}

}  // namespace
