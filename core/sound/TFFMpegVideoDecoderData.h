// TFFMpegVideoDecoderData: movie decoding through FFmpeg. The file is read
// through the engine's files (TFile) by a custom I/O context, so movies in
// packages and memory files play like those on disk; only the best video
// stream is decoded, audio streams are skipped.
//
// Rules:
// - Main thread only. Follows the TVideoDecoderData rules.
// - Pictures come from the file, so their size is checked: a video stream
//   wider or taller than kMaxMovieSide is refused at open (log line, false),
//   and decoders never make pictures of more than kMaxMovieSide squared
//   pixels. A picture whose size or format differs from the first one is not
//   converted (UploadFrame answers false).
// - A movie file cannot make FFmpeg open other files or URLs: only movie
//   containers are read (no manifests or playlists).
// - Late pictures are decoded but neither converted nor written.
// - FFmpeg itself is loaded when the first movie opens (FFMpegLibrary.h);
//   without it no movie opens.
#pragma once

#include "core/foundation/TFile.h"
#include "core/sound/TVideoDecoderData.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace VK50 {

struct FFMpegLibrary;

// The largest texture side: the movie texture must fit in one texture.
inline constexpr int kMaxMovieSide = 2048;

class TFFMpegVideoDecoderData : public TVideoDecoderData {
 public:
  TFFMpegVideoDecoderData();
  ~TFFMpegVideoDecoderData() override;
  TFFMpegVideoDecoderData(const TFFMpegVideoDecoderData&) = delete;
  TFFMpegVideoDecoderData& operator=(const TFFMpegVideoDecoderData&) = delete;

  bool Open(const TString& name) override;
  void Close() override;
  bool DecodeFrame(float seconds, TVideoFrameTarget* target) override;
  bool UploadFrame(TVideoFrameTarget* target) override;
  bool SeekToFrame(int index) override;
  int GetWidth() const override;
  int GetHeight() const override;
  int GetFrameIndex() const override { return mFrameIndex; }
  float GetFrameTime() const override;
  float GetFrameRate() const override;

  bool IsOpen() const { return mFormat != nullptr; }
  float GetClock() const { return mClock; }
  // The flags the BGRA scaler works with (SWS_*), 0 while closed.
  std::int64_t GetScalerFlags() const;

 private:
  static int ReadCallback(void* opaque, std::uint8_t* buffer, int size);
  static std::int64_t SeekCallback(void* opaque, std::int64_t offset, int whence);
  bool OpenStreams();
  // The next picture into mFrame (frame index + 1); false at the end.
  bool DecodeNextFrame();

  const FFMpegLibrary* mLib = nullptr;
  AVFormatContext* mFormat = nullptr;
  AVIOContext* mIO = nullptr;
  AVStream* mStream = nullptr;
  AVCodecContext* mCodec = nullptr;
  AVFrame* mFrame = nullptr;
  // Receives pictures, so that mFrame keeps the last one at the end.
  AVFrame* mNextFrame = nullptr;
  AVPacket* mPacket = nullptr;
  SwsContext* mScaler = nullptr;
  int mStreamIndex = -1;
  TFile mFile;
  float mClock = 0.0f;
  int mFrameIndex = -1;
  TString mName;
  // The end of the file was reached and the decoder is being drained.
  bool mDraining = false;
  // The source the scaler was made for.
  int mScaledWidth = 0;
  int mScaledHeight = 0;
  int mScaledFormat = -1;
};

}  // namespace VK50
