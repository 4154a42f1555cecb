#include "core/gui/GuiLibrary.h"

namespace VK50 {

// The library text is not carried yet: scripts define what they use.
void RunGuiLibrary(TWindowScript& /*script*/) {}

}  // namespace VK50
