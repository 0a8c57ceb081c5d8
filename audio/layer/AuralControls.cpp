// The calls on channels, groups and sounds. Each takes the system's lock, checks the handle's
// generation against its slot (a stale handle does nothing and leaves outputs untouched), and
// then changes the slot and what the sources below it hear.
#include <algorithm>
#include <cmath>

#include "audio/layer/AuralState.h"

namespace Aural {

namespace {

// The live slot a channel or group handle names, with the system locked.
struct Target {
  // Pointers here lead into the system's slot vectors, so a Target is good only inside the
  // callback, while the lock is held.
  SystemState* state = nullptr;
  ChannelSlot* channel = nullptr;  // for a channel
  GroupSlot* group = nullptr;      // for a group
  u32 index = 0;
  // Points at the control inside whichever slot was found, so volume, mute, pause, pitch and fades
  // share one code path for channels and groups.
  Control* control = nullptr;
};

// NaN, infinity and negative volumes all become silence instead of an error. There is no upper
// limit here: 2.5 is stored as 2.5, and ApplyChannel caps the combined gain at the system's
// gainLimit.
float Sanitized(float volume) { return std::isfinite(volume) && volume > 0.0f ? volume : 0.0f; }

}  // namespace

// What the handle classes reach of each other.
struct HandleAccess {
  static bool IsChannel(const ChannelControl& h) { return h.m_Kind == ChannelControl::Kind::CHANNEL; }

  // Runs `f(Target&)` on the live slot `h` names, under the lock and on the system's context;
  // ERR_INVALID_HANDLE when there is none.
  template <typename F>
  static Result With(const ChannelControl& h, F&& f) {
    // The lookup by system comes before locking because the lock itself lives in the state.
    SystemState* s = SystemAccess::State(h.m_System);
    if (s == nullptr) return Result::ERR_INVALID_HANDLE;
    // Held until `f` returns. The mutex is not recursive, so a callback must work on the slots
    // directly and never call another handle method on the same system.
    std::lock_guard<std::mutex> guard(s->lock);
    if (s->context == nullptr) return Result::ERR_INVALID_HANDLE;
    // OpenAL calls act on the current context, and even the lookup below may make some, since
    // FindChannel asks the source whether it has finished.
    ContextScope scope(s->context);
    Target t;
    t.state = s;
    t.index = h.m_Index;
    // The kind picks the table. Channel 3 and group 3 share an index but name unrelated slots.
    if (IsChannel(h)) {
      t.channel = FindChannel(*s, h.m_Index, h.m_Generation);
      if (t.channel == nullptr) return Result::ERR_INVALID_HANDLE;
      t.control = &t.channel->control;
    } else {
      t.group = FindGroup(*s, h.m_Index, h.m_Generation);
      if (t.group == nullptr) return Result::ERR_INVALID_HANDLE;
      t.control = &t.group->control;
    }
    return f(t);
  }

  // The counterpart of With for sounds. It checks the context but does not make it current, so
  // callbacks passed here should touch only the tables and make no OpenAL source calls.
  template <typename F>
  static Result WithSound(const Sound& h, F&& f) {
    SystemState* s = SystemAccess::State(h.m_System);
    if (s == nullptr) return Result::ERR_INVALID_HANDLE;
    std::lock_guard<std::mutex> guard(s->lock);
    if (s->context == nullptr) return Result::ERR_INVALID_HANDLE;
    SoundSlot* slot = FindSound(*s, h.m_Index, h.m_Generation);
    if (slot == nullptr) return Result::ERR_INVALID_HANDLE;
    return f(*s, *slot);
  }

