#include "core/gui/TWindowScript.h"

namespace VK50 {

void TWindowScript::RunString(const TString& lua) { DoLuaString(this, lua.Data()); }

}  // namespace VK50
