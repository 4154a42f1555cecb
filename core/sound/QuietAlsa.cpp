#include "core/sound/QuietAlsa.h"

#include <dlfcn.h>

#include <cstdlib>

namespace VK50 {

namespace {

extern "C" {
// The shape of snd_lib_error_handler_t.
typedef void (*TAlsaErrorHandler)(const char* file, int line, const char* function, int error, const char* format,
                                  ...);
typedef int (*TSetAlsaErrorHandler)(TAlsaErrorHandler handler);

static void DropAlsaError(const char*, int, const char*, int, const char*, ...) {}
}

bool InstallHandler() {
  // The name of the run-time library itself: the development link may be
  // missing where the game runs.
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  auto set = reinterpret_cast<TSetAlsaErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
  if (set == nullptr || set(&DropAlsaError) != 0) {
    dlclose(library);
    return false;
  }
  // Never closed: libasound keeps a pointer into this program.
  return true;
}

}  // namespace

bool QuietAlsaErrors() {
  static const bool installed = InstallHandler();
  return installed;
}

void QuietOpenAlLog() {
  static const bool done = setenv("ALSOFT_LOGLEVEL", "0", 0) == 0;
  (void)done;
}

}  // namespace VK50
