/*
 * Builds the test movies with libavformat and libavcodec. A Writer owns the muxer, and each Track
 * pairs an encoder with a stream and a reusable frame. The calls must run Begin, then AddTrack and
 * OpenTrack for each track, then Start, the Writes and Finish. WriteColourMovie fills each picture
 * with one solid grey from ColourOfFrame, converts it to YUV 4:2:0 and encodes it, then optionally
 * adds silent PCM blocks. MovieFixtures::Get makes every file once in a temporary folder, and a
 * static remover deletes that folder after the fixtures are destroyed at exit.
 */
#include "tests/common/MovieFixtures.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kLevelStep = 4;

std::uint32_t ColourOfFrame(int index) {
  // A grey: no chroma, so only luma rounding stands between the level
  // written and the level read back.
  const auto level = static_cast<std::uint32_t>(index * kLevelStep);
  // Red, green and blue get the same level and alpha is 255, so index 3 gives level 12 and
  // 0xFF0C0C0C. Levels fit in a byte for indices below 64, and the 60 fixture frames reach 236.
  return 0xFFu << 24 | level << 16 | level << 8 | level;
}

// Encodes and writes what the encoder gives for one input (null drains it).
bool WritePackets(AVFormatContext* output, AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  // A null frame puts the encoder in drain mode, and the loop then collects every remaining packet
  // until AVERROR_EOF.
  if (avcodec_send_frame(codec, frame) < 0) return false;
  AVPacket* packet = av_packet_alloc();
  bool ok = packet != nullptr;
  while (ok) {
    const int received = avcodec_receive_packet(codec, packet);
    // EAGAIN means the encoder needs more input before it gives another packet; like EOF, it ends
    // this call without an error.
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
    if (received < 0) {
      ok = false;
      break;
    }
    // Packets carry codec time-base timestamps, and avformat_write_header may have changed the
    // stream's time base, so they are converted here.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    ok = av_interleaved_write_frame(output, packet) >= 0;
  }
  av_packet_free(&packet);
  return ok;
}

// One encoded stream of a file being written.
struct Track {
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;

  // Both free calls take the address of the pointer and accept null, so a Track whose allocations
  // failed or never happened is released too.
  ~Track() {
    av_frame_free(&frame);
    avcodec_free_context(&codec);
  }
};

// The muxer of one file and its tracks, released together.
struct Writer {
  AVFormatContext* output = nullptr;
  Track tracks[2];
  int trackCount = 0;

  // The IO context opened in Start is closed before the format context is freed. The tracks'
  // codecs and frames go afterwards, because members are destroyed after this body.
  ~Writer() {
    if (output != nullptr) avio_closep(&output->pb);
    avformat_free_context(output);
  }

  bool Begin(const std::string& path, const char* format) {
    return avformat_alloc_output_context2(&output, nullptr, format, path.c_str()) >= 0;
  }

  Track* AddTrack(AVCodecID codecId) {
    const AVCodec* encoder = avcodec_find_encoder(codecId);
    // The array holds two tracks, so a third request gets null.
    if (encoder == nullptr || trackCount == 2) return nullptr;
    Track& track = tracks[trackCount++];
    track.stream = avformat_new_stream(output, nullptr);
    track.codec = avcodec_alloc_context3(encoder);
    track.frame = av_frame_alloc();
    // The slot counts as used even when an allocation fails; the Track destructor frees whatever
    // was made.
    return track.stream != nullptr && track.codec != nullptr && track.frame != nullptr ? &track : nullptr;
  }

  bool OpenTrack(Track& track) {
    // Formats that want codec headers in extradata need this flag set before avcodec_open2, or it
    // has no effect.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) track.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(track.codec, track.codec->codec, nullptr) < 0) return false;
    if (avcodec_parameters_from_context(track.stream->codecpar, track.codec) < 0) return false;
    track.stream->time_base = track.codec->time_base;
    return true;
  }

  bool Start() {
    // The file is opened only after every track is opened, since the header written next is built
    // from the streams' codec parameters.
    if (avio_open(&output->pb, output->url, AVIO_FLAG_WRITE) < 0) return false;
    return avformat_write_header(output, nullptr) >= 0;
  }

  bool Write(Track& track, AVFrame* frame) { return WritePackets(output, track.codec, track.stream, frame); }

