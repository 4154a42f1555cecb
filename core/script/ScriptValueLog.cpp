#include "core/script/ScriptValueLog.h"

#include "core/foundation/FormatString.h"
#include "core/script/LuaStack.h"

namespace VK50 {

namespace {

// The bytes up to limit (cut back to a character boundary), then the
// suffix, which gets the count: of all bytes, or of the bytes cut.
TString CutText(const char* bytes, std::size_t length, int limit = kLoggedTextBytes, bool countCut = false) {
  if (length <= static_cast<std::size_t>(limit)) return TString(bytes, static_cast<int>(length));
  int cut = limit;
  // Back to the start of a UTF-8 character.
  while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
  if (countCut) return TString(bytes, cut) + FormatString("... (%.0f bytes cut)", static_cast<double>(length - cut));
  return TString(bytes, cut) + FormatString("... (%.0f bytes)", static_cast<double>(length));
}

}  // namespace

TString TextForLog(const TString& text) {
  return CutText(text.Data(), static_cast<std::size_t>(text.ByteLength()));
}

TString MessageForLog(const TString& message) {
  return CutText(message.Data(), static_cast<std::size_t>(message.ByteLength()), kLoggedMessageBytes, true);
}

TString LuaMessageForLog(lua_State* state, int index) { return MessageForLog(LuaTextAt(state, index)); }

TString LuaValueForLog(lua_State* state, int index) {
  switch (lua_type(state, index)) {
    case LUA_TSTRING: {
      std::size_t length = 0;
      const char* text = lua_tolstring(state, index, &length);
      return TString("string \"") + CutText(text, length) + "\"";
    }
    case LUA_TNUMBER:
      return FormatString("number %.17g", lua_tonumber(state, index));
    case LUA_TBOOLEAN:
      return lua_toboolean(state, index) != 0 ? TString("boolean true") : TString("boolean false");
    default:
      return TString(lua_typename(state, lua_type(state, index)));
  }
}

}  // namespace VK50
