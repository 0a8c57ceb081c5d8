// A frame of sound: 32 playing 3D channels of a looping mono Ogg file, each frame given a new
// position and volume, then update() and 1/60 s of mix rendered on a loopback device (48 kHz
// stereo float). "Aural" goes through the sound layer; "AudioSystem" is the engine's system over
// 1,000 entities with a Transform and an AudioSource, 32 of them with a playing 3D slot, and a
// moving listener (AudioSystem::Update, then the render); "RawOpenAL" makes the same OpenAL calls
// itself in the same run: its own loopback device, 32 sources each streaming from its own
// decoder through four queued buffers, positions and gains set straight on the sources.
// "ns_per_source" is the time of a frame divided by the 32 playing sources (SI suffix: 1.2u is
// 1.2 us).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <vorbis/vorbisfile.h>

#include "audio/Audio.h"
#include "audio/AudioListener.h"
#include "audio/AudioSource.h"
#include "audio/AudioSystem.h"
#include "audio/layer/Aural.h"
#include "core/Event.h"
#include "core/Log.h"
#include "ecs/EcsContext.h"
#include "ecs/EntityManager.h"
#include "scene/PlayEvents.h"
#include "scene/Transform.h"
#include "tests/audio/support/OggFiles.h"

namespace {

// The benchmarks render the same sound through three layers: Aural, the engine's AudioSystem on
// top of it, and bare OpenAL. Each opens a loopback device, starts 32 looping sources, then per
// iteration moves something, services the streams and pulls one frame of mix. The Aural and OpenAL
// runs share Place and the volume formula, so their sources follow the same path; the AudioSystem
// run leaves its sources still and moves the listener. PerSource turns the frame time into the
// shared figure.
constexpr int kSources = 32;
constexpr int kRate = 48000;
// 48000 / 60 = 800 sample frames rendered per iteration.
constexpr int kFrame = kRate / 60;
constexpr int kBuffers = 4;
constexpr int kBufferFrames = 4096;

// The looping sound both sides play, written once.
const std::string& SoundPath() {
  // The static's initialiser writes the file on the first call, which comes during a benchmark's
  // setup and so stays out of the timed loop.
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "quor_audio_bench_tone.ogg").string();
    TestSupport::WriteOggTone(p, TestSupport::ToneSpec{1, 44100, 2.0, 440.0, 0.3f});
    return p;
  }();
  return path;
}

void PerSource(benchmark::State& state) {
  // The rate is 32 sources per iteration over the elapsed time, and kInvert flips it to time per
  // source: a 64 us frame gives 2 us.
  state.counters["ns_per_source"] = benchmark::Counter(
      kSources, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Puts source i on a circle of radius 10 around the origin, i radians along, turning 0.01 radian
// per frame, at a height of 0, 0.5, 1 or 1.5. Source 5 at frame 100 is at angle 6, height 0.5.
Aural::Vector Place(int i, int frame) {
  const float a = 0.01f * static_cast<float>(frame) + static_cast<float>(i);
  return Aural::Vector{10.0f * std::cos(a), 0.5f * static_cast<float>(i % 4), 10.0f * std::sin(a)};
}

void BM_AuralFrame(benchmark::State& state) {
  Core::Log::SetEnabled(false);
  Aural::System* system = nullptr;
  Aural::System_Create(&system);
  system->setOutput(Aural::Output::Loopback);
  system->setSoftwareFormat(kRate, Aural::SpeakerMode::STEREO, 2);
  system->init(kSources, 0, nullptr);
  Aural::Sound sound;
  system->createSound(SoundPath().c_str(), Aural::CREATESTREAM | Aural::MODE_3D | Aural::LOOP_NORMAL, nullptr, &sound);
  std::vector<Aural::Channel> channels(kSources);
  for (Aural::Channel& c : channels) system->playSound(sound, Aural::ChannelGroup(), false, &c);
  const Aural::Vector origin, forward{0, 0, 1}, up{0, 1, 0};
  // Interleaved stereo, so 1,600 floats, while renderLoopback is given the 800 sample frames.
  std::vector<float> mix(static_cast<size_t>(kFrame) * 2);
  int frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSources; ++i) {
      const Aural::Vector at = Place(i, frame);
      channels[i].set3DAttributes(&at, nullptr);
      // Cycles from 0.5 to 0.99 over 50 frames, shifted by i so that the channels differ.
      channels[i].setVolume(0.5f + 0.01f * static_cast<float>((frame + i) % 50));
    }
    system->set3DListenerAttributes(0, &origin, nullptr, &forward, &up);
    system->update();
    system->renderLoopback(mix.data(), kFrame);
    benchmark::DoNotOptimize(mix.data());
    ++frame;
  }
  int playing = 0;
  system->getChannelsPlaying(&playing);
  // A channel that ended would make the frames cheaper, so the run is reported as an error instead
  // of a better figure.
  if (playing != kSources) state.SkipWithError("channels ended");
  system->release();
  PerSource(state);
}
BENCHMARK(BM_AuralFrame)->Unit(benchmark::kMicrosecond);