  bool Finish() {
    // Each track is drained with a null frame before the trailer, so delayed and buffered packets
    // reach the file.
    for (int i = 0; i < trackCount; ++i) {
      if (!Write(tracks[i], nullptr)) return false;
    }
    return av_write_trailer(output) >= 0;
  }
};

constexpr int kSoundRate = 22050;
constexpr int kSoundBlock = 1024;

// A mono 16-bit PCM track, opened, with a frame of one block.
bool AddSoundTrack(Writer& writer, AVCodecID codecId, Track** made) {
  Track* track = writer.AddTrack(codecId);
  if (track == nullptr) return false;
  AVCodecContext* codec = track->codec;
  codec->sample_rate = kSoundRate;
  codec->sample_fmt = AV_SAMPLE_FMT_S16;
  // One channel, so a block is 1024 16-bit samples, or 2048 bytes.
  av_channel_layout_default(&codec->ch_layout, 1);
  codec->time_base = {1, kSoundRate};
  if (!writer.OpenTrack(*track)) return false;
  AVFrame* frame = track->frame;
  frame->format = codec->sample_fmt;
  frame->nb_samples = kSoundBlock;
  frame->sample_rate = kSoundRate;
  // The buffer is allocated once here and reused for every block WriteSilence writes.
  if (av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0) {
    return false;
  }
  *made = track;
  return true;
}

bool WriteSilence(Writer& writer, Track& track, int blocks) {
  AVFrame* frame = track.frame;
  for (int i = 0; i < blocks; ++i) {
    // The encoder may still hold a reference to the last buffer, so the frame is made writable
    // before it is overwritten.
    if (av_frame_make_writable(frame) < 0) return false;
    std::fill_n(frame->data[0], frame->nb_samples * 2, 0);
    // Timestamps count samples in the 1/22050 time base, so block 2 starts at 2048.
    frame->pts = std::int64_t{i} * frame->nb_samples;
    if (!writer.Write(track, frame)) return false;
  }
  return true;
}

bool WriteAudioOnly(const std::string& path) {
  Writer writer;
  Track* sound = nullptr;
  // Eight blocks make 8192 samples, about 0.37 seconds of sound with no video.
  return writer.Begin(path, "wav") && AddSoundTrack(writer, AV_CODEC_ID_PCM_S16LE, &sound) && writer.Start() &&
         WriteSilence(writer, *sound, 8) && writer.Finish();
}

std::string Truncate(const std::string& from, const std::string& to, double fraction) {
  const std::string bytes = ReadRealFile(from);
  // This keeps the first fraction of the bytes, rounded down, so 0.4 of a 1000-byte file leaves
  // 400 bytes.
  std::ofstream(to, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() * fraction));
  return to;
}

// Removes the folder when the process ends.
struct FolderRemover {
  std::string path;
  ~FolderRemover() {
    std::error_code ignored;
    // Errors are ignored, so a folder that is already gone, or was never made, does not throw at
    // exit.
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

bool WriteColourMovie(const std::string& path, int width, int height, int frames, int bFrames, bool withSound,
                      int rate) {
  Writer writer;
  if (!writer.Begin(path, "matroska")) return false;
  Track* video = writer.AddTrack(AV_CODEC_ID_MPEG4);
  if (video == nullptr) return false;
  AVCodecContext* codec = video->codec;
  codec->width = width;
  codec->height = height;
  codec->time_base = {1, rate};
  codec->framerate = {rate, 1};
  codec->pix_fmt = AV_PIX_FMT_YUV420P;
  // There is a key frame every 12 pictures.
  codec->gop_size = 12;
  codec->max_b_frames = bFrames;
  // A fixed quantiser of 2, scaled by FF_QP2LAMBDA, keeps each grey close to the level written.
  codec->flags |= AV_CODEC_FLAG_QSCALE;
  codec->global_quality = FF_QP2LAMBDA * 2;
  if (!writer.OpenTrack(*video)) return false;
  Track* sound = nullptr;
  if (withSound && !AddSoundTrack(writer, AV_CODEC_ID_PCM_S16LE, &sound)) return false;
  // Start comes after both tracks are opened, because the header needs the parameters of every
  // stream.
  if (!writer.Start()) return false;
  AVFrame* frame = video->frame;
  frame->format = codec->pix_fmt;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame, 0) < 0) return false;
  // Red, green and blue carry the same level, so the order in which the conversion takes them does
  // not change the grey.
  SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P,
                                      SWS_POINT, nullptr, nullptr, nullptr);
  if (scaler == nullptr) return false;
  std::vector<std::uint32_t> rgba(static_cast<size_t>(width) * height);
  bool ok = true;
  for (int i = 0; i < frames && ok; ++i) {
    std::fill(rgba.begin(), rgba.end(), ColourOfFrame(i));
    const std::uint8_t* source[1] = {reinterpret_cast<const std::uint8_t*>(rgba.data())};
    const int sourceStride[1] = {width * 4};
    // The encoder may keep a reference to the previous picture's buffer, so the frame gets its own
    // buffer before the conversion writes into it.
    ok = av_frame_make_writable(frame) >= 0;
    if (!ok) break;
    sws_scale(scaler, source, sourceStride, 0, height, frame->data, frame->linesize);
    // In the 1/rate time base a picture's timestamp is its index, so picture 25 at 25 per second
    // starts at one second.
    frame->pts = i;
    ok = writer.Write(*video, frame);
  }
  sws_freeContext(scaler);
  // The sound runs half a second past the pictures, so the file ends with sound packets.
  const int soundBlocks = (frames * kSoundRate / rate + kSoundRate / 2) / kSoundBlock + 1;
  // With 60 frames at 25 per second there are 52920 samples of pictures; adding 11025 gives 63945,
  // dividing by 1024 gives 62, and adding 1 gives 63 blocks, about 2.93 s against 2.4 s of
  // pictures.
  if (ok && sound != nullptr) ok = WriteSilence(writer, *sound, soundBlocks);
  return ok && writer.Finish();
}

