// The JSON archive: the exact text of the reflection walk, the round trip, the no-serialise
// metadata, partial objects and container refills, the bad-input table (nothing crashes, the
// target stays as the rules say), non-finite numbers, and saves and loads through files.
#include "core/JsonArchive.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Math.h"
#include "core/UserFile.h"
#include "tests/core/support/ArchiveFixtures.h"

namespace fs = std::filesystem;
using ArchiveTest::Fixture;

namespace {

// Collects what "APP" logs while it lives, in place of its console output.
class LogCapture {
public:
  // The logger's sinks and level are copied in the initialiser list, before the body replaces
  // them; the destructor needs those copies. The level is lowered to trace so that the logger does
  // not filter messages out before they reach the buffer.
  LogCapture() : m_Sinks(Core::Log::App()->sinks()), m_Level(Core::Log::App()->level()) {
    Core::Log::App()->sinks() = {m_Sink};
    Core::Log::App()->set_level(spdlog::level::trace);
  }
  // The logger is shared by the whole process, so without this step the tests that follow would go
  // on logging into this object's buffer.
  ~LogCapture() {
    Core::Log::App()->sinks() = m_Sinks;
    Core::Log::App()->set_level(m_Level);
  }
  // Joins the lines as they were formatted, oldest first. The buffer keeps the last 256 messages,
  // so in a longer run the earliest ones are no longer found here.
  std::string Text() const {
    std::string all;
    for (const auto& line : m_Sink->last_formatted()) all += line;
    return all;
  }

private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_Sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
  std::vector<spdlog::sink_ptr> m_Sinks;  // the logger's own sinks, put back at the end
  spdlog::level::level_enum m_Level = spdlog::level::off;
};

class JsonArchiveTest : public ::testing::Test {
protected:
  // Runs once for each suite, before its first test: the archive finds members through reflection,
  // so the fixture types have to be registered before anything is written or read.
  static void SetUpTestSuite() { ArchiveTest::RegisterArchiveFixtures(); }

  // The object form of `f` as text.
  static std::string Write(const Fixture& f) {
    Core::JsonArchive archive;
    archive.WriteObject(f);
    return archive.GetString();
  }
  // Reads `text` into `f`; false when it did not parse or its root is not an object.
  static bool Read(const std::string& text, Fixture& f) {
    // A parse failure returns before the target is touched. ReadObject is static and works on any
    // JSON value, so the archive serves only to parse the text and to own the document while it is
    // read.
    Core::JsonArchive archive;
    if (!archive.LoadFromString(text)) return false;
    return Core::JsonArchive::ReadObject(archive.GetDocument(), f);
  }
};

// The sample written by hand: four-space indentation, "2.0" for a whole float, the float 0.1
// widened, the enumerator's name, {"Key", "Value"} map entries, "[]" for empty containers, GUIDs
// as objects, a signed byte as its character, and no "secret".
const char* const kSampleText = R"({
    "Is Active": true,
    "small": 200,
    "count": -42,
    "big": 9223372036854775813,
    "ratio": 0.5,
    "shape": "BILLBOARD",
    "label": "say \"hi\"",
    "weights": [
        2.0,
        0.10000000149011612
    ],
    "none": [],
    "parts": [
        {
            "name": "wheel",
            "count": 4
        }
    ],
    "scores": [
        {
            "Key": "a",
            "Value": 1
        },
        {
            "Key": "b",
            "Value": -2
        }
    ],
    "names": [
        "x",
        "y"
    ],
    "grid": [
        [
            1,
            2
        ],
        [],
        [
            3
        ]
    ],
    "id": {
        "num": 1234
    },
    "point": {
        "x": 1.0,
        "y": 0.25,
        "z": -3.0
    },
    "m": [
        1.0,
        2.0,
        3.0,
        4.0
    ],
    "letter": "Q",
    "precise": 0.1,
    "links": [
        {
            "Key": "home",
            "Value": {
                "num": 5
            }
        }
    ],
    "shared": {
        "x": 7.0,
        "y": 8.0,
        "z": 9.0
    }
})";

