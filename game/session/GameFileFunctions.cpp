/*
 * Implements the screenshot and file-copy Lua functions. SaveScreenShot draws the modal stack into
 * a render target the size of the screen, hands that texture to the items as their screen grab,
 * and then saves it. CopyFileByName reads the whole source into memory before it opens the
 * destination, and the two Lua entry points call these and drop the result.
 */
#include "game/session/GameFileFunctions.h"

#include <memory>
#include <new>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/render/TDrawCache.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "game/items/TGameItem.h"

using VK50::TString;

namespace {

constexpr const char* kDefaultScreenShot = "desktop:screenshot.jpg";
// The render target kind of TTexture::CreateTexture.
constexpr int kRenderTarget = 1;
constexpr float kJpegQuality = 0.9f;

// Closes the file when it leaves scope.
struct TFileCloser {
  void operator()(VK50::TFile* file) const { VK50::CloseFile(file); }
};
using TFilePtr = std::unique_ptr<VK50::TFile, TFileCloser>;

}  // namespace

namespace GameFileApi {

bool SaveScreenShot(TString path) {
  // An empty path falls back to the default name on the desktop.
  if (!path.HasText()) path = kDefaultScreenShot;
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  VK50::TRenderer* renderer = VK50::TRenderer::GetInstance();
  // Without a window manager, a screen or a renderer nothing can be drawn, so nothing is saved.
  if (manager == nullptr || manager->GetScreen() == nullptr || renderer == nullptr) return false;
  const VK50::TRect screen = manager->GetScreen()->GetScreenRect();
  // The size comes from the screen rectangle; for example, {0, 0, 1024, 768} gives a 1024 by 768
  // target.
  std::shared_ptr<VK50::TTexture> texture =
      VK50::TTexture::CreateTexture(screen.right - screen.left, screen.bottom - screen.top, false, kRenderTarget);
  TGameItem::SetScreenGrab(texture);
  if (texture == nullptr || !renderer->BeginRenderTarget(texture)) return false;
  manager->DrawModalStack();
  // The queued draws are flushed while the target is still bound, so they land in the picture and
  // not on the next frame.
  if (VK50::TDrawCache* cache = renderer->GetDrawCache()) cache->Flush();
  // Ending the target also lets go of the lock level its start took.
  renderer->EndRenderTarget();
  return texture->Save(path, kJpegQuality);
}

bool CopyFileByName(const TString& source, const TString& destination, const char* who) {
  TFilePtr in(VK50::OpenFile(source, 0));
  if (in == nullptr) {
    VK50::Log(VK50::FormatString("ERROR: %s: %s cannot be read", who, source));
    return false;
  }
  const int length = in->GetLength();
  // A zero length still allocates one byte, so the pointer is not null, and nothrow turns a failed
  // allocation into null, which the next check catches.
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[length > 0 ? length : 1]);
  // A negative length, a failed allocation or a short read all count as an unreadable source.
  if (length < 0 || bytes == nullptr ||
      in->Read(bytes.get(), static_cast<unsigned>(length)) != static_cast<unsigned>(length)) {
    VK50::Log(VK50::FormatString("ERROR: %s: %s cannot be read", who, source));
    return false;
  }
  // The source is closed before the destination is opened.
  in.reset();
  // A whole file (TFile's mode 1): a copy cut short never stands at the
  // destination, and the reason of a failure is logged before this line.
  VK50::TFile out;
  const bool opened = out.Open(destination, 1);
  const bool written = opened && out.Write(bytes.get(), static_cast<unsigned>(length)) == static_cast<unsigned>(length);
  // Close is checked even after a failed write, and its result decides with the write whether the
  // copy stands.
  if (!out.Close() || !written) {
    VK50::Log(VK50::FormatString("ERROR: %s: %s cannot be written", who, destination));
    return false;
  }
  return true;
}

void GetScreenShot(TString path) { SaveScreenShot(path); }

void CopyPFile(TString source, TString destination) { CopyFileByName(source, destination, "CopyPFile"); }

}  // namespace GameFileApi
