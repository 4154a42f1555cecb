/*
 * Each Process call appends the asset's name to a lock-guarded shared list, notes its thread, runs
 * the optional callback and counts the call; TakeProcessOrder returns and empties that list.
 */
#include "TestAsset.h"

#include <chrono>
#include <thread>
#include <utility>

#include "core/foundation/ThreadNumber.h"

namespace {

std::mutex sOrderLock;
std::vector<std::string> sOrder;

}  // namespace

bool TTestAsset::Process() {
  {
    std::lock_guard<std::mutex> lock(sOrderLock);
    sOrder.push_back(mName);
  }
  mThread = VK50::CurrentThreadNumber();
  const bool result = mOnProcess ? mOnProcess() : true;
  ++mProcessed;
  return result;
}

std::vector<std::string> TakeProcessOrder() {
  std::lock_guard<std::mutex> lock(sOrderLock);
  return std::exchange(sOrder, {});
}

bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    // A condition that became true during the final sleep still counts as met.
    if (std::chrono::steady_clock::now() > deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
