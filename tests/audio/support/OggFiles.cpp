// Ogg Vorbis tones through libvorbisenc: analysis, blocks, packets, pages, in the order the
// encoder's documentation gives.
#include "tests/audio/support/OggFiles.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <vorbis/vorbisenc.h>

namespace TestSupport {

namespace {

// Encodes sine tones to Ogg Vorbis and reads or writes whole files as raw bytes. WriteOggTone
// feeds samples to the encoder in blocks, moves the packets it gives back into an Ogg stream, and
// lets WritePages copy finished pages to the file. With `flush` false only the pages libogg
// considers ready come out; with it true, partly filled ones are forced out too, which is needed
// after the headers and at the end.
void WritePages(ogg_stream_state& os, std::ofstream& out, bool flush) {
  ogg_page page;
  while ((flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) != 0) {
    out.write(reinterpret_cast<const char*>(page.header), page.header_len);
    out.write(reinterpret_cast<const char*>(page.body), page.body_len);
  }
}

}  // namespace

bool WriteOggTone(const std::string& path, const ToneSpec& spec) {
  const std::filesystem::path file(path);
  // An ofstream doesn't create folders, so they have to exist before it opens.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;

  vorbis_info vi;
  vorbis_info_init(&vi);
  // Encoder setup refuses unsupported channel and rate combinations; the file has already been
  // created by then and stays behind empty.
  if (vorbis_encode_init_vbr(&vi, spec.channels, spec.sampleRate, 0.6f) != 0) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x5155u);  // any serial number

  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  // Vorbis in Ogg needs the audio to begin on a fresh page, so the three headers, in this fixed
  // order, are flushed out first.
  WritePages(os, out, true);

  const long total = std::lround(spec.seconds * spec.sampleRate);
  const long block = 1024;
  long done = 0;
  while (true) {
    // A tone of 24000 samples takes 23 blocks of 1024, one of 448, and a last pass with n = 0 that
    // ends the stream.
    const long n = std::min(block, total - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (long i = 0; i < n; ++i) {
        // Time comes from the sample's position in the whole tone, not in the block, so the sine
        // runs on without a jump at block edges.
        const double t = static_cast<double>(done + i) / spec.sampleRate;
        const float v = spec.amplitude * static_cast<float>(std::sin(2.0 * M_PI * spec.frequency * t));
        for (int c = 0; c < spec.channels; ++c) buffer[c][i] = v;
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    } else {
      // Writing zero samples tells the encoder that no more will come, so it can release what it
      // still holds and mark the last packet.
      vorbis_analysis_wrote(&vd, 0);  // end of stream
    }
    bool eos = false;
    // One write can yield no block or several, so both loops drain until nothing is ready.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
        ogg_stream_packetin(&os, &packet);
        WritePages(os, out, false);
        if (packet.e_o_s != 0) eos = true;
      }
    }
    if (n <= 0) {
      WritePages(os, out, true);
      (void)eos;
      break;
    }
  }

  // Torn down in reverse of the setup, since the block uses the analysis state and that state uses
  // `vi`, which must go last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return static_cast<bool>(out);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  const std::filesystem::path file(path);
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete when the
  // function returns.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace TestSupport
