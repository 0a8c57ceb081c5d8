// Reading and saving the user's files: the outcome of a read for each kind of damage (and that
// special files never block), what reaches the taker, the notes of what was not taken, and the
// save's one backup of a file not read whole, its permissions, and its refusal to write over a
// file it cannot keep.
#include "core/UserFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/FileUtils.h"
#include "core/JsonArchive.h"
#include "tests/core/support/LogCapture.h"

namespace fs = std::filesystem;

namespace {

// A JSON kind with a small limit, so that "too large" is cheap to make.
constexpr Core::FileKind kSmallJson{"Test file", 64, true};
// The same limit of 64 with the last field false, used with the taker that reads a raw stream
// instead of a parsed document.
constexpr Core::FileKind kSmallBinary{"Test binary", 64, false};

class UserFileTest : public ::testing::Test {
protected:
  // The process id and the test name keep tests that run at the same time out of each other's
  // folder; remove_all clears what an earlier run may have left. The names of parameterised tests
  // contain a slash, so the path can be two levels deep and needs create_directories.
  void SetUp() override {
    root = fs::temp_directory_path() / ("quor_user_file_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
    path = (root / "File.ini").string();
  }
  void TearDown() override { fs::remove_all(root); }

  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // before the next step reads it.
  void Write(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
  std::string Read(const std::string& file) { return Core::ReadFileToString(file).text; }
  // Reads `path` as kSmallJson, taking its "a" member (when it is a number) into `a`.
  Core::UserFileRead ReadA(int& a, bool& taken) {
    taken = false;
    return Core::ReadUserFile(path, kSmallJson, [&](const rapidjson::Document& root) {
      // Set before "a" is looked up, so it tells that the taker was reached, even for a document
      // without "a". The parameter `root` is the document and hides the fixture's folder of the
      // same name.
      taken = true;
      const rapidjson::Value* v = Core::JsonArchive::FindMember(root, "a");
      // A missing or non-integer "a" leaves the caller's value alone, which is how a starting
      // value of -1 shows that nothing was taken.
      if (v != nullptr && v->IsInt()) a = v->GetInt();
    });
  }
  // The names in the folder, sorted.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename().string());
    // A directory iterator gives no particular order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root;
  std::string path;
};

enum class Make { Missing, Text, Fifo, DevZero, Folder };

// `text` is written for Make::Text; the other kinds leave it empty and create something else, or
// nothing, at the path.
struct ReadCase {
  const char* name;
  Make make;
  const char* text;
  Core::FileReadStatus status;
  int a;               // "a" after the read (starts at -1)
  std::size_t notes;   // what was noted as not taken
};

// Of a repeated key the first value counts: {"a": 7, "a": 8} gives 7. A key given three times in
// one object still makes one note. The truncated text yields nothing, although its "a" was
// complete before the cut. The padded text is 73 bytes, over the limit of 64.
const ReadCase kReadCases[] = {
    {"Missing", Make::Missing, "", Core::FileReadStatus::Missing, -1, 0},
    {"Whole", Make::Text, R"({"a": 7})", Core::FileReadStatus::ReadWhole, 7, 0},
    {"ByteOrderMark", Make::Text, "\xEF\xBB\xBF{\"a\": 7}", Core::FileReadStatus::ReadWhole, 7, 0},
    {"Truncated", Make::Text, R"({"a": 7, "b": )", Core::FileReadStatus::Unreadable, -1, 0},
    {"WrongKind", Make::Text, R"([{"a": 7}])", Core::FileReadStatus::Unreadable, -1, 0},
    {"DuplicateKey", Make::Text, R"({"a": 7, "a": 8})", Core::FileReadStatus::ReadInPart, 7, 1},
    {"NestedDuplicateKey", Make::Text, R"({"a": 7, "b": [{"c": 1, "c": 1, "c": 2}]})", Core::FileReadStatus::ReadInPart,
     7, 1},
    {"OverTheLimit", Make::Text, R"({"a": 7, "padding": "01234567890123456789012345678901234567890123456789"})",
     Core::FileReadStatus::Refused, -1, 0},
    {"Fifo", Make::Fifo, "", Core::FileReadStatus::Refused, -1, 0},
    {"LinkToDevZero", Make::DevZero, "", Core::FileReadStatus::Refused, -1, 0},
    {"Folder", Make::Folder, "", Core::FileReadStatus::Refused, -1, 0},
};

// Adds just the parameter interface, because TestWithParam would bring in ::testing::Test a second
// time beside UserFileTest.
class UserFileReadTest : public UserFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(UserFileReadTest, EachDamageHasItsOutcomeAndNeverBlocks) {
  const ReadCase& c = GetParam();
  switch (c.make) {
    case Make::Missing: break;
    case Make::Text: Write(path, c.text); break;
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here: a read
    // that did so would hang the test instead of failing it.
    case Make::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
    // The link leads to a device that never ends, so the read has to judge what the link points
    // at, not the link itself.
    case Make::DevZero: fs::create_symlink("/dev/zero", path); break;
    case Make::Folder: fs::create_directory(path); break;
  }
  // Starts after the file is made, so the lines it holds come from the read alone.
  Support::LogCapture log;
  int a = -1;
  bool taken = false;
  const Core::UserFileRead read = ReadA(a, taken);
  EXPECT_EQ(read.status, c.status);
  EXPECT_EQ(a, c.a);
  EXPECT_EQ(taken, read.Taken());
  EXPECT_EQ(read.notTaken.size(), c.notes);
  // Anything that was there but did not arrive whole must be kept by the next save; a missing file
  // has nothing to keep, a whole one nothing to lose.
  EXPECT_EQ(read.KeptOnSave(), c.status != Core::FileReadStatus::Missing && c.status != Core::FileReadStatus::ReadWhole);
  // Every outcome but a missing or whole file says so on "APP", naming the file.
  const std::vector<std::string> lines = log.Lines();
  const bool named = std::any_of(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(path) != std::string::npos; });
  EXPECT_EQ(named, read.KeptOnSave());
}

// GoogleTest allows letters, digits and underscores in these names, so a new row's `name` must
// have no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Table, UserFileReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserFileTest, WhatTheTakerCannotTakeIsNotedWithTheFile) {
  Write(path, R"({"Layer": ["Default"]})");
  Support::LogCapture log;
  const Core::UserFileRead read = Core::ReadUserFile(path, kSmallJson, [](const rapidjson::Document& root) {
    // "Layer" is one letter short of a known key, so it is noted. The call passes no path: the
    // note finds its file through the read in progress, which is over once ReadUserFile returns,
    // as the last check shows.
    Core::NoteUnknownKeys(root, {"Tags", "Layers"}, "the root object");
  });
  EXPECT_EQ(read.status, Core::FileReadStatus::ReadInPart);
  ASSERT_EQ(read.notTaken.size(), 1u);
  EXPECT_NE(read.notTaken[0].find("\"Layer\""), std::string::npos) << read.notTaken[0];
  EXPECT_EQ(log.Count("APP: Test file \"" + path + "\": " + read.notTaken[0]), 1);
  EXPECT_FALSE(Core::ReadingUserFile());
}

TEST_F(UserFileTest, StreamTakerSeesTheFileAndMaySeek) {
  Write(path, "0123456789");
  std::string seen;
  const Core::UserFileRead read = Core::ReadUserFile(path, kSmallBinary, [&](std::istream& in, u64 size) {
    EXPECT_EQ(size, 10u);
    in.seekg(0, std::ios::end);
    EXPECT_EQ(static_cast<u64>(in.tellg()), 10u);
    in.seekg(4);
    char buffer[16] = {};
    // Asks for 16 bytes where 6 are left, so the stream ends in a failed state and gcount gives
    // the 6. The read still counts as whole: the taker's return value decides, as the refused read
    // below shows with false.
    in.read(buffer, sizeof(buffer));
    seen.assign(buffer, static_cast<std::size_t>(in.gcount()));
    return true;
  });
  EXPECT_EQ(read.status, Core::FileReadStatus::ReadWhole);
  EXPECT_EQ(seen, "456789");
  const Core::UserFileRead refused =
      Core::ReadUserFile(path, kSmallBinary, [](std::istream&, u64) { return false; });
  EXPECT_EQ(refused.status, Core::FileReadStatus::Unreadable);
}

TEST_F(UserFileTest, FileReadWholeIsSavedInPlaceWithoutBackup) {
  Write(path, R"({"a": 1})");
  ::chmod(path.c_str(), 0640);
  int a = 0;
  bool taken = false;
  ASSERT_EQ(ReadA(a, taken).status, Core::FileReadStatus::ReadWhole);
  ASSERT_TRUE(Core::SaveUserFile(path, R"({"a": 2})", kSmallJson));
  EXPECT_EQ(Read(path), R"({"a": 2})");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"File.ini"})) << "no backup, no temporary left";
  struct stat status {};
  // The mask drops the file type bits and leaves the permissions, 0640 as set above.
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u) << "the permissions of the file it replaces";
}

