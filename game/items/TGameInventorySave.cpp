/*
 * Writes the inventory's slots as constructor text followed by a binary slot list, and reads them
 * back without ever running the text as Lua. SaveItems builds one TInventoryItemText per slot
 * item, formats them with WriteInventoryItemText, then appends the count and each slot's name,
 * lift byte and saved offsets. LoadItem reads the same fields in the same order: TReader accepts
 * only the exact written form, MakeItems builds the items through the script's GameItem
 * constructor from a temporary global table, and the slot records then find those items by name.
 * After the slots come the optional window-tree state and the re-lifting of lifted items.
 */
#include "game/items/TGameInventorySave.h"

#include <lua.hpp>

#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TBuffer.h"
#include "core/gui/TWindowManager.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/TScript.h"
#include "game/base/GameLuaText.h"
#include "game/base/SavedRanges.h"
#include "game/base/TGameBase.h"
#include "game/items/WindowTreeState.h"
#include "game/items/ItemScript.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameItem.h"

using VK50::TString;
using VK50::TWindow;

namespace {

// A long bracket's opening or closing text: the bracket character, level
// equals signs, the bracket again. (Built in place: concatenating a literal
// with a temporary string makes g++ 12 warn falsely about overlapping copies.)
std::string LongBracket(char bracket, std::size_t level) {
  // The string starts as level + 2 equals signs, then both ends are overwritten; LongBracket(']',
  // 2) gives "]==]" and LongBracket('[', 0) gives "[[".
  std::string text(level + 2, '=');
  text.front() = bracket;
  text.back() = bracket;
  return text;
}

// Slots past the last one or more entries than slots cannot be real saves.
constexpr std::size_t kMaxEntries = TGameInventory::kMaxSlots;

// A cursor over a byte range that parses the written form. Each method either consumes its token
// and returns true, or returns false, possibly with the cursor already moved, so callers stop at
// the first false instead of trying another reading.
class TReader {
 public:
  TReader(const char* text, std::size_t length) : mEnd(text + length), mAt(text) {}

  bool AtEnd() const { return mAt == mEnd; }

  bool Literal(const char* literal) {
    const std::size_t n = std::strlen(literal);
    // The length check comes first so memcmp never reads past mEnd; a failed match leaves the
    // cursor where it was.
    if (static_cast<std::size_t>(mEnd - mAt) < n || std::memcmp(mAt, literal, n) != 0) return false;
    mAt += n;
    return true;
  }

