/*
 * Keeps the player's tasks in a list, changed by script calls bound on the first Get and by Save
 * and Load, and tells one optional listener after each add, completion, clear and load. The
 * constructor and destructor set and reset a file-level pointer, so the static ClearListener and
 * the Lua bindings reach the manager without creating it, also after it ends at exit. Tasks are
 * matched by name, and Find returns the first match. Load reads into a separate vector and appends
 * only after the whole list is read without error.
 */
#include "game/items/TGameTaskManager.h"

#include <vector>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TBuffer.h"
#include "core/gui/TWindowScript.h"
#include "core/script/LuaBinding.h"
#include "core/script/TScript.h"
#include "game/base/TGameBase.h"
#include "game/base/GameWindowLookup.h"

using VK50::TString;

namespace {

// The manager while it exists: listeners clear themselves through it
// without making one, also after its end at process exit.
TGameTaskManager* sManager = nullptr;

TGameTaskManager* CurrentManager() { return sManager; }

// A task's least saved size: two string lengths and the completed byte.
constexpr std::int32_t kMinTaskBytes = 4 + 4 + 1;

}  // namespace

TGameTaskManager::TGameTaskManager() { sManager = this; }

TGameTaskManager::~TGameTaskManager() { sManager = nullptr; }

TGameTaskManager& TGameTaskManager::Get() {
  static TGameTaskManager manager;
  // The lambda runs once, with the first Get: when no GUI script exists then, no binding is made
  // by later calls to Get.
  static const bool bound = [] {
    if (VK50::TScript* script = VK50::GetGuiScript()) manager.RegisterBindings(script->GetState());
    return true;
  }();
  (void)bound;
  return manager;
}

void TGameTaskManager::RegisterBindings(lua_State* state) {
  if (state == nullptr) return;
  // The script may outlive the manager (it ends at process exit): each call
  // asks for the manager that exists then.
  VK50::TLuaResolvedBinder bind(state, "task manager", &CurrentManager);
  bind("GameTask_Add", &TGameTaskManager::Add);
  bind("GameTask_SetCompleted", &TGameTaskManager::SetCompleted);
  bind("GameTask_ClearTasks", &TGameTaskManager::ClearTasks);
}

void TGameTaskManager::Add(TString name, TString text) {
  // A duplicate name is dropped without a listener call, so names stay unique in the list.
  if (Find(name) != nullptr) return;
  mTasks.emplace_back(name, text);
  if (mListener != nullptr) mListener->OnTaskAdded(mTasks.back());
}

void TGameTaskManager::SetCompleted(TString name) {
  TGameTask* task = Find(name);
  if (task == nullptr) return;
  task->SetCompleted(true);
  if (mListener != nullptr) mListener->OnTaskCompleted(*task);
}

void TGameTaskManager::ClearTasks() {
  mTasks.clear();
  if (mListener != nullptr) mListener->OnTasksCleared();
}

TGameTask* TGameTaskManager::Find(const TString& name) {
  for (TGameTask& task : mTasks) {
    if (task.GetName() == name) return &task;
  }
  return nullptr;
}

void TGameTaskManager::SetListener(TTaskListener* listener) {
  // Get creates the manager when it does not exist yet, so a listener is only set while the game
  // controller exists.
  if (TGameBase::Get() == nullptr) return;
  Get().mListener = listener;
}

void TGameTaskManager::ClearListener(TTaskListener* listener) {
  // Reads the file-level pointer and not Get, so a listener that clears itself during process exit
  // does not build a new manager.
  if (sManager != nullptr && sManager->mListener == listener) sManager->mListener = nullptr;
}

void TGameTaskManager::Save(VK50::TBuffer& buffer) const {
  buffer.AppendInt(static_cast<std::int32_t>(mTasks.size()));
  for (const TGameTask& task : mTasks) {
    buffer.AppendString(task.GetName());
    buffer.AppendString(task.GetText());
    buffer.AppendByte(task.IsCompleted() ? 1 : 0);
  }
}

bool TGameTaskManager::Load(VK50::TBuffer& buffer) {
  const std::int32_t count = buffer.ReadInt();
  // The bytes still unread after the count, used to bound the count.
  const std::int32_t left = buffer.GetSize() - buffer.GetPosition();
  // Each task takes at least nine bytes, so 90 bytes left allow at most 10 tasks; a larger or
  // negative count fails before reserve can be asked for a huge size.
  bool ok = !buffer.Failed() && count >= 0 && count <= left / kMinTaskBytes;
  // Tasks go here first, so a read that fails halfway leaves mTasks unchanged.
  std::vector<TGameTask> loaded;
  if (ok) loaded.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; ok && i < count; ++i) {
    const TString name = buffer.ReadString();
    const TString text = buffer.ReadString();
    const bool completed = buffer.ReadByte() != 0;
    ok = !buffer.Failed();
    if (!ok) break;
    loaded.emplace_back(name, text);
    loaded.back().SetCompleted(completed);
  }
  if (!ok) {
    VK50::Log("ERROR: TGameTaskManager: damaged task list, no task loaded");
    return false;
  }
  // Appends to the tasks already held; nothing is replaced.
  mTasks.insert(mTasks.end(), loaded.begin(), loaded.end());
  if (mListener != nullptr) mListener->OnTasksLoaded();
  return true;
}
