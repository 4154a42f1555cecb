/*
 * Escapes texts byte by byte into Lua double-quoted literals, answers string-table label lookups,
 * and keeps the action table. The action table is one name-to-flag map, created on first use and
 * shared by every action function; the two binding functions are fixed true and false setters.
 */
#include "game/base/GameLuaText.h"

#include <cstdio>
#include <map>

#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/text/TStringTable.h"

using VK50::TString;

namespace {

std::map<TString, bool>& Actions() {
  static std::map<TString, bool> actions;
  return actions;
}

}  // namespace

TString EscapeLuaString(const TString& text) {
  TString escaped;
  const char* bytes = text.Data();
  const int length = text.ByteLength();
  // The extra sixteen bytes are only a capacity hint; escapes can make the text up to four times
  // longer.
  escaped.Reserve(length + 16);
  for (int i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    switch (c) {
      case '\\':
        escaped.Append("\\\\", 2);
        break;
      case '"':
        escaped.Append("\\\"", 2);
        break;
      case '\n':
        escaped.Append("\\n", 2);
        break;
      case '\r':
        escaped.Append("\\r", 2);
        break;
      default:
        // Example: byte 0x07 followed by '5' becomes "\0075", which Lua reads as byte 7 then '5'.
        // Bytes 0x80 and above are copied unchanged, so UTF-8 passes through.
        if (c < 0x20 || c == 0x7f) {
          // Three digits, so that a digit after it cannot join the escape.
          char code[5];
          std::snprintf(code, sizeof code, "\\%03u", static_cast<unsigned>(c));
          escaped.Append(code, 4);
        } else {
          escaped.Append(bytes + i, 1);
        }
    }
  }
  return escaped;
}

bool IsStringLabelDefined(const TString& label) {
  VK50::TPlatform* platform = VK50::TApplication::GetPlatform();
  // Without a platform, the table is null and the answer is false.
  return IsStringLabelDefined(platform != nullptr ? platform->GetStringTable() : nullptr, label);
}

bool IsStringLabelDefined(const VK50::TStringTable* table, const TString& label) {
  return table != nullptr && table->Find(label) != nullptr;
}

bool GetActionAvailable(const TString& name) {
  auto found = Actions().find(name);
  return found != Actions().end() && found->second;
}

bool HasAction(const TString& name) { return Actions().count(name) != 0; }

// Inserts a new name or overwrites the flag of an existing one.
void SetActionAvailable(const TString& name, bool available) { Actions()[name] = available; }

void ClearActions() { Actions().clear(); }

const std::map<TString, bool>& GetActions() { return Actions(); }

void SetActionAvailableBinding(TString name) { SetActionAvailable(name, true); }

void SetActionUnavailableBinding(TString name) { SetActionAvailable(name, false); }