  // A saved number within its range; one outside it is damage.
  bool Int(std::int32_t& value, VK50::TIntRange range) {
    bool negative = false;
    if (mAt < mEnd && *mAt == '-') {
      negative = true;
      ++mAt;
    }
    if (mAt == mEnd || *mAt < '0' || *mAt > '9') return false;
    std::int64_t number = 0;
    while (mAt < mEnd && *mAt >= '0' && *mAt <= '9') {
      number = number * 10 + (*mAt - '0');
      // The bound is one above INT32_MAX so that "-2147483648" still parses; it also stops a long
      // run of digits from overflowing the 64-bit accumulator.
      if (number > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return false;
      ++mAt;
    }
    if (negative) number = -number;
    // Only a positive 2147483648 gets here too large; it is refused, while its negative fits.
    if (number > std::numeric_limits<std::int32_t>::max()) return false;
    value = static_cast<std::int32_t>(number);
    // value is assigned before the range test, so a refused number still lands in it.
    return range.Holds(value);
  }

  // The inverse of EscapeLuaString between double quotes.
  bool Quoted(TString& value) {
    // Accepts the escapes \\, \", \n, \r and a decimal byte code; any other backslash sequence, or
    // a missing closing quote, refuses the whole string.
    if (!Literal("\"")) return false;
    std::string out;
    while (mAt < mEnd && *mAt != '"') {
      const char c = *mAt++;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (mAt == mEnd) return false;
      const char e = *mAt++;
      if (e == '\\' || e == '"') {
        out.push_back(e);
      } else if (e == 'n') {
        out.push_back('\n');
      } else if (e == 'r') {
        out.push_back('\r');
      } else if (e >= '0' && e <= '9') {
        // A decimal escape must have exactly three digits: \010 gives byte 10, while \10" is
        // refused.
        if (mEnd - mAt < 2 || mAt[0] < '0' || mAt[0] > '9' || mAt[1] < '0' || mAt[1] > '9') return false;
        const int code = (e - '0') * 100 + (mAt[0] - '0') * 10 + (mAt[1] - '0');
        mAt += 2;
        // Three digits can reach 999; anything above 255 does not fit a byte and is refused.
        if (code > 255) return false;
        out.push_back(static_cast<char>(code));
      } else {
        return false;
      }
    }
    if (!Literal("\"")) return false;
    value = TString(out.c_str());
    return true;
  }

  // A long bracket string; its first line break is dropped, as Lua does.
  bool Long(TString& value) {
    if (!Literal("[")) return false;
    std::size_t level = 0;
    while (mAt < mEnd && *mAt == '=') {
      ++level;
      ++mAt;
    }
    if (!Literal("[")) return false;
    // One line break after the opening bracket is skipped, and "\r\n" or "\n\r" count as one
    // break. "\n\n" counts as two, so only the first is skipped and the second stays in the value.
    if (mAt < mEnd && (*mAt == '\n' || *mAt == '\r')) {
      const char first = *mAt++;
      if (mAt < mEnd && (*mAt == '\n' || *mAt == '\r') && *mAt != first) ++mAt;
    }
    const std::string close = LongBracket(']', level);
    const std::string_view rest(mAt, static_cast<std::size_t>(mEnd - mAt));
    // The first closer of the same level ends the string; with no closer the entry is refused.
    const std::size_t at = rest.find(close);
    if (at == std::string_view::npos) return false;
    value = TString(std::string(rest.substr(0, at)).c_str());
    mAt += at + close.size();
    return true;
  }

 private:
  const char* mEnd;
  const char* mAt;
};

// An entry's place and size, in pixels.
constexpr VK50::TIntRange kPixels = saved_range::kIntPixels;

// The fields must come in the order, spacing and punctuation WriteInventoryItemText produces,
// including "h = " with spaces and the trailing "}, ". The && chain stops at the first mismatch.
bool ReadEntry(TReader& in, TInventoryItemText& entry) {
  return in.Literal("GameItem {name=") && in.Quoted(entry.name) && in.Literal(", x=") && in.Int(entry.x, kPixels) &&
         in.Literal(", y=") && in.Int(entry.y, kPixels) && in.Literal(", w=") && in.Int(entry.w, kPixels) &&
         in.Literal(", h = ") && in.Int(entry.h, kPixels) && in.Literal(", image=") && in.Quoted(entry.image) && in.Literal(", animation=") &&
         in.Quoted(entry.animation) && in.Literal(", start=false, OnBeginDrag=") && in.Long(entry.onBeginDrag) &&
         in.Literal(", OnEndDrag=") && in.Long(entry.onEndDrag) && in.Literal("}, ");
}

void SetField(lua_State* state, const char* key, const TString& value) {
  // The byte length is passed explicitly, so the Lua string gets the value's full bytes instead of
  // stopping at a terminator.
  lua_pushlstring(state, value.Data(), static_cast<std::size_t>(value.ByteLength()));
  VK50::LuaRawSetField(state, -2, key);
}

void SetField(lua_State* state, const char* key, std::int32_t value) {
  lua_pushnumber(state, value);
  VK50::LuaRawSetField(state, -2, key);
}

// Makes the described items as children of the inventory: the descriptions
// travel to the constructor as tables, never as Lua source.
void MakeItems(TGameInventory& inventory, const std::vector<TInventoryItemText>& entries) {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  VK50::TScript* script = manager != nullptr ? manager->GetScript() : nullptr;
  // Without a manager, a script or a Lua state, nothing is made; the slot records read afterwards
  // then find no child with the saved name.
  if (script == nullptr || script->GetState() == nullptr || entries.empty()) return;
  lua_State* state = script->GetState();
  // The outer array gets the entries at indices 1 to n, in the order ipairs walks them in the
  // script below.
  lua_createtable(state, static_cast<int>(entries.size()), 0);
  int index = 0;
  for (const TInventoryItemText& entry : entries) {
    lua_createtable(state, 0, 10);
    SetField(state, "name", entry.name);
    SetField(state, "x", entry.x);
    SetField(state, "y", entry.y);
    SetField(state, "w", entry.w);
    SetField(state, "h", entry.h);
    SetField(state, "image", entry.image);
    SetField(state, "animation", entry.animation);
    lua_pushboolean(state, 0);
    VK50::LuaRawSetField(state, -2, "start");
    SetField(state, "OnBeginDrag", entry.onBeginDrag);
    SetField(state, "OnEndDrag", entry.onEndDrag);
    // Pops the finished entry table into the outer array, leaving the outer table on top again for
    // the next entry.
    lua_rawseti(state, -2, ++index);
  }
  // Pops the outer table off the stack into the global that the script text below reads.
  VK50::LuaRawSetGlobal(state, "gInventoryItems");
  manager->RunLuaWithWindow(&inventory,
                            "local items = {} for i, d in ipairs(gInventoryItems) do items[i] = GameItem(d) end "
                            "MakeDialog(items)");
  // The global is reset to nil once the items are made, so the table does not stay reachable from
  // scripts.
  lua_pushnil(state);
  VK50::LuaRawSetGlobal(state, "gInventoryItems");
}

}  // namespace

TString LuaLongBracket(const TString& text) {
  const std::string body = text.Data();
  // The text followed by the closing bracket must not hold it earlier.
  std::size_t level = 0;
  // Appending "]" catches a text whose end would join the closer. For "x]" at level 0, the written
  // form "[[x]]]" would close after "x"; "x]]" holds "]]", so the level rises to 1 and the output
  // is "[=[x]]=]". For "a]]b" the level is likewise 1.
  const std::string closed = body + "]";
  while (closed.find(LongBracket(']', level)) != std::string::npos) ++level;
  std::string out = LongBracket('[', level);
  // The reader skips one leading break, so "\nA" is written as "[[\n\nA]]" and reads back as
  // "\nA". For "\r\n..." the extra '\r' is skipped and the original "\r\n" is kept.
  if (!body.empty() && (body[0] == '\n' || body[0] == '\r')) out.push_back(body[0]);
  out += body;
  out += LongBracket(']', level);
  return TString(out.c_str());
}

TString WriteInventoryItemText(const std::vector<TInventoryItemText>& entries) {
  TString text;
  for (const TInventoryItemText& e : entries) {
    text.Append(VK50::FormatString(
        "GameItem {name=\"%s\", x=%d, y=%d, w=%d, h = %d, image=\"%s\", animation=\"%s\", start=false, "
        "OnBeginDrag=%s, OnEndDrag=%s}, ",
        EscapeLuaString(e.name), kPixels.Hold(e.x), kPixels.Hold(e.y), kPixels.Hold(e.w), kPixels.Hold(e.h),
        EscapeLuaString(e.image), EscapeLuaString(e.animation),
        LuaLongBracket(e.onBeginDrag), LuaLongBracket(e.onEndDrag)));
  }
  return text;
}

bool ReadInventoryItemText(const char* text, std::size_t length, std::vector<TInventoryItemText>& entries) {
  entries.clear();
  TReader in(text, length);
  while (!in.AtEnd()) {
    // The check runs before each entry is read, so a text with more than kMaxEntries entries fails
    // on the first extra one. Empty text succeeds with no entries.
    if (entries.size() >= kMaxEntries) return false;
    TInventoryItemText entry;
    if (!ReadEntry(in, entry)) return false;
    entries.push_back(std::move(entry));
  }
  return true;
}

void TGameInventory::SaveItems(VK50::TBuffer& buffer) {
  std::vector<TInventoryItemText> entries;
  for (const TSlot& slot : mSlots) {
    TGameItem* item = slot.item;
    if (item == nullptr) continue;
    // A lifted item, or one already parented to the inventory, is reparented with its position
    // kept; any other item is placed into the inventory first, so the saved rectangle is taken
    // relative to the inventory.
    if (slot.lifted || item->GetParent() == this) {
      item->ReparentKeepPosition(this);
    } else {
      item->PlaceInInventory();
    }
    item->SetStoredKey(MakeWindowKey(item));
    // The rectangle is read after the reparenting above; the width and height saved are the HUD
    // size, not the window size.
    entries.push_back({item->GetName(), item->GetRect().left, item->GetRect().top, item->GetHudW(), item->GetHudH(),
                       item->GetImageName(), item->GetAnimationName(), item->GetOnBeginDrag(),
                       item->GetOnEndDrag()});
  }
  // Buffer order: text, count, then per slot the name, the lift byte and, only when lifted, the
  // two offsets. Empty slots are skipped in both loops, so the count matches the records that
  // follow.
  buffer.AppendString(WriteInventoryItemText(entries));
  buffer.AppendInt32(static_cast<std::int32_t>(entries.size()));
  for (const TSlot& slot : mSlots) {
    if (slot.item == nullptr) continue;
    buffer.AppendString(slot.item->GetName());
    buffer.AppendByte(slot.lifted ? 1 : 0);
    if (slot.lifted) {
      buffer.AppendInt(slot.savedOffsetX, saved_range::kIntPixels);
      buffer.AppendInt(slot.savedOffsetY, saved_range::kIntPixels);
    }
  }
}

bool TGameInventory::LoadItem(VK50::TBuffer& buffer) {
  const TString text = buffer.ReadString();
  std::vector<TInventoryItemText> entries;
  // A read failure or unparsable text stops the load before any item is made.
  if (buffer.Failed() || !ReadInventoryItemText(text.Data(), static_cast<std::size_t>(text.ByteLength()), entries)) {
    VK50::Log("ERROR: TGameInventory: the saved inventory text is damaged");
    return false;
  }
  // File names from the save stay among the game's files; a refused one
  // (logged) is dropped.
  for (TInventoryItemText& entry : entries) {
    if (!VK50::CheckOutsideName(entry.image)) entry.image = TString();
    if (!VK50::CheckOutsideName(entry.animation)) entry.animation = TString();
  }
  MakeItems(*this, entries);

  const std::int32_t count = buffer.ReadInt32();
  if (buffer.Failed() || count < 0 || count > kMaxSlots) {
    VK50::Log(VK50::FormatString("ERROR: TGameInventory: bad saved slot count %d", count));
    return false;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    const TString name = buffer.ReadString();
    // The item may be absent (for example when MakeItems made nothing); AppendSlot is still called
    // with null, and the lift fields are still read.
    TGameItem* item = TGameItem::Cast(TWindow::FindChild(this, name, -1));
    if (item != nullptr) item->LoadImage();
    const bool lifted = buffer.ReadByte() != 0;
    const bool appended = AppendSlot(item);
    if (lifted) {
      // Read whether or not the slot was made, so later records stay aligned.
      const std::int32_t x = buffer.ReadInt(saved_range::kIntPixels);
      const std::int32_t y = buffer.ReadInt(saved_range::kIntPixels);
      if (appended) {
        TSlot& slot = mSlots.back();
        slot.lifted = true;
        slot.savedOffsetX = x;
        slot.savedOffsetY = y;
      }
    } else if (item != nullptr) {
      // Items that stay in their slot are made fully opaque.
      item->SetAlpha(1.0f);
    }
    // The check runs after each whole record, so a cut-short buffer stops the load at the first
    // incomplete slot.
    if (buffer.Failed()) {
      VK50::Log("ERROR: TGameInventory: the saved slots are cut short");
      return false;
    }
  }
  // The items' own states, when they follow: one an item refuses is a
  // damaged inventory.
  if (buffer.GetPosition() < buffer.GetSize() && DeserializeWindowTree(buffer, TGameBase::Get(), this, false) == 0) {
    return false;
  }

  // Lifted items are hidden, moved to the front and lifted onto the game field, matching their
  // state when saved.
  for (TSlot& slot : mSlots) {
    if (!slot.lifted || slot.item == nullptr) continue;
    slot.item->SetFlag(VK50::kWindowVisible, false);
    slot.item->Reorder(1, nullptr);
    slot.item->LiftToGameField();
  }
  // These run after all items and slots exist: animations stop first, then the scroll is restored
  // before LayoutItems places the items and UpdateScrollButtons reflects the result.
  StopItemAnimations();
  RestoreScrollFromPositions();
  LayoutItems();
  UpdateScrollButtons();
  return true;
}
