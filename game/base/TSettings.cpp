#include "game/base/TSettings.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "core/app/StepRecorder.h"
#include "core/app/TMainWindow.h"
#include "core/app/TPlatform.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/Settings.h"
#include "core/foundation/TBuffer.h"
#include "core/foundation/TGameState.h"
#include "core/foundation/TPrefsDB.h"
#include "core/gui/TButton.h"
#include "core/gui/TWindow.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/script/LuaBinding.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/TScript.h"
#include "core/sound/TSoundManager.h"
#include "game/base/SaveNames.h"
#include "game/base/TGameBase.h"
#include "game/base/TSoundContoller.h"

using VK50::TString;

namespace {

// The user argument of the database for the current user (the globals while
// none is current).
constexpr int kCurrentUser = -2;
constexpr int kGlobalValues = -1;
constexpr int kDefaultVolume = 500;

const char* const kLuaNames[] = {
    "CheatsEnabled",   "ToggleFullScreen",  "ToggleLetterbox",        "ToggleSoundMute",
    "ToggleCustomCursor", "IsCustomCursor", "IsFullScreen",           "SetCurrentGameMode",
    "GetNumUsers",     "CreateNewUser",     "SetCurrentUser",         "SetCurrentLevel",
    "GetCurrentLevel", "SetPropertyBool",   "GetPropertyBool",        "GetPropertyBoolDefault",
    "SetPropertyInt",  "GetPropertyInt",    "GetPropertyIntDefault",  "SetPropertyStr",
    "GetPropertyStr",  "GetPropertyStrDefault", "ChangeCurrentUserName", "DeleteUser",
    "IsNameInUse",     "QuitToMainMenu",    "InitAchievements",       "IsGameProgressSaved",
    "TakePlayerNotice", "HasCurrentUser",
};

std::string AsciiLower(const TString& text) {
  std::string lower = text.Data();
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

VK50::TButton* FindButton(const char* name) {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  if (manager == nullptr) return nullptr;
  return VK50::CastToButton(VK50::TWindow::FindChild(manager->GetScreen(), name, -1));
}

bool HostFullScreen() {
  VK50::TMainWindow* host = VK50::TMainWindow::GetInstance();
  return host != nullptr && host->GetDisplayMode().fullScreen;
}

void SetMasterVolume(bool muted) {
  if (VK50::TSoundManager* sound = VK50::TSoundManager::GetInstance()) {
    sound->SetMasterVolume(muted ? 0.0f : 1.0f);
    sound->UpdateVolumes();
  }
}

// Flips a 0/1 value; the remainder keeps the sign of v + 1, so other values
// map as the stored program does.
int Flip(int v) { return (v + 1) % 2; }

}  // namespace

TSettings* TSettings::sInstance = nullptr;

namespace {

TString& PlayerNotice() {
  static TString notice;
  return notice;
}

}  // namespace

void SetPlayerNotice(const TString& key) { PlayerNotice() = key; }

TString TakePlayerNotice() {
  TString key = PlayerNotice();
  PlayerNotice() = TString();
  // A damage found goes first; a backup not kept is told at a later take.
  if (!key.HasText())
    if (TSettings* settings = TSettings::Get()) key = settings->TakeBackupNotice();
  return key;
}

TSettingsHooks& TSettings::Hooks() {
  static TSettingsHooks hooks;
  return hooks;
}

TSettings::TSettings() {
  if (VK50::TWindowScript* script = VK50::GetGuiScript()) RegisterBindings(script->GetState());
  mPrefsDB = std::make_unique<VK50::TPrefsDB>(VK50::GetSetting("encryptionkey", ""), VK50::GetSetting("installkey", ""));
  // The database has logged why (no key, no readable copy; a generation not
  // read, or no generation left): the profiles shown are not the stored
  // ones.
  if (!mPrefsDB->CanWrite()) SetPlayerNotice("notice_profiles_unreadable");
  else if (mPrefsDB->UsedBackup()) SetPlayerNotice("notice_profiles_backup_used");
  else if (mPrefsDB->StartedAnew()) SetPlayerNotice("notice_profiles_begun_anew");
  SetCurrentUser(std::min(GetUserCount() - 1, mPrefsDB->GetCurrentUser()));
}

TSettings::~TSettings() {
  const TSettingsHooks& hooks = Hooks();
  if (mCustomCursor != nullptr && hooks.releaseCustomCursor != nullptr) hooks.releaseCustomCursor(*mCustomCursor);
  mPrefsDB.reset();
  if (hooks.settingsDeleted != nullptr) hooks.settingsDeleted();
  VK50::RecordStep("~TSettings");
}

TString TSettings::TakeBackupNotice() {
  if (mPrefsDB == nullptr || mPrefsDB->IsBackupKept()) {
    mBackupNoticeTold = false;
    return TString();
  }
  if (mBackupNoticeTold) return TString();
  mBackupNoticeTold = true;
  return "notice_profiles_backup_unkept";
}

void TSettings::RegisterBindings(lua_State* state) {
  // The settings end before the GUI script at shutdown: each call asks for
  // the settings that exist then.
  VK50::TLuaResolvedBinder bind(state, "player settings", &TSettings::Get);
  bind(kLuaNames[0], &TSettings::CheatsEnabled);
  bind(kLuaNames[1], &TSettings::ToggleFullScreen);
  bind(kLuaNames[2], &TSettings::ToggleLetterbox);
  bind(kLuaNames[3], &TSettings::ToggleSoundMute);
  bind(kLuaNames[4], &TSettings::ToggleCustomCursor);
  bind(kLuaNames[5], &TSettings::IsCustomCursor);
  bind(kLuaNames[6], &TSettings::IsFullScreen);
  bind(kLuaNames[7], &TSettings::SetCurrentGameMode);
  bind(kLuaNames[8], &TSettings::GetNumUsers);
  bind(kLuaNames[9], &TSettings::CreateNewUser);
  bind(kLuaNames[10], &TSettings::SetCurrentUser);
  bind(kLuaNames[11], &TSettings::SetCurrentLevel);
  bind(kLuaNames[12], &TSettings::GetCurrentLevel);
  bind(kLuaNames[13], &TSettings::SetPropertyBool);
  bind(kLuaNames[14], &TSettings::GetPropertyBool);
  bind(kLuaNames[15], &TSettings::GetPropertyBoolDefault);
  bind(kLuaNames[16], &TSettings::SetPropertyInt);
  bind(kLuaNames[17], &TSettings::GetPropertyInt);
  bind(kLuaNames[18], &TSettings::GetPropertyIntDefault);
  bind(kLuaNames[19], &TSettings::SetPropertyStr);
  bind(kLuaNames[20], &TSettings::GetPropertyStr);
  bind(kLuaNames[21], &TSettings::GetPropertyStrDefault);
  bind(kLuaNames[22], &TSettings::ChangeCurrentUserName);
  bind(kLuaNames[23], &TSettings::DeleteUser);
  bind(kLuaNames[24], &TSettings::IsNameInUse);
  VK50::LuaPushClosure(state, &QuitToMainMenu);
  VK50::LuaRawSetGlobal(state, kLuaNames[25]);
  bind(kLuaNames[26], &TSettings::InitAchievements);
  bind(kLuaNames[27], &TSettings::IsGameProgressSaved);
  VK50::LuaPushClosure(state, &TakePlayerNotice);
  VK50::LuaRawSetGlobal(state, kLuaNames[28]);
  bind(kLuaNames[29], &TSettings::HasCurrentUser);
}

int TSettings::GetLuaFunctionCount() { return static_cast<int>(std::size(kLuaNames)); }

const char* TSettings::GetLuaFunctionName(int index) {
  if (index < 0 || index >= GetLuaFunctionCount()) return nullptr;
  return kLuaNames[index];
}

void TSettings::SetPrefsDB(std::unique_ptr<VK50::TPrefsDB> prefs) { mPrefsDB = std::move(prefs); }

void TSettings::ApplyStartupSettings() {
  const bool fullScreen = mPrefsDB->GetInt("fullscreen", 1, kGlobalValues) == 1;
  const bool letterbox = mPrefsDB->GetInt("letterbox", 1, kGlobalValues) == 1;
  VK50::ApplyDisplaySettings(fullScreen, letterbox);
  ApplyUserVolumes();
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  if (manager != nullptr && Hooks().makeCustomCursor != nullptr) Hooks().makeCustomCursor(mCustomCursor, *manager);
}

void TSettings::ApplyUserVolumes() {
  if (mPrefsDB == nullptr) return;
  TSoundContoller::ApplyUserVolumes();
  SetMasterVolume(mPrefsDB->GetInt(kSoundOffKey, 0, kCurrentUser) != 0);
}

void TSettings::OnDisplayModeChanged() {
  const bool fullScreen = HostFullScreen();
  mPrefsDB->SetInt("fullscreen", fullScreen ? 1 : 0, kGlobalValues, true);
  if (VK50::TButton* button = FindButton("fullscreen")) button->SetOn(fullScreen);
  if (VK50::TButton* button = FindButton("letterbox")) button->SetFlag(VK50::kWindowVisible, fullScreen);
  VK50::TScript* script = VK50::GetGuiScript();
  if (script == nullptr) return;
  lua_State* state = script->GetState();
  VK50::LuaRawGetGlobal(state, "OnFullScreenToggle");
  if (lua_isfunction(state, -1)) {
    script->RunFunction(0, 0);
  } else {
    lua_pop(state, 1);
  }
}

int TSettings::GetUserCount() { return mPrefsDB != nullptr ? mPrefsDB->GetUserCount() : 0; }
int TSettings::GetCurrentUser() { return mPrefsDB != nullptr ? mPrefsDB->GetCurrentUser() : -1; }
bool TSettings::HasCurrentUser() { return GetCurrentUser() >= 0; }

TString TSettings::GetUserName(int index) { return mPrefsDB->GetString(index, kUserNameKey, ""); }
TString TSettings::GetCurrentUserName() { return mPrefsDB->GetString(kCurrentUser, kUserNameKey, ""); }

namespace {

// Whether the user argument names a player: the current one (-2) while there
// is one, or a stored player's index. A property blob is a part of a
// player's saved data: without a player it is neither read nor written, and
// never lands in the install's globals (where the current user's other
// values fall back).
bool NamesPlayer(VK50::TPrefsDB& prefs, int user) {
  if (user == kCurrentUser) return prefs.GetCurrentUser() >= 0;
  return user >= 0 && user < prefs.GetUserCount();
}

// The one writer of a property blob's halves, count and bytes together;
// false, with a log line and nothing written, without a player.
bool StoreBlobHalves(VK50::TPrefsDB& prefs, const TString& name, const TString& count, const void* bytes, int size,
                     int user) {
  if (!NamesPlayer(prefs, user)) {
    VK50::Log(VK50::FormatString("ERROR: TSettings: no player; the player's blob %s is not written", name));
    return false;
  }
  prefs.SetString(user, name + "_data_size", count, false);
  prefs.SetBlob(name + "_data", bytes, size, user, false);
  return true;
}

// The two halves of a property blob as stored: the count (0 when absent)
// and the number of bytes (-1 when absent).
struct TBlobHalves {
  int size = 0;
  int stored = -1;
  // No count (or 0) beside no bytes is an absent blob; beside bytes it is a
  // count that was lost, which is damage, not absence.
  bool Present() const { return size >= 1 || stored >= 1; }
};

TBlobHalves ReadBlobHalves(VK50::TPrefsDB& prefs, const TString& name, int user) {
  if (!NamesPlayer(prefs, user)) return {};
  return {prefs.GetInt(name + "_data_size", 0, user), prefs.GetBlob(name + "_data", nullptr, 0, user)};
}

// The names of the user's property blobs that start with the prefix, each
// once, whatever their halves hold.
std::vector<TString> PropertyBlobNames(VK50::TPrefsDB& prefs, const TString& prefix, int user) {
  std::vector<TString> names;
  if (!NamesPlayer(prefs, user)) return names;
  for (const TString& key : prefs.GetUserKeys(user)) {
    const std::string text(key.Data(), static_cast<std::size_t>(key.ByteLength()));
    if (text.compare(0, static_cast<std::size_t>(prefix.ByteLength()), prefix.Data()) != 0) continue;
    for (const std::string suffix : {"_data_size", "_data"}) {
      if (text.size() <= suffix.size() || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
      const TString name(text.data(), static_cast<int>(text.size() - suffix.size()));
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      break;
    }
  }
  return names;
}

}  // namespace

bool WritePropertyBlob(VK50::TPrefsDB& prefs, const TString& name, const VK50::TBuffer& data, int user) {
  const int size = data.GetPosition();
  // The count and the bytes reach the file together, so that a count that
  // differs from the stored bytes can only be damage.
  if (!StoreBlobHalves(prefs, name, TString::Printf("%d", size), data.GetData(), size, user)) return false;
  prefs.Commit();
  return true;
}

bool ReadPropertyBlob(VK50::TPrefsDB& prefs, const TString& name, VK50::TBuffer& out, int user, bool* damaged) {
  if (damaged != nullptr) *damaged = false;
  out.SetPosition(0);
  const TBlobHalves halves = ReadBlobHalves(prefs, name, user);
  if (!halves.Present()) return false;
  const int size = halves.size;
  const int stored = halves.stored;
  if (stored != size) {
    VK50::Log(VK50::FormatString("ERROR: TSettings: blob %s holds %d bytes against its count of %d; damaged", name,
                                 std::max(stored, 0), size));
    if (damaged != nullptr) *damaged = true;
    return false;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stored));
  if (prefs.GetBlob(name + "_data", bytes.data(), stored, user) != 0) return false;
  if (!out.AppendBytes(bytes.data(), size)) return false;
  out.SetPosition(0);
  return true;
}

bool HasPropertyBlobPart(VK50::TPrefsDB& prefs, const TString& name, int user) {
  if (!NamesPlayer(prefs, user)) return false;
  return prefs.GetString(user, name + "_data_size", "").HasText() || prefs.GetBlob(name + "_data", nullptr, 0, user) >= 0;
}

bool CopyPropertyBlobRaw(VK50::TPrefsDB& prefs, const TString& from, const TString& to, int user) {
  const int stored = prefs.GetBlob(from + "_data", nullptr, 0, user);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(stored, 0)));
  if (stored > 0) prefs.GetBlob(from + "_data", bytes.data(), stored, user);
  return StoreBlobHalves(prefs, to, prefs.GetString(user, from + "_data_size", ""), bytes.data(),
                         static_cast<int>(bytes.size()), user);
}

