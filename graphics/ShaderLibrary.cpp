// The shader library: program look-up, the current-program cache, uniform setters, and the
// loading of the shader folder at start-up.
#include "graphics/ShaderLibrary.h"

#include <filesystem>
#include <system_error>

#include <GL/glew.h>

#include "core/Log.h"
#include "graphics/RendererState.h"

namespace Vantor {

// Tracks the current GL program by id, sends uniforms to it and loads the shader folder at
// start-up. A name is resolved through the program table and ends in UseProgramId, which alone
// updates currentProgram. The uniform look-up and setters read that cached id, so program switches
// have to go through the library. LoadShaderPrograms needs a current GL context and works in a
// fixed order: GL entry points, compiling, linking, then reading the defines the compiler kept.
void ShaderLibrary::UseProgram(const std::string& name) { UseProgramId(programs[name]); }

void ShaderLibrary::UseProgramId(u32 id) {
  // Relies on the cache matching GL: after a direct glUseProgram elsewhere, this early return
  // could leave the wrong program bound.
  if (id == currentProgram) return;
  glUseProgram(id);
  currentProgram = id;
}

i32 ShaderLibrary::UniformLocation(const char* name) const {
  // Asking GL about program 0 would raise an error; -1 is the value the setters skip.
  if (currentProgram == 0) return -1;
  return glGetUniformLocation(currentProgram, name);
}

void ShaderLibrary::SetInt(i32 location, i32 value) const {
  if (location < 0 || currentProgram == 0) return;
  glUniform1i(location, value);
}

void ShaderLibrary::SetUInt(i32 location, u32 value) const {
  if (location < 0 || currentProgram == 0) return;
  glUniform1ui(location, value);
}

void ShaderLibrary::SetFloat(i32 location, f32 value) const {
  if (location < 0 || currentProgram == 0) return;
  glUniform1f(location, value);
}

void ShaderLibrary::SetVec3(i32 location, f32 x, f32 y, f32 z) const {
  if (location < 0 || currentProgram == 0) return;
  glUniform3f(location, x, y, z);
}

void ShaderLibrary::SetVec4(i32 location, f32 x, f32 y, f32 z, f32 w) const {
  if (location < 0 || currentProgram == 0) return;
  glUniform4f(location, x, y, z, w);
}

void ShaderLibrary::SetMat4(i32 location, const f32* columnMajor) const {
  if (location < 0 || currentProgram == 0) return;
  glUniformMatrix4fv(location, 1, GL_FALSE, columnMajor);
}

bool LoadShaderPrograms(const std::string& folder) {
  ShaderLibrary& library = shaderLibrary;
  library.folder = folder;

  // GLEW is built for GLX: on an EGL or SDL offscreen context it reports "no GLX display" (4)
  // while every entry point is loaded. Either way the error flag it may leave is cleared.
  glewExperimental = GL_TRUE;
  const GLenum glew = glewInit();
  if (glew == GLEW_OK || glew == GLEW_ERROR_NO_GLX_DISPLAY) glGetError();
  // The loaded pointers decide, not the GLEW result, so the tolerated GLX error still reaches the
  // build below.
  if (glCreateShader == nullptr || glCreateProgram == nullptr) {
    Core::Log::App()->error("OpenGL entry points could not be loaded (GLEW error {0}): no shader programs", glew);
    return false;
  }

  std::error_code ec;
  // The error_code overload reports failure as false instead of throwing. There is no return here,
  // so a missing folder still runs the steps below.
  if (!std::filesystem::is_directory(folder, ec)) {
    Core::Log::App()->warn("Shader folder {0} not found: no shader programs", folder);
  }
  library.compiler.LoadFolder(folder);
  for (const ShaderCompiler::ProgramEntry& entry : library.compiler.ListPrograms()) {
    // An entry "a" with flags 3 links a.vs, a.fs and a.gs; with flags 2 the empty name means no
    // geometry stage.
    const std::string geometry = entry.flags == 3 ? entry.name + ".gs" : std::string();
    library.programs[entry.name] = library.compiler.BuildProgram(entry.name + ".vs", entry.name + ".fs", geometry);
  }

  const ShaderCompiler& compiler = library.compiler;
  // Has to follow LoadFolder, which fills the defines. A missing one replaces the initial -1 with
  // 0.
  shaderArraySizes.geometryPassMaxBones = compiler.GetDefine("geometrypass.vs", "MAX_BONES");
  shaderArraySizes.lightPassMaxLights = compiler.GetDefine("lightpass.fs", "MAXLIGHTS");
  shaderArraySizes.lightPassMaxShadows = compiler.GetDefine("lightpass.fs", "MAXSHADOWS");
  shaderArraySizes.forwardPassMaxBones = compiler.GetDefine("forwardpass.vs", "MAX_BONES");
  shaderArraySizes.forwardPassMaxLights = compiler.GetDefine("forwardpass.fs", "MAXLIGHTS");
  shaderArraySizes.forwardPassMaxShadows = compiler.GetDefine("forwardpass.fs", "MAXSHADOWS");
  shaderArraySizes.pointShadowMaxBones = compiler.GetDefine("pointshadow.vs", "MAX_BONES");
  shaderArraySizes.dirShadowMaxBones = compiler.GetDefine("dirshadow.vs", "MAX_BONES");

  for (const char* name : kEnginePrograms) {
    if (library.GetProgram(name) == 0) {
      Core::Log::App()->warn("Shader program {0} could not be built: what it draws is left out", name);
    }
  }
  return true;
}

}  // namespace Vantor
