// The sound system: its output (a device, or a loopback device rendered by our thread or by the
// caller), the channel and group tables, sounds, playSound with its stealing rule, the listener
// and update.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "audio/layer/AuralState.h"
#include "core/Log.h"

namespace Aural {

namespace {

// Opens an OpenAL output, owns the tables of channels, groups and sounds, and turns a sound file
// into a streaming channel. init opens the output, builds one source with its buffers per channel
// and starts a worker, except for Loopback, where renderLoopback drives the mix. createSound
// checks a file, and playSound opens a decoder for it, picks a channel and queues the first
// buffers; Refill then keeps the queue fed. Shared state sits behind SystemState::lock, which is
// dropped while files are opened and decoded, so handles are looked up again afterwards. close
// undoes init, and release also deletes the state.
constexpr auto kRefillPeriod = std::chrono::milliseconds(10);

bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The stream thread with an output device: the device mixes on its own; we keep the streams fed
// and the fades moving.
void DeviceLoop(SystemState* s) {
  // The lock covers the read of quit and the wait, so a quit set by close cannot slip in between
  // them unseen. It is let go around Refill, which takes the same non-recursive mutex itself.
  std::unique_lock<std::mutex> guard(s->lock);
  while (!s->quit) {
    guard.unlock();
    // The lookahead is 10 ms of output, matching kRefillPeriod: 480 samples at 48000 Hz.
    Refill(*s, static_cast<u64>(s->sampleRate / 100));
    guard.lock();
    s->wake.wait_for(guard, kRefillPeriod, [s] { return s->quit; });
  }
}

// Without a device: mix into nothing in real time, so sounds still advance and end.
void SilentLoop(SystemState* s) {
  using Clock = std::chrono::steady_clock;
  const int period = std::max(1, s->sampleRate / 100);  // 10 ms
  // The step comes from the whole number of frames really rendered, not from a flat 10 ms, so the
  // clock does not drift. At 11025 Hz a period is 110 frames, which last about 9.977 ms.
  const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
      static_cast<double>(period) / s->sampleRate));
  // Two floats per frame, since OpenLoopback asks for stereo float.
  std::vector<float> sink(static_cast<size_t>(period) * 2);
  auto next = Clock::now();
  std::unique_lock<std::mutex> guard(s->lock);
  while (!s->quit) {
    guard.unlock();
    Refill(*s, static_cast<u64>(period));
    alcRenderSamplesSOFT(s->device, sink.data(), period);
    // The deadline moves on from the previous deadline, not from now, so the time spent refilling
    // and mixing does not add up. A thread 50 ms late finds its next few deadlines already past
    // and catches up with passes that hardly wait; beyond 200 ms the lost time is dropped.
    next += step;
    const auto now = Clock::now();
    if (now > next + std::chrono::milliseconds(200)) next = now;  // fell far behind: do not race to catch up
    guard.lock();
    s->wake.wait_until(guard, next, [s] { return s->quit; });
  }
}

// Opens a loopback device and its context at `rate`, stereo float.
bool OpenLoopback(SystemState& s, int rate, int maxChannels) {
  s.device = alcLoopbackOpenDeviceSOFT(nullptr);
  if (s.device == nullptr) return false;
  // A zero-terminated list of key and value pairs. Channel layout and sample type must match the
  // buffers given to alcRenderSamplesSOFT: two floats per frame. Mono and stereo sources are each
  // requested up to maxChannels, because any channel may play either kind.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                               ALC_FREQUENCY, rate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
                               ALC_MONO_SOURCES, maxChannels, ALC_STEREO_SOURCES, maxChannels, 0};
  s.context = alcCreateContext(s.device, attributes);
  if (s.context == nullptr) {
    alcCloseDevice(s.device);
    s.device = nullptr;
    return false;
  }
  return true;
}

