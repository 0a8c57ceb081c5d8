// The JSON archive against RapidJSON alone: one document of 10,000 small reflected objects,
// written through the reflection walk and read back into objects, next to hand-written RapidJSON
// code that writes the same text member by member and reads the same objects back with a
// kind-checked look-up per member (the peer), and RapidJSON's own pretty write and parse of the
// text (the floor). Archive time against the peer's is the cost of the reflection walk.
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rttr/registration>

#include "core/GUID.h"
#include "core/JsonArchive.h"
#include "core/Log.h"
#include "core/Reflection.h"

namespace {

// Sets the size of the document and of the vectors that the read benchmarks fill, so both sides
// always match.
constexpr int kObjects = 10000;

// Nested in BenchItem, so every item makes the walk go one object deeper.
struct BenchPoint {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// A small object of the kind scenes are made of.
struct BenchItem {
  std::string name;
  // Appears in the JSON as an object with the single member num, which the hand-written code has
  // to copy.
  Core::GUID id;
  BenchPoint position;
  float scale = 1.0f;
  i32 layer = 0;
  bool active = true;
};

// Safe to call from every benchmark, since the body runs once per process. The log is switched off
// for the whole process, so logging doesn't disturb the timings.
void Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    Core::RegisterCoreReflection();
    Core::Log::SetEnabled(false);
    using namespace rttr;
    registration::class_<BenchPoint>("BenchPoint")
        .property("x", &BenchPoint::x)
        .property("y", &BenchPoint::y)
        .property("z", &BenchPoint::z);
    // These names are the JSON keys, and WriteByHand and ReadByHand spell them out again. A
    // renamed or reordered property needs the same change in WriteByHand, or the text comparison
    // in BM_HandWrittenWrite fails.
    registration::class_<BenchItem>("BenchItem")
        .property("Name", &BenchItem::name)
        .property("GUID", &BenchItem::id)
        .property("Position", &BenchItem::position)
        .property("Scale", &BenchItem::scale)
        .property("Layer", &BenchItem::layer)
        .property("Active", &BenchItem::active);
  });
}

// Uses no random source, so every call gives the same items. The comparison in BM_HandWrittenWrite
// depends on that, as its two texts come from separate calls.
std::vector<BenchItem> MakeItems() {
  std::vector<BenchItem> items(kObjects);
  for (int i = 0; i < kObjects; ++i) {
    BenchItem& it = items[i];
    it.name = "Entity " + std::to_string(i);
    // Multiplying by an odd number modulo 2^64 maps different inputs to different results, so no
    // two items share an id. Starting at i + 1 keeps zero out.
    it.id = Core::GUID(0x9e3779b97f4a7c15ull * static_cast<u64>(i + 1));
    // Mixes fractions, whole numbers and small values: item 20 gets x = 7.4, y = 3 - 8 = -5 and z
    // = 1/21, about 0.048. The + 1 avoids a division by zero for item 0.
    it.position = {static_cast<float>(i) * 0.37f, static_cast<float>(i % 17) - 8.0f, 1.0f / static_cast<float>(i + 1)};
    it.scale = 1.0f + static_cast<float>(i % 5) * 0.25f;
    it.layer = i % 32;
    it.active = (i % 3) != 0;
  }
  return items;
}

// Writes the outer object and array straight to the archive's writer and leaves the reflection
// walk to WriteObject for each item. Every Start needs its End here, or the writer never reports
// the document as complete.
void WriteDocument(Core::JsonArchive& archive, const std::vector<BenchItem>& items) {
  auto& w = archive.GetWriter();
  w.StartObject();
  w.Key("Items");
  w.StartArray();
  for (const BenchItem& it : items) archive.WriteObject(it);
  w.EndArray();
  w.EndObject();
}

// Iterative parsing keeps deep nesting off the call stack, and full precision rounds decimals
// correctly at some cost in speed. The hand-written read uses the same flags so that it differs
// from the archive in the walk and not in the parse.
constexpr unsigned kArchiveParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag;

// Built on the first call and shared from then on. That first call is slow, so callers make it
// before the timed loop or after it has ended, never inside.
const std::string& Text() {
  static const std::string text = [] {
    Register();
    Core::JsonArchive archive;
    WriteDocument(archive, MakeItems());
    return archive.GetString();
  }();
  return text;
}

// ---- The peer: the same objects written and read by hand with RapidJSON ----

