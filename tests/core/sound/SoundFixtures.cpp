/*
 * Builds sound test inputs. MakeOggTone encodes a sine tone into an in-memory Ogg Vorbis stream,
 * with the same sample on every channel. TTestPcmSource serves made-up PCM bytes and records each
 * read position under a lock. RunTestInChild reruns one gtest case in a new copy of this
 * executable, with extra environment variables and a marker that makes InChildProcess answer true
 * there.
 */
#include "SoundFixtures.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/posix/test_api.h"

// POSIX declares the process environment only through this global; RunTestInChild copies it for
// the child.
extern char** environ;

namespace {

// An Ogg page is its header bytes followed by its body bytes, so appending both in order yields a
// readable stream.
void AppendPage(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
  out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
}

}  // namespace

std::string MakeOggTone(int channels, int rate, int frames, double frequency, double amplitude) {
  vorbis_info info;
  vorbis_info_init(&info);
  vorbis_encode_init_vbr(&info, channels, rate, 0.1f);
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
  // Flushing puts the three header packets on pages of their own, ahead of any audio.
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

  // Phase advance per frame: at 441 Hz and a rate of 44100 it is 2π/100, one period every 100
  // frames. Indexing by done + i keeps the phase continuous across 4096-frame chunks.
  const double step = 2 * M_PI * frequency / rate;
  int done = 0;
  bool ended = false;
  while (!ended) {
    const int n = std::min(4096, frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, n);
      for (int i = 0; i < n; ++i) {
        const float value = static_cast<float>(amplitude * std::sin(step * (done + i)));
        for (int c = 0; c < channels; ++c) buffer[c][i] = value;
      }
      done += n;
      vorbis_analysis_wrote(&dsp, n);
    } else {
      // Once every frame has been fed, a zero-length write marks the end of input. The loop runs
      // until the page with the end-of-stream flag has been appended.
      vorbis_analysis_wrote(&dsp, 0);
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          AppendPage(out, page);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
  }
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

TTestPcmSource::TTestPcmSource(std::int64_t size, int channels, int frequency)
    : mSize(size), mAvailable(size), mChannels(channels), mFrequency(frequency) {}

int TTestPcmSource::Read(void* buffer, int position, int count) {
  VK50::TMutexLock lock(mLock);
  mReads.push_back(position);
  // Every call is recorded, refused ones too. Reads are clipped to mAvailable: position 90 and
  // count 20 with 100 available gives 10 bytes.
  if (position < 0 || position >= mAvailable || count <= 0) return 0;
  const int n = static_cast<int>(std::min<std::int64_t>(count, mAvailable - position));
  unsigned char* out = static_cast<unsigned char*>(buffer);
  // Each byte is (position + i) * 7 modulo 256, so a test can tell which offset it came from;
  // offset 2 gives 14.
  for (int i = 0; i < n; ++i) out[i] = static_cast<unsigned char>((position + i) * 7);
  return n;
}

// Assumes 16-bit samples: 176400 bytes in stereo at 44100 Hz is 1 second.
float TTestPcmSource::GetLength() { return static_cast<float>(mSize) / (2.0f * mChannels * mFrequency); }

std::vector<int> TTestPcmSource::TakeReadPositions() {
  VK50::TMutexLock lock(mLock);
  std::vector<int> reads;
  // Swapping returns the positions and leaves the list empty for the next batch.
  reads.swap(mReads);
  return reads;
}

bool InChildProcess() { return std::getenv("SOUND_TEST_CHILD") != nullptr; }

int RunTestInChild(const std::string& filter, const std::vector<std::string>& environment) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // An inherited variable is dropped when an extra entry starts with its name followed by '=',
    // so the extras override it.
    const bool replaced = std::any_of(environment.begin(), environment.end(),
                                      [&](const std::string& extra) { return extra.rfind(name + "=", 0) == 0; });
    if (!replaced) entries.push_back(entry);
  }
  entries.insert(entries.end(), environment.begin(), environment.end());
  entries.push_back("SOUND_TEST_CHILD=1");
  std::vector<char*> envp;
  // envp points into the strings in entries, which stay unchanged and alive until the spawn is
  // done.
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::string exe = "/proc/self/exe";
  std::string filterArgument = "--gtest_filter=" + filter;
  char* argv[] = {exe.data(), filterArgument.data(), nullptr};
  pid_t pid = 0;
  // Reruns this same test binary through Linux's /proc link; a failed spawn or wait gives -1.
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // The exit code on a normal exit; otherwise 128 plus the signal number, as shells report it.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
