// A loader thread creates, locks, fills and releases textures while the main
// thread draws, as the engine's background loader does.
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "D3dTestSupport.h"

namespace {

using d3d9testing::TestDevice;

struct Handed {
  IDirect3DTexture9* texture;
  std::uint32_t colour;
};

std::uint32_t ColourOf(int n) { return 0xff000000u | static_cast<std::uint32_t>(n * 2654435761u >> 8); }

void LoaderWork(IDirect3DDevice9* device, int count, std::mutex& queueLock, std::deque<Handed>& queue,
                std::atomic<int>& failures) {
  for (int n = 0; n < count; ++n) {
    const UINT side = 4 + static_cast<UINT>(n % 7) * 9;
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(side, side, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr))) {
      ++failures;
      continue;
    }
    const std::uint32_t colour = ColourOf(n);
    D3DLOCKED_RECT lr{};
    if (FAILED(texture->LockRect(0, &lr, nullptr, 0))) ++failures;
    for (UINT y = 0; y < side; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<char*>(lr.pBits) + y * lr.Pitch);
      for (UINT x = 0; x < side; ++x) row[x] = colour;
    }
    texture->UnlockRect(0);

    // A dynamic texture rewritten with discard locks, as movie frames are.
    IDirect3DTexture9* dynamic = nullptr;
    if (SUCCEEDED(device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dynamic,
                                        nullptr))) {
      for (int i = 0; i < 2; ++i)
        if (SUCCEEDED(dynamic->LockRect(0, &lr, nullptr, D3DLOCK_DISCARD))) {
          static_cast<std::uint32_t*>(lr.pBits)[0] = colour;
          dynamic->UnlockRect(0);
        }
      dynamic->Release();
    }

    if (n % 3 == 0) {
      std::lock_guard lock(queueLock);
      queue.push_back({texture, colour});
    } else {
      texture->Release();
    }
  }
}

TEST(D3d9Threads, LoaderCreatesAndFillsTexturesWhileTheMainThreadDraws) {
  TestDevice device(32, 32);
  d3d9testing::Setup2d(device.get(), 32, 32);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);

  constexpr int kTextures = 120;
  std::mutex queueLock;
  std::deque<Handed> queue;
  std::atomic<int> failures{0};
  std::atomic<bool> loaderDone{false};
  std::thread loader([&] {
    LoaderWork(device.get(), kTextures, queueLock, queue, failures);
    loaderDone = true;
  });

  const auto quad = d3d9testing::Quad(0, 0, 32, 32, 0xffffffffu);
  int checked = 0;
  int frames = 0;
  while (true) {
    Handed next{nullptr, 0};
    {
      std::lock_guard lock(queueLock);
      if (!queue.empty()) {
        next = queue.front();
        queue.pop_front();
      }
    }
    if (!next.texture && loaderDone) {
      std::lock_guard lock(queueLock);
      if (queue.empty()) break;
      continue;
    }
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000u, 1.0f, 0), D3D_OK);
    device->SetTexture(0, next.texture);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof quad[0]), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ++frames;
    if (next.texture) {
      EXPECT_EQ(d3d9test::ReadBackBuffer(device.get()).At(16, 16), next.colour);
      device->SetTexture(0, nullptr);
      next.texture->Release();
      ++checked;
    }
  }
  loader.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(checked, (kTextures + 2) / 3);
  EXPECT_GE(frames, checked);
}

}  // namespace
