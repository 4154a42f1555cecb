// Movie playback speed: a 1024x768 movie at 30 pictures per second (solid
// grey pictures, made like the sound tests' movies) played through
// TVideoDecoder::Update into its dynamic texture as fast as it goes, beside
// the movie's own rate and, in the same run, bare FFmpeg on the same file:
// decoding alone, decoding and sws_scale to BGRA (one image allocated per
// picture, as the decoder data does), and those plus the write into the
// movie texture. The differences between the four say where the time goes.
//
// Each figure is the median of several whole plays of the movie, the four
// ways taken in turns; where the time goes is told in processor time of the
// playing thread, which other load on the machine disturbs least, with
// decoding, conversion and upload timed apart in the bare run that does all
// three. The
// headless Direct3D layer keeps textures in memory, so the upload is the
// copy into the locked surface.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "tests/common/MovieFixtures.h"
#include "core/render/TAssetManager.h"
#include "core/render/TRenderView.h"
#include "core/render/TRenderer.h"
#include "core/sound/TTextureFrameTarget.h"
#include "core/sound/TVideoDecoder.h"

namespace {

using namespace VK50;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kRate = 30;
constexpr int kFrames = 300;
constexpr int kRepetitions = 7;

enum class Stage { kDecode, kScale, kUpload };

struct Run {
  int frames = 0;
  double seconds = 0;
  // Processor time of this thread: FFmpeg decodes and converts on the
  // calling thread here, so other load on the machine leaves it alone.
  double cpuSeconds = 0;
  // Of that, the conversion (with its BGRA image) and the texture writes.
  double scaleCpuSeconds = 0;
  double uploadCpuSeconds = 0;
  double Rate() const { return seconds > 0 ? frames / seconds : 0; }
  double CpuMilliseconds() const { return frames > 0 ? 1000.0 * cpuSeconds / frames : 0; }
};

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// Starts both clocks; Stop fills the run's times.
struct Stopwatch {
  Clock::time_point wall = Clock::now();
  double cpu = ThreadCpuSeconds();
  void Stop(Run& run) const {
    run.seconds = std::chrono::duration<double>(Clock::now() - wall).count();
    run.cpuSeconds = ThreadCpuSeconds() - cpu;
  }
};

// Bare FFmpeg: every picture of the file decoded, then, by stage, converted
// to BGRA and written into the target.
Run BarePlay(const std::string& path, Stage stage, TVideoFrameTarget* target) {
  Run run;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return run;
  avformat_find_stream_info(format, nullptr);
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVCodec* decoder = index >= 0 ? avcodec_find_decoder(format->streams[index]->codecpar->codec_id) : nullptr;
  AVCodecContext* codec = decoder != nullptr ? avcodec_alloc_context3(decoder) : nullptr;
  if (codec == nullptr || avcodec_parameters_to_context(codec, format->streams[index]->codecpar) < 0 ||
      avcodec_open2(codec, decoder, nullptr) < 0) {
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return run;
  }
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  SwsContext* scaler = nullptr;
  const auto use = [&] {
    ++run.frames;
    if (stage == Stage::kDecode) return;
    if (scaler == nullptr) {
      scaler = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                              frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    }
    const double scaleStart = ThreadCpuSeconds();
    std::uint8_t* image[4] = {};
    int lineSizes[4] = {};
    if (av_image_alloc(image, lineSizes, frame->width, frame->height, AV_PIX_FMT_BGRA, 1) < 0) return;
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, image, lineSizes);
    const double uploadStart = ThreadCpuSeconds();
    if (stage == Stage::kUpload) {
      target->WritePixels(frame->width, frame->height, reinterpret_cast<const std::uint32_t*>(image[0]));
    }
    const double uploadEnd = ThreadCpuSeconds();
    av_freep(&image[0]);
    run.scaleCpuSeconds += uploadStart - scaleStart + (ThreadCpuSeconds() - uploadEnd);
    run.uploadCpuSeconds += uploadEnd - uploadStart;
  };
  const Stopwatch stopwatch;
  bool draining = false;
  for (;;) {
    const int received = avcodec_receive_frame(codec, frame);
    if (received == 0) {
      use();
      continue;
    }
    if (draining || received == AVERROR_EOF) break;
    if (av_read_frame(format, packet) < 0) {
      draining = true;
      avcodec_send_packet(codec, nullptr);
      continue;
    }
    if (packet->stream_index == index) avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
  }
  stopwatch.Stop(run);
  sws_freeContext(scaler);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return run;
}