bool IsProgressSaved(VK50::TPrefsDB& prefs, bool collectorsEdition, int user) {
  // The loader's own rule: a damaged save is a saved game, which Continue
  // refuses and Play asks before replacing. A saved scene beside a common
  // blob that is absent is such a save: a reset empties the scenes too.
  if (ReadBlobHalves(prefs, MakeSaveCommonName(collectorsEdition), user).Present()) return true;
  for (const TString& scene : PropertyBlobNames(prefs, MakeSavedSceneName(collectorsEdition, ""), user))
    if (ReadBlobHalves(prefs, scene, user).Present()) return true;
  return false;
}

bool ResetProgress(VK50::TPrefsDB& prefs, bool collectorsEdition, int user) {
  const VK50::TPrefsCommitScope step(&prefs);
  const VK50::TBuffer empty;
  for (const TString& scene : PropertyBlobNames(prefs, MakeSavedSceneName(collectorsEdition, ""), user))
    WritePropertyBlob(prefs, scene, empty, user);
  return WritePropertyBlob(prefs, MakeSaveCommonName(collectorsEdition), empty, user);
}

void TSettings::SetPropertyBlob(const TString& name, const VK50::TBuffer& data) {
  WritePropertyBlob(*mPrefsDB, name, data, kCurrentUser);
}

