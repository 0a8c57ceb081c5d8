// The shader compiler: define read-back, folder loading, program listing, compile and link
// failures, deleting everything, and include files.
#include "graphics/ShaderCompiler.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/GLTestContext.h"
#include "support/TestFiles.h"

namespace {

using VantorTest::AppLogCapture;
using VantorTest::GLTest;
using VantorTest::ScopedShaderCompilerErrors;
using VantorTest::TempFolder;

// The three sources below are small enough to link in any pairing the tests use: nothing but
// gl_Position passes from one stage to the next.
constexpr const char* kVertex =
    "#version 450 core\n"
    "layout(location = 0) in vec3 aPosition;\n"
    "void main() { gl_Position = vec4(aPosition, 1.0); }\n";
constexpr const char* kFragment =
    "#version 450 core\n"
    "out vec4 fragColor;\n"
    "void main() { fragColor = vec4(1.0); }\n";
// Hands each triangle on unchanged, so adding this stage does not change what the fragment source
// needs.
constexpr const char* kGeometry =
    "#version 450 core\n"
    "layout(triangles) in;\n"
    "layout(triangle_strip, max_vertices = 3) out;\n"
    "void main() {\n"
    "  for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); }\n"
    "  EndPrimitive();\n"
    "}\n";

struct DefineCase {
  const char* what;
  const char* source;
  const char* name;
  i32 expected;  // 0 also for a define that is not read
  bool present;  // the define table holds the name
};

TEST(ShaderDefines, ReadBackFollowsTheLineRules) {
  // The reader goes by text and not by the preprocessor. It looks for "#define " with a blank
  // anywhere in a line, so a define behind // counts too, and a line needs its line feed to be
  // read. From "#define MAXSHADOWS 4u" it takes 4 and stops at the u. A value that does not fit 32
  // bits is dropped and not clamped.
  const DefineCase cases[] = {
      {"plain line", "#define MAXLIGHTS 32\n", "MAXLIGHTS", 32, true},
      {"carriage return before the line feed", "#define MAXLIGHTS 32\r\n", "MAXLIGHTS", 32, true},
      {"last line without a line feed", "x\n#define MAXLIGHTS 32", "MAXLIGHTS", 0, false},
      {"after a line comment", "// #define MAX_BONES 64\n", "MAX_BONES", 64, true},
      {"value stops at the first non-digit", "#define MAXSHADOWS 4u\n", "MAXSHADOWS", 4, true},
      {"leading blanks before the value", "#define MAX_BONES    7\n", "MAX_BONES", 7, true},
      {"negative value", "#define MAXSHADOWS -1\n", "MAXSHADOWS", -1, true},
      {"the last one wins", "#define MAXLIGHTS 4\n#define MAXLIGHTS 8\n", "MAXLIGHTS", 8, true},
      {"name without a value", "#define MAXLIGHTS\n", "MAXLIGHTS", 0, false},
      {"name with CR and no value", "#define MAXLIGHTS\r\n", "MAXLIGHTS", 0, false},
      {"value that is not a number", "#define MAXLIGHTS many\n", "MAXLIGHTS", 0, false},
      {"value beyond 32 bits", "#define MAXLIGHTS 99999999999\n", "MAXLIGHTS", 0, false},
      {"tab instead of the blank after #define", "#define\tMAXLIGHTS 5\n", "MAXLIGHTS", 0, false},
      {"define inside the line", "  #define MAXLIGHTS 3 // lights\n", "MAXLIGHTS", 3, true},
  };
  for (const DefineCase& c : cases) {
    // A new compiler for each row, because defines are kept under the file name and every row uses
    // the same one.
    Vantor::ShaderCompiler compiler;
    compiler.ParseDefines("lightpass.fs", c.source);
    EXPECT_EQ(compiler.GetDefine("lightpass.fs", c.name), c.expected) << c.what;
    // GetDefine gives 0 for a define that is not stored, so the table itself is asked whether the
    // name was read. Indexing by file may add an empty table, which still counts 0 for the name.
    EXPECT_EQ(compiler.defines["lightpass.fs"].count(c.name) == 1, c.present) << c.what;
  }
  Vantor::ShaderCompiler compiler;
  // A file that was never parsed gives the same 0 as a missing define, so callers cannot tell the
  // two apart by the value.
  EXPECT_EQ(compiler.GetDefine("missing.vs", "MAX_BONES"), 0);
}

TEST_F(GLTest, AFolderGivesOneProgramPerCompleteStem) {
  // Stem a has both needed stages, b lacks its fragment source, c has a geometry source alone, and
  // the text file has no shader ending. Only a can become a program.
  TempFolder folder;
  folder.Write("a.vs", kVertex);
  folder.Write("a.fs", kFragment);
  folder.Write("b.vs", kVertex);
  folder.Write("c.gs", kGeometry);
  folder.Write("notes.txt", "not a shader");
  AppLogCapture log;
  Vantor::ShaderCompiler compiler;
  ASSERT_TRUE(compiler.LoadFolder(folder.Path()));

  EXPECT_EQ(compiler.vertexShaders.size(), 2u);
  EXPECT_EQ(compiler.fragmentShaders.size(), 1u);
  EXPECT_EQ(compiler.geometryShaders.size(), 1u);
  const auto programs = compiler.ListPrograms();
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_EQ(programs[0].name, "a");
  // The flags are 2 for a vertex and fragment pair, and 3 once a geometry source of the same stem
  // joins it, as the next test shows.
  EXPECT_EQ(programs[0].flags, 2);
  EXPECT_NE(log.Text().find("[info] Compiling shaders...\n"), std::string::npos) << log.Text();
  // The total is 2 + 1 = 3: the geometry shader is compiled and stored but does not enter the
  // count.
  EXPECT_NE(log.Text().find("[info] 3 Shaders compiled (2 .vs | 1 .fs)\n"), std::string::npos) << log.Text();
  // Called by hand before the fixture's tear-down, since GL names can be deleted only while their
  // context is current.
  compiler.DeleteAll();
}

TEST_F(GLTest, AGeometrySourceOfTheSameStemJoinsItsProgram) {
  TempFolder folder;
  folder.Write("shadow.vs", kVertex);
  folder.Write("shadow.fs", kFragment);
  folder.Write("shadow.gs", kGeometry);
  Vantor::ShaderCompiler compiler;
  ASSERT_TRUE(compiler.LoadFolder(folder.Path()));
  const auto programs = compiler.ListPrograms();
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_EQ(programs[0].flags, 3);
  const u32 program = compiler.BuildProgram("shadow.vs", "shadow.fs", "shadow.gs");
  ASSERT_NE(program, 0u);
  GLint attached = 0;
  // GL itself is asked how many shaders hang on the program, so the flags alone cannot make this
  // pass.
  glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached);
  EXPECT_EQ(attached, 3);
  EXPECT_EQ(compiler.linkedPrograms.at(program).geometry, compiler.geometryShaders.at("shadow.gs"));
  // A geometry file that was named but not compiled builds nothing.
  EXPECT_EQ(compiler.BuildProgram("shadow.vs", "shadow.fs", "other.gs"), 0u);
  compiler.DeleteAll();
}

