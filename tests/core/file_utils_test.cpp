// File utilities on a temporary folder, and the file-name and extension table.
#include "core/FileUtils.h"

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own under the system's temporary folder. The process id
// and the test name are part of the folder's name, so test programs running side by side do not
// share files.
class FileUtilsTest : public ::testing::Test {
protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("quor_files_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so a folder left by an interrupted run is cleared before
    // the new one is made.
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  // Creates the missing parent folders first, because an ofstream does not create them; the file
  // then holds the single character "x".
  void Touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
  // Paths relative to the root, with forward slashes, so the expected lists do not depend on where
  // the temporary folder is. The order is kept as given, which lets the tests check the order of a
  // walk.
  std::vector<std::string> Names(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(fs::relative(p, root).generic_string());
    return out;
  }
  fs::path root;
};

TEST_F(FileUtilsTest, WalksSeparateFilesFromFolders) {
  Touch(root / "file.txt");
  fs::create_directories(root / "sub");
  std::vector<fs::path> files, folders;
  // The root holds one file and one folder, so each walk must leave out exactly one entry; the
  // return value says that the folder could be walked.
  EXPECT_TRUE(Core::ForEachFileInFolder(root, [&](const fs::path& p) { files.push_back(p); }));
  EXPECT_TRUE(Core::ForEachSubfolder(root, [&](const fs::path& p) { folders.push_back(p); }));
  EXPECT_EQ(Names(files), (std::vector<std::string>{"file.txt"}));
  EXPECT_EQ(Names(folders), (std::vector<std::string>{"sub"}));
}

TEST_F(FileUtilsTest, RecursiveWalkIsDepthFirstInNameOrder) {
  Touch(root / "a.txt");
  // inner2 is made before inner1 so that the order of creation differs from the order by name.
  // Files and folders are sorted together: "deep" comes before "inner1.txt", so its contents are
  // listed first.
  Touch(root / "b" / "inner2.txt");
  Touch(root / "b" / "inner1.txt");
  Touch(root / "b" / "deep" / "x.txt");
  Touch(root / "c.txt");
  std::vector<fs::path> seen;
  EXPECT_TRUE(Core::ForEachFileRecursive(root, [&](const fs::path& p) { seen.push_back(p); }));
  EXPECT_EQ(Names(seen), (std::vector<std::string>{"a.txt", "b/deep/x.txt", "b/inner1.txt",
                                                   "b/inner2.txt", "c.txt"}));
}

TEST_F(FileUtilsTest, RecursiveWalkDoesNotFollowFolderLinks) {
  Touch(root / "real" / "f.txt");
  // The link leads back to the root, so a walk that followed it would meet real/loop/real/loop and
  // so on, listing f.txt again at each round.
  fs::create_directory_symlink(root, root / "real" / "loop");
  std::vector<fs::path> seen;
  EXPECT_TRUE(Core::ForEachFileRecursive(root, [&](const fs::path& p) { seen.push_back(p); }));
  EXPECT_EQ(Names(seen), (std::vector<std::string>{"real/f.txt"}));
}

TEST_F(FileUtilsTest, MissingFolderIsReportedNotThrown) {
  int calls = 0;
  auto count = [&](const fs::path&) { ++calls; };
  // The three walks share one counter, so the final 0 shows that none of them called back for a
  // folder that is not there.
  EXPECT_FALSE(Core::ForEachFileInFolder(root / "missing", count));
  EXPECT_FALSE(Core::ForEachSubfolder(root / "missing", count));
  EXPECT_FALSE(Core::ForEachFileRecursive(root / "missing", count));
  EXPECT_EQ(calls, 0);
}

TEST_F(FileUtilsTest, WriteThenReadRoundTrips) {
  const std::string path = (root / "t.txt").string();
  EXPECT_TRUE(Core::WriteStringToFile("line1\nline2\n", path));
  auto r = Core::ReadFileToString(path);
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.text, "line1\nline2\n");
  // Five characters over a file of twelve: without truncation the tail of the old text would
  // follow "short".
  EXPECT_TRUE(Core::WriteStringToFile("short", path));  // truncates
  EXPECT_EQ(Core::ReadFileToString(path).text, "short");
}

