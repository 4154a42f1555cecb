// The typed, read-only view of a window's Lua description table through
// which window classes read their settings in Init and PostChildrenInit. A
// key the table lacks is taken from the GUI library's current default style
// (the global "gCurrentDefaultStyle") and then from that style's "parent"
// chain; the description table's own "parent" is not followed.
//
// Rules: made on the stack for the duration of Init and PostChildrenInit; it
// does not own the table, which must outlive it. Every getter leaves the Lua
// stack as it found it and raises no Lua error of its own. Main thread only.
#pragma once

#include <cstdint>

#include "core/foundation/TColor.h"
#include "core/foundation/TString.h"

namespace VK50 {

class TLuaFunction;
class TLuaTable;

class TWindowStyle {
 public:
  explicit TWindowStyle(TLuaTable* table) : mTable(table) {}
  virtual ~TWindowStyle() = default;

  bool Has(const TString& key) const;
  // Lua booleans; numbers are true when not 0; strings and other types log
  // a line and read false.
  bool GetBool(const TString& key, bool defaultValue) const;
  // Numbers and numeric strings; anything else 0.
  double GetNumber(const TString& key, double defaultValue) const;
  // GetNumber truncated toward zero, limited to the 32-bit range.
  std::int32_t GetInt(const TString& key, std::int32_t defaultValue) const;
  TString GetString(const TString& key, const TString& defaultValue) const;
  // A table of four numbers at 1 to 4: red, green, blue, alpha.
  TColor GetColor(const TString& key, const TColor& defaultValue) const;
  // New wrappers the caller deletes; null when the key is missing.
  TLuaFunction* GetFunction(const TString& key) const;
  TLuaTable* GetTable(const TString& key) const;

  TLuaTable* GetLuaTable() const { return mTable; }

 private:
  TLuaTable* mTable;
};

}  // namespace VK50