// Opens the default device and its context. On failure nothing stays open and both pointers are
// null, so init can go on to try a loopback device.
bool OpenDevice(SystemState& s, int rate, int maxChannels) {
  s.device = alcOpenDevice(nullptr);
  if (s.device == nullptr) return false;
  std::vector<ALCint> attributes = {ALC_HRTF_SOFT, ALC_FALSE, ALC_MONO_SOURCES, maxChannels, ALC_STEREO_SOURCES,
                                    maxChannels};
  // A rate of 0 leaves the choice to the device; init reads back what it got.
  if (rate > 0) attributes.insert(attributes.end(), {ALC_FREQUENCY, rate});
  attributes.push_back(0);
  s.context = alcCreateContext(s.device, attributes.data());
  if (s.context == nullptr) {
    alcCloseDevice(s.device);
    s.device = nullptr;
    return false;
  }
  return true;
}

void CloseOutput(SystemState& s) {
  // The thread's own context is cleared first because alcGetCurrentContext reports it ahead of the
  // process-wide one. A context must not be current when destroyed, and a device cannot be closed
  // while it still has a context.
  if (alcGetThreadContext() == s.context) alcSetThreadContext(nullptr);
  if (alcGetCurrentContext() == s.context) alcMakeContextCurrent(nullptr);
  if (s.context != nullptr) alcDestroyContext(s.context);
  if (s.device != nullptr) alcCloseDevice(s.device);
  s.context = nullptr;
  s.device = nullptr;
}

// A channel for a new sound: a free one, else the least important that is not more important
// than a new channel (highest priority number, then started first); kNoSlot when none.
u32 PickChannel(SystemState& s) {
  u32 best = kNoSlot;
  for (u32 i = 0; i < s.channels.size(); ++i) {
    ChannelSlot& c = s.channels[i];
    // A free slot ends the search at once, even when a channel to steal was already noted.
    // ReapIfOver frees a finished channel, so its slot counts as free too.
    if (c.generation == 0 || ReapIfOver(s, c)) return i;
    // A lower number is more important. Channels more important than kDefaultPriority, which a new
    // channel gets, are never stolen; equal ones can be.
    if (c.priority < kDefaultPriority) continue;
    if (best == kNoSlot || c.priority > s.channels[best].priority ||
        (c.priority == s.channels[best].priority && c.order < s.channels[best].order)) {
      best = i;
    }
  }
  // May name a live channel, which the caller has to end before reusing the slot.
  return best;
}

}  // namespace

// Each System goes into a registry that never deletes it. release deletes only the state behind
// it, so later calls find m_State null and return ERR_INVALID_HANDLE.
Result System_Create(System** system) {
  if (system == nullptr) return Result::ERR_INVALID_PARAM;
  // Systems live for the whole process, so that a pointer kept past release stays safe to call.
  static std::mutex registryLock;
  static auto* registry = new std::vector<System*>();
  std::lock_guard<std::mutex> guard(registryLock);
  registry->push_back(new System());
  *system = registry->back();
  (*system)->m_State = new SystemState();
  return Result::OK;
}

// Only records the wish for the next init; it is refused while an output is open.
Result System::setOutput(Output output) {
  if (m_State == nullptr) return Result::ERR_INVALID_HANDLE;
  std::lock_guard<std::mutex> guard(m_State->lock);
  if (m_State->context != nullptr) return Result::ERR_INITIALIZED;
  m_Output = output;
  return Result::OK;
}

Result System::getOutput(Output* output) const {
  if (m_State == nullptr) return Result::ERR_INVALID_HANDLE;
  if (output == nullptr) return Result::ERR_INVALID_PARAM;
  std::lock_guard<std::mutex> guard(m_State->lock);
  *output = m_State->context != nullptr ? m_State->output : m_Output;
  return Result::OK;
}