TEST_F(GLTest, AMissingFolderBuildsNothingAndSaysNothing) {
  AppLogCapture log;
  Vantor::ShaderCompiler compiler;
  EXPECT_FALSE(compiler.LoadFolder("/nonexistent/quor/shaders"));
  EXPECT_TRUE(compiler.ListPrograms().empty());
  // Not even the "Compiling shaders..." line appears, so the folder has to be checked before
  // anything is logged. The return value is the only sign of the failure.
  EXPECT_EQ(log.Text(), "");
}

TEST_F(GLTest, ASourceThatDoesNotCompileIsReportedAndKeepsNoShader) {
  struct Case {
    const char* file;
    const char* kind;
  };
  const Case cases[] = {{"bad.vs", "VERTEX"}, {"bad.fs", "FRAGMENT"}, {"bad.gs", "GEOMETRY"}};
  // Holds a well-formed define before the error, so an empty define table later on shows that the
  // failure kept it from being read. The undeclared name is there to be found again in the
  // driver's message.
  const std::string broken = "#version 450 core\n#define MAX_BONES 12\nvoid main() { undeclared = 1; }\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Made before the compile call so that it receives the messages the failure causes. The last
    // check of the row makes sure that there were some.
    ScopedShaderCompilerErrors allowed;
    Vantor::ShaderCompiler compiler;
    // The failure report goes to standard output and not to the application log, so it is caught
    // here. The capture ends before the checks, which leaves gtest's own output alone.
    testing::internal::CaptureStdout();
    const std::string kind = c.kind;
    if (kind == "VERTEX") compiler.CompileVertex(c.file, broken);
    if (kind == "FRAGMENT") compiler.CompileFragment(c.file, broken);
    if (kind == "GEOMETRY") compiler.CompileGeometry(c.file, broken);
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 can match only at the very start, so this asks whether the output
    // begins with the text.
    EXPECT_EQ(out.rfind("GLSL::Setup::" + kind + " SHADER NOT COMPILED [" + c.file + "], {", 0), 0u) << out;
    EXPECT_NE(out.find("undeclared"), std::string::npos) << out;
    EXPECT_TRUE(compiler.vertexShaders.empty());
    EXPECT_TRUE(compiler.fragmentShaders.empty());
    EXPECT_TRUE(compiler.geometryShaders.empty());
    EXPECT_EQ(compiler.defines.count(c.file), 0u) << "the defines of a failed source are not read";
    EXPECT_FALSE(allowed.Messages().empty());
  }
}