void WriteByHand(rapidjson::PrettyWriter<rapidjson::StringBuffer>& w, const BenchItem& it) {
  // Members go out in the order in which Register lists them, because the result is compared with
  // the archive's text as a whole string.
  w.StartObject();
  w.Key("Name");
  w.String(it.name.data(), static_cast<rapidjson::SizeType>(it.name.size()));
  w.Key("GUID");
  w.StartObject();
  w.Key("num");
  w.Uint64(it.id.num);
  w.EndObject();
  w.Key("Position");
  w.StartObject();
  w.Key("x");
  // A float widens to double exactly, but the text then shows the double's digits: 0.37f is
  // written as roughly 0.37000000477, not 0.37.
  w.Double(it.position.x);
  w.Key("y");
  w.Double(it.position.y);
  w.Key("z");
  w.Double(it.position.z);
  w.EndObject();
  w.Key("Scale");
  w.Double(it.scale);
  w.Key("Layer");
  w.Int(it.layer);
  w.Key("Active");
  w.Bool(it.active);
  w.EndObject();
}

// Used for the comparison before timing. The timed loop repeats these steps without the final copy
// into a string.
std::string WriteAllByHand(const std::vector<BenchItem>& items) {
  rapidjson::StringBuffer buffer(nullptr, 256);
  rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
  // The indent has to match the archive's, as white space counts in the comparison.
  w.SetIndent(' ', 4);
  w.StartObject();
  w.Key("Items");
  w.StartArray();
  for (const BenchItem& it : items) WriteByHand(w, it);
  w.EndArray();
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

// A missing key or a value of another kind leaves out as it was. IsNumber also accepts whole
// numbers, so both 1 and 1.0 are read.
void ReadFloat(const rapidjson::Value& o, const char* key, float& out) {
  const auto m = o.FindMember(key);
  if (m != o.MemberEnd() && m->value.IsNumber()) out = m->value.GetFloat();
}

void ReadByHand(const rapidjson::Value& o, BenchItem& it) {
  // Something other than an object leaves the whole item untouched. Below, each member is likewise
  // skipped on its own if it is absent or of the wrong kind.
  if (!o.IsObject()) return;
  auto m = o.FindMember("Name");
  if (m != o.MemberEnd() && m->value.IsString()) it.name.assign(m->value.GetString(), m->value.GetStringLength());
  m = o.FindMember("GUID");
  if (m != o.MemberEnd() && m->value.IsObject()) {
    const auto num = m->value.FindMember("num");
    // IsUint64 turns down negative numbers and fractions, so num is set only from a value that
    // fits it.
    if (num != m->value.MemberEnd() && num->value.IsUint64()) it.id.num = num->value.GetUint64();
  }
  m = o.FindMember("Position");
  if (m != o.MemberEnd() && m->value.IsObject()) {
    ReadFloat(m->value, "x", it.position.x);
    ReadFloat(m->value, "y", it.position.y);
    ReadFloat(m->value, "z", it.position.z);
  }
  ReadFloat(o, "Scale", it.scale);
  m = o.FindMember("Layer");
  if (m != o.MemberEnd() && m->value.IsInt()) it.layer = m->value.GetInt();
  m = o.FindMember("Active");
  if (m != o.MemberEnd() && m->value.IsBool()) it.active = m->value.GetBool();
}

void BM_HandWrittenWrite(benchmark::State& state) {
  const std::vector<BenchItem> items = MakeItems();
  // Timing the peer means something only if it produces the same bytes as the archive. On a
  // mismatch the benchmark is reported as an error and the loop below does not run.
  if (WriteAllByHand(items) != Text()) state.SkipWithError("the peer writes another text than the archive");
  for (auto _ : state) {
    // A fresh buffer in each iteration puts its growth from 256 bytes to the full text into the
    // timing, as for an archive built anew.
    rapidjson::StringBuffer buffer(nullptr, 256);
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
    w.SetIndent(' ', 4);
    w.StartObject();
    w.Key("Items");
    w.StartArray();
    for (const BenchItem& it : items) WriteByHand(w, it);
    w.EndArray();
    w.EndObject();
    benchmark::DoNotOptimize(buffer.GetSize());
  }
  // Turns the time into bytes per second over the size of the archive's text, the same measure in
  // all the benchmarks here, so their rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Text().size()));
}
BENCHMARK(BM_HandWrittenWrite)->Unit(benchmark::kMillisecond);

void BM_HandWrittenRead(benchmark::State& state) {
  const std::string& text = Text();
  // The same objects are overwritten in every iteration, so creating the 10,000 items is not
  // timed.
  std::vector<BenchItem> items(kObjects);
  for (auto _ : state) {
    rapidjson::Document doc;
    doc.Parse<kArchiveParseFlags>(text.c_str(), text.size());
    const auto list = doc.FindMember("Items");
    if (list == doc.MemberEnd() || !list->value.IsArray()) continue;
    // Bounded by both sizes, so a list longer than the vector can't write past its end.
    for (rapidjson::SizeType i = 0; i < list->value.Size() && i < items.size(); ++i)
      ReadByHand(list->value[i], items[i]);
    benchmark::DoNotOptimize(items.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_HandWrittenRead)->Unit(benchmark::kMillisecond);

// ---- The archive ----

void BM_ArchiveWrite(benchmark::State& state) {
  Register();
  const std::vector<BenchItem> items = MakeItems();
  for (auto _ : state) {
    // The archive is created and destroyed inside the loop, so its own set-up is part of the cost.
    Core::JsonArchive archive;
    WriteDocument(archive, items);
    benchmark::DoNotOptimize(archive.GetWriter().IsComplete());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Text().size()));
}
BENCHMARK(BM_ArchiveWrite)->Unit(benchmark::kMillisecond);

void BM_RapidJsonWrite(benchmark::State& state) {
  rapidjson::Document doc;
  // The text is parsed once, outside the timing. The loop then only replays the finished document
  // into the writer, with no look-ups and no access to BenchItem.
  doc.Parse(Text().c_str(), Text().size());
  for (auto _ : state) {
    rapidjson::StringBuffer buffer(nullptr, 256);
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 4);
    doc.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetSize());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Text().size()));
}
BENCHMARK(BM_RapidJsonWrite)->Unit(benchmark::kMillisecond);

