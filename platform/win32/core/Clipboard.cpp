// Movable memory blocks and the clipboard. The clipboard keeps the formats the
// program put there while it is open and hands the text to the backend when it
// is closed; reading fetches the backend's text as CF_UNICODETEXT and CF_TEXT
// (UTF-8 bytes, which is what the engine puts in CF_TEXT).
#include <cstring>
#include <new>

#include "platform/win32/core/Core.h"

using namespace win32_core;

namespace {

// Callers hold store.lock; this takes none itself. An unknown handle gives null, and so does one
// whose block was freed, replaced or dropped.
GlobalBlock* BlockLocked(ClipboardStore& store, HGLOBAL mem) {
  auto it = store.blocks.find(mem);
  return it == store.blocks.end() ? nullptr : it->second.get();
}

// The handle is the block's own address, so it is unique among live blocks, and the map owns the
// block. The bytes start zeroed and data is copied only when given. A zero-byte block is allowed,
// but GlobalLock refuses it later.
HGLOBAL NewBlockLocked(ClipboardStore& store, const void* data, std::size_t bytes) {
  auto block = std::make_unique<GlobalBlock>();
  block->bytes.assign(bytes, 0);
  if (data != nullptr && bytes > 0) std::memcpy(block->bytes.data(), data, bytes);
  HGLOBAL handle = block.get();
  store.blocks[handle] = std::move(block);
  return handle;
}

// Frees every block the clipboard holds, so handles passed earlier to SetClipboardData stop being
// valid.
void DropFormatsLocked(ClipboardStore& store) {
  for (auto& entry : store.clipboard.formats) store.blocks.erase(entry.second);
  store.clipboard.formats.clear();
}

// The text of the formats held, CF_UNICODETEXT first; reads stop at the
// terminator or the end of the block, whichever comes first.
std::string HeldTextLocked(ClipboardStore& store) {
  auto unicode = store.clipboard.formats.find(CF_UNICODETEXT);
  if (unicode != store.clipboard.formats.end()) {
    if (GlobalBlock* block = BlockLocked(store, unicode->second)) {
      std::u16string text;
      // Reads whole 16-bit units only, so a trailing odd byte is ignored: a 5-byte block gives the
      // units at offsets 0 and 2. memcpy avoids an unaligned char16_t read.
      for (std::size_t i = 0; i + 1 < block->bytes.size(); i += 2) {
        char16_t unit;
        std::memcpy(&unit, &block->bytes[i], sizeof unit);
        if (unit == 0) break;
        text += unit;
      }
      return ToUtf8(text);
    }
  }
  auto ansi = store.clipboard.formats.find(CF_TEXT);
  if (ansi != store.clipboard.formats.end()) {
    GlobalBlock* block = BlockLocked(store, ansi->second);
    if (block != nullptr && !block->bytes.empty()) {  // an empty vector has no data pointer
      const auto* bytes = reinterpret_cast<const char*>(block->bytes.data());
      // strnlen stops at the block's end when the stored text has no terminator.
      return std::string(bytes, strnlen(bytes, block->bytes.size()));
    }
  }
  return std::string();
}

// An empty system text counts as no text.
bool SystemText(std::string& text) { return Backend().GetClipboardText(text) && !text.empty(); }

// Fills the open clipboard with the system text, once per opening.
void EnsureLoaded() {
  ClipboardStore& store = TheClipboard();
  {
    std::lock_guard<std::mutex> guard(store.lock);
    // This check avoids a backend call when the formats are already settled. The backend is then
    // called without the lock, because it may call back into the core.
    if (store.clipboard.loaded || store.clipboard.changed) return;
  }
  std::string text;
  const bool has = SystemText(text);
  std::lock_guard<std::mutex> guard(store.lock);
  // Checked again: while the lock was released, another call may have closed the clipboard, loaded
  // it or written to it. In each case the fetched text is dropped.
  if (!store.clipboard.open || store.clipboard.loaded || store.clipboard.changed) return;
  // Set even when there is no text, so one opening asks the backend at most once.
  store.clipboard.loaded = true;
  if (!has) return;
  const std::u16string wide = ToUtf16(text);
  // Both sizes include the terminator: "hi" gives 3 units (6 bytes) for CF_UNICODETEXT and 3 bytes
  // for CF_TEXT.
  store.clipboard.formats[CF_UNICODETEXT] = NewBlockLocked(store, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  store.clipboard.formats[CF_TEXT] = NewBlockLocked(store, text.c_str(), text.size() + 1);
}

bool OwnedByClipboardLocked(ClipboardStore& store, HGLOBAL mem) {
  for (auto& entry : store.clipboard.formats) {
    if (entry.second == mem) return true;
  }
  return false;
}

}  // namespace

namespace win32_core {

// Frees every block, including ones the program still holds, so all earlier handles become
// unknown.
void ResetClipboard() {
  ClipboardStore& store = TheClipboard();
  std::lock_guard<std::mutex> guard(store.lock);
  store.clipboard = ClipboardState();
  store.blocks.clear();
}

}  // namespace win32_core

// The flags are ignored: every block is movable in name only and always zeroed. An allocation
// failure is caught and reported as ERROR_NOT_ENOUGH_MEMORY.
HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
  // Windows refuses blocks this large too; the cap keeps a bad size from
  // aborting the process in the allocator.
  constexpr SIZE_T kLargest = 0x7FFFFFFF;
  if (bytes > kLargest) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  ClipboardStore& store = TheClipboard();
  try {
    std::lock_guard<std::mutex> guard(store.lock);
    return NewBlockLocked(store, nullptr, bytes);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// The returned pointer stays valid until the block is erased, which happens through GlobalFree, a
// replaced or dropped format, or ResetClipboard.
LPVOID GlobalLock(HGLOBAL mem) {
  ClipboardStore& store = TheClipboard();
  std::lock_guard<std::mutex> guard(store.lock);
  GlobalBlock* block = BlockLocked(store, mem);
  if (block == nullptr || block->bytes.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++block->locks;
  return block->bytes.data();
}

// Returns TRUE while locks remain. When the count reaches zero it returns FALSE with
// ERROR_SUCCESS, so callers tell that apart from an error by the last error. Unlocking a block
// that is not locked leaves the count at 0.
BOOL GlobalUnlock(HGLOBAL mem) {
  ClipboardStore& store = TheClipboard();
  std::lock_guard<std::mutex> guard(store.lock);
  GlobalBlock* block = BlockLocked(store, mem);
  if (block == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (block->locks > 0) --block->locks;
  SetLastError(ERROR_SUCCESS);
  return block->locks > 0 ? TRUE : FALSE;
}

// Returns null on success and gives the handle back on failure.
HGLOBAL GlobalFree(HGLOBAL mem) {
  ClipboardStore& store = TheClipboard();
  std::lock_guard<std::mutex> guard(store.lock);
  // A block given to the clipboard belongs to it; freeing it would leave the
  // clipboard with a dangling handle.
  if (BlockLocked(store, mem) == nullptr || OwnedByClipboardLocked(store, mem)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return mem;
  }
  store.blocks.erase(mem);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  ClipboardStore& store = TheClipboard();
  std::lock_guard<std::mutex> guard(store.lock);
  GlobalBlock* block = BlockLocked(store, mem);
  // Gives 0 both for an unknown handle and for a zero-byte block.
  return block ? block->bytes.size() : 0;
}

// A second open fails even for the same owner. The held formats are dropped so that the next read
// fetches the system text afresh.
BOOL OpenClipboard(HWND owner) {
  ClipboardStore& store = TheClipboard();
  std::lock_guard<std::mutex> guard(store.lock);
  if (store.clipboard.open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DropFormatsLocked(store);
  store.clipboard.open = true;
  store.clipboard.owner = owner;
  store.clipboard.changed = false;
  store.clipboard.loaded = false;
  return TRUE;
}

// The text is gathered under the lock, but the backend is called only after the lock is released.
// Only a clipboard that was emptied or written pushes its text, which can be empty.
BOOL CloseClipboard() {
  ClipboardStore& store = TheClipboard();
  bool push;
  std::string text;
  {
    std::lock_guard<std::mutex> guard(store.lock);
    if (!store.clipboard.open) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    push = store.clipboard.changed;
    if (push) text = HeldTextLocked(store);
    store.clipboard.open = false;
    store.clipboard.owner = nullptr;
  }
  if (push) Backend().SetClipboardText(text);
  return TRUE;
}

// Marks the clipboard changed, so a later read no longer loads the system text and closing pushes
// what is held.
BOOL EmptyClipboard() {
  ClipboardStore& store = TheClipboard();
  std::lock_guard<std::mutex> guard(store.lock);
  if (!store.clipboard.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  DropFormatsLocked(store);
  store.clipboard.changed = true;
  return TRUE;
}

// The block now belongs to the clipboard, and GlobalFree refuses it. A different block held for
// the same format is freed.
HANDLE SetClipboardData(UINT format, HANDLE mem) {
  ClipboardStore& store = TheClipboard();
  std::lock_guard<std::mutex> guard(store.lock);
  if (!store.clipboard.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (BlockLocked(store, mem) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto previous = store.clipboard.formats.find(format);
  if (previous != store.clipboard.formats.end() && previous->second != mem) store.blocks.erase(previous->second);
  store.clipboard.formats[format] = mem;
  store.clipboard.changed = true;
  return mem;
}

// The lock is released before EnsureLoaded, which takes the lock itself and calls the backend. The
// returned handle stays the clipboard's.
HANDLE GetClipboardData(UINT format) {
  ClipboardStore& store = TheClipboard();
  {
    std::lock_guard<std::mutex> guard(store.lock);
    if (!store.clipboard.open) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
  }
  EnsureLoaded();
  std::lock_guard<std::mutex> guard(store.lock);
  auto it = store.clipboard.formats.find(format);
  return it == store.clipboard.formats.end() ? nullptr : it->second;
}

// An open clipboard that is already filled answers from its held formats. Otherwise only the two
// text formats are checked, by asking the backend directly without loading anything.
BOOL IsClipboardFormatAvailable(UINT format) {
  ClipboardStore& store = TheClipboard();
  {
    std::lock_guard<std::mutex> guard(store.lock);
    if (store.clipboard.open && (store.clipboard.loaded || store.clipboard.changed)) {
      return store.clipboard.formats.count(format) ? TRUE : FALSE;
    }
  }
  if (format != CF_TEXT && format != CF_UNICODETEXT) return FALSE;
  std::string text;
  return SystemText(text) ? TRUE : FALSE;
}