// The speaker mode and speaker count are ignored, as the output is stereo. A rate of 0 means no
// preference: the device's own rate, or kLoopbackRate without a device.
Result System::setSoftwareFormat(int sampleRate, SpeakerMode, int) {
  if (m_State == nullptr) return Result::ERR_INVALID_HANDLE;
  if (sampleRate != 0 && (sampleRate < 8000 || sampleRate > 192000)) return Result::ERR_INVALID_PARAM;
  std::lock_guard<std::mutex> guard(m_State->lock);
  if (m_State->context != nullptr) return Result::ERR_INITIALIZED;
  m_RequestedRate = sampleRate;
  return Result::OK;
}

Result System::init(int maxChannels, u32, void*) {
  if (m_State == nullptr) return Result::ERR_INVALID_HANDLE;
  if (maxChannels < 1 || maxChannels > 256) return Result::ERR_INVALID_PARAM;
  SystemState& s = *m_State;
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.context != nullptr) return Result::ERR_INITIALIZED;

  Output running = m_Output;
  bool opened = false;
  // Only Auto tries a device, and only Auto falls back to NoSound. An explicit NoSound or Loopback
  // goes straight to the loopback device below.
  if (running == Output::Auto) {
    opened = OpenDevice(s, m_RequestedRate, maxChannels);
    if (!opened) {
      Core::Log::App()->warn("Audio: no output device could be opened; sound is mixed in real time into silence");
      running = Output::NoSound;
    }
  }
  if (!opened) opened = OpenLoopback(s, m_RequestedRate > 0 ? m_RequestedRate : kLoopbackRate, maxChannels);
  if (!opened) {
    Core::Log::App()->error("Audio: the output could not be started");
    return Result::ERR_OUTPUT_INIT;
  }
  s.output = running;
  if (alcGetCurrentContext() == nullptr) alcMakeContextCurrent(s.context);
  ContextScope scope(s.context);
  ALCint rate = 0;
  // The device may run at another rate than requested, so the real one is read back; the worker
  // loops derive their periods and lookaheads from it.
  alcGetIntegerv(s.device, ALC_FREQUENCY, 1, &rate);
  s.sampleRate = rate > 0 ? rate : kLoopbackRate;
  s.gainLimit = std::max(1.0f, alGetFloat(AL_GAIN_LIMIT_SOFT));
  // With no distance model and no Doppler factor, a position only pans a source and does not
  // change its loudness or pitch.
  alDistanceModel(AL_NONE);
  alDopplerFactor(0.0f);
  // Drops any earlier error, so that the check in the loop below reports only failures of its own
  // calls.
  alGetError();

  s.channels = std::vector<ChannelSlot>(static_cast<size_t>(maxChannels));
  for (ChannelSlot& c : s.channels) {
    alGenSources(1, &c.source);
    alGenBuffers(kStreamBuffers, c.buffers);
    if (alGetError() != AL_NO_ERROR) {
      Core::Log::App()->error("Audio: the output has fewer than {0} voices", maxChannels);
      // Covers the slots not reached yet as well: their source is 0 and is skipped, and
      // alDeleteBuffers ignores buffer name 0.
      for (ChannelSlot& made : s.channels) {
        if (made.source != 0) alDeleteSources(1, &made.source);
        alDeleteBuffers(kStreamBuffers, made.buffers);
      }
      s.channels.clear();
      CloseOutput(s);
      return Result::ERR_OUTPUT_INIT;
    }
    // A source's maximum gain is 1.0 by default, which would cut any amplification above it.
    alSourcef(c.source, AL_MAX_GAIN, s.gainLimit);
    alSourcef(c.source, AL_ROLLOFF_FACTOR, 0.0f);
    c.freeBuffers.assign(std::begin(c.buffers), std::end(c.buffers));
  }
  // Slot 0 becomes the master group, whose parent stays kNoSlot. Its fresh generation makes master
  // handles from before a close stale.
  s.groups.assign(1, GroupSlot());
  s.groups[0].generation = NextGeneration();
  s.freeGroups.clear();
  s.listenerPosition = Vector();
  s.listenerForward = Vector{0.0f, 0.0f, -1.0f};
  s.listenerUp = Vector{0.0f, 1.0f, 0.0f};
  s.listenerDirty = false;
  // close leaves quit set, so it must be cleared before a worker starts, or the thread would end
  // at once. The worker then blocks on the lock until init returns. Loopback gets no thread.
  s.quit = false;
  if (s.output == Output::Auto) s.worker = std::thread(DeviceLoop, &s);
  if (s.output == Output::NoSound) s.worker = std::thread(SilentLoop, &s);
  return Result::OK;
}

