// Aural: the engine's sound layer, in the roles the audio subsystem gives a low-level sound
// library: a system that owns the output, channel groups that form a mixing tree, channels
// (one playing sound each) and sounds (Ogg Vorbis files). OpenAL Soft does the output, mixing,
// resampling, pitch and panning; libvorbisfile decodes. The layer adds the handle tables, the
// group tree (gains, mutes, pauses, pitches and fades over its channels), the priorities that
// decide which channels hold the output's sources, per-channel streaming, and 3D placement.
//
// Handles. Channel, ChannelGroup and Sound are small values (system, slot, generation) that can
// be copied freely. A channel that ended, was stopped or was stolen, a released group or sound,
// and everything of a closed or released system, is stale: a call on a stale or empty handle
// changes nothing, returns ERR_INVALID_HANDLE and leaves its outputs untouched. System objects
// are never freed (System_Create hands out one for the life of the process), so a pointer to a
// released system stays safe to call: every call on it does nothing.
//
// How it differs from the closed library it stands in for:
// - Every sound streams from its file, and every channel has a decoder of its own, so a sound
//   can play on several channels at once (the closed library plays a stream once at a time).
// - The system has as many channels as init's `maxChannels` (32 for the engine), each holding
//   one output source for its life. When all are in use, playSound takes the least important
//   channel: the highest priority number (0 most important, 256 least, 128 by default), among
//   equals the one started first; a channel more important than the new one (128) is never
//   taken, so when every channel is more important, playSound fails with ERR_CHANNEL_ALLOC.
// - No distance rolloff of its own: a 3D channel is only panned by its direction from the
//   listener; the engine attenuates by distance itself through setVolume.
// - Velocities are taken and ignored (no Doppler shift).
// - Releasing a group hands its channels and child groups to the group's parent.
//
// Listener orientation follows OpenAL's right-handed convention: the listener's right is
// forward x up, so a listener facing +Z with up +Y hears a source at +X in the LEFT ear only,
// and one facing -Z (OpenAL's default) hears it in the right ear.
//
// Threads. Every call may come from any thread (createSound from load jobs, setVolume from the
// engine's parallel passes): one mutex guards the tables; files are opened and decoded outside
// it. A thread of the layer refills the streams (and, without an output device, renders), so
// sound goes on when update() is not called.
#pragma once
#include "core/Types.h"

namespace Aural {

// Outcome of every call.
enum class Result {
  OK,
  ERR_INVALID_HANDLE,   // empty or stale handle, or a closed or released system
  ERR_INVALID_PARAM,    // argument out of range (a cycle in the group tree, a priority > 256...)
  ERR_INITIALIZED,      // a setting that must come before init, or init twice
  ERR_UNINITIALIZED,    // the system has no output yet (before init, or after close)
  ERR_FILE_NOTFOUND,    // the sound file cannot be opened
  ERR_FILE_BAD,         // the file is not a complete Ogg Vorbis stream
  ERR_CHANNEL_ALLOC,    // every channel is more important than the new one
  ERR_OUTPUT_INIT,      // the output could not be started
  ERR_UNSUPPORTED,      // the call does not apply to this output
};

// Mode bits of sounds and channels (the values the engine's files and calls use).
using Mode = u32;
inline constexpr Mode LOOP_OFF = 0x1;        // play once
inline constexpr Mode LOOP_NORMAL = 0x2;     // loop by the loop count
inline constexpr Mode MODE_2D = 0x8;         // not placed: centred, stereo stays stereo
inline constexpr Mode MODE_3D = 0x10;        // placed by set3DAttributes relative to the listener
inline constexpr Mode CREATESTREAM = 0x80;   // stream from the file (every sound does)

inline constexpr int kMaxPriority = 256;     // least important
inline constexpr int kDefaultPriority = 128; // every new channel's priority

// Where the mix goes; chosen before init.
enum class Output {
  Auto,      // the default output device; without one, a warning and then NoSound
  NoSound,   // no device: a loopback device rendered in real time on the layer's thread
  Loopback,  // no device, no thread: the mix is rendered only by renderLoopback (tests, tools)
};

// Speaker layout of the mix: always stereo.
enum class SpeakerMode { STEREO };

// A 3D vector in the caller's coordinates (right-handed, as OpenAL).
struct Vector {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

class System;
class ChannelGroup;
class Sound;

// What channels and groups share: volume, mute, pause, pitch, 3D placement, fades. On a group
// each acts on everything below it: the audible gain of a channel is its volume x fade (x 0
// when muted) times that of every group above it; a channel advances only while neither it nor
// a group above it is paused; its pitch is the product along the way.
class ChannelControl {
public:
  // True when the handle names something (alive or stale); false for an empty handle.
  explicit operator bool() const { return m_System != nullptr; }
  bool operator==(const ChannelControl& other) const;
  bool operator!=(const ChannelControl& other) const { return !(*this == other); }

