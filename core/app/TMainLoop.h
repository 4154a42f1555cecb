// The main loop: the message pump calls Idle whenever the queue is empty. The
// fast loop runs a frame per Idle while active and sleeps 1 ms otherwise;
// there is no frame cap and no wait for the vertical retrace. Main thread only.
#pragma once

namespace VK50 {

class TMainLoop {
 public:
  virtual ~TMainLoop() = default;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  // One frame of the host window.
  virtual void Idle();
};

class TFastMainLoop : public TMainLoop {
 public:
  void Activate() override { mActive = true; }
  void Deactivate() override { mActive = false; }
  void Idle() override;
  bool IsActive() const { return mActive; }

 private:
  bool mActive = false;
};

class TMainWindow;

// Takes and dispatches every waiting message; leaves on WM_QUIT. With the queue
// empty it runs the host's main loop Idle once and polls again. A stop signal
// (StopSignals.h) is taken before each round of messages.
void PumpMessages(TMainWindow& host);

}  // namespace VK50
