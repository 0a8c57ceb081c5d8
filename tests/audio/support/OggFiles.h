// Test helper: Ogg Vorbis files made at test time with libvorbisenc, so no binary sound fixtures
// live in the tree. A tone is a sine of a known frequency, amplitude and length on every channel;
// Vorbis keeps the exact length (granule positions) and the level to within a few percent.
#pragma once
#include <string>

namespace TestSupport {

// What WriteOggTone writes.
struct ToneSpec {
  int channels = 1;         // 1 or 2 (more is fine too: every channel gets the tone)
  int sampleRate = 48000;   // samples per second
  double seconds = 0.5;     // length
  double frequency = 440.0; // Hz
  float amplitude = 0.4f;   // peak, 0..1
};

// Encodes the tone into `path` (folders created). False when the file cannot be written.
bool WriteOggTone(const std::string& path, const ToneSpec& spec = {});

// The whole file at `path` as bytes ("" when missing).
std::string ReadBytes(const std::string& path);
// Writes `bytes` to `path` (folders created).
void WriteBytes(const std::string& path, const std::string& bytes);

}  // namespace TestSupport
