#include "platform/win32/sdl/SdlBackend.h"

#include "platform/win32/sdl/DirectRendering.h"
#include "platform/win32/sdl/InputRecorder.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace win32sdl {

namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // glGetString(GL_RENDERER)
// Row ranges one present of changed rows updates, at most.
constexpr int kMostChangedRows = 8;

// Whether the renderer draws on graphics hardware: SDL counts OpenGL as
// accelerated even when Mesa runs it in software (llvmpipe under Xvfb), where
// it costs more than a plain copy to the window.
bool DrawsOnHardware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_ACCELERATED)) return false;
  if (std::strcmp(info.name, "software") == 0) return false;
  if (std::strncmp(info.name, "opengl", 6) != 0) return true;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  if (!name) return false;
  const char* text = reinterpret_cast<const char*>(name);
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (std::strstr(text, software)) return false;
  return true;
}

bool BaselineRequested() {
  const char* value = std::getenv("GAME_BENCH_BASELINE");
  return value && std::strcmp(value, "1") == 0;
}

}  // namespace

SdlBackend::~SdlBackend() {
  for (auto& window : mWindows) Release(*window);
  mWindows.clear();
  for (SDL_Cursor*& cursor : mCursors) {
    if (cursor) SDL_FreeCursor(cursor);
    cursor = nullptr;
  }
  if (mVideoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlBackend::Attach(Win32CoreSink& sink) { mSink = &sink; }

bool SdlBackend::StartVideo() {
  if (mVideoStarted) return true;
  mBaseline = BaselineRequested();
  // The window surface is a plain copy through the windowing system (X11's
  // shared memory), not a texture on whatever renderer SDL finds first.
  if (!mBaseline) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Closing the window is the close box's request only; SDL_QUIT then comes
  // from the signals alone.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL video could not start: %s\n", SDL_GetError());
    return false;
  }
  mVideoStarted = true;
  return true;
}

SdlBackend::Window* SdlBackend::Find(HWND hwnd) const {
  for (const auto& window : mWindows)
    if (window->hwnd == hwnd) return window.get();
  return nullptr;
}

SDL_Window* SdlBackend::NativeWindow(HWND hwnd) const {
  Window* window = Find(hwnd);
  return window ? window->window : nullptr;
}

void SdlBackend::Release(Window& window) {
  if (window.texture) SDL_DestroyTexture(window.texture);
  if (window.renderer) SDL_DestroyRenderer(window.renderer);
  if (window.window) SDL_DestroyWindow(window.window);
  window.texture = nullptr;
  window.renderer = nullptr;
  window.window = nullptr;
}

void SdlBackend::RememberFrame(Window& window, const RECT& outer, const RECT& client) {
  window.outerWidth = outer.right - outer.left;
  window.outerHeight = outer.bottom - outer.top;
  window.frameLeft = client.left - outer.left;
  window.frameTop = client.top - outer.top;
}

void SdlBackend::UpdateGeometry(Window& window) {
  int x = 0, y = 0, width = 0, height = 0, drawableWidth = 0, drawableHeight = 0;
  SDL_GetWindowPosition(window.window, &x, &y);
  SDL_GetWindowSize(window.window, &width, &height);
  if (!window.renderer || SDL_GetRendererOutputSize(window.renderer, &drawableWidth, &drawableHeight) != 0)
    SDL_GetWindowSizeInPixels(window.window, &drawableWidth, &drawableHeight);
  window.translator.SetGeometry(x, y, width, height, drawableWidth, drawableHeight);
  // The display the window is on may have another refresh rate.
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window.window);
  const int hz = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
  SDL_RendererInfo info;
  const bool retrace = window.renderer && SDL_GetRendererInfo(window.renderer, &info) == 0 &&
                       (info.flags & SDL_RENDERER_PRESENTVSYNC);
  // A present that waits for the retrace itself needs the timer only as a
  // guard, should that wait not happen (a hidden window, a driver that
  // ignores it); three quarters of the period never delays a real retrace.
  window.pacer.SetRefreshRate(hz, retrace ? 0.75 : 1.0);
  window.retrace = retrace;
}

