// The window backend for a real window on SDL2: one SDL window per core
// window, SDL events turned into Win32 messages through the core's sink,
// framing (captioned, or borderless at the screen size for full screen),
// presentation of the back buffer scaled to the drawable, the clipboard and
// the system cursors.
//
// Presentation plays the desktop compositor's part: at most one frame per
// display refresh reaches the screen, and Present waits for the next free
// slot (PresentPacer). The frame goes out the cheapest way measured: where
// OpenGL runs on the graphics hardware, through SDL's renderer, whose present
// waits for the retrace; elsewhere (software OpenGL such as Xvfb's, the dummy
// driver) as a plain copy into the window surface, which X11 shows through
// shared memory, paced by a timer at the display's refresh rate (60 Hz when
// SDL reports none). An X server without direct rendering is known to have no
// hardware OpenGL without making a context (DirectRendering.h). GAME_BENCH_BASELINE=1 restores the unpaced renderer
// path, for the benchmark that compares against it.
//
// Runs with SDL_VIDEODRIVER=dummy where there is no display. SDL's video
// subsystem is started on first need and stopped when the backend is
// destroyed. Every call comes from the thread that owns the windows (see
// backend.h); SDL wants that to be the thread that started its video too.
#pragma once

#include "platform/win32_backend.h"
#include "platform/win32/sdl/PresentPacer.h"
#include "platform/win32/sdl/SdlEventTranslator.h"

#include <SDL2/SDL.h>

#include <array>
#include <memory>
#include <vector>

namespace win32sdl {

class SdlBackend final : public Win32Backend {
 public:
  SdlBackend() = default;
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  void Attach(Win32CoreSink& sink) override;

  bool CreateNativeWindow(HWND hwnd, const RECT& outer, const RECT& client, Win32FrameKind frame,
                          const std::string& titleUtf8) override;
  void DestroyNativeWindow(HWND hwnd) override;

  void SetVisible(HWND hwnd, bool visible) override;
  void Minimise(HWND hwnd) override;
  void Restore(HWND hwnd) override;
  void SetForeground(HWND hwnd) override;
  void SetFrame(HWND hwnd, Win32FrameKind frame, const RECT& outer, const RECT& client, bool topmost) override;
  void SetTitle(HWND hwnd, const std::string& titleUtf8) override;

  Win32DisplayInfo QueryDisplay() override;
  bool QueryFrameMetrics(Win32FrameMetrics& metrics) override;

  void PumpEvents() override;
  bool ProducesCharacters() const override { return true; }

  void SetCursorVisible(bool visible) override;
  void SetCursorShape(Win32CursorShape shape) override;

  bool SetClipboardText(const std::string& utf8) override;
  bool GetClipboardText(std::string& utf8) override;
  bool ShowMessage(const std::string& titleUtf8, const std::string& textUtf8, UINT icon) override;

  void Present(HWND hwnd, const std::uint32_t* pixels, int width, int height, int pitchPixels) override;
  bool PresentChangedRows(HWND hwnd, const std::uint32_t* pixels, int width, int height, int pitchPixels,
                          const Win32Rows* rows, int count) override;
  bool KeepFrame(HWND hwnd, int width, int height) override;

  // The SDL window behind a core window, or null; for inspection.
  SDL_Window* NativeWindow(HWND hwnd) const;

 private:
  struct Window {
    HWND hwnd = nullptr;
    SDL_Window* window = nullptr;
    // Null when frames go to the window surface.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    // The surface path: the last frame reached the window surface, which
    // an expose can show again while the surface stays valid.
    bool surfaceShown = false;
    // The size of the frame last presented.
    int shownWidth = 0;
    int shownHeight = 0;
    // The renderer waits for the retrace itself, the pacer only guards.
    bool retrace = false;
    bool paced = true;
    PresentPacer pacer;
    // The outer rectangle's size and its offset from the client area, as the
    // core last placed the window: a move by the user keeps both.
    int outerWidth = 0;
    int outerHeight = 0;
    int frameLeft = 0;
    int frameTop = 0;
    SdlEventTranslator translator;
  };

  bool StartVideo();
  bool ChooseRenderer(Window& window);
  void PresentToSurface(Window& window, const std::uint32_t* pixels, int width, int height, int pitchPixels);
  void PresentToRenderer(Window& window, const std::uint32_t* pixels, int width, int height, int pitchPixels);
  void WaitForSlot(Window& window);
  Window* Find(HWND hwnd) const;
  Window* WindowForEvent(const SDL_Event& event) const;
  void RememberFrame(Window& window, const RECT& outer, const RECT& client);
  void UpdateGeometry(Window& window);
  void Dispatch(HWND hwnd, const Win32Event& event);
  void Redraw(Window& window);
  static void Release(Window& window);

  Win32CoreSink* mSink = nullptr;
  bool mVideoStarted = false;
  bool mBaseline = false;
  bool mPumping = false;
  std::vector<std::unique_ptr<Window>> mWindows;
  std::array<SDL_Cursor*, SDL_NUM_SYSTEM_CURSORS> mCursors{};
  std::vector<Win32Event> mEvents;
};

}  // namespace win32sdl