// Compares the complete text, so a change to the member order, the indentation or the number
// format fails here even where reading would still work.
TEST_F(JsonArchiveTest, WritesTheExactText) { EXPECT_EQ(Write(ArchiveTest::MakeSample()), kSampleText); }

TEST_F(JsonArchiveTest, RoundTripRestoresEveryWrittenMember) {
  const Fixture sample = ArchiveTest::MakeSample();
  Fixture read;
  ASSERT_TRUE(Read(Write(sample), read));
  Fixture expected = sample;
  // The member is left out of the text, so the object read back keeps the value it was constructed
  // with, not the sample's.
  expected.secret = Fixture().secret;  // never written
  EXPECT_EQ(read, expected);
  ASSERT_NE(read.shared, nullptr);  // an empty shared pointer gets a new object
  // The objects compare equal above although the pointers differ here: the shared value is written
  // out in full and read into an object of its own.
  EXPECT_NE(read.shared, sample.shared);
}

TEST_F(JsonArchiveTest, NoSerializeMemberIsNeitherWrittenNorRead) {
  Fixture f;
  f.secret = 7;
  EXPECT_EQ(Write(f).find("secret"), std::string::npos);
  // The key is present in the text with another value, so 7 shows that reading skips the member
  // too; "count" beside it is read as usual.
  ASSERT_TRUE(Read(R"({"secret": 99, "count": 3})", f));
  EXPECT_EQ(f.secret, 7);
  EXPECT_EQ(f.count, 3);
}

TEST_F(JsonArchiveTest, AbsentMembersKeepTheirValues) {
  const Fixture sample = ArchiveTest::MakeSample();
  Fixture f = sample;
  // A nested object is read into the one in place, so "point" given with x alone changes x and
  // nothing else.
  ASSERT_TRUE(Read(R"({"count": 3, "point": {"x": 5.0}})", f));
  Fixture expected = sample;
  expected.count = 3;
  expected.point.x = 5.0f;  // y and z stay
  EXPECT_EQ(f, expected);
}

TEST_F(JsonArchiveTest, ContainersAreRefilledNotMerged) {
  Fixture f = ArchiveTest::MakeSample();
  ASSERT_TRUE(Read(R"({"scores": [{"Key": "z", "Value": 9}], "names": ["n"], "weights": [],
                       "parts": [{"count": 1}, {"name": "b"}]})", f));
  // The sample's "a" and "b" are gone, as are its names "x" and "y": maps and sets are emptied
  // before they are filled, and an empty array empties a vector.
  EXPECT_EQ(f.scores, (std::map<std::string, i32>{{"z", 9}}));
  EXPECT_EQ(f.names, (std::set<std::string>{"n"}));
  EXPECT_TRUE(f.weights.empty());
  // The first element is read into the one in place (its name stays), the second is new.
  EXPECT_EQ(f.parts, (std::vector<ArchiveTest::Part>{{"wheel", 1}, {"b", 0}}));
}

TEST_F(JsonArchiveTest, SignedBytesRoundTripAsOneCharacter) {
  // The values are awkward as text: zero could end a C string early, -5 lies outside ASCII, and
  // the quote has to be escaped inside a JSON string.
  for (const i8 value : {i8{'Q'}, i8{0}, i8{-5}, i8{'"'}}) {
    Fixture f;
    f.letter = value;
    Fixture read;
    // Starts from 1, which is none of the tested values, so a read that did nothing would be
    // noticed.
    read.letter = 1;
    ASSERT_TRUE(Read(Write(f), read)) << int(value);
    EXPECT_EQ(read.letter, value);
  }
}