Result System::getSoftwareFormat(int* sampleRate, SpeakerMode* mode, int* numRawSpeakers) const {
  if (m_State == nullptr) return Result::ERR_INVALID_HANDLE;
  std::lock_guard<std::mutex> guard(m_State->lock);
  if (m_State->context == nullptr) return Result::ERR_UNINITIALIZED;
  if (sampleRate != nullptr) *sampleRate = m_State->sampleRate;
  if (mode != nullptr) *mode = SpeakerMode::STEREO;
  if (numRawSpeakers != nullptr) *numRawSpeakers = 2;
  return Result::OK;
}

// The name is ignored. The new group hangs directly below the master.
Result System::createChannelGroup(const char*, ChannelGroup* group) {
  if (m_State == nullptr) return Result::ERR_INVALID_HANDLE;
  if (group == nullptr) return Result::ERR_INVALID_PARAM;
  SystemState& s = *m_State;
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.context == nullptr) return Result::ERR_UNINITIALIZED;
  u32 index = 0;
  if (!s.freeGroups.empty()) {
    index = s.freeGroups.back();
    s.freeGroups.pop_back();
  } else {
    index = static_cast<u32>(s.groups.size());
    // Growing the vector can move its elements, so no GroupSlot pointer may be kept across this
    // call.
    s.groups.emplace_back();
  }
  GroupSlot& g = s.groups[index];
  g = GroupSlot();
  g.generation = NextGeneration();
  g.parent = 0;
  *group = ChannelGroup(this, index, g.generation);
  return Result::OK;
}

Result System::getMasterChannelGroup(ChannelGroup* group) const {
  if (m_State == nullptr) return Result::ERR_INVALID_HANDLE;
  if (group == nullptr) return Result::ERR_INVALID_PARAM;
  std::lock_guard<std::mutex> guard(m_State->lock);
  if (m_State->context == nullptr || m_State->groups.empty()) return Result::ERR_UNINITIALIZED;
  *group = ChannelGroup(const_cast<System*>(this), 0, m_State->groups[0].generation);
  return Result::OK;
}

Result System::createSound(const char* path, Mode mode, void*, Sound* sound) {
  if (m_State == nullptr) return Result::ERR_INVALID_HANDLE;
  if (path == nullptr || sound == nullptr) return Result::ERR_INVALID_PARAM;
  {
    std::lock_guard<std::mutex> guard(m_State->lock);
    if (m_State->context == nullptr) return Result::ERR_UNINITIALIZED;
  }
  // The file is opened and checked outside the lock: loads run on several threads at once.
  Detail::StreamInfo info;
  std::string reason;
  const Result probed = Detail::ProbeOgg(path, &info, &reason);
  if (probed != Result::OK) {
    Core::Log::App()->warn("Audio: the sound file \"{0}\" is not played: {1}", path, reason);
    return probed;
  }
  SystemState& s = *m_State;
  std::lock_guard<std::mutex> guard(s.lock);
  // close may have run while the file was being checked, so the context is tested again.
  if (s.context == nullptr) return Result::ERR_UNINITIALIZED;
  u32 index = 0;
  if (!s.freeSounds.empty()) {
    index = s.freeSounds.back();
    s.freeSounds.pop_back();
  } else {
    index = static_cast<u32>(s.sounds.size());
    s.sounds.emplace_back();
  }
  SoundSlot& slot = s.sounds[index];
  slot = SoundSlot();
  slot.generation = NextGeneration();
  slot.path = path;
  // Reduces the flags to one choice each: LOOP_NORMAL wins over LOOP_OFF and MODE_3D over MODE_2D,
  // and with neither given the sound is 2D and does not loop. CREATESTREAM is set whatever the
  // caller passed.
  slot.mode = ((mode & (LOOP_OFF | LOOP_NORMAL)) != 0 ? (mode & LOOP_NORMAL ? LOOP_NORMAL : LOOP_OFF) : LOOP_OFF) |
              ((mode & MODE_3D) != 0 ? MODE_3D : MODE_2D) | CREATESTREAM;
  slot.info = info;
  *sound = Sound(this, index, slot.generation);
  return Result::OK;
}

