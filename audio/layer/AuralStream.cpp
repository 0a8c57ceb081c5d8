// Ogg Vorbis checks and decoding through libvorbisfile.
#include "audio/layer/AuralStream.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/FileUtils.h"
#include "core/UserFile.h"

namespace Aural::Detail {

namespace {

constexpr int kMaxChannels = 8;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr long kMaxPageBytes = 27 + 255 + 255 * 255;  // header, lacing table, largest body

const char* VorbisError(int code) {
  switch (code) {
    case OV_EREAD: return "it cannot be read";
    case OV_ENOTVORBIS: return "it is not Ogg Vorbis";
    case OV_EVERSION: return "its Vorbis version is not supported";
    case OV_EBADHEADER: return "its Vorbis headers are damaged";
    case OV_EFAULT: return "the decoder failed";
    case OV_HOLE: return "its data has a gap or is damaged";
    case OV_EBADLINK: return "a section of it is damaged";
    case OV_EINVAL: return "it is not a valid stream";
    default: return "it cannot be decoded";
  }
}

// Whether the bytes `tail` (the end of a file) end with a whole Ogg page that closes the stream.
// The page is looked for from the end; a stream cut short ends in a partial page or in a page
// without the end-of-stream flag.
bool EndsWithLastPage(const std::string& tail) {
  const size_t size = tail.size();
  for (size_t at = tail.rfind("OggS"); at != std::string::npos; at = at == 0 ? std::string::npos : tail.rfind("OggS", at - 1)) {
    if (at + 27 > size) continue;
    const auto segments = static_cast<unsigned char>(tail[at + 26]);
    if (at + 27 + segments > size) continue;
    size_t body = 0;
    for (unsigned i = 0; i < segments; ++i) body += static_cast<unsigned char>(tail[at + 27 + i]);
    if (at + 27 + segments + body != size) continue;
    return (static_cast<unsigned char>(tail[at + 5]) & 0x04) != 0;
  }
  return false;
}

// The last `bytes` bytes (or all) of the open file of `size` bytes, read without moving its offset.
bool ReadTail(int fd, u64 size, u64 bytes, std::string* tail) {
  const u64 take = std::min(size, bytes);
  tail->assign(static_cast<size_t>(take), '\0');
  u64 done = 0;
  while (done < take) {
    const ssize_t got = ::pread(fd, tail->data() + done, take - done, static_cast<off_t>(size - take + done));
    if (got <= 0) return false;
    done += static_cast<u64>(got);
  }
  return true;
}

// Opens `path` as a regular file of at most the sound kind's size (a FIFO or a device would
// block the decoder or never end) and hands it to libvorbisfile, which then owns it. 0, or the
// libvorbisfile error; -1 (with `reason`) when the file is refused, `missing` when nothing is there.
int OpenVorbis(const std::string& path, OggVorbis_File* file, u64* size, int* fdOut, std::string* reason,
               bool* missing) {
  std::string problem;
  const int fd = Core::OpenRegularFile(path, Core::FileKinds::Sound.maxBytes, *size, problem);
  if (fd < 0) {
    *missing = problem.empty();
    *reason = problem.empty() ? std::string("it cannot be opened") : problem;
    return -1;
  }
  std::FILE* stream = ::fdopen(fd, "rb");
  if (stream == nullptr) {
    ::close(fd);
    *reason = "it cannot be opened";
    return -1;
  }
  const int opened = ov_open(stream, file, nullptr, 0);
  if (opened != 0) std::fclose(stream);  // on failure the caller still owns it
  if (fdOut != nullptr) *fdOut = fd;
  return opened;
}

// How much of each file channel goes left and right, in Vorbis channel order.
void DownmixWeights(int channels, float* left, float* right) {
  constexpr float c = 0.70710678f;
  // L, C, R, side/rear L, side/rear R, rear centre or LFE...
  static const float kLeft[kMaxChannels + 1][kMaxChannels] = {
      {}, {1}, {1, 0}, {1, c, 0}, {1, 0, 1, 0}, {1, c, 0, 1, 0}, {1, c, 0, 1, 0, 0},
      {1, c, 0, 1, 0, c, 0}, {1, c, 0, 1, 0, 1, 0, 0}};
  static const float kRight[kMaxChannels + 1][kMaxChannels] = {
      {}, {1}, {0, 1}, {0, c, 1}, {0, 1, 0, 1}, {0, c, 1, 0, 1}, {0, c, 1, 0, 1, 0},
      {0, c, 1, 0, 1, c, 0}, {0, c, 1, 0, 1, 0, 1, 0}};
  float sumL = 0.0f, sumR = 0.0f;
  for (int i = 0; i < channels; ++i) {
    sumL += kLeft[channels][i];
    sumR += kRight[channels][i];
  }
  for (int i = 0; i < channels; ++i) {
    left[i] = kLeft[channels][i] / sumL;
    right[i] = kRight[channels][i] / sumR;
  }
}

}  // namespace

Result ProbeOgg(const std::string& path, StreamInfo* info, std::string* reason) {
  u64 size = 0;
  int fd = -1;
  bool missing = false;
  OggVorbis_File file;
  const int opened = OpenVorbis(path, &file, &size, &fd, reason, &missing);
  if (opened < 0 && fd < 0) return missing ? Result::ERR_FILE_NOTFOUND : Result::ERR_FILE_BAD;
  if (opened != 0) {
    *reason = VorbisError(opened);
    return Result::ERR_FILE_BAD;
  }
  const vorbis_info* vi = ov_info(&file, -1);
  const ogg_int64_t frames = ov_pcm_total(&file, -1);
  bool good = false;
  if (vi == nullptr) {
    *reason = "it has no Vorbis stream";
  } else if (vi->channels < 1 || vi->channels > kMaxChannels) {
    *reason = "it has " + std::to_string(vi->channels) + " channels (1 to 8 are played)";
  } else if (vi->rate < kMinRate || vi->rate > kMaxRate) {
    *reason = "its rate of " + std::to_string(vi->rate) + " Hz is not playable";
  } else if (frames <= 0) {
    *reason = "it holds no audio (the file may be truncated)";
  } else {
    info->channels = vi->channels;
    info->sampleRate = static_cast<int>(vi->rate);
    info->frames = static_cast<u64>(frames);
    good = true;
  }
  // A cut file still opens and decodes up to the cut: look at its end (still open).
  std::string tail;
  const bool whole = good && ReadTail(fd, size, 8192, &tail) &&
                     (EndsWithLastPage(tail) || (ReadTail(fd, size, kMaxPageBytes + 8192, &tail) && EndsWithLastPage(tail)));
  ov_clear(&file);  // closes the file
  if (!good) return Result::ERR_FILE_BAD;
  if (!whole) {
    *reason = "it is truncated (its last page is missing or incomplete)";
    return Result::ERR_FILE_BAD;
  }
  return Result::OK;
}

std::unique_ptr<OggStream> OggStream::Open(const std::string& path, std::string* reason) {
  std::unique_ptr<OggStream> stream(new OggStream());
  stream->m_Path = path;
  u64 size = 0;
  int fd = -1;
  bool missing = false;
  const int opened = OpenVorbis(path, &stream->m_File, &size, &fd, reason, &missing);
  if (opened < 0 && fd < 0) return nullptr;
  if (opened != 0) {
    *reason = VorbisError(opened);
    return nullptr;
  }
  stream->m_Open = true;
  const vorbis_info* vi = ov_info(&stream->m_File, -1);
  if (vi == nullptr || vi->channels < 1 || vi->channels > kMaxChannels || vi->rate < kMinRate || vi->rate > kMaxRate) {
    *reason = "it is not a playable Vorbis stream";
    return nullptr;
  }
  stream->m_Channels = vi->channels;
  stream->m_OutChannels = vi->channels == 1 ? 1 : 2;
  stream->m_Rate = static_cast<int>(vi->rate);
  return stream;
}

OggStream::~OggStream() {
  if (m_Open) ov_clear(&m_File);
}

void OggStream::Fail(const std::string& what) {
  m_Failed = true;
  m_Ended = true;
  m_Error = what;
}

int OggStream::Read(float* out, int frames) {
  int written = 0;
  bool restarted = false;  // a loop restart that gave nothing yet (an empty stream must not spin)
  float left[kMaxChannels] = {};
  float right[kMaxChannels] = {};
  if (m_Channels > 2) DownmixWeights(m_Channels, left, right);
  while (written < frames && !m_Ended) {
    float** pcm = nullptr;
    int section = 0;
    const long got = ov_read_float(&m_File, &pcm, frames - written, &section);
    if (got < 0) {
      Fail(VorbisError(static_cast<int>(got)));
      break;
    }
    if (got == 0) {
      const int loops = m_Loops.load(std::memory_order_relaxed);
      if (loops == 0 || restarted) {
        m_Ended = true;
        break;
      }
      if (ov_pcm_seek(&m_File, 0) != 0) {
        Fail("it cannot be rewound to loop");
        break;
      }
      if (loops > 0) m_Loops.store(loops - 1, std::memory_order_relaxed);
      restarted = true;
      continue;
    }
    const vorbis_info* vi = ov_info(&m_File, -1);
    if (vi == nullptr || vi->channels != m_Channels || vi->rate != m_Rate) {
      Fail("a section of it changes the channel count or rate");
      break;
    }
    restarted = false;
    float* to = out + static_cast<size_t>(written) * m_OutChannels;
    if (m_Channels == 1) {
      std::copy(pcm[0], pcm[0] + got, to);
    } else if (m_Channels == 2) {
      for (long i = 0; i < got; ++i) {
        to[2 * i] = pcm[0][i];
        to[2 * i + 1] = pcm[1][i];
      }
    } else {
      for (long i = 0; i < got; ++i) {
        float l = 0.0f, r = 0.0f;
        for (int ch = 0; ch < m_Channels; ++ch) {
          l += left[ch] * pcm[ch][i];
          r += right[ch] * pcm[ch][i];
        }
        to[2 * i] = l;
        to[2 * i + 1] = r;
      }
    }
    written += static_cast<int>(got);
  }
  return written;
}

}  // namespace Aural::Detail
