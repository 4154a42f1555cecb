// Present hands the back buffer to the window layer; a zero back-buffer size
// takes the window's client area.
#include <gtest/gtest.h>

#include "D3dTestSupport.h"
#include "platform/win32.h"
#include "platform/win32/headless/test_api.h"

namespace {

// Every message goes to the default handler, since the test only needs a real window handle for
// the device and the window layer.
LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(D3d9Present, BackBufferReachesTheWindow) {
  // Both resets run first, so neither a frame nor a test option left by an earlier test can show
  // up in LastFrame or affect CreateDevice.
  headless::Reset();
  d3d9test::ResetTestOptions();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = u"D3d9PresentTestClass";
  RegisterClassExW(&wc);
  // A popup window has no frame, so its client area is its whole size.
  HWND hwnd = CreateWindowExW(0, u"D3d9PresentTestClass", u"", 0x80000000u, 0, 0, 40, 30, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(hwnd, nullptr);

  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS pp{};
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = hwnd;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  IDirect3DDevice9* device = nullptr;
  // The back-buffer width and height are left at zero, and CreateDevice writes the chosen 40x30
  // back into pp, which the next two checks read.
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, 0x44, &pp, &device), D3D_OK);
  EXPECT_EQ(pp.BackBufferWidth, 40u);
  EXPECT_EQ(pp.BackBufferHeight, 30u);

  const D3DRECT corner{0, 0, 1, 1};
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff336699u, 1.0f, 0), D3D_OK);
  // The one-pixel rectangle whitens only pixel (0,0), so pixels[0] and pixels[1] differ and show
  // the frame is laid out row by row from the top-left.
  ASSERT_EQ(device->Clear(1, &corner, D3DCLEAR_TARGET, 0xffffffffu, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  const headless::Frame& frame = headless::LastFrame();
  EXPECT_EQ(frame.hwnd, hwnd);
  EXPECT_EQ(frame.presents, 1);
  ASSERT_EQ(frame.width, 40);
  ASSERT_EQ(frame.height, 30);
  // Comparing the frame with the back buffer's read-back shows Present passed the pixels on
  // unchanged.
  EXPECT_EQ(frame.pixels, d3d9test::ReadBackBuffer(device).data);
  EXPECT_EQ(frame.pixels[0], 0xffffffffu);
  EXPECT_EQ(frame.pixels[1], 0xff336699u);

  device->Release();
  d3d->Release();
  DestroyWindow(hwnd);
  // Reset again so the next test does not find this test's frame.
  headless::Reset();
}

}  // namespace
