// The renderer facade, as far as the loader needs it until the drawing code
// exists: the renderer lock and the renderer's options. The lock is the
// recursive TMutex held from the start to the end of a frame's drawing and
// around drawing into a texture; a caller that waits for the loader lets go
// of every level of it (TMutexUnlocker) so that the loader can fill textures.
//
// Rules:
// - One process-wide instance, made by the first GetInstance; DestroyInstance
//   at shutdown, after the loader thread has been stopped.
// - GetOption answers the empty text for every name: the display handler
//   behind the facade reports no option.
#pragma once

#include "core/foundation/TMutex.h"
#include "core/foundation/TString.h"

namespace VK50 {

class TRenderer {
 public:
  static TRenderer* GetInstance();
  static void DestroyInstance();

  TMutex& GetLock() { return mLock; }
  TString GetOption(const TString& name) const;

  TRenderer(const TRenderer&) = delete;
  TRenderer& operator=(const TRenderer&) = delete;

 private:
  TRenderer() = default;
  ~TRenderer() = default;

  TMutex mLock;
};

}  // namespace VK50