void BM_ArchiveRead(benchmark::State& state) {
  Register();
  const std::string& text = Text();
  std::vector<BenchItem> items(kObjects);
  for (auto _ : state) {
    // Parse and reflection walk are both timed here. BM_ArchiveReadWalkOnly times the walk alone,
    // so the difference between the two is roughly the parse.
    Core::JsonArchive archive;
    archive.LoadFromString(text);
    // Points into the archive's document, so it is valid only while this iteration's archive
    // lives.
    const rapidjson::Value* list = Core::JsonArchive::FindMember(archive.GetDocument(), "Items");
    for (rapidjson::SizeType i = 0; i < list->Size() && i < items.size(); ++i)
      Core::JsonArchive::ReadObject((*list)[i], items[i]);
    benchmark::DoNotOptimize(items.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ArchiveRead)->Unit(benchmark::kMillisecond);

// The reflection half of BM_ArchiveRead alone: the document is parsed once.
void BM_ArchiveReadWalkOnly(benchmark::State& state) {
  Register();
  const std::string& text = Text();
  // Declared outside the loop because list points into its document and is used in every
  // iteration.
  Core::JsonArchive archive;
  archive.LoadFromString(text);
  const rapidjson::Value* list = Core::JsonArchive::FindMember(archive.GetDocument(), "Items");
  std::vector<BenchItem> items(kObjects);
  for (auto _ : state) {
    for (rapidjson::SizeType i = 0; i < list->Size() && i < items.size(); ++i)
      Core::JsonArchive::ReadObject((*list)[i], items[i]);
    benchmark::DoNotOptimize(items.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ArchiveReadWalkOnly)->Unit(benchmark::kMillisecond);

// RapidJSON's parse with the archive's flags (iterative, full precision).
void BM_RapidJsonParse(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    // A new document per iteration means that allocating and freeing its values is counted with
    // the parse.
    rapidjson::Document doc;
    doc.Parse<kArchiveParseFlags>(text.c_str(), text.size());
    benchmark::DoNotOptimize(doc.HasParseError());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RapidJsonParse)->Unit(benchmark::kMillisecond);

// RapidJSON's parse with its default flags, to show what the archive's flags cost.
void BM_RapidJsonParseDefaultFlags(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    rapidjson::Document doc;
    // Apart from the missing flags this matches BM_RapidJsonParse step for step, so the difference
    // in time comes from the flags.
    doc.Parse(text.c_str(), text.size());
    benchmark::DoNotOptimize(doc.HasParseError());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RapidJsonParseDefaultFlags)->Unit(benchmark::kMillisecond);

}  // namespace