TEST_F(JsonArchiveTest, NumbersConvertToThePropertyType) {
  // One text for each row, with the value expected in each of the three members.
  struct Case {
    const char* text;
    float ratio;
    double precise;
    u64 big;
  };
  // Whole numbers must be accepted for float and double members. 18446744073709551615 is the
  // largest u64, which a detour through double would round, and 4294967296 is one more than 32
  // bits can hold. The second row takes the largest finite float and a double that needs all its
  // digits.
  const Case cases[] = {
      {R"({"ratio": 3, "precise": 2, "big": 18446744073709551615})", 3.0f, 2.0, 18446744073709551615ull},
      {R"({"ratio": 3.4028234663852886e38, "precise": 0.30000000000000004, "big": 0})", 3.4028234663852886e38f,
       0.30000000000000004, 0},
      {R"({"ratio": -0.125, "precise": 1e300, "big": 4294967296})", -0.125f, 1e300, 4294967296ull},
  };
  for (const Case& c : cases) {
    Fixture f;
    ASSERT_TRUE(Read(c.text, f)) << c.text;
    EXPECT_EQ(f.ratio, c.ratio) << c.text;
    EXPECT_EQ(f.precise, c.precise) << c.text;
    EXPECT_EQ(f.big, c.big) << c.text;
  }
}

TEST_F(JsonArchiveTest, SetterPropertiesSeeEveryValueRead) {
  ArchiveTest::Watched w;
  Core::JsonArchive archive;
  ASSERT_TRUE(archive.LoadFromString(R"({"value": 2.5})"));
  ASSERT_TRUE(Core::JsonArchive::ReadObject(archive.GetDocument(), w));
  EXPECT_EQ(w.value, 2.5f);
  // One value in the text must give exactly one call of the setter; writing the member directly
  // would leave the count at 0.
  EXPECT_EQ(w.sets, 1);
}

TEST_F(JsonArchiveTest, InstanceFormIsKeyedByTheTypeName) {
  Core::JsonArchive archive;
  auto& w = archive.GetWriter();
  // The keyed helpers and WriteInstance each add a member to the object that is currently open, so
  // the caller opens it first and closes it afterwards. The values sit at the edges of their
  // types: the largest u64, a negative int and an unsigned number above the signed range.
  w.StartObject();
  archive.WriteUint64("EntityGUID", 18446744073709551615ull);
  archive.WriteInt("Layer", -1);
  archive.WriteUint("Count", 4000000000u);
  ArchiveTest::Part part{"door", 2};
  archive.WriteInstance(part);
  w.EndObject();
  EXPECT_EQ(archive.GetString(), R"({
    "EntityGUID": 18446744073709551615,
    "Layer": -1,
    "Count": 4000000000,
    "ArchivePart": {
        "name": "door",
        "count": 2
    }
})");
  Core::JsonArchive reader;
  ASSERT_TRUE(reader.LoadFromString(archive.GetString()));
  ArchiveTest::Part read;
  EXPECT_TRUE(Core::JsonArchive::ReadInstance(reader.GetDocument(), read));
  EXPECT_EQ(read, part);
  Fixture untouched = ArchiveTest::MakeSample();
  // The lookup goes by the name of the target's type. The document holds "ArchivePart" only, so a
  // Fixture finds nothing: the call returns false and the object stays as it was.
  EXPECT_FALSE(Core::JsonArchive::ReadInstance(reader.GetDocument(), untouched));  // no "ArchiveFixture"
  EXPECT_EQ(untouched, ArchiveTest::MakeSample());
}

TEST_F(JsonArchiveTest, UnnamedEnumeratorAndEmptySharedPointerHaveTheirOwnForms) {
  Fixture f;
  // No enumerator has the value 9, so there is no name to write and the number itself appears,
  // without quotes.
  f.shape = static_cast<ArchiveTest::Shape>(9);
  const std::string text = Write(f);
  EXPECT_NE(text.find("\"shape\": 9,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"shared\": null\n"), std::string::npos) << text;
  // Reading into the sample, whose pointer is set, shows that the null in the text does not clear
  // it.
  Fixture read = ArchiveTest::MakeSample();
  ASSERT_TRUE(Read(text, read));
  EXPECT_NE(read.shared, nullptr);  // null reads as nothing
}