bool TSettings::GetPropertyBlob(const TString& name, VK50::TBuffer& out, bool* damaged) {
  return ReadPropertyBlob(*mPrefsDB, name, out, kCurrentUser, damaged);
}

bool TSettings::CheatsEnabled() { return std::atof(VK50::GetSetting("cheatmode", "0").Data()) != 0.0; }

bool TSettings::ToggleFullScreen() {
  VK50::TMainWindow* host = VK50::TMainWindow::GetInstance();
  if (host == nullptr) return false;
  const bool wanted = !host->GetDisplayMode().fullScreen;
  const bool done = host->SetFullScreen(wanted);
  if (done) mPrefsDB->SetInt("fullscreen", wanted ? 1 : 0, kGlobalValues, true);
  // The button shows the mode the host is in, as a display change sets it.
  if (VK50::TButton* button = FindButton("fullscreen")) button->SetOn(HostFullScreen());
  return done;
}

bool TSettings::ToggleLetterbox() {
  VK50::TMainWindow* host = VK50::TMainWindow::GetInstance();
  if (host == nullptr) return false;
  const bool wanted = !host->GetDisplayMode().letterbox;
  if (!host->SetLetterbox(wanted)) return false;
  mPrefsDB->SetInt("letterbox", wanted ? 1 : 0, kGlobalValues, true);
  return true;
}

