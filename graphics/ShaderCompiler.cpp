// Compiling the shader folder's sources, reading their defines back, linking programs.
#include "graphics/ShaderCompiler.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>
#include <string_view>
#include <system_error>

#include <GL/glew.h>

#include "core/FileUtils.h"
#include "core/Log.h"

namespace Vantor {
namespace {

constexpr GLsizei kInfoLogSize = 512;  // characters of a compile or link log that are printed

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Reads a decimal integer at the start of `text` after leading blanks, with an optional sign.
// False when no digit follows or the value does not fit in 32 bits.
bool ParseLeadingInt(std::string_view text, i32& value) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  i64 result = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    result = result * 10 + (text[i] - '0');
    if (result > i64(std::numeric_limits<i32>::max()) + 1) return false;
  }
  if (negative) result = -result;
  if (result > std::numeric_limits<i32>::max() || result < std::numeric_limits<i32>::min()) return false;
  value = static_cast<i32>(result);
  return true;
}

// Prints the compile failure of `fileName` with its log, in the form for the shader's stage.
void PrintCompileFailure(GLenum type, const std::string& fileName, const char* log) {
  if (type == GL_VERTEX_SHADER) {
    std::printf("GLSL::Setup::VERTEX SHADER NOT COMPILED [%s], {%s}\n", fileName.c_str(), log);
  } else if (type == GL_FRAGMENT_SHADER) {
    std::printf("GLSL::Setup::FRAGMENT SHADER NOT COMPILED [%s], {%s}\n", fileName.c_str(), log);
  } else {
    std::printf("GLSL::Setup::GEOMETRY SHADER NOT COMPILED [%s], {%s}\n", fileName.c_str(), log);
  }
  std::fflush(stdout);
}

// Creates and compiles one shader of `type`; the id on success, else 0 with the log printed.
u32 CompileShader(GLenum type, const std::string& fileName, const std::string& source) {
  const GLuint id = glCreateShader(type);
  if (id == 0) {
    PrintCompileFailure(type, fileName, "no shader object could be created");
    return 0;
  }
  const char* text = source.c_str();
  const GLint length = static_cast<GLint>(source.size());
  glShaderSource(id, 1, &text, &length);
  glCompileShader(id);
  GLint status = GL_FALSE;
  glGetShaderiv(id, GL_COMPILE_STATUS, &status);
  if (status == GL_TRUE) return id;
  char log[kInfoLogSize] = {};
  glGetShaderInfoLog(id, kInfoLogSize, nullptr, log);
  PrintCompileFailure(type, fileName, log);
  glDeleteShader(id);
  return 0;
}

// Puts include files in place of the #include lines of one source (see ShaderCompiler.h).
class IncludeExpander {
public:
  explicit IncludeExpander(const std::map<std::string, std::string>& includes) : m_Includes(includes) {}

  // `source` (source string `number`) expanded into `out`; false with `error` set on failure.
  bool Expand(const std::string& fileName, const std::string& source, i32 number, i32 depth, std::string& out,
              std::string& error) {
    std::size_t start = 0;
    i32 line = 0;
    while (start < source.size()) {
      std::size_t end = source.find('\n', start);
      const bool lastLine = end == std::string::npos;
      if (lastLine) end = source.size();
      const std::string_view text(source.data() + start, end - start);
      ++line;
      std::string name;
      const IncludeLine kind = ParseIncludeLine(text, name);
      if (kind == IncludeLine::kNone) {
        out.append(text);
      } else if (kind == IncludeLine::kMalformed) {
        error = fileName + " line " + std::to_string(line) + ": an #include names no \"file\"";
        return false;
      } else if (m_Included.count(name) == 0) {
        const auto include = m_Includes.find(name);
        if (include == m_Includes.end()) {
          error = fileName + " line " + std::to_string(line) + ": include file \"" + name +
                  "\" is not in the shader folder";
          return false;
        }
        if (depth >= kMaxIncludeDepth) {
          error = fileName + " line " + std::to_string(line) + ": includes nested deeper than " +
                  std::to_string(kMaxIncludeDepth);
          return false;
        }
        m_Included.insert(name);
        const i32 included = ++m_Count;
        out += "#line 1 " + std::to_string(included) + "\n";
        if (!Expand(name, include->second, included, depth + 1, out, error)) return false;
        if (out.empty() || out.back() != '\n') out += '\n';
        // The including file goes on at its next line.
        out += "#line " + std::to_string(line + 1) + " " + std::to_string(number);
      }
      // else: an include file already put in stays an empty line.
      if (!lastLine) out += '\n';
      start = end + 1;
    }
    return true;
  }

private:
  enum class IncludeLine { kNone, kInclude, kMalformed };

