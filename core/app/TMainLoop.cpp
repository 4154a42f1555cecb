#include "core/app/TMainLoop.h"

#include "core/app/StopSignals.h"
#include "core/app/TMainWindow.h"
#include "platform/win32.h"

namespace VK50 {

void TMainLoop::Idle() {
  if (TMainWindow* host = TMainWindow::GetInstance()) host->Tick();
}

void TFastMainLoop::Idle() {
  if (mActive) {
    TMainLoop::Idle();
  } else {
    Sleep(1);
  }
}

void PumpMessages(TMainWindow& host) {
  MSG msg;
  for (;;) {
    // Between messages and frames nothing of the game runs: a stop request
    // taken here finds the game's flow waiting, as the close box's does.
    if (TakeStopRequest() != 0) host.OnStopRequest();
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (TMainLoop* loop = host.GetMainLoop()) loop->Idle();
  }
}

}  // namespace VK50
