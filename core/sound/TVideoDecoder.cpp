/*
 * Drives one movie through the closed, ready, playing, paused and finished states, and owns the
 * decoder data, its texture and the frame target that links them. Open makes the data and the
 * texture. Update feeds frame time to the data and turns the end of the stream into either a
 * looped restart or a finish notice. A refresh task, added at construction to the device-restore
 * list installed at that time, uploads the current frame again whenever that list runs.
 */
#include "core/sound/TVideoDecoder.h"

#include "core/foundation/TTaskList.h"
#include "core/sound/TFFMpegVideoDecoderData.h"

namespace VK50 {

namespace {

// Shared by every decoder made after it is set; each decoder copies it once, at construction.
TTaskList* sDeviceRestoreTasks = nullptr;

}  // namespace

void TVideoDecoder::SetDeviceRestoreTaskList(TTaskList* list) { sDeviceRestoreTasks = list; }

TTaskList* TVideoDecoder::GetDeviceRestoreTaskList() { return sDeviceRestoreTasks; }

TVideoDecoder::TRefreshTextureTask::~TRefreshTextureTask() {
  // The list may delete the task before the decoder does; clearing the decoder's pointer stops the
  // decoder's destructor from removing or deleting it a second time.
  if (mDecoder != nullptr) mDecoder->mRefreshTask = nullptr;
}

bool TVideoDecoder::TRefreshTextureTask::Run() {
  if (mDecoder != nullptr && mDecoder->mFrameReady) mDecoder->RefreshTexture();
  return true;
}

TVideoDecoder::TVideoDecoder() : mTaskList(sDeviceRestoreTasks) {
  if (mTaskList == nullptr) return;
  mRefreshTask = new TRefreshTextureTask(this);
  mTaskList->AddTask(mRefreshTask);
}

TVideoDecoder::~TVideoDecoder() {
  Close();
  if (mRefreshTask != nullptr) {
    mTaskList->RemoveTask(mRefreshTask);
    // Detached before the delete, so the task's destructor does not reach back into this decoder.
    mRefreshTask->mDecoder = nullptr;
    delete mRefreshTask;
    mRefreshTask = nullptr;
  }
}

bool TVideoDecoder::Open(const TString& name) {
  if (mState != kClosed) Close();
  mMovieName = name;
  mData = std::make_unique<TFFMpegVideoDecoderData>();
  if (mData->Open(name)) {
    mTexture = TTexture::CreateTexture(mData->GetWidth(), mData->GetHeight(), true, 2);
    if (mTexture != nullptr) {
      mTarget.SetTexture(mTexture);
      mState = kReady;
      mStarted = false;
      mFinished = false;
      return true;
    }
  }
  // A failed open leaves the decoder closed, with any earlier movie already closed at the start.
  mData.reset();
  return false;
}

void TVideoDecoder::Close() {
  mData.reset();
  mTarget.SetTexture(nullptr);
  mTexture.reset();
  mMovieName = TString();
  SetState(kClosed);
}

void TVideoDecoder::SetState(int state) {
  if (state == mState) return;
  switch (state) {
    case kClosed:
      mState = kClosed;
      mFrameReady = false;
      mStarted = false;
      mFinished = false;
      break;
    case kReady:
      // Going back to ready from any open state rewinds to the first frame.
      if (mState != kClosed) Rewind();
      mState = kReady;
      mStarted = false;
      mFinished = false;
      break;
    case kPlaying:
      // A closed decoder cannot be played or paused; the call is ignored.
      if (mState == kClosed) return;
      if (mState == kFinished) {
        Rewind();
        mFinished = false;
      }
      mState = kPlaying;
      break;
    case kPaused:
      if (mState == kClosed) return;
      mState = kPaused;
      break;
    case kFinished:
      mState = kFinished;
      // With looping, the state passes through finished and goes straight back to playing, and
      // that path rewinds.
      if (mLoop) {
        mFinished = false;
        SetState(kPlaying);
      } else {
        Finish();
      }
      break;
    default: break;
  }
}

void TVideoDecoder::Finish() {
  mFinished = true;
  if (mListener != nullptr) mListener->OnMovieFinish(this);
}

void TVideoDecoder::Play(bool loop) {
  mLoop = loop;
  SetState(kPlaying);
}

void TVideoDecoder::Pause(bool paused) { SetState(paused ? kPaused : kPlaying); }

bool TVideoDecoder::Update(float seconds) {
  if (mTexture == nullptr || mData == nullptr) return false;
  if (mState != kPlaying) return true;
  if (!mStarted) {
    // The first frame was decoded by Open; this call's time is not played.
    if (!mData->UploadFrame(&mTarget)) return false;
    mFrameReady = true;
    mStarted = true;
    if (mListener != nullptr) mListener->OnMovieStart(this);
    return true;
  }
  if (mData->DecodeFrame(seconds, &mTarget)) return true;
  if (mState == kFinished) return false;
  mState = kFinished;
  if (mLoop) {
    mFinished = false;
    // From finished: rewinds and plays on.
    SetState(kPlaying);
    return true;
  }
  Finish();
  return false;
}

void TVideoDecoder::Rewind() {
  if (mData == nullptr || mTexture == nullptr) return;
  // SeekToFrame answers false when the movie is already at frame 0, so a movie that has not moved
  // is not uploaded again.
  if (mData->SeekToFrame(0)) mData->UploadFrame(&mTarget);
}

bool TVideoDecoder::RefreshTexture() {
  if (mData == nullptr || mTexture == nullptr) return false;
  if (!mData->UploadFrame(&mTarget)) return false;
  mFrameReady = true;
  return true;
}

int TVideoDecoder::GetWidth() const { return mData != nullptr ? mData->GetWidth() : 0; }

int TVideoDecoder::GetHeight() const { return mData != nullptr ? mData->GetHeight() : 0; }

}  // namespace VK50
