// The controller's file, its main-thread preparation and the two editing operations.
#include "animation/AnimationController.h"

#include <rttr/type>

#include "animation/Animation.h"
#include "core/Log.h"
#include "core/Scheduler.h"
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

void ParameterValue::SetFloatValue(f32 value) { std::memcpy(bytes, &value, sizeof(value)); }

bool Condition::operator==(const Condition& o) const {
  return ParameterName == o.ParameterName && Value == o.Value && Predicate == o.Predicate;
}

bool AnimationTransition::operator==(const AnimationTransition& o) const {
  return From == o.From && To == o.To && Solo == o.Solo && Mute == o.Mute && HasExitTime == o.HasExitTime &&
         FixedDuration == o.FixedDuration && ExitTime == o.ExitTime && TransitionDuration == o.TransitionDuration &&
         TransitionOffset == o.TransitionOffset && Conditions == o.Conditions;
}

bool AnimationController::Load() {
  auto archive = std::make_unique<Core::JsonArchive>();
  if (!archive->LoadFromFile(path)) {
    Core::Log::App()->warn("Animation controller \"{0}\" could not be read; it is left as it was", path);
    return false;
  }
  const rapidjson::Value* root = Core::JsonArchive::FindMember(archive->GetDocument(), kRootMember);
  if (root == nullptr || !root->IsObject()) {
    Core::Log::App()->warn("Animation controller \"{0}\" holds no \"{1}\" object; it is left as it was", path,
                           kRootMember);
    return false;
  }
  std::lock_guard<std::mutex> lock(m_FileMutex);
  m_Pending = std::move(archive);
  return true;
}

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
  archive.SaveToFile(path);
}

bool AnimationController::Prepare() {
  if (!Core::CheckMainThread("AnimationController::Prepare")) return false;
  if (!loaded.load(std::memory_order_acquire)) return false;
  {
    std::lock_guard<std::mutex> lock(m_FileMutex);
    if (!m_Pending) return true;
    const rapidjson::Value* root = Core::JsonArchive::FindMember(m_Pending->GetDocument(), kRootMember);
    if (root != nullptr) Core::JsonArchive::ReadObject(*root, rttr::instance(*this));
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
