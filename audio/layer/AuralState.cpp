// The tables of one sound system: lookups, the walk up the group tree that gives each source its
// gain, pitch and pause, ending channels, and the refill pass that keeps the streams fed.
#include "audio/layer/AuralState.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"

namespace Aural {

// Zero marks a free slot, so it is skipped when the counter wraps. One counter serves all callers,
// and relaxed order is enough because only uniqueness matters, not ordering with other memory.
u32 NextGeneration() {
  static std::atomic<u32> counter{0};
  u32 g = counter.fetch_add(1, std::memory_order_relaxed) + 1;
  while (g == 0) g = counter.fetch_add(1, std::memory_order_relaxed) + 1;
  return g;
}

u64 MixClock(const SystemState& s) {
  // Without a device or a valid rate the clock stands at 0.
  if (s.device == nullptr || s.sampleRate <= 0) return 0;
  ALCint64SOFT ns = 0;
  alcGetInteger64vSOFT(s.device, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
  if (ns <= 0) return 0;
  // Whole seconds and the rest apart, so the product cannot overflow; rounded to the nearest
  // sample (the device keeps its clock as samples mixed, truncated to nanoseconds).
  const u64 seconds = static_cast<u64>(ns) / 1000000000u;
  const u64 rest = static_cast<u64>(ns) % 1000000000u;
  const u64 rate = static_cast<u64>(s.sampleRate);
  // At 48000 Hz one sample lasts 20833.3 ns and is reported as 20833. The remainder gives
  // 999984000, and adding half a billion before dividing yields 1, where plain division would give
  // 0.
  return seconds * rate + (rest * rate + 500000000u) / 1000000000u;
}

ChannelSlot* FindChannel(SystemState& s, u32 index, u32 generation) {
  if (index >= s.channels.size() || generation == 0) return nullptr;
  ChannelSlot& c = s.channels[index];
  if (c.generation != generation) return nullptr;
  // A lookup can end the channel: once its sound has played out, the handle goes stale here. The
  // system's context must therefore be current.
  if (ReapIfOver(s, c)) return nullptr;
  return &c;
}

GroupSlot* FindGroup(SystemState& s, u32 index, u32 generation) {
  if (index >= s.groups.size() || generation == 0) return nullptr;
  GroupSlot& g = s.groups[index];
  return g.generation == generation ? &g : nullptr;
}

SoundSlot* FindSound(SystemState& s, u32 index, u32 generation) {
  if (index >= s.sounds.size() || generation == 0) return nullptr;
  SoundSlot& sound = s.sounds[index];
  return sound.generation == generation ? &sound : nullptr;
}

// Climbs from the channel's group to the root, so a group contains channels of its nested groups,
// and the master contains them all.
bool IsUnder(const SystemState& s, const ChannelSlot& c, u32 group) {
  for (u32 g = c.group; g != kNoSlot; g = s.groups[g].parent) {
    if (g == group) return true;
  }
  return false;
}

float FadeAt(const Control& control, u64 now) {
  const std::vector<FadePoint>& points = control.fades;
  // No points means no fade, a factor of 1 that leaves the volume alone.
  if (points.empty()) return 1.0f;
  // Outside the points the nearest end's level holds, before the first as well as after the last.
  if (now <= points.front().clock) return points.front().volume;
  if (now >= points.back().clock) return points.back().volume;
  const auto next = std::upper_bound(points.begin(), points.end(), now,
                                     [](u64 t, const FadePoint& p) { return t < p.clock; });
  // The early returns guarantee a point on each side. Since upper_bound finds a clock strictly
  // after now, b.clock exceeds a.clock and the division is never by zero, even with duplicate
  // clocks.
  const FadePoint& a = *(next - 1);
  const FadePoint& b = *next;
  // From 1.0 at clock 1000 to 0.0 at 2000, now 1250 gives t = 0.25 and a level of 0.75.
  const double t = static_cast<double>(now - a.clock) / static_cast<double>(b.clock - a.clock);
  return static_cast<float>(a.volume + (b.volume - a.volume) * t);
}

namespace {

float ControlGain(const Control& k, u64 now) { return k.mute ? 0.0f : k.volume * FadeAt(k, now); }

// Drops the fade points that no longer shape the envelope (every point before the last one
// passed), keeping the one that holds the level.
void PruneFades(Control& k, u64 now) {
  std::vector<FadePoint>& points = k.fades;
  // With points at 100, 200 and 300 and now at 250, this ends at 1: the point at 100 goes, and 200
  // stays as the start of the running segment. The last point is never removed.
  size_t passed = 0;
  while (passed + 1 < points.size() && points[passed + 1].clock <= now) ++passed;
  if (passed > 0) points.erase(points.begin(), points.begin() + static_cast<long>(passed));
}

}  // namespace

void ApplySpatial(SystemState&, ChannelSlot& c) {
  if ((c.mode & MODE_3D) != 0) {
    alSourcei(c.source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcei(c.source, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
    alSource3f(c.source, AL_POSITION, c.position.x, c.position.y, c.position.z);
  } else {
    // A 2D sound sits at the listener's own position with spatialization off, so listener movement
    // does not affect it.
    alSourcei(c.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(c.source, AL_SOURCE_SPATIALIZE_SOFT, AL_FALSE);
    alSource3f(c.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  }
  c.positionDirty = false;
}

void ApplyChannel(SystemState& s, ChannelSlot& c, u64 now) {
  // Gains and pitches multiply and pauses combine from the channel to the root: 0.5 on the channel
  // and 0.8 on its group give 0.4.
  float gain = ControlGain(c.control, now);
  float pitch = c.control.pitch;
  bool paused = c.control.paused;
  for (u32 g = c.group; g != kNoSlot; g = s.groups[g].parent) {
    const Control& k = s.groups[g].control;
    gain *= ControlGain(k, now);
    pitch *= k.pitch;
    paused = paused || k.paused;
  }
  if (!std::isfinite(gain) || gain < 0.0f) gain = 0.0f;
  // Applied to the final product, so loud settings in several groups cannot add up past the limit.
  gain = std::min(gain, s.gainLimit);
  if (!std::isfinite(pitch) || pitch < 0.0f) pitch = 0.0f;
  // Compared with what the source last received, so unchanged values cost no OpenAL call. Code
  // that sets gain or pitch elsewhere must update these fields too.
  if (gain != c.appliedGain) {
    alSourcef(c.source, AL_GAIN, gain);
    c.appliedGain = gain;
  }
  if (pitch != c.appliedPitch) {
    alSourcef(c.source, AL_PITCH, pitch);
    c.appliedPitch = pitch;
  }
  if (paused && c.sourcePlaying) {
    alSourcePause(c.source);
    c.sourcePlaying = false;
  } else if (!paused && !c.sourcePlaying) {
    // Playing a source that has stopped would replay its queue from the start. A channel already
    // played out is ended instead, and the slot must not be used after that.
    if (ReapIfOver(s, c)) return;
    alSourcePlay(c.source);
    c.sourcePlaying = true;
    c.started = true;
  }
}

void ApplyUnder(SystemState& s, u32 group) {
  const u64 now = MixClock(s);
  for (ChannelSlot& c : s.channels) {
    if (c.generation != 0 && IsUnder(s, c, group)) ApplyChannel(s, c, now);
  }
}

void EndChannel(SystemState&, ChannelSlot& c) {
  // Must come first: OpenAL refuses to change the buffer of a playing or paused source. Setting it
  // to 0 then detaches the whole queue, so all buffers count as free.
  alSourceStop(c.source);
  alSourcei(c.source, AL_BUFFER, 0);
  c.freeBuffers.assign(std::begin(c.buffers), std::end(c.buffers));
  // From here on every handle to this channel is stale and the slot can be reused.
  c.generation = 0;
  c.stream.reset();
  c.streamDone = false;
  c.control = Control();
  c.sourcePlaying = false;
  c.started = false;
  c.positionDirty = false;
  c.sound = kNoSlot;
  c.soundGeneration = 0;
}

bool ReapIfOver(SystemState& s, ChannelSlot& c) {
  if (c.generation == 0) return true;
  // A stopped source alone does not mean the end, as it may have run dry or never started. Only
  // one that has started and has no more data to come is over.
  if (!c.streamDone || !c.started) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(c.source, AL_SOURCE_STATE, &state);
  if (state != AL_STOPPED) return false;
  EndChannel(s, c);
  return true;
}

void Refill(SystemState& s, u64 lookahead) {
  // Passes share the work list and the scratch buffers, so only one may run at a time. This lock
  // is taken before the system's lock; keep that order.
  std::lock_guard<std::mutex> pass(s.refillLock);
  std::vector<SystemState::RefillWork>& work = s.work;
  work.clear();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.context == nullptr) return;
    ContextScope scope(s.context);
    // Fades are evaluated slightly ahead, by the caller's lookahead in samples.
    const u64 now = MixClock(s) + lookahead;
    for (u32 i = 0; i < s.channels.size(); ++i) {
      ChannelSlot& c = s.channels[i];
      if (c.generation == 0) continue;
      if (ReapIfOver(s, c)) continue;
      ALint processed = 0;
      alGetSourcei(c.source, AL_BUFFERS_PROCESSED, &processed);
      while (processed-- > 0) {
        ALuint id = 0;
        alSourceUnqueueBuffers(c.source, 1, &id);
        // A failed unqueue gives no usable buffer, so stop before a zero id gets into the free
        // list.
        if (alGetError() != AL_NO_ERROR) break;
        c.freeBuffers.push_back(id);
      }
      if (!c.streamDone && !c.freeBuffers.empty() && c.stream != nullptr) {
        SystemState::RefillWork item;
        item.slot = i;
        item.generation = c.generation;
        // The item holds the stream itself, because decoding runs unlocked and the channel may
        // drop its own pointer meanwhile.
        item.stream = c.stream;
        item.buffers = static_cast<int>(c.freeBuffers.size());
        work.push_back(std::move(item));
      }
      // Fades move with the clock; everything else is already on the source.
      bool fading = !c.control.fades.empty();
      // A fade on any group above moves this channel's gain too.
      for (u32 g = c.group; g != kNoSlot && !fading; g = s.groups[g].parent) fading = !s.groups[g].control.fades.empty();
      if (fading) ApplyChannel(s, c, now);
    }
    for (GroupSlot& g : s.groups) {
      if (g.generation != 0) PruneFades(g.control, now);
    }
    for (ChannelSlot& c : s.channels) {
      if (c.generation != 0) PruneFades(c.control, now);
    }
  }

  // Decoding, outside the lock: each slot's scratch is only touched by this pass.
  for (SystemState::RefillWork& item : work) {
    Detail::OggStream& stream = *item.stream;
    std::vector<float>& scratch = s.channels[item.slot].scratch;
    // Each buffer gets a fixed stretch of scratch, so buffer 2 starts at perBuffer * 2 even if an
    // earlier read came up short.
    const size_t perBuffer = static_cast<size_t>(kBufferFrames) * stream.OutChannels();
    scratch.resize(perBuffer * kStreamBuffers);
    int filled = 0;
    for (; filled < item.buffers && !stream.Ended(); ++filled) {
      item.frames[filled] = stream.Read(scratch.data() + perBuffer * filled, kBufferFrames);
      if (item.frames[filled] == 0) break;
    }
    item.buffers = filled;
    item.ended = stream.Ended();
    if (stream.Failed()) {
      Core::Log::App()->warn("Audio: decoding \"{0}\" failed ({1}); its channel ends", stream.Path(), stream.Error());
    }
  }

  std::lock_guard<std::mutex> guard(s.lock);
  // The system may have closed while the lock was free, so the context is checked again.
  if (s.context == nullptr) return;
  ContextScope scope(s.context);
  for (SystemState::RefillWork& item : work) {
    ChannelSlot& c = s.channels[item.slot];
    // The generation tells a reused slot from the one decoded for; the audio for the old one is
    // dropped.
    if (c.generation != item.generation) continue;  // stopped or stolen meanwhile
    // A source that ran dry stopped by itself, and everything on it has been heard: take it all
    // off before queueing, so that starting it again does not replay it.
    ALint state = AL_PLAYING;
    alGetSourcei(c.source, AL_SOURCE_STATE, &state);
    const bool starved = state == AL_STOPPED;
    if (starved) {
      alSourcei(c.source, AL_BUFFER, 0);
      c.freeBuffers.assign(std::begin(c.buffers), std::end(c.buffers));
    }
    const size_t perBuffer = static_cast<size_t>(kBufferFrames) * item.stream->OutChannels();
    // Frame counts are checked per buffer because a read may have returned nothing.
    for (int b = 0; b < item.buffers && item.frames[b] > 0 && !c.freeBuffers.empty(); ++b) {
      const ALuint id = c.freeBuffers.back();
      c.freeBuffers.pop_back();
      alBufferData(id, c.format, c.scratch.data() + perBuffer * b,
                   static_cast<ALsizei>(sizeof(float) * item.frames[b] * item.stream->OutChannels()), c.rate);
      alSourceQueueBuffers(c.source, 1, &id);
    }
    // Set only after the last data is queued; otherwise ReapIfOver could end a starved channel
    // before its tail is heard.
    if (item.ended) c.streamDone = true;
    // sourcePlaying is still true after running dry, so the source is restarted here. A paused
    // channel has it false and waits for ApplyChannel.
    if (starved && c.sourcePlaying) alSourcePlay(c.source);
  }
  work.clear();
}

}  // namespace Aural