  // Whether `text` is an #include line, and the file it names.
  static IncludeLine ParseIncludeLine(std::string_view text, std::string& name) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    static constexpr std::string_view kInclude = "#include";
    if (text.compare(i, kInclude.size(), kInclude) != 0) return IncludeLine::kNone;
    i += kInclude.size();
    const std::size_t open = text.find_first_not_of(" \t", i);
    if (open == std::string_view::npos || open == i || text[open] != '"') return IncludeLine::kMalformed;
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos || close == open + 1) return IncludeLine::kMalformed;
    const std::size_t rest = text.find_first_not_of(" \t\r", close + 1);
    if (rest != std::string_view::npos && text.compare(rest, 2, "//") != 0) return IncludeLine::kMalformed;
    name = std::string(text.substr(open + 1, close - open - 1));
    return IncludeLine::kInclude;
  }

  const std::map<std::string, std::string>& m_Includes;  // include file name -> text
  std::set<std::string> m_Included;                       // include files put in so far
  i32 m_Count = 0;                                        // source string number of the last one
};

}  // namespace

bool ShaderCompiler::ExpandIncludes(const std::string& fileName, const std::string& source, std::string& expanded,
                                    std::string& error) const {
  expanded.clear();
  error.clear();
  // A source without includes is compiled as it is.
  if (source.find("#include") == std::string::npos) {
    expanded = source;
    return true;
  }
  IncludeExpander expander(includeSources);
  return expander.Expand(fileName, source, 0, 0, expanded, error);
}

bool ShaderCompiler::LoadFolder(const std::string& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return false;
  Core::Log::App()->info("Compiling shaders...");
  // The include files first: a source may include one whose name comes after its own.
  Core::ForEachFileInFolder(folder, [&](const std::filesystem::path& path) {
    if (Core::GetExtensionString(path) != ".glsl") return;
    const Core::FileReadResult file = Core::ReadFileToString(path.string());
    if (file.success) includeSources[Core::GetFileNameString(path)] = file.text;
  });
  u32 vertexCount = 0;
  u32 fragmentCount = 0;
  Core::ForEachFileInFolder(folder, [&](const std::filesystem::path& path) {
    const std::string fileName = Core::GetFileNameString(path);
    const std::string extension = Core::GetExtensionString(path);
    const bool vertex = extension == ".vs";
    const bool fragment = extension == ".fs";
    const bool geometry = !vertex && !fragment && EndsWith(fileName, ".gs");
    if (!vertex && !fragment && !geometry) return;
    const Core::FileReadResult file = Core::ReadFileToString(path.string());
    if (!file.success) return;
    if (vertex) {
      CompileVertex(fileName, file.text);
      ++vertexCount;
    } else if (fragment) {
      CompileFragment(fileName, file.text);
      ++fragmentCount;
    } else {
      CompileGeometry(fileName, file.text);
    }
  });
  Core::Log::App()->info("{0} Shaders compiled ({1} .vs | {2} .fs)", vertexCount + fragmentCount, vertexCount,
                         fragmentCount);
  return true;
}

u32 ShaderCompiler::CompileExpanded(u32 type, const std::string& fileName, const std::string& source) {
  std::string expanded;
  std::string error;
  if (!ExpandIncludes(fileName, source, expanded, error)) {
    PrintCompileFailure(type, fileName, error.c_str());
    return 0;
  }
  const u32 id = CompileShader(type, fileName, expanded);
  if (id != 0) ParseDefines(fileName, expanded);
  return id;
}

void ShaderCompiler::CompileVertex(const std::string& fileName, const std::string& source) {
  vertexSources[fileName] = source;
  const u32 id = CompileExpanded(GL_VERTEX_SHADER, fileName, source);
  if (id == 0) return;
  vertexShaders[fileName] = id;
}

void ShaderCompiler::CompileFragment(const std::string& fileName, const std::string& source) {
  fragmentSources[fileName] = source;
  const u32 id = CompileExpanded(GL_FRAGMENT_SHADER, fileName, source);
  if (id == 0) return;
  fragmentShaders[fileName] = id;
}

void ShaderCompiler::CompileGeometry(const std::string& fileName, const std::string& source) {
  geometrySources[fileName] = source;
  const u32 id = CompileExpanded(GL_GEOMETRY_SHADER, fileName, source);
  if (id == 0) return;
  geometryShaders[fileName] = id;
}