TEST_F(GLTest, AProgramMissingACompiledShaderIsNotBuilt) {
  ScopedShaderCompilerErrors allowed;
  TempFolder folder;
  folder.Write("a.vs", kVertex);
  folder.Write("a.fs", "#version 450 core\nvoid main() { broken }\n");
  Vantor::ShaderCompiler compiler;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(compiler.LoadFolder(folder.Path()));
  testing::internal::GetCapturedStdout();
  // The pair is still listed although a.fs has no compiled shader. A caller therefore learns of
  // the failure from the 0 that BuildProgram returns and not from the list.
  const auto programs = compiler.ListPrograms();
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_EQ(compiler.BuildProgram("a.vs", "a.fs", ""), 0u);
  EXPECT_TRUE(compiler.linkedPrograms.empty());
  compiler.DeleteAll();
}

TEST_F(GLTest, AProgramThatDoesNotLinkIsReportedDeletedAndNeverHandedOut) {
  ScopedShaderCompilerErrors allowed;
  Vantor::ShaderCompiler compiler;
  // Both stages compile; the interface between them does not match.
  compiler.CompileVertex("m.vs",
                         "#version 450 core\nout vec3 shade;\n"
                         "void main() { shade = vec3(1.0); gl_Position = vec4(0.0); }\n");
  compiler.CompileFragment("m.fs",
                           "#version 450 core\nin vec4 shade;\nout vec4 fragColor;\n"
                           "void main() { fragColor = shade; }\n");
  // Both stages must have compiled, or the 0 below would come from a missing shader and say
  // nothing about linking. The link fails because shade leaves one stage as a vec3 and enters the
  // other as a vec4.
  ASSERT_EQ(compiler.vertexShaders.size(), 1u);
  ASSERT_EQ(compiler.fragmentShaders.size(), 1u);
  testing::internal::CaptureStdout();
  const u32 program = compiler.BuildProgram("m.vs", "m.fs", "");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(program, 0u);
  EXPECT_EQ(out.rfind("GLSL::Setup::SHADER LINKING ERROR {", 0), 0u) << out;
  // A failed program must not stay in the table either, since that table is what later code takes
  // for the list of linked programs.
  EXPECT_TRUE(compiler.linkedPrograms.empty());
  compiler.DeleteAll();
}

