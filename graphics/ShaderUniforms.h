// The uniform locations the passes set through, looked up once after the programs are built
// (Vantor::CacheUniformLocations) and kept in Vantor::uniformLocations.
//
// Every location is -1 until looked up and stays -1 for a uniform the source does not declare
// (or does not use) and for every uniform of a program that was not built; setting -1 does
// nothing. Array elements are looked up one by one ("allBones[3]", "lights[2].radius"), as many
// as the source's define says, so each vector's length is the number of elements a pass may set.
// Uniforms looked up by name at the moment of use ("gDirShadowMap", the fog values, "gBase",
// "gFlat") and the text renderer's own are not kept here.
#pragma once
#include <array>
#include <cstddef>
#include <vector>

#include "core/Math.h"
#include "core/Types.h"

namespace Vantor {

// The members of one element of the light array: "lights[n]." and the member name.
struct LightUniforms {
  i32 type = -1;            // int LightType
  i32 position = -1;        // vec3
  i32 direction = -1;       // vec3
  i32 cutOff = -1;          // float
  i32 outerCutOff = -1;     // float
  i32 lightColor = -1;      // vec3
  i32 lightIntensity = -1;  // float
  i32 radius = -1;          // float
  i32 createShadow = -1;    // int
};

// "framebuffer": the view framebuffers' program.
struct FrameBufferProgramUniforms {
  i32 screenTexture = -1;  // sampler2D, set to unit 0 when cached
};

// "dirshadow": the directional shadow map's depth pass.
struct DirShadowUniforms {
  i32 lightSpaceView = -1;   // mat4
  i32 lightSpaceProj = -1;   // mat4
  std::vector<i32> allBones; // mat4 allBones[MAX_BONES]
  i32 hasBones = -1;         // int
  i32 model = -1;            // mat4
  i32 groupedDraw = -1;      // int: 1 while the records carry the whole model matrix (grouped draws)
};

// "pointshadow": built and looked up, drawn by no pass.
struct PointShadowUniforms {
  std::array<i32, 6> shadowMatrices = {-1, -1, -1, -1, -1, -1};  // mat4 shadowMatrices[6]
  std::vector<i32> allBones;                                      // mat4 allBones[MAX_BONES]
};

// "geometrypass": opaque geometry into the G-buffer.
struct GeometryPassUniforms {
  std::vector<i32> allBones;   // mat4 allBones[MAX_BONES]
  i32 hasBones = -1;           // int
  i32 modelMat = -1;           // mat4
  i32 viewMat = -1;            // mat4
  i32 projMat = -1;            // mat4
  i32 billboard = -1;          // int "BILLBOARD"
  i32 reverseNormals = -1;     // int
  i32 flipX = -1;              // int
  i32 flipY = -1;              // int
  i32 modeColor = -1;          // int: 0 colour, 1 normals, 2 textured
  i32 materialColor = -1;      // vec4
  i32 texDiffuse = -1;         // sampler2D "tex_diffuse"
  i32 texNormal = -1;          // sampler2D "tex_normal"
  i32 texMetallic = -1;        // sampler2D "tex_metallic"
  i32 texRoughness = -1;       // sampler2D "tex_roughness"
  i32 texAo = -1;              // sampler2D "tex_ao"
  i32 metallic = -1;           // float
  i32 roughness = -1;          // float
  i32 ao = -1;                 // float
  i32 normalMappingOn = -1;    // int
  i32 metallicOn = -1;         // int
  i32 roughnessOn = -1;        // int
  i32 aoOn = -1;               // int
  i32 ignoreLight = -1;        // int
  i32 emissiveIntensity = -1;  // float
  i32 groupedDraw = -1;        // int: 1 while the records carry matrix, colour, material and flags
};

// "lightpass": shades a view's G-buffer.
struct LightPassUniforms {
  i32 gPosition = -1;               // sampler2D
  i32 gNormal = -1;                 // sampler2D
  i32 gDiffuse = -1;                // sampler2D
  i32 gPBR = -1;                    // sampler2D
  i32 gData = -1;                   // sampler2D
  i32 camPos = -1;                  // vec3
  i32 numLights = -1;               // uint
  std::vector<LightUniforms> lights;  // lights[MAXLIGHTS]
  std::vector<i32> depthMaps;       // depthMaps[MAXSHADOWS] (the shipped source declares none)
  i32 bg = -1;                      // vec4 "BG"
};

// "forwardpass": transparent instances over a shaded view.
struct ForwardPassUniforms {
  std::vector<i32> allBones;          // mat4 allBones[MAX_BONES]
  i32 hasBones = -1;                  // int
  i32 modelMat = -1;                  // mat4
  i32 viewMat = -1;                   // mat4
  i32 projMat = -1;                   // mat4
  i32 uiViewMat = -1;                 // mat4
  i32 uiProjMat = -1;                 // mat4
  i32 ui = -1;                        // int "UI"
  i32 billboard = -1;                 // int "BILLBOARD"
  i32 flipX = -1;                     // int
  i32 flipY = -1;                     // int
  i32 reverseNormals = -1;            // int
  i32 modeColor = -1;                 // int
  i32 materialColor = -1;             // vec4
  i32 texDiffuse = -1;                // sampler2D "tex_diffuse"
  i32 texNormal = -1;                 // sampler2D "tex_normal"
  i32 texMetallic = -1;               // sampler2D "tex_metallic"
  i32 texRoughness = -1;              // sampler2D "tex_roughness"
  i32 texAo = -1;                     // sampler2D "tex_ao"
  i32 metallic = -1;                  // float
  i32 roughness = -1;                 // float
  i32 ao = -1;                        // float
  i32 normalMappingOn = -1;           // int
  i32 metallicOn = -1;                // int
  i32 roughnessOn = -1;               // int
  i32 aoOn = -1;                      // int
  i32 ignoreLight = -1;               // int
  i32 camPos = -1;                    // vec3
  i32 numLights = -1;                 // uint
  std::vector<LightUniforms> lights;  // lights[MAXLIGHTS]
  std::vector<i32> depthMaps;         // samplerCube depthMaps[MAXSHADOWS]
  i32 groupedDraw = -1;               // int: 1 while the records carry matrix, colour, material and flags
};

// "uiforwardpass": screen-space UI quads.
struct UIForwardPassUniforms {
  i32 modelMat = -1;       // mat4
  i32 uiViewMat = -1;      // mat4
  i32 uiProjMat = -1;      // mat4
  i32 billboard = -1;      // int "BILLBOARD"
  i32 flipX = -1;          // int
  i32 flipY = -1;          // int
  i32 modeColor = -1;      // int
  i32 materialColor = -1;  // vec4
  i32 texDiffuse = -1;     // sampler2D "tex_diffuse", unit 1
};

// Every cached location, per program.
struct UniformLocations {
  FrameBufferProgramUniforms frameBuffer;  // "framebuffer"
  DirShadowUniforms dirShadow;             // "dirshadow"
  PointShadowUniforms pointShadow;         // "pointshadow"
  GeometryPassUniforms geometryPass;       // "geometrypass"
  LightPassUniforms lightPass;             // "lightpass"
  ForwardPassUniforms forwardPass;         // "forwardpass"
  UIForwardPassUniforms uiForwardPass;     // "uiforwardpass"
};

// The bone matrices last sent to one program's "allBones" and its last "hasBones", so that bones
// that did not change are not sent again.
struct BoneUniformState {
  std::vector<Core::Math::Mat4x4> matrices;  // element i: what "allBones[i]" holds
  std::size_t known = 0;                     // elements of `matrices` that were sent
  i32 hasBones = -1;                         // the last "hasBones", -1 before the first
};

// Array elements looked up at most per array, whatever a source's define says.
inline constexpr i32 kMaxArrayLookups = 1024;

// Looks up every location above, program by program in the order of UniformLocations, each
// group after making its program current; a program that was not built keeps the defaults.
// Sets "screenTexture" of "framebuffer" to unit 0. Forgets the bones sent so far
// (Vantor::sentBones).
void CacheUniformLocations();

}  // namespace Vantor