int FrameIndexOfPixel(std::uint32_t pixel) {
  const int red = static_cast<int>(pixel >> 16 & 0xFF);
  // Adding half a step rounds to the nearest index: red 13 gives (13 + 2) / 4 = 3, and red 9 gives
  // 2. Only red is read.
  return (red + kLevelStep / 2) / kLevelStep;
}

std::string ReadRealFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const MovieFixtures& MovieFixtures::Get() {
  // The remover is constructed before the fixtures, so it is destroyed after them. Its path is set
  // once the folder exists.
  static FolderRemover remover;
  // A function-local static is initialised once, on the first call, even when several threads call
  // at once.
  static const MovieFixtures fixtures = [] {
    char pattern[] = "/tmp/movie_fixtures_XXXXXX";
    MovieFixtures made;
    // When no folder can be made, every name stays empty.
    if (mkdtemp(pattern) == nullptr) return made;
    made.folder = pattern;
    remover.path = made.folder;
    const auto place = [&](const char* file) { return made.folder + "/" + file; };
    bool ok = WriteColourMovie(place("movie320.mkv"), 320, 240, kFixtureFrames, 0) &&
              WriteColourMovie(place("movie322.mkv"), 322, 240, kFixtureFrames, 0) &&
              WriteColourMovie(place("bframes.mkv"), 320, 240, kFixtureFrames, 2) &&
              WriteColourMovie(place("bframes_sound.mkv"), 320, 240, kFixtureFrames, 2, true) &&
              WriteColourMovie(place("wide.mkv"), 2056, 16, 3, 0) &&
              WriteColourMovie(place("tall.mkv"), 16, 2056, 3, 0) && WriteAudioOnly(place("audio.wav"));
    // A failure is only reported. The movies after a failed one are not written, but every name
    // below is still set.
    if (!ok) std::fprintf(stderr, "test movies could not be made in %s\n", pattern);
    // An ofstream that is made and at once destroyed leaves a file of zero bytes.
    std::ofstream(place("empty.mkv"), std::ios::binary);
    Truncate(place("movie320.mkv"), place("truncated.mkv"), 0.4);
    // Engine file names are the absolute path with "::" in front.
    const auto name = [&](const char* file) { return "::" + place(file); };
    made.movie320 = name("movie320.mkv");
    made.movie322 = name("movie322.mkv");
    made.bFrames = name("bframes.mkv");
    made.bFramesWithSound = name("bframes_sound.mkv");
    made.audioOnly = name("audio.wav");
    made.empty = name("empty.mkv");
    made.wide = name("wide.mkv");
    made.tall = name("tall.mkv");
    made.truncated = name("truncated.mkv");
    return made;
  }();
  return fixtures;
}
