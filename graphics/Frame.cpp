// The frame: its order, the G-buffers, the screen quad, the drawing of one instance with its
// material and bone uniforms, the geometry, UI and flat-drawing passes and the letter-boxed copy.
#include "graphics/Frame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include <GL/glew.h>

#include "graphics/DirShadow.h"
#include "graphics/FrameBuffer.h"
#include "graphics/LightPasses.h"
#include "graphics/OpenGLContext.h"
#include "graphics/Renderer.h"
#include "graphics/RendererInterface.h"

namespace Vantor {
namespace {

using Core::Math::Mat4x4;
using Clock = std::chrono::steady_clock;

// Shared by every call and cleared at the start of each run, so once it has grown to the longest
// run no later call allocates. It holds nothing of value between calls.
std::vector<f32> boneRun;  // the bone matrices of one SetBoneUniforms call, kept for its capacity
// Started afresh for each camera of each view, after that camera's own culling, so no draw carries
// over from one camera to the next.
InstanceGroups geometryGroups;  // the geometry pass's draws

// Measures the steps of one frame into FrameTimings when asked for (else does nothing).
class StepTimer {
public:
  // With null timings every method returns at once, so an unmeasured frame never stalls on
  // glFinish. With timings, the old figures are zeroed first, so a step that is not marked this
  // frame reads 0.
  explicit StepTimer(FrameTimings* timings) : m_Timings(timings) {
    if (m_Timings == nullptr) return;
    *m_Timings = FrameTimings();
    glFinish();  // earlier work is not this frame's
    m_Start = Clock::now();
    m_Last = m_Start;
  }
  // The time since the previous mark, once the GPU is done, into `field`.
  void Mark(f64 FrameTimings::*field) {
    if (m_Timings == nullptr) return;
    // GL calls only queue work. Waiting here charges the drawing to the step that issued it
    // instead of to a later one. With marks at 2 ms and 5 ms after the start, the two fields get 2
    // and 3.
    glFinish();
    const Clock::time_point now = Clock::now();
    m_Timings->*field = Milliseconds(now - m_Last);
    m_Last = now;
  }
  // The whole frame into `total`.
  void Finish() {
    if (m_Timings == nullptr) return;
    // Runs up to the last mark, not to this call, so the total is the sum of the marked steps and
    // work after the last mark is not counted.
    m_Timings->total = Milliseconds(m_Last - m_Start);
  }

private:
  static f64 Milliseconds(Clock::duration d) { return std::chrono::duration<f64, std::milli>(d).count(); }