void TSettings::ToggleSoundMute() {
  const int muted = Flip(mPrefsDB->GetInt(kSoundOffKey, 0, kCurrentUser));
  VK50::TGameState* state = VK50::TGameState::Instance();
  if (state != nullptr) state->SetState("mute", muted);
  mPrefsDB->SetInt(kSoundOffKey, muted, kCurrentUser, true);
  SetMasterVolume(state != nullptr ? state->QueryMuteGame() : muted != 0);
}

void TSettings::ToggleCustomCursor() {
  const int custom = Flip(mPrefsDB->GetInt("customcursor", 1, kCurrentUser));
  mPrefsDB->SetInt("customcursor", custom, kCurrentUser, true);
  TGameBase* game = TGameBase::Get();
  if (game == nullptr) return;
  if (custom != 0) {
    game->SetCursorId(1);
  } else {
    game->SetCursorId(0);
    game->SetAppliedCursorId(0);
  }
}

bool TSettings::IsCustomCursor() {
  if (mPrefsDB == nullptr) return false;
  if (mCustomCursorRevision != mPrefsDB->GetRevision()) {
    mCustomCursorOn = mPrefsDB->GetInt("customcursor", 1, kCurrentUser) == 1;
    // Taken after the read, which may itself reload the current player.
    mCustomCursorRevision = mPrefsDB->GetRevision();
  }
  return mCustomCursorOn;
}

