// The renderer facade, as far as the loader needs it until the drawing code
// exists: the renderer lock and the renderer's options. The lock is the
// recursive TMutex held from the start to the end of a frame's drawing and
// around drawing into a texture; a caller that waits for the loader lets go
// of every level of it (TMutexUnlocker) so that the loader can fill textures.
//
// Rules:
// - One process-wide instance, made by the first GetInstance; DestroyInstance
//   at shutdown, after the loader thread has been stopped.
// - SetOption stores an option and GetOption answers it (the empty text when
//   never set); ResetClipStack has no clip stack to reset yet.
#pragma once

#include <map>
#include <string>

#include "core/foundation/TMutex.h"
#include "core/foundation/TString.h"

namespace VK50 {

class TRenderer {
 public:
  static TRenderer* GetInstance();
  static bool HasInstance();
  static void DestroyInstance();

  TMutex& GetLock() { return mLock; }
  void SetOption(const TString& name, const TString& value);
  TString GetOption(const TString& name) const;
  // Puts the device rectangle back as the only clip rectangle.
  void ResetClipStack() {}

  TRenderer(const TRenderer&) = delete;
  TRenderer& operator=(const TRenderer&) = delete;

 private:
  TRenderer() = default;
  ~TRenderer() = default;

  TMutex mLock;
  mutable TMutex mOptionsLock;  // the loader thread reads options
  std::map<std::string, std::string> mOptions;
};

}  // namespace VK50