bool SdlBackend::ChooseRenderer(Window& window) {
  if (mBaseline) {
    // As frames went out before pacing: any renderer, back to back.
    window.paced = false;
    window.renderer = SDL_CreateRenderer(window.window, -1, 0);
    if (!window.renderer) window.renderer = SDL_CreateRenderer(window.window, -1, SDL_RENDERER_SOFTWARE);
    return window.renderer != nullptr;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) return true;
  if (!MayRenderOnHardware(window.window)) return true;
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer && DrawsOnHardware(renderer)) {
    window.renderer = renderer;
    return true;
  }
  if (renderer) SDL_DestroyRenderer(renderer);
  return true;
}

bool SdlBackend::CreateNativeWindow(HWND hwnd, const RECT& outer, const RECT& client, Win32FrameKind frame,
                                    const std::string& titleUtf8) {
  if (!StartVideo() || Find(hwnd)) return false;
  const int width = std::max(1, static_cast<int>(client.right - client.left));
  const int height = std::max(1, static_cast<int>(client.bottom - client.top));
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (frame == Win32FrameKind::Borderless) flags |= SDL_WINDOW_BORDERLESS;

  auto window = std::make_unique<Window>();
  window->hwnd = hwnd;
  window->window = SDL_CreateWindow(titleUtf8.c_str(), client.left, client.top, width, height, flags);
  if (!window->window) {
    std::fprintf(stderr, "SDL window could not be created: %s\n", SDL_GetError());
    return false;
  }
  if (!ChooseRenderer(*window)) {
    std::fprintf(stderr, "SDL renderer could not be created: %s\n", SDL_GetError());
    Release(*window);
    return false;
  }
  RememberFrame(*window, outer, client);
  UpdateGeometry(*window);
  mWindows.push_back(std::move(window));
  return true;
}

void SdlBackend::DestroyNativeWindow(HWND hwnd) {
  auto it = std::find_if(mWindows.begin(), mWindows.end(), [hwnd](const auto& w) { return w->hwnd == hwnd; });
  if (it == mWindows.end()) return;
  Release(**it);
  mWindows.erase(it);
}

void SdlBackend::SetVisible(HWND hwnd, bool visible) {
  Window* window = Find(hwnd);
  if (!window) return;
  if (visible) SDL_ShowWindow(window->window);
  else SDL_HideWindow(window->window);
  UpdateGeometry(*window);
}

void SdlBackend::Minimise(HWND hwnd) {
  if (Window* window = Find(hwnd)) SDL_MinimizeWindow(window->window);
}

void SdlBackend::Restore(HWND hwnd) {
  if (Window* window = Find(hwnd)) SDL_RestoreWindow(window->window);
}

void SdlBackend::SetForeground(HWND hwnd) {
  if (Window* window = Find(hwnd)) SDL_RaiseWindow(window->window);
}

