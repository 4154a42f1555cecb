// The format-specific half of movie playback: a decoder data object opens one
// movie file, keeps a playback clock in seconds and converts the picture due
// into 32-bit BGRA pixels for a frame target, normally the movie's dynamic
// texture. TFFMpegVideoDecoderData is the one implementation.
//
// Rules:
// - Main thread only; decoding happens inside the calls.
// - Open decodes the first picture (frame index 0, clock 0); it is written
//   into a target only by UploadFrame or by a DecodeFrame that moves on.
// - A frame target has the movie's width and height; pixels are written as
//   whole packed rows, top row first.
#pragma once

#include <cstdint>

#include "core/foundation/TString.h"

namespace VK50 {

// Where decoded pictures go (the movie texture's pixel storage).
class TVideoFrameTarget {
 public:
  virtual ~TVideoFrameTarget() = default;
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  // Writes width x height pixels (B, G, R, A bytes; rows packed); false when
  // the storage cannot take them now.
  virtual bool WritePixels(int width, int height, const std::uint32_t* pixels) = 0;
};

class TVideoDecoderData {
 public:
  virtual ~TVideoDecoderData() = default;
  // Opens the movie by engine file name and decodes its first picture.
  virtual bool Open(const TString& name) = 0;
  virtual void Close() = 0;
  // Advances the playback clock and writes the picture due into the target
  // when it changed; false at the end of the stream.
  virtual bool DecodeFrame(float seconds, TVideoFrameTarget* target) = 0;
  // Writes the current picture into the target.
  virtual bool UploadFrame(TVideoFrameTarget* target) = 0;
  // Moves to a picture; false when not open, already there, or the stream
  // ends first.
  virtual bool SeekToFrame(int index) = 0;
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  // -1 before the first picture.
  virtual int GetFrameIndex() const = 0;
  // Presentation time of the current picture in seconds.
  virtual float GetFrameTime() const = 0;
  // Pictures per second of the stream.
  virtual float GetFrameRate() const = 0;
};

}  // namespace VK50
