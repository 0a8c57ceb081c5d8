// SEAM (render systems): the render system stand-in's clear; see engine/RenderSystemsSeam.h.
#include "engine/RenderSystemsSeam.h"

#include <GL/glew.h>

#include "graphics/OpenGLContext.h"
#include "graphics/RendererState.h"

namespace Quor {

void RenderSystem::Update() {
  if (Vantor::OpenGLContext::Current() == nullptr) return;
  const Color4& c = Vantor::backgroundColor;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glClearColor(c.r, c.g, c.b, c.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

}  // namespace Quor
