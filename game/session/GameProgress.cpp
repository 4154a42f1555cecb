#include "game/session/GameProgress.h"

#include <optional>
#include <string>
#include <vector>

#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TClock.h"
#include "core/foundation/TPrefsDB.h"
#include "core/foundation/TTask.h"
#include "core/gui/TWindowScript.h"
#include "core/script/TScript.h"
#include "game/achievements/TAchievementsManager.h"
#include "game/base/GameLuaText.h"
#include "game/base/LuaDataReader.h"
#include "game/base/LuaVariables.h"
#include "game/items/SaveSpiders.h"
#include "game/session/SceneChanges.h"
#include "game/base/ScriptCalls.h"
#include "game/base/TAniList.h"
#include "game/session/TGame.h"
#include "game/base/TImageWindow.h"
#include "game/base/TSettings.h"
#include "game/items/WindowTreeState.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameInventorySave.h"
#include "game/items/TGameTaskManager.h"

using VK50::FormatString;
using VK50::TBuffer;
using VK50::TString;
using VK50::TWindow;

namespace {

// The current player in the preferences database's accessors.
constexpr int kCurrentPlayer = -2;

std::int32_t BytesLeft(const TBuffer& buffer) { return buffer.GetSize() - buffer.GetPosition(); }

std::unique_ptr<TBuffer> NewSaveBuffer() {
  return std::make_unique<TBuffer>(new TBuffer::TChunkGrowthStrategy(kSaveBufferChunk));
}

// A string whose length fits the bytes left; false (flag set) otherwise.
bool SkipString(TBuffer& buffer) {
  const std::int32_t length = buffer.ReadInt();
  if (buffer.Failed() || length < 0 || length > BytesLeft(buffer)) return false;
  return buffer.SetPosition(buffer.GetPosition() + length);
}

// A window-tree state without root visibility, read without a word.
bool SkipTreeQuietly(TBuffer& buffer) {
  const std::int32_t tag = buffer.ReadInt();
  if (buffer.Failed() || (tag != kWindowTreeTag && tag != kWindowTreeTagAlt)) return false;
  const std::int32_t count = buffer.ReadInt();
  if (buffer.Failed() || count < 0 || count > BytesLeft(buffer) / TWinState::kMinBytes) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    if (!SkipString(buffer)) return false;
    std::uint8_t fixed[16 + 1 + 1 + 1 + 4 + 4];
    if (!buffer.ReadBytes(fixed, sizeof fixed)) return false;
    if (buffer.ReadByte() != 0 && !SkipString(buffer)) return false;
  }
  return !buffer.Failed();
}

bool SkipInventory(TBuffer& buffer) {
  const TString text = buffer.ReadString();
  std::vector<TInventoryItemText> entries;
  if (buffer.Failed() || !ReadInventoryItemText(text.Data(), static_cast<std::size_t>(text.ByteLength()), entries)) {
    return false;
  }
  const std::int32_t count = buffer.ReadInt();
  if (buffer.Failed() || count < 0 || count > TGameInventory::kMaxSlots) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    if (!SkipString(buffer)) return false;
    if (buffer.ReadByte() != 0) {
      buffer.ReadInt();
      buffer.ReadInt();
    }
    if (buffer.Failed()) return false;
  }
  return SkipTreeQuietly(buffer);
}

bool SkipTasks(TBuffer& buffer) {
  const std::int32_t count = buffer.ReadInt();
  if (buffer.Failed() || count < 0 || count > BytesLeft(buffer) / 9) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    if (!SkipString(buffer) || !SkipString(buffer)) return false;
    buffer.ReadByte();
  }
  return !buffer.Failed();
}

void WriteActions(TBuffer& buffer) {
  const auto& actions = GetActions();
  buffer.AppendInt(static_cast<std::int32_t>(actions.size()));
  for (const auto& [name, available] : actions) {
    buffer.AppendString(name);
    buffer.AppendByte(available ? 1 : 0);
  }
}

bool ReadActions(TBuffer& buffer) {
  const std::int32_t count = buffer.ReadInt();
  // Each entry takes at least a length word and its byte.
  if (buffer.Failed() || count < 0 || count > BytesLeft(buffer) / 5) return false;
  std::vector<std::pair<TString, bool>> read;
  read.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    TString name = buffer.ReadString();
    const bool available = buffer.ReadByte() != 0;
    if (buffer.Failed()) return false;
    read.emplace_back(std::move(name), available);
  }
  ClearActions();
  for (const auto& [name, available] : read) SetActionAvailable(name, available);
  return true;
}