Result System::playSound(Sound sound, ChannelGroup group, bool paused, Channel* channel) {
  if (m_State == nullptr) return Result::ERR_INVALID_HANDLE;
  SystemState& s = *m_State;
  // Handles from another System are refused, since their indices refer to its tables. An empty
  // group handle means the master, slot 0.
  if (sound.m_System != this || (group && group.m_System != this)) return Result::ERR_INVALID_HANDLE;
  std::string path;
  Mode mode = 0;
  int loopCount = -1;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.context == nullptr) return Result::ERR_UNINITIALIZED;
    const SoundSlot* slot = FindSound(s, sound.m_Index, sound.m_Generation);
    if (slot == nullptr) return Result::ERR_INVALID_HANDLE;
    if (group && FindGroup(s, group.m_Index, group.m_Generation) == nullptr) return Result::ERR_INVALID_HANDLE;
    // Copied, because the slot may be freed or reused once the lock is dropped.
    path = slot->path;
    mode = slot->mode;
    loopCount = slot->loopCount;
  }

  // The channel's own decoder, opened and started outside the lock.
  std::string reason;
  std::shared_ptr<Detail::OggStream> stream = Detail::OggStream::Open(path, &reason);
  if (stream == nullptr) {
    Core::Log::App()->warn("Audio: the sound file \"{0}\" cannot be played: {1}", path, reason);
    return Result::ERR_FILE_BAD;
  }
  // The stored count applies only to a looping sound, where -1 repeats forever; otherwise 0 ends
  // the stream at the end of the file.
  stream->SetLoops((mode & LOOP_NORMAL) != 0 ? loopCount : 0);
  const size_t perBuffer = static_cast<size_t>(kBufferFrames) * stream->OutChannels();
  std::vector<float> first(perBuffer * kStartBuffers);
  int frames[kStartBuffers] = {};
  int decoded = 0;
  // Stops early for short sounds. A file of 6000 frames without looping gives 4096 and then 1904
  // frames. One of exactly 4096 fills the first buffer, and the second Read returns 0 and marks
  // the end, so decoded stays 1.
  for (; decoded < kStartBuffers && !stream->Ended(); ++decoded) {
    frames[decoded] = stream->Read(first.data() + perBuffer * decoded, kBufferFrames);
    if (frames[decoded] == 0) break;
  }
  // A decode error does not fail the call: the stream counts as ended, and what was decoded before
  // the error is still queued.
  if (stream->Failed()) {
    Core::Log::App()->warn("Audio: decoding \"{0}\" failed ({1}); its channel ends", path, stream->Error());
  }

  std::lock_guard<std::mutex> guard(s.lock);
  if (s.context == nullptr) return Result::ERR_UNINITIALIZED;
  // The sound, the group or the whole system may have gone while the lock was dropped, so each is
  // checked again before a channel is taken.
  if (FindSound(s, sound.m_Index, sound.m_Generation) == nullptr) return Result::ERR_INVALID_HANDLE;
  u32 groupIndex = 0;
  if (group) {
    if (FindGroup(s, group.m_Index, group.m_Generation) == nullptr) return Result::ERR_INVALID_HANDLE;
    groupIndex = group.m_Index;
  }
  ContextScope scope(s.context);
  const u32 index = PickChannel(s);
  if (index == kNoSlot) return Result::ERR_CHANNEL_ALLOC;
  ChannelSlot& c = s.channels[index];
  if (c.generation != 0) EndChannel(s, c);  // stolen

  // The new generation makes handles to the slot's previous sound stale.
  c.generation = NextGeneration();
  c.group = groupIndex;
  c.control = Control();
  c.control.paused = paused;
  c.mode = mode & (LOOP_OFF | LOOP_NORMAL | MODE_2D | MODE_3D);
  c.priority = kDefaultPriority;
  c.order = ++s.playOrder;
  c.loopCount = loopCount;
  c.sound = sound.m_Index;
  c.soundGeneration = sound.m_Generation;
  c.position = Vector();
  c.stream = stream;
  c.streamDone = stream->Ended();
  c.format = stream->OutChannels() == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32;
  c.rate = stream->SampleRate();
  c.sourcePlaying = false;
  c.started = false;
  // OpenAL accepts no negative gain or pitch, so -1 cannot equal a value already given to the
  // source.
  c.appliedGain = -1.0f;
  c.appliedPitch = -1.0f;
  for (int b = 0; b < decoded && frames[b] > 0 && !c.freeBuffers.empty(); ++b) {
    const ALuint id = c.freeBuffers.back();
    c.freeBuffers.pop_back();
    // The size is in bytes: a full stereo buffer is 4096 * 2 * 4 = 32768. OpenAL copies the data,
    // so the local vector may go away afterwards.
    alBufferData(id, c.format, first.data() + perBuffer * b,
                 static_cast<ALsizei>(sizeof(float) * frames[b] * stream->OutChannels()), c.rate);
    alSourceQueueBuffers(c.source, 1, &id);
  }
  // Loops are made by the decoder going back to the start. AL_LOOPING would repeat the queue
  // itself, and its buffers would never be released for refilling.
  alSourcei(c.source, AL_LOOPING, AL_FALSE);
  ApplySpatial(s, c);
  // Comes after the buffers are queued and the source is placed, because a source played with an
  // empty queue stops immediately.
  ApplyChannel(s, c, MixClock(s));
  if (channel != nullptr) *channel = Channel(this, index, c.generation);
  return Result::OK;
}