  // Linear volume; may exceed 1. A negative or non-finite value is taken as 0.
  Result setVolume(float volume) const;
  Result getVolume(float* volume) const;
  // Silences without stopping: a muted channel goes on advancing.
  Result setMute(bool mute) const;
  Result getMute(bool* mute) const;
  // Freezes playback where it is; resuming goes on from there.
  Result setPaused(bool paused) const;
  Result getPaused(bool* paused) const;
  // Playback rate factor: 2 is an octave up and twice as fast. Negative or non-finite: ERR_INVALID_PARAM.
  Result setPitch(float pitch) const;
  Result getPitch(float* pitch) const;
  // A channel ends (its handle goes stale); a group ends every channel at or below it.
  Result stop() const;
  // A channel: true while it lives (also while paused or muted). A group: true while a channel
  // at or below it lives.
  Result isPlaying(bool* playing) const;
  // A channel's mode bits (loop and 2D/3D, copied from its sound at start); a group has none.
  Result getMode(Mode* mode) const;
  // Replaces the loop bits when given and the 2D/3D bits when given; other bits are ignored.
  // Switching between 2D and 3D takes effect at once.
  Result setMode(Mode mode) const;
  // Position (velocity ignored) of a 3D channel; it reaches the output at System::update.
  Result set3DAttributes(const Vector* position, const Vector* velocity) const;
  Result get3DAttributes(Vector* position, Vector* velocity) const;
  // The system the channel or group belongs to.
  Result getSystemObject(System** system) const;
  // The mix clock in output samples: own and parent (both the system's clock). Either may be null.
  Result getDSPClock(u64* clock, u64* parentClock) const;
  // Adds a point of the fade envelope, a factor on the volume: linear between points, the first
  // point's value before it, the last point's value after it.
  Result addFadePoint(u64 dspClock, float volume) const;
  // Removes every fade point (the fade factor goes back to 1).
  Result removeFadePoints() const;

protected:
  enum class Kind : u8 { CHANNEL, GROUP };
  ChannelControl() = default;
  ChannelControl(System* system, Kind kind, u32 index, u32 generation)
      : m_System(system), m_Kind(kind), m_Index(index), m_Generation(generation) {}

  System* m_System = nullptr;  // owner; never freed
  Kind m_Kind = Kind::CHANNEL; // which table
  u32 m_Index = 0;             // slot in the owner's table
  u32 m_Generation = 0;        // the slot's generation when the handle was made

  friend class System;
  friend struct SystemAccess;
  friend struct HandleAccess;
};

// One playing sound.
class Channel : public ChannelControl {
public:
  Channel() = default;
  // 0 (most important) to 256 (least); outside that, ERR_INVALID_PARAM and no change.
  Result setPriority(int priority) const;
  Result getPriority(int* priority) const;
  // The group the channel plays in.
  Result getChannelGroup(ChannelGroup* group) const;
  // The sound the channel plays.
  Result getCurrentSound(Sound* sound) const;

private:
  Channel(System* system, u32 index, u32 generation) : ChannelControl(system, Kind::CHANNEL, index, generation) {}
  friend class System;
  friend struct SystemAccess;
  friend struct HandleAccess;
};

// A node of the mixing tree; the system's master group is its root.
class ChannelGroup : public ChannelControl {
public:
  ChannelGroup() = default;
  // Moves `child` (with everything below it) under this group. `propagateDSPClock` and
  // `connection` are taken for the caller's convenience and have no effect (one clock serves
  // the whole mix). A child that is this group, the master, or above this group: ERR_INVALID_PARAM.
  Result addGroup(ChannelGroup child, bool propagateDSPClock = true, void** connection = nullptr) const;
  // The group above (an empty handle for the master).
  Result getParentGroup(ChannelGroup* parent) const;
  // Ends the group: its channels and child groups move to its parent. The master cannot be released.
  Result release() const;

private:
  ChannelGroup(System* system, u32 index, u32 generation) : ChannelControl(system, Kind::GROUP, index, generation) {}
  friend class System;
  friend struct SystemAccess;
  friend struct HandleAccess;
};

// An Ogg Vorbis file ready to play: checked and measured by createSound, decoded only while a
// channel plays it.
class Sound {
public:
  Sound() = default;
  explicit operator bool() const { return m_System != nullptr; }
  bool operator==(const Sound& other) const;
  bool operator!=(const Sound& other) const { return !(*this == other); }