TEST_F(JsonArchiveTest, MathTypesKeepTheirShapes) {
  // A matrix's fixed "m" takes only its sixteen elements from a longer array.
  std::string longer = R"({"m": [)";
  // Builds the numbers 0 to 39, the last one closing the array and the object. The matrix takes 0
  // to 15; going on past the sixteenth would write beyond its fixed array.
  for (int i = 0; i < 40; ++i) longer += std::to_string(i) + (i < 39 ? ", " : "]}");
  Core::JsonArchive archive;
  ASSERT_TRUE(archive.LoadFromString(longer));
  Core::Math::Mat4x4 matrix;
  ASSERT_TRUE(Core::JsonArchive::ReadObject(archive.GetDocument(), matrix));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(matrix.m[i], static_cast<float>(i));

  // A vector without "z" keeps its z.
  ASSERT_TRUE(archive.LoadFromString(R"({"x": 4.0, "y": 5.0})"));
  Core::Math::Vec3 v(1.0f, 2.0f, 3.0f);
  ASSERT_TRUE(Core::JsonArchive::ReadObject(archive.GetDocument(), v));
  // x and y come from the text, and 3 is the value the vector was constructed with.
  EXPECT_EQ(v, Core::Math::Vec3(4.0f, 5.0f, 3.0f));

  Core::JsonArchive writer;
  const Color4 colour(0.5f, 0.0f, 1.0f, 0.25f);
  writer.WriteObject(colour);
  // Whole values keep a decimal point, so 1 is written as "1.0", and the members come out in the
  // order r, g, b, a.
  EXPECT_EQ(writer.GetString(), "{\n    \"r\": 0.5,\n    \"g\": 0.0,\n    \"b\": 1.0,\n    \"a\": 0.25\n}");
}

// --- Bad input ----------------------------------------------------------------------------

struct BadInput {
  // Also becomes part of the test's name, once the characters that are not letters or digits have
  // been replaced.
  const char* name;
  std::string text;
  bool parses;                      // LoadFromString succeeds
  // Edits a copy of the sample into the expected result, so a row states only the differences. A
  // null pointer means that the sample must come through unchanged.
  void (*expect)(Fixture& f);       // what reading changes in the sample (null: nothing)
};

// Each level adds one object and one array around the rest: Nested(1) is {"children": [{}]}. The
// pieces are added in two loops, without recursion, so a depth of 100000 does not strain the stack
// here.
std::string Nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += R"({"children": [)";
  s += "{}";
  for (int i = 0; i < depth; ++i) s += "]}";
  return s;
}

