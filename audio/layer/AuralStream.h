// The Ogg Vorbis side of the sound layer: checking a file when a sound is made, and the decoder
// each channel streams from. Decoded audio comes out as interleaved float, mono or stereo (files
// of more channels are mixed down to stereo), at the file's own rate.
#pragma once
#include <atomic>
#include <memory>
#include <string>

#include <vorbis/vorbisfile.h>

#include "audio/layer/Aural.h"
#include "core/Types.h"

namespace Aural::Detail {

// What a checked file holds.
struct StreamInfo {
  int channels = 0;    // the file's channel count, 1 to 8
  int sampleRate = 0;  // samples per second
  u64 frames = 0;      // length in samples per channel
};

// Opens the file at `path` and checks that it is a complete Ogg Vorbis stream (headers, 1 to 8
// channels, a sane rate, audio in it, a last page that is whole and ends the stream) without
// decoding it. ERR_FILE_NOTFOUND when it cannot be opened, ERR_FILE_BAD when it is not such a
// stream; the reason goes to `reason`.
Result ProbeOgg(const std::string& path, StreamInfo* info, std::string* reason);

// One channel's decoder. Read runs on one thread at a time; SetLoops may come from another.
class OggStream {
public:
  // Opens `path`; null (with the reason) when it cannot be opened or read as Ogg Vorbis.
  static std::unique_ptr<OggStream> Open(const std::string& path, std::string* reason);
  ~OggStream();
  OggStream(const OggStream&) = delete;
  OggStream& operator=(const OggStream&) = delete;

  // Decodes up to `frames` frames into `out` (OutChannels() floats per frame), going back to the
  // start at the end while loops remain. Returns the frames written: fewer than asked only at
  // the end of the sound or on a decode error (then Failed()).
  int Read(float* out, int frames);
  // Loops left at the end of the file: -1 forever, 0 none.
  void SetLoops(int loops) { m_Loops.store(loops, std::memory_order_relaxed); }
  int OutChannels() const { return m_OutChannels; }
  int SampleRate() const { return m_Rate; }
  // The sound is over (its end reached with no loop left, or a decode error).
  bool Ended() const { return m_Ended; }
  // A decode error ended it; Error() says what.
  bool Failed() const { return m_Failed; }
  const std::string& Error() const { return m_Error; }
  const std::string& Path() const { return m_Path; }

private:
  OggStream() = default;
  void Fail(const std::string& what);

  OggVorbis_File m_File{};
  bool m_Open = false;
  std::string m_Path;
  int m_Channels = 0;     // the file's channels
  int m_OutChannels = 0;  // 1 or 2
  int m_Rate = 0;
  std::atomic<int> m_Loops{0};
  bool m_Ended = false;
  bool m_Failed = false;
  std::string m_Error;
};

}  // namespace Aural::Detail
