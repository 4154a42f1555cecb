#include "core/foundation/Settings.h"

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TThreadRegistry.h"
#include "core/foundation/XmlDocument.h"
#include "platform/win32.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace VK50 {

namespace {

struct TSettingsState {
  std::mutex lock;
  std::map<TString, TString> values;  // TString's operator< is the bytewise Compare
};

// Never destroyed, so settings stay readable from static destructors and from
// threads that outlive them; ClearSettings empties it at teardown.
TSettingsState& State() {
  static TSettingsState* const state = new TSettingsState;
  return *state;
}

std::atomic<TSettingChangedHook> gChangedHook{nullptr};

// The settings file is small; anything bigger is not a settings file.
constexpr long kMaxSettingsFileBytes = 1024 * 1024;

// Reads the whole file through the file layer. *found tells whether the file
// opened, so a file that is there but cannot be read apart from a missing one.
bool ReadRawFile(const TString& name, std::string* bytes, bool* found) {
  VK50::TFile file;
  *found = file.Open(name, 0);
  if (!*found) return false;
  const int size = file.GetLength();
  if (size < 0 || size > kMaxSettingsFileBytes) {
    Log(FormatString("ERROR: XML document %s is too large (%d bytes)", name, size));
    return false;
  }
  bytes->resize(static_cast<std::size_t>(size));
  return file.Read(bytes->data(), static_cast<unsigned>(size)) == static_cast<unsigned>(size);
}

// The executable's folder becomes the current folder, so raw paths such as
// "::assets/..." resolve beside the executable.
void EnterExecutableFolder() {
  std::vector<WCHAR> path(MAX_PATH + 1);
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  while (length == path.size() && path.size() < 32768) {
    path.resize(path.size() * 2);
    length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  }
  if (length == 0 || length >= path.size()) return;
  std::size_t cut = length;
  while (cut > 0 && path[cut - 1] != u'/' && path[cut - 1] != u'\\') --cut;
  if (cut == 0) return;
  // Keep the root separator of a program at the top of the file system.
  path[cut > 1 ? cut - 1 : cut] = 0;
  SetCurrentDirectoryW(path.data());
}

// The cheat code is compared after a text transform keyed by the encryption
// key; on this platform the transform gives the text back unchanged.
TString TransformCheatCode(const TString& code, const TString& /*key*/) { return code; }

bool AffectsCheatMode(const TString& key) {
  return key == TString("encryptionkey") || key == TString("cheatcode") || key == TString("computerid");
}

}  // namespace

TString GetSetting(const TString& key, const TString& defaultValue) {
  TSettingsState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  const auto found = state.values.find(key);
  return found != state.values.end() ? found->second : defaultValue;
}

bool GetSettingBool(const TString& key) {
  const TString value = GetSetting(key, TString());
  return std::strtol(value.Data(), nullptr, 10) != 0;
}

void SetSetting(const TString& key, const TString& value) {
  {
    TSettingsState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.values[key] = value;
  }
  if (AffectsCheatMode(key)) EvaluateCheatMode();
  if (const TSettingChangedHook hook = gChangedHook.load()) hook(value, key);
}

void ClearSettings() {
  // The texts are released after the lock is let go.
  std::map<TString, TString> old;
  {
    TSettingsState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    old.swap(state.values);
  }
}

void SetSettingChangedHook(TSettingChangedHook hook) { gChangedHook.store(hook); }

void EvaluateCheatMode() {
  const TString code = GetSetting("cheatcode", TString());
  const TString key = GetSetting("encryptionkey", TString());
  const bool on =
      code.HasText() && key.HasText() && TransformCheatCode(code, key) == GetSetting("computerid", TString());
  SetSetting("cheatmode", on ? "1" : "0");
}

namespace {
bool sSettingsFileDamaged = false;
}  // namespace

bool SettingsFileDamaged() { return sSettingsFileDamaged; }

void LoadSettingsFile() {
  TThreadRegistry& registry = TThreadRegistry::Instance();
  registry.RegisterCurrent();
  registry.SetMainThread();
  EnterExecutableFolder();

  sSettingsFileDamaged = false;
  std::string bytes;
  bool found = false;
  if (!ReadRawFile("::assets/settings.xml", &bytes, &found)) {
    sSettingsFileDamaged = found;
    return;
  }
  // The root may have any name.
  const std::unique_ptr<TiXmlDocument> document =
      ParseXmlDocument(bytes.data(), bytes.size(), "::assets/settings.xml");
  sSettingsFileDamaged = !document;
  if (!document) return;

  EvaluateCheatMode();
  const TiXmlElement* root = document->RootElement();
  // Each child element of the root is one setting: its name is the key, the
  // text of its first child (when that is text) the value. Attributes,
  // comments, nested elements and later text are ignored.
  for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
    const TiXmlNode* first = child->FirstChild();
    const TiXmlText* valueText = first != nullptr ? first->ToText() : nullptr;
    SetSetting(child->Value(), valueText != nullptr ? valueText->Value() : "");
  }
}

}  // namespace VK50