// Parsing and reading are judged apart. Text that is not valid JSON fails to parse; valid JSON
// with the wrong shape parses and is then ignored part by part. The 100000 nested arrays have to
// parse as well, a depth at which a parser that calls itself for each level could run out of
// stack.
const BadInput kBadInputs[] = {
    {"truncated", R"({"count": 3, "label": )", false, nullptr},
    {"not JSON", "count = 3", false, nullptr},
    {"empty", "", false, nullptr},
    {"trailing garbage", R"({"count": 3} x)", false, nullptr},
    {"NaN literal", R"({"ratio": NaN})", false, nullptr},
    {"root is an array", "[1, 2]", true, nullptr},
    {"root is a number", "5", true, nullptr},
    {"root is a string", "\"count\"", true, nullptr},
    {"deeply nested arrays", std::string(100000, '[') + std::string(100000, ']'), true, nullptr},
    {"wrong kinds everywhere",
     R"({"Is Active": {"x": 1}, "count": "many", "small": 300, "big": -1, "ratio": [1],
         "weights": {"a": 1}, "parts": 5, "names": 7, "scores": "x", "id": "abc", "point": [1, 2],
         "shape": "NOPE", "letter": [1], "label": {}, "m": "x", "precise": {}, "links": 3,
         "shared": 4, "secret": {}})",
     true, nullptr},
    {"nulls", R"({"count": null, "point": null, "weights": null, "scores": null})", true, nullptr},
    {"object members of the wrong kind", R"({"point": {"x": "left", "y": [], "z": {}}, "id": {"num": -3}})", true,
     nullptr},
    {"over-long fixed array", R"({"m": [9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]})", true,
     [](Fixture& f) {
       // The text gives twenty numbers but "m" holds four, so the first four are taken and the
       // rest are dropped.
       f.m[0] = 9.0f;
       f.m[1] = 8.0f;
       f.m[2] = 7.0f;
       f.m[3] = 6.0f;
     }},
    {"short fixed array", R"({"m": [9]})", true, [](Fixture& f) { f.m[0] = 9.0f; }},
    {"bad map and set entries",
     R"({"scores": [1, {"Key": "a"}, {"Value": 2}, {"Key": "b", "Value": "x"}, {"Key": {}, "Value": 1},
                    {"Key": "c", "Value": 3}],
         "names": ["q", null, {"a": 1}, [], "r"],
         "links": [{"Key": "k", "Value": 5}, {"Key": "g", "Value": {"num": 6}}]})",
     true,
     [](Fixture& f) {
       // Of the six entries only the last has a usable key and a usable value. The others are a
       // bare number, an entry without a value, one without a key, one whose value is a string and
       // one whose key is an object. The sample's own "a" and "b" go because the map is emptied
       // first.
       f.scores = {{"c", 3}};
       // Null, an object and an array cannot become strings, so they are left out and no empty
       // name takes their place.
       f.names = {"q", "r"};
       f.links = {{"g", Core::GUID(6)}};
     }},
    {"bad sequence elements", R"({"grid": [5, [1, "two", 3]], "parts": [7, {"count": "x"}], "weights": [1, "x", {}]})",
     true,
     [](Fixture& f) {
       f.grid = {{1, 2}, {1, 0, 3}};  // resized to two; element 0 kept, "two" left at its new default
       // The 7 leaves the wheel in place as it was, while the second element is new and its count
       // cannot be read, so it keeps the defaults.
       f.parts = {{"wheel", 4}, {"", 0}};
       // The sample starts with 2.0 and 0.1. The first is replaced by 1, the second stays because
       // "x" is no number, and the third is new and stays 0.
       f.weights = {1.0f, 0.1f, 0.0f};
     }},
};

// JsonArchiveTest already brings the ordinary test base class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class JsonArchiveBadInputTest : public JsonArchiveTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(JsonArchiveBadInputTest, NeverCrashesAndChangesOnlyWhatIsReadable) {
  const BadInput& input = GetParam();
  Core::JsonArchive archive;
  EXPECT_EQ(archive.LoadFromString(input.text), input.parses);
  EXPECT_EQ(archive.HasDocument(), input.parses);
  if (!input.parses) {
    // After a failed parse the document is still there to ask for, but it is null, which lets the
    // read below run on it without a special case.
    EXPECT_TRUE(archive.GetDocument().IsNull());
  }

  Fixture f = ArchiveTest::MakeSample();
  // The return value is left unchecked because it differs between rows: a root that is not an
  // object gives false, while an object with unusable members can give true. What counts is the
  // state of the target.
  Core::JsonArchive::ReadObject(archive.GetDocument(), f);
  Fixture expected = ArchiveTest::MakeSample();
  if (input.expect != nullptr) input.expect(expected);
  EXPECT_EQ(f, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, JsonArchiveBadInputTest, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& info) {
                           std::string name;
                           // GoogleTest accepts only letters, digits and underscores in such
                           // names: "not JSON" becomes "not_JSON". The names must stay different
                           // from each other after the replacement.
                           for (const char c : std::string(info.param.name)) name += std::isalnum(c) ? c : '_';
                           return name;
                         });

TEST_F(JsonArchiveTest, RootThatIsNotAnObjectReadsNothing) {
  Core::JsonArchive archive;
  ASSERT_TRUE(archive.LoadFromString("[1]"));
  Fixture f;
  EXPECT_FALSE(Core::JsonArchive::ReadObject(archive.GetDocument(), f));
  // The temporary archive lives until the end of the full expression, so its document can still be
  // read during the call.
  EXPECT_FALSE(Core::JsonArchive::ReadObject(Core::JsonArchive().GetDocument(), f));  // never loaded
}