void SdlBackend::SetFrame(HWND hwnd, Win32FrameKind frame, const RECT& outer, const RECT& client, bool topmost) {
  Window* window = Find(hwnd);
  if (!window) return;
  const int width = std::max(1, static_cast<int>(client.right - client.left));
  const int height = std::max(1, static_cast<int>(client.bottom - client.top));
  // Full screen is a borderless window covering the screen. The border is set
  // first: SDL's size and position are the client area's, which the window
  // manager then frames as asked.
  SDL_SetWindowBordered(window->window, frame == Win32FrameKind::Captioned ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowSize(window->window, width, height);
  SDL_SetWindowPosition(window->window, client.left, client.top);
  SDL_SetWindowAlwaysOnTop(window->window, topmost ? SDL_TRUE : SDL_FALSE);
  RememberFrame(*window, outer, client);
  UpdateGeometry(*window);
}

void SdlBackend::SetTitle(HWND hwnd, const std::string& titleUtf8) {
  if (Window* window = Find(hwnd)) SDL_SetWindowTitle(window->window, titleUtf8.c_str());
}

Win32DisplayInfo SdlBackend::QueryDisplay() {
  Win32DisplayInfo info;
  // The primary display, as SM_CXSCREEN describes; 1024x768 when SDL cannot tell.
  info.screenWidth = 1024;
  info.screenHeight = 768;
  SDL_DisplayMode mode;
  if (StartVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
    info.screenWidth = mode.w;
    info.screenHeight = mode.h;
  }
  info.workArea = {0, 0, info.screenWidth, info.screenHeight};
  SDL_Rect usable;
  if (mVideoStarted && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
    info.workArea = {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
  return info;
}

bool SdlBackend::QueryFrameMetrics(Win32FrameMetrics&) {
  // Window managers only tell their decoration once a window is mapped, which
  // is after the engine has sized its window; the core's metrics stay.
  return false;
}

SdlBackend::Window* SdlBackend::WindowForEvent(const SDL_Event& event) const {
  Uint32 id = 0;
  switch (event.type) {
    case SDL_WINDOWEVENT: id = event.window.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: id = event.key.windowID; break;
    case SDL_TEXTINPUT: id = event.text.windowID; break;
    case SDL_MOUSEMOTION: id = event.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: id = event.button.windowID; break;
    case SDL_MOUSEWHEEL: id = event.wheel.windowID; break;
    case SDL_QUIT: break;
    default: return nullptr;
  }
  if (id != 0) {
    for (const auto& window : mWindows)
      if (SDL_GetWindowID(window->window) == id) return window.get();
    return nullptr;
  }
  // The close request and input SDL could not place (no window had focus) go
  // to the first window, which is the host window.
  return mWindows.empty() ? nullptr : mWindows.front().get();
}

void SdlBackend::PumpEvents() {
  // A window procedure that peeks messages while it handles one would come
  // back here; the outer loop delivers what is left.
  if (mPumping || !mVideoStarted) return;
  mPumping = true;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_RENDER_DEVICE_RESET) {
      // The renderer lost its textures: each window makes a new one with its
      // next frame.
      for (auto& w : mWindows) {
        if (w->texture) SDL_DestroyTexture(w->texture);
        w->texture = nullptr;
        w->textureWidth = w->textureHeight = 0;
      }
      continue;
    }
    Window* window = WindowForEvent(event);
    if (!window) continue;
    if (event.type == SDL_WINDOWEVENT) {
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // SDL drops the window surface with the old size.
          window->surfaceShown = false;
          UpdateGeometry(*window);
          break;
        case SDL_WINDOWEVENT_SHOWN:
          UpdateGeometry(*window);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          Redraw(*window);
          break;
        default:
          break;
      }
    }
    mEvents.clear();
    window->translator.Translate(event, mEvents);
    for (const Win32Event& translated : mEvents) RecordInput(translated);
    // The window may be destroyed by the messages' handlers: from here on it
    // is named by its handle only. (No nested pump can touch mEvents.)
    const HWND hwnd = window->hwnd;
    bool posted = false;
    for (const Win32Event& e : mEvents) {
      Dispatch(hwnd, e);
      posted = posted || e.kind == Win32Event::Kind::Post || e.kind == Win32Event::Kind::MouseLeft;
    }
    // Sent messages (activation, close) run at once, posted ones (input, and
    // the core's WM_MOUSELEAVE) wait in the queue: stopping after them keeps
    // the window procedure seeing events in the order they happened. The
    // queue asks again once it is empty.
    if (posted) break;
  }
  mPumping = false;
}

void SdlBackend::Dispatch(HWND hwnd, const Win32Event& event) {
  if (!mSink) return;
  using Kind = Win32Event::Kind;
  switch (event.kind) {
    case Kind::Post: mSink->PostInput(hwnd, event.message, event.wParam, event.lParam); break;
    case Kind::Send: mSink->Send(hwnd, event.message, event.wParam, event.lParam); break;
    case Kind::KeyState: mSink->NativeKeyState(static_cast<int>(event.wParam), event.lParam != 0); break;
    case Kind::FocusGained: mSink->NativeFocusGained(hwnd); break;
    case Kind::FocusLost: mSink->NativeFocusLost(hwnd); break;
    case Kind::Minimised: mSink->NativeMinimised(hwnd); break;
    case Kind::Restored: mSink->NativeRestored(hwnd); break;
    case Kind::Exposed: mSink->NativeExposed(hwnd); break;
    case Kind::MouseLeft: mSink->NativeMouseLeft(hwnd); break;
    case Kind::Quit: mSink->NativeQuit(hwnd); break;
    case Kind::Moved: {
      Window* window = Find(hwnd);
      if (!window) break;
      RECT outer;
      outer.left = GET_X_LPARAM(event.lParam) - window->frameLeft;
      outer.top = GET_Y_LPARAM(event.lParam) - window->frameTop;
      outer.right = outer.left + window->outerWidth;
      outer.bottom = outer.top + window->outerHeight;
      mSink->NativeMoved(hwnd, outer);
      break;
    }
  }
}