TEST_F(FileUtilsTest, FailuresAreReportedThroughTheResult) {
  auto r = Core::ReadFileToString((root / "missing.txt").string());
  EXPECT_FALSE(r.success);
  // The text is checked together with the flag, so a failed read leaves no partial contents for a
  // caller to use by mistake.
  EXPECT_TRUE(r.text.empty());
  EXPECT_FALSE(Core::ReadFileToString(root.string()).success);  // a folder is not a file
  // The parent folders do not exist and the write does not create them; it returns false.
  EXPECT_FALSE(Core::WriteStringToFile("x", (root / "no" / "such" / "dir.txt").string()));
}

// A path with the last component expected from it and that component's extension, which includes
// its dot.
struct NameCase {
  const char* path;
  const char* name;
  const char* extension;
};

class FileNameTest : public ::testing::TestWithParam<NameCase> {};

// Runs both overloads on the same input. On POSIX systems fs::path treats a backslash as an
// ordinary character, so the path overload cannot rely on filename() to split "a\b\c.vs" into the
// name "c.vs".
TEST_P(FileNameTest, SplitsOnBothSeparators) {
  const NameCase& c = GetParam();
  EXPECT_EQ(Core::GetFileNameString(std::string(c.path)), c.name) << c.path;
  EXPECT_EQ(Core::GetExtensionString(std::string(c.path)), c.extension) << c.path;
  EXPECT_EQ(Core::GetFileNameString(fs::path(c.path)), c.name) << c.path;
  EXPECT_EQ(Core::GetExtensionString(fs::path(c.path)), c.extension) << c.path;
}

// The extension starts at the last dot of the name alone: "model.tar.gz" gives ".gz", and the dot
// in "dir.d/file" does not count. A leading dot starts no extension, so ".hidden" has none, while
// "name." has the extension ".". A trailing separator leaves both parts empty.
INSTANTIATE_TEST_SUITE_P(Table, FileNameTest,
                         ::testing::Values(NameCase{"a\\b\\c.vs", "c.vs", ".vs"},
                                           NameCase{"a/b/c.vs", "c.vs", ".vs"},
                                           NameCase{"a/b/", "", ""},
                                           NameCase{"a\\b\\", "", ""},
                                           NameCase{".hidden", ".hidden", ""},
                                           NameCase{"dir/.hidden", ".hidden", ""},
                                           NameCase{"..", "..", ""},
                                           NameCase{".", ".", ""},
                                           NameCase{"file", "file", ""},
                                           NameCase{"dir.d\\file", "file", ""},
                                           NameCase{"dir.d/file", "file", ""},
                                           NameCase{"x/model.tar.gz", "model.tar.gz", ".gz"},
                                           NameCase{"x/Cube.png.meta", "Cube.png.meta", ".meta"},
                                           NameCase{"name.", "name.", "."},
                                           NameCase{"", "", ""}));

TEST(FileNameCheckTest, RefusesNamesThatLeaveTheirFolderOrCannotBeShown) {
  const std::string accepted[] = {"Level2", "My Level (final)", "12345678901234567890",
                                  "a.b", ".hidden", "Ünïcode名", "x~y-z_#"};
  for (const std::string& name : accepted) EXPECT_TRUE(Core::IsValidFileName(name)) << name;
  // The name with a zero byte is built with an explicit length of 5; from a plain literal the
  // string would end at "nul" and the zero byte would not be tested. Two dots are refused anywhere
  // in a name, as in "a..b", while the single dot of "a.b" is accepted.
  const std::string refused[] = {"",       "..",        "../x",    "..\\x", "a/b",
                                 "a\\b",   "/abs",      "x..",     "a..b",   "tab\there",
                                 "new\nline", std::string("nul\0x", 5), "del\x7f"};
  for (const std::string& name : refused) {
    std::string problem;
    // A refusal must also fill in the reason, which is a fresh string for each name so that an
    // earlier message cannot satisfy the check.
    EXPECT_FALSE(Core::IsValidFileName(name, &problem)) << name;
    EXPECT_FALSE(problem.empty()) << name;
  }
}

