/*
 * Encodes the sample callback into an Ogg Vorbis stream held in memory, using libvorbis. The three
 * header packets are flushed onto their own pages first. Samples are then pulled in chunks of up
 * to 4096 frames, with each value copied to every channel. The encoder turns them into blocks and
 * packets, and those are paged into the result string. A zero-length write marks the end of input,
 * and the loop ends on the end-of-stream page, or after a final flush if none came.
 */
#include "scripts/demo_assets/OggVorbisEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace {

// A page's header and body are separate buffers, so both are appended in that order.
void AppendPage(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
  out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
}

}  // namespace

std::string EncodeOggVorbis(int channels, int rate, float quality, int frames,
                            const std::function<float(int frame)>& sample) {
  vorbis_info info;
  vorbis_info_init(&info);
  vorbis_encode_init_vbr(&info, channels, rate, quality);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);

  std::string out;
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

  int done = 0;
  bool ended = false;
  while (!ended) {
    // For example, frames = 10000 gives chunks of 4096, 4096 and 1808, then n = 0.
    const int n = std::min(4096, frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, n);
      for (int i = 0; i < n; ++i) {
        const float value = sample(done + i);
        for (int c = 0; c < channels; ++c) buffer[c][i] = value;
      }
      done += n;
      vorbis_analysis_wrote(&dsp, n);
    } else {
      // Writing zero frames signals end of input, so the encoder can emit its last packets and the
      // end-of-stream page.
      vorbis_analysis_wrote(&dsp, 0);
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      // With no packet passed here, the block goes through the bitrate stage, which yields the
      // packets.
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          AppendPage(out, page);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
    // Past the end without an end-of-stream page: whatever is left goes out.
    if (n <= 0 && !ended) {
      while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);
      ended = true;
    }
  }
  // Teardown runs in the reverse order of initialisation.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}