TEST_F(JsonArchiveTest, NestingBeyondTheLimitIsCutOffNotFollowed) {
  Core::JsonArchive archive;
  ASSERT_TRUE(archive.LoadFromString(Nested(10)));
  ArchiveTest::TreeNode shallow;
  // Ten levels lie within the limit and must be read completely, so the cut-off does not disturb
  // ordinary nesting.
  EXPECT_TRUE(Core::JsonArchive::ReadObject(archive.GetDocument(), shallow));
  EXPECT_EQ(shallow.Depth(), 10);

  // Each level of nodes is an object and an array: the walk stops near half the limit.
  ASSERT_TRUE(archive.LoadFromString(Nested(100000)));
  ArchiveTest::TreeNode deep;
  // Reaching the limit is not a failure: the call returns true and the levels above the cut are
  // kept. The bounds allow one level either way; with a limit of 64, for instance, 31 to 33 nodes
  // would pass.
  EXPECT_TRUE(Core::JsonArchive::ReadObject(archive.GetDocument(), deep));
  EXPECT_GE(deep.Depth(), Core::JsonArchive::kMaxDepth / 2 - 1);
  EXPECT_LE(deep.Depth(), Core::JsonArchive::kMaxDepth / 2 + 1);
}

TEST_F(JsonArchiveTest, CycleOfSharedPointersIsCutOffWhenWriting) {
  auto chain = std::make_shared<ArchiveTest::Chain>();
  // The object now owns itself. Writing it would go on for ever without a depth limit, which
  // closes the text with null where it stops.
  chain->next = chain;
  Core::JsonArchive archive;
  archive.WriteObject(*chain);
  // Breaks the cycle again: otherwise the object would hold its own last reference and never be
  // freed.
  chain->next.reset();
  // Each object that was opened must also have been closed when the walk stopped, otherwise the
  // text could not be parsed below.
  EXPECT_TRUE(archive.GetWriter().IsComplete());
  Core::JsonArchive reader;
  EXPECT_TRUE(reader.LoadFromString(archive.GetString()));  // valid JSON, ending in null
  EXPECT_NE(archive.GetString().find("\"next\": null"), std::string::npos);
}

