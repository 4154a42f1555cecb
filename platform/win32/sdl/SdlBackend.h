// The window backend for a real window on SDL2: one SDL window per core
// window, SDL events turned into Win32 messages through the core's sink,
// framing (captioned, or borderless at the screen size for full screen),
// presentation of the back buffer through a streaming texture scaled to the
// drawable, the clipboard and the system cursors.
//
// Runs with SDL_VIDEODRIVER=dummy where there is no display. SDL's video
// subsystem is started on first need and stopped when the backend is
// destroyed. Every call comes from the thread that owns the windows (see
// backend.h); SDL wants that to be the thread that started its video too.
#pragma once

#include "platform/win32_backend.h"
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

  void Present(HWND hwnd, const std::uint32_t* pixels, int width, int height, int pitchPixels) override;

  // The SDL window behind a core window, or null; for inspection.
  SDL_Window* NativeWindow(HWND hwnd) const;

 private:
  struct Window {
    HWND hwnd = nullptr;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    // The outer rectangle's size and its offset from the client area, as the
    // core last placed the window: a move by the user keeps both.
    int outerWidth = 0;
    int outerHeight = 0;
    int frameLeft = 0;
    int frameTop = 0;
    SdlEventTranslator translator;
  };

  bool StartVideo();
  Window* Find(HWND hwnd) const;
  Window* WindowForEvent(const SDL_Event& event) const;
  void RememberFrame(Window& window, const RECT& outer, const RECT& client);
  void UpdateGeometry(Window& window);
  void Dispatch(HWND hwnd, const Win32Event& event);
  void Redraw(Window& window);
  static void Release(Window& window);

  Win32CoreSink* mSink = nullptr;
  bool mVideoStarted = false;
  bool mPumping = false;
  std::vector<std::unique_ptr<Window>> mWindows;
  std::array<SDL_Cursor*, SDL_NUM_SYSTEM_CURSORS> mCursors{};
  std::vector<Win32Event> mEvents;
};

}  // namespace win32sdl
