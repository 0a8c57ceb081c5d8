// The renderer's OpenGL context: creation on an SDL window (4.6 asked, 4.5 accepted, core,
// debug, depth 24, stencil 8, not forward-compatible), failure without a window, release.
#include "graphics/OpenGLContext.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/GLContext.h"

namespace {

TEST(OpenGLContext, WithoutAWindowNothingIsCreated) {
  Vantor::OpenGLContext context(nullptr);
  EXPECT_FALSE(context.CreateGLContext());
  EXPECT_FALSE(context.HasContext());
  EXPECT_EQ(context.GetLastError(), "no window");
  EXPECT_FALSE(context.MakeCurrent());
  EXPECT_EQ(Vantor::OpenGLContext::Current(), nullptr);
  i32 w = 0, h = 0;
  EXPECT_FALSE(context.GetDrawableSize(w, h));
  testing::internal::CaptureStdout();
  context.Release();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing to release";
}

// A hidden OpenGL window on SDL's video driver (X11 under a virtual display, else the
// offscreen EGL driver); skips when no video driver works here.
class SdlWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    Platform::SetGLWindowAttributes();
    window = SDL_CreateWindow("quor-test", 0, 0, 320, 200, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) GTEST_SKIP() << "no OpenGL window: " << SDL_GetError();
  }
  void TearDown() override {
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
  }
  SDL_Window* window = nullptr;  // the test window
};

TEST_F(SdlWindowTest, TheContextIsCoreDebugAtLeast45WithDepthAndStencil) {
  Vantor::OpenGLContext context(window);
  ASSERT_TRUE(context.CreateGLContext()) << context.GetLastError();
  EXPECT_TRUE(context.HasContext());
  EXPECT_EQ(Vantor::OpenGLContext::Current(), &context);
  EXPECT_GE(context.GetMajorVersion() * 10 + context.GetMinorVersion(), 45);

  GLint flags = 0, profile = 0;
  glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  EXPECT_NE(flags & GL_CONTEXT_FLAG_DEBUG_BIT, 0);
  EXPECT_EQ(flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT, 0);
  EXPECT_NE(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0);
  int depth = 0, stencil = 0;
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
  SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
  EXPECT_EQ(depth, 24);
  EXPECT_EQ(stencil, 8);

  i32 w = 0, h = 0;
  ASSERT_TRUE(context.GetDrawableSize(w, h));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);

  // A second creation keeps the context and only makes it current again.
  EXPECT_TRUE(context.CreateGLContext());
  testing::internal::CaptureStdout();
  context.Release();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(context.HasContext());
  EXPECT_EQ(Vantor::OpenGLContext::Current(), nullptr);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

}  // namespace
