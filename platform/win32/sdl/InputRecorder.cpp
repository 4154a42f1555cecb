#include "platform/win32/sdl/InputRecorder.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/posix/SafeFiles.h"

namespace win32sdl {

namespace {

struct TRecorder {
  std::FILE* file = nullptr;
  Uint64 start = 0;

  TRecorder() {
    const char* path = std::getenv("HM_RECORD_INPUT");
    if (path == nullptr || *path == '\0') return;
    // Made anew in place of any earlier recording, never through a link at
    // the name (platform/posix/SafeFiles.h).
    platform_posix::FileReplacement made(path);
    if (!made.PutInPlace()) return;
    const int fd = made.ReleaseDescriptor();
    file = fdopen(fd, "w");
    if (file == nullptr) {
      close(fd);
      return;
    }
    start = SDL_GetTicks64();
    std::fputs("# Recorded by the game's SDL backend (HM_RECORD_INPUT).\n", file);
  }
  ~TRecorder() {
    if (file != nullptr) std::fclose(file);
  }
};

TRecorder& Recorder() {
  static TRecorder recorder;
  return recorder;
}

}  // namespace

void RecordInput(const Win32Event& event) {
  TRecorder& recorder = Recorder();
  if (recorder.file == nullptr || event.kind != Win32Event::Kind::Post) return;
  const unsigned long long ms = SDL_GetTicks64() - recorder.start;
  const int x = static_cast<short>(LOWORD(event.lParam));
  const int y = static_cast<short>(HIWORD(event.lParam));
  switch (event.message) {
    case WM_MOUSEMOVE:
      std::fprintf(recorder.file, "%llu move %d %d\n", ms, x, y);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      std::fprintf(recorder.file, "%llu down %d %d\n", ms, x, y);
      break;
    case WM_LBUTTONUP:
      std::fprintf(recorder.file, "%llu up %d %d\n", ms, x, y);
      break;
    case WM_KEYDOWN:
      // Keys that type text are kept as their characters (a replayed key
      // would type its character a second time); the others (Escape,
      // Enter, Backspace, arrows, function keys) as keys.
      if (event.wParam == ' ' || (event.wParam >= '0' && event.wParam <= '9') ||
          (event.wParam >= 'A' && event.wParam <= 'Z'))
        return;
      std::fprintf(recorder.file, "%llu key %u\n", ms, static_cast<unsigned>(event.wParam));
      break;
    case WM_CHAR:
      std::fprintf(recorder.file, "%llu char %u\n", ms, static_cast<unsigned>(event.wParam));
      break;
    default:
      return;
  }
  std::fflush(recorder.file);
}

}  // namespace win32sdl
