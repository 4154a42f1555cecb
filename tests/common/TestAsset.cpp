/*
 * Process records the asset's name in a shared, mutex-guarded order list, notes the calling
 * thread, runs the hook and counts the call. TakeProcessOrder empties that list.
 */
#include "tests/common/TestAsset.h"

#include <chrono>
#include <thread>
#include <utility>

#include "core/foundation/ThreadNumber.h"
#include "tests/common/WaitUntil.h"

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
  // exchange hands back the list and leaves it empty for the next test.
  return std::exchange(sOrder, {});
}

bool WaitUntil(const std::function<bool()>& condition) { return test_wait::WaitUntil(condition); }
