// The animation controller: for one kind of animated model, a state machine over clips. Named
// states each play one clip; transitions between states are gated by tests on typed parameters;
// a starting state and the parameters' initial values complete it. It is the resource of the
// ".animcon" files (reflected "AnimationController"), JSON written and read through the engine's
// archive. Animators run it (FixedTimeAnimationSystem, AnimationSystem); the animator editor
// builds it with AddStateFromClip and AddTransition.
//
// The file, four-space indented, keys in the order of the reflected properties below:
//   {"AnimationController": {
//       "AnimationStates": [{"Key": state name, "Value": {
//           "Clip": {"Extension": ".modelanim", "GUID": 0}, "Loop": true, "Speed": 1.0,
//           "Transitions": [{"Key": target name, "Value": {"From", "To", "Solo", "Mute",
//               "HasExitTime", "FixedDuration", "ExitTime", "TransitionDuration",
//               "TransitionOffset", "Conditions": [{"ParameterName", "Value": parameter,
//               "Predicate": "EqualsTo"}]}}]}}],
//       "StartingState": "",
//       "Parameters": [{"Key": name, "Value": {"Value": {"IntValue": 0}, "Type": "Bool"}}]}}
// 32-bit floats are written widened to double (0.1 as 0.10000000149011612), enumerations by name.
// Reading skips a "Key"/"Value" element that lacks either member and keeps the first of two
// elements with one key.
//
// Threads. The resource manager loads controllers in worker jobs, but a controller holds clip
// handles, and handle counts change on the main thread only. So Load reads the file (with
// Core::ReadUserFile, which notes what it cannot take) into a detached copy whose clip handles
// are left unfilled, remembering the clip GUIDs; it refuses a file that cannot be read or has no
// "AnimationController" object. The first Prepare on the main thread after the load moves that
// copy into the fields, fills the clip handles there and starts the loads of the clips not loaded
// yet. Users call Prepare (or FromHandle) before every use. Save writes without copying a handle
// (Core::SaveUserFile: a file not read whole is kept as a backup first), so the unload job may
// run it; a controller whose file was never taken in is not saved over its file.
#pragma once
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Types.h"
#include "resources/Resource.h"
#include "resources/ResourceHandle.h"

// The type of a parameter (reflected "ParameterType"). Bool and Trigger use the first byte.
enum class ParameterType : i32 { Bool = 0, Int = 1, Float = 2, Trigger = 3 };

// The test of a condition (reflected "ConditionPredicate").
enum class ConditionPredicate : i32 { EqualsTo = 0, NotEqualsTo = 1, LesserThan = 2, GreaterThan = 3 };

// Four bytes viewed as a bool (the first byte), a signed 32-bit integer or a 32-bit float
// (reflected "ParameterValue" through "IntValue", the integer view). The views are copied with
// memcpy, never read through an inactive union member; a Bool or Trigger byte read from a file
// stays the byte it was (2 holds as true and differs from 1).
struct ParameterValue {
  // The four bytes as a signed integer (the stored form: a Float's bit pattern).
  i32 GetIntValue() const;
  void SetIntValue(i32 value);
  // The four bytes as a float.
  f32 GetFloatValue() const;
  void SetFloatValue(f32 value);
  // The first byte; a bool write sets it to 0 or 1 and keeps the other three.
  u8 GetFirstByte() const { return bytes[0]; }
  void SetFirstByte(u8 value) { bytes[0] = value; }
  bool GetBoolValue() const { return bytes[0] != 0; }
  void SetBoolValue(bool value) { bytes[0] = value ? 1 : 0; }

  bool operator==(const ParameterValue& o) const { return std::memcmp(bytes, o.bytes, 4) == 0; }
  bool operator!=(const ParameterValue& o) const { return !(*this == o); }

  u8 bytes[4] = {0, 0, 0, 0};  // little-endian, zero-filled
};
static_assert(sizeof(ParameterValue) == 4, "a parameter value is four bytes");

// A typed parameter value (reflected "AnimationParameter": "Value", "Type").
struct AnimationParameter {
  // The value read by its type: Bool and Trigger give the first byte as 0 or 1, Int the integer,
  // Float the float. AsBool: non-zero (or NaN) is true. AsInt of a float: toward zero, NaN as 0,
  // beyond the integer range the nearest end. A type that is none of the four gives false or 0.
  bool AsBool() const;
  i32 AsInt() const;
  f32 AsFloat() const;

