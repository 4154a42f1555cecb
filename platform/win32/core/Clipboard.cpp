// Movable memory blocks and the clipboard. The clipboard keeps the formats the
// program put there while it is open and hands the text to the backend when it
// is closed; reading fetches the backend's text as CF_UNICODETEXT and CF_TEXT
// (UTF-8 bytes, which is what the engine puts in CF_TEXT).
#include <cstring>
#include <new>

#include "platform/win32/core/Core.h"

using namespace win32_core;

namespace {

GlobalBlock* BlockLocked(Core& core, HGLOBAL mem) {
  auto it = core.blocks.find(mem);
  return it == core.blocks.end() ? nullptr : it->second.get();
}

HGLOBAL NewBlockLocked(Core& core, const void* data, std::size_t bytes) {
  auto block = std::make_unique<GlobalBlock>();
  block->bytes.assign(bytes, 0);
  if (data != nullptr && bytes > 0) std::memcpy(block->bytes.data(), data, bytes);
  HGLOBAL handle = block.get();
  core.blocks[handle] = std::move(block);
  return handle;
}

void DropFormatsLocked(Core& core) {
  for (auto& entry : core.clipboard.formats) core.blocks.erase(entry.second);
  core.clipboard.formats.clear();
}

// The text of the formats held, CF_UNICODETEXT first; reads stop at the
// terminator or the end of the block, whichever comes first.
std::string HeldTextLocked(Core& core) {
  auto unicode = core.clipboard.formats.find(CF_UNICODETEXT);
  if (unicode != core.clipboard.formats.end()) {
    if (GlobalBlock* block = BlockLocked(core, unicode->second)) {
      std::u16string text;
      for (std::size_t i = 0; i + 1 < block->bytes.size(); i += 2) {
        char16_t unit;
        std::memcpy(&unit, &block->bytes[i], sizeof unit);
        if (unit == 0) break;
        text += unit;
      }
      return ToUtf8(text);
    }
  }
  auto ansi = core.clipboard.formats.find(CF_TEXT);
  if (ansi != core.clipboard.formats.end()) {
    GlobalBlock* block = BlockLocked(core, ansi->second);
    if (block != nullptr && !block->bytes.empty()) {  // an empty vector has no data pointer
      const auto* bytes = reinterpret_cast<const char*>(block->bytes.data());
      return std::string(bytes, strnlen(bytes, block->bytes.size()));
    }
  }
  return std::string();
}

bool SystemText(std::string& text) { return Backend().GetClipboardText(text) && !text.empty(); }

// Fills the open clipboard with the system text, once per opening.
void EnsureLoaded() {
  Core& core = TheCore();
  {
    std::lock_guard<std::mutex> guard(core.lock);
    if (core.clipboard.loaded || core.clipboard.changed) return;
  }
  std::string text;
  const bool has = SystemText(text);
  std::lock_guard<std::mutex> guard(core.lock);
  if (!core.clipboard.open || core.clipboard.loaded || core.clipboard.changed) return;
  core.clipboard.loaded = true;
  if (!has) return;
  const std::u16string wide = ToUtf16(text);
  core.clipboard.formats[CF_UNICODETEXT] = NewBlockLocked(core, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  core.clipboard.formats[CF_TEXT] = NewBlockLocked(core, text.c_str(), text.size() + 1);
}

bool OwnedByClipboardLocked(Core& core, HGLOBAL mem) {
  for (auto& entry : core.clipboard.formats) {
    if (entry.second == mem) return true;
  }
  return false;
}

}  // namespace

namespace win32_core {

void ResetClipboard() {
  Core& core = TheCore();
  std::lock_guard<std::mutex> guard(core.lock);
  core.clipboard = ClipboardState();
  core.blocks.clear();
}

}  // namespace win32_core

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
  // Windows refuses blocks this large too; the cap keeps a bad size from
  // aborting the process in the allocator.
  constexpr SIZE_T kLargest = 0x7FFFFFFF;
  if (bytes > kLargest) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Core& core = TheCore();
  try {
    std::lock_guard<std::mutex> guard(core.lock);
    return NewBlockLocked(core, nullptr, bytes);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

LPVOID GlobalLock(HGLOBAL mem) {
  Core& core = TheCore();
  std::lock_guard<std::mutex> guard(core.lock);
  GlobalBlock* block = BlockLocked(core, mem);
  if (block == nullptr || block->bytes.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++block->locks;
  return block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL mem) {
  Core& core = TheCore();
  std::lock_guard<std::mutex> guard(core.lock);
  GlobalBlock* block = BlockLocked(core, mem);
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (block->locks > 0) --block->locks;
  SetLastError(ERROR_SUCCESS);
  return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  Core& core = TheCore();
  std::lock_guard<std::mutex> guard(core.lock);
  // A block given to the clipboard belongs to it; freeing it would leave the
  // clipboard with a dangling handle.
  if (BlockLocked(core, mem) == nullptr || OwnedByClipboardLocked(core, mem)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return mem;
  }
  core.blocks.erase(mem);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  Core& core = TheCore();
  std::lock_guard<std::mutex> guard(core.lock);
  GlobalBlock* block = BlockLocked(core, mem);
  return block ? block->bytes.size() : 0;
}

BOOL OpenClipboard(HWND owner) {
  Core& core = TheCore();
  std::lock_guard<std::mutex> guard(core.lock);
  if (core.clipboard.open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DropFormatsLocked(core);
  core.clipboard.open = true;
  core.clipboard.owner = owner;
  core.clipboard.changed = false;
  core.clipboard.loaded = false;
  return TRUE;
}

BOOL CloseClipboard() {
  Core& core = TheCore();
  bool push;
  std::string text;
  {
    std::lock_guard<std::mutex> guard(core.lock);
    if (!core.clipboard.open) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    push = core.clipboard.changed;
    if (push) text = HeldTextLocked(core);
    core.clipboard.open = false;
    core.clipboard.owner = nullptr;
  }
  if (push) Backend().SetClipboardText(text);
  return TRUE;
}

BOOL EmptyClipboard() {
  Core& core = TheCore();
  std::lock_guard<std::mutex> guard(core.lock);
  if (!core.clipboard.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  DropFormatsLocked(core);
  core.clipboard.changed = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE mem) {
  Core& core = TheCore();
  std::lock_guard<std::mutex> guard(core.lock);
  if (!core.clipboard.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (BlockLocked(core, mem) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto previous = core.clipboard.formats.find(format);
  if (previous != core.clipboard.formats.end() && previous->second != mem) core.blocks.erase(previous->second);
  core.clipboard.formats[format] = mem;
  core.clipboard.changed = true;
  return mem;
}

HANDLE GetClipboardData(UINT format) {
  Core& core = TheCore();
  {
    std::lock_guard<std::mutex> guard(core.lock);
    if (!core.clipboard.open) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
  }
  EnsureLoaded();
  std::lock_guard<std::mutex> guard(core.lock);
  auto it = core.clipboard.formats.find(format);
  return it == core.clipboard.formats.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  Core& core = TheCore();
  {
    std::lock_guard<std::mutex> guard(core.lock);
    if (core.clipboard.open && (core.clipboard.loaded || core.clipboard.changed)) {
      return core.clipboard.formats.count(format) ? TRUE : FALSE;
    }
  }
  if (format != CF_TEXT && format != CF_UNICODETEXT) return FALSE;
  std::string text;
  return SystemText(text) ? TRUE : FALSE;
}