// One log line for a damaged section; false for the caller to answer.
bool Damaged(const char* section, const std::string& detail = std::string()) {
  VK50::Log(FormatString("ERROR: [TGame::LoadProgress] the saved progress is damaged (%s%s%s); the load stops there",
                         section, detail.empty() ? "" : ": ", detail.c_str()));
  return false;
}

TSettings* Settings() {
  TSettings* settings = TSettings::Get();
  return settings != nullptr && settings->GetPrefsDB() != nullptr ? settings : nullptr;
}

// The database of the player settings, or null, for a step's commit scope.
VK50::TPrefsDB* PrefsDB() {
  TSettings* settings = Settings();
  return settings != nullptr ? settings->GetPrefsDB() : nullptr;
}

// Runs a function of the GUI script on the next frame pass, outside the
// step that asked for it: a save or a scene's load may run while a window
// is being built or while the game window is about to close, and what the
// player is told must outlive both.
class TGuiScriptCall : public VK50::TTask {
 public:
  explicit TGuiScriptCall(const char* function) : mFunction(function) {}
  bool IsDue(int phase) override { return phase == 0; }
  bool Run() override {
    RunIfDefined(VK50::GetGuiScript(), mFunction);
    return false;
  }

 private:
  const char* mFunction;
};

// Failed saves' notices scheduled and not run yet; a notice dropped unrun
// with the platform is no longer due either.
int sSaveNoticesDue = 0;

// The GUI script's "OnSaveFailed".
class TSaveFailedNotice : public TGuiScriptCall {
 public:
  TSaveFailedNotice() : TGuiScriptCall("OnSaveFailed") { ++sSaveNoticesDue; }
  ~TSaveFailedNotice() override { --sSaveNoticesDue; }
  // The notice's modal stops everything below it: it waits for a scene
  // change under way (the save that failed is often the change's own) to
  // end, so that it stands over a whole scene, not a half-faded one.
  bool Run() override {
    const TGame* game = TGame::Get();
    if (game != nullptr && game->IsSceneFading()) return true;
    return TGuiScriptCall::Run();
  }
  TSaveFailedNotice(const TSaveFailedNotice&) = delete;
  TSaveFailedNotice& operator=(const TSaveFailedNotice&) = delete;
};

// Saves in progress (they nest), and whether the last one that ended failed.
int sSaveDepth = 0;
bool sSaveFailing = false;

// One save's writes in one commit. When the outermost step ends, its commit,
// when it wrote anything, is checked: when saves start failing, the game
// logs it and tells the player, not again on each later failure, until one
// succeeds.
class TSaveStep {
 public:
  TSaveStep() : mPrefs(PrefsDB()) {
    ++sSaveDepth;
    mCommits.emplace(mPrefs);
  }
  ~TSaveStep() {
    // A save that wrote nothing commits nothing: the last commit is then
    // someone else's and says nothing about the progress.
    const bool committing = mPrefs != nullptr && mPrefs->IsCommitHeld();
    mCommits.reset();
    if (--sSaveDepth > 0 || !committing) return;
    const bool failed = mPrefs->LastCommitFailed();
    if (failed && !sSaveFailing) {
      VK50::Log("ERROR: [TGame] the progress could not be saved; the player is told, once until a save succeeds");
      if (VK50::TPlatform* platform = VK50::TApplication::GetPlatform()) platform->AddTask(new TSaveFailedNotice);
    } else if (!failed && sSaveFailing) {
      VK50::Log("[TGame] the progress is saved again");
    }
    sSaveFailing = failed;
  }
  TSaveStep(const TSaveStep&) = delete;
  TSaveStep& operator=(const TSaveStep&) = delete;

 private:
  VK50::TPrefsDB* mPrefs;
  std::optional<VK50::TPrefsCommitScope> mCommits;
};

