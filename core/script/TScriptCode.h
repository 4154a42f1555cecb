// TScriptCode: a script file compiled once into a Lua binary chunk without
// debug information and kept as an asset, so running a script is a load of
// precompiled bytes. TScript::LoadScriptCode makes and caches them; the asset
// manager makes them for names with the extension "lua" once
// RegisterScriptCodeKind has installed that kind.
//
// Rules:
// - Made loaded (state 1) and never queued for the loader thread.
// - The asset manager holds script code weakly: a compiled script stays
//   cached only while some holder keeps its shared pointer.
// - The bytes are immutable after construction; any thread may read them.
#pragma once

#include <memory>
#include <string>

#include "core/render/TAsset.h"

namespace VK50 {

class TScriptCode : public TAsset {
 public:
  VK50_TYPE_IDENTITY(TScriptCode)

  // Copies the chunk's bytes.
  TScriptCode(int size, const char* bytes);

  const char* GetTypeName() const override { return "TScriptCode"; }
  bool IsA(TTypeIdentity identity) const override { return identity == TypeIdentity() || TAsset::IsA(identity); }

  // The chunk's bytes. They contain NULs, so they are kept as bytes with
  // their size, not as text.
  const std::string& GetSource() const { return mCode; }
  int GetSize() const { return static_cast<int>(mCode.size()); }

 private:
  std::string mCode;
};

// Installs the asset manager's kind for "lua": TScript::LoadScriptCode with
// the default package path and no error output. Start-up, after the asset
// manager exists and before the loader thread runs.
void RegisterScriptCodeKind();

}  // namespace VK50
