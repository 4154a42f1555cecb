// TVideoDecoder: plays one movie file into one dynamic texture of the
// movie's size. A state machine its owner (the movie window) advances once
// per frame with the frame time; only time fed while playing moves the
// movie on. A refresh task in the application's device-restore task list
// writes the current frame into the texture again after the device has been
// restored, since a reset loses the dynamic texture's contents.
//
// States: 0 closed, 1 ready (open, not playing), 2 playing, 3 paused,
// 4 finished.
//
// Rules:
// - Main thread only; decoding happens inside Update and the refresh task.
// - The texture lives from Open to Close; the refresh task from construction
//   to destruction (or until the task list is deleted first).
// - The device-restore task list belongs to the application record, which
//   lies above this library: the application installs it with
//   SetDeviceRestoreTaskList. A decoder made while none is installed has no
//   refresh task, and its texture stays empty after a device reset until the
//   next picture.
#pragma once

#include <memory>

#include "core/foundation/TString.h"
#include "core/foundation/TTask.h"
#include "core/render/TTexture.h"
#include "core/sound/TTextureFrameTarget.h"
#include "core/sound/TVideoDecoderData.h"

namespace VK50 {

class TTaskList;

class TVideoDecoder {
 public:
  enum : int { kClosed = 0, kReady = 1, kPlaying = 2, kPaused = 3, kFinished = 4 };

  // Told when a movie shows its first frame and when it ends without looping.
  class TListener {
   public:
    virtual ~TListener() = default;
    virtual void OnMovieStart(TVideoDecoder* decoder) = 0;
    virtual void OnMovieFinish(TVideoDecoder* decoder) = 0;
  };

  // Writes the decoder's current frame into its texture again whenever the
  // task list runs; stays in the list.
  class TRefreshTextureTask : public TTask {
   public:
    explicit TRefreshTextureTask(TVideoDecoder* decoder) : mDecoder(decoder) {}
    // Tells the decoder that the task is gone (the list may delete it first).
    ~TRefreshTextureTask() override;
    bool Run() override;

   private:
    friend class TVideoDecoder;
    TVideoDecoder* mDecoder;
  };

  TVideoDecoder();
  ~TVideoDecoder();
  TVideoDecoder(const TVideoDecoder&) = delete;
  TVideoDecoder& operator=(const TVideoDecoder&) = delete;

  // Opens a movie by engine file name (closing the one open) and makes its
  // texture; the first frame is shown by the first Update while playing.
  bool Open(const TString& name);
  void Close();
  void SetState(int state);
  void Play(bool loop);
  void Pause(bool paused);
  // One frame step; true while the movie goes on.
  bool Update(float seconds);
  // Back to the first frame, written into the texture when it moved.
  void Rewind();
  // Writes the current frame into the texture; true when written.
  bool RefreshTexture();

  int GetWidth() const;
  int GetHeight() const;
  int GetState() const { return mState; }
  bool IsFrameReady() const { return mFrameReady; }
  bool IsStarted() const { return mStarted; }
  bool IsFinished() const { return mFinished; }
  bool GetLoop() const { return mLoop; }
  void SetLoop(bool loop) { mLoop = loop; }
  const TString& GetMovieName() const { return mMovieName; }
  const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }
  TVideoDecoderData* GetData() const { return mData.get(); }
  TRefreshTextureTask* GetRefreshTask() const { return mRefreshTask; }
  void SetListener(TListener* listener) { mListener = listener; }

  // The application's device-restore task list, or null. It must outlive its
  // installation; decoders keep the list they were made with.
  static void SetDeviceRestoreTaskList(TTaskList* list);
  static TTaskList* GetDeviceRestoreTaskList();

 private:
  void Finish();

  int mState = kClosed;
  TString mMovieName;
  bool mFrameReady = false;
  bool mStarted = false;
  bool mFinished = true;
  bool mLoop = false;
  std::shared_ptr<TTexture> mTexture;
  TTextureFrameTarget mTarget;
  TListener* mListener = nullptr;
  std::unique_ptr<TVideoDecoderData> mData;
  TRefreshTextureTask* mRefreshTask = nullptr;
  TTaskList* mTaskList = nullptr;
};

}  // namespace VK50