Result System::set3DListenerAttributes(int listener, const Vector* position, const Vector*, const Vector* forward,
                                       const Vector* up) {
  if (m_State == nullptr) return Result::ERR_INVALID_HANDLE;
  if (listener != 0) return Result::ERR_INVALID_PARAM;
  SystemState& s = *m_State;
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.context == nullptr) return Result::ERR_UNINITIALIZED;
  // Position and orientation are taken independently, and a null or non-finite one keeps its old
  // value. The velocity is ignored. Nothing reaches OpenAL until update.
  if (position != nullptr && Finite(*position)) s.listenerPosition = *position;
  if (forward != nullptr && up != nullptr && Finite(*forward) && Finite(*up)) {
    // Keep the last good orientation for a zero or degenerate pair.
    const Vector& f = *forward;
    const Vector& u = *up;
    // The cross product is zero when the two vectors are parallel or one is zero. Forward (0,0,-1)
    // and up (0,1,0) give (1,0,0), squared length 1, and are accepted.
    const float cx = f.y * u.z - f.z * u.y, cy = f.z * u.x - f.x * u.z, cz = f.x * u.y - f.y * u.x;
    if (cx * cx + cy * cy + cz * cz > 1e-12f) {
      s.listenerForward = f;
      s.listenerUp = u;
    }
  }
  s.listenerDirty = true;
  return Result::OK;
}