TEST_F(UserFileTest, FileNotReadWholeIsKeptOnceByTheFirstSave) {
  const std::string original = R"({"a": 1, "a": 2})";
  Write(path, original);
  // Takes the first backup name, so the save must move on to ".bak2" and leave this one untouched.
  Write(path + ".bak", "an older backup");
  int a = 0;
  bool taken = false;
  ASSERT_EQ(ReadA(a, taken).status, Core::FileReadStatus::ReadInPart);
  // Begins after the read, so the note about the repeated key is not among the lines.
  Support::LogCapture log;
  ASSERT_TRUE(Core::SaveUserFile(path, R"({"a": 1})", kSmallJson));
  EXPECT_EQ(Read(path + ".bak2"), original) << "the first free backup name";
  EXPECT_EQ(Read(path + ".bak"), "an older backup");
  EXPECT_EQ(log.Count("APP: Test file \"" + path + "\" was not read whole when it was loaded; it is kept as \"" +
                      path + ".bak2\""),
            1);
  // The file now at the path is the one the first save wrote, whole, so this save makes no
  // ".bak3".
  ASSERT_TRUE(Core::SaveUserFile(path, R"({"a": 3})", kSmallJson));
  EXPECT_EQ(Read(path), R"({"a": 3})");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"File.ini", "File.ini.bak", "File.ini.bak2"})) << "kept once";
}

