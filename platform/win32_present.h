// Presentation of a finished frame to a window. The Direct3D 9 layer calls this
// from Present with its back buffer; the active backend shows the pixels (the
// real-window backend scales them to the window's drawable area, the headless
// backend keeps a copy that tests read back).
//
// Rules: call it on the thread that owns the window. The pixels are only read
// during the call; the caller keeps ownership. A null or destroyed window, a
// null buffer, a size below 1x1 or a pitch below the width is ignored.
#pragma once

#include <cstdint>

#include "platform/win32_types.h"

// pixels: rows of 32-bit words 0xAARRGGBB (in memory, little-endian: B, G, R, A),
// pitchPixels words apart.
void Win32PresentPixels(HWND hwnd, const std::uint32_t* pixels, int width, int height, int pitchPixels);
// A present whose frame is the one last presented to the window, width x
// height as then: when the window still shows that frame, the backend keeps
// it, waits for the present's turn as Win32PresentPixels would, and answers
// true; false (nothing done) when the window may show anything else, and the
// caller presents the pixels instead.
bool Win32KeepPresentedFrame(HWND hwnd, int width, int height);

// Rows [top, bottom) of a frame.
struct Win32Rows {
  int top = 0;
  int bottom = 0;
};
// A present of a frame that differs from the one last presented to the
// window, width x height as then, only within `rows` (`count` ranges in
// order, apart, inside the frame): when the window still shows that frame,
// the backend updates those rows, waits for the present's turn as
// Win32PresentPixels would, and answers true; false (nothing done) when it
// cannot, and the caller presents the whole frame instead.
bool Win32PresentChangedRows(HWND hwnd, const std::uint32_t* pixels, int width, int height, int pitchPixels,
                             const Win32Rows* rows, int count);