TEST_F(JsonArchiveTest, NonFiniteFloatsAreWrittenAsZero) {
  // Takes the warnings away from the console and makes them available to the check further down.
  LogCapture log;
  Fixture f = ArchiveTest::MakeSample();
  // JSON has no form for NaN or infinity. The values are placed in a direct member, a nested
  // object, a vector element and a double, since each reaches the writer on its own path.
  f.ratio = std::numeric_limits<float>::quiet_NaN();
  f.point.x = std::numeric_limits<float>::infinity();
  f.weights = {-std::numeric_limits<float>::infinity(), 1.0f};
  f.precise = std::numeric_limits<double>::quiet_NaN();
  const std::string text = Write(f);
  EXPECT_NE(text.find("\"ratio\": 0.0,"), std::string::npos);
  EXPECT_NE(text.find("\"precise\": 0.0,"), std::string::npos);
  EXPECT_NE(log.Text().find("\"ratio\" is not a finite number"), std::string::npos);

  // Starts from the sample, whose ratio is 0.5 and whose point has x at 1, so the zeros below must
  // have come from the text and not from defaults.
  Fixture read = ArchiveTest::MakeSample();
  ASSERT_TRUE(Read(text, read));  // the text is valid JSON
  EXPECT_EQ(read.ratio, 0.0f);
  EXPECT_EQ(read.point.x, 0.0f);
  EXPECT_EQ(read.weights, (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(read.precise, 0.0);
  EXPECT_EQ(read.label, f.label);  // the members after them are intact

  // Written directly through the writer as well.
  Core::JsonArchive archive;
  archive.GetWriter().StartArray();
  // No object walk is involved here, so the replacement by 0.0 has to happen in the writer itself.
  archive.GetWriter().Double(std::numeric_limits<double>::infinity());
  archive.GetWriter().EndArray();
  EXPECT_EQ(archive.GetString(), "[\n    0.0\n]");
}

// --- Files -------------------------------------------------------------------------------

class JsonArchiveFileTest : public JsonArchiveTest {
protected:
  // Makes an empty folder for each test, named after the process and the test, so that programs
  // running at the same time do not meet. The registration of the types is inherited from the base
  // class.
  void SetUp() override {
    root = fs::temp_directory_path() / ("quor_json_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  // Names of the entries of the test folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    // Directory iteration has no fixed order, so the names are sorted below before they are
    // compared with a literal list.
    for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Path(const char* name) const { return (root / name).string(); }
  fs::path root;
};

// Read through Core::ReadUserFile, every part of a file the walk cannot take is noted, so the
// file counts as not read whole; what it takes whole (nulls included) is not.
TEST_F(JsonArchiveFileTest, EveryPartTheWalkCannotTakeIsNoted) {
  struct Case {
    const char* text;
    // The number of parts expected to be noted as not taken; 0 also means that the file counts as
    // read whole.
    std::size_t notes;
  };
  // The first two rows differ only in their last member: "count2" is unknown and is noted even
  // though its value is null, while a null for the known member "precise" is not noted. In the row
  // with two scores, the entry without a value gives the single note.
  const Case cases[] = {
      {R"({"count": 3, "label": "x", "point": {"x": 1.0}, "shape": "MESH", "count2": null})", 1},
      {R"({"count": 3, "label": "x", "point": {"x": 1.0}, "shape": "MESH", "precise": null})", 0},
      {R"({"cuont": 3})", 1},                            // a misspelt key
      {R"({"secret": 5})", 1},                           // a key the archive never reads
      {R"({"small": 300, "big": -1})", 2},                // out of range
      {R"({"shape": "NOPE"})", 1},                       // an unknown enumerator
      {R"({"count": "many", "flag": 1})", 2},            // wrong kinds
      {R"({"point": {"x": 1.0, "w": 2.0}})", 1},         // an unknown key of a nested object
      {R"({"scores": [{"Key": "a"}, {"Key": "b", "Value": 2}]})", 1},
      {R"({"count": 1, "count": 2})", 1},                // a duplicate key
  };
  const std::string path = Path("fixture.json");
  for (const Case& c : cases) {
    ASSERT_TRUE(Core::WriteStringToFile(c.text, path));
    Fixture f;
    // ReadUserFile hands the parsed root to the callback, which runs the walk. The walk's own
    // return value is dropped: the notes gathered during the call are what decides the status.
    const Core::UserFileRead read = Core::ReadUserFile(
        path, Core::FileKinds::Json, [&](const rapidjson::Document& root) { Core::JsonArchive::ReadObject(root, f); });
    EXPECT_EQ(read.notTaken.size(), c.notes) << c.text;
    EXPECT_EQ(read.status, c.notes == 0 ? Core::FileReadStatus::ReadWhole : Core::FileReadStatus::ReadInPart);
  }
}

TEST_F(JsonArchiveFileTest, SaveReplacesTheFileAndLeavesNoTemporary) {
  const std::string path = Path("data.json");
  ASSERT_TRUE(Core::WriteStringToFile("old contents that are longer than the new ones", path));
  const Fixture sample = ArchiveTest::MakeSample();
  Core::JsonArchive archive;
  archive.WriteObject(sample);
  ASSERT_TRUE(archive.SaveToFile(path));
  EXPECT_EQ(Core::ReadFileToString(path).text, kSampleText);
  // A temporary file left beside the result would show up as a second entry.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"data.json"}));

  Core::JsonArchive reader;
  ASSERT_TRUE(reader.LoadFromFile(path));
  Fixture read;
  ASSERT_TRUE(Core::JsonArchive::ReadObject(reader.GetDocument(), read));
  EXPECT_EQ(read.label, "say \"hi\"");
}

TEST_F(JsonArchiveFileTest, FailedSaveIsReportedAndKeepsWhatWasThere) {
  LogCapture log;
  const Fixture sample = ArchiveTest::MakeSample();
  Core::JsonArchive archive;
  archive.WriteObject(sample);
  // A folder where the file should go: the rename fails, the folder and its file stay.
  fs::create_directories(root / "taken");
  ASSERT_TRUE(Core::WriteStringToFile("keep", Path("taken/inside.txt")));
  EXPECT_FALSE(archive.SaveToFile(Path("taken")));
  EXPECT_EQ(Core::ReadFileToString(Path("taken/inside.txt")).text, "keep");
  // A folder that does not exist.
  EXPECT_FALSE(archive.SaveToFile(Path("missing/data.json")));
  // Neither failed save has left a temporary file behind, and the missing folder has not been
  // created.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"taken"}));
  EXPECT_NE(log.Text().find("Cannot save JSON file \"" + Path("taken") + "\""), std::string::npos);

  // An unfinished text is not saved over a good file.
  ASSERT_TRUE(Core::WriteStringToFile("{}", Path("good.json")));
  // The object is opened and never closed, so the text stops in the middle. Saving must refuse
  // before it touches the file, because "{}" is still expected there afterwards.
  Core::JsonArchive unfinished;
  unfinished.GetWriter().StartObject();
  EXPECT_FALSE(unfinished.SaveToFile(Path("good.json")));
  EXPECT_FALSE(Core::JsonArchive().SaveToFile(Path("good.json")));  // nothing written at all
  EXPECT_EQ(Core::ReadFileToString(Path("good.json")).text, "{}");
}

TEST_F(JsonArchiveFileTest, MissingFileIsSilentAndReadsNothing) {
  LogCapture log;
  Core::JsonArchive archive;
  EXPECT_FALSE(archive.LoadFromFile(Path("absent.json")));
  EXPECT_FALSE(archive.HasDocument());
  EXPECT_TRUE(archive.GetDocument().IsNull());
  // An absent file is an ordinary case, so false is the only sign of it and nothing is logged,
  // unlike the malformed file below.
  EXPECT_EQ(log.Text(), "");
}

TEST_F(JsonArchiveFileTest, MalformedFileIsReportedAndKeepsTheDocument) {
  const std::string good = Path("good.json");
  const std::string bad = Path("bad.json");
  ASSERT_TRUE(Core::WriteStringToFile(R"({"count": 5})", good));
  ASSERT_TRUE(Core::WriteStringToFile("{\"count\": 6,\n \"label\": }", bad));
  Core::JsonArchive archive;
  ASSERT_TRUE(archive.LoadFromFile(good));
  // Starts after the good file has been loaded, so the text holds only what the failing load
  // reports.
  LogCapture log;
  EXPECT_FALSE(archive.LoadFromFile(bad));
  // The failed load must not replace the earlier document, so an archive can go on being used
  // after a bad file.
  EXPECT_TRUE(archive.HasDocument());
  Fixture f;
  ASSERT_TRUE(Core::JsonArchive::ReadObject(archive.GetDocument(), f));
  EXPECT_EQ(f.count, 5);  // still the good file's document
  const std::string text = log.Text();
  EXPECT_NE(text.find("Cannot parse " + bad), std::string::npos) << text;
  // Counted from 0, offset 23 is the closing brace: the first line and its line break take 0 to
  // 12, and the value missing after "label": is noticed where the brace stands.
  EXPECT_NE(text.find("(offset 23)"), std::string::npos) << text;
  EXPECT_EQ(Core::ReadFileToString(bad).text, "{\"count\": 6,\n \"label\": }");  // never touched
}

TEST_F(JsonArchiveFileTest, LargeFileParsesAcrossTheReadBuffer) {
  // Longer than the 64 KB read buffer.
  Fixture f;
  // A single string of 200000 characters spans more than three buffers of 65536 bytes, so one
  // value has to be put together across several refills. A character lost or repeated at a
  // boundary would make the labels differ.
  f.label = std::string(200000, 'a');
  Core::JsonArchive archive;
  archive.WriteObject(f);
  ASSERT_TRUE(archive.SaveToFile(Path("big.json")));
  Core::JsonArchive reader;
  ASSERT_TRUE(reader.LoadFromFile(Path("big.json")));
  Fixture read;
  ASSERT_TRUE(Core::JsonArchive::ReadObject(reader.GetDocument(), read));
  EXPECT_EQ(read.label, f.label);
}

}  // namespace
