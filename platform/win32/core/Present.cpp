// Hands a finished frame to the backend.
#include "platform/win32_present.h"

#include "platform/win32/core/Core.h"

using namespace win32_core;

void Win32PresentPixels(HWND hwnd, const std::uint32_t* pixels, int width, int height, int pitchPixels) {
  // A null buffer, an empty size, or a pitch shorter than a row drops the frame without any
  // report.
  if (pixels == nullptr || width < 1 || height < 1 || pitchPixels < width) return;
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  // Windows that are being destroyed get no frames.
  if (!window || window->destroying) return;
  Backend().Present(hwnd, pixels, width, height, pitchPixels);
}

bool Win32KeepPresentedFrame(HWND hwnd, int width, int height) {
  if (width < 1 || height < 1) return false;
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  if (!window || window->destroying) return false;
  // The window checks match Win32PresentPixels; the outcome is whatever the backend's KeepFrame
  // reports.
  return Backend().KeepFrame(hwnd, width, height);
}

bool Win32PresentChangedRows(HWND hwnd, const std::uint32_t* pixels, int width, int height, int pitchPixels,
                             const Win32Rows* rows, int count) {
  if (pixels == nullptr || width < 1 || height < 1 || pitchPixels < width || rows == nullptr || count < 1) return false;
  // Row spans must be non-empty, in order, non-overlapping and within the height: for height 9,
  // {0,4},{4,9} passes, while {0,4},{3,9} fails because 3 is less than 4.
  for (int i = 0; i < count; ++i)
    if (rows[i].top < (i ? rows[i - 1].bottom : 0) || rows[i].bottom <= rows[i].top || rows[i].bottom > height)
      return false;
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  if (!window || window->destroying) return false;
  return Backend().PresentChangedRows(hwnd, pixels, width, height, pitchPixels, rows, count);
}
