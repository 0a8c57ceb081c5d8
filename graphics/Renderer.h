// The renderer's start-up, render-size rule, viewport resize and shutdown.
//
// The engine's start-up sets Vantor::renderResolution from "Renderer.ini" (when it was read),
// then calls Vantor::RendererInit with the window and a RendererStartup holding Config "Width",
// "Height" and its editor-enabled flag, stops when it returns false, then calls
// Vantor::ResizeViewportToDrawable (the drawable size, not the outer window rectangle) and sets
// the swap interval. Its shutdown calls Vantor::RendererShutdown before the window goes.
// All of it runs on the main thread.
#pragma once
#include <memory>
#include <string>

#include "core/Types.h"
#include "graphics/OpenGLContext.h"
#include "graphics/RendererState.h"
#include "graphics/ShaderLibrary.h"

struct SDL_Window;

namespace Vantor {

// What the engine hands the renderer at start-up.
struct RendererStartup {
  u32 configWidth = 1600;                  // Config "Width"
  u32 configHeight = 900;                  // Config "Height"
  bool editorEnabled = false;              // the engine's editor-enabled flag (fixed for the run)
  std::string shaderFolder = kShaderFolder;  // where the GLSL sources are
};

// Starts the renderer on `window`: configured size, context, programs, uniform locations,
// framebuffers 0 (RGBA32F + depth-stencil) and 1 (RGBA8 + depth-stencil), the text renderer, GL
// state (fonts are loaded later, by Vantor::GenerateFonts). A previous start-up is shut down
// first. False, with the reason logged on "APP" and nothing left behind, when the context cannot
// be created: no GL call is made then.
bool RendererInit(SDL_Window* window, const RendererStartup& startup);
// The same start-up on a context object made elsewhere (the tests' EGL context).
bool RendererInit(std::shared_ptr<OpenGLContext> context, const RendererStartup& startup);

// The render size for Vantor::renderResolution: 0 the configured size; 1 the window size cut to
// 16:9 unless its width is a multiple of 16 and its height a multiple of 9; else the window size.
// Stored in Vantor::renderSize and returned.
PixelSize ComputeRenderSize();

// The window's new size: stores it and the render size; then (every call with the editor
// enabled, only the first one without) sets the viewport to the render size and resizes every
// view framebuffer whose size differs from it.
void ResizeViewport(i32 width, i32 height);
// Vantor::ResizeViewport with the drawable size of Vantor::glContext (the client area, borders
// excluded); false when there is no context or it has no drawable.
bool ResizeViewportToDrawable();

// Deletes every GL object of the renderer (textures, framebuffers, packets, glyph textures and
// text buffers, G-buffers, shadow map, screen quad, shaders and programs), empties the tables
// (the camera and light records and the fonts too) and makes every packet slot fresh, then
// releases the context. Without a context only the tables are emptied. The geometry instances,
// the text records and the batches stay.
void RendererShutdown();

}  // namespace Vantor
