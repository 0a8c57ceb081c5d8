// Text drawing at 1280 x 720 on the EGL surfaceless context (Mesa's llvmpipe on a machine without
// a GPU): 1,000 text records of 32 characters each in DejaVuSans, drawn for one camera into the
// game view three ways:
// - BM_TextPass: the UI pass's text step (Vantor::DrawTextInstances), the renderer's own;
// - BM_PerGlyphQuads: one texture bind, one 120-byte buffer write and one six-vertex draw per
//   character (the tests' reference drawer), the same picture;
// - BM_BatchedLimit: the same glyph quads written by this program into one vertex buffer,
//   uploaded and drawn with a single call from one array texture of the glyphs: the limit of the
//   machine for these pixels.
// Each iteration clears the view first (about a millisecond of every figure) and ends with
// glFinish, so the time includes the drawing itself.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <GL/glew.h>

#include "DemoScene.h"
#include "EglContext.h"
#include "TextReference.h"
#include "graphics/GeometryPacket.h"
#include "graphics/Renderer.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"
#include "graphics/TextRenderer.h"

namespace {

constexpr i32 kWidth = 1280;
constexpr i32 kHeight = 720;
constexpr u64 kCamera = 1;
constexpr i32 kTexts = 1000;
constexpr i32 kCharacters = 32;
constexpr f32 kScale = 0.25f;  // 12-pixel glyphs
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The renderer on its own context with the font loaded, started once for the whole program.
bool StartRenderer() {
  static bool started = [] {
    auto context = std::make_shared<VantorTest::EglContext>(kWidth, kHeight);
    Vantor::renderResolution = 3;
    Vantor::RendererStartup startup;
    startup.configWidth = kWidth;
    startup.configHeight = kHeight;
    startup.shaderFolder = QUOR_SHADER_FOLDER;
    if (!Vantor::RendererInit(context, startup) || !Vantor::ResizeViewportToDrawable()) {
      std::fprintf(stderr, "renderer start-up failed: %s\n", context->GetLastError().c_str());
      return false;
    }
    Vantor::textRenderer.LoadFont(kFont);
    if (!Vantor::textRenderer.HasFont(kFont)) {
      std::fprintf(stderr, "font %s could not be loaded\n", kFont);
      return false;
    }
    VantorTest::AddViewCamera(kCamera, Vantor::kGameViewFrameBuffer, {0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f},
                              kWidth, kHeight);
    return true;
  }();
  return started;
}

// 1,000 records of 32 printable characters in a grid of 5 columns over the whole view, in five
// colours.
void AddTexts() {
  Vantor::textInstances.clear();
  const Color4 colours[] = {{1, 1, 1, 1}, {1, 0.8f, 0.2f, 1}, {0.4f, 1, 0.4f, 1}, {0.5f, 0.7f, 1, 1}, {1, 0.4f, 0.4f, 0.8f}};
  for (i32 i = 0; i < kTexts; ++i) {
    Vantor::TextInstance& record = *Vantor::AddTextInstance(static_cast<u64>(1000 + i));
    for (i32 c = 0; c < kCharacters; ++c) record.text += static_cast<char>(33 + (i * 7 + c) % 94);
    const i32 column = i % 5;
    const i32 row = i / 5;
    record.position = {-6.3f + 2.5f * static_cast<f32>(column), 3.45f - 0.035f * static_cast<f32>(row), 0.0f};
    record.scale = {kScale, kScale, 1.0f};
    record.color = colours[i % 5];
    record.fontName = kFont;
  }
}

// Binds the game view with the UI pass's depth test.
void BindGameView() {
  const std::shared_ptr<Vantor::FrameBuffer>& game = Vantor::frameBuffers.at(Vantor::kGameViewFrameBuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, game->fbo);
  glViewport(0, 0, game->width, game->height);
  glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
  glEnable(GL_DEPTH_TEST);
}

// Each frame starts from a cleared view, as in the frame (the text's depth would otherwise hide
// the next frame's text).
void ClearGameView() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

void BM_TextPass(benchmark::State& state) {
  if (!StartRenderer()) {
    state.SkipWithError("no GL context");
    return;
  }
  AddTexts();
  Vantor::RenderCamera& camera = Vantor::cameras.at(kCamera);
  BindGameView();
  glFinish();
  for (auto _ : state) {
    ClearGameView();
    Vantor::DrawTextInstances(camera.GetUIProjectionMatrix(), camera.GetUIViewMatrix());
    glFinish();
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  state.counters["chars_per_frame"] = kTexts * kCharacters;
}
BENCHMARK(BM_TextPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PerGlyphQuads(benchmark::State& state) {
  if (!StartRenderer()) {
    state.SkipWithError("no GL context");
    return;
  }
  AddTexts();
  Vantor::RenderCamera& camera = Vantor::cameras.at(kCamera);
  VantorTest::PerGlyphTextDrawer drawer;
  BindGameView();
  glFinish();
  for (auto _ : state) {
    ClearGameView();
    drawer.Draw(camera.GetUIProjectionMatrix(), camera.GetUIViewMatrix());
    glFinish();
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  state.counters["chars_per_frame"] = kTexts * kCharacters;
}
BENCHMARK(BM_PerGlyphQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

// The limit: every glyph of the font copied once into one layer of an array texture, every quad
// of every record (the same vertices the text renderer makes) written into one vertex buffer,
// with its colour and layer per vertex, uploaded each frame and drawn with one call.
const char* const kLimitVertex = R"(#version 450 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aTexCoord;
layout(location = 2) in vec4 aColor;
uniform mat4 projection;
uniform mat4 view;
out vec3 texCoord;
out vec4 color;
void main() {
  texCoord = aTexCoord;
  color = aColor;
  gl_Position = projection * view * vec4(aPosition, 1.0);
})";
const char* const kLimitFragment = R"(#version 450 core
in vec3 texCoord;
in vec4 color;
out vec4 fragColor;
layout(binding = 0) uniform sampler2DArray glyphs;
void main() {
  fragColor = vec4(color.rgb, color.a * texture(glyphs, texCoord).r);
})";

u32 Compile(GLenum kind, const char* source) {
  const u32 shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

void BM_BatchedLimit(benchmark::State& state) {
  if (!StartRenderer()) {
    state.SkipWithError("no GL context");
    return;
  }
  AddTexts();
  const Vantor::GlyphMap& glyphs = Vantor::textRenderer.fonts.at(kFont);
  i32 side = 1;
  for (const auto& [c, g] : glyphs) side = std::max({side, static_cast<i32>(g.width), static_cast<i32>(g.height)});

  u32 atlas = 0;
  glCreateTextures(GL_TEXTURE_2D_ARRAY, 1, &atlas);
  glTextureStorage3D(atlas, 1, GL_R8, side, side, 128);
  const std::vector<u8> zeros(static_cast<std::size_t>(side) * side * 128, 0);
  glTextureSubImage3D(atlas, 0, 0, 0, 0, side, side, 128, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
  glTextureParameteri(atlas, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTextureParameteri(atlas, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTextureParameteri(atlas, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(atlas, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  for (const auto& [c, g] : glyphs) {
    if (g.width <= 0.0f || g.height <= 0.0f) continue;
    glCopyImageSubData(g.texture, GL_TEXTURE_2D, 0, 0, 0, 0, atlas, GL_TEXTURE_2D_ARRAY, 0, 0, 0, c,
                       static_cast<GLsizei>(g.width), static_cast<GLsizei>(g.height), 1);
  }

  // The quads, as the text renderer lays them out.
  std::vector<f32> vertices;
  for (const auto& [id, record] : Vantor::textInstances) {
    (void)id;
    const f32 sx = record.scale.x * 0.01f;
    const f32 sy = record.scale.y * 0.01f;
    f32 pen = record.position.x;
    for (const char ch : record.text) {
      const Vantor::Glyph& g = glyphs.at(static_cast<i8>(ch));
      const f32 x = pen + g.bearingX * sx;
      const f32 y = record.position.y - (g.height - g.bearingY) * sy;
      const f32 w = g.width * sx;
      const f32 h = g.height * sy;
      const f32 u = g.width / static_cast<f32>(side);
      const f32 v = g.height / static_cast<f32>(side);
      const f32 layer = static_cast<f32>(ch);
      const f32 corners[6][4] = {{x, y + h, 0, 0}, {x, y, 0, v},     {x + w, y, u, v},
                                 {x, y + h, 0, 0}, {x + w, y, u, v}, {x + w, y + h, u, 0}};
      for (const auto& k : corners) {
        const f32 vertex[] = {k[0], k[1], 0.0f, k[2], k[3], layer, record.color.r, record.color.g, record.color.b,
                              record.color.a};
        vertices.insert(vertices.end(), std::begin(vertex), std::end(vertex));
      }
      pen += static_cast<f32>(g.advance / 64) * sx;
    }
  }
  const u32 program = glCreateProgram();
  const u32 vs = Compile(GL_VERTEX_SHADER, kLimitVertex);
  const u32 fs = Compile(GL_FRAGMENT_SHADER, kLimitFragment);
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  u32 vao = 0;
  u32 vbo = 0;
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(f32));
  glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
  constexpr GLsizei kStride = 10 * sizeof(f32);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(3 * sizeof(f32)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<const void*>(6 * sizeof(f32)));

  Vantor::RenderCamera& camera = Vantor::cameras.at(kCamera);
  glUseProgram(program);
  glUniformMatrix4fv(glGetUniformLocation(program, "projection"), 1, GL_FALSE, camera.GetUIProjectionMatrix().m);
  glUniformMatrix4fv(glGetUniformLocation(program, "view"), 1, GL_FALSE, camera.GetUIViewMatrix().m);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D_ARRAY, atlas);
  BindGameView();
  glFinish();
  for (auto _ : state) {
    ClearGameView();
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 10));
    glFinish();
  }
  state.counters["chars_per_frame"] = kTexts * kCharacters;

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glUseProgram(0);
  Vantor::shaderLibrary.currentProgram = 0;
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  glDeleteTextures(1, &atlas);
}
BENCHMARK(BM_BatchedLimit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