bool TSettings::IsFullScreen() { return HostFullScreen(); }

void TSettings::SetCurrentGameMode(int mode) {
  if (mode == 0 || mode == 1) mGameMode = mode;
}

void TSettings::CreateNewUser(TString name) {
  // The player, its volumes and the current-user choice in one commit.
  const VK50::TPrefsCommitScope step(mPrefsDB.get());
  const int index = GetUserCount();
  mPrefsDB->SetString(index, kUserNameKey, name, true);
  CopySoundSettings(kCurrentUser, index);
  SetCurrentUser(index);
}

void TSettings::CopySoundSettings(int from, int to) {
  for (const auto& [key, fallback] : {std::pair{kSoundLevelKey, kDefaultVolume}, std::pair{kMusicLevelKey, kDefaultVolume},
                                      std::pair{kSoundOffKey, 0}}) {
    mPrefsDB->SetInt(key, mPrefsDB->GetInt(key, fallback, from), to, true);
  }
}

void TSettings::SetCurrentUser(int index) {
  // Below -1 is no user index at all.
  if (index < -1 || index >= GetUserCount()) {
    VK50::Log(VK50::FormatString("[TSettings] SetCurrentUser: %d is not a player index; the current player stays", index));
    return;
  }
  mPrefsDB->SetCurrentUser(index);
  if (index >= 0) ApplyUserVolumes();
  // Every achievement back to the table, then the player's progress.
  if (Hooks().currentUserChanged != nullptr) Hooks().currentUserChanged(index, mPrefsDB.get());
  mPrefsDB->Commit();
}