void SdlBackend::SetCursorVisible(bool visible) {
  if (StartVideo()) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlBackend::SetCursorShape(Win32CursorShape shape) {
  if (!StartVideo()) return;
  SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
  switch (shape) {
    case Win32CursorShape::Arrow: id = SDL_SYSTEM_CURSOR_ARROW; break;
    case Win32CursorShape::SizeNS: id = SDL_SYSTEM_CURSOR_SIZENS; break;
    case Win32CursorShape::Hand: id = SDL_SYSTEM_CURSOR_HAND; break;
    case Win32CursorShape::Help: id = SDL_SYSTEM_CURSOR_ARROW; break;  // SDL2 has no help shape
    case Win32CursorShape::No: id = SDL_SYSTEM_CURSOR_NO; break;
    case Win32CursorShape::SizeWE: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
  }
  SDL_Cursor*& cursor = mCursors[id];
  if (!cursor) cursor = SDL_CreateSystemCursor(id);
  // Video drivers without cursors (the dummy one) have none to set.
  if (cursor) SDL_SetCursor(cursor);
}

bool SdlBackend::SetClipboardText(const std::string& utf8) {
  return StartVideo() && SDL_SetClipboardText(utf8.c_str()) == 0;
}

bool SdlBackend::ShowMessage(const std::string& titleUtf8, const std::string& textUtf8, UINT icon) {
  // SDL shows its own window for it, also before the game has one; without
  // a display it fails and the caller has its other channels.
  const Uint32 flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                       : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                                : SDL_MESSAGEBOX_INFORMATION;
  return StartVideo() && SDL_ShowSimpleMessageBox(flags, titleUtf8.c_str(), textUtf8.c_str(), nullptr) == 0;
}

bool SdlBackend::GetClipboardText(std::string& utf8) {
  if (!StartVideo() || !SDL_HasClipboardText()) return false;
  char* text = SDL_GetClipboardText();
  if (!text) return false;
  utf8 = text;
  SDL_free(text);
  return true;
}

void SdlBackend::Present(HWND hwnd, const std::uint32_t* pixels, int width, int height, int pitchPixels) {
  Window* window = Find(hwnd);
  if (!window || !pixels || width < 1 || height < 1 || pitchPixels < width || pitchPixels > INT_MAX / 4) return;
  if (window->renderer)
    PresentToRenderer(*window, pixels, width, height, pitchPixels);
  else
    PresentToSurface(*window, pixels, width, height, pitchPixels);
  window->shownWidth = width;
  window->shownHeight = height;
}

bool SdlBackend::KeepFrame(HWND hwnd, int width, int height) {
  Window* window = Find(hwnd);
  if (!window || window->shownWidth != width || window->shownHeight != height) return false;
  // The texture, or the window surface until a resize drops it, holds the
  // frame; an expose shows it again (Redraw).
  if (window->renderer ? !window->texture : !window->surfaceShown) return false;
  WaitForSlot(*window);
  // A present on the retrace would have waited for it: keep that cadence
  // rather than the pacer's shorter guard.
  if (window->retrace && window->paced) std::this_thread::sleep_for(window->pacer.Period() / 3);
  return true;
}

bool SdlBackend::PresentChangedRows(HWND hwnd, const std::uint32_t* pixels, int width, int height, int pitchPixels,
                                    const Win32Rows* rows, int count) {
  Window* window = Find(hwnd);
  if (!window || window->shownWidth != width || window->shownHeight != height || pitchPixels > INT_MAX / 4 ||
      count > kMostChangedRows)
    return false;
  if (window->renderer) {
    if (!window->texture) return false;
    for (int i = 0; i < count; ++i) {
      const SDL_Rect rect{0, rows[i].top, width, rows[i].bottom - rows[i].top};
      SDL_UpdateTexture(window->texture, &rect, pixels + static_cast<std::size_t>(rows[i].top) * pitchPixels,
                        pitchPixels * 4);
    }
    WaitForSlot(*window);
    Redraw(*window);
    return true;
  }
  // The window surface holds the last frame unscaled: copy the rows in and
  // show only them.
  SDL_Surface* surface = window->surfaceShown ? SDL_GetWindowSurface(window->window) : nullptr;
  if (!surface || surface->w != width || surface->h != height ||
      (surface->format->format != SDL_PIXELFORMAT_ARGB8888 && surface->format->format != SDL_PIXELFORMAT_RGB888))
    return false;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  SDL_Rect rects[kMostChangedRows];
  for (int i = 0; i < count; ++i) {
    for (int y = rows[i].top; y < rows[i].bottom; ++y)
      std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                  pixels + static_cast<std::size_t>(y) * pitchPixels, static_cast<std::size_t>(width) * 4);
    rects[i] = {0, rows[i].top, width, rows[i].bottom - rows[i].top};
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  WaitForSlot(*window);
  window->surfaceShown = SDL_UpdateWindowSurfaceRects(window->window, rects, count) == 0;
  return true;
}

void SdlBackend::WaitForSlot(Window& window) {
  if (!window.paced) return;
  const PresentPacer::Clock::time_point now = PresentPacer::Clock::now();
  const PresentPacer::Clock::time_point slot = window.pacer.Book(now);
  if (slot > now) std::this_thread::sleep_until(slot);
}

void SdlBackend::PresentToSurface(Window& window, const std::uint32_t* pixels, int width, int height,
                                  int pitchPixels) {
  SDL_Surface* surface = SDL_GetWindowSurface(window.window);
  if (!surface) return;
  const Uint32 format = surface->format->format;
  if (surface->w == width && surface->h == height &&
      (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888)) {
    // The common case: the back buffer has the window's size and layout.
    // Alpha lands in a byte the window ignores.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    for (int y = 0; y < height; ++y)
      std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                  pixels + static_cast<std::size_t>(y) * pitchPixels, static_cast<std::size_t>(width) * 4);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  } else {
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels), width, height, 32,
                                                            pitchPixels * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!frame) return;
    SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
    SDL_BlitScaled(frame, nullptr, surface, nullptr);
    SDL_FreeSurface(frame);
  }
  WaitForSlot(window);
  window.surfaceShown = SDL_UpdateWindowSurface(window.window) == 0;
}