u64 MakeEntity(Zolt::World* world, const Zolt::DescriptorList& components) {
  const u64 id = world->entityManager.GetBaseArchetype()->CreateEntity(0);
  world->entityManager.AddComponents(id, components, {});
  return id;
}

void BM_AudioSystemFrame(benchmark::State& state) {
  Core::Log::SetEnabled(false);
  Zolt::EcsContext context;
  context.registry.RegisterComponentTypes();
  Zolt::World* world = context.ActiveWorld();
  Quor::AudioSystemLink link;
  link.world = world;
  link.output = Aural::Output::Loopback;
  Quor::AudioSystem system(link);
  system.Init();
  Aural::Sound sound;
  Quor::FmodSystem->createSound(SoundPath().c_str(), Aural::CREATESTREAM, nullptr, &sound);
  {
    // The block limits the lock to the insertion; it is released before LookupSound runs below.
    std::lock_guard<std::mutex> guard(Quor::SoundTable.mutex);
    Quor::SoundTable.sounds.emplace("tone", sound);
  }
  const Zolt::DescriptorList sourceTypes = {&Zolt::DescriptorOf<Quor::Transform>(),
                                            &Zolt::DescriptorOf<Quor::AudioSource>()};
  for (int i = 0; i < 1000; ++i) {
    const u64 id = MakeEntity(world, sourceTypes);
    const Aural::Vector at = Place(i % kSources, i);
    Zolt::World::GetComponent<Quor::Transform>(world, id)->SetPosition({at.x, at.y, at.z});
    Quor::AudioBase slot;
    slot.clipName = "tone";
    // True for i = 0, 31, 62 up to 961, which is 31 * 31. The second test keeps out 992, which
    // would be a 33rd source.
    slot.PlayOnAwake = i % 31 == 0 && i / 31 < kSources;  // 32 of them, spread over the rows
    slot.Loop = true;
    slot.Is3D = true;
    slot.MaxDistance = 30.0f;
    Zolt::World::GetComponent<Quor::AudioSource>(world, id)->sounds.push_back(slot);
  }
  Quor::LookupSound("tone").setMode(Aural::LOOP_NORMAL);
  const u64 listener = MakeEntity(world, {&Zolt::DescriptorOf<Quor::Transform>(),
                                          &Zolt::DescriptorOf<Quor::AudioListener>()});
  // Sent once the sound, the sources and the listener all exist; this benchmark plays no slot
  // itself.
  Core::Event::Publish(PlayInit{});
  std::vector<float> mix(static_cast<size_t>(kFrame) * 2);
  int frame = 0;
  for (auto _ : state) {
    // Slides the listener along x from 0 to 0.99, then jumps back, every 100 frames.
    Zolt::World::GetComponent<Quor::Transform>(world, listener)->SetPosition({0.01f * static_cast<float>(frame % 100), 0, 0});
    system.Update();
    Quor::FmodSystem->renderLoopback(mix.data(), kFrame);
    benchmark::DoNotOptimize(mix.data());
    ++frame;
  }
  int playing = 0;
  Quor::FmodSystem->getChannelsPlaying(&playing);
  if (playing != kSources) state.SkipWithError("not 32 channels");
  system.Shutdown();
  PerSource(state);
}
BENCHMARK(BM_AudioSystemFrame)->Unit(benchmark::kMicrosecond);