void ShaderCompiler::ParseDefines(const std::string& fileName, const std::string& source) {
  static constexpr std::string_view kDefine = "#define ";
  std::map<std::string, i32>& table = defines[fileName];
  std::size_t start = 0;
  // Only lines that end in a line feed are read: text after the last one is not.
  for (std::size_t end = source.find('\n'); end != std::string::npos; end = source.find('\n', start)) {
    const std::string_view line(source.data() + start, end - start);
    start = end + 1;
    const std::size_t at = line.find(kDefine);
    if (at == std::string_view::npos) continue;
    const std::string_view rest = line.substr(at + kDefine.size());
    std::size_t blank = 0;
    while (blank < rest.size() && !IsBlank(rest[blank])) ++blank;
    // An empty name, or a name with no blank and value after it, is no size to read.
    if (blank == 0 || blank == rest.size()) continue;
    i32 value = 0;
    if (!ParseLeadingInt(rest.substr(blank + 1), value)) continue;
    table[std::string(rest.substr(0, blank))] = value;
  }
}

std::vector<ShaderCompiler::ProgramEntry> ShaderCompiler::ListPrograms() const {
  std::vector<ProgramEntry> result;
  for (const auto& [fileName, source] : vertexSources) {
    (void)source;
    const std::string stem = fileName.substr(0, fileName.size() - 3);  // without ".vs"
    if (fragmentSources.count(stem + ".fs") == 0) continue;
    result.push_back({stem, geometrySources.count(stem + ".gs") != 0 ? 3 : 2});
  }
  return result;
}

u32 ShaderCompiler::BuildProgram(const std::string& vertexFile, const std::string& fragmentFile,
                                 const std::string& geometryFile) {
  const auto vertex = vertexShaders.find(vertexFile);
  const auto fragment = fragmentShaders.find(fragmentFile);
  if (vertex == vertexShaders.end() || fragment == fragmentShaders.end()) return 0;
  u32 geometry = 0;
  if (!geometryFile.empty()) {
    const auto found = geometryShaders.find(geometryFile);
    if (found == geometryShaders.end()) return 0;
    geometry = found->second;
  }
  return Link(vertex->second, fragment->second, geometry);
}

u32 ShaderCompiler::Link(u32 vertex, u32 fragment, u32 geometry) {
  const GLuint program = glCreateProgram();
  if (program == 0) {
    std::printf("GLSL::Setup::SHADER LINKING ERROR {%s}\n", "no program object could be created");
    std::fflush(stdout);
    return 0;
  }
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  if (geometry != 0) glAttachShader(program, geometry);
  glLinkProgram(program);
  GLint status = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  if (status != GL_TRUE) {
    char log[kInfoLogSize] = {};
    glGetProgramInfoLog(program, kInfoLogSize, nullptr, log);
    std::printf("GLSL::Setup::SHADER LINKING ERROR {%s}\n", log);
    std::fflush(stdout);
    // A program that did not link is never used: making it current is a GL error and it
    // draws nothing. Deleting it also detaches its shaders.
    glDeleteProgram(program);
    return 0;
  }
  linkedPrograms[program] = {vertex, fragment, geometry};
  return program;
}

void ShaderCompiler::DeleteAll() {
  for (const auto& [program, shaders] : linkedPrograms) {
    glDetachShader(program, shaders.vertex);
    glDetachShader(program, shaders.fragment);
    if (shaders.geometry != 0) glDetachShader(program, shaders.geometry);
  }
  for (const auto* table : {&vertexShaders, &fragmentShaders, &geometryShaders}) {
    for (const auto& [fileName, id] : *table) {
      (void)fileName;
      glDeleteShader(id);
    }
  }
  for (const auto& [program, shaders] : linkedPrograms) {
    (void)shaders;
    glDeleteProgram(program);
  }
  defines.clear();
  vertexShaders.clear();
  fragmentShaders.clear();
  geometryShaders.clear();
  linkedPrograms.clear();
  vertexSources.clear();
  fragmentSources.clear();
  geometrySources.clear();
  includeSources.clear();
}

i32 ShaderCompiler::GetDefine(const std::string& fileName, const std::string& name) const {
  const auto file = defines.find(fileName);
  if (file == defines.end()) return 0;
  const auto define = file->second.find(name);
  return define == file->second.end() ? 0 : define->second;
}

}  // namespace Vantor
