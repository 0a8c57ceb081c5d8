// The controller's file, its main-thread preparation and the two editing operations.
#include "animation/AnimationController.h"

#include <cmath>
#include <limits>

#include <rapidjson/document.h>
#include <rttr/type>

#include "core/JsonArchive.h"

#include "animation/Animation.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/UserFile.h"
#include "resources/ResourceManager.h"

namespace {

constexpr const char* kRootMember = "AnimationController";

// An instance over a value the walk only reads (the archive's instances take non-const objects).
template <typename T>
rttr::instance ReadOnly(const T& value) {
  return rttr::instance(const_cast<T&>(value));
}

void WriteString(Core::JsonWriter& w, const std::string& text) {
  w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// Opens one {"Key": key, "Value": ...} element; the caller writes the value and closes it.
void BeginEntry(Core::JsonWriter& w, const std::string& key) {
  w.StartObject();
  w.Key(Core::JsonArchive::kKey);
  WriteString(w, key);
  w.Key(Core::JsonArchive::kValue);
}

// A state as the reflection walk writes it ("Clip", "Loop", "Speed", "Transitions"), without
// copying its clip handle: the handle and the transitions are written from references.
void WriteState(Core::JsonArchive& archive, const AnimationState& state) {
  Core::JsonWriter& w = archive.GetWriter();
  w.StartObject();
  w.Key("Clip");
  archive.WriteObject(ReadOnly(state.Clip));
  w.Key("Loop");
  w.Bool(state.Loop);
  w.Key("Speed");
  w.Double(static_cast<double>(state.Speed));
  w.Key("Transitions");
  w.StartArray();
  for (const auto& [target, transition] : state.Transitions) {
    BeginEntry(w, target);
    archive.WriteObject(ReadOnly(transition));
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
}

}  // namespace

i32 ParameterValue::GetIntValue() const {
  i32 value = 0;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

void ParameterValue::SetIntValue(i32 value) { std::memcpy(bytes, &value, sizeof(value)); }

f32 ParameterValue::GetFloatValue() const {
  f32 value = 0.0f;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

bool AnimationParameter::AsBool() const {
  switch (Type) {
    case ParameterType::Bool:
    case ParameterType::Trigger: return Value.GetFirstByte() != 0;
    case ParameterType::Int: return Value.GetIntValue() != 0;
    case ParameterType::Float: return Value.GetFloatValue() != 0.0f;  // NaN compares unequal: true
  }
  return false;
}

i32 AnimationParameter::AsInt() const {
  switch (Type) {
    case ParameterType::Bool:
    case ParameterType::Trigger: return Value.GetFirstByte() != 0 ? 1 : 0;
    case ParameterType::Int: return Value.GetIntValue();
    case ParameterType::Float: {
      const f32 f = Value.GetFloatValue();
      if (std::isnan(f)) return 0;
      // 2^31 is the first float past the range; every float below it converts exactly.
      if (f >= 2147483648.0f) return std::numeric_limits<i32>::max();
      if (f <= -2147483648.0f) return std::numeric_limits<i32>::min();
      return static_cast<i32>(f);
    }
  }
  return 0;
}

f32 AnimationParameter::AsFloat() const {
  switch (Type) {
    case ParameterType::Bool:
    case ParameterType::Trigger: return Value.GetFirstByte() != 0 ? 1.0f : 0.0f;
    case ParameterType::Int: return static_cast<f32>(Value.GetIntValue());
    case ParameterType::Float: return Value.GetFloatValue();
  }
  return 0.0f;
}

void ParameterValue::SetFloatValue(f32 value) { std::memcpy(bytes, &value, sizeof(value)); }

bool Condition::operator==(const Condition& o) const {
  return ParameterName == o.ParameterName && Value == o.Value && Predicate == o.Predicate;
}

bool AnimationTransition::operator==(const AnimationTransition& o) const {
  return From == o.From && To == o.To && Solo == o.Solo && Mute == o.Mute && HasExitTime == o.HasExitTime &&
         FixedDuration == o.FixedDuration && ExitTime == o.ExitTime && TransitionDuration == o.TransitionDuration &&
         TransitionOffset == o.TransitionOffset && Conditions == o.Conditions;
}

// The file as Load read it: a detached controller holding what the file gave (its clip handles
// unfilled) and the clip GUID of each state, filled in on the main thread by Prepare.
struct AnimationController::PendingFile {
  AnimationController read;          // the file's properties; a field still holding kUnread was not
  std::map<std::string, u64> clips;  // state name -> the GUID its "Clip" gives (first key wins)
};

namespace {

// A name no file holds: a field of the detached copy still holding it was not read.
const std::string kUnread("\0unread", 7);

// The "Value" object of a {"Key", "Value"} element with a string key, or null.
const rapidjson::Value* EntryValue(const rapidjson::Value& element, std::string& key) {
  const rapidjson::Value* k = Core::JsonArchive::FindMember(element, Core::JsonArchive::kKey);
  const rapidjson::Value* v = Core::JsonArchive::FindMember(element, Core::JsonArchive::kValue);
  if (k == nullptr || v == nullptr || !k->IsString() || !v->IsObject()) return nullptr;
  key.assign(k->GetString(), k->GetStringLength());
  return v;
}

// Reads the "AnimationController" object into `read` without filling a handle: the clip GUIDs
// are set to 0 in a copy that the archive reads, and kept aside in `clips` by state name.
void ReadDetached(const rapidjson::Value& object, AnimationController& read, std::map<std::string, u64>& clips);

}  // namespace

AnimationController::AnimationController() = default;
AnimationController::~AnimationController() = default;

bool AnimationController::Load() {
  auto pending = std::make_unique<PendingFile>();
  bool found = false;
  const Core::UserFileRead file =
      Core::ReadUserFile(path, Core::FileKinds::AnimationController, [&](const rapidjson::Document& root) {
        Core::NoteUnknownKeys(root, {kRootMember}, "the root object");
        const rapidjson::Value* object = Core::JsonArchive::FindMember(root, kRootMember);
        if (object == nullptr || !object->IsObject()) return;
        found = true;
        ReadDetached(*object, pending->read, pending->clips);
      });
  if (!file.Taken() || !found) {
    Core::Log::App()->warn("Animation controller \"{0}\" could not be read or holds no \"{1}\" object; it is left "
                           "as it was",
                           path, kRootMember);
    return false;
  }
  std::lock_guard<std::mutex> lock(m_FileMutex);
  m_Pending = std::move(pending);
  return true;
}

namespace {

void ReadDetached(const rapidjson::Value& object, AnimationController& read, std::map<std::string, u64>& clips) {
  read.AnimationStates.emplace(kUnread, AnimationState());
  read.StartingState = kUnread;
  read.Parameters.emplace(kUnread, AnimationParameter());

  rapidjson::Document copy;
  copy.CopyFrom(object, copy.GetAllocator());
  rapidjson::Value* states = copy.IsObject() && copy.HasMember("AnimationStates") ? &copy["AnimationStates"] : nullptr;
  if (states != nullptr && states->IsArray()) {
    for (rapidjson::SizeType i = 0; i < states->Size(); ++i) {
      std::string name;
      const rapidjson::Value* state = EntryValue((*states)[i], name);
      if (state == nullptr) continue;
      u64 guid = 0;
      const rapidjson::Value* clip = Core::JsonArchive::FindMember(*state, "Clip");
      const rapidjson::Value* id = clip != nullptr ? Core::JsonArchive::FindMember(*clip, "GUID") : nullptr;
      if (id != nullptr) {
        if (id->IsUint64()) {
          guid = id->GetUint64();
        } else {
          Core::NoteNotTaken("the clip GUID of state \"{0}\" is not an unsigned 64-bit number", name);
        }
        const_cast<rapidjson::Value*>(id)->SetUint64(0);  // the archive then fills nothing
      }
      clips.try_emplace(name, guid);
    }
  }
  Core::JsonArchive::ReadObject(copy, rttr::instance(read));
}

}  // namespace

bool AnimationController::Unload() {
  std::lock_guard<std::mutex> lock(m_FileMutex);
  if (m_Pending) {
    m_Pending.reset();  // loaded but never taken in: the file already holds the content
    return true;
  }
  Save();
  return true;
}

void AnimationController::Save() {
  Core::JsonArchive archive;
  Core::JsonWriter& w = archive.GetWriter();
  w.StartObject();
  w.Key(kRootMember);
  w.StartObject();
  w.Key("AnimationStates");
  w.StartArray();
  for (const auto& [name, state] : AnimationStates) {
    BeginEntry(w, name);
    WriteState(archive, state);
    w.EndObject();
  }
  w.EndArray();
  w.Key("StartingState");
  WriteString(w, StartingState);
  w.Key("Parameters");
  w.StartArray();
  for (const auto& [name, parameter] : Parameters) {
    BeginEntry(w, name);
    archive.WriteObject(ReadOnly(parameter));
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  w.EndObject();
  archive.SaveToFile(path, Core::FileKinds::AnimationController);
}

bool AnimationController::Prepare() {
  if (!Core::CheckMainThread("AnimationController::Prepare")) return false;
  if (!loaded.load(std::memory_order_acquire)) return false;
  {
    std::lock_guard<std::mutex> lock(m_FileMutex);
    if (!m_Pending) return true;
    AnimationController& read = m_Pending->read;
    if (read.AnimationStates.count(kUnread) == 0) {
      AnimationStates = std::move(read.AnimationStates);
      for (auto& [name, state] : AnimationStates) {
        const auto clip = m_Pending->clips.find(name);
        if (clip != m_Pending->clips.end() && clip->second != 0) state.Clip.SetGUID(clip->second);
      }
    }
    if (read.StartingState != kUnread) StartingState = std::move(read.StartingState);
    if (read.Parameters.count(kUnread) == 0) Parameters = std::move(read.Parameters);
    m_Pending.reset();
  }
  ResourceManager* manager = ResourceManager::Active();
  if (manager == nullptr) return true;
  for (const auto& [name, state] : AnimationStates) {
    const std::shared_ptr<Animation> clip = state.Clip.Get<Animation>();
    if (clip && !clip->loaded.load(std::memory_order_acquire)) manager->LoadResource(clip->guid, true);
  }
  return true;
}

std::shared_ptr<AnimationController> AnimationController::FromHandle(const ResourceHandle& handle) {
  std::shared_ptr<AnimationController> controller = handle.Get<AnimationController>();
  if (!controller || !controller->Prepare()) return nullptr;
  return controller;
}

void AnimationController::AddStateFromClip(ResourceHandle clip) {
  const std::shared_ptr<Animation> animation = clip.Get<Animation>();
  if (!animation || !animation->loaded.load(std::memory_order_acquire)) return;
  const std::string name = animation->clip.name;
  if (AnimationStates.count(name) == 0) {
    AnimationState state;
    state.Clip = std::move(clip);
    AnimationStates.emplace(name, std::move(state));
  }
  if (StartingState.empty()) StartingState = name;
}

void AnimationController::AddTransition(const std::string& from, const std::string& to) {
  AnimationState& state = AnimationStates[from];  // a missing source state is made with defaults
  if (state.Transitions.count(to) != 0) return;
  AnimationTransition transition;
  transition.From = from;
  transition.To = to;
  state.Transitions.emplace(to, std::move(transition));
}
