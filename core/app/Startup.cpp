// The host's start-up and shutdown around the core objects, and RunEngine.
#include <cstdio>
#include <string>

#include "core/app/GameHooks.h"
#include "core/app/StepRecorder.h"
#include "core/app/StopSignals.h"
#include "core/app/TApplication.h"
#include "core/app/TMainWindow.h"
#include "core/app/TOlvexLib.h"
#include "core/app/TPlatform.h"
#include "core/app/TWin32Input.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/Settings.h"
#include "core/gui/TTextEdit.h"
#include "core/model3d/TContainerFile.h"
#include "core/render/TAssetManager.h"
#include "core/render/TTexture.h"
#include "core/script/TScriptCode.h"
#include "core/sound/TSoundManager.h"
#include "core/sprite/T2dParticleRenderer.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/text/TTextLayout.h"
#include "platform/posix/FileLock.h"

namespace VK50 {

namespace {

constexpr const char16_t* kMutexGuid = u"{5D2A7C19-3E84-4B6F-A0D1-9C7E2F3B8A64} ";

std::u16string ProductName() {
  WCHAR module[261] = {};
  GetModuleFileNameW(nullptr, module, 261);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(module, &handle);
  if (size == 0) return std::u16string();
  std::string block(size, '\0');
  if (!GetFileVersionInfoW(module, handle, size, block.data())) return std::u16string();
  LPVOID value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\ProductName", &value, &length) || value == nullptr)
    return std::u16string();
  return std::u16string(static_cast<const char16_t*>(value));
}

// A start-up that failed: the lines held so far go to stderr and, when the
// user folder can be had, to its "logfile.txt".
void ReportStartupFailure() {
  const TString line("Start-up failed: the host window or the render view could not be created.");
  std::string held = GetPendingLogText();
  held += line.Data();
  held += "\n";
  std::fputs(held.c_str(), stderr);
  const TString folder = TPlatform::MakeUserFolder();
  if (folder.HasText()) OpenLogFile(folder.Data());
  Log(line);
  CloseLogFile();
}

// A message box before the host window exists.
void TellPlayer(const TString& line, UINT icon) {
  MessageBoxW(nullptr, Utf8ToWide(line).c_str(), Utf8ToWide(GetSetting("windowtitle", "")).c_str(), MB_OK | icon);
}

}  // namespace

void CreateCoreObjects(TCoreObjects& objects) {
  objects.windowManager = new TWindowManager;
  RecordStep("TWindowManager");
  objects.stringTable = new TStringTable;
  RecordStep("TStringTable");
  objects.assetManager = new TAssetManager;
  SetAssetManager(objects.assetManager);
  RegisterScriptCodeKind();
  RegisterTextureKind();
  InstallParticleRenderer();
  RegisterAnimatedTextureKind();
  RegisterContainerKinds();
  RecordStep("TAssetManager");
  objects.platform = new TPlatform(objects.windowManager, objects.assetManager, objects.stringTable);
  InstallTextGraphic(objects.platform);
  objects.application = new TApplication(objects.platform);
  objects.soundManager = new TSoundManager;
  RecordStep("TSoundManager");
}

bool TMainWindow::Create() {
  timeBeginPeriod(1);
  mTimerPeriodSet = true;
  RecordStep("timeBeginPeriod");

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
  windowClass.lpfnWndProc = &TMainWindow::WindowProc;
  windowClass.hInstance = mInstance;
  windowClass.hIcon = LoadIconW(mInstance, MAKEINTRESOURCE(99));
  windowClass.hIconSm = windowClass.hIcon;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kClassName;
  if (RegisterClassExW(&windowClass) == 0) {
    Log("[TMainWindow::Create] Unable to register the window class");
    return false;
  }
  mClassRegistered = true;
  RecordStep("RegisterClassExW");

  const std::u16string title = Utf8ToWide(GetSetting("windowtitle", ""));
  mWindow = CreateWindowExW(0, kClassName, title.c_str(), WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW, 0, 0,
                            1024, 768, nullptr, nullptr, mInstance, nullptr);
  if (mWindow == nullptr) {
    Log("[TMainWindow::Create] Unable to create the window");
    return false;
  }
  RecordStep("CreateWindowExW");
  // Replaces the stop handlers the window backend has just put in place.
  InstallStopSignals();

  RecordStep("TDx9View::Init");
  if (!TDx9View::GetInstance()->Init(mWindow)) return false;

  mInput = new TWin32Input(mWindow);
  mCoreObjects = new TCoreObjects;
  CreateCoreObjects(*mCoreObjects);
  TTextEditService::Create();
  RecordStep("TTextEditService");

  mCoreObjects->platform->StartGame();

  mMainLoop = new TFastMainLoop;
  mLastTick = timeGetTime();
  mMainLoop->Activate();
  RecordStep("TFastMainLoop::Activate");

  CreateOlvexLib();
  RecordStep("CreateOlvexLib");
  return true;
}

void TMainWindow::Shutdown() {
  RecordStep("TMainWindow::Shutdown");
  if (mMainLoop != nullptr) mMainLoop->Deactivate();
  if (TOlvexLib::GetInstance() != nullptr) {
    DestroyOlvexLib();
    RecordStep("~TOlvexLib");
  }
  if (TTextEditService::Exists()) {
    TTextEditService::Delete();
    RecordStep("~TTextEditService");
  }
  if (TApplication::GetInstance() != nullptr) CallGameShutdown();
  if (mCoreObjects != nullptr && mCoreObjects->application != nullptr) {
    delete mCoreObjects->application;
    *mCoreObjects = TCoreObjects{};
  }
  if (TDx9View::Exists()) {
    TDx9View::DeleteInstance();
    RecordStep("~TDx9View");
  }
  if (mTimerPeriodSet) {
    timeEndPeriod(1);
    mTimerPeriodSet = false;
    RecordStep("timeEndPeriod");
  }
  if (mWindow != nullptr) {
    // The window procedure must not reach half-destroyed objects: the input
    // tracker goes first, so DestroyWindow's messages take the default path.
    delete mInput;
    mInput = nullptr;
    DestroyWindow(mWindow);
    mWindow = nullptr;
    RecordStep("DestroyWindow");
  }
  if (mClassRegistered) {
    UnregisterClassW(kClassName, mInstance);
    mClassRegistered = false;
  }
}

int RunEngine(const TString& commandLine, HINSTANCE instance) {
  const std::u16string mutexName = ProductName() + kMutexGuid;
  HANDLE mutex = CreateMutexW(nullptr, TRUE, mutexName.c_str());
  const DWORD error = GetLastError();
  const bool otherInstance = error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED;
  if (mutex != nullptr) ReleaseMutex(mutex);
  if (otherInstance) {
    if (HWND other = FindWindowW(TMainWindow::kClassName, nullptr)) {
      SetForegroundWindow(other);
      if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
    }
    if (mutex != nullptr) CloseHandle(mutex);
    return 0;
  }

  // The instance guard lives in the runtime folder; two games with different
  // runtime folders but the same player data would still mix their saves. So
  // the data folder itself is held as well, for the whole run.
  const TString userFolder = TPlatform::MakeUserFolder();
  const std::string profilePath =
      ToNativePath(std::string(userFolder.Data(), static_cast<std::size_t>(userFolder.ByteLength())));
  const platform_posix::FolderLock profile(profilePath);
  if (profile.GetState() == platform_posix::FolderLock::State::kHeldElsewhere) {
    const TString line = FormatString("Another copy of the game is running with the player data in %s; this one ends.",
                                      profilePath.c_str());
    // The log file belongs to the other game, which writes it at its own
    // place: this one's log (the lines held so far and this one) goes to
    // stderr, and a player who started it from the desktop sees a message.
    Log(line);
    std::fputs(GetPendingLogText().c_str(), stderr);
    TellPlayer(line, MB_ICONERROR);
    if (mutex != nullptr) CloseHandle(mutex);
    return 1;
  }
  if (!profile.MovedAside().empty())
    Log(FormatString("The lock file in %s was not a file (a link, a folder or a special file); it was moved "
                     "aside to %s",
                     profilePath.c_str(), profile.MovedAside().c_str()));
  if (profile.GetState() == platform_posix::FolderLock::State::kUnavailable) {
    // Nothing keeps a second game off this data: the player hears of it
    // before play, as a second game started meanwhile does too.
    const TString line = FormatString("The player data in %s cannot be locked: a second copy of the game started on "
                                      "it would not be refused, and the two would undo each other's progress. Play "
                                      "it in one copy at a time.",
                                      profilePath.c_str());
    Log(line);
    TellPlayer(line, MB_ICONWARNING);
  }

  TMainWindow* host = TMainWindow::GetInstance();
  if (host == nullptr) host = new TMainWindow(instance, commandLine);
  const bool created = host->Create();
  if (created) PumpMessages(*host);
  host->Shutdown();
  const bool stopLostProgress = host->StopLostProgress();
  delete host;
  if (mutex != nullptr) CloseHandle(mutex);
  RecordStep("CloseHandle mutex");
  if (!created) {
    ReportStartupFailure();
    return 1;
  }
  return stopLostProgress ? 1 : 0;
}

}  // namespace VK50