TEST_F(UserFileTest, SpecialFileReadInPlaceOfAFileIsKeptAsItIs) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  int a = 0;
  bool taken = false;
  ASSERT_EQ(ReadA(a, taken).status, Core::FileReadStatus::Refused);
  ASSERT_TRUE(Core::SaveUserFile(path, R"({"a": 1})", kSmallJson));
  struct stat status {};
  // lstat looks at the entry itself without opening it. A FIFO holds no contents to copy, so the
  // backup has to be the FIFO itself under its new name.
  ASSERT_EQ(::lstat((path + ".bak").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_EQ(Read(path), R"({"a": 1})");
}

TEST_F(UserFileTest, FileThatCannotBeKeptIsNotSavedOver) {
  const std::string original = "not JSON";
  Write(path, original);
  // Fills every backup name: n = 1 gives ".bak" without a number, n = 2 gives ".bak2", and so on
  // up to kBackupNames.
  for (int n = 1; n <= Core::kBackupNames; ++n) Write(path + ".bak" + (n == 1 ? "" : std::to_string(n)), "taken");
  int a = 0;
  bool taken = false;
  ASSERT_EQ(ReadA(a, taken).status, Core::FileReadStatus::Unreadable);
  EXPECT_TRUE(Core::FreeBackupName(path).empty());
  Support::LogCapture log;
  EXPECT_FALSE(Core::SaveUserFile(path, R"({"a": 1})", kSmallJson));
  // With no free name the save gives up before touching the file: the user's only copy outranks
  // the new text.
  EXPECT_EQ(Read(path), original);
  EXPECT_EQ(log.Count("APP: Test file \"" + path + "\" was not read whole and no backup name is free (\"" + path +
                      ".bak\" to \".bak99\" are taken); it is not saved over"),
            1);
}

TEST_F(UserFileTest, FileReplacedSinceItWasReadIsNotTakenForIt) {
  Write(path, "not JSON");
  int a = 0;
  bool taken = false;
  ASSERT_EQ(ReadA(a, taken).status, Core::FileReadStatus::Unreadable);
  // The new file has the same path, so the path alone cannot tell that the damaged file is gone. A
  // backup here would keep a file that this program never failed to read.
  fs::remove(path);
  Write(path, R"({"a": 5})");  // someone else's new file, never read here
  ASSERT_TRUE(Core::SaveUserFile(path, R"({"a": 1})", kSmallJson));
  EXPECT_FALSE(fs::exists(path + ".bak"));
}

TEST_F(UserFileTest, SaveUnlessSameLeavesAFileThatHoldsTheText) {
  Write(path, R"({"a": 1})");
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ASSERT_TRUE(Core::SaveUserFile(path, R"({"a": 1})", kSmallJson, Core::SaveMode::UnlessSame));
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // A save that replaces the file gives the path another inode, so an equal number shows that the
  // file was left in place.
  EXPECT_EQ(before.st_ino, after.st_ino) << "not replaced";
  ASSERT_TRUE(Core::SaveUserFile(path, R"({"a": 2})", kSmallJson, Core::SaveMode::UnlessSame));
  EXPECT_EQ(Read(path), R"({"a": 2})");
}

TEST_F(UserFileTest, SaveCreateNewWritesOnlyWhereNothingIs) {
  ASSERT_TRUE(Core::SaveUserFile(path, R"({"a": 1})", kSmallJson, Core::SaveMode::CreateNew));
  EXPECT_EQ(Read(path), R"({"a": 1})");
  EXPECT_FALSE(Core::SaveUserFile(path, R"({"a": 2})", kSmallJson, Core::SaveMode::CreateNew));
  EXPECT_EQ(Read(path), R"({"a": 1})") << "an existing file is never replaced";
  const std::string dangling = (root / "dangling.json").string();
  // A link to nothing looks absent to a check that follows links, but the name is taken all the
  // same. CreateNew must refuse it and must not create the target.
  fs::create_symlink(root / "nowhere", dangling);
  EXPECT_FALSE(Core::SaveUserFile(dangling, R"({"a": 3})", kSmallJson, Core::SaveMode::CreateNew));
  EXPECT_FALSE(fs::exists(root / "nowhere")) << "nor written through a link";
  std::size_t leftovers = 0;
  for (const auto& e : fs::directory_iterator(root)) leftovers += e.path().string().find(".tmp") != std::string::npos;
  EXPECT_EQ(leftovers, 0u);
}

// A link in place of a file is replaced, never written through: nothing lands outside the folder.
TEST_F(UserFileTest, SaveOverALinkReplacesTheLinkNotItsTarget) {
  const fs::path outside = root / "outside";
  fs::create_directory(outside);
  Write((outside / "target").string(), "the target");
  fs::create_directory(root / "project");
  const std::string link = (root / "project" / "File.ini").string();
  fs::create_symlink(outside / "target", link);
  ASSERT_TRUE(Core::SaveUserFile(link, R"({"a": 1})", kSmallJson));
  // The target's text is checked first, then that the name now holds a plain file in place of the
  // link.
  EXPECT_EQ(Read((outside / "target").string()), "the target");
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(Read(link), R"({"a": 1})");
}

TEST_F(UserFileTest, FailedSaveKeepsWhatWasThere) {
  Write(path, R"({"a": 1})");
  // The folders on the way do not exist; the list of entries below shows that the save did not
  // create them.
  EXPECT_FALSE(Core::SaveUserFile((root / "no" / "such" / "File.ini").string(), "{}", kSmallJson));
  fs::create_directory(root / "Folder.ini");
  // Here the folder exists but the name belongs to a directory, which a file cannot replace; the
  // directory must survive and nothing temporary may remain beside it.
  EXPECT_FALSE(Core::SaveUserFile((root / "Folder.ini").string(), "{}", kSmallJson));
  EXPECT_TRUE(fs::is_directory(root / "Folder.ini"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"File.ini", "Folder.ini"})) << "no temporary left";
}

}  // namespace