void TSettings::SetCurrentLevel(int level) {
  const int current = GetCurrentUser();
  if (current < 0 || current >= GetUserCount()) return;
  mPrefsDB->SetInt("curlevel", level, kCurrentUser, true);
}

int TSettings::GetCurrentLevel() {
  const int current = GetCurrentUser();
  if (current < 0 || current >= GetUserCount()) return 1;
  return mPrefsDB->GetInt("curlevel", 1, kCurrentUser);
}

bool TSettings::SetPropertyBool(TString key, bool value) {
  mPrefsDB->SetInt(key, value ? 1 : 0, kCurrentUser, true);
  return value;
}

bool TSettings::GetPropertyBool(TString key) { return GetPropertyBoolDefault(key, false); }

bool TSettings::GetPropertyBoolDefault(TString key, bool defaultValue) {
  return mPrefsDB->GetInt(key, defaultValue ? 1 : 0, kCurrentUser) > 0;
}

int TSettings::SetPropertyInt(TString key, int value) {
  mPrefsDB->SetInt(key, value, kCurrentUser, true);
  return 0;
}

int TSettings::GetPropertyInt(TString key) { return GetPropertyIntDefault(key, 0); }

int TSettings::GetPropertyIntDefault(TString key, int defaultValue) { return mPrefsDB->GetInt(key, defaultValue, kCurrentUser); }

void TSettings::SetPropertyStr(TString key, TString value) { mPrefsDB->SetString(kCurrentUser, key, value, true); }

TString TSettings::GetPropertyStr(TString key) { return GetPropertyStrDefault(key, TString()); }

TString TSettings::GetPropertyStrDefault(TString key, TString defaultValue) {
  return mPrefsDB->GetString(kCurrentUser, key, defaultValue);
}

void TSettings::ChangeCurrentUserName(TString name) { mPrefsDB->SetString(kCurrentUser, kUserNameKey, name, true); }

void TSettings::DeleteUser(int index) {
  const int count = GetUserCount();
  if (count == 0 || index < 0 || index >= count) return;
  // The removal, the volumes kept for the globals and the next current user
  // in one commit.
  const VK50::TPrefsCommitScope step(mPrefsDB.get());
  const int current = GetCurrentUser();
  int next;
  if (count == 1) {
    CopySoundSettings(kCurrentUser, kGlobalValues);
    next = -1;
  } else if (current >= 0 && current != index) {
    // Another user goes: the current one stays, moved down when it was
    // behind the removed row.
    next = current > index ? current - 1 : current;
  } else {
    next = index > 0 ? index - 1 : count - 2;
  }
  mPrefsDB->RemoveUser(index);
  SetCurrentUser(next);
}

bool TSettings::IsNameInUse(TString name) {
  const std::string wanted = AsciiLower(name);
  const int count = GetUserCount();
  for (int user = 0; user < count; ++user) {
    if (AsciiLower(GetUserName(user)) == wanted) return true;
  }
  return false;
}

void TSettings::InitAchievements(TString file) {
  if (Hooks().initAchievements != nullptr) Hooks().initAchievements(file, mPrefsDB.get());
}

bool TSettings::IsGameProgressSaved(bool collectorsEdition) {
  return IsProgressSaved(*mPrefsDB, collectorsEdition, kCurrentUser);
}

void QuitToMainMenu() {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  if (manager == nullptr) return;
  while (VK50::TWindow* top = manager->GetTopWindow()) {
    if (top->GetParent() == nullptr) break;
    manager->DoPopModal(top->GetID());
    // A pop the manager refuses would leave the same top for ever.
    if (manager->GetTopWindow() == top) break;
  }
}
