// Renderer start-up, render size, viewport resize and shutdown.
#include "graphics/Renderer.h"

#include <utility>

#include <GL/glew.h>

#include "core/Log.h"
#include "graphics/FrameBuffer.h"
#include "graphics/GeometryPacket.h"
#include "graphics/ShaderUniforms.h"

namespace Vantor {
namespace {

// Largest texture and renderbuffer side every OpenGL 4.5 implementation accepts.
constexpr u32 kMaxConfiguredSide = 16384;

// Config "Width" x "Height" when both are usable as texture sizes, else the default size.
PixelSize CheckedConfiguredSize(const RendererStartup& startup) {
  const u32 w = startup.configWidth;
  const u32 h = startup.configHeight;
  if (w == 0 || h == 0 || w > kMaxConfiguredSide || h > kMaxConfiguredSide) {
    const PixelSize fallback = {1600, 900};
    Core::Log::App()->warn("Config size {0} x {1} is not a usable render size: {2} x {3} is used", w, h,
                           fallback.width, fallback.height);
    return fallback;
  }
  return {static_cast<i32>(w), static_cast<i32>(h)};
}

// Makes framebuffer `id` with one colour attachment and the depth-stencil renderbuffer.
void CreateViewFrameBuffer(i32 id, bool floatColor) {
  if (!CreateFrameBuffer(id)) return;
  FrameBuffer& frameBuffer = *frameBuffers[id];
  frameBuffer.AddColorAttachment(floatColor);
  frameBuffer.AddDepthStencil();
  frameBuffer.CheckStatus();
}

void DeleteTexture(u32& texture) {
  if (texture != 0) glDeleteTextures(1, &texture);
  texture = 0;
}

void DeleteFrameBufferObject(u32& fbo) {
  if (fbo != 0) glDeleteFramebuffers(1, &fbo);
  fbo = 0;
}

void DeleteRenderbuffer(u32& renderbuffer) {
  if (renderbuffer != 0) glDeleteRenderbuffers(1, &renderbuffer);
  renderbuffer = 0;
}

// Deletes what the frame made lazily: G-buffers, shadow map, screen quad, instance stream.
void DeleteFrameObjects() {
  for (GBuffer& gBuffer : gBuffers) {
    DeleteFrameBufferObject(gBuffer.fbo);
    for (u32& texture : gBuffer.textures) DeleteTexture(texture);
    DeleteRenderbuffer(gBuffer.depth);
  }
  DeleteFrameBufferObject(dirShadowMap.fbo);
  DeleteTexture(dirShadowMap.texture);
  if (screenQuad.vao != 0) glDeleteVertexArrays(1, &screenQuad.vao);
  if (screenQuad.vbo != 0) glDeleteBuffers(1, &screenQuad.vbo);
  screenQuad = {};
  instanceStream.Release();
}

}  // namespace

bool RendererInit(SDL_Window* window, const RendererStartup& startup) {
  return RendererInit(std::make_shared<OpenGLContext>(window), startup);
}

bool RendererInit(std::shared_ptr<OpenGLContext> context, const RendererStartup& startup) {
  if (glContext) RendererShutdown();

  configuredSize = CheckedConfiguredSize(startup);
  editorEnabled = startup.editorEnabled;

  glContext = std::move(context);
  if (!glContext || !glContext->CreateGLContext()) {
    // Without a context no GL call can work: start-up stops here and leaves nothing behind.
    Core::Log::App()->error("OpenGL context could not be created ({0}): the renderer is not started",
                            glContext ? glContext->GetLastError() : std::string("no context object"));
    glContext.reset();
    return false;
  }
  Core::Log::App()->info("OpenGL {0}.{1} core context created", glContext->GetMajorVersion(),
                         glContext->GetMinorVersion());

  if (!LoadShaderPrograms(startup.shaderFolder)) {
    glContext->Release();
    glContext.reset();
    return false;
  }

  // The line batcher draws with the "debugdraw" program through the library's cache.
  lineBatcher.shaders = &shaderLibrary;
  lineBatcher.program = shaderLibrary.GetProgram("debugdraw");
  shaderLibrary.UseProgram("debugdraw");
  lineBatcher.viewMatLocation = shaderLibrary.UniformLocation("viewMat");
  lineBatcher.projMatLocation = shaderLibrary.UniformLocation("projMat");

  frameBufferProgram = shaderLibrary.GetProgram("framebuffer");
  CacheUniformLocations();

  CreateViewFrameBuffer(kGameViewFrameBuffer, true);
  CreateViewFrameBuffer(kEditorViewFrameBuffer, false);

  textRenderer.Init(shaderLibrary);

  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  return true;
}

PixelSize ComputeRenderSize() {
  PixelSize size = windowSize;
  if (renderResolution == 0) {
    size = configuredSize;
  } else if (renderResolution == 1 && (size.width % 16 != 0 || size.height % 9 != 0)) {
    if (static_cast<f32>(size.height) / 9.0f > static_cast<f32>(size.width) * 0.0625f) {
      size.height = (size.width / 16) * 9;
    } else {
      size.width = (size.height / 9) * 16;
    }
  }
  renderSize = size;
  return size;
}

void ResizeViewport(i32 width, i32 height) {
  windowSize = {width, height};
  ComputeRenderSize();
  // Nothing GL runs without a context; the first resize with one is still to come.
  if (!glContext || !glContext->HasContext()) return;
  // Without the editor the game view keeps the size of the first resize for the whole run.
  if (!editorEnabled && firstResizeDone) return;
  firstResizeDone = true;
  glViewport(0, 0, renderSize.width, renderSize.height);
  const i32 count = static_cast<i32>(frameBuffers.size());
  for (i32 id = 0; id < count; ++id) {
    const auto found = frameBuffers.find(id);
    if (found == frameBuffers.end() || !found->second) continue;
    FrameBuffer& frameBuffer = *found->second;
    if (frameBuffer.width != renderSize.width || frameBuffer.height != renderSize.height) {
      frameBuffer.Resize(renderSize.width, renderSize.height);
    }
  }
}

bool ResizeViewportToDrawable() {
  if (!glContext || !glContext->HasContext()) return false;
  i32 width = 0;
  i32 height = 0;
  if (!glContext->GetDrawableSize(width, height)) return false;
  ResizeViewport(width, height);
  return true;
}

void RendererShutdown() {
  // GL objects are deleted only on the renderer's own context, made current for it.
  const bool gl = glContext && glContext->HasContext() && glContext->MakeCurrent();

  if (gl) {
    for (const auto& [key, entry] : textureRegistry) {
      (void)key;
      glBindTexture(GL_TEXTURE_2D, 0);
      if (entry.glId != 0 && entry.glId != static_cast<u32>(-1)) glDeleteTextures(1, &entry.glId);
    }
  }
  textureRegistry.clear();
  nextTextureKey = 0;

  // The framebuffers delete their objects as they go, while the context is current.
  frameBuffers.clear();
  pointShadowTargets.targets.clear();
  dirShadowTargets.targets.clear();
  frameBufferCameras.clear();
  cameras.clear();
  lights.clear();

  // Every packet slot is made fresh, its GL objects deleted; instances still holding an old
  // packet find it undrawable.
  ReleaseAllPackets();

  // The glyph textures and the text buffers go while the context is current (without one, only
  // the fonts are forgotten).
  if (gl) {
    textRenderer.Shutdown();
  } else {
    textRenderer.Forget();
  }
  // The line batcher's buffers go with their GL objects while the context is current (at program
  // exit there is no context left to delete them on).
  lineBatcher.Shutdown(gl);

  if (gl) DeleteFrameObjects();
  gBuffers = {};
  dirShadowMap = {};
  screenQuad = {};

  if (gl) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    shaderLibrary.compiler.DeleteAll();
  }
  shaderLibrary = ShaderLibrary();
  shaderArraySizes = ShaderArraySizes();
  uniformLocations = UniformLocations();
  sentBones.clear();
  instanceStream = InstanceStream();
  frameBufferProgram = 0;
  firstResizeDone = false;

  if (glContext) glContext->Release();
  glContext.reset();
}

}  // namespace Vantor
