/*
 * Decodes the best video stream of an engine file into BGRA pictures. Open opens the TFile, and
 * OpenStreams builds an FFmpeg format context that reads through ReadCallback and SeekCallback.
 * OpenStreams restricts containers, refuses nested opens, caps pixel counts, opens the decoder and
 * decodes the first picture to size the scaler. DecodeFrame advances mClock and decodes until the
 * current picture's time reaches it, then UploadFrame converts that picture and writes it to the
 * target. SeekToFrame goes backward by reopening the file. Close releases everything, so Open can
 * run again on the same object.
 */
#include "core/sound/TFFMpegVideoDecoderData.h"

#include <cerrno>
#include <cstdio>
#include <limits>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/sound/FFMpegLibrary.h"

namespace VK50 {

namespace {

constexpr int kIOBufferSize = 0x20000;
// 2048 × 2048 = 4,194,304 pixels, computed in 64 bits.
constexpr std::int64_t kMaxMoviePixels = std::int64_t{kMaxMovieSide} * kMaxMovieSide;

bool FitsTexture(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxMovieSide && height <= kMaxMovieSide;
}

void LogOversized(const TString& name, int width, int height) {
  Log(FormatString("Movie %s: video of %dx%d is larger than %dx%d", name, width, height, kMaxMovieSide,
                   kMaxMovieSide));
}

// The containers a movie may come in. Manifest and playlist formats (DASH,
// HLS, concat) name further files or URLs, which they open past the engine's
// files; they are not movies.
constexpr char kMovieContainers[] = "matroska,webm,mov,mp4,m4v,3gp,avi,ogg,mpeg,mpegts,nut,flv,asf,ivf";

// References inside a movie file name further files or URLs; none of them is
// ever opened.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

}  // namespace

TFFMpegVideoDecoderData::TFFMpegVideoDecoderData() = default;

TFFMpegVideoDecoderData::~TFFMpegVideoDecoderData() { Close(); }

int TFFMpegVideoDecoderData::ReadCallback(void* opaque, std::uint8_t* buffer, int size) {
  auto* self = static_cast<TFFMpegVideoDecoderData*>(opaque);
  if (size <= 0) return 0;
  const unsigned read = self->mFile.Read(buffer, static_cast<unsigned>(size));
  // An empty TFile read becomes AVERROR_EOF, which FFmpeg treats as the end of input.
  return read == 0 ? AVERROR_EOF : static_cast<int>(read);
}

std::int64_t TFFMpegVideoDecoderData::SeekCallback(void* opaque, std::int64_t offset, int whence) {
  auto* self = static_cast<TFFMpegVideoDecoderData*>(opaque);
  // AVSEEK_FORCE is only a hint bit; clearing it leaves the plain whence value for the tests
  // below.
  whence &= ~AVSEEK_FORCE;
  // AVSEEK_SIZE asks for the total size and does not move the position.
  if (whence == AVSEEK_SIZE) return self->mFile.GetLength();
  int origin;
  switch (whence) {
    // TFile origins are mapped as follows: 1 counts from the start, 0 from the current position
    // and 2 from the end. An unknown whence answers 0.
    case SEEK_SET: origin = 1; break;
    case SEEK_CUR: origin = 0; break;
    case SEEK_END: origin = 2; break;
    default: return 0;
  }
  // Engine files are addressed by int: a larger offset lies outside any of them.
  if (offset < std::numeric_limits<int>::min() || offset > std::numeric_limits<int>::max()) return AVERROR(EINVAL);
  self->mFile.Seek(static_cast<int>(offset), origin);
  // FFmpeg expects the new absolute position back.
  return self->mFile.Tell();
}

bool TFFMpegVideoDecoderData::Open(const TString& name) {
  if (IsOpen()) Close();
  // FFmpeg is loaded with the first movie (it sets its log level then).
  if (mLib == nullptr) mLib = LoadFFMpeg();
  // Failing here leaves nothing of FFmpeg's allocated, so there is nothing to close.
  if (mLib == nullptr || !mFile.Open(name, 0)) return false;
  mName = name;
  if (OpenStreams()) return true;
  // Every early false in OpenStreams leaves its partial allocations in members, and this Close
  // releases them.
  Close();
  return false;
}

bool TFFMpegVideoDecoderData::OpenStreams() {
  mFormat = mLib->avformat_alloc_context();
  if (mFormat == nullptr) return false;
  auto* buffer = static_cast<unsigned char*>(mLib->av_malloc(kIOBufferSize));
  if (buffer == nullptr) return false;
  // There is no write callback (write flag 0). The this pointer comes back as the opaque argument
  // of both callbacks, and mIO owns buffer from here on.
  mIO = mLib->avio_alloc_context(buffer, kIOBufferSize, 0, this, ReadCallback, nullptr, SeekCallback);
  if (mIO == nullptr) {
    mLib->av_free(buffer);
    return false;
  }
  mFormat->pb = mIO;
  mFormat->io_open = RefuseNestedOpen;
  // The whitelist is copied with FFmpeg's allocator because the format context releases it with
  // its own free.
  mFormat->format_whitelist = mLib->av_strdup(kMovieContainers);
  if (mFormat->format_whitelist == nullptr) return false;
  // On failure the format context is freed and set to null; the I/O context stays ours.
  if (mLib->avformat_open_input(&mFormat, nullptr, nullptr, nullptr) < 0) return false;

  // Probing decodes pictures too: they get the same pixel limit.
  const unsigned streamCount = mFormat->nb_streams;
  // One options dictionary is made per stream, as avformat_find_stream_info expects. At least one
  // element is allocated so that a file with no streams still gets a non-null array.
  auto** options = static_cast<AVDictionary**>(mLib->av_calloc(streamCount > 0 ? streamCount : 1, sizeof(AVDictionary*)));
  if (options == nullptr) return false;
  for (unsigned i = 0; i < streamCount; ++i) mLib->av_dict_set_int(&options[i], "max_pixels", kMaxMoviePixels, 0);
  const int found = mLib->avformat_find_stream_info(mFormat, options);
  // The dictionaries are freed whether probing succeeded or not.
  for (unsigned i = 0; i < streamCount; ++i) mLib->av_dict_free(&options[i]);
  mLib->av_free(options);
  if (found < 0) return false;

  // The two -1 arguments mean no preferred stream and no related stream.
  const int index = mLib->av_find_best_stream(mFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return false;
  AVStream* stream = mFormat->streams[index];
  const AVCodec* decoder = mLib->avcodec_find_decoder(stream->codecpar->codec_id);
  if (decoder == nullptr) return false;
  const int width = stream->codecpar->width;
  const int height = stream->codecpar->height;
  // Only header sizes too large are refused here; zero or unknown sizes pass and are checked
  // against the first decoded picture.
  if (width > kMaxMovieSide || height > kMaxMovieSide) {
    LogOversized(mName, width, height);
    return false;
  }
  AVCodecContext* codec = mLib->avcodec_alloc_context3(decoder);
  if (codec == nullptr) return false;
  // This is set before avcodec_open2, so the decoder refuses pictures over the limit.
  codec->max_pixels = kMaxMoviePixels;
  if (mLib->avcodec_parameters_to_context(codec, stream->codecpar) < 0 || mLib->avcodec_open2(codec, decoder, nullptr) < 0) {
    // codec is not in mCodec yet, so Close would not free it; it is freed here.
    mLib->avcodec_free_context(&codec);
    return false;
  }
  mStream = stream;
  mCodec = codec;
  mStreamIndex = index;

  mFrame = mLib->av_frame_alloc();
  mNextFrame = mLib->av_frame_alloc();
  mPacket = mLib->av_packet_alloc();
  if (mFrame == nullptr || mNextFrame == nullptr || mPacket == nullptr) return false;
  // -1 means no picture yet; DecodeNextFrame makes the first one index 0.
  mFrameIndex = -1;
  mClock = 0.0f;
  mDraining = false;

  // A movie without a picture has nothing to show.
  if (!DecodeNextFrame()) return false;
  const int frameWidth = mCodec->width;
  const int frameHeight = mCodec->height;
  if (!FitsTexture(frameWidth, frameHeight)) {
    LogOversized(mName, frameWidth, frameHeight);
    return false;
  }
  // For example, 1920x1080 has both sides divisible by 8 and gets SWS_POINT alone. 1280x718 (718 %
  // 8 = 6) also gets SWS_ACCURATE_RND.
  const int flags = (frameWidth % 8 == 0 && frameHeight % 8 == 0) ? SWS_POINT : SWS_POINT | SWS_ACCURATE_RND;
  // Source and destination sizes are equal, so the scaler only converts the pixel format to BGRA.
  mScaler = mLib->sws_getContext(frameWidth, frameHeight, mCodec->pix_fmt, frameWidth, frameHeight, AV_PIX_FMT_BGRA,
                           flags, nullptr, nullptr, nullptr);
  if (mScaler == nullptr) return false;
  // These are the source values UploadFrame compares every later picture against.
  mScaledWidth = frameWidth;
  mScaledHeight = frameHeight;
  mScaledFormat = mCodec->pix_fmt;
  return true;
}

void TFFMpegVideoDecoderData::Close() {
  // Nothing of FFmpeg's exists before it is loaded.
  if (mLib != nullptr) {
    // Each of these calls takes null, and the pointer-to-pointer forms reset the member, so Close
    // works after a partial open or when called twice.
    mLib->avcodec_free_context(&mCodec);
    mLib->av_frame_free(&mFrame);
    mLib->av_frame_free(&mNextFrame);
    mLib->av_packet_free(&mPacket);
    mLib->sws_freeContext(mScaler);
    mScaler = nullptr;
    // With a caller-supplied pb the format context does not free it, so mIO and its buffer are
    // released separately below.
    mLib->avformat_close_input(&mFormat);
    if (mIO != nullptr) {
      // FFmpeg may have replaced the buffer it was given.
      mLib->av_freep(&mIO->buffer);
      mLib->avio_context_free(&mIO);
    }
  }
  // mLib is kept, so a later Open does not call LoadFFMpeg again. mClock is reset by OpenStreams,
  // not here.
  mFile.Close();
  mStream = nullptr;
  mStreamIndex = -1;
  mFrameIndex = -1;
  mDraining = false;
  mScaledWidth = 0;
  mScaledHeight = 0;
  mScaledFormat = -1;
}

bool TFFMpegVideoDecoderData::DecodeNextFrame() {
  if (mCodec == nullptr) return false;
  for (;;) {
    // A failed receive leaves mFrame holding the previous picture.
    const int received = mLib->avcodec_receive_frame(mCodec, mNextFrame);
    if (received == 0) {
      mLib->av_frame_unref(mFrame);
      mLib->av_frame_move_ref(mFrame, mNextFrame);
      ++mFrameIndex;
      return true;
    }
    // A decode error loses that picture; reading goes on. Once draining,
    // nothing new can arrive.
    if (mDraining || received == AVERROR_EOF) return false;

    if (mLib->av_read_frame(mFormat, mPacket) < 0) {
      // The end of the file (or a read error): the delayed pictures come out
      // of the decoder after an empty packet.
      mDraining = true;
      // A null packet starts draining: receive then gives the buffered pictures and finally
      // AVERROR_EOF.
      if (mLib->avcodec_send_packet(mCodec, nullptr) < 0) return false;
      continue;
    }
    // Packets of other streams, such as audio, are dropped without decoding.
    if (mPacket->stream_index == mStreamIndex) mLib->avcodec_send_packet(mCodec, mPacket);
    mLib->av_packet_unref(mPacket);
  }
}

bool TFFMpegVideoDecoderData::DecodeFrame(float seconds, TVideoFrameTarget* target) {
  if (!IsOpen()) return false;
  mClock += seconds;
  // If the shown picture is not yet due, nothing is decoded or written and the answer is still
  // true.
  if (!(GetFrameTime() < mClock)) return true;
  do {
    if (!DecodeNextFrame()) return false;
  } while (GetFrameTime() < mClock);
  return UploadFrame(target);
}

bool TFFMpegVideoDecoderData::UploadFrame(TVideoFrameTarget* target) {
  if (target == nullptr || mScaler == nullptr || mFrame == nullptr || mFrameIndex < 0) return false;
  if (target->GetWidth() != mScaledWidth || target->GetHeight() != mScaledHeight) {
    Log(FormatString("Movie %s: target of %dx%d for pictures of %dx%d", mName, target->GetWidth(),
                     target->GetHeight(), mScaledWidth, mScaledHeight));
    return false;
  }
  if (mFrame->width != mScaledWidth || mFrame->height != mScaledHeight || mFrame->format != mScaledFormat) {
    Log(FormatString("Movie %s: picture %d changes size or format", mName, mFrameIndex));
    return false;
  }
  std::uint8_t* image[4] = {};
  int lineSizes[4] = {};
  // Alignment 1 packs the rows, so lineSizes[0] is width × 4, and image[0] holds width × height
  // 32-bit pixels.
  if (mLib->av_image_alloc(image, lineSizes, mScaledWidth, mScaledHeight, AV_PIX_FMT_BGRA, 1) < 0) return false;
  mLib->sws_scale(mScaler, mFrame->data, mFrame->linesize, 0, mFrame->height, image, lineSizes);
  // A target that cannot take the pixels now (a lost device) is written
  // again by its owner later; the movie goes on.
  target->WritePixels(mScaledWidth, mScaledHeight, reinterpret_cast<const std::uint32_t*>(image[0]));
  // The converted buffer is freed as soon as WritePixels returns.
  mLib->av_freep(&image[0]);
  return true;
}

bool TFFMpegVideoDecoderData::SeekToFrame(int index) {
  // Seeking to the current picture answers false.
  if (!IsOpen() || index == mFrameIndex) return false;
  if (index < mFrameIndex) {
    const TString name = mName;
    Close();
    // Reopening decodes picture 0 again. From picture 10, a seek to 4 reopens the file and then
    // decodes pictures 1 to 4.
    if (!Open(name)) return false;
  }
  while (mFrameIndex < index) {
    if (!DecodeNextFrame()) {
      // At the end of the stream the clock restarts at 0.
      mClock = 0.0f;
      return false;
    }
  }
  // Setting the clock to the picture's own time means the next DecodeFrame continues from this
  // picture.
  mClock = GetFrameTime();
  return true;
}

int TFFMpegVideoDecoderData::GetWidth() const { return mCodec != nullptr ? mCodec->width : 0; }

int TFFMpegVideoDecoderData::GetHeight() const { return mCodec != nullptr ? mCodec->height : 0; }

float TFFMpegVideoDecoderData::GetFrameTime() const {
  if (mFrame == nullptr || mStream == nullptr || mFrameIndex < 0) return 0.0f;
  std::int64_t stamp = mFrame->best_effort_timestamp;
  if (stamp == AV_NOPTS_VALUE) stamp = mFrame->pts;
  if (stamp == AV_NOPTS_VALUE) stamp = 0;
  const AVRational base = mStream->time_base;
  if (base.den == 0) return 0.0f;
  // For example, a time base of 1/12800 and a stamp of 25600 give 2.0 seconds.
  return static_cast<float>(static_cast<double>(stamp) * base.num / base.den);
}

float TFFMpegVideoDecoderData::GetFrameRate() const {
  if (mStream == nullptr || mStream->r_frame_rate.den == 0) return 0.0f;
  // For example, a rate of 30000/1001 gives about 29.97.
  return static_cast<float>(static_cast<double>(mStream->r_frame_rate.num) / mStream->r_frame_rate.den);
}

std::int64_t TFFMpegVideoDecoderData::GetScalerFlags() const {
  std::int64_t flags = 0;
  // This reads back the flags stored in the scaler; a read failure answers 0.
  if (mScaler == nullptr || mLib->av_opt_get_int(mScaler, "sws_flags", 0, &flags) < 0) return 0;
  return flags;
}

}  // namespace VK50
