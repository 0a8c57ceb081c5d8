// Core::JsonArchive: the one JSON writer and reader of the engine. Settings, `.meta` sidecars,
// scenes, sub-scenes, prefabs and the other subsystems' data files all go through it.
//
// Writing builds the whole text in memory with a four-space pretty writer; the reflection walk
// (WriteObject, WriteInstance) writes any RTTR-registered object property by property, and
// callers add the shapes of their files around it through GetWriter(). SaveToFile saves the
// text with Core::SaveUserFile (core/UserFile.h): beside the target, flushed, renamed over it.
//
// Reading parses a whole file into one document; ReadObject and ReadInstance fill reflected
// objects from it. The user's files are read through Core::ReadUserFile, which parses into a
// scratch document and hands its root to the owner, who reads it with ReadObject or directly.
// Every access to the document checks the JSON kind first. Whatever the reflection walk cannot
// take (a key that names no property, a value of the wrong kind or out of range, an unknown
// enumerator, an element that cannot be stored) is skipped and noted with Core::NoteNotTaken, so
// the file counts as not read whole.
//
// Properties carrying the metadata key Core::METADATA_TYPE::NO_SERIALIZE are neither written
// nor read.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rttr/type>

#include "core/Types.h"

namespace Core {

struct FileKind;

// What a JSON value is, for log lines: "null", "a boolean", "an object", "an array", "a string"
// or "a number".
const char* JsonKindName(const rapidjson::Value& value);

// Notes (Core::NoteNotTaken) every member of the JSON object `object` whose key is not one of
// `known`; `where` names the object in the note ("the root object", "a sub-scene element").
void NoteUnknownKeys(const rapidjson::Value& object, std::initializer_list<std::string_view> known,
                     std::string_view where);

// The archive's pretty writer: RapidJSON's, except that a non-finite number (which JSON cannot
// hold, and which RapidJSON would silently drop, leaving a key without a value) is written as
// 0 with a warning, so the text is always valid JSON.
class JsonWriter : public rapidjson::PrettyWriter<rapidjson::StringBuffer> {
public:
  using Base = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

  explicit JsonWriter(rapidjson::StringBuffer& buffer);

  // Writes `d`, or 0 with a warning when `d` is NaN or infinite.
  bool Double(double d);
};

class JsonArchive {
public:
  // Member names of the entries of associative containers: [{"Key": k, "Value": v}].
  static constexpr const char* kKey = "Key";
  static constexpr const char* kValue = "Value";
  // Nesting of objects and containers beyond which reading skips the value (a warning) and
  // writing writes null (an error, e.g. for shared pointers that form a cycle); never a crash.
  static constexpr int kMaxDepth = 256;
  // How every JSON text is parsed: iteratively, so that a deeply nested (or hostile) file stays
  // off the call stack, and at full precision, so that every written double reads back the same.
  static constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag;

  JsonArchive();
  ~JsonArchive();
  JsonArchive(const JsonArchive&) = delete;
  JsonArchive& operator=(const JsonArchive&) = delete;

  // --- Files ---

  // Saves the text written so far over `path` with Core::SaveUserFile (`kind` names the file in
  // its log lines). False (with an error on "APP") when it was not saved; the previous file at
  // `path` is then untouched. Refuses (false) a text whose root value is not complete.
  bool SaveToFile(const std::string& path, const FileKind& kind);
  bool SaveToFile(const std::string& path);
  // Parses the whole file at `path` into the document. False when nothing is there (silently),
  // when it is not a regular file or too large (a warning on "APP"), or does not parse (a
  // warning with the path, the error and its offset); the document then stays exactly as it was.
  bool LoadFromFile(const std::string& path);
  // Parses `text` into the document, with the rules of LoadFromFile; `name` names the text in
  // the warning.
  bool LoadFromString(std::string_view text, std::string_view name = "text");
  // True once a load has succeeded: the document holds a parsed file.
  bool HasDocument() const { return m_Loaded; }

  // --- Writing ---

  // Writes the member key `key` and a signed 32-bit number.
  void WriteInt(std::string_view key, i32 value);
  // Writes the member key `key` and an unsigned 32-bit number.
  void WriteUint(std::string_view key, u32 value);
  // Writes the member key `key` and an unsigned 64-bit number.
  void WriteUint64(std::string_view key, u64 value);
  // Writes `instance` as a JSON object with one member per reflected property, in registration
  // order (a shared pointer is written as the object it holds).
  void WriteObject(rttr::instance instance);
  // Writes a member whose key is the reflected name of the instance's type, then its object
  // form; used inside an object the caller has opened.
  void WriteInstance(rttr::instance instance);

  // --- Reading ---

  // Fills `instance` from the JSON object `object`: each reflected property whose member is
  // present is read (containers are refilled, nested objects read into their current value);
  // absent members leave their property unchanged. False when `object` is not an object or
  // `instance` is invalid (nothing read).
  static bool ReadObject(const rapidjson::Value& object, rttr::instance instance);
  // Reads the member of `object` named after the instance's reflected type with ReadObject.
  // False (nothing read) when there is no such member.
  static bool ReadInstance(const rapidjson::Value& object, rttr::instance instance);
  // The member `key` of `object`, or null when `object` is not an object or has no such member.
  static const rapidjson::Value* FindMember(const rapidjson::Value& object, std::string_view key);

  // --- Direct access for the shapes callers add around the reflected objects ---

  // The pretty writer over the text buffer.
  JsonWriter& GetWriter() { return m_Writer; }
  // The text written so far.
  std::string GetString() const;
  // The parsed document; a null value until a load succeeds.
  const rapidjson::Document& GetDocument() const { return m_Document; }

private:
  rapidjson::StringBuffer m_Buffer{nullptr, 256};  // the text written so far
  JsonWriter m_Writer{m_Buffer};                   // four-space pretty writer over m_Buffer
  rapidjson::Document m_Document{};                // parsed file, 64 KB pool chunks; null until loaded
  bool m_Loaded = false;                           // a load has succeeded
};

}  // namespace Core