// Whether the blob of a scene the common blob lists as saved is there and
// reads whole. A Continue without it would show the scene as it starts and
// the next save would write over what is left of it.
bool SavedSceneReadable(TSettings& settings, const TString& name) {
  std::unique_ptr<TBuffer> buffer = NewSaveBuffer();
  bool damaged = false;
  if (!settings.GetPropertyBlob(name, *buffer, &damaged)) {
    return Damaged("saved scene", FormatString("%s is %s", name, damaged ? "damaged" : "missing").Data());
  }
  if (!SkipWindowTree(*buffer, false) || buffer->GetPosition() != buffer->GetSize()) {
    return Damaged("saved scene", FormatString("%s does not read as a window state", name).Data());
  }
  return true;
}

}  // namespace

bool IsCommonBlobTail(const TBuffer& buffer) {
  TBuffer copy(new TBuffer::TChunkGrowthStrategy(0));
  const std::int32_t left = BytesLeft(buffer);
  if (left > 0 && !copy.AppendBytes(buffer.GetData() + buffer.GetPosition(), left)) return false;
  copy.SetPosition(0);
  return SkipInventory(copy) && SkipTasks(copy) && copy.GetPosition() == copy.GetSize();
}

// --- saving ---

bool TGame::IsSaveNoticeDue() { return sSaveNoticesDue > 0; }

void TGame::SaveGameProgress() {
  // The scene, the common blob, the achievements and whatever the script
  // stores meanwhile reach the file in one commit, or none of them do.
  const TSaveStep step;
  RunIfDefined(mGameScript, "Common_PreSerialize");
  if (TWindow* scene = GetActiveScene()) SaveScene(scene);
  SaveCommon();
}

void TGame::SaveScene(TWindow* scene) {
  TSettings* settings = Settings();
  if (scene == nullptr || settings == nullptr || mProgressRefused) return;
  ReturnCapturedItem();
  ProcessMovingToInventoryItems();
  mSaveState = 1;
  std::unique_ptr<TBuffer> buffer = NewSaveBuffer();
  SetCurrentSaveBuffer(buffer.get());
  SerializeWindowTree(*buffer, scene, false);
  settings->SetPropertyBlob(MakeSavedSceneName(mIsCollectorsEdition, scene->GetName()), *buffer);
  mSaveState = 0;
  SetCurrentSaveBuffer(nullptr);
  mSavedScenes.insert(scene->GetName());
}

void TGame::SaveCommon() {
  TGameInventory* inventory = TGameInventory::Get();
  TSettings* settings = Settings();
  if (inventory == nullptr || settings == nullptr || mProgressRefused) return;
  const TSaveStep step;
  std::unique_ptr<TBuffer> buffer = NewSaveBuffer();
  WriteCommon(*buffer, *inventory);
  settings->SetPropertyBlob(MakeSaveCommonName(mIsCollectorsEdition), *buffer);
  // The manager keeps the blob "achievements" in the property-blob form.
  TAchievementsManager::Create()->SaveAchievements(settings->GetPrefsDB());
}

void TGame::WriteCommon(TBuffer& buffer, TGameInventory& inventory) {
  if (mCapturedItem != nullptr) inventory.PutItem(mCapturedItem);
  // The snapshot is taken before "Common_Serialize" can change the globals.
  CollectLuaGlobals();

  mSaveState = 1;
  GetLuaVariablesString() = TString();
  SetCurrentSaveBuffer(&buffer);
  buffer.AppendInt(mClickLockCount);
  buffer.AppendByte(mClickLockForced ? 1 : 0);
  buffer.AppendInt(static_cast<std::int32_t>(mSavedScenes.size()));
  for (const TString& name : mSavedScenes) buffer.AppendString(name);

  RunIfDefined(mGameScript, "Common_Serialize");

  WriteSavedGlobals(buffer, mSavedGlobals);
  buffer.AppendString(GetLuaVariablesString());
  SerializeScenesCommonSpider scenes;
  scenes.Save(buffer, this);
  WriteActions(buffer);
  if (TImageWindow* main = GetMainScene()) TAniList::Save(buffer, main->GetAniList());
  inventory.SaveItems(buffer);
  SerializeWindowTree(buffer, &inventory, false);
  TGameTaskManager::Get().Save(buffer);
  mSaveState = 0;
  SetCurrentSaveBuffer(nullptr);
}

