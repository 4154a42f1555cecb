// Test controls: process-wide options and the per-device hooks.
#include <array>
#include <atomic>
#include <cstdlib>

#include "platform/d3d9/Device.h"
#include "platform/d3d9/TestOptions.h"
#include "platform/d3d9/test_api.h"

namespace d3d9 {
namespace {

// One counter per FailingCall. The size assumes BeginScene is the last enumerator, so an
// enumerator added after it must be reflected here.
constexpr std::size_t kFailingCalls = static_cast<std::size_t>(d3d9test::FailingCall::BeginScene) + 1;

// Pending forced failures per call kind, indexed by the enumerator's value; zero means none
// pending.
std::array<std::atomic<int>, kFailingCalls> gForcedFailures{};
std::atomic<bool> gHardwareTransformAndLight{true};
std::atomic<int> gPitchPadding{0};
std::atomic<int> gRasterizerThreads{0};

Device& Require(IDirect3DDevice9* device) {
  Device* d = Device::From(device);
  // A test handing in something else is a broken test: fail loudly.
  if (!d) std::abort();
  return *d;
}

}  // namespace

// Decrements only while the count is positive. A failed compare_exchange_weak reloads n and
// retries, so with one pending failure and two racing threads exactly one of them gets true.
bool ConsumeForcedFailure(d3d9test::FailingCall call) {
  std::atomic<int>& pending = gForcedFailures[static_cast<std::size_t>(call)];
  int n = pending.load(std::memory_order_relaxed);
  while (n > 0)
    if (pending.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) return true;
  return false;
}

bool HasHardwareTransformAndLight() { return gHardwareTransformAndLight.load(std::memory_order_relaxed); }

int TexturePitchPadding() { return gPitchPadding.load(std::memory_order_relaxed); }
int RasterizerThreads() { return gRasterizerThreads.load(std::memory_order_relaxed); }

}  // namespace d3d9

namespace d3d9test {

void SetTraceEnabled(IDirect3DDevice9* device, bool enabled) { d3d9::Require(device).SetTraceEnabled(enabled); }

std::vector<TraceEntry> TakeTrace(IDirect3DDevice9* device) { return d3d9::Require(device).TakeTrace(); }

std::vector<std::string> TakeTraceText(IDirect3DDevice9* device) {
  std::vector<std::string> out;
  for (TraceEntry& e : TakeTrace(device)) out.push_back(std::move(e.text));
  return out;
}

void FailNextCalls(FailingCall call, int count) {
  // Replaces any pending count rather than adding to it; a negative count stores 0, which cancels
  // pending failures for that call.
  d3d9::gForcedFailures[static_cast<std::size_t>(call)].store(count < 0 ? 0 : count, std::memory_order_relaxed);
}

void SimulateDeviceLoss(IDirect3DDevice9* device, int lostCalls) { d3d9::Require(device).SimulateDeviceLoss(lostCalls); }

void SetHardwareTransformAndLight(bool present) {
  d3d9::gHardwareTransformAndLight.store(present, std::memory_order_relaxed);
}

void SetTexturePitchPadding(int pixels) {
  d3d9::gPitchPadding.store(pixels < 0 ? 0 : pixels, std::memory_order_relaxed);
}

void SetRasterizerThreads(int threads) {
  d3d9::gRasterizerThreads.store(threads < 0 ? 0 : threads, std::memory_order_relaxed);
}

void ResetTestOptions() {
  // Clears every per-call counter, then restores the other three options through their own
  // setters.
  for (auto& f : d3d9::gForcedFailures) f.store(0, std::memory_order_relaxed);
  SetHardwareTransformAndLight(true);
  SetTexturePitchPadding(0);
  SetRasterizerThreads(0);
}

Pixels ReadSurface(IDirect3DSurface9* surface) {
  // An object that is not this layer's Surface gives an empty 0x0 Pixels rather than aborting as
  // Require does.
  auto* s = dynamic_cast<d3d9::Surface*>(surface);
  if (!s) return {};
  return s->Owner()->ReadImage(s);
}

Pixels ReadTexture(IDirect3DTexture9* texture) {
  auto* t = dynamic_cast<d3d9::Texture*>(texture);
  if (!t) return {};
  // Only level 0 of the texture is read.
  return t->Owner()->ReadImage(t->Level0());
}

Pixels ReadBackBuffer(IDirect3DDevice9* device) { return d3d9::Require(device).ReadBackBuffer(); }

D3DPRESENT_PARAMETERS GetPresentParameters(IDirect3DDevice9* device) {
  return d3d9::Require(device).PresentParameters();
}

DWORD GetBehaviorFlags(IDirect3DDevice9* device) { return d3d9::Require(device).BehaviorFlags(); }

int GetPresentCount(IDirect3DDevice9* device) { return d3d9::Require(device).PresentCount(); }

int GetKeptFrameCount(IDirect3DDevice9* device) { return d3d9::Require(device).KeptFrameCount(); }
int GetRedrawnRows(IDirect3DDevice9* device) { return d3d9::Require(device).RedrawnRows(); }

}  // namespace d3d9test