  FrameTimings* m_Timings = nullptr;  // where the figures go; null: no measuring
  Clock::time_point m_Start;          // frame start
  Clock::time_point m_Last;           // previous mark
};

// The active camera record of `id`, or null.
RenderCamera* ActiveCamera(u64 id) {
  RenderCamera* camera = GetCamera(id);
  return camera != nullptr && camera->active != 0 ? camera : nullptr;
}

// The active instance of `id`, held while it is drawn; null when missing or inactive.
std::shared_ptr<GeometryInstance> ActiveInstance(u64 id) {
  const auto found = geometryInstances.find(id);
  if (found == geometryInstances.end() || !found->second || !found->second->renderInfo.active) return nullptr;
  // Returning a shared pointer gives the caller its own hold, so the instance outlives its removal
  // from the map until the draw is done.
  return found->second;
}

// Texture names count from 0 upwards as present and negative ones as absent. One map of any kind
// is enough to put an instance in textured mode.
bool HasAnyMap(const TextureSet& t) {
  return t.diffuse >= 0 || t.normal >= 0 || t.metallic >= 0 || t.roughness >= 0 || t.ao >= 0;
}

// Every parameter other than CLAMP_TO_BORDER repeats.
GLint WrapMode(TextureParam param) { return param == TextureParam::CLAMP_TO_BORDER ? GL_CLAMP_TO_BORDER : GL_REPEAT; }

// Binds GL texture `name` on `unit` with the wrap mode for s and t.
void BindMap(i32 name, u32 unit, GLint wrap) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// While the editor is hidden: the game view centred in the window between black bars.
void CopyGameViewToWindow() {
  const PixelSize render = ComputeRenderSize();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The whole window is cleared before the game view is looked up. This paints the bars, and it
  // leaves a black window when there is no game view.
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const std::shared_ptr<FrameBuffer> game = FindFrameBuffer(kGameViewFrameBuffer);
  if (!game) return;
  // Half of the spare space goes on each side: a 1920 x 1200 window with a 1920 x 1080 render size
  // gives x0 = 0 and y0 = 60, so bars of 60 pixels above and below.
  const i32 x0 = (windowSize.width - render.width) / 2;
  const i32 y0 = (windowSize.height - render.height) / 2;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, game->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The source is the whole game framebuffer and the target is the render size, so the picture is
  // scaled with nearest sampling when the two differ.
  glBlitFramebuffer(0, 0, game->width, game->height, x0, y0, x0 + render.width, y0 + render.height,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Binding GL_FRAMEBUFFER sets both the read and the draw target, which undoes the split binding
  // made for the blit.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The frame

void RenderFrame(bool editorShown, FrameTimings* timings) {
  // The renderer's context must exist and be the current one, as GL calls act on whichever context
  // is current on the calling thread. The test comes before the timer because the timer may call
  // glFinish.
  if (!glContext || !glContext->HasContext() || OpenGLContext::Current() != glContext.get()) return;
  StepTimer timer(timings);

  // The batches are rebuilt before any pass because the shadow, geometry, forward and UI passes
  // take their instances from them.
  dynamicBatch.Refresh(geometryInstances);
  staticBatch.Refresh(geometryInstances);
  uiBatch.Refresh(geometryInstances);
  timer.Mark(&FrameTimings::refresh);

  // Must come before both light passes. The first call creates the map's texture, and its name is
  // read only afterwards, when it is handed to LightPass. Both views share this one map.
  DirShadowPass(dynamicBatch, dirShadowMap);
  timer.Mark(&FrameTimings::shadow);

  if (editorShown) {
    GBuffer& editor = gBuffers[kEditorViewFrameBuffer];
    GeometryPass(kEditorViewFrameBuffer, dynamicBatch, editor);
    timer.Mark(&FrameTimings::editorGeometry);
    LightPass(kEditorViewFrameBuffer, editor.textures, dirShadowMap.texture);
    timer.Mark(&FrameTimings::editorLight);
    ForwardPass(kEditorViewFrameBuffer, dynamicBatch, editor.fbo, 2);
    timer.Mark(&FrameTimings::editorForward);
  }

  // The order within a view is fixed: the light pass reads the textures the geometry pass filled,
  // and the forward pass then takes the same G-buffer's depth so its instances are hidden behind
  // opaque ones.
  GBuffer& game = gBuffers[kGameViewFrameBuffer];
  GeometryPass(kGameViewFrameBuffer, dynamicBatch, game);
  timer.Mark(&FrameTimings::gameGeometry);
  LightPass(kGameViewFrameBuffer, game.textures, dirShadowMap.texture);
  timer.Mark(&FrameTimings::gameLight);
  ForwardPass(kGameViewFrameBuffer, dynamicBatch, game.fbo, 0);
  timer.Mark(&FrameTimings::gameForward);

  // Both overlay passes draw into the finished game view, so they must follow its forward pass and
  // come before the copy to the window.
  UIPass();
  timer.Mark(&FrameTimings::ui);
  FlatDrawingPass();
  timer.Mark(&FrameTimings::flat);

  if (!editorShown) {
    CopyGameViewToWindow();
    timer.Mark(&FrameTimings::copy);
  }

  // This frame's debug lines are dropped.
  lineBatcher.ResetFrame();
  timer.Finish();
}

// ---------------------------------------------------------------------------------------------
// Lookups, G-buffer and screen quad

std::shared_ptr<FrameBuffer> FindFrameBuffer(i32 id) {
  const auto found = frameBuffers.find(id);
  return found == frameBuffers.end() ? nullptr : found->second;
}

std::vector<u64> FrameBufferCameraList(i32 id) {
  const auto found = frameBufferCameras.find(id);
  return found == frameBufferCameras.end() ? std::vector<u64>() : found->second;
}

void MakeGBuffer(GBuffer& gBuffer) {
  // A nonzero fbo marks the G-buffer as made. The size is read once below, so a later change of
  // configuredSize does not resize an existing G-buffer.
  if (gBuffer.fbo != 0) return;
  // One entry per attachment. Position alone gets 32-bit floats: a 16-bit float near 1000 can only
  // step by 0.5, which is too coarse for a position.
  struct Format {
    GLint internalFormat;  // of the texture
    GLenum type;           // pixel type
  };
  // Position, normal, diffuse, PBR factors, flags.
  const Format formats[5] = {
      {GL_RGBA32F, GL_FLOAT}, {GL_RGBA16F, GL_FLOAT}, {GL_RGBA, GL_UNSIGNED_BYTE}, {GL_RGBA16F, GL_FLOAT}, {GL_RGBA16F, GL_FLOAT}};
  const PixelSize size = configuredSize;

  glGenFramebuffers(1, &gBuffer.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, gBuffer.fbo);
  glGenTextures(5, gBuffer.textures.data());
  GLenum drawBuffers[5] = {};
  for (u32 k = 0; k < 5; ++k) {
    glBindTexture(GL_TEXTURE_2D, gBuffer.textures[k]);
    glTexImage2D(GL_TEXTURE_2D, 0, formats[k].internalFormat, size.width, size.height, 0, GL_RGBA, formats[k].type,
                 nullptr);
    // Only level 0 is allocated, and the default minifying filter expects mipmaps, without which
    // the texture would be incomplete and could not be sampled. Nearest filtering also keeps
    // values of neighbouring surfaces from being blended.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + k, GL_TEXTURE_2D, gBuffer.textures[k], 0);
    drawBuffers[k] = GL_COLOR_ATTACHMENT0 + k;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  // By default a framebuffer object writes colour attachment 0 only. This list sends fragment
  // output k to texture k, and it is stored in the framebuffer object, so setting it once is
  // enough.
  glDrawBuffers(5, drawBuffers);

  // The view framebuffers' depth format: the forward pass copies this depth into them, and a
  // depth copy needs equal formats.
  glGenRenderbuffers(1, &gBuffer.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, gBuffer.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.width, size.height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, gBuffer.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);

  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    std::printf("Framebuffer incomplete\n");
    std::fflush(stdout);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void DrawScreenQuad() {
  // Built on first use, when a context is known to be needed. The corners are already in clip
  // space, so no matrix applies. They run top left, bottom left, top right, bottom right, and the
  // strip makes two triangles from corners 0, 1, 2 and 1, 2, 3.
  if (screenQuad.vao == 0) {
    // Position x, y, z and texture u, v of the four corners, as a triangle strip.
    const f32 vertices[20] = {-1.0f, 1.0f, 0.0f, 0.0f, 1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,
                              1.0f,  1.0f, 0.0f, 1.0f, 1.0f, 1.0f,  -1.0f, 0.0f, 1.0f, 0.0f};
    glGenVertexArrays(1, &screenQuad.vao);
    glGenBuffers(1, &screenQuad.vbo);
    glBindVertexArray(screenQuad.vao);
    glBindBuffer(GL_ARRAY_BUFFER, screenQuad.vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // The stride of 20 bytes is five floats: three of position, then two of texture coordinates
    // starting at byte 12. The vertex array remembers this layout and its buffer, so later calls
    // bind only the array.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
  }
  glBindVertexArray(screenQuad.vao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindVertexArray(0);
}

// ---------------------------------------------------------------------------------------------
// Drawing one instance

Mat4x4 InstanceModelMatrix(const RenderInfo& info) {
  // Records that are world matrices already (particles) are drawn by them alone.
  if (info.worldInstances) return Mat4x4::Identity();
  return MultiplyColumnMajor(info.modelMatrix, info.rootTransform);
}

void UpdateModelView(RenderCamera& camera, GeometryInstance& instance) {
  camera.view = LookAt(camera.eye, camera.target);
  // The result is stored in the instance and overwritten by each call, so it belongs to the camera
  // of the latest call.
  instance.renderInfo.modelViewMatrix = MultiplyColumnMajor(camera.view, InstanceModelMatrix(instance.renderInfo));
}

MaterialLocations MaterialLocationsOf(const GeometryPassUniforms& u) {
  // Filled by position: the order must match the fields of MaterialLocations. All are plain
  // integers, so a swapped pair would compile and quietly set the wrong uniform.
  return {u.modeColor,    u.texDiffuse,      u.texNormal,  u.texMetallic, u.texRoughness,
          u.texAo,        u.normalMappingOn, u.metallicOn, u.roughnessOn, u.aoOn};
}

MaterialLocations MaterialLocationsOf(const ForwardPassUniforms& u) {
  // Same order rule as the geometry pass version above.
  return {u.modeColor,    u.texDiffuse,      u.texNormal,  u.texMetallic, u.texRoughness,
          u.texAo,        u.normalMappingOn, u.metallicOn, u.roughnessOn, u.aoOn};
}

void SetMaterialUniforms(const MaterialLocations& at, const RenderInfo& info) {
  // Tested first, so NORMAL wins even when the instance has maps. This return and the next leave
  // samplers and map flags as the previous instance set them.
  if (info.renderMode == RenderMode::NORMAL) {
    shaderLibrary.SetInt(at.modeColor, 1);
    return;
  }
  if (!HasAnyMap(info.textures) || info.renderMode == RenderMode::WIREFRAME) {
    shaderLibrary.SetInt(at.modeColor, 0);
    return;
  }
  shaderLibrary.SetInt(at.modeColor, 2);
  const GLint wrap = WrapMode(info.texParam);
  struct Map {
    i32 name;     // GL texture, -1 when absent
    i32 sampler;  // its sampler's location
    i32 flag;     // its "...On" flag's location (-1: the diffuse map has none)
  };
  const TextureSet& t = info.textures;
  const Map maps[5] = {{t.diffuse, at.texDiffuse, -1},
                       {t.normal, at.texNormal, at.normalMappingOn},
                       {t.metallic, at.texMetallic, at.metallicOn},
                       {t.roughness, at.texRoughness, at.roughnessOn},
                       {t.ao, at.texAo, at.aoOn}};
  // The index serves as both the slot in the table and the texture unit, so reordering the table
  // would move maps to other units.
  for (u32 unit = 0; unit < 5; ++unit) {
    const Map& map = maps[unit];
    const bool bound = map.name >= 0;
    if (bound) {
      BindMap(map.name, unit, wrap);
      shaderLibrary.SetInt(map.sampler, static_cast<i32>(unit));
    }
    // Written for absent maps too, because uniforms keep their value between draws. After an
    // instance with a normal map, one with only a diffuse map needs normalMappingOn put back to 0.
    // The diffuse entry's location of -1 is skipped.
    shaderLibrary.SetInt(map.flag, bound ? 1 : 0);
  }
  // Later code may bind a texture without choosing a unit, so unit 0 is made active again.
  glActiveTexture(GL_TEXTURE0);
}

void SetBoneUniforms(const std::vector<i32>& allBones, i32 hasBones, const RenderInfo& info) {
  if (shaderLibrary.currentProgram == 0) return;
  // Uniform values belong to the program object, so what was sent is remembered separately for
  // each program.
  BoneUniformState& sent = sentBones[shaderLibrary.currentProgram];
  const std::vector<BoneInfo>& bones = info.skeleton.bones;
  const std::size_t count = std::min(bones.size(), allBones.size());
  // Only ever grows. Entries above this skeleton's count still describe what the program holds
  // from a longer one.
  if (sent.matrices.size() < count) sent.matrices.resize(count);
  // An entry at or above `known` may be just resized and never sent, so its default matrix must
  // not pass for a match. Below it, a bone is skipped only when its matrix compares equal.
  const auto unchanged = [&](std::size_t i) { return i < sent.known && sent.matrices[i] == bones[i].finalMatrix; };
  // Runs of changed bones at consecutive locations go in one call.
  std::vector<f32>& run = boneRun;
  for (std::size_t i = 0; i < count;) {
    if (unchanged(i) || allBones[i] == -1) {
      ++i;
      continue;
    }
    std::size_t end = i;
    run.clear();
    // The first pass always succeeds, since the bone at i was just found changed and located, so
    // the outer loop always advances. With locations 10, 11, 12, 14 and only bone 2 unchanged,
    // bones 0 and 1 go in one call at 10, bone 2 is skipped, and bone 3 goes alone at 14.
    while (end < count && !unchanged(end) && allBones[end] == allBones[i] + static_cast<i32>(end - i)) {
      run.insert(run.end(), bones[end].finalMatrix.m, bones[end].finalMatrix.m + 16);
      sent.matrices[end] = bones[end].finalMatrix;
      ++end;
    }
    glUniformMatrix4fv(allBones[i], static_cast<GLsizei>(end - i), GL_FALSE, run.data());
    i = end;
  }
  // A shorter skeleton does not lower this: after 60 bones and then 20, the program still holds
  // the upper 40, and they can be skipped if they come back unchanged.
  sent.known = std::max(sent.known, count);
  SetHasBones(hasBones, bones.empty() ? 0 : 1);
}

void SetHasBones(i32 hasBones, i32 value) {
  if (shaderLibrary.currentProgram == 0) return;
  BoneUniformState& sent = sentBones[shaderLibrary.currentProgram];
  // The remembered value is right only while this uniform is set through this function. Setting it
  // elsewhere would make a needed update look redundant.
  if (hasBones == -1 || sent.hasBones == value) return;
  shaderLibrary.SetInt(hasBones, value);
  sent.hasBones = value;
}

void MaterialCache::Set(const MaterialLocations& at, const RenderInfo& info, bool single) {
  const GroupMaterial material = GroupMaterialOf(info);
  if (!single && m_Valid && m_Material == material) return;
  SetMaterialUniforms(at, info);
  m_Material = material;
  // A single draw overwrites the uniforms and marks the cache invalid, so the next group sends its
  // state again. Two groups in a row with state A send it once; group A, a single instance, then
  // group A sends it three times in all.
  m_Valid = !single;
}

void ApplyUVEdit(GeometryPacket& packet, const GeometryInstance& instance) {
  // The edit treats vertices as quads of four. A packet with any other count is left as it is.
  if (packet.vertexCount % 4 != 0) return;
  const RenderInfo& info = instance.renderInfo;
  if (info.editUV) {
    // The edit is made on a copy, so the packet's own vertices stay intact for RestoreVertices.
    packet.changedVertices = packet.vertices;
    const f32 corners[4][2] = {{info.minUV.x, info.minUV.y},
                               {info.maxUV.x, info.minUV.y},
                               {info.minUV.x, info.maxUV.y},
                               {info.maxUV.x, info.maxUV.y}};
    // The corner repeats every four vertices in the order of the table. With min (0.25, 0) and max
    // (0.5, 1), vertex 5 takes corner 1 and gets (0.5, 0).
    for (std::size_t i = 0; i < packet.changedVertices.size(); ++i) {
      packet.changedVertices[i].texCoord[0] = corners[i % 4][0];
      packet.changedVertices[i].texCoord[1] = corners[i % 4][1];
    }
    packet.verticesChanged = true;
    // Remembers that the buffer will differ from the packet's own vertices, which the next
    // instance sharing the packet needs to know.
    packet.vertexBufferEdited = true;
    return;
  }
  // Only a buffer that holds edited coordinates needs its own vertices back.
  packet.RestoreVertices();
}

void DrawGeometryInstance(const GeometryInstance& instance) {
  const bool wireframe = instance.renderInfo.renderMode == RenderMode::WIREFRAME;
  for (const std::shared_ptr<GeometryPacket>& packet : instance.packets) {
    if (!packet || !packet->IsDrawable()) continue;
    // A packet can be shared by several instances, so its records and texture coordinates are set
    // again right before each draw. Queueing must come before UpdateInstances, and both before
    // Draw, or the draw would use another instance's data.
    packet->QueueInstances(instance.instanceData);
    ApplyUVEdit(*packet, instance);
    packet->UpdateInstances();
    packet->Draw(wireframe);
  }
}

// ---------------------------------------------------------------------------------------------
// Passes

void GeometryPass(i32 frameBufferId, DynamicBatching& batch, GBuffer& gBuffer) {
  MakeGBuffer(gBuffer);
  const std::vector<u64> cameraIds = FrameBufferCameraList(frameBufferId);

  glBindFramebuffer(GL_FRAMEBUFFER, gBuffer.fbo);
  glEnable(GL_DEPTH_TEST);
  glViewport(0, 0, configuredSize.width, configuredSize.height);
  // A cleared texel reads "no geometry" (flags 0) in the light pass.
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  // Cleared once, ahead of the camera loop: several active cameras of a view draw into the same
  // G-buffer and depth.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  shaderLibrary.UseProgram("geometrypass");
  // Without a program only the drawing is skipped. Camera matrices, the sorted lists and the
  // change flags are still brought up to date.
  const bool drawable = shaderLibrary.currentProgram != 0;
  const GeometryPassUniforms& u = uniformLocations.geometryPass;
  const MaterialLocations material = MaterialLocationsOf(u);

  for (const u64 cameraId : cameraIds) {
    RenderCamera* camera = ActiveCamera(cameraId);
    if (camera == nullptr) continue;
    camera->view = LookAt(camera->eye, camera->target);
    shaderLibrary.SetMat4(u.viewMat, camera->view.m);
    shaderLibrary.SetMat4(u.projMat, camera->GetProjectionMatrix().m);
    batch.Sort(geometryInstances, camera->eye);
    if (drawable) {
      geometryGroups.Begin(GroupOrder::kByGroup, true);
      for (const u64 id : batch.opaque) {
        const std::shared_ptr<GeometryInstance> instance = ActiveInstance(id);
        if (!instance) continue;
        // Done ahead of the culling test, so an instance outside the frustum also gets its
        // model-view matrix for this camera.
        UpdateModelView(*camera, *instance);
        if (camera->IsInstanceOutsideFrustum(*instance)) continue;
        geometryGroups.Add(instance);
      }
      GroupedDrawSwitch grouped(shaderLibrary.currentProgram, u.groupedDraw);
      // New for each camera and empty at first, so the first group always sends its material.
      MaterialCache materialSent;
      // Sets every per-instance uniform, zeros included, since the program still holds the values
      // of the instance before.
      const auto single = [&](const GeometryInstance& instance) {
        const RenderInfo& info = instance.renderInfo;
        grouped.Set(false);
        shaderLibrary.SetMat4(u.modelMat, InstanceModelMatrix(info).m);
        shaderLibrary.SetVec4(u.materialColor, info.color);
        shaderLibrary.SetFloat(u.metallic, info.metallic);
        shaderLibrary.SetFloat(u.roughness, info.roughness);
        shaderLibrary.SetFloat(u.ao, info.ao);
        shaderLibrary.SetInt(u.billboard, info.billboard ? 1 : 0);
        shaderLibrary.SetInt(u.ignoreLight, info.ignoreLight ? 1 : 0);
        shaderLibrary.SetInt(u.reverseNormals, info.reverseNormals ? 1 : 0);
        shaderLibrary.SetFloat(u.emissiveIntensity, info.emissiveIntensity);
        shaderLibrary.SetInt(u.flipX, info.flipX ? 1 : 0);
        shaderLibrary.SetInt(u.flipY, info.flipY ? 1 : 0);
        SetBoneUniforms(u.allBones, u.hasBones, info);
        materialSent.Set(material, info, true);
        DrawGeometryInstance(instance);
      };
      // Members of a group share their material state, so the first one stands for all. Bones are
      // switched off because skinned instances never join a group, yet one drawn singly before may
      // have left the flag at 1.
      const auto group = [&](const GeometryInstance& first, const GeometryInstance& last) {
        grouped.Set(true);
        shaderLibrary.SetMat4(u.modelMat, InstanceModelMatrix(last.renderInfo).m);
        SetHasBones(u.hasBones, 0);
        materialSent.Set(material, first.renderInfo, false);
      };
      geometryGroups.Draw(instanceStream, single, group);
    }
    camera->viewChanged = 0;
    camera->projectionChanged = 0;
  }

  glDisable(GL_DEPTH_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void UIPass() {
  const std::shared_ptr<FrameBuffer> game = FindFrameBuffer(kGameViewFrameBuffer);
  if (!game) return;
  glBindFramebuffer(GL_FRAMEBUFFER, game->fbo);
  if (game->depthTest) glEnable(GL_DEPTH_TEST);
  const UIForwardPassUniforms& u = uniformLocations.uiForwardPass;

  for (const u64 cameraId : FrameBufferCameraList(kGameViewFrameBuffer)) {
    RenderCamera* camera = ActiveCamera(cameraId);
    if (camera == nullptr) continue;
    DrawTextInstances(camera->GetUIProjectionMatrix(), camera->GetUIViewMatrix());
    // Selected after the text is drawn, so this program is current for the uniforms below
    // whichever one the text used.
    shaderLibrary.UseProgram("uiforwardpass");
    shaderLibrary.SetMat4(u.uiViewMat, camera->GetUIViewMatrix().m);
    shaderLibrary.SetMat4(u.uiProjMat, camera->GetUIProjectionMatrix().m);
    uiBatch.Sort(geometryInstances, camera->eye);
    // Comes after the text and the sort, so text still appears when the UI program is unavailable.
    if (shaderLibrary.currentProgram == 0) continue;
    for (const u64 id : uiBatch.sorted) {
      const std::shared_ptr<GeometryInstance> instance = ActiveInstance(id);
      if (!instance) continue;
      const RenderInfo& info = instance->renderInfo;
      shaderLibrary.SetMat4(u.modelMat, InstanceModelMatrix(info).m);
      shaderLibrary.SetVec4(u.materialColor, info.color);
      shaderLibrary.SetInt(u.flipX, info.flipX ? 1 : 0);
      shaderLibrary.SetInt(u.flipY, info.flipY ? 1 : 0);
      shaderLibrary.SetInt(u.billboard, info.billboard ? 1 : 0);
      if (info.renderMode == RenderMode::NORMAL) {
        shaderLibrary.SetInt(u.modeColor, 1);
      } else if (!HasAnyMap(info.textures) || info.renderMode == RenderMode::WIREFRAME) {
        shaderLibrary.SetInt(u.modeColor, 0);
      } else {
        shaderLibrary.SetInt(u.modeColor, 2);
        if (info.textures.diffuse >= 0) {
          // The diffuse map uses unit 1 here, not unit 0 as in SetMaterialUniforms, and the
          // sampler is set to match.
          BindMap(info.textures.diffuse, 1, WrapMode(info.texParam));
          shaderLibrary.SetInt(u.texDiffuse, 1);
          glActiveTexture(GL_TEXTURE0);
        }
      }
      DrawGeometryInstance(*instance);
    }
  }

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (game->depthTest) glDisable(GL_DEPTH_TEST);
}

void FlatDrawingPass() {
  const std::shared_ptr<FrameBuffer> game = FindFrameBuffer(kGameViewFrameBuffer);
  if (game) {
    glViewport(0, 0, game->width, game->height);
    glDisable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, game->fbo);
    if (game->depthTest) glEnable(GL_DEPTH_TEST);
    // 0 stands for a view without a colour attachment; the loop then draws nothing.
    const u32 base = game->colorAttachments.empty() ? 0 : game->colorAttachments.front().texture;

    for (const u64 cameraId : FrameBufferCameraList(kGameViewFrameBuffer)) {
      if (ActiveCamera(cameraId) == nullptr) continue;
      shaderLibrary.UseProgram("flatdrawingrender");
      if (shaderLibrary.currentProgram == 0 || base == 0) continue;
      // The program reads the view's colour where it writes it: the barrier makes every earlier
      // write visible, and each pixel reads only its own texel.
      glTextureBarrier();
      glActiveTexture(GL_TEXTURE0);
      // This texture is also the target being written. With two active cameras the second quad
      // reads what the first wrote, so the barrier has to be issued inside the loop.
      glBindTexture(GL_TEXTURE_2D, base);
      shaderLibrary.SetInt(shaderLibrary.UniformLocation("gBase"), 0);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, flatTexture);
      shaderLibrary.SetInt(shaderLibrary.UniformLocation("gFlat"), 1);
      glActiveTexture(GL_TEXTURE0);
      DrawScreenQuad();
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (game->depthTest) glDisable(GL_DEPTH_TEST);
  }
  // Outside the branch, so the depth test ends on even when there is no game view.
  glEnable(GL_DEPTH_TEST);
}

}  // namespace Vantor