void TGame::SaveSceneAndCommon(TWindow* window) {
  if (window == nullptr) return;
  TImageWindow* image = TImageWindow::Cast(window);
  if (image != nullptr && !image->IsSerializable()) return;
  const TSaveStep step;
  SaveScene(window);
  SaveCommon();
}

void TGame::SaveBeforeSwitchingScenes(TString name) {
  TWindow* window = TWindow::FindChild(this, name, -1);
  if (window == nullptr) return;
  DetachAnim();
  ResetTimer();
  SaveSceneAndCommon(window);
  if (VK50::TWindowAnim* anim = GetAnim()) {
    if (GetGameClock() != nullptr) anim->SetClock(GetGameClock());
    anim->Schedule(20);
  }
}

void TGame::ResetGameProgress() {
  const VK50::TPrefsCommitScope step(PrefsDB());
  if (mGameScript != nullptr) mGameScript->SetGlobalNumber("CurrentLevel", -1);
  ResetGameProgressEx(mIsCollectorsEdition);
  mSavedScenes.clear();
}

void TGame::ResetGameProgressEx(bool collectorsEdition) {
  TSettings* settings = Settings();
  if (settings == nullptr) return;
  ResetProgress(*settings->GetPrefsDB(), collectorsEdition, kCurrentPlayer);
}

bool TGame::IsSceneSaved(TString name) { return mSavedScenes.count(name) != 0; }

// --- loading ---

bool TGame::LoadProgress() {
  TGameInventory* inventory = TGameInventory::Get();
  TSettings* settings = Settings();
  if (inventory == nullptr || settings == nullptr) return true;
  // A damaged save is no fresh start: the caller must not save over what is
  // left of the progress, and this window's saves stop until it closes.
  const auto readWhole = [&]() {
    std::unique_ptr<TBuffer> buffer = NewSaveBuffer();
    bool damaged = false;
    if (!settings->GetPropertyBlob(MakeSaveCommonName(mIsCollectorsEdition), *buffer, &damaged)) {
      if (damaged) return Damaged("common blob", "its count and its bytes disagree");
      // No common blob: a fresh start, unless scenes of a save are left
      // (the menu's own rule, IsProgressSaved).
      if (IsProgressSaved(*settings->GetPrefsDB(), mIsCollectorsEdition, kCurrentPlayer)) {
        return Damaged("common blob", "it is empty or missing beside saved scenes");
      }
      return true;
    }
    if (!LoadProgressFrom(*buffer)) return false;
    for (const TString& scene : mSavedScenes) {
      if (!SavedSceneReadable(*settings, MakeSavedSceneName(mIsCollectorsEdition, scene))) return false;
    }
    return true;
  };
  mProgressRefused = !readWhole();
  return !mProgressRefused;
}

bool TGame::LoadProgressFrom(TBuffer& buffer) {
  TGameInventory* inventory = TGameInventory::Get();
  if (inventory == nullptr) return true;
  SetCurrentSaveBuffer(&buffer);
  mSaveState = 2;
  GetLuaVariablesString() = TString();
  const bool loaded = ReadCommon(buffer, *inventory);
  SetCurrentSaveBuffer(nullptr);
  mSaveState = 0;
  ResetTimer();
  return loaded;
}

