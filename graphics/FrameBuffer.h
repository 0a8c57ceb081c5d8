// Vantor::FrameBuffer: an off-screen render target (framebuffer 0 is the game view, 1 the
// editor view), held by shared pointers in Vantor::frameBuffers.
//
// A framebuffer is made at 1280 x 720 with no attachments; its owner adds colour attachments
// (RGBA32F floats or RGBA bytes) and a depth-stencil renderbuffer (D24S8), then checks that it
// is complete. While the operations work on it they switch GL_DEPTH_TEST on and, when they are
// done, off again (when depthTest is set).
//
// Its GL objects are deleted when the last shared pointer goes, but only while a context is
// current (OpenGLContext::Current()): a framebuffer that outlives its context does no GL call,
// its objects went with the context. The renderer's shutdown clears the table while the context
// is still there.
#pragma once
#include <vector>

#include "core/Types.h"

namespace Vantor {

// One colour attachment: GL_COLOR_ATTACHMENT0 + its index in the list.
struct ColorAttachment {
  u32 texture = 0;       // the GL texture
  bool isFloat = false;  // GL_RGBA32F floats, else GL_RGBA unsigned bytes
};

class FrameBuffer {
public:
  // Size of a framebuffer when it is made.
  static constexpr i32 kDefaultWidth = 1280;
  static constexpr i32 kDefaultHeight = 720;

  // Generates the framebuffer object (the context must be current).
  FrameBuffer();
  // Deletes the GL objects while a context is current.
  ~FrameBuffer();

  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  // Appends a colour texture at the current size: GL_RGBA32F / GL_FLOAT when isFloat, else
  // GL_RGBA / GL_UNSIGNED_BYTE; clamp to edge, nearest filtering.
  void AddColorAttachment(bool isFloat);
  // Adds the GL_DEPTH24_STENCIL8 renderbuffer at the current size.
  void AddDepthStencil();
  // Reallocates the renderbuffer (when there is one) and every colour texture at the new size.
  void Resize(i32 newWidth, i32 newHeight);
  // Prints "Framebuffer incomplete" on standard output when the framebuffer is not complete;
  // returns whether it is complete.
  bool CheckStatus();

  std::vector<ColorAttachment> colorAttachments;  // attachment k is GL_COLOR_ATTACHMENT0 + k
  u32 depthTexture = 0;      // 2D depth texture of a directional shadow target, else 0
  u32 depthCubeTexture = 0;  // cube-map depth texture of a point shadow target, else 0
  u32 fbo = 0;               // the GL framebuffer object
  u32 depthStencil = 0;      // D24S8 renderbuffer, 0 until added
  i32 width = kDefaultWidth;    // size of every attachment
  i32 height = kDefaultHeight;
  bool depthTest = true;     // the operations bracket their work with GL_DEPTH_TEST on, then off

private:
  // Binds the framebuffer and switches depth test on (when depthTest).
  void Begin() const;
  // Binds framebuffer 0 and switches depth test off (when depthTest).
  void End() const;
};

// Makes framebuffer `id` in Vantor::frameBuffers with an empty camera list in
// Vantor::frameBufferCameras; false, and nothing changed, when the id exists or no context is
// current.
bool CreateFrameBuffer(i32 id);

}  // namespace Vantor