Result System::update() {
  if (m_State == nullptr) return Result::ERR_INVALID_HANDLE;
  SystemState& s = *m_State;
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.context == nullptr) return Result::ERR_UNINITIALIZED;
  ContextScope scope(s.context);
  // Holds back the changes below until alProcessUpdatesSOFT, so the listener and the sources move
  // together in the mix.
  alDeferUpdatesSOFT();
  if (s.listenerDirty) {
    alListener3f(AL_POSITION, s.listenerPosition.x, s.listenerPosition.y, s.listenerPosition.z);
    const ALfloat orientation[6] = {s.listenerForward.x, s.listenerForward.y, s.listenerForward.z,
                                    s.listenerUp.x,      s.listenerUp.y,      s.listenerUp.z};
    alListenerfv(AL_ORIENTATION, orientation);
    s.listenerDirty = false;
  }
  for (ChannelSlot& c : s.channels) {
    if (c.generation == 0 || ReapIfOver(s, c)) continue;
    if (c.positionDirty && (c.mode & MODE_3D) != 0) {
      alSource3f(c.source, AL_POSITION, c.position.x, c.position.y, c.position.z);
    }
    // Cleared for 2D channels too, whose position is kept in the slot but not sent.
    c.positionDirty = false;
  }
  alProcessUpdatesSOFT();
  return Result::OK;
}

Result System::getChannelsPlaying(int* channels) const {
  if (m_State == nullptr) return Result::ERR_INVALID_HANDLE;
  if (channels == nullptr) return Result::ERR_INVALID_PARAM;
  SystemState& s = *m_State;
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.context == nullptr) return Result::ERR_UNINITIALIZED;
  ContextScope scope(s.context);
  int count = 0;
  for (ChannelSlot& c : s.channels) {
    // Channels that are over are ended here, so even this const query can change the table. Pause
    // is not tested, so paused channels count.
    if (c.generation != 0 && !ReapIfOver(s, c)) ++count;
  }
  *channels = count;
  return Result::OK;
}

Result System::renderLoopback(float* samples, int frames) {
  if (m_State == nullptr) return Result::ERR_INVALID_HANDLE;
  if (samples == nullptr || frames < 0) return Result::ERR_INVALID_PARAM;
  SystemState& s = *m_State;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.context == nullptr) return Result::ERR_UNINITIALIZED;
    // In the other modes the device or the worker thread already advances the mix.
    if (s.output != Output::Loopback) return Result::ERR_UNSUPPORTED;
  }
  // Mixes in short chunks so that streams are refilled and fades stepped in between: 2500 frames
  // become 1024, 1024 and 452. The caller's array needs two floats per frame.
  while (frames > 0) {
    const int chunk = std::min(frames, kRenderChunk);
    Refill(s, static_cast<u64>(chunk));
    alcRenderSamplesSOFT(s.device, samples, chunk);
    samples += static_cast<size_t>(chunk) * 2;
    frames -= chunk;
  }
  return Result::OK;
}

// Closing a system that is not open returns OK, and init may follow again.
Result System::close() {
  if (m_State == nullptr) return Result::ERR_INVALID_HANDLE;
  SystemState& s = *m_State;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.context == nullptr) return Result::OK;
    s.quit = true;
  }
  s.wake.notify_all();
  // Joined without holding the lock, which the worker needs in order to finish its pass and see
  // quit.
  if (s.worker.joinable()) s.worker.join();
  // Waits for a refill pass that renderLoopback may be running on another thread, since it works
  // on the channels cleared below.
  std::lock_guard<std::mutex> pass(s.refillLock);
  std::lock_guard<std::mutex> guard(s.lock);
  {
    ContextScope scope(s.context);
    for (ChannelSlot& c : s.channels) {
      if (c.generation != 0) EndChannel(s, c);
      // Sources go before buffers, because OpenAL refuses to delete a buffer still attached to a
      // source. Both need the context, so CloseOutput comes last.
      alDeleteSources(1, &c.source);
      alDeleteBuffers(kStreamBuffers, c.buffers);
    }
  }
  s.channels.clear();
  s.groups.clear();
  s.freeGroups.clear();
  s.sounds.clear();
  s.freeSounds.clear();
  CloseOutput(s);
  return Result::OK;
}

Result System::release() {
  if (m_State == nullptr) return Result::ERR_INVALID_HANDLE;
  close();
  delete m_State;
  m_State = nullptr;
  return Result::OK;
}

}  // namespace Aural