  static ChannelGroup Group(System* system, u32 index, u32 generation) { return ChannelGroup(system, index, generation); }
  static Sound MakeSound(System* system, u32 index, u32 generation) { return Sound(system, index, generation); }
  static System* Owner(const ChannelControl& h) { return h.m_System; }
  static u32 Index(const ChannelControl& h) { return h.m_Index; }
  static u32 Generation(const ChannelControl& h) { return h.m_Generation; }
};

namespace {

// Gives the sources below the target what changed.
void Reapply(Target& t) {
  // A channel needs only its own source updated, while a group reaches each live channel in its
  // subtree, nested groups included. ApplyChannel can end a channel that turns out to be over, so
  // callers should not rely on the slot afterwards.
  if (t.channel != nullptr) {
    ApplyChannel(*t.state, *t.channel, MixClock(*t.state));
  } else {
    ApplyUnder(*t.state, t.index);
  }
}

}  // namespace

// Compares the handles themselves without locking or looking anything up, so two copies of a stale
// handle still compare equal. The kind takes part because channels and groups are numbered
// separately.
bool ChannelControl::operator==(const ChannelControl& other) const {
  return m_System == other.m_System && m_Kind == other.m_Kind && m_Index == other.m_Index &&
         m_Generation == other.m_Generation;
}

// Stores this level only; what is heard is its product with the fade level and the gains of all
// groups above.
Result ChannelControl::setVolume(float volume) const {
  volume = Sanitized(volume);
  return HandleAccess::With(*this, [&](Target& t) {
    t.control->volume = volume;
    Reapply(t);
    return Result::OK;
  });
}

// Gives back the stored level, not the audible one: mute, fades and parent groups are left out.
// After setVolume(-1) it reads 0.
Result ChannelControl::getVolume(float* volume) const {
  if (volume == nullptr) return Result::ERR_INVALID_PARAM;
  return HandleAccess::With(*this, [&](Target& t) {
    *volume = t.control->volume;
    return Result::OK;
  });
}

// Mute is a separate flag, so the volume and fade points survive it and unmuting returns to
// whatever level they give at that moment.
Result ChannelControl::setMute(bool mute) const {
  return HandleAccess::With(*this, [&](Target& t) {
    t.control->mute = mute;
    Reapply(t);
    return Result::OK;
  });
}

Result ChannelControl::getMute(bool* mute) const {
  if (mute == nullptr) return Result::ERR_INVALID_PARAM;
  return HandleAccess::With(*this, [&](Target& t) {
    *mute = t.control->mute;
    return Result::OK;
  });
}

// Pausing is combined down the tree: a channel plays only if neither it nor any group above it is
// paused, so clearing one flag may not start anything. Fade points follow the mix clock and keep
// advancing during a pause.
Result ChannelControl::setPaused(bool paused) const {
  return HandleAccess::With(*this, [&](Target& t) {
    t.control->paused = paused;
    Reapply(t);
    return Result::OK;
  });
}

// Reports this handle's own flag. A channel silenced by a paused parent group still reads false.
Result ChannelControl::getPaused(bool* paused) const {
  if (paused == nullptr) return Result::ERR_INVALID_PARAM;
  return HandleAccess::With(*this, [&](Target& t) {
    *paused = t.control->paused;
    return Result::OK;
  });
}

Result ChannelControl::setPitch(float pitch) const {
  // Zero is accepted, but negative and non-finite values are refused before the lock is taken.
  // Unlike volume, a bad pitch is an error and leaves the old value in place.
  if (!std::isfinite(pitch) || pitch < 0.0f) return Result::ERR_INVALID_PARAM;
  return HandleAccess::With(*this, [&](Target& t) {
    // Pitches multiply up the tree: 1.5 on a channel inside a group at 2.0 gives 3.0 on the
    // source.
    t.control->pitch = pitch;
    Reapply(t);
    return Result::OK;
  });
}

Result ChannelControl::getPitch(float* pitch) const {
  if (pitch == nullptr) return Result::ERR_INVALID_PARAM;
  return HandleAccess::With(*this, [&](Target& t) {
    *pitch = t.control->pitch;
    return Result::OK;
  });
}

// For a group this ends the channels below it but keeps the group, its settings and its child
// groups.
Result ChannelControl::stop() const {
  return HandleAccess::With(*this, [&](Target& t) {
    if (t.channel != nullptr) {
      EndChannel(*t.state, *t.channel);
    } else {
      for (ChannelSlot& c : t.state->channels) {
        // The generation test must come first: EndChannel leaves the old group number in a freed
        // slot, so IsUnder alone would match dead channels too.
        if (c.generation != 0 && IsUnder(*t.state, c, t.index)) EndChannel(*t.state, c);
      }
    }
    return Result::OK;
  });
}

Result ChannelControl::isPlaying(bool* playing) const {
  if (playing == nullptr) return Result::ERR_INVALID_PARAM;
  return HandleAccess::With(*this, [&](Target& t) {
    // With has already reaped a finished channel, so one that gets here counts as playing, even
    // when paused. An ended one yields ERR_INVALID_HANDLE and leaves the output alone.
    if (t.channel != nullptr) {
      *playing = true;
      return Result::OK;
    }
    bool any = false;
    for (ChannelSlot& c : t.state->channels) {
      // The loop does not stop at the first hit, so each finished channel under the group is ended
      // along the way and does not count.
      if (c.generation != 0 && IsUnder(*t.state, c, t.index) && !ReapIfOver(*t.state, c)) any = true;
    }
    *playing = any;
    return Result::OK;
  });
}

Result ChannelControl::getMode(Mode* mode) const {
  if (mode == nullptr) return Result::ERR_INVALID_PARAM;
  return HandleAccess::With(*this, [&](Target& t) {
    if (t.channel == nullptr) return Result::ERR_UNSUPPORTED;
    *mode = t.channel->mode;
    return Result::OK;
  });
}

// Changes the loop and the 2D/3D choice separately. A pair with neither bit given stays as it was:
// LOOP_NORMAL alone on a 3D channel leaves it 3D.
Result ChannelControl::setMode(Mode mode) const {
  return HandleAccess::With(*this, [&](Target& t) {
    ChannelSlot* c = t.channel;
    if (c == nullptr) return Result::ERR_UNSUPPORTED;
    if ((mode & (LOOP_OFF | LOOP_NORMAL)) != 0) {
      // Both loop bits are cleared before one is set, so exactly one remains. If the caller passes
      // both, LOOP_NORMAL wins; likewise MODE_3D below.
      c->mode = (c->mode & ~(LOOP_OFF | LOOP_NORMAL)) | ((mode & LOOP_NORMAL) != 0 ? LOOP_NORMAL : LOOP_OFF);
      // Turning looping off sends 0 to the stream but keeps loopCount, so turning it on again
      // restores the count.
      if (c->stream != nullptr) c->stream->SetLoops((c->mode & LOOP_NORMAL) != 0 ? c->loopCount : 0);
    }
    if ((mode & (MODE_2D | MODE_3D)) != 0) {
      c->mode = (c->mode & ~(MODE_2D | MODE_3D)) | ((mode & MODE_3D) != 0 ? MODE_3D : MODE_2D);
      ApplySpatial(*t.state, *c);
    }
    return Result::OK;
  });
}

// The velocity is ignored. A position with any non-finite part is dropped while the call still
// returns OK, so the last good position stays.
Result ChannelControl::set3DAttributes(const Vector* position, const Vector*) const {
  return HandleAccess::With(*this, [&](Target& t) {
    if (t.channel == nullptr) return Result::ERR_UNSUPPORTED;
    if (position != nullptr && std::isfinite(position->x) && std::isfinite(position->y) && std::isfinite(position->z)) {
      t.channel->position = *position;
      // The source is not told here; the flag records that it lags behind, and ApplySpatial clears
      // it.
      t.channel->positionDirty = true;
    }
    return Result::OK;
  });
}

Result ChannelControl::get3DAttributes(Vector* position, Vector* velocity) const {
  return HandleAccess::With(*this, [&](Target& t) {
    if (t.channel == nullptr) return Result::ERR_UNSUPPORTED;
    if (position != nullptr) *position = t.channel->position;
    // Always zero, since set3DAttributes discards the velocity it is given.
    if (velocity != nullptr) *velocity = Vector();
    return Result::OK;
  });
}

Result ChannelControl::getSystemObject(System** system) const {
  if (system == nullptr) return Result::ERR_INVALID_PARAM;
  return HandleAccess::With(*this, [&](Target&) {
    *system = m_System;
    return Result::OK;
  });
}

// Channels and groups all run on the one device clock, so both outputs get the same value. These
// are the units addFadePoint expects.
Result ChannelControl::getDSPClock(u64* clock, u64* parentClock) const {
  return HandleAccess::With(*this, [&](Target& t) {
    const u64 now = MixClock(*t.state);
    if (clock != nullptr) *clock = now;
    if (parentClock != nullptr) *parentClock = now;
    return Result::OK;
  });
}

// The clock is an absolute time on the mix clock, not an offset from now. The fade level
// multiplies the volume rather than replacing it.
Result ChannelControl::addFadePoint(u64 dspClock, float volume) const {
  volume = Sanitized(volume);
  return HandleAccess::With(*this, [&](Target& t) {
    std::vector<FadePoint>& points = t.control->fades;
    // Keeps the points sorted by clock, which FadeAt and PruneFades depend on. A point with the
    // clock of an existing one goes after it, making an immediate step at that time.
    const auto at = std::upper_bound(points.begin(), points.end(), dspClock,
                                     [](u64 clock, const FadePoint& p) { return clock < p.clock; });
    points.insert(at, FadePoint{dspClock, volume});
    Reapply(t);
    return Result::OK;
  });
}

Result ChannelControl::removeFadePoints() const {
  return HandleAccess::With(*this, [&](Target& t) {
    // With no points the fade level is 1, so a channel that had faded to 0 jumps back to its set
    // volume at once.
    t.control->fades.clear();
    Reapply(t);
    return Result::OK;
  });
}

// The handle must name a channel: this callback and the other Channel ones use t.channel without a
// null test.
Result Channel::setPriority(int priority) const {
  if (priority < 0 || priority > kMaxPriority) return Result::ERR_INVALID_PARAM;
  return HandleAccess::With(*this, [&](Target& t) {
    t.channel->priority = priority;
    return Result::OK;
  });
}

Result Channel::getPriority(int* priority) const {
  if (priority == nullptr) return Result::ERR_INVALID_PARAM;
  return HandleAccess::With(*this, [&](Target& t) {
    *priority = t.channel->priority;
    return Result::OK;
  });
}

Result Channel::getChannelGroup(ChannelGroup* group) const {
  if (group == nullptr) return Result::ERR_INVALID_PARAM;
  return HandleAccess::With(*this, [&](Target& t) {
    // This index stays valid because releasing a group first moves its channels to the parent. The
    // generation is read from the slot to make a current handle.
    const u32 g = t.channel->group;
    *group = HandleAccess::Group(m_System, g, t.state->groups[g].generation);
    return Result::OK;
  });
}

Result Channel::getCurrentSound(Sound* sound) const {
  if (sound == nullptr) return Result::ERR_INVALID_PARAM;
  return HandleAccess::With(*this, [&](Target& t) {
    *sound = HandleAccess::MakeSound(m_System, t.channel->sound, t.channel->soundGeneration);
    return Result::OK;
  });
}

Result ChannelGroup::addGroup(ChannelGroup child, bool, void** connection) const {
  // Cleared before anything is checked, so it is null even when the call fails. The unnamed bool
  // has no effect.
  if (connection != nullptr) *connection = nullptr;
  return HandleAccess::With(*this, [&](Target& t) {
    SystemState& s = *t.state;
    // An index means something only within its own system, so a child from another system is
    // refused instead of being looked up here.
    GroupSlot* c = child.m_System == m_System ? FindGroup(s, child.m_Index, child.m_Generation) : nullptr;
    if (c == nullptr) return Result::ERR_INVALID_HANDLE;
    if (child.m_Index == 0) return Result::ERR_INVALID_PARAM;  // the master stays the root
    // Walks from this group to the root looking for the child. With master > A > B, adding A to B
    // visits B, then A, and is refused. Every upward walk relies on this to end.
    for (u32 g = t.index; g != kNoSlot; g = s.groups[g].parent) {
      if (g == child.m_Index) return Result::ERR_INVALID_PARAM;  // would make a loop
    }
    // Each group has a single parent, so this also takes the child out of its former one.
    c->parent = t.index;
    ApplyUnder(s, child.m_Index);
    return Result::OK;
  });
}

// The master has no parent; asking for it succeeds and gives a default ChannelGroup.
Result ChannelGroup::getParentGroup(ChannelGroup* parent) const {
  if (parent == nullptr) return Result::ERR_INVALID_PARAM;
  return HandleAccess::With(*this, [&](Target& t) {
    const u32 p = t.group->parent;
    *parent = p == kNoSlot ? ChannelGroup() : HandleAccess::Group(m_System, p, t.state->groups[p].generation);
    return Result::OK;
  });
}

Result ChannelGroup::release() const {
  return HandleAccess::With(*this, [&](Target& t) {
    SystemState& s = *t.state;
    // The master is the root and cannot be released.
    if (t.index == 0) return Result::ERR_INVALID_PARAM;
    // Read now because the slot is wiped further down.
    const u32 parent = t.group->parent;
    // Only direct members move up to the parent; deeper channels and groups follow through their
    // own unchanged links.
    for (ChannelSlot& c : s.channels) {
      if (c.generation != 0 && c.group == t.index) c.group = parent;
    }
    for (GroupSlot& g : s.groups) {
      if (g.generation != 0 && g.parent == t.index) g.parent = parent;
    }
    *t.group = GroupSlot();
    s.freeGroups.push_back(t.index);
    // The released group's volume, pitch, mute and pause no longer count, so what moved up must be
    // recomputed.
    ApplyUnder(s, parent);
    return Result::OK;
  });
}

bool Sound::operator==(const Sound& other) const {
  return m_System == other.m_System && m_Index == other.m_Index && m_Generation == other.m_Generation;
}

// Changes the sound's own slot only; channels already playing it keep their mode, which
// ChannelControl::setMode changes.
Result Sound::setMode(Mode mode) const {
  return HandleAccess::WithSound(*this, [&](SystemState&, SoundSlot& slot) {
    if ((mode & (LOOP_OFF | LOOP_NORMAL)) != 0) {
      slot.mode = (slot.mode & ~(LOOP_OFF | LOOP_NORMAL)) | ((mode & LOOP_NORMAL) != 0 ? LOOP_NORMAL : LOOP_OFF);
    }
    if ((mode & (MODE_2D | MODE_3D)) != 0) {
      slot.mode = (slot.mode & ~(MODE_2D | MODE_3D)) | ((mode & MODE_3D) != 0 ? MODE_3D : MODE_2D);
    }
    return Result::OK;
  });
}

Result Sound::getMode(Mode* mode) const {
  if (mode == nullptr) return Result::ERR_INVALID_PARAM;
  return HandleAccess::WithSound(*this, [&](SystemState&, SoundSlot& slot) {
    *mode = slot.mode;
    return Result::OK;
  });
}

Result Sound::setLoopCount(int count) const {
  if (count < -1) return Result::ERR_INVALID_PARAM;
  return HandleAccess::WithSound(*this, [&](SystemState&, SoundSlot& slot) {
    // Channels hold their own loopCount, so those already playing are unaffected.
    slot.loopCount = count;
    return Result::OK;
  });
}

Result Sound::getLoopCount(int* count) const {
  if (count == nullptr) return Result::ERR_INVALID_PARAM;
  return HandleAccess::WithSound(*this, [&](SystemState&, SoundSlot& slot) {
    *count = slot.loopCount;
    return Result::OK;
  });
}

// Either output may be null to skip it.
Result Sound::getLength(u64* frames, int* sampleRate) const {
  return HandleAccess::WithSound(*this, [&](SystemState&, SoundSlot& slot) {
    if (frames != nullptr) *frames = slot.info.frames;
    if (sampleRate != nullptr) *sampleRate = slot.info.sampleRate;
    return Result::OK;
  });
}

Result Sound::getChannels(int* channels) const {
  if (channels == nullptr) return Result::ERR_INVALID_PARAM;
  return HandleAccess::WithSound(*this, [&](SystemState&, SoundSlot& slot) {
    *channels = slot.info.channels;
    return Result::OK;
  });
}

Result Sound::getSystemObject(System** system) const {
  if (system == nullptr) return Result::ERR_INVALID_PARAM;
  return HandleAccess::WithSound(*this, [&](SystemState&, SoundSlot&) {
    *system = m_System;
    return Result::OK;
  });
}

Result Sound::release() const {
  return HandleAccess::WithSound(*this, [&](SystemState& s, SoundSlot& slot) {
    // Channels are not stopped here. The slot is wiped before its index goes on the free list,
    // both under the lock.
    slot = SoundSlot();
    s.freeSounds.push_back(m_Index);
    return Result::OK;
  });
}

}  // namespace Aural
