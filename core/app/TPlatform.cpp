/*
 * Implements the platform object, which gives the engine and its scripts one place to reach the
 * Win32 services. The constructor seeds the random generator, works out the user, common, desktop,
 * documents and temp folders, reads product name and version from the executable's version
 * resource, copies the host's command line, and registers itself with settings, game state,
 * renderer and window manager. The destructor unregisters and closes the log. Activity, device
 * loss and restore, game events and display mode pass through it between the host window and the
 * game, and every quit it triggers becomes WM_DESTROY on the host window. Clipboard, link,
 * screen-saver, script-wrapper and start-up display helpers complete it.
 */
#include "core/app/TPlatform.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/app/GameHooks.h"
#include "core/app/StepRecorder.h"
#include "core/app/TApplication.h"
#include "core/app/TMainWindow.h"
#include "core/app/TWin32Input.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/Log.h"
#include "core/foundation/PlatformTime.h"
#include "core/foundation/Settings.h"
#include "core/foundation/TGameState.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/render/TAssetManager.h"
#include "core/render/TLoader.h"
#include "core/render/TRenderer.h"
#include "core/sound/TSoundManager.h"
#include "core/text/TTextDrawContext.h"
#include "platform/win32.h"

namespace VK50 {

namespace {

// The generator's first seed; start-up re-seeds it anyway.
const std::uint32_t kInitialSeed[4] = {0x4c616e74u, 0x65726e77u, 0x6f726b73u, 0x486f6c6cu};

// The shell folder's path; flag CSIDL_FLAG_CREATE makes the folder when
// missing, CSIDL_FLAG_DONT_VERIFY answers the path without making it.
TString ShellFolder(int csidl, int flag) {
  // One unit beyond MAX_PATH keeps the buffer terminated; any result other than S_OK gives an
  // empty path.
  WCHAR path[MAX_PATH + 1] = {};
  if (SHGetFolderPathW(nullptr, csidl | flag, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return TString();
  return WideToUtf8(path);
}

TString Publisher() {
  TString publisher = GetSetting("publisher", "");
  // An unset or empty "publisher" setting falls back to a fixed default name.
  if (!publisher.HasText()) publisher = "Brackwell Studio";
  return publisher;
}

// "<root>\<publisher>\<game>", created with its parents; empty without a root.
TString GameFolderBelow(int csidl) {
  // Example: with a "gamename" setting of Foo the result is "<root>\<publisher>\Foo"; every
  // missing level of it is created.
  const TString root = ShellFolder(csidl, CSIDL_FLAG_CREATE);
  if (!root.HasText()) return TString();
  const TString folder = root + TString("\\") + Publisher() + TString("\\") + GetSetting("gamename", "");
  SHCreateDirectoryExW(nullptr, Utf8ToWide(folder).c_str(), nullptr);
  return folder;
}

TString VersionString(const void* block, const char16_t* key) {
  // Only this one fixed language-and-code-page block is read; a key missing there answers an empty
  // string.
  std::u16string subBlock = u"\\StringFileInfo\\040904b0\\";
  subBlock += key;
  LPVOID value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block, subBlock.c_str(), &value, &length) || value == nullptr || length == 0) return TString();
  return WideToUtf8(static_cast<const char16_t*>(value));
}

bool StartsWithNoCase(const TString& text, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  return static_cast<std::size_t>(text.ByteLength()) >= n && strncasecmp(text.Data(), prefix, n) == 0;
}

// A movable block holding the bytes, for the clipboard; null on failure.
HGLOBAL FilledBlock(const void* bytes, SIZE_T size) {
  // Clipboard data must be a movable global block; on a lock failure the block is freed so nothing
  // is left allocated.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (block == nullptr) return nullptr;
  void* target = GlobalLock(block);
  if (target == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(target, bytes, size);
  // Unlocked before it is handed over, since the clipboard takes the block once SetClipboardData
  // accepts it.
  GlobalUnlock(block);
  return block;
}

HWND HostWindow() {
  TMainWindow* host = TMainWindow::GetInstance();
  return host != nullptr ? host->GetWindow() : nullptr;
}

}  // namespace

TPlatform::TPlatform(TWindowManager* windowManager, TAssetManager* assetManager, TStringTable* stringTable)
    : mWindowManager(windowManager), mAssetManager(assetManager), mStringTable(stringTable), mLocale("en") {
  mRandom.SeedByArray(kInitialSeed, 4);
  MakeFolderRoots();
  ReadVersionStrings();
  // The command line is copied only if the host window exists before the platform; otherwise it
  // stays empty, and StartGame passes that to the game.
  if (TMainWindow* host = TMainWindow::GetInstance()) mCommandLine = host->GetCommandLine();
  mStartTime = timeGetTime();
  SetPlatformStartTime(mStartTime);
  SetPlatformInfo(this);
  SetSettingChangedHook(&TPlatform::OnSettingChanged);
  TGameState::SetPlatformExists(true);
  SetRenderPlatform(this);
  // The window manager runs the platform's task list in its update and draw.
  if (mWindowManager != nullptr) {
    // The task list is owned here, and the destructor deletes its tasks.
    mWindowManager->SetPlatformTaskList(&mTaskList);
    TWindowHost host;
    host.keyName = &GetKeyName;
    // The quit closure looks up the host window when it is called and does nothing when there is
    // none.
    host.quit = [] {
      if (HWND hwnd = HostWindow()) SendMessageW(hwnd, WM_DESTROY, 0, 0);
    };
    // These two closures capture this platform by address.
    host.openBrowser = [this](const TString& url) { OpenURL(url); };
    host.clipboardText = [this] { return GetClipboardText(); };
    mWindowManager->SetHost(std::move(host));
  }
  RecordStep("TPlatform");
}

TPlatform::~TPlatform() {
  // The game state's handlers write their last rows while the file layer
  // still has its folders.
  TGameState::Destroy();
  // Once the game state is gone, each global hook is cleared so that none of them still reaches
  // this platform.
  TGameState::SetPlatformExists(false);
  SetRenderPlatform(nullptr);
  SetSettingChangedHook(nullptr);
  SetPlatformInfo(nullptr);
  // The log closes only after the game state has written its last rows.
  CloseLogFile();
  mTaskList.DeleteAll();
  RecordStep("~TPlatform");
}

// Recomputes the user folder and creates it again if missing, without touching mUserFolder.
TString TPlatform::MakeUserFolder() { return GameFolderBelow(CSIDL_APPDATA); }

void TPlatform::MakeFolderRoots() {
  mUserFolder = GameFolderBelow(CSIDL_APPDATA);
  mCommonFolder = GameFolderBelow(CSIDL_COMMON_APPDATA);
  // The player's desktop and documents folders are not made on every start:
  // the file layer makes them when a file is first written there.
  mDesktopFolder = ShellFolder(CSIDL_DESKTOPDIRECTORY, CSIDL_FLAG_DONT_VERIFY);
  const TString documents = ShellFolder(CSIDL_PERSONAL, CSIDL_FLAG_DONT_VERIFY);
  // The documents path gets the game's name appended; when the shell gives no documents folder,
  // the member is left unset.
  if (documents.HasText()) mDocumentsFolder = documents + TString("\\") + GetSetting("gamename", "");
  WCHAR temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH, temp);
  // GetTempPathW answers the needed size when the buffer is too small, so only a result within
  // MAX_PATH is kept.
  if (length != 0 && length <= MAX_PATH) mTempFolder = WideToUtf8(temp);
}

void TPlatform::ReadVersionStrings() {
  WCHAR module[261] = {};
  GetModuleFileNameW(nullptr, module, 261);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(module, &handle);
  // An executable without a version resource keeps the default product name and version.
  if (size == 0) return;
  // A std::string serves as a writable byte buffer of exactly the reported size.
  std::string block(size, '\0');
  if (!GetFileVersionInfoW(module, handle, size, block.data())) return;
  const TString version = VersionString(block.data(), u"ProductVersion");
  if (version.HasText()) mProductVersion = version;
  const TString name = VersionString(block.data(), u"ProductName");
  if (name.HasText()) mProductName = name;
}

int TPlatform::GetBackBufferWidth() const {
  // Before the render view exists this answers the fixed device width.
  return TDx9View::Exists() ? TDx9View::GetInstance()->GetWidth() : kDeviceWidth;
}

bool TPlatform::IsFullScreen() const {
  TMainWindow* host = TMainWindow::GetInstance();
  return host != nullptr && host->GetDisplayMode().fullScreen;
}

bool TPlatform::IsLetterbox() const {
  TMainWindow* host = TMainWindow::GetInstance();
  return host != nullptr && host->GetDisplayMode().letterbox;
}

void TPlatform::SetDisplayMode(bool fullScreen, bool letterbox) {
  // Each call resets the device size to the fixed constants before applying the mode.
  mDeviceWidth = kDeviceWidth;
  mDeviceHeight = kDeviceHeight;
  TDisplayMode mode{kDeviceWidth, kDeviceHeight, fullScreen, letterbox};
  // The host may force the mode into full screen; the Lua globals below are sent either way.
  if (TMainWindow* host = TMainWindow::GetInstance()) host->ApplyDisplayMode(mode);
  if (mWindowManager != nullptr && mWindowManager->GetScript() != nullptr) {
    // Example: with a 1024×768 device the GUI script runs "kDeviceWidth = 1024; kDeviceHeight =
    // 768".
    const TString lua = TString::Printf("kDeviceWidth = %d; kDeviceHeight = %d", mDeviceWidth, mDeviceHeight);
    mWindowManager->GetScript()->RunString(lua);
    RecordStep(std::string("lua: ") + lua.Data());
  }
}

void TPlatform::UpdateViewGeometry() {
  TMainWindow* host = TMainWindow::GetInstance();
  // Without a host the default mode is used, and it is letterboxed.
  const TDisplayMode mode = host != nullptr ? host->GetDisplayMode() : TDisplayMode{};
  mLetterboxX = 0;
  mLetterboxY = 0;
  // Without letterbox the view takes the mode's own size and both offsets stay zero.
  if (!mode.letterbox) {
    mViewWidth = mode.width;
    mViewHeight = mode.height;
    return;
  }
  const int w = TDx9View::Exists() ? TDx9View::GetInstance()->GetWidth() : kDeviceWidth;
  const int h = TDx9View::Exists() ? TDx9View::GetInstance()->GetHeight() : kDeviceHeight;
  // A buffer already at device size, or one with no area, needs no bars.
  if ((w == mDeviceWidth && h == mDeviceHeight) || w <= 0 || h <= 0) {
    mViewWidth = mDeviceWidth;
    mViewHeight = mDeviceHeight;
    return;
  }
  const float bufferAspect = static_cast<float>(w) / static_cast<float>(h);
  const float deviceAspect = static_cast<float>(mDeviceWidth) / static_cast<float>(mDeviceHeight);
  // Wider buffer: with a 1024×768 device, 1920×1080 (aspect 1.778) gives view width 1365, height
  // 768.
  if (deviceAspect < bufferAspect) {
    mViewWidth = TruncateToInt32(bufferAspect * static_cast<float>(mDeviceHeight));
    mViewHeight = mDeviceHeight;
  } else {
    // Taller buffer: 1280×1024 (aspect 1.25) gives width 1024 and height 819, which is 1024 / 1.25
    // = 819.2 truncated.
    mViewWidth = mDeviceWidth;
    mViewHeight = TruncateToInt32(static_cast<float>(mDeviceWidth) / bufferAspect);
  }
  // The offsets centre the device area: (1365 − 1024) / 2 = 170 across, or (819 − 768) / 2 = 25
  // down.
  mLetterboxX = (mViewWidth - mDeviceWidth) / 2;
  mLetterboxY = (mViewHeight - mDeviceHeight) / 2;
}

bool TPlatform::AspectDiffers() const {
  if (!IsFullScreen() || !TDx9View::Exists()) return false;
  const TDx9View* view = TDx9View::GetInstance();
  if (view->GetHeight() <= 0) return false;
  const float buffer = static_cast<float>(view->GetWidth()) / static_cast<float>(view->GetHeight());
  // A gap in aspect above 0.01 counts: a 1024×768 device against a 1920×1080 buffer (1.333 vs
  // 1.778) differs, against 1280×960 it does not.
  return std::fabs(static_cast<float>(kDeviceWidth) / kDeviceHeight - buffer) > 0.01f;
}

void TPlatform::SetActive(bool active) {
  // Repeating the current state does nothing, so repeated Suspend calls send the game no duplicate
  // event.
  if (active == mActive) return;
  mActive = active;
  TInputEvent event;
  // Type 12 carries the new state as code 1 or 0; if the game refuses it, SendEventToGame ends the
  // program.
  event.type = 12;
  event.code = active ? 1 : 0;
  SendEventToGame(event);
  if (TSoundManagerData* sound = TSoundManagerData::GetInstance()) {
    if (active) {
      sound->Resume();
    } else {
      sound->Suspend();
    }
  }
}

void TPlatform::OnDeviceLost() {
  // Loss only pauses sound; it resumes in OnDeviceRestored.
  if (TSoundManagerData* sound = TSoundManagerData::GetInstance()) sound->Suspend();
}

void TPlatform::OnDeviceRestored() {
  // Order: assets, then the application's restore tasks, then sound. Sound resumes only if the
  // platform is active; otherwise it waits for SetActive(true).
  if (mAssetManager != nullptr) mAssetManager->RestoreDeviceResources();
  if (TApplication* application = TApplication::GetInstance()) application->GetDeviceRestoreTasks().Run(0);
  if (mActive) {
    if (TSoundManagerData* sound = TSoundManagerData::GetInstance()) sound->Resume();
  }
}

void TPlatform::SendEventToGame(TInputEvent& event) {
  // A refusal sends WM_DESTROY synchronously, and its handler posts the quit message.
  if (!CallGameEvent(event)) {
    if (HWND hwnd = HostWindow()) SendMessageW(hwnd, WM_DESTROY, 0, 0);
  }
}

void TPlatform::StartGame() {
  // The start hook gets the command line copied at construction; a false answer quits the same
  // way.
  if (!CallGameStart(mCommandLine)) {
    if (HWND hwnd = HostWindow()) SendMessageW(hwnd, WM_DESTROY, 0, 0);
  }
}

std::uint32_t TPlatform::GetTime() const { return GetPlatformTime(); }

int TPlatform::RandRange(int low, int high) { return RandomRange(mRandom, low, high); }

float TPlatform::RandFloat() { return RandomFloat(mRandom); }

bool TPlatform::SetClipboardText(const TString& text) {
  if (!OpenClipboard(HostWindow())) return false;
  EmptyClipboard();
  const std::u16string wide = Utf8ToWide(text);
  // The size counts the terminating zero unit: "ab" takes 3 units, 6 bytes.
  HGLOBAL wideBlock = FilledBlock(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  if (wideBlock == nullptr) {
    CloseClipboard();
    return false;
  }
  SetClipboardData(CF_UNICODETEXT, wideBlock);
  // Without this second form the Unicode one stays alone.
  if (HGLOBAL block = FilledBlock(text.Data(), static_cast<SIZE_T>(text.ByteLength()) + 1)) {
    SetClipboardData(CF_TEXT, block);
  }
  CloseClipboard();
  return true;
}

TString TPlatform::GetClipboardText() {
  // The Unicode form is preferred when both forms exist.
  const bool unicode = IsClipboardFormatAvailable(CF_UNICODETEXT);
  if (!unicode && !IsClipboardFormatAvailable(CF_TEXT)) return TString();
  if (!OpenClipboard(HostWindow())) return TString();
  TString text;
  HANDLE data = GetClipboardData(unicode ? CF_UNICODETEXT : CF_TEXT);
  if (data != nullptr) {
    const void* bytes = GlobalLock(data);
    const SIZE_T size = GlobalSize(data);
    if (bytes != nullptr && size > 0) {
      // The block's own size bounds the read: its terminator is not trusted.
      if (unicode) {
        const auto* units = static_cast<const char16_t*>(bytes);
        // The copy takes every whole unit of the block and adds its own terminator, so the
        // conversion ends inside the copy.
        std::u16string wide(units, size / sizeof(char16_t));
        text = WideToUtf8(wide.c_str());
      } else {
        const auto* chars = static_cast<const char*>(bytes);
        // strnlen stops at the first zero or at the block's end, whichever comes first.
        text = TString(chars, static_cast<int>(strnlen(chars, size)));
      }
    }
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

bool TPlatform::OpenURL(const TString& url) {
  // Only http and https links, in any case, are opened; anything else is logged and refused.
  if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) {
    Log(TString::Printf("[TPlatform::OpenURL] Refused to open \"%s\": only http and https links are opened",
                        url.Data()));
    return false;
  }
  HWND hwnd = HostWindow();
  // ShellExecuteW's result is not checked, so an accepted link always answers true.
  if (hwnd != nullptr && IsFullScreen()) ShowWindow(hwnd, SW_MINIMIZE);
  ShellExecuteW(nullptr, u"open", Utf8ToWide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return true;
}

std::uint32_t TPlatformScriptServices::GetTime() { return mPlatform.GetTime(); }
int TPlatformScriptServices::RandRange(int low, int high) { return mPlatform.RandRange(low, high); }
float TPlatformScriptServices::RandFloat() { return mPlatform.RandFloat(); }
TString TPlatformScriptServices::GetLocale() { return mPlatform.GetLocale(); }
bool TPlatformScriptServices::SetClipboardText(TString text) { return mPlatform.SetClipboardText(text); }
void TPlatformScriptServices::OpenURL(TString url) { mPlatform.OpenURL(url); }
bool TPlatformScriptServices::SetScreenSaver(TString path) { return mPlatform.SetScreenSaver(path); }
// Resolves through the file layer with its second argument true, as InstallScreenSaver does.
TString TPlatformScriptServices::ResolvePath(TString name) { return VK50::ResolvePath(name, true); }

bool TPlatform::SetScreenSaver(const TString& path) {
  HKEY key = nullptr;
  if (RegOpenKeyW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", &key) != ERROR_SUCCESS) return false;
  WCHAR shortPath[1024] = {};
  // The short form of the path is written when it fits in 1024 units; otherwise the path goes in
  // as given.
  const DWORD length = GetShortPathNameW(Utf8ToWide(path).c_str(), shortPath, 1024);
  std::u16string value = length > 0 && length < 1024 ? std::u16string(shortPath, length) : Utf8ToWide(path);
  RegSetValueExW(key, u"SCRNSAVE.EXE", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
  const char16_t active[] = u"1";
  // sizeof counts the digit and the terminator: 2 units, 4 bytes.
  RegSetValueExW(key, u"ScreenSaveActive", 0, REG_SZ, reinterpret_cast<const BYTE*>(active), sizeof active);
  RegCloseKey(key);
  // Once the key has opened, the call answers true; the results of the registry writes are not
  // checked.
  SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
  return true;
}

bool TPlatform::InstallScreenSaver(const TString& name) {
  // A plain asset name only: "::" raw paths, ".." and every root prefix
  // ("user:", "common:" ...) would let a script register any file.
  if (!IsOutsideNameAllowed(name) || name.FindChar(':', 0, 0) >= 0) {
    Log(TString::Printf("[TPlatform::InstallScreenSaver] Refused \"%s\": not a file of the game's assets",
                        name.Data()));
    return false;
  }
  const TString path = ResolvePath(name, true);
  // Package slices ("@") and memory files ("&") are no files on disk.
  if (!path.HasText() || path.Data()[0] == '@' || path.Data()[0] == '&') return false;
  return SetScreenSaver(path);
}

void TPlatform::OnSettingChanged(const TString& value, const TString& key) {
  // Only "windowtitle" matters: its new value becomes the host window's caption.
  if (!(key == TString("windowtitle"))) return;
  if (HWND hwnd = HostWindow()) SetWindowTextW(hwnd, Utf8ToWide(value).c_str());
}

// Answers an empty identifier.
TString GetComputerId() { return TString(); }

namespace {
// The renderer options the display set-up fixes.
constexpr const char* kInitCache[] = {"initcache", "1"};
constexpr const char* kWidth[] = {"width", "1024"};
constexpr const char* kHeight[] = {"height", "768"};
}  // namespace

void ApplyDisplaySettings(bool fullScreen, bool letterbox) {
  // True when no renderer existed before this call, so the renderer step is recorded only then.
  const bool rendererMade = !TRenderer::HasInstance();
  TRenderer* renderer = TRenderer::GetInstance();
  if (rendererMade) RecordStep("TRenderer");
  // The loader is told before the screen and mode change, and EndDisplayChange runs after both.
  TLoader::NoteDisplayChange();
  TPlatform* platform = TApplication::GetPlatform();
  TWindowManager* windowManager = platform != nullptr ? platform->GetWindowManager() : nullptr;
  // The screen is made once, at 1024 by 768, the size the renderer options below also fix.
  if (windowManager != nullptr && windowManager->GetScreen() == nullptr) {
    auto* screen = new TScreen;
    windowManager->SetScreen(screen);
    screen->SetSize(1024, 768);
    RecordStep("TWindowManager::SetScreen");
  }
  // Without a platform no mode is applied, but the renderer options are still set.
  if (platform != nullptr) platform->SetDisplayMode(fullScreen, letterbox);
  TLoader::EndDisplayChange();
  // Options are set after the mode, each recorded as name=value, for example "width=1024".
  for (const char* const* option : {kInitCache, kWidth, kHeight}) {
    renderer->SetOption(option[0], option[1]);
    RecordStep(std::string("TRenderer::SetOption ") + option[0] + "=" + option[1]);
  }
  renderer->ResetClipStack();
  RecordStep("TRenderer::ResetClipStack");
  // The text draw context is fetched only when none exists, and only then is the step recorded.
  if (!TTextDrawContext::Exists()) {
    TTextDrawContext::Get();
    RecordStep("TTextDrawContext");
  }
}

}  // namespace VK50