// One raw OpenAL source streaming from its own decoder.
struct RawStream {
  ALuint source = 0;
  ALuint buffers[kBuffers] = {};
  OggVorbis_File file{};
  std::vector<float> pcm = std::vector<float>(kBufferFrames);

  // Decodes one buffer's worth, going back to the start at the end.
  int Decode() {
    int got = 0;
    while (got < kBufferFrames) {
      float** out = nullptr;
      int section = 0;
      // May return fewer samples than asked for, hence the loop; asking only for the remainder
      // keeps the copy within pcm.
      const long n = ov_read_float(&file, &out, kBufferFrames - got, &section);
      // At the end of the file the read returns 0 and goes on from sample 0, so a buffer can span
      // the loop point without a gap.
      if (n <= 0) {
        ov_pcm_seek(&file, 0);
        continue;
      }
      std::copy(out[0], out[0] + n, pcm.data() + got);
      got += static_cast<int>(n);
    }
    return got;
  }
  void Queue(ALuint id) {
    const int n = Decode();
    // OpenAL copies the samples, which frees pcm for the next buffer. The id must not be queued at
    // this point: it is either new or just unqueued.
    alBufferData(id, AL_FORMAT_MONO_FLOAT32, pcm.data(), static_cast<ALsizei>(n * sizeof(float)), 44100);
    alSourceQueueBuffers(source, 1, &id);
  }
};

void BM_RawOpenALFrame(benchmark::State& state) {
  ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                               ALC_FREQUENCY, kRate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
                               ALC_MONO_SOURCES, kSources, 0};
  ALCcontext* context = alcCreateContext(device, attributes);
  alcMakeContextCurrent(context);
  // Turns distance attenuation off, so a source's position affects its direction but not its
  // level.
  alDistanceModel(AL_NONE);
  // Sized once and never grown: an open OggVorbis_File holds pointers into itself and must not be
  // moved.
  std::vector<RawStream> streams(kSources);
  for (RawStream& s : streams) {
    ov_fopen(SoundPath().c_str(), &s.file);
    alGenSources(1, &s.source);
    alGenBuffers(kBuffers, s.buffers);
    alSourcei(s.source, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
    // All four buffers are filled before play, since a source with an empty queue stops at once.
    for (ALuint id : s.buffers) s.Queue(id);
    alSourcePlay(s.source);
  }
  const ALfloat orientation[6] = {0, 0, 1, 0, 1, 0};
  std::vector<float> mix(static_cast<size_t>(kFrame) * 2);
  int frame = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSources; ++i) {
      const Aural::Vector at = Place(i, frame);
      alSource3f(streams[i].source, AL_POSITION, at.x, at.y, at.z);
      alSourcef(streams[i].source, AL_GAIN, 0.5f + 0.01f * static_cast<float>((frame + i) % 50));
    }
    alListener3f(AL_POSITION, 0, 0, 0);
    alListenerfv(AL_ORIENTATION, orientation);
    for (RawStream& s : streams) {
      ALint processed = 0;
      alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
      // Takes back each played buffer, oldest first, and queues it again at the end with fresh
      // samples. The source itself is not set to loop, as a looping source would not report
      // buffers as processed; Decode does the looping.
      while (processed-- > 0) {
        ALuint id = 0;
        alSourceUnqueueBuffers(s.source, 1, &id);
        s.Queue(id);
      }
    }
    alcRenderSamplesSOFT(device, mix.data(), kFrame);
    benchmark::DoNotOptimize(mix.data());
    ++frame;
  }
  for (RawStream& s : streams) {
    // Sources go first, because a buffer still attached to a source cannot be deleted.
    alDeleteSources(1, &s.source);
    alDeleteBuffers(kBuffers, s.buffers);
    ov_clear(&s.file);
  }
  // The context is released as current before it is destroyed, and the device closes last.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);
  PerSource(state);
}
BENCHMARK(BM_RawOpenALFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