  ParameterValue Value;                      // the four bytes
  ParameterType Type = ParameterType::Bool;  // which view of them counts

  bool operator==(const AnimationParameter& o) const { return Value == o.Value && Type == o.Type; }
  bool operator!=(const AnimationParameter& o) const { return !(*this == o); }
};

// One test of a transition (reflected "Condition": "ParameterName", "Value", "Predicate"): the
// animator's value of the named parameter (left) against the operand (right).
struct Condition {
  std::string ParameterName;                                 // the parameter tested
  AnimationParameter Value;                                  // the operand and its type
  ConditionPredicate Predicate = ConditionPredicate::EqualsTo;  // how they are compared

  bool operator==(const Condition& o) const;
  bool operator!=(const Condition& o) const { return !(*this == o); }
};

// A transition between two states (reflected "AnimationTransition", fields in this order).
struct AnimationTransition {
  std::string From;                     // the source state
  std::string To;                       // the target state
  bool Solo = false;                    // stored and edited; the runtime does not read it
  bool Mute = false;                    // a muted transition is never taken
  bool HasExitTime = false;             // also waits for the source clip's exit time
  bool FixedDuration = false;           // exit time and duration in seconds, not normalised time
  f32 ExitTime = 1.0f;                  // normalised (or seconds with FixedDuration)
  f32 TransitionDuration = 0.1f;        // length of the cross-fade, same unit
  f32 TransitionOffset = 0.0f;          // stored and edited; the runtime does not read it
  std::vector<Condition> Conditions;    // all must hold

  bool operator==(const AnimationTransition& o) const;
  bool operator!=(const AnimationTransition& o) const { return !(*this == o); }
};

// A state (reflected "AnimationState", fields in this order); its name is its key in the
// controller.
struct AnimationState {
  ResourceHandle Clip{".modelanim"};                        // the clip played
  bool Loop = true;                                         // wraps at the clip's end, else holds
  f32 Speed = 1.0f;                                         // multiplies the clip's rate
  std::map<std::string, AnimationTransition> Transitions;  // target name -> transition, tested in order
};

class AnimationController : public Resource {
public:
  AnimationController();
  ~AnimationController() override;

  // Reads the file at `path` (nothing of it is taken in yet: see Prepare). False, with the
  // controller unchanged, when it cannot be read or parsed or holds no "AnimationController"
  // object (a warning on "APP" names the file).
  bool Load() override;
  // Saves the controller over its file, unless its file was read but never taken in (then
  // nothing is written); nothing is cleared. Returns true.
  bool Unload() override;
  // Writes the controller to its path with Core::SaveUserFile; the text is the reflection
  // walk's. An unwritable path writes nothing (the save logs it).
  void Save();
  // Main thread. True when the controller is loaded and ready to use. The first call after a
  // load replaces the fields by the file's (every property the file holds replaces its field,
  // one it lacks or holds in the wrong kind leaves it), fills the clip handles and asks the active
  // resource manager to load, as jobs, the clips that are not loaded.
  bool Prepare();
  // The controller a handle names, when it is loaded and prepared; null otherwise. Main thread.
  static std::shared_ptr<AnimationController> FromHandle(const ResourceHandle& handle);

  // Adds a state playing `clip` (a live, loaded Animation; anything else changes nothing), named
  // after the clip's own name, unless a state of that name exists; sets StartingState to that
  // name when it is empty.
  void AddStateFromClip(ResourceHandle clip);
  // Adds a default transition from `from` to `to` (no exit time, duration 0.1, no conditions)
  // unless `from` has one to `to`; a missing `from` state is created with default values.
  void AddTransition(const std::string& from, const std::string& to);

  std::map<std::string, AnimationState> AnimationStates;  // state name -> state
  std::string StartingState;                               // the state an animator enters first
  std::map<std::string, AnimationParameter> Parameters;    // initial values; animators copy them

  RTTR_ENABLE(Resource)

private:
  // What the last Load read and Prepare has not taken in yet.
  struct PendingFile;

  // Guarded by m_FileMutex, which Prepare and Unload also hold while they write or read the
  // fields.
  std::unique_ptr<PendingFile> m_Pending;
  std::mutex m_FileMutex;
};
