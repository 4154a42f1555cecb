// Assets for the asset-layer tests: a kind whose Process runs a hook and
// counts its calls, with the thread and order they came in, and a second
// kind derived from it for the type-identity tests.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/render/TAsset.h"

class TTestAsset : public VK50::TAsset {
 public:
  VK50_TYPE_IDENTITY(TTestAsset)

  explicit TTestAsset(std::string name = "asset") : mName(std::move(name)) {}

  const char* GetTypeName() const override { return "TTestAsset"; }
  bool IsA(VK50::TTypeIdentity identity) const override {
    return identity == TypeIdentity() || TAsset::IsA(identity);
  }
  bool Process() override;
  void ReleaseDeviceResources() override { ++mReleased; }
  void RestoreDeviceResources() override { ++mRestored; }

  const std::string mName;
  // What Process does; true when absent.
  std::function<bool()> mOnProcess;
  std::atomic<int> mProcessed{0};
  std::atomic<int> mThread{-1};  // thread number of the last Process
  std::atomic<int> mReleased{0};
  std::atomic<int> mRestored{0};
};

class TOtherTestAsset : public TTestAsset {
 public:
  VK50_TYPE_IDENTITY(TOtherTestAsset)

  using TTestAsset::TTestAsset;
  const char* GetTypeName() const override { return "TOtherTestAsset"; }
  bool IsA(VK50::TTypeIdentity identity) const override {
    return identity == TypeIdentity() || TTestAsset::IsA(identity);
  }
};

// Names of the test assets in the order their Process began, all threads.
std::vector<std::string> TakeProcessOrder();

// Polls every millisecond until the condition holds, for at most the hang
// bound of tests/common/WaitUntil.h; the condition's last answer.
bool WaitUntil(const std::function<bool()>& condition);