bool TGame::ReadCommon(TBuffer& buffer, TGameInventory& inventory) {
  const std::int32_t clickLocks = buffer.ReadInt();
  const bool forced = buffer.ReadByte() != 0;
  if (buffer.Failed() || clickLocks < 0) return Damaged("click locks");

  const std::int32_t sceneCount = buffer.ReadInt();
  if (buffer.Failed() || sceneCount < 0 || sceneCount > BytesLeft(buffer) / 4) return Damaged("saved scenes");
  std::set<TString> scenes;
  for (std::int32_t i = 0; i < sceneCount; ++i) scenes.insert(buffer.ReadString());
  if (buffer.Failed()) return Damaged("saved scenes");

  mClickLockCount = clickLocks;
  mClickLockForced = forced;
  mSavedScenes = std::move(scenes);
  inventory.Clear();
  TGameTaskManager::Get().ClearTasks();

  RunIfDefined(mGameScript, "Common_Deserialize");
  // The window-tree reader drops the current buffer after its own log line.
  if (GetCurrentSaveBuffer() != &buffer) return false;
  if (mSaveState != 2 || buffer.Failed()) return Damaged("the script's window states");

  if (!ReadSavedGlobals(buffer, mSavedGlobals)) return Damaged("saved globals");
  LoadVariables();

  const TString text = buffer.ReadString();
  if (buffer.Failed()) return Damaged("variables text");
  std::vector<TLuaAssignment> assignments;
  std::string error;
  if (!ReadLuaData(text.Data(), static_cast<std::size_t>(text.ByteLength()), assignments, error)) {
    return Damaged("variables text", error);
  }
  GetLuaVariablesString() = text;
  if (mGameScript != nullptr) ApplyLuaData(mGameScript->GetState(), assignments);

  SetCurrentSaveBuffer(&buffer);
  SerializeScenesCommonSpider scenesCommon;
  if (!scenesCommon.Load(buffer, this)) return false;
  if (!ReadActions(buffer)) return Damaged("actions");

  // The end of the blob is checked whole before any of it is applied, which
  // also tells whether the main scene's section is there.
  TImageWindow* main = GetMainScene();
  if (main == nullptr) {
    if (!IsCommonBlobTail(buffer)) return Damaged("inventory and tasks", "damaged, or after a main scene's section");
  } else {
    if (IsCommonBlobTail(buffer)) return Damaged("main scene", "the save has no main scene's section");
    if (!TAniList::Load(main->GetAniList(), buffer)) return false;
    if (!IsCommonBlobTail(buffer)) return Damaged("inventory and tasks");
  }

  SetCurrentSaveBuffer(nullptr);
  if (!inventory.LoadItem(buffer)) return false;
  return TGameTaskManager::Get().Load(buffer);
}

void TGame::LoadSavedScene(TWindow* scene) {
  if (scene == nullptr) return;
  TImageWindow* image = TImageWindow::Cast(scene);
  if (mSavedScenes.count(scene->GetName()) == 0) {
    if (image != nullptr) image->ApplyDeferredChanges();
    return;
  }
  TSettings* settings = Settings();
  if (settings == nullptr) return;
  std::unique_ptr<TBuffer> buffer = NewSaveBuffer();
  if (!settings->GetPropertyBlob(MakeSavedSceneName(mIsCollectorsEdition, scene->GetName()), *buffer)) {
    // The load checked every saved scene's frame; the file changed since.
    VK50::Log(FormatString("ERROR: [TGame::LoadSavedScene] the saved state of %s is gone or damaged", scene->GetName()));
    RefuseDamagedProgress();
    return;
  }
  if (!LoadSavedSceneFrom(scene, *buffer)) RefuseDamagedProgress();
}

bool TGame::LoadSavedSceneFrom(TWindow* scene, TBuffer& buffer) {
  SetCurrentSaveBuffer(&buffer);
  mSaveState = 2;
  const bool loaded = DeserializeWindowTree(buffer, this, scene, false) != 0;
  SetCurrentSaveBuffer(nullptr);
  mSaveState = 0;
  ResetTimer();
  if (TImageWindow* image = TImageWindow::Cast(scene)) image->ApplyDeferredChanges();
  return loaded;
}

void TGame::RefuseDamagedProgress() {
  if (mProgressRefused) return;
  VK50::Log("ERROR: [TGame] a saved scene is damaged: the progress is no longer saved, and the game is left");
  mProgressRefused = true;
  if (VK50::TPlatform* platform = VK50::TApplication::GetPlatform()) {
    platform->AddTask(new TGuiScriptCall("OnSavedGameDamaged"));
  }
}

// --- Lua variables ---

void TGame::CollectLuaGlobals() {
  mSavedGlobals = ::CollectLuaGlobals(mGameScript != nullptr ? mGameScript->GetState() : nullptr);
}

void TGame::LoadVariables() {
  if (mGameScript != nullptr) ApplySavedGlobals(mGameScript->GetState(), mSavedGlobals);
  mSavedGlobals.clear();
}

bool TGame::SetGlobalNumber(const TString& name, float value) {
  if (mGameScript != nullptr) mGameScript->SetGlobalNumber(name.Data(), static_cast<double>(value));
  return true;
}

void TGame::DumpVars() { ::DumpVars(mGameScript != nullptr ? mGameScript->GetState() : nullptr); }
