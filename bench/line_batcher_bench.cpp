// The debug line batcher at 5,000 segments a frame (one buffer, 2 pixels wide, short random
// segments in front of a 1280 x 720 view on the EGL surfaceless context): the batcher's whole
// frame (AddLine x 5,000, Draw with its upload and draw call, ResetFrame) against the plain GL
// path written here: the same 10,000 vertices written into an array, one glBufferSubData and
// one glDrawArrays with the same program and state (BM_PlainLines), and that upload and draw
// alone (BM_PlainUploadDraw). Every iteration ends with glFinish, so the GPU's (llvmpipe's) work
// is inside the time; BM_StageOnly is the CPU staging alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include <GL/glew.h>

#include "EglContext.h"
#include "graphics/FrameBuffer.h"
#include "graphics/LineBatcher.h"
#include "graphics/Renderer.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"

namespace {

using Core::Math::Mat4x4;
using Core::Math::Vec3;

constexpr i32 kWidth = 1280;
constexpr i32 kHeight = 720;
constexpr u32 kSegments = 5000;

struct Segment {
  Vec3 a;
  Vec3 b;
};

// The renderer on its own context, a camera on the game view, and the segments.
struct Bench {
  Bench() {
    context = std::make_shared<VantorTest::EglContext>(kWidth, kHeight);
    Vantor::renderResolution = 3;
    Vantor::RendererStartup startup;
    startup.configWidth = kWidth;
    startup.configHeight = kHeight;
    startup.shaderFolder = QUOR_SHADER_FOLDER;
    if (!Vantor::RendererInit(context, startup) || !Vantor::ResizeViewportToDrawable()) {
      std::fprintf(stderr, "renderer start-up failed: %s\n", context->GetLastError().c_str());
      return;
    }
    Vantor::RenderCamera camera;
    camera.width = kWidth;
    camera.height = kHeight;
    camera.view = Vantor::LookAt(camera.eye, camera.target);
    view = camera.view;
    projection = camera.GetProjectionMatrix();
    std::mt19937 rng(5);
    std::uniform_real_distribution<f32> pos(-4.0f, 4.0f);
    std::uniform_real_distribution<f32> step(-0.3f, 0.3f);
    for (u32 i = 0; i < kSegments; ++i) {
      const Vec3 a{pos(rng), pos(rng), pos(rng)};
      segments.push_back({a, a + Vec3{step(rng), step(rng), step(rng)}});
    }
    ok = true;
  }

  // Binds the game view's framebuffer, as the forward pass has it.
  void BindView() const {
    const auto view = Vantor::frameBuffers.find(Vantor::kGameViewFrameBuffer);
    if (view != Vantor::frameBuffers.end() && view->second) glBindFramebuffer(GL_FRAMEBUFFER, view->second->fbo);
  }

  std::shared_ptr<VantorTest::EglContext> context;
  std::vector<Segment> segments;
  Mat4x4 view;
  Mat4x4 projection;
  bool ok = false;
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

void BM_LineBatcher(benchmark::State& state) {
  Bench& b = TheBench();
  if (!b.ok) {
    state.SkipWithError("no GL context");
    return;
  }
  b.BindView();
  Vantor::LineBatcher& lines = Vantor::lineBatcher;
  const Mat4x4 identity = Mat4x4::Identity();
  const Color4 colour{1.0f, 0.0f, 0.0f, 1.0f};
  for (auto _ : state) {
    lines.target = 0;
    lines.lineWidth = 2;
    for (const Segment& s : b.segments) lines.AddLine(identity, s.a, s.b, colour);
    lines.view = b.view;
    lines.projection = b.projection;
    lines.Draw(0);
    glFinish();
    lines.ResetFrame();
  }
}
BENCHMARK(BM_LineBatcher)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StageOnly(benchmark::State& state) {
  Bench& b = TheBench();
  if (!b.ok) {
    state.SkipWithError("no GL context");
    return;
  }
  Vantor::LineBatcher& lines = Vantor::lineBatcher;
  const Mat4x4 identity = Mat4x4::Identity();
  const Color4 colour{1.0f, 0.0f, 0.0f, 1.0f};
  for (auto _ : state) {
    lines.target = 0;
    lines.lineWidth = 2;
    for (const Segment& s : b.segments) lines.AddLine(identity, s.a, s.b, colour);
    benchmark::DoNotOptimize(lines.gameLines.at(2).vertices.data());
    lines.ResetFrame();
  }
}
BENCHMARK(BM_StageOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The plain path: its own vertex array and buffer, the same program, uniforms and line width.
struct Plain {
  Plain() {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, 10000 * sizeof(Vantor::LineVertex), nullptr, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vantor::LineVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vantor::LineVertex),
                          reinterpret_cast<const void*>(12));  // NOLINT: GL offset
    glBindVertexArray(0);
    vertices.resize(2 * kSegments);
  }
  ~Plain() {
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
  }
  void Draw(const Bench& b) const {
    const u32 program = Vantor::shaderLibrary.GetProgram("debugdraw");
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "viewMat"), 1, GL_FALSE, b.view.m);
    glUniformMatrix4fv(glGetUniformLocation(program, "projMat"), 1, GL_FALSE, b.projection.m);
    glLineWidth(2.0f);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vantor::LineVertex)),
                    vertices.data());
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertices.size()));
    glBindVertexArray(0);
    glUseProgram(0);
    Vantor::shaderLibrary.currentProgram = 0;
  }

  u32 vao = 0;
  u32 vbo = 0;
  std::vector<Vantor::LineVertex> vertices;
};

void BM_PlainLines(benchmark::State& state) {
  Bench& b = TheBench();
  if (!b.ok) {
    state.SkipWithError("no GL context");
    return;
  }
  b.BindView();
  Plain plain;
  const Color4 colour{1.0f, 0.0f, 0.0f, 1.0f};
  for (auto _ : state) {
    for (u32 i = 0; i < kSegments; ++i) {
      plain.vertices[2 * i] = {b.segments[i].a, colour};
      plain.vertices[2 * i + 1] = {b.segments[i].b, colour};
    }
    plain.Draw(b);
    glFinish();
  }
}
BENCHMARK(BM_PlainLines)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainUploadDraw(benchmark::State& state) {
  Bench& b = TheBench();
  if (!b.ok) {
    state.SkipWithError("no GL context");
    return;
  }
  b.BindView();
  Plain plain;
  const Color4 colour{1.0f, 0.0f, 0.0f, 1.0f};
  for (u32 i = 0; i < kSegments; ++i) {
    plain.vertices[2 * i] = {b.segments[i].a, colour};
    plain.vertices[2 * i + 1] = {b.segments[i].b, colour};
  }
  for (auto _ : state) {
    plain.Draw(b);
    glFinish();
  }
}
BENCHMARK(BM_PlainUploadDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
