// Looking up and keeping the uniform locations of the renderer's programs.
#include "graphics/ShaderUniforms.h"

#include <algorithm>
#include <string>

#include <GL/glew.h>

#include "core/Log.h"
#include "graphics/RendererState.h"

namespace Vantor {
namespace {

// Looks up the uniform locations of seven engine programs once and keeps them in uniformLocations.
// CacheUniformLocations hands each part of a fresh table to its own function, which gets its
// program through Begin and leaves its part at the defaults when there is none. Array lengths come
// from shaderArraySizes, so LoadShaderPrograms has to run first, and the GL context must be
// current. A name that is not an active uniform gives -1, which the library's setters skip.
i32 Find(u32 program, const std::string& name) { return glGetUniformLocation(program, name.c_str()); }

// How many elements of an array sized by a define to look up: the define, within 0 and
// kMaxArrayLookups (a define comes from a file and is checked before it sizes anything).
i32 ArrayLookups(i32 defineValue, const char* what) {
  // Only a value above the limit is reported; a negative one is raised to 0 without a message.
  if (defineValue > kMaxArrayLookups) {
    Core::Log::App()->warn("{0} of {1} is above {2}: only {2} elements are looked up", defineValue, what,
                           kMaxArrayLookups);
  }
  // The result is never negative, which the size casts in FindArray and FindLights depend on. The
  // initial -1 and a missing define's 0 both give 0, hence an empty vector.
  return std::clamp(defineValue, 0, kMaxArrayLookups);
}

// "prefix[0]suffix" .. "prefix[count - 1]suffix".
std::vector<i32> FindArray(u32 program, const char* prefix, i32 count) {
  std::vector<i32> result;
  result.reserve(static_cast<std::size_t>(count));
  // With prefix "allBones" and count 3 this looks up allBones[0], allBones[1] and allBones[2]. An
  // element that is not found still takes its place as -1, so a vector index stays equal to the
  // shader's array index.
  for (i32 i = 0; i < count; ++i) result.push_back(Find(program, std::string(prefix) + "[" + std::to_string(i) + "]"));
  return result;
}

// GL gives each member of a struct array element a location of its own, so every light takes nine
// look-ups, such as "lights[2].position" for the third. A count of 0 gives an empty vector.
std::vector<LightUniforms> FindLights(u32 program, i32 count) {
  std::vector<LightUniforms> result(static_cast<std::size_t>(count));
  for (i32 i = 0; i < count; ++i) {
    const std::string base = "lights[" + std::to_string(i) + "].";
    LightUniforms& light = result[static_cast<std::size_t>(i)];
    light.type = Find(program, base + "type");
    light.position = Find(program, base + "position");
    light.direction = Find(program, base + "direction");
    light.cutOff = Find(program, base + "cutOff");
    light.outerCutOff = Find(program, base + "outerCutOff");
    light.lightColor = Find(program, base + "lightColor");
    light.lightIntensity = Find(program, base + "lightIntensity");
    light.radius = Find(program, base + "radius");
    light.createShadow = Find(program, base + "createShadow");
  }
  return result;
}

// Makes program `name` current and returns its id; 0 (nothing made current) when it was not built.
u32 Begin(const char* name) {
  const u32 program = shaderLibrary.GetProgram(name);
  // Find takes the program id and needs nothing current, but the setters write to the current
  // program, as CacheFrameBuffer does. Going through the library keeps its cached id right.
  if (program != 0) shaderLibrary.UseProgram(name);
  return program;
}

void CacheFrameBuffer(FrameBufferProgramUniforms& u) {
  const u32 p = Begin("framebuffer");
  if (p == 0) return;
  u.screenTexture = Find(p, "screenTexture");
  // Points the sampler at texture unit 0. A uniform's value is stored in its program, so it holds
  // across program switches, but linking the program again would reset it.
  shaderLibrary.SetInt(u.screenTexture, 0);
}

void CacheDirShadow(DirShadowUniforms& u) {
  const u32 p = Begin("dirshadow");
  if (p == 0) return;
  u.lightSpaceView = Find(p, "lightSpaceView");
  u.lightSpaceProj = Find(p, "lightSpaceProj");
  // The vector's length is the clamped define, so code that sends bones has to stay within its
  // size, which is 0 when the define is missing.
  u.allBones = FindArray(p, "allBones", ArrayLookups(shaderArraySizes.dirShadowMaxBones, "MAX_BONES of dirshadow.vs"));
  u.hasBones = Find(p, "hasBones");
  u.model = Find(p, "model");
  u.groupedDraw = Find(p, "groupedDraw");
}

void CachePointShadow(PointShadowUniforms& u) {
  const u32 p = Begin("pointshadow");
  if (p == 0) return;
  // The count is fixed here instead of read from a define, so it has to be changed together with
  // shadowMatrices in the table and in the shader.
  for (i32 i = 0; i < 6; ++i) {
    u.shadowMatrices[static_cast<std::size_t>(i)] = Find(p, "shadowMatrices[" + std::to_string(i) + "]");
  }
  u.allBones =
      FindArray(p, "allBones", ArrayLookups(shaderArraySizes.pointShadowMaxBones, "MAX_BONES of pointshadow.vs"));
  // Looked up with the rest but not kept: no pass draws point shadows.
  (void)Find(p, "far_plane");
  (void)Find(p, "lightPos");
  (void)Find(p, "hasBones");
  (void)Find(p, "model");
}

void CacheGeometryPass(GeometryPassUniforms& u) {
  const u32 p = Begin("geometrypass");
  if (p == 0) return;
  u.allBones =
      FindArray(p, "allBones", ArrayLookups(shaderArraySizes.geometryPassMaxBones, "MAX_BONES of geometrypass.vs"));
  u.hasBones = Find(p, "hasBones");
  u.modelMat = Find(p, "modelMat");
  u.viewMat = Find(p, "viewMat");
  u.projMat = Find(p, "projMat");
  // The strings are the shader's own spelling, which differs from the field names in places
  // (BILLBOARD, tex_diffuse). A mismatch raises no GL error: the location is -1 and the setters
  // drop the value.
  u.billboard = Find(p, "BILLBOARD");
  u.reverseNormals = Find(p, "reverseNormals");
  u.flipX = Find(p, "flipX");
  u.flipY = Find(p, "flipY");
  u.modeColor = Find(p, "modeColor");
  u.materialColor = Find(p, "materialColor");
  u.texDiffuse = Find(p, "tex_diffuse");
  u.texNormal = Find(p, "tex_normal");
  u.texMetallic = Find(p, "tex_metallic");
  u.texRoughness = Find(p, "tex_roughness");
  u.texAo = Find(p, "tex_ao");
  u.metallic = Find(p, "metallic");
  u.roughness = Find(p, "roughness");
  u.ao = Find(p, "ao");
  u.normalMappingOn = Find(p, "normalMappingOn");
  u.metallicOn = Find(p, "metallicOn");
  u.roughnessOn = Find(p, "roughnessOn");
  u.aoOn = Find(p, "aoOn");
  u.ignoreLight = Find(p, "ignoreLight");
  u.emissiveIntensity = Find(p, "emissiveIntensity");
  u.groupedDraw = Find(p, "groupedDraw");
}

void CacheLightPass(LightPassUniforms& u) {
  const u32 p = Begin("lightpass");
  if (p == 0) return;
  u.gPosition = Find(p, "gPosition");
  u.gNormal = Find(p, "gNormal");
  u.gDiffuse = Find(p, "gDiffuse");
  u.gPBR = Find(p, "gPBR");
  u.gData = Find(p, "gData");
  u.camPos = Find(p, "camPos");
  u.numLights = Find(p, "numLights");
  // Lights and depth maps are sized by separate defines, so the two vectors can differ in length
  // and an index valid in one may be out of range in the other.
  u.lights = FindLights(p, ArrayLookups(shaderArraySizes.lightPassMaxLights, "MAXLIGHTS of lightpass.fs"));
  u.depthMaps =
      FindArray(p, "depthMaps", ArrayLookups(shaderArraySizes.lightPassMaxShadows, "MAXSHADOWS of lightpass.fs"));
  u.bg = Find(p, "BG");
  // The fog values are set by name when a camera is drawn; looked up here with the rest.
  (void)Find(p, "fogOn");
  (void)Find(p, "fogMaxDist");
  (void)Find(p, "fogMinDist");
  (void)Find(p, "fogColor");
}

void CacheForwardPass(ForwardPassUniforms& u) {
  const u32 p = Begin("forwardpass");
  if (p == 0) return;
  // Sized by this program's own MAX_BONES, which may differ from the one in geometrypass.vs, so
  // bone limits and locations must not be carried from one program to the other.
  u.allBones =
      FindArray(p, "allBones", ArrayLookups(shaderArraySizes.forwardPassMaxBones, "MAX_BONES of forwardpass.vs"));
  u.hasBones = Find(p, "hasBones");
  u.modelMat = Find(p, "modelMat");
  u.viewMat = Find(p, "viewMat");
  u.projMat = Find(p, "projMat");
  // This program has a second view and projection pair besides viewMat and projMat; uiforwardpass
  // has only the ui pair.
  u.uiViewMat = Find(p, "uiViewMat");
  u.uiProjMat = Find(p, "uiProjMat");
  u.ui = Find(p, "UI");
  u.billboard = Find(p, "BILLBOARD");
  u.flipX = Find(p, "flipX");
  u.flipY = Find(p, "flipY");
  u.reverseNormals = Find(p, "reverseNormals");
  u.modeColor = Find(p, "modeColor");
  u.materialColor = Find(p, "materialColor");
  u.texDiffuse = Find(p, "tex_diffuse");
  u.texNormal = Find(p, "tex_normal");
  u.texMetallic = Find(p, "tex_metallic");
  u.texRoughness = Find(p, "tex_roughness");
  u.texAo = Find(p, "tex_ao");
  u.metallic = Find(p, "metallic");
  u.roughness = Find(p, "roughness");
  u.ao = Find(p, "ao");
  u.normalMappingOn = Find(p, "normalMappingOn");
  u.metallicOn = Find(p, "metallicOn");
  u.roughnessOn = Find(p, "roughnessOn");
  u.aoOn = Find(p, "aoOn");
  u.ignoreLight = Find(p, "ignoreLight");
  u.camPos = Find(p, "camPos");
  u.numLights = Find(p, "numLights");
  u.lights = FindLights(p, ArrayLookups(shaderArraySizes.forwardPassMaxLights, "MAXLIGHTS of forwardpass.fs"));
  u.depthMaps =
      FindArray(p, "depthMaps", ArrayLookups(shaderArraySizes.forwardPassMaxShadows, "MAXSHADOWS of forwardpass.fs"));
  (void)Find(p, "fogOn");
  (void)Find(p, "fogMaxDist");
  (void)Find(p, "fogMinDist");
  (void)Find(p, "fogColor");
  u.groupedDraw = Find(p, "groupedDraw");
}

// Uses no bones, lights or depth maps, so this part does not depend on the array sizes read back
// from the defines.
void CacheUIForwardPass(UIForwardPassUniforms& u) {
  const u32 p = Begin("uiforwardpass");
  if (p == 0) return;
  u.modelMat = Find(p, "modelMat");
  u.uiViewMat = Find(p, "uiViewMat");
  u.uiProjMat = Find(p, "uiProjMat");
  u.billboard = Find(p, "BILLBOARD");
  u.flipX = Find(p, "flipX");
  u.flipY = Find(p, "flipY");
  u.modeColor = Find(p, "modeColor");
  u.materialColor = Find(p, "materialColor");
  u.texDiffuse = Find(p, "tex_diffuse");
}

}  // namespace

// Run again whenever the programs are rebuilt, since locations belong to one linked program.
// Afterwards the last program found in the call order below is left current, so a pass has to
// select its own before setting uniforms.
void CacheUniformLocations() {
  // Starting from a new table puts the part of a program that is now missing back to its defaults,
  // instead of keeping locations from an earlier build.
  UniformLocations fresh;
  CacheFrameBuffer(fresh.frameBuffer);
  CacheDirShadow(fresh.dirShadow);
  CachePointShadow(fresh.pointShadow);
  CacheGeometryPass(fresh.geometryPass);
  CacheLightPass(fresh.lightPass);
  CacheForwardPass(fresh.forwardPass);
  CacheUIForwardPass(fresh.uiForwardPass);
  // The finished table replaces the old one in one step, and moving it hands over the vectors
  // without copying them.
  uniformLocations = std::move(fresh);
  // Emptied along with the swap, so no entry made under the previous table is carried over to the
  // new locations.
  sentBones.clear();
}

}  // namespace Vantor