void SdlBackend::PresentToRenderer(Window& window, const std::uint32_t* pixels, int width, int height,
                                   int pitchPixels) {
  if (!window.texture || window.textureWidth != width || window.textureHeight != height) {
    if (window.texture) SDL_DestroyTexture(window.texture);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    window.texture =
        SDL_CreateTexture(window.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    window.textureWidth = window.texture ? width : 0;
    window.textureHeight = window.texture ? height : 0;
    if (!window.texture) return;
    // The back buffer's alpha is whatever drawing left there: the window shows
    // colour only. (SDL's default for new textures, made explicit.)
    SDL_SetTextureBlendMode(window.texture, SDL_BLENDMODE_NONE);
  }
  SDL_UpdateTexture(window.texture, nullptr, pixels, pitchPixels * 4);
  WaitForSlot(window);
  Redraw(window);
}

void SdlBackend::Redraw(Window& window) {
  if (!window.renderer) {
    // The surface still holds the last frame unless the window was resized.
    if (window.surfaceShown) SDL_UpdateWindowSurface(window.window);
    return;
  }
  if (!window.texture) return;
  SDL_SetRenderDrawColor(window.renderer, 0, 0, 0, 255);
  SDL_RenderClear(window.renderer);
  SDL_RenderCopy(window.renderer, window.texture, nullptr, nullptr);
  SDL_RenderPresent(window.renderer);
}

}  // namespace win32sdl

extern "C" Win32Backend* Win32CreateBackend() { return new win32sdl::SdlBackend(); }
