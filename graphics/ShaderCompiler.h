// Vantor::ShaderCompiler: compiles the GLSL sources of the shader folder and links them into
// programs. Every name.vs with a name.fs (and name.gs when present) becomes the program "name".
// The "#define NAME value" lines of every compiled source are kept, so the engine reads back the
// array sizes the sources declare (MAX_BONES, MAXLIGHTS, MAXSHADOWS).
//
// Compile and link failures are printed on standard output, like every GL set-up diagnostic of
// the renderer. A program that does not link is deleted at once and never handed out (its id
// reads 0), so no pass can make a broken program current.
//
// Sources share code through include files: a line of a source that starts with
// #include "name.glsl" is replaced, before compiling, by the text of the folder's file of that
// name (which may include others). Each include file is put in once per source (a second
// #include of it stays an empty line), "#line" directives keep the compiler's line numbers those
// of each file (source string 0 the file itself, 1 and up its include files in the order they
// came), and the defines of the included text count as the source's own. An include that is not
// in the folder, a malformed #include line or includes nested deeper than kMaxIncludeDepth make
// the source fail to compile with a message saying so. Include files are neither compiled nor
// counted.
//
// Source file names are bare file names ("geometrypass.vs"), without the folder. The tables are
// ordered by name, so building never depends on the file system's listing order.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/Types.h"

namespace Vantor {

// How deep include files may include others.
inline constexpr i32 kMaxIncludeDepth = 16;

class ShaderCompiler {
public:
  // A program that can be built: the file stem and 2 (vertex + fragment) or 3 (with geometry).
  struct ProgramEntry {
    std::string name;  // the file stem, also the program's name
    i32 flags = 0;     // 2, or 3 when a geometry source of the same stem exists
  };
  // The shaders linked into one program (0 for an absent geometry shader).
  struct LinkedShaders {
    u32 vertex = 0;    // vertex shader id
    u32 fragment = 0;  // fragment shader id
    u32 geometry = 0;  // geometry shader id, 0 for none
  };

  // Reads every ".glsl" file of `folder` as an include file, then compiles every ".vs", ".fs"
  // and ".gs" file (not recursive, by name). Logs
  // "Compiling shaders..." and "N Shaders compiled (V .vs | F .fs)" on "APP" (geometry sources
  // are not counted). A folder that does not exist gives no message; returns whether it existed.
  bool LoadFolder(const std::string& folder);
  // Compiles one source with its include files put in place; on success keeps the shader and
  // reads the defines of the expanded text, else prints
  // "GLSL::Setup::VERTEX SHADER NOT COMPILED [file], {log}" (FRAGMENT, GEOMETRY alike).
  void CompileVertex(const std::string& fileName, const std::string& source);
  void CompileFragment(const std::string& fileName, const std::string& source);
  void CompileGeometry(const std::string& fileName, const std::string& source);
  // Reads every line ending in a line feed that holds "#define ": the name up to the next blank,
  // the value a decimal integer after it (a line without one is skipped); the last one wins.
  void ParseDefines(const std::string& fileName, const std::string& source);
  // The programs the compiled sources allow: each vertex source whose stem has a fragment source.
  std::vector<ProgramEntry> ListPrograms() const;
  // Links the named compiled shaders (geometryFile empty for none); 0 when one of them is missing
  // or the link fails.
  u32 BuildProgram(const std::string& vertexFile, const std::string& fragmentFile,
                   const std::string& geometryFile);
  // Links the shaders into a new program and records it; on a link failure prints
  // "GLSL::Setup::SHADER LINKING ERROR {log}", deletes the program and returns 0.
  u32 Link(u32 vertex, u32 fragment, u32 geometry);
  // Detaches and deletes every shader and program and clears every table (include files too).
  void DeleteAll();

  // `source` of file `fileName` with every #include line replaced as described above, into
  // `expanded`; false with the reason in `error` when an include cannot be put in.
  bool ExpandIncludes(const std::string& fileName, const std::string& source, std::string& expanded,
                      std::string& error) const;

  // Value of define `name` in source `fileName`; 0 when the file or the define is missing.
  i32 GetDefine(const std::string& fileName, const std::string& name) const;

private:
  // Expands the includes of `source` and compiles it as a shader of GL type `type`, reading the
  // defines of the expanded text; the shader id, or 0 with the failure printed.
  u32 CompileExpanded(u32 type, const std::string& fileName, const std::string& source);

public:
  std::map<std::string, std::map<std::string, i32>> defines;  // file name -> define -> value
  std::map<std::string, u32> vertexShaders;                    // file name -> compiled shader id
  std::map<std::string, u32> fragmentShaders;                  // file name -> compiled shader id
  std::map<std::string, u32> geometryShaders;                  // file name -> compiled shader id
  std::map<u32, LinkedShaders> linkedPrograms;                 // program id -> its shaders
  std::map<std::string, std::string> vertexSources;            // file name -> source text
  std::map<std::string, std::string> fragmentSources;          // file name -> source text
  std::map<std::string, std::string> geometrySources;          // file name -> source text
  std::map<std::string, std::string> includeSources;           // include file name -> its text
};

}  // namespace Vantor
