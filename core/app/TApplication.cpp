/*
 * Builds and tears down the application layer. The constructor publishes the instance, fills
 * settings from constants and the command line, reseeds the platform's random generator, creates
 * the GUI script, points the file roots at the platform folders, registers the metrics handler
 * when first-peek mode or posting is on, loads strings and fonts, opens the log and starts the
 * loader. The destructor undoes this in a fixed order and only at its end, with the platform gone
 * but settings still present, posts statistics and clears the settings and asset table.
 */
#include "core/app/TApplication.h"

#include <cstring>
#include <ctime>
#include <random>

#include "core/app/Metrics.h"
#include "core/app/Statistics.h"
#include "core/app/StepRecorder.h"
#include "core/app/TMainWindow.h"
#include "core/app/TPlatform.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/Log.h"
#include "core/foundation/Settings.h"
#include "core/foundation/TGameState.h"
#include "core/render/TAssetManager.h"
#include "core/render/TInkingEffect.h"
#include "core/render/TLoader.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/script/TScript.h"
#include "core/sound/TOggDataSource.h"
#include "core/sound/TSoundManager.h"
#include "core/sound/TVideoDecoder.h"
#include "core/sprite/AnimationFile.h"
#include "core/text/TFreeTypeMvecFont.h"
#include "core/text/TTextDrawContext.h"
#include "core/text/TTextLayout.h"
#include "core/video/TVideoWindow.h"
#include "platform/win32.h"

