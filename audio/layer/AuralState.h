// Inside of the sound layer: the tables one System owns and the operations on them. Everything
// here is guarded by SystemState::lock unless its comment says otherwise; OpenAL calls are made
// under it too, on the system's context (made current on the calling thread by ContextScope).
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include "audio/layer/Aural.h"
#include "audio/layer/AuralStream.h"

namespace Aural {

inline constexpr u32 kNoSlot = 0xFFFFFFFFu;
inline constexpr int kStreamBuffers = 4;    // buffers queued on each channel's source
inline constexpr int kBufferFrames = 4096;  // frames of the file's rate per buffer
inline constexpr int kStartBuffers = 2;     // buffers decoded by playSound before it starts
inline constexpr int kRenderChunk = 1024;   // most output frames mixed between two refills
inline constexpr int kLoopbackRate = 48000; // loopback outputs' rate unless set

// One point of a fade envelope.
struct FadePoint {
  u64 clock = 0;        // mix clock, output samples
  float volume = 1.0f;  // factor at that clock
};

// What channels and groups share.
struct Control {
  float volume = 1.0f;
  float pitch = 1.0f;
  bool mute = false;
  bool paused = false;
  std::vector<FadePoint> fades;  // sorted by clock
};

struct GroupSlot {
  u32 generation = 0;   // 0 while free
  u32 parent = kNoSlot; // kNoSlot for the master
  Control control;
};

struct ChannelSlot {
  u32 generation = 0;  // 0 while free
  ALuint source = 0;   // held for the slot's life
  ALuint buffers[kStreamBuffers] = {};
  std::vector<ALuint> freeBuffers;  // not queued on the source
  u32 group = 0;
  Control control;
  Mode mode = LOOP_OFF | MODE_2D;
  int priority = kDefaultPriority;
  u64 order = 0;                // start order, for stealing among equals
  int loopCount = -1;           // the sound's loop count at start
  u32 sound = kNoSlot;          // sound slot and generation it plays
  u32 soundGeneration = 0;
  Vector position;              // last set3DAttributes
  bool positionDirty = false;   // not applied by update() yet
  std::shared_ptr<Detail::OggStream> stream;  // decoded by the refill pass outside the lock
  bool streamDone = false;      // nothing more to queue
  ALenum format = 0;            // buffer format of the stream
  int rate = 0;                 // the stream's rate
  bool sourcePlaying = false;   // asked OpenAL to play (not paused)
  bool started = false;         // asked OpenAL to play at least once
  float appliedGain = -1.0f;    // last gain and pitch given to the source
  float appliedPitch = -1.0f;
  std::vector<float> scratch;   // refill pass only (under SystemState::refillLock)
};

struct SoundSlot {
  u32 generation = 0;  // 0 while free
  std::string path;
  Mode mode = LOOP_OFF | MODE_2D;
  int loopCount = -1;
  Detail::StreamInfo info;
};

struct SystemState {
  mutable std::mutex lock;
  std::mutex refillLock;  // one refill pass at a time (the stream thread or renderLoopback)

  Output output = Output::Auto;  // what runs: Auto with a device, NoSound or Loopback
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  int sampleRate = 0;
  float gainLimit = 1.0f;

  std::vector<ChannelSlot> channels;  // fixed at init
  std::vector<GroupSlot> groups;      // slot 0 is the master
  std::vector<u32> freeGroups;
  std::deque<SoundSlot> sounds;
  std::vector<u32> freeSounds;
  u64 playOrder = 0;

  Vector listenerPosition;
  Vector listenerForward{0.0f, 0.0f, -1.0f};
  Vector listenerUp{0.0f, 1.0f, 0.0f};
  bool listenerDirty = false;

  std::thread worker;  // refills (and renders for NoSound)
  std::condition_variable wake;
  bool quit = false;

  // Refill pass scratch (under refillLock).
  struct RefillWork {
    u32 slot = 0;
    u32 generation = 0;
    std::shared_ptr<Detail::OggStream> stream;
    int buffers = 0;
    int frames[kStreamBuffers] = {};
    bool ended = false;
  };
  std::vector<RefillWork> work;
};

// The tables behind a System, for the handles' calls.
struct SystemAccess {
  static SystemState* State(const System* system) { return system != nullptr ? system->m_State : nullptr; }
};

// Makes `context` current on this thread when it is not already. A system makes its context the
// process's current one when no other is (the usual case: one system), so this costs a look at
// a thread-local; a thread that works on a second system gets it as its own thread context.
struct ContextScope {
  explicit ContextScope(ALCcontext* context) {
    if (context != nullptr && alcGetCurrentContext() != context) alcSetThreadContext(context);
  }
};

// A fresh generation, never 0, unique in the process.
u32 NextGeneration();

// The mix clock in output samples.
u64 MixClock(const SystemState& s);

// The live channel or group a handle names, or null; a channel whose sound is over is ended here.
ChannelSlot* FindChannel(SystemState& s, u32 index, u32 generation);
GroupSlot* FindGroup(SystemState& s, u32 index, u32 generation);
SoundSlot* FindSound(SystemState& s, u32 index, u32 generation);

// Whether channel `c` plays at or below group `group`.
bool IsUnder(const SystemState& s, const ChannelSlot& c, u32 group);
// Gives the channel's source its gain, pitch, pause and placement as the tree says now.
void ApplyChannel(SystemState& s, ChannelSlot& c, u64 now);
// ApplyChannel for every channel at or below `group`.
void ApplyUnder(SystemState& s, u32 group);
// Where a 2D or 3D channel sits.
void ApplySpatial(SystemState& s, ChannelSlot& c);
// Frees the channel's slot: the source stops, the handle goes stale.
void EndChannel(SystemState& s, ChannelSlot& c);
// Ends the channel when its sound is over and its source has played everything; true if so.
bool ReapIfOver(SystemState& s, ChannelSlot& c);
// The fade factor of `control` at `now`.
float FadeAt(const Control& control, u64 now);

// One refill pass: queues decoded audio on every stream that has room, restarts starved
// sources, ends the channels that are over and steps the fades to where they will be
// `lookahead` output samples on (OpenAL ramps a gain change over its next mix, so aiming at the
// end of that mix follows the envelope). Takes refillLock and lock.
void Refill(SystemState& s, u64 lookahead);

}  // namespace Aural