TEST_F(GLTest, DeleteAllDeletesEveryShaderAndProgram) {
  TempFolder folder;
  folder.Write("a.vs", kVertex);
  folder.Write("a.fs", kFragment);
  folder.Write("a.gs", kGeometry);
  Vantor::ShaderCompiler compiler;
  ASSERT_TRUE(compiler.LoadFolder(folder.Path()));
  const u32 program = compiler.BuildProgram("a.vs", "a.fs", "a.gs");
  ASSERT_NE(program, 0u);
  // The names are copied before DeleteAll empties the maps they come from.
  const u32 shaders[] = {compiler.vertexShaders.at("a.vs"), compiler.fragmentShaders.at("a.fs"),
                         compiler.geometryShaders.at("a.gs")};
  compiler.DeleteAll();
  // The program was never made current, so GL can drop it at once and does not merely flag it. The
  // shaders go with it, as no living program holds them any longer.
  EXPECT_FALSE(glIsProgram(program));
  for (const u32 shader : shaders) EXPECT_FALSE(glIsShader(shader));
  EXPECT_TRUE(compiler.vertexSources.empty());
  EXPECT_TRUE(compiler.linkedPrograms.empty());
  EXPECT_TRUE(compiler.defines.empty());
}

}  // namespace

// Include files: put in place of their #include lines, once per source, their defines read with
// the source's own; a file that cannot be put in makes the source fail with the reason.
TEST_F(GLTest, IncludeFilesArePutInPlaceOnceAndTheirDefinesCount) {
  TempFolder folder;
  // Colour() calls Half() without including it, which works only because a.fs includes half.glsl
  // first. The text also ends without a line feed, so the expansion has to add one: the #line
  // directive that follows must begin a line of its own.
  folder.Write("colour.glsl", "#define MAXLIGHTS 4\nvec4 Colour() { return vec4(Half(), 1.0, 1.0, 1.0); }");
  folder.Write("half.glsl", "float Half() { return 0.5; }\n");
  folder.Write("a.vs", kVertex);
  // half.glsl twice (again through nothing but a second line): put in once, else Half() would be
  // defined twice and the source would not compile.
  folder.Write("a.fs",
               "#version 450 core\n"
               "  #include \"half.glsl\"\n"
               "#include \"colour.glsl\"  // the colour\n"
               "#include \"half.glsl\"\n"
               "out vec4 fragColor;\n"
               "void main() { fragColor = Colour(); }\n");
  AppLogCapture log;
  Vantor::ShaderCompiler compiler;
  ASSERT_TRUE(compiler.LoadFolder(folder.Path()));
  EXPECT_NE(log.Text().find("[info] 2 Shaders compiled (1 .vs | 1 .fs)\n"), std::string::npos)
      << "include files are not counted: " << log.Text();
  ASSERT_EQ(compiler.fragmentShaders.count("a.fs"), 1u);
  EXPECT_EQ(compiler.GetDefine("a.fs", "MAXLIGHTS"), 4) << "an include's last line counts without a line feed";
  EXPECT_EQ(compiler.includeSources.size(), 2u);
  EXPECT_EQ(compiler.fragmentSources.at("a.fs").find("Half()"), std::string::npos) << "the source is kept as read";
  const u32 program = compiler.BuildProgram("a.vs", "a.fs", "");
  EXPECT_NE(program, 0u);

  // Lines keep their numbers: the source goes on at its own line after an include.
  std::string expanded;
  std::string error;
  // Expanded again by hand to look at the text. String 0 is the source, and the include files are
  // numbered in the order they are put in: half.glsl is 1 and colour.glsl is 2.
  ASSERT_TRUE(compiler.ExpandIncludes("a.fs", compiler.fragmentSources.at("a.fs"), expanded, error)) << error;
  EXPECT_NE(expanded.find("#line 1 1\nfloat Half()"), std::string::npos) << expanded;
  EXPECT_NE(expanded.find("#line 3 0\n#line 1 2\n#define MAXLIGHTS 4"), std::string::npos) << expanded;
  EXPECT_NE(expanded.find("#line 4 0\n\nout vec4"), std::string::npos) << expanded;
  compiler.DeleteAll();
  EXPECT_TRUE(compiler.includeSources.empty());
}

