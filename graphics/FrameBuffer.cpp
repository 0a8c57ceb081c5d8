// Off-screen render targets: creation, attachments, resizing, completeness.
#include "graphics/FrameBuffer.h"

#include <cstdio>
#include <memory>

#include <GL/glew.h>

#include "graphics/OpenGLContext.h"
#include "graphics/RendererState.h"

namespace Vantor {
namespace {

// Allocates level 0 of the bound GL_TEXTURE_2D in the attachment's format, without data.
void AllocateColor(bool isFloat, i32 width, i32 height) {
  if (isFloat) {
    // glTexImage2D replaces the storage under the same texture name, so Resize can call this on an
    // attached texture without attaching it again. The old pixels are lost.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
}

}  // namespace

FrameBuffer::FrameBuffer() { glGenFramebuffers(1, &fbo); }

FrameBuffer::~FrameBuffer() {
  // GL calls need a current context. This check must stay ahead of every delete below.
  if (OpenGLContext::Current() == nullptr) return;
  if (fbo != 0) glDeleteFramebuffers(1, &fbo);
  for (const ColorAttachment& attachment : colorAttachments) {
    if (attachment.texture != 0) glDeleteTextures(1, &attachment.texture);
  }
  // The two depth textures are not generated in these methods, but the framebuffer owns whatever
  // name is stored here and deletes it.
  if (depthTexture != 0) glDeleteTextures(1, &depthTexture);
  if (depthCubeTexture != 0) glDeleteTextures(1, &depthCubeTexture);
  if (depthStencil != 0) glDeleteRenderbuffers(1, &depthStencil);
}

void FrameBuffer::Begin() const {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  if (depthTest) glEnable(GL_DEPTH_TEST);
}

void FrameBuffer::End() const {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (depthTest) glDisable(GL_DEPTH_TEST);
}

void FrameBuffer::AddColorAttachment(bool isFloat) {
  Begin();
  colorAttachments.push_back({0, isFloat});
  // The reference holds only until the next push_back, which may move the list.
  ColorAttachment& attachment = colorAttachments.back();
  glGenTextures(1, &attachment.texture);
  glBindTexture(GL_TEXTURE_2D, attachment.texture);
  AllocateColor(isFloat, width, height);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The default minifying filter reads mipmaps. Only level 0 is allocated, so without this line
  // the texture would be incomplete when sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  // The new entry is already in the list, hence the minus one: the first attachment gives size 1
  // and slot 0, the second size 2 and slot 1.
  const GLenum slot = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(colorAttachments.size() - 1);
  glFramebufferTexture2D(GL_FRAMEBUFFER, slot, GL_TEXTURE_2D, attachment.texture, 0);
  End();
}

void FrameBuffer::AddDepthStencil() {
  Begin();
  glGenRenderbuffers(1, &depthStencil);
  glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
  End();
}

void FrameBuffer::Resize(i32 newWidth, i32 newHeight) {
  // The size is stored first because attachments added later are allocated from these fields too.
  width = newWidth;
  height = newHeight;
  if (depthStencil != 0) {
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  }
  for (const ColorAttachment& attachment : colorAttachments) {
    glBindTexture(GL_TEXTURE_2D, attachment.texture);
    AllocateColor(attachment.isFloat, width, height);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
}

bool FrameBuffer::CheckStatus() {
  // The status query looks at the bound framebuffer, so it must sit between Begin and End.
  Begin();
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!complete) {
    std::printf("Framebuffer incomplete\n");
    std::fflush(stdout);
  }
  End();
  return complete;
}

bool CreateFrameBuffer(i32 id) {
  // Both checks come before the tables are touched, because operator[] below would insert an
  // entry.
  if (frameBuffers.count(id) != 0) return false;
  if (OpenGLContext::Current() == nullptr) return false;  // no GL object without a context
  frameBuffers[id] = std::make_shared<FrameBuffer>();
  // operator[] makes the camera list when it is absent, and clear empties one left under the same
  // id.
  frameBufferCameras[id].clear();
  return true;
}

}  // namespace Vantor
