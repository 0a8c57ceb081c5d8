// The frame benchmark's raw-GL probe: the renderer's scene drawn with plain GL calls, one
// instanced draw per mesh.
#include "FrameProbe.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <GL/glew.h>

#include "graphics/DirShadow.h"
#include "graphics/GeometryInstance.h"
#include "graphics/GeometryPacket.h"
#include "graphics/LightsCameras.h"
#include "graphics/Renderer.h"
#include "graphics/RendererInterface.h"
#include "graphics/RendererState.h"

namespace FrameProbe {
namespace {

using Core::Math::Mat4x4;
using Core::Math::Vec3;
using Clock = std::chrono::steady_clock;

constexpr GLsizei kVertexStride = static_cast<GLsizei>(sizeof(Vantor::Vertex));
constexpr GLsizei kRecordStride = sizeof(Vantor::StreamRecord);  // the renderer's grouped record

// The name is looked up again on each call. A uniform the linker dropped gives -1, which the
// glUniform calls silently ignore, so passes may set names that a program does not use.
GLint Location(u32 program, const std::string& name) { return glGetUniformLocation(program, name.c_str()); }

// Measures the passes of one probe frame (nothing without timings).
class PassTimer {
public:
  // A null pointer turns every method into a no-op, so an untimed frame has none of the glFinish
  // stalls. Otherwise all fields are reset first, and no figure from an earlier frame survives.
  explicit PassTimer(Timings* timings) : m_Timings(timings) {
    if (m_Timings == nullptr) return;
    *m_Timings = Timings();
    // Work queued before the frame is drained here, as it would otherwise be billed to the first
    // pass.
    glFinish();
    m_Start = m_Last = Clock::now();
  }
  // Stores the time since the previous mark, so it has to be called right after a pass's last GL
  // call. glFinish makes the clock include the GPU's work and not just the time taken to queue
  // commands.
  void Mark(f64 Timings::*field) {
    if (m_Timings == nullptr) return;
    glFinish();
    const Clock::time_point now = Clock::now();
    m_Timings->*field = std::chrono::duration<f64, std::milli>(now - m_Last).count();
    m_Last = now;
  }
  // Measures up to the last mark rather than to now, so the total equals the sum of the passes.
  // Marks at 2, 5 and 9 ms give passes of 2, 3 and 4 ms and a total of 9.
  void Finish() {
    if (m_Timings != nullptr) m_Timings->total = std::chrono::duration<f64, std::milli>(m_Last - m_Start).count();
  }

private:
  Timings* m_Timings = nullptr;
  Clock::time_point m_Start;
  Clock::time_point m_Last;
};

// Whether the renderer draws `info` into the shadow map.
bool CastsShadow(const Vantor::RenderInfo& info) {
  // Opacity is not tested, so a transparent instance that meets these conditions is drawn into the
  // shadow map as well as in the forward pass.
  return info.active && info.renderMode == Vantor::RenderMode::COLOR && info.hasShadow && !info.ignoreLight;
}

}  // namespace

bool Probe::MakePrograms(const std::string& shaderFolder) {
  if (!compiler.LoadFolder(shaderFolder)) return false;
  // One base name selects both stages: "dirshadow" is built from dirshadow.vs and dirshadow.fs.
  // The handle is stored even on failure, where it is 0.
  const auto build = [&](const char* name, u32& program) {
    program = compiler.BuildProgram(std::string(name) + ".vs", std::string(name) + ".fs", "");
    if (program == 0) std::fprintf(stderr, "probe: program %s could not be built\n", name);
    return program != 0;
  };
  // The chain stops at the first program that fails, leaving the later handles at 0.
  return build("dirshadow", dirShadow) && build("geometrypass", geometryPass) && build("lightpass", lightPass) &&
         build("forwardpass", forwardPass) && build("flatdrawingrender", flatDrawing);
}

// Takes its sizes from the renderer once. They stay fixed until the next Build, so a later resize
// in the renderer does not reach these targets. On a false return the objects made so far keep
// their handles, and Release deletes them.
bool Probe::MakeTargets() {
  configWidth = Vantor::configuredSize.width;
  configHeight = Vantor::configuredSize.height;
  const auto view = Vantor::frameBuffers.find(Vantor::kGameViewFrameBuffer);
  if (view == Vantor::frameBuffers.end() || !view->second) return false;
  viewWidth = view->second->width;
  viewHeight = view->second->height;
  shadowWidth = Vantor::dirShadowMap.width;
  shadowHeight = Vantor::dirShadowMap.height;
  if (shadowWidth <= 0 || shadowHeight <= 0) return false;

  // The G-buffer: position, normal, diffuse, PBR factors, flags; D24S8 depth.
  const GLenum formats[5] = {GL_RGBA32F, GL_RGBA16F, GL_RGBA8, GL_RGBA16F, GL_RGBA16F};
  glCreateFramebuffers(1, &gBuffer);
  glCreateTextures(GL_TEXTURE_2D, 5, gTextures.data());
  GLenum drawBuffers[5] = {};
  for (u32 k = 0; k < 5; ++k) {
    glTextureStorage2D(gTextures[k], 1, formats[k], configWidth, configHeight);
    // Nearest filtering keeps neighbouring texels apart. Blending two positions or normals across
    // an object's edge would give a value that belongs to neither surface.
    glTextureParameteri(gTextures[k], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(gTextures[k], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glNamedFramebufferTexture(gBuffer, GL_COLOR_ATTACHMENT0 + k, gTextures[k], 0);
    drawBuffers[k] = GL_COLOR_ATTACHMENT0 + k;
  }
  // A new framebuffer writes only to colour attachment 0, so the other four outputs would be lost
  // without this list.
  glNamedFramebufferDrawBuffers(gBuffer, 5, drawBuffers);
  glCreateRenderbuffers(1, &gDepth);
  // The same depth format as the view's depth buffer, because a depth blit between the two, as
  // Frame does, requires matching formats.
  glNamedRenderbufferStorage(gDepth, GL_DEPTH24_STENCIL8, configWidth, configHeight);
  glNamedFramebufferRenderbuffer(gBuffer, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, gDepth);

  // The shadow map: float depth, border 1.
  glCreateFramebuffers(1, &shadowFbo);
  glCreateTextures(GL_TEXTURE_2D, 1, &shadowTexture);
  glBindTexture(GL_TEXTURE_2D, shadowTexture);
  // GL_DEPTH_COMPONENT is an unsized format, which glTextureStorage2D does not accept, hence the
  // bind and the older call for this one texture.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, shadowWidth, shadowHeight, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
               nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Only level 0 exists and this storage is mutable, so the default mipmapped minifying filter
  // would leave the texture incomplete.
  glTextureParameteri(shadowTexture, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTextureParameteri(shadowTexture, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTextureParameteri(shadowTexture, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTextureParameteri(shadowTexture, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  // Lookups outside the map then read 1, the far end of the depth range, instead of repeating the
  // depth at the map's edge.
  const f32 border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glTextureParameterfv(shadowTexture, GL_TEXTURE_BORDER_COLOR, border);
  glNamedFramebufferTexture(shadowFbo, GL_DEPTH_ATTACHMENT, shadowTexture, 0);
  // The framebuffer has depth only, so colour drawing and reading are switched off.
  glNamedFramebufferDrawBuffer(shadowFbo, GL_NONE);
  glNamedFramebufferReadBuffer(shadowFbo, GL_NONE);

  // The view: the game view's float colour and D24S8 depth.
  glCreateFramebuffers(1, &viewFbo);
  glCreateTextures(GL_TEXTURE_2D, 1, &viewColor);
  glTextureStorage2D(viewColor, 1, GL_RGBA32F, viewWidth, viewHeight);
  glTextureParameteri(viewColor, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTextureParameteri(viewColor, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glNamedFramebufferTexture(viewFbo, GL_COLOR_ATTACHMENT0, viewColor, 0);
  glCreateRenderbuffers(1, &viewDepth);
  glNamedRenderbufferStorage(viewDepth, GL_DEPTH24_STENCIL8, viewWidth, viewHeight);
  glNamedFramebufferRenderbuffer(viewFbo, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, viewDepth);

  for (const u32 fbo : {gBuffer, shadowFbo, viewFbo}) {
    if (glCheckNamedFramebufferStatus(fbo, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      std::fprintf(stderr, "probe: a target is incomplete\n");
      return false;
    }
  }

  // Four corners for a triangle strip, each with three position floats and two texture
  // coordinates. That makes 5 * 4 = 20 bytes per vertex, with the texture coordinates starting at
  // byte 12. The corners run top left, bottom left, top right, bottom right.
  const f32 quad[20] = {-1.0f, 1.0f, 0.0f, 0.0f, 1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,
                        1.0f,  1.0f, 0.0f, 1.0f, 1.0f, 1.0f,  -1.0f, 0.0f, 1.0f, 0.0f};
  glCreateBuffers(1, &quadVbo);
  glNamedBufferStorage(quadVbo, sizeof(quad), quad, 0);
  glCreateVertexArrays(1, &quadVao);
  glVertexArrayVertexBuffer(quadVao, 0, quadVbo, 0, 20);
  glEnableVertexArrayAttrib(quadVao, 0);
  glVertexArrayAttribFormat(quadVao, 0, 3, GL_FLOAT, GL_FALSE, 0);
  glVertexArrayAttribBinding(quadVao, 0, 0);
  glEnableVertexArrayAttrib(quadVao, 1);
  glVertexArrayAttribFormat(quadVao, 1, 2, GL_FLOAT, GL_FALSE, 12);
  glVertexArrayAttribBinding(quadVao, 1, 0);
  return true;
}

// Finds the mesh by packet address, or copies the packet's vertices and indices into new buffers
// on first use. The returned reference points into a vector, so the next call may invalidate it;
// Build finishes with each mesh before asking for another. Release empties the list, so an address
// cannot match a mesh from an earlier Build.
Probe::Mesh& Probe::MeshOf(const void* packet) {
  for (Mesh& mesh : meshes) {
    if (mesh.packet == packet) return mesh;
  }
  const Vantor::GeometryPacket& source = *static_cast<const Vantor::GeometryPacket*>(packet);
  Mesh mesh;
  mesh.packet = packet;
  mesh.indexCount = static_cast<u32>(source.indices.size());
  glCreateBuffers(1, &mesh.vbo);
  // Storage made with flags 0 cannot be changed by glNamedBufferSubData, which suits geometry that
  // is uploaded once.
  glNamedBufferStorage(mesh.vbo, static_cast<GLsizeiptr>(source.vertices.size() * sizeof(Vantor::Vertex)),
                       source.vertices.data(), 0);
  glCreateBuffers(1, &mesh.ebo);
  glNamedBufferStorage(mesh.ebo, static_cast<GLsizeiptr>(source.indices.size() * sizeof(u32)), source.indices.data(),
                       0);
  meshes.push_back(mesh);
  return meshes.back();
}

// Binding point 0 carries the mesh's vertices for attributes 0 to 4, and binding point 1 carries
// the group's records for attributes 5 to 11. The attribute numbers have to agree with the inputs
// of the vertex shaders. The caller owns the returned vertex array.
u32 Probe::MakeGroupVertexArray(const Mesh& mesh, u32 instanceBuffer) {
  u32 vao = 0;
  glCreateVertexArrays(1, &vao);
  glVertexArrayVertexBuffer(vao, 0, mesh.vbo, 0, kVertexStride);
  glVertexArrayElementBuffer(vao, mesh.ebo);
  struct Attribute {
    GLuint index;
    GLint size;
    std::size_t offset;
  };
  const Attribute perVertex[] = {{0, 3, offsetof(Vantor::Vertex, position)},
                                 {1, 3, offsetof(Vantor::Vertex, normal)},
                                 {2, 2, offsetof(Vantor::Vertex, texCoord)},
                                 {4, 4, offsetof(Vantor::Vertex, boneWeights)}};
  for (const Attribute& a : perVertex) {
    glEnableVertexArrayAttrib(vao, a.index);
    glVertexArrayAttribFormat(vao, a.index, a.size, GL_FLOAT, GL_FALSE, static_cast<GLuint>(a.offset));
    glVertexArrayAttribBinding(vao, a.index, 0);
  }
  glEnableVertexArrayAttrib(vao, 3);
  glVertexArrayAttribIFormat(vao, 3, 4, GL_INT, static_cast<GLuint>(offsetof(Vantor::Vertex, boneIds)));
  glVertexArrayAttribBinding(vao, 3, 0);
  glVertexArrayVertexBuffer(vao, 1, instanceBuffer, 0, kRecordStride);
  // A divisor of 1 advances binding 1 once per instance instead of once per vertex, so all
  // vertices of an instance see the same record.
  glVertexArrayBindingDivisor(vao, 1, 1);
  // Matrix rows, colour and material factors, then the integer flags.
  for (GLuint k = 0; k < 6; ++k) {
    glEnableVertexArrayAttrib(vao, 5 + k);
    // Each step is one vec4 of 16 bytes: attributes 5 to 8 take the matrix at offsets 0, 16, 32
    // and 48, attribute 9 the colour at 64 and attribute 10 the material at 80. This relies on the
    // record beginning with these 24 floats without gaps.
    glVertexArrayAttribFormat(vao, 5 + k, 4, GL_FLOAT, GL_FALSE, k * 4 * sizeof(f32));
    glVertexArrayAttribBinding(vao, 5 + k, 1);
  }
  glEnableVertexArrayAttrib(vao, 11);
  glVertexArrayAttribIFormat(vao, 11, 4, GL_INT, offsetof(Vantor::StreamRecord, flags));
  glVertexArrayAttribBinding(vao, 11, 1);
  return vao;
}

// Takes a snapshot of the camera and instances, so later changes to them show only after another
// Build. Frame still reads the lights and the background colour from the renderer each time.
// Starting with Release makes a repeated call replace the earlier objects.
bool Probe::Build(const std::string& shaderFolder) {
  Release();
  if (!MakePrograms(shaderFolder) || !MakeTargets()) return false;

  const u64 cameraId = Vantor::GetFrameBufferCamera(Vantor::kGameViewFrameBuffer);
  const Vantor::RenderCamera* found = Vantor::GetCamera(cameraId);
  if (found == nullptr) return false;
  // Works on a copy, so the flag set below does not change the renderer's own camera.
  Vantor::RenderCamera camera = *found;
  eye = camera.eye;
  view = Vantor::LookAt(camera.eye, camera.target);
  camera.projectionChanged = 1;
  projection = camera.GetProjectionMatrix();
  uiView = camera.GetUIViewMatrix();
  uiProjection = camera.GetUIProjectionMatrix();

  // The instances by mesh, in id order; each transparent one on its own.
  std::vector<u64> ids;
  for (const auto& [id, instance] : Vantor::geometryInstances) {
    if (instance && instance->renderInfo.active && !instance->renderInfo.isUI) ids.push_back(id);
  }
  // Sorting makes the order of groups and records depend on the ids and not on the table's
  // iteration order.
  std::sort(ids.begin(), ids.end());
  struct Pending {
    const void* packet;
    Group group;
  };
  std::vector<Pending> pending;
  for (const u64 id : ids) {
    const Vantor::GeometryInstance& instance = *Vantor::geometryInstances.at(id);
    const Vantor::RenderInfo& info = instance.renderInfo;
    const Mat4x4 model = Vantor::MultiplyColumnMajor(info.modelMatrix, info.rootTransform);
    for (const std::shared_ptr<Vantor::GeometryPacket>& packet : instance.packets) {
      if (!packet || !packet->IsDrawable()) continue;
      Group key;
      // The instance's own alpha decides this, once for all its records.
      key.transparent = info.color.a < 1.0f;
      key.castsShadow = CastsShadow(info);
      // Elements 12 to 14 hold the translation of a column-major matrix. Frame uses this point to
      // sort transparent groups.
      key.position = {model.m[12], model.m[13], model.m[14]};
      Pending* target = nullptr;
      for (Pending& p : pending) {
        const Group& g = p.group;
        // Opaque instances share a group when packet and shadow casting both agree: 100 such
        // instances of one packet become one group of 100 records. A transparent key never
        // matches, so each packet of a transparent instance gets a group that can be sorted by
        // itself.
        if (!key.transparent && !g.transparent && p.packet == packet.get() && g.castsShadow == key.castsShadow) {
          target = &p;
          break;
        }
      }
      if (target == nullptr) {
        pending.push_back({packet.get(), key});
        // Taken after the push, since growing the vector may move its elements. The pointer stays
        // valid while the records below are added because nothing is pushed to pending there.
        target = &pending.back();
      }
      for (const Vantor::InstanceData& own : instance.instanceData) {
        // The shaders read the rows of a row-major matrix: the model matrix times the record's.
        Vantor::StreamRecord record;
        Mat4x4 ownColumns;
        for (i32 r = 0; r < 4; ++r) {
          // Transposes the row-major record for the column-major multiply. A translation in x sits
          // at m[3] (row 0, column 3) and moves to m[12]. The second pair of loops turns the
          // product back, from m[12] to m[3].
          for (i32 c = 0; c < 4; ++c) ownColumns.m[c * 4 + r] = own.matrix.m[r * 4 + c];
        }
        const Mat4x4 world = Vantor::MultiplyColumnMajor(model, ownColumns);
        for (i32 r = 0; r < 4; ++r) {
          for (i32 c = 0; c < 4; ++c) record.matrix.m[r * 4 + c] = world.m[c * 4 + r];
        }
        // The colours multiply per channel, alpha included: an instance alpha of 0.5 and a record
        // alpha of 0.5 give 0.25.
        record.color = {info.color.r * own.color.r, info.color.g * own.color.g, info.color.b * own.color.b,
                        info.color.a * own.color.a};
        record.material[0] = info.metallic;
        record.material[1] = info.roughness;
        record.material[2] = info.ao;
        record.material[3] = info.emissiveIntensity;
        record.flags[0] = info.ignoreLight ? Vantor::kStreamIgnoreLight : 0;
        target->group.records.push_back(record);
        ++target->group.count;
      }
    }
  }
  for (Pending& p : pending) {
    // An instance without instance data leaves its group empty, and such a group gets no buffers
    // and no draw.
    if (p.group.count == 0) continue;
    const Mesh& mesh = MeshOf(p.packet);
    Group group = std::move(p.group);
    group.indexCount = mesh.indexCount;
    glCreateBuffers(1, &group.instanceBuffer);
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(group.records.size() * sizeof(Vantor::StreamRecord));
    // Allocates the exact size of the records without filling it. The storage has to be mutable
    // because Frame rewrites the contents with glNamedBufferSubData.
    glNamedBufferData(group.instanceBuffer, bytes, nullptr, GL_STREAM_DRAW);
    group.vao = MakeGroupVertexArray(mesh, group.instanceBuffer);
    groups.push_back(std::move(group));
  }
  glUseProgram(Vantor::shaderLibrary.currentProgram);
  return true;
}

// The program must already be current, since glUniform calls act on the current program. Enabled
// lights are packed without gaps: with the second of three disabled, the others become lights[0]
// and lights[1], and numLights is 2.
void Probe::SendLights(u32 program, bool forward) {
  u32 n = 0;
  for (const auto& [lightId, light] : Vantor::lights) {
    if (light.enabled == 0) continue;
    const std::string at = "lights[" + std::to_string(n) + "].";
    f32 cutOff = light.cutOff;
    f32 outerCutOff = light.outerCutOff;
    if (light.type == Vantor::LightType::SPOT) {
      // Spot angles are converted from degrees to cosines, so 60 degrees is sent as 0.5. A wider
      // angle gives a smaller number, which reverses the sense of comparisons. Other light types
      // send the stored values unchanged.
      cutOff = std::cos(light.cutOff * 3.1415927f / 180.0f);
      outerCutOff = std::cos(light.outerCutOff * 3.1415927f / 180.0f);
    }
    glUniform1i(Location(program, at + "type"), static_cast<i32>(light.type));
    glUniform3f(Location(program, at + "position"), light.position.x, light.position.y, light.position.z);
    glUniform3f(Location(program, at + "direction"), light.direction.x, light.direction.y, light.direction.z);
    glUniform1f(Location(program, at + "cutOff"), cutOff);
    glUniform1f(Location(program, at + "outerCutOff"), outerCutOff);
    glUniform3f(Location(program, at + "lightColor"), light.color.r, light.color.g, light.color.b);
    glUniform1f(Location(program, at + "lightIntensity"), light.intensity);
    glUniform1f(Location(program, at + "radius"), light.radius);
    glUniform1i(Location(program, at + "createShadow"), light.createShadow != 0 ? 1 : 0);
    // With several shadow-casting suns the last one's matrices remain. Frame walks the same table
    // in the same order and clears the map for each, so the matrices and the map's contents come
    // from the same light.
    if (!forward && light.type == Vantor::LightType::DIRECTIONAL && light.createShadow != 0) {
      glBindTextureUnit(5, shadowTexture);
      glUniform1i(Location(program, "gDirShadowMap"), 5);
      const Vantor::LightSpaceMatrices matrices = Vantor::GetLightSpaceMatrices(lightId);
      glUniformMatrix4fv(Location(program, "lightSpaceView"), 1, GL_FALSE, matrices.view.m);
      glUniformMatrix4fv(Location(program, "lightSpaceProj"), 1, GL_FALSE, matrices.projection.m);
    }
    ++n;
  }
  if (forward) {
    // Samplers start out on unit 0, and GL rejects a draw in which samplers of different types
    // share a unit. Unit 5 keeps this cube sampler away from unit 0. The active unit is then set
    // back to 0.
    glActiveTexture(GL_TEXTURE5);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(Location(program, "depthMaps[0]"), 5);
  }
  glUniform1ui(Location(program, "numLights"), n);
  glUniform3f(Location(program, "camPos"), eye.x, eye.y, eye.z);
  glUniform1i(Location(program, "fogOn"), 0);
}

void Probe::DrawGroup(const Group& group) const {
  glBindVertexArray(group.vao);
  glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(group.indexCount), GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(group.count));
}

// Needs a Build that returned true. The passes depend on their order: light reads the shadow map
// and the G-buffer, forward needs the G-buffer's depth, and the last two work on the finished
// view.
void Probe::Frame(Timings* timings) {
  PassTimer timer(timings);

  // Every record once, then the shadow map from each shadow-casting sun (the last one stays).
  for (const Group& group : groups) {
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(group.records.size() * sizeof(Vantor::StreamRecord));
    // The records do not change after Build, so the upload fits the buffer exactly.
    glNamedBufferSubData(group.instanceBuffer, 0, bytes, group.records.data());
  }
  glEnable(GL_DEPTH_TEST);
  for (const auto& [lightId, light] : Vantor::lights) {
    if (light.enabled == 0 || light.type != Vantor::LightType::DIRECTIONAL || light.createShadow == 0) continue;
    const Vantor::LightSpaceMatrices matrices = Vantor::GetLightSpaceMatrices(lightId);
    glUseProgram(dirShadow);
    glUniformMatrix4fv(Location(dirShadow, "lightSpaceView"), 1, GL_FALSE, matrices.view.m);
    glUniformMatrix4fv(Location(dirShadow, "lightSpaceProj"), 1, GL_FALSE, matrices.projection.m);
    glUniform1i(Location(dirShadow, "groupedDraw"), 1);
    glUniform1i(Location(dirShadow, "hasBones"), 0);
    glViewport(0, 0, shadowWidth, shadowHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    // Clearing inside the loop means each sun starts from an empty map rather than adding to the
    // previous sun's depth.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const Group& group : groups) {
      if (group.castsShadow) DrawGroup(group);
    }
  }
  timer.Mark(&Timings::shadow);

  // Geometry: one draw per mesh.
  glBindFramebuffer(GL_FRAMEBUFFER, gBuffer);
  glViewport(0, 0, configWidth, configHeight);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  // One clear covers all five colour textures, as they are all listed as draw buffers.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(geometryPass);
  glUniformMatrix4fv(Location(geometryPass, "viewMat"), 1, GL_FALSE, view.m);
  glUniformMatrix4fv(Location(geometryPass, "projMat"), 1, GL_FALSE, projection.m);
  glUniform1i(Location(geometryPass, "groupedDraw"), 1);
  glUniform1i(Location(geometryPass, "modeColor"), 0);
  glUniform1i(Location(geometryPass, "hasBones"), 0);
  for (const Group& group : groups) {
    if (!group.transparent) DrawGroup(group);
  }
  glDisable(GL_DEPTH_TEST);
  timer.Mark(&Timings::geometry);

  // Light: the G-buffer shaded into the view.
  glViewport(0, 0, viewWidth, viewHeight);
  glBindFramebuffer(GL_FRAMEBUFFER, viewFbo);
  glEnable(GL_DEPTH_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(lightPass);
  const char* samplers[5] = {"gPosition", "gNormal", "gDiffuse", "gPBR", "gData"};
  for (u32 k = 0; k < 5; ++k) {
    glBindTextureUnit(k, gTextures[k]);
    glUniform1i(Location(lightPass, samplers[k]), static_cast<i32>(k));
  }
  SendLights(lightPass, false);
  const Color4& bg = Vantor::backgroundColor;
  glUniform4f(Location(lightPass, "BG"), bg.r, bg.g, bg.b, bg.a);
  glBindVertexArray(quadVao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  timer.Mark(&Timings::light);

  // Forward: the opaque depth, then the transparent instances back to front.
  glBlitNamedFramebuffer(gBuffer, viewFbo, 0, 0, configWidth, configHeight, 0, 0, viewWidth, viewHeight,
                         GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  glUseProgram(forwardPass);
  glUniformMatrix4fv(Location(forwardPass, "viewMat"), 1, GL_FALSE, view.m);
  glUniformMatrix4fv(Location(forwardPass, "projMat"), 1, GL_FALSE, projection.m);
  glUniformMatrix4fv(Location(forwardPass, "uiViewMat"), 1, GL_FALSE, uiView.m);
  glUniformMatrix4fv(Location(forwardPass, "uiProjMat"), 1, GL_FALSE, uiProjection.m);
  glUniform1i(Location(forwardPass, "groupedDraw"), 1);
  glUniform1i(Location(forwardPass, "modeColor"), 0);
  glUniform1i(Location(forwardPass, "hasBones"), 0);
  SendLights(forwardPass, true);
  // The pointers refer to elements of groups, which stays unchanged for the whole frame.
  std::vector<const Group*> transparent;
  for (const Group& group : groups) {
    if (group.transparent) transparent.push_back(&group);
  }
  // Squared lengths sort the same way as lengths and spare the square root: distances 2 and 3
  // compare as 4 and 9.
  const auto distance = [&](const Group* g) { return Core::Math::LengthSquared(g->position - eye); };
  std::sort(transparent.begin(), transparent.end(),
            [&](const Group* a, const Group* b) { return distance(a) > distance(b); });
  for (const Group* group : transparent) DrawGroup(*group);
  timer.Mark(&Timings::forward);

  // The flat-drawing pass over the view, reading what it overwrites after a barrier.
  glDisable(GL_DEPTH_TEST);
  glUseProgram(flatDrawing);
  // The view's framebuffer is still bound, so the pass samples the texture it draws into. The
  // barrier makes the earlier writes visible to those reads.
  glTextureBarrier();
  glBindTextureUnit(0, viewColor);
  glUniform1i(Location(flatDrawing, "gBase"), 0);
  glBindTextureUnit(1, 0);
  glUniform1i(Location(flatDrawing, "gFlat"), 1);
  glBindVertexArray(quadVao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  timer.Mark(&Timings::uiFlat);

  // The view into the window.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const Vantor::PixelSize window = Vantor::windowSize;
  // The blit scales when the window and the view differ in size. It names both framebuffers, so
  // the current viewport plays no part.
  glBlitNamedFramebuffer(viewFbo, 0, 0, 0, viewWidth, viewHeight, 0, 0, window.width, window.height,
                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
  timer.Mark(&Timings::copy);
  timer.Finish();

  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_DEPTH_TEST);
  glUseProgram(Vantor::shaderLibrary.currentProgram);
}

// Reads the texture itself, so no framebuffer has to be bound. A 2 by 2 view gives 16 floats. Each
// pixel takes 16 bytes, so the default pack alignment adds no padding between rows.
std::vector<f32> Probe::ReadView() const {
  std::vector<f32> pixels(static_cast<std::size_t>(viewWidth) * static_cast<std::size_t>(viewHeight) * 4);
  glGetTextureImage(viewColor, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(pixels.size() * sizeof(f32)), pixels.data());
  return pixels;
}

// Works on a finished, partly built or already released probe, because GL ignores deletes of name
// 0 and the handles are zeroed afterwards. Without a current context no GL call is possible, so it
// returns with everything unchanged.
void Probe::Release() {
  if (Vantor::OpenGLContext::Current() == nullptr) return;
  for (Group& group : groups) {
    glDeleteVertexArrays(1, &group.vao);
    glDeleteBuffers(1, &group.instanceBuffer);
  }
  groups.clear();
  for (Mesh& mesh : meshes) {
    glDeleteBuffers(1, &mesh.vbo);
    glDeleteBuffers(1, &mesh.ebo);
  }
  meshes.clear();
  glDeleteFramebuffers(1, &gBuffer);
  glDeleteTextures(5, gTextures.data());
  glDeleteRenderbuffers(1, &gDepth);
  glDeleteFramebuffers(1, &shadowFbo);
  glDeleteTextures(1, &shadowTexture);
  glDeleteFramebuffers(1, &viewFbo);
  glDeleteTextures(1, &viewColor);
  glDeleteRenderbuffers(1, &viewDepth);
  glDeleteVertexArrays(1, &quadVao);
  glDeleteBuffers(1, &quadVbo);
  gBuffer = gDepth = shadowFbo = shadowTexture = viewFbo = viewColor = viewDepth = quadVao = quadVbo = 0;
  gTextures = {0, 0, 0, 0, 0};
  // GL only marks a program for deletion while it is current. Switching to the renderer's program
  // first lets the probe's programs go at once.
  glUseProgram(Vantor::shaderLibrary.currentProgram);
  compiler.DeleteAll();
  dirShadow = geometryPass = lightPass = forwardPass = flatDrawing = 0;
}

}  // namespace FrameProbe