// Only regular files are read, and none larger than asked: a FIFO or a device would block or
// never end, and a huge file would be allocated whole.
TEST_F(FileUtilsTest, ReadsOnlyRegularFilesWithinTheLimit) {
  const fs::path fifo = root / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const fs::path zero = root / "zero";
  // The device is reached through a symbolic link, so the kind that counts is that of the link's
  // target, not of the link.
  fs::create_symlink("/dev/zero", zero);
  const fs::path big = root / "big";
  std::ofstream(big) << std::string(5000, 'x');
  struct Case {
    fs::path path;
    u64 limit;
    const char* problem;
  };
  // The first three are refused for their kind, well before the limit of 1048576 bytes matters.
  // The last is a regular file of 5000 bytes, one more than its limit; the read of the same file
  // with a limit of 5000 below succeeds, so the limit is inclusive.
  for (const Case& c : {Case{fifo, 1 << 20, "a FIFO"}, Case{zero, 1 << 20, "a character device"},
                        Case{root, 1 << 20, "a folder"}, Case{big, 4999, "more than the 4999"}}) {
    const Core::FileReadResult r = Core::ReadFileToString(c.path.string(), c.limit);
    EXPECT_FALSE(r.success) << c.path;
    // A path that exists but is refused must not look like a missing one, since callers can tell
    // the two apart by this flag.
    EXPECT_FALSE(r.missing) << c.path;
    EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
  }
  const Core::FileReadResult whole = Core::ReadFileToString(big.string(), 5000);
  EXPECT_TRUE(whole.success);
  EXPECT_EQ(whole.text.size(), 5000u);
  EXPECT_TRUE(Core::ReadFileToString((root / "missing").string()).missing);
}

// A name holding "\" would read as a path ("a\..\..\x" climbing out of its folder): the walks
// skip it.
TEST_F(FileUtilsTest, MoveNoReplaceNeverReplacesWhatIsThere) {
  const std::string a = (root / "a").string();
  const std::string b = (root / "b").string();
  const std::string c = (root / "sub" / "c").string();
  Touch(a);
  Touch(b);
  std::ofstream(b) << "b";
  std::string problem;
  EXPECT_FALSE(Core::MovePathNoReplace(a, b, &problem));
  EXPECT_NE(problem.find("exists already"), std::string::npos) << problem;
  EXPECT_TRUE(fs::exists(a));
  EXPECT_EQ(fs::file_size(b), 1u);
  // Until here "sub" exists only as part of the path c; the folder is made so that the move has
  // somewhere to go.
  fs::create_directories(root / "sub");
  EXPECT_TRUE(Core::MovePathNoReplace(a, c));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::exists(c));
  // The source has gone and the target exists, so both reasons to refuse apply; the message must
  // name the missing source.
  EXPECT_FALSE(Core::MovePathNoReplace(a, b, &problem)) << "nothing to move";
  EXPECT_NE(problem.find("does not exist"), std::string::npos) << problem;
  EXPECT_TRUE(Core::MovePathNoReplace((root / "sub").string(), (root / "moved").string())) << "folders move too";
  EXPECT_TRUE(fs::exists(root / "moved" / "c"));
}

TEST_F(FileUtilsTest, WalksSkipNamesHoldingABackslash) {
  // On POSIX systems the backslash is an ordinary character, so this makes one file directly in
  // Textures whose whole name is "a\..\..\..\Escape.tex", and no folder is climbed. The walk still
  // succeeds and lists the other file.
  Touch(root / "Textures" / "a\\..\\..\\..\\Escape.tex");
  Touch(root / "Textures" / "Wood.tex");
  std::vector<fs::path> seen;
  ASSERT_TRUE(Core::ForEachFileRecursive(root, [&](const fs::path& p) { seen.push_back(p); }));
  EXPECT_EQ(Names(seen), (std::vector<std::string>{"Textures/Wood.tex"}));
}

// Only the separators change: a path already written with forward slashes comes back as it was.
TEST(PathTest, NormalizePathTurnsBackslashesIntoSlashes) {
  EXPECT_EQ(Core::NormalizePath("Assets\\Scenes\\Playground.scene"), "Assets/Scenes/Playground.scene");
  EXPECT_EQ(Core::NormalizePath("Assets/Config/Config.ini"), "Assets/Config/Config.ini");
}

}  // namespace
