#include "core/model3d/TDaeFile.h"

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"

namespace VK50 {

bool TDaeFile::Load() {
  if (GetLoadState() != kNotLoaded) return GetLoadState() == kLoaded;
  Log(FormatString("ERROR: TDaeFile: %s not loaded: this build reads no COLLADA files", mFileName));
  SetLoadState(kFailed);
  return false;
}

}  // namespace VK50