TEST_F(GLTest, AnIncludeThatCannotBePutInFailsTheSourceWithTheReason) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> includes;
    const char* line;     // the source's second line
    const char* message;  // what the log says
  };
  std::map<std::string, std::string> deep;
  // The bound is inclusive: with a limit of 16 this makes d0 to d16, a chain of 17 files, one more
  // than is allowed. The last one names d17, which does not exist, but the depth limit has to be
  // reported before that is noticed.
  for (i32 k = 0; k <= Vantor::kMaxIncludeDepth; ++k) {
    deep["d" + std::to_string(k) + ".glsl"] = "#include \"d" + std::to_string(k + 1) + ".glsl\"\n";
  }
  const Case cases[] = {
      {"missing", {}, "#include \"nowhere.glsl\"", "a.fs line 2: include file \"nowhere.glsl\" is not in the shader folder"},
      {"no name", {}, "#include nowhere.glsl", "a.fs line 2: an #include names no \"file\""},
      {"empty name", {}, "#include \"\"", "a.fs line 2: an #include names no \"file\""},
      {"text after it", {{"x.glsl", ""}}, "#include \"x.glsl\" junk", "a.fs line 2: an #include names no \"file\""},
      {"missing deeper down", {{"x.glsl", "\n#include \"y.glsl\"\n"}}, "#include \"x.glsl\"",
       "x.glsl line 2: include file \"y.glsl\" is not in the shader folder"},
      {"too deep", deep, "#include \"d0.glsl\"", "includes nested deeper than 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vantor::ShaderCompiler compiler;
    // Filled directly, so no folder has to be written. CompileFragment finds its include files in
    // this map.
    compiler.includeSources = c.includes;
    testing::internal::CaptureStdout();
    compiler.CompileFragment("a.fs", std::string("#version 450 core\n") + c.line + "\n#define MAXLIGHTS 2\n" +
                                         "out vec4 f;\nvoid main() { f = vec4(1.0); }\n");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("GLSL::Setup::FRAGMENT SHADER NOT COMPILED [a.fs], {", 0), 0u) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_TRUE(compiler.fragmentShaders.empty());
    EXPECT_EQ(compiler.defines.count("a.fs"), 0u);
    // The source text is kept although nothing was compiled from it.
    EXPECT_EQ(compiler.fragmentSources.count("a.fs"), 1u);
  }
}

// Include files that include each other are each put in once, so a cycle ends; an error in an
// include file is reported at its own line, in its own source string.
TEST_F(GLTest, IncludeCyclesEndAndErrorsNameTheIncludedFilesLine) {
  Vantor::ShaderCompiler compiler;
  compiler.includeSources["a.glsl"] = "#include \"b.glsl\"\nfloat A() { return B(); }\n";
  compiler.includeSources["b.glsl"] = "#include \"a.glsl\"\nfloat B() { return 1.0; }\n";
  // The source pulls in a.glsl, which pulls in b.glsl. That file asks for a.glsl again and gets
  // nothing, as it is already in. The text of b.glsl therefore comes first, and B() is known by
  // the time A() calls it.
  compiler.CompileFragment("ok.fs",
                           "#version 450 core\n#include \"a.glsl\"\nout vec4 f;\nvoid main() { f = vec4(A()); }\n");
  EXPECT_EQ(compiler.fragmentShaders.count("ok.fs"), 1u);

  ScopedShaderCompilerErrors allowed;
  // The error stands on the second line of the include file, so its line number there differs from
  // its place in the expanded text.
  compiler.includeSources["broken.glsl"] = "float C() { return 1.0; }\nfloat D() { return undeclared; }\n";
  testing::internal::CaptureStdout();
  compiler.CompileFragment("bad.fs",
                           "#version 450 core\n#include \"broken.glsl\"\nout vec4 f;\nvoid main() { f = vec4(D()); }\n");
  const std::string out = testing::internal::GetCapturedStdout();
  // The check relies on a driver that writes messages as string:line(column). The include file is
  // string 1 although the same compiler has already expanded two others for ok.fs, so the
  // numbering starts afresh for each source.
  EXPECT_NE(out.find("1:2("), std::string::npos) << "source string 1, line 2: " << out;
  EXPECT_EQ(compiler.fragmentShaders.count("bad.fs"), 0u);
  compiler.DeleteAll();
}
