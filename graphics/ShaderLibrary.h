// Vantor::ShaderLibrary: the renderer's GLSL programs by name, with the current-program cache
// every pass, the text renderer and the line batcher share, and the uniform setters.
//
// Vantor::LoadShaderPrograms builds every program of the shader folder ("Assets/Shaders") once,
// inside the renderer's start-up, and reads back the array sizes the sources declare with their
// "#define" lines (Vantor::shaderArraySizes). The renderer deletes everything at shutdown.
//
// The setters skip a location of -1 (a uniform the source does not declare) and do nothing while
// no program is current, so a pass whose program is missing draws nothing instead of raising
// GL errors. All of it runs on the main thread, which owns the context.
#pragma once
#include <string>
#include <unordered_map>

#include "core/Math.h"
#include "core/Types.h"
#include "graphics/ShaderCompiler.h"

namespace Vantor {

// The folder the engine builds its programs from, relative to the working folder.
inline constexpr const char* kShaderFolder = "Assets/Shaders";

class ShaderLibrary {
public:
  // Makes program `name` current unless it already is; a name never built makes program 0
  // current.
  void UseProgram(const std::string& name);
  // Makes program `id` current unless it already is, keeping the cache right for callers that
  // hold a program id of their own (text renderer, line batcher).
  void UseProgramId(u32 id);
  // Id of program `name`; reading an absent name records it with id 0.
  u32 GetProgram(const std::string& name) { return programs[name]; }

  // Location of uniform `name` in the current program; -1 while no program is current.
  i32 UniformLocation(const char* name) const;
  i32 UniformLocation(const std::string& name) const { return UniformLocation(name.c_str()); }

  // Uniform setters on the current program (skipped for location -1 or no current program).
  void SetInt(i32 location, i32 value) const;
  void SetUInt(i32 location, u32 value) const;
  void SetFloat(i32 location, f32 value) const;
  void SetVec3(i32 location, f32 x, f32 y, f32 z) const;
  void SetVec3(i32 location, const Core::Math::Vec3& value) const { SetVec3(location, value.x, value.y, value.z); }
  void SetVec4(i32 location, f32 x, f32 y, f32 z, f32 w) const;
  void SetVec4(i32 location, const Color4& value) const { SetVec4(location, value.r, value.g, value.b, value.a); }
  // Sends 16 floats in column-major order as they are (transpose off).
  void SetMat4(i32 location, const f32* columnMajor) const;

  std::string folder;                               // the folder the programs were built from
  std::unordered_map<std::string, u32> programs;    // program name -> GL program id (0: none)
  ShaderCompiler compiler;                          // the shaders and programs behind the names
  u32 currentProgram = 0;                           // program made current last through the library
};

// Array sizes the sources declare, read back after loading: -1 before, 0 when the source or its
// define is missing.
struct ShaderArraySizes {
  i32 geometryPassMaxBones = -1;   // MAX_BONES of "geometrypass.vs"
  i32 lightPassMaxLights = -1;     // MAXLIGHTS of "lightpass.fs"
  i32 lightPassMaxShadows = -1;    // MAXSHADOWS of "lightpass.fs"; no light is sent unless above 0
  i32 forwardPassMaxBones = -1;    // MAX_BONES of "forwardpass.vs"
  i32 forwardPassMaxLights = -1;   // MAXLIGHTS of "forwardpass.fs"
  i32 forwardPassMaxShadows = -1;  // MAXSHADOWS of "forwardpass.fs"
  i32 pointShadowMaxBones = -1;    // MAX_BONES of "pointshadow.vs"
  i32 dirShadowMaxBones = -1;      // MAX_BONES of "dirshadow.vs"
};

// The programs the renderer draws with; each missing one is reported after loading.
inline constexpr const char* kEnginePrograms[] = {
    "geometrypass", "lightpass", "forwardpass", "uiforwardpass", "flatdrawingrender",
    "dirshadow",    "pointshadow", "debugdraw", "framebuffer",   "freetypefont"};

// Initialises GLEW on the current context, compiles `folder` into Vantor::shaderLibrary and reads
// the array sizes into Vantor::shaderArraySizes. A missing folder and every engine program that
// could not be built are logged on "APP" as warnings; start-up goes on without them. False only
// when the GL entry points could not be loaded (no usable context): then nothing is built.
bool LoadShaderPrograms(const std::string& folder = kShaderFolder);

}  // namespace Vantor