namespace VK50 {

namespace {

// "-url=" up to the next blank sets "downloadurl"; "--stringtest" anywhere
// sets "stringtest". Case-sensitive; only the first "-url=" counts.
void ReadCommandLine(const TString& commandLine) {
  const int url = commandLine.Find("-url=", 0, 0);
  if (url >= 0) {
    // Skips the five characters of "-url="; for "game.exe -url=abc def" the value is "abc", and
    // without a later blank it runs to the end.
    const int start = url + 5;
    const int blank = commandLine.FindChar(' ', 0, start);
    SetSetting("downloadurl", blank >= 0 ? commandLine.Substring(start, blank - start) : commandLine.Substring(start));
  }
  if (commandLine.Find("--stringtest", 0, 0) >= 0) SetSetting("stringtest", "1");
}

// Twelve words from this run: the time, the clock and the system's entropy.
void ReseedRandom(TMersenneTwister& random) {
  std::random_device device;
  std::uint32_t words[12];
  words[0] = static_cast<std::uint32_t>(std::time(nullptr));
  words[1] = timeGetTime();
  // Words 2 to 11 come from the system's entropy source, so two runs started in the same
  // millisecond still differ.
  for (int i = 2; i < 12; ++i) words[i] = device();
  random.SeedByArray(words, 12);
}

// The user's and then the common folder's "string*.xml" files, merged in
// that order, so that later files override earlier labels.
void MergeStringFiles(TStringTable& table) {
  for (const char* root : {"user:", "common:"}) {
    TString name;
    while (FindNextAsset(root, name, false)) {
      // FindNextAsset yields names with the root in front; the test below looks at the leaf alone.
      const TString leaf = name.Substring(static_cast<int>(std::strlen(root)));
      if (leaf.Substring(0, 6) == TString("string") && leaf.Find(".xml", 0, 0) >= 0) {
        RecordStep(std::string("TStringTable::ParseXml ") + name.Data());
        table.ParseXml(name);
      }
    }
  }
}

}  // namespace

TApplication* TApplication::sInstance = nullptr;

TApplication::TApplication(TPlatform* platform) : mPlatform(platform) {
  RecordStep("TApplication");
  EvaluateCheatMode();
  // Set before the frame hook goes in, because the hook reads sInstance on each call and gives 0
  // while it is null.
  sInstance = this;
  TVideoDecoder::SetDeviceRestoreTaskList(&mDeviceRestoreTasks);
  // Frames are drawn back to back; the device keeps one whose picture is unchanged.
  TVideoWindow::SetFrameHooks([] { return sInstance != nullptr ? sInstance->mPlatform->GetFrameDelta() : 0.0f; },
                              nullptr);

  SetSetting("memorymax", TString::Printf("%d", 0x20000000));
  SetSetting("virtualvram", TString::Printf("%d", 0x3400000));
  // Runs after the fixed settings, so the command line's values are in place before anything below
  // reads settings.
  ReadCommandLine(platform->GetCommandLine());
  ReseedRandom(platform->GetRandom());

  TWindowManager* windowManager = platform->GetWindowManager();
  // The readers are installed before the script is built, so the script never runs without them.
  SetScriptSettingReader(&GetSettingBool);
  SetAnimationSettingReader(&GetSetting);
  SetStringTableSettingReader(&GetSettingBool);
  TWindowScriptServices services;
  services.platform = platform->GetScriptServices();
  services.strings = platform->GetStringTable();
  services.deviceWidth = platform->GetDeviceWidth();
  services.deviceHeight = platform->GetDeviceHeight();
  services.deviceType = platform->GetDeviceType();
  TWindowScript* script = new TWindowScript(services);
  RecordStep("TWindowScript");
  windowManager->RegisterBindings(script);
  RecordStep("TWindowManager::RegisterBindings");

  SetSetting("computerid", GetComputerId());
  // The roots are set before PostSettings, which reads a "user:" file through them.
  SetFolderRoots(platform->GetUserFolder(), platform->GetCommonFolder(), platform->GetDesktopFolder(),
                 platform->GetTempFolder(), platform->GetDocumentsFolder());
  RecordStep("SetFolderRoots");
  const bool firstPeek = GetSettingBool("firstpeek");
  if (firstPeek) SetFirstPeekMode(true);
  const bool posting = PostSettings(false);
  RecordStep("PostSettings query");
  if (firstPeek || posting) {
    // The handler is registered for either reason, first-peek mode or posting enabled.
    TGameState::AddHandler(new TFirstPeekHandler);
    RecordStep("RegisterGameStateHandler TFirstPeekHandler");
  }
  InitFileSystem(GetSetting("activex", ""));
  RecordStep("InitFileSystem");

  TStringTable* strings = platform->GetStringTable();
  RecordStep("TStringTable::Load strings.xml");
  // Strings count as loaded only when this file loads; the other string files are merged either
  // way.
  if (strings->Load("strings.xml")) script->SetStringsLoaded(true);
  MergeStringFiles(*strings);
  platform->ScanFontDirectory();
  RecordStep("TFontManager::ScanFontDirectory");

  // The log file opens only here, so lines logged earlier are held until now.
  OpenLogFile(platform->GetUserFolder().Data());
  Log(TString::Printf("%s, version %s.", platform->GetProductName().Data(), platform->GetProductVersion().Data()));
  RecordStep("OpenLogFile");
  // "gamename" is read again at shutdown, for the settings request's default parameter.
  SetSetting("gamename", platform->GetProductName());
  SetSetting("version", platform->GetProductVersion());

  TOggDataSourceBuilder::Register();
  RecordStep("TOggDataSourceBuilder::Register");
  TAssetManager* assets = platform->GetAssetManager();
  // A loader already running is kept, not started twice.
  if (assets->GetLoader() == nullptr) {
    assets->StartLoader();
    RecordStep("TLoader");
  }
  if (GetSettingBool("noflipcenter")) {
    TTexture::SetFlipInPlace(true);
    RecordStep("SetNoFlipCenter");
  }
}

TApplication::~TApplication() {
  RecordStep("~TApplication");
  TInkingEffect::FreeEdgeBuffers();
  RecordStep("TInkingEffect::FreeEdgeBuffers");
  // The window manager goes first, taking the GUI script with it, before the services it was built
  // on.
  delete mPlatform->GetWindowManager();  // and with it the GUI script
  RecordStep("~TWindowScript");
  RecordStep("~TWindowManager");
  mPlatform->ClearWindowManager();
  mPlatform->GetTaskList().DeleteAll();
  if (TTextDrawContext::Exists()) {
    TTextDrawContext::Delete();
    RecordStep("~TTextDrawContext");
  }
  // The glyph pages are device textures: they go with the renderer, not
  // with the process's static objects after the program has returned.
  ClearGlyphPages();
  if (TLoader* loader = TLoader::GetInstance()) {
    RecordStep("TLoader::Stop");
    // The loader thread is joined before the renderer, sound manager and asset manager are
    // deleted.
    loader->StopAndJoin();
  }
  if (TRenderer::HasInstance()) {
    TRenderer::DestroyInstance();
    RecordStep("~TRenderer");
  }
  delete TSoundManager::GetInstance();
  RecordStep("~TSoundManager");
  // Cleared before the hooks are removed, so a late frame-delta call gets 0 and never reaches the
  // deleted platform.
  sInstance = nullptr;
  TVideoDecoder::SetDeviceRestoreTaskList(nullptr);
  TVideoWindow::SetFrameHooks(nullptr, nullptr);
  delete mPlatform->GetStringTable();
  RecordStep("~TStringTable");
  delete mPlatform->GetAssetManager();
  SetAssetManager(nullptr);
  RecordStep("~TAssetManager");
  InstallTextGraphic(nullptr);
  // The string table and asset manager were deleted through the platform above, so it goes only
  // after them.
  delete mPlatform;
  // Posting runs after the platform is gone but before ClearSettings, as both requests read
  // settings.
  const bool posting = PostSettings(true);
  RecordStep("PostSettings issue");
  if (posting) {
    PostExitStatistics();
    RecordStep("PostExitStatistics");
  }
  // Settings go last, once nothing here reads them any more.
  ClearSettings();
  ClearAssetTable();
}

}  // namespace VK50