// The engine: each Update is fed a little less than one frame time, so no
// update passes more than one picture (Matroska rounds the pictures' times to
// milliseconds, and a full step would now and then skip one unwritten); the
// updates that find the current picture still due cost a comparison. Play
// after the end starts the movie over.
Run EnginePlay(TVideoDecoder& decoder) {
  Run run;
  const float step = 0.9f / kRate;
  const Stopwatch stopwatch;
  decoder.Play(false);
  // Play after the end has written frame 0 already; the first play writes it
  // in its first update.
  int shown = -1;
  if (decoder.IsStarted()) {
    shown = decoder.GetData()->GetFrameIndex();
    ++run.frames;
  }
  for (;;) {
    const bool going = decoder.Update(step);
    const int index = decoder.GetData() != nullptr ? decoder.GetData()->GetFrameIndex() : -1;
    if (index != shown) {
      ++run.frames;
      shown = index;
    }
    if (!going) break;
  }
  stopwatch.Stop(run);
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The medians of one way of playing over the repetitions.
struct Figures {
  int frames = 0;
  std::vector<double> rates;
  std::vector<double> cpuMilliseconds;
  std::vector<double> scaleMilliseconds;
  std::vector<double> uploadMilliseconds;
  void Add(const Run& run) {
    frames = run.frames;
    rates.push_back(run.Rate());
    cpuMilliseconds.push_back(run.CpuMilliseconds());
    const double perFrame = run.frames > 0 ? 1000.0 / run.frames : 0;
    scaleMilliseconds.push_back(run.scaleCpuSeconds * perFrame);
    uploadMilliseconds.push_back(run.uploadCpuSeconds * perFrame);
  }
  double Rate() const { return Median(rates); }
  double CpuMilliseconds() const { return Median(cpuMilliseconds); }
};

}  // namespace

int main() {
  char pattern[] = "/tmp/bench_video_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string folder = pattern;
  const std::string path = folder + "/movie1024.mkv";
  if (!WriteColourMovie(path, kWidth, kHeight, kFrames, 0, false, kRate)) return 1;

  TAssetManager assets;
  SetAssetManager(&assets);
  TDx9View* view = TDx9View::GetInstance();
  view->SetSize(kWidth, kHeight);
  int status = 1;
  if (view->Init()) {
    auto decoder = std::make_unique<TVideoDecoder>();
    if (decoder->Open(("::" + path).c_str())) {
      TTextureFrameTarget target(decoder->GetTexture());
      const float movieRate = decoder->GetData()->GetFrameRate();
      // The four ways are played in turns, so that a change of load on the
      // machine falls on all of them.
      Figures decode, scale, upload, engine;
      for (int i = 0; i < kRepetitions; ++i) {
        decode.Add(BarePlay(path, Stage::kDecode, nullptr));
        scale.Add(BarePlay(path, Stage::kScale, nullptr));
        upload.Add(BarePlay(path, Stage::kUpload, &target));
        engine.Add(EnginePlay(*decoder));
      }

      std::printf("movie: %dx%d, %d pictures, %.2f pictures/s\n", decoder->GetWidth(), decoder->GetHeight(),
                  engine.frames, movieRate);
      const struct {
        const char* label;
        const Figures& figures;
      } rows[] = {{"bare FFmpeg decode", decode},
                  {"bare decode + sws_scale to BGRA", scale},
                  {"bare decode + sws_scale + texture upload", upload},
                  {"TVideoDecoder::Update (decoded and uploaded)", engine}};
      std::printf("%-46s %12s %16s\n", "", "frames/s", "processor ms/fr");
      for (const auto& row : rows) {
        std::printf("%-46s %12.1f %16.3f\n", row.label, row.figures.Rate(), row.figures.CpuMilliseconds());
      }
      std::printf("TVideoDecoder::Update: %.1fx the movie's rate, %.0f%% of the bare decode's rate\n",
                  engine.Rate() / movieRate, 100.0 * engine.Rate() / decode.Rate());
      // The parts are timed separately inside the bare run that does all three
      // steps; the rest of the engine's time is its own work (the clock, the
      // engine's file reads, the renderer lock).
      const double total = engine.CpuMilliseconds();
      const double scaling = Median(upload.scaleMilliseconds);
      const double uploading = Median(upload.uploadMilliseconds);
      const double decoding = upload.CpuMilliseconds() - scaling - uploading;
      const double parts[] = {decoding, scaling, uploading, total - upload.CpuMilliseconds()};
      const char* names[] = {"decode", "sws_scale (with the BGRA image)", "upload into the texture",
                             "the engine over the bare run"};
      std::printf("where a frame's %.3f processor ms go:\n", total);
      for (int i = 0; i < 4; ++i) {
        std::printf("  %-34s %7.3f ms  %5.1f%%\n", names[i], parts[i], total > 0 ? 100.0 * parts[i] / total : 0);
      }
      if (decode.frames != engine.frames || scale.frames != engine.frames || upload.frames != engine.frames) {
        std::printf("picture counts differ: bare %d, scaled %d, uploaded %d, engine %d\n", decode.frames,
                    scale.frames, upload.frames, engine.frames);
      }
      status = 0;
    } else {
      std::printf("the test movie does not open\n");
    }
    decoder.reset();
    TRenderer::DestroyInstance();
  }
  TDx9View::DestroyInstance();
  SetAssetManager(nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}