  // Replaces the loop bits when given and the 2D/3D bits when given; channels already playing
  // keep the mode they started with.
  Result setMode(Mode mode) const;
  Result getMode(Mode* mode) const;
  // With LOOP_NORMAL: -1 loops forever, 0 plays once, n plays n + 1 times. Read at each start.
  Result setLoopCount(int count) const;
  Result getLoopCount(int* count) const;
  // Length in samples of the file's own rate, and that rate; either may be null.
  Result getLength(u64* frames, int* sampleRate) const;
  // The file's channel count (1 mono, 2 stereo, more are mixed down to stereo).
  Result getChannels(int* channels) const;
  Result getSystemObject(System** system) const;
  // Ends the sound; channels playing it go on to their end.
  Result release() const;

private:
  Sound(System* system, u32 index, u32 generation) : m_System(system), m_Index(index), m_Generation(generation) {}
  System* m_System = nullptr;
  u32 m_Index = 0;
  u32 m_Generation = 0;
  friend class System;
  friend struct SystemAccess;
  friend struct HandleAccess;
};

struct SystemState;

// The one sound system of a program (tests may make more).
class System {
public:
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  // Before init: where the mix goes (Output::Auto by default).
  Result setOutput(Output output);
  Result getOutput(Output* output) const;
  // Before init: the mix rate (0 keeps the device's own; loopback outputs default to 48000).
  Result setSoftwareFormat(int sampleRate, SpeakerMode mode, int numRawSpeakers);
  // Starts the output with `maxChannels` channels (1 to 256); `flags` and `extraDriverData` are
  // taken and ignored. Without an output device Output::Auto warns and goes on as NoSound.
  Result init(int maxChannels, u32 flags, void* extraDriverData);
  // The mix rate (samples per second), the speaker mode and speaker count; any may be null.
  Result getSoftwareFormat(int* sampleRate, SpeakerMode* mode, int* numRawSpeakers) const;
  // A new group under the master; `name` is taken and ignored.
  Result createChannelGroup(const char* name, ChannelGroup* group);
  // The root of the mixing tree.
  Result getMasterChannelGroup(ChannelGroup* group) const;
  // Opens and checks the Ogg Vorbis file at `path` (UTF-8): a complete stream of 1 to 8
  // channels. The mode's loop and 2D/3D bits become the sound's (LOOP_OFF and MODE_2D when not
  // given). A bad or truncated file gives ERR_FILE_BAD and a warning naming it. `exinfo` is ignored.
  Result createSound(const char* path, Mode mode, void* exinfo, Sound* sound);
  // Starts `sound` from its beginning on a new channel in `group` (an empty handle: the master),
  // paused or not; the channel gets volume 1, pitch 1, priority 128 and the sound's mode.
  Result playSound(Sound sound, ChannelGroup group, bool paused, Channel* channel);
  // Listener 0's position, velocity (ignored), forward and up; any may be null (kept). It
  // reaches the output at update().
  Result set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward,
                                 const Vector* up);
  // Applies the listener and every 3D channel's position to the output at once, and ends the
  // channels whose sound is over.
  Result update();
  // How many channels live.
  Result getChannelsPlaying(int* channels) const;
  // Output::Loopback only: mixes the next `frames` frames (stereo float, interleaved) into
  // `samples`, refilling the streams and stepping the fades as it goes.
  Result renderLoopback(float* samples, int frames);
  // Stops everything and closes the output; every handle goes stale. init may run again.
  Result close();
  // close, then ends the system: every later call does nothing.
  Result release();

private:
  System() = default;
  ~System() = default;
  SystemState* m_State = nullptr;  // null after release
  Output m_Output = Output::Auto;  // asked for by setOutput
  int m_RequestedRate = 0;         // asked for by setSoftwareFormat
  friend Result System_Create(System** system);
  friend struct SystemAccess;
  friend struct HandleAccess;
};

// Makes a new system (not started yet; see System::init).
Result System_Create(System** system);

}  // namespace Aural
