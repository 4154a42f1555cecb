/*
 * Plays a movie inside a window through a TVideoDecoder, with an optional sound that starts
 * alongside it. Init reads the movie, fill mode, looping and sound from the style and may start at
 * once. Update advances the decoder by the frame time from the static hooks, requests redraws,
 * starts the sound and OnBegin on the first frame it reports, and calls Finish, which fires
 * OnComplete, when the decoder stops. Draw puts the decoder's texture on a quad, either stretched
 * over the window or centred at the movie's own size.
 */
#include "core/video/TVideoWindow.h"

#include <algorithm>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TypeIdentity.h"
#include "core/gui/TWindowStyle.h"
#include "core/render/TEffect.h"
#include "core/render/TRenderer.h"
#include "core/render/TVertexList.h"

namespace VK50 {

namespace {

// The layout code that stretches the movie over the window.
constexpr int kFillSize = 160000;

// Shared by every video window and set through SetFrameHooks; while null, Update advances by 0
// seconds and requests no redraw.
float (*sFrameSeconds)() = nullptr;
void (*sRequestRedraw)() = nullptr;

}  // namespace

TWindow* VideoWindow() { return new TVideoWindow; }

void TVideoWindow::SetFrameHooks(float (*frameSeconds)(), void (*requestRedraw)()) {
  sFrameSeconds = frameSeconds;
  sRequestRedraw = requestRedraw;
}

// StopSound runs first so that a playing instance is marked stopping and its source is stopped
// rather than just released.
TVideoWindow::~TVideoWindow() {
  StopSound();
  mDecoder.reset();
  mSound.reset();
}

bool TVideoWindow::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&VideoWindow) || TWindow::IsA(identity);
}

void TVideoWindow::Init(TWindowStyle& style) {
  TWindow::Init(style);
  mMovieName = style.GetString("moviename", "");
  // Any other size keeps the movie at its own size, centred.
  mFill = style.GetInt("size", 80000) == kFillSize;
  mLoop = style.GetBool("loop", mLoop);
  const TString soundName = style.GetString("soundname", "");
  if (soundName.HasText()) mSound = TSound::GetSound(soundName, false);
  // With "start" false the name stays stored, so a later StartMovie with an empty name plays it.
  if (mMovieName.HasText() && style.GetBool("start", true)) StartMovie(mMovieName, mFill);
}

bool TVideoWindow::StartMovie(const TString& name, bool fill) {
  // Only one movie at a time: while a decoder is open, a new start is refused until StopMovie or
  // Finish clears it.
  if (mDecoder != nullptr) return false;
  // An empty name replays the stored name; with neither, the call fails without scheduling an end.
  if (name.HasText()) {
    mMovieName = name;
  } else if (!mMovieName.HasText()) {
    return false;
  }
  auto decoder = std::make_unique<TVideoDecoder>();
  if (!decoder->Open(mMovieName)) {
    // The movie ends at the next update as a finished one does, so that
    // whoever waits for its end (a modal intro screen) is not left waiting.
    Log(FormatString("ERROR: TVideoWindow: the movie %s cannot be opened", mMovieName));
    mEndPending = true;
    StartTimer(1);
    return false;
  }
  mDecoder = std::move(decoder);
  mEndPending = false;
  mDecoder->SetLoop(mLoop);
  mDecoder->SetState(TVideoDecoder::kPlaying);
  StartTimer(1);
  mFill = fill;
  // The sound and OnBegin wait for the first Update whose decoder reports it is still going.
  mSoundStarted = false;
  return true;
}

void TVideoWindow::StopSound() {
  if (mSoundInstance == nullptr) return;
  mSoundInstance->MarkStopping();
  mSoundInstance->GetSource().Stop(0);
  mSoundInstance.reset();
}

// Unlike Finish, this neither sets mFinished nor calls OnComplete.
void TVideoWindow::StopMovie() {
  mDecoder.reset();
  mEndPending = false;
  mPlaying = false;
  StopSound();
}

void TVideoWindow::SetLoop(bool loop) {
  if (loop == mLoop) return;
  mLoop = loop;
  if (mDecoder != nullptr) mDecoder->SetLoop(loop);
  if (mSoundInstance != nullptr) mSoundInstance->SetLooping(loop);
}

std::shared_ptr<TTexture> TVideoWindow::GetTexture() const {
  return mDecoder != nullptr ? mDecoder->GetTexture() : nullptr;
}

void TVideoWindow::SetCovered(bool covered) {
  // With no movie open there is nothing to pause; the hook still hears of it.
  if (mDecoder != nullptr) mDecoder->SetState(covered ? TVideoDecoder::kPaused : TVideoDecoder::kPlaying);
  if (mSoundInstance != nullptr) mSoundInstance->SetPaused(covered, 0);
  OnPause(covered);
}

// Without a decoder, only a failed open leaves mEndPending set, and that path still ends through
// Finish so that OnComplete fires.
bool TVideoWindow::Update() {
  if (mDecoder == nullptr) {
    if (mEndPending) Finish();
    return false;
  }
  const bool going = mDecoder->Update(sFrameSeconds != nullptr ? sFrameSeconds() : 0.0f);
  if (going) {
    mPlaying = true;
    if (sRequestRedraw != nullptr) sRequestRedraw();
    if (!mSoundStarted) {
      mSoundStarted = true;
      if (mSound != nullptr) mSoundInstance = mSound->Play(mLoop, 0);
      OnBegin();
    }
    return true;
  }
  Finish();
  return false;
}

void TVideoWindow::Finish() {
  mDecoder.reset();
  mEndPending = false;
  mFinished = true;
  mPlaying = false;
  StopSound();
  OnComplete();
}

void TVideoWindow::Draw() {
  const std::shared_ptr<TTexture> texture = GetTexture();
  if (texture == nullptr) return;
  T2dDrawScope scope;
  const float windowWidth = static_cast<float>(GetWidth());
  const float windowHeight = static_cast<float>(GetHeight());
  const float width = mFill ? windowWidth : static_cast<float>(mDecoder->GetWidth());
  const float height = mFill ? windowHeight : static_cast<float>(mDecoder->GetHeight());
  float x = 0, y = 0;
  // Example: a 640x480 movie in an 800x600 window sits at 80, 60; a movie larger than the window
  // is clamped to 0 and extends past its right and bottom edges.
  if (!mFill) {
    // Integer halves, as the window's own coordinates are whole pixels.
    x = static_cast<float>(std::max(0, (GetWidth() - mDecoder->GetWidth()) / 2));
    y = static_cast<float>(std::max(0, (GetHeight() - mDecoder->GetHeight()) / 2));
  }
  float corners[8] = {x, y, x + width, y, x + width, y + height, x, y + height};
  const float uv[4] = {0, 0, 1, 1};
  TVertex2d quad[4];
  TRenderer::BuildQuadVertices(quad, corners, TColor(1, 1, 1, 1), TVec2(0, 0), uv, TMat3(), 1.0f);
  TRenderer* renderer = TRenderer::GetInstance();
  std::shared_ptr<T2dEffect> effect = renderer->GetDefaultEffect();
  effect->SetTexture(texture);
  renderer->DrawVertices(6, TVertexList(2, quad, 4));
}

}  // namespace VK50
