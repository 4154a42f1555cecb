// The headless backend: no native window at all. It records what the core asks
// of it, answers the display and clipboard from values tests set, and keeps the
// last presented frame. Nothing here ever produces an event on its own: tests
// inject every message through the test API.
#include "platform/win32/headless/HeadlessState.h"

namespace headless {

namespace {

// Gives the Win32 core a backend without any screen. Each window call the core makes is appended
// as a text line to State().calls, which lets tests check the exact sequence. Display, frame
// metrics and clipboard answers come from fields that tests fill in State(). Presented pixels are
// copied into State().lastFrame, and only calls with the same window and size may later update
// that frame row by row or keep it. ResetState clears everything except the sink the core
// attached, and stops the simulated other instances.
const char* FrameName(Win32FrameKind frame) { return frame == Win32FrameKind::Captioned ? "Captioned" : "Borderless"; }

std::string RectText(const RECT& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + " " +
         std::to_string(r.bottom - r.top);
}

// All instances share the single State(), so what one records is seen through any other.
class HeadlessBackend final : public Win32Backend {
 public:
  void Attach(Win32CoreSink& sink) override { State().sink = &sink; }

  bool CreateNativeWindow(HWND, const RECT& outer, const RECT&, Win32FrameKind frame,
                          const std::string& titleUtf8) override {
    // The outer rectangle is written as left, top, width and height, for example "Create Captioned
    // 10 20 640 480 Game". Creation always succeeds.
    Record(std::string("Create ") + FrameName(frame) + " " + RectText(outer) + " " + titleUtf8);
    return true;
  }
  void DestroyNativeWindow(HWND) override { Record("Destroy"); }
  void SetVisible(HWND, bool visible) override { Record(visible ? "Visible 1" : "Visible 0"); }
  void Minimise(HWND) override { Record("Minimise"); }
  void Restore(HWND) override { Record("Restore"); }
  void SetForeground(HWND) override { Record("Foreground"); }

  void SetFrame(HWND, Win32FrameKind frame, const RECT&, const RECT& client, bool topmost) override {
    // The client rectangle is recorded, not the outer one, so test lines show the area the game
    // draws into.
    Record(std::string("Frame ") + FrameName(frame) + " " + RectText(client) + (topmost ? " topmost" : ""));
  }

  void SetTitle(HWND, const std::string& titleUtf8) override { Record("Title " + titleUtf8); }

  Win32DisplayInfo QueryDisplay() override { return State().display; }

  bool QueryFrameMetrics(Win32FrameMetrics& metrics) override {
    // The query always succeeds, so the core never falls back to default metrics; tests control
    // every frame size through State().metrics.
    metrics = State().metrics;
    return true;
  }

  void PumpEvents() override {}
  bool ProducesCharacters() const override { return false; }

  void SetCursorVisible(bool visible) override { State().cursorVisible = visible; }
  void SetCursorShape(Win32CursorShape) override {}

  bool SetClipboardText(const std::string& utf8) override {
    State().clipboard = utf8;
    // An empty string counts as no text, so after setting "" GetClipboardText answers false.
    State().clipboardHasText = !utf8.empty();
    return true;
  }

  bool GetClipboardText(std::string& utf8) override {
    if (!State().clipboardHasText) return false;
    utf8 = State().clipboard;
    return true;
  }

  void Present(HWND hwnd, const std::uint32_t* pixels, int width, int height, int pitchPixels) override {
    Frame& frame = State().lastFrame;
    frame.hwnd = hwnd;
    frame.width = width;
    frame.height = height;
    // Rows are copied without the pitch padding into a tightly packed width × height buffer, so
    // pitchPixels may be larger than width. For example, width 3 with pitch 4 takes source
    // elements 0–2, 4–6, and so on.
    frame.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitchPixels);
      std::copy(row, row + width, frame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
    }
    ++frame.presents;
  }

  bool PresentChangedRows(HWND hwnd, const std::uint32_t* pixels, int width, int height, int pitchPixels,
                          const Win32Rows* rows, int count) override {
    Frame& frame = State().lastFrame;
    // Row updates apply only on top of a full frame of the same window and size; otherwise nothing
    // is copied and false is returned.
    if (frame.hwnd != hwnd || frame.width != width || frame.height != height) return false;
    for (int i = 0; i < count; ++i)
      for (int y = rows[i].top; y < rows[i].bottom; ++y) {
        const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitchPixels);
        std::copy(row, row + width, frame.pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
      }
    ++frame.presents;
    return true;
  }

  bool KeepFrame(HWND hwnd, int width, int height) override {
    Frame& frame = State().lastFrame;
    if (frame.hwnd != hwnd || frame.width != width || frame.height != height) return false;
    // kept counts frames reused unchanged, apart from presents, so tests can tell the two apart.
    ++frame.kept;
    return true;
  }

  // The headless screen is always there: the message is recorded and taken
  // as closed at once.
  bool ShowMessage(const std::string& titleUtf8, const std::string& textUtf8, UINT) override {
    Record("Message " + titleUtf8 + ": " + textUtf8);
    return true;
  }

  // Other instances exist only while the simulation is running; otherwise none are offered.
  Win32OtherInstances* OtherInstances() override { return Simulated().Active() ? &Simulated() : nullptr; }

 private:
  static void Record(std::string call) { State().calls.push_back(std::move(call)); }
};

}  // namespace

HeadlessState& State() {
  static HeadlessState state;
  return state;
}

void ResetState() {
  HeadlessState& state = State();
  Win32CoreSink* sink = state.sink;
  // Replacing the whole state clears recorded calls, frames and clipboard, but the sink is carried
  // over so the core need not attach again.
  state = HeadlessState();
  state.sink = sink;
  Simulated().Stop();
}

SimulatedInstances& Simulated() {
  static SimulatedInstances simulated;
  return simulated;
}

}  // namespace headless

// Each call creates a new backend, and all of them share the same State().
extern "C" Win32Backend* Win32CreateBackend() { return new headless::HeadlessBackend(); }
