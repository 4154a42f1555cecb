/*
 * Loads FFmpeg at run time instead of at link time. The four libraries open by soname, in order,
 * with each major version taken from the headers. Every function in VK50_FFMPEG_FUNCTIONS is then
 * looked up across the open handles and stored in one static FFMpegLibrary. LoadFFMpeg keeps the
 * first result, table or null, in a function-local static, so the loading runs at most once. An
 * environment switch can make that first call happen during static initialisation.
 */
#include "core/sound/FFMpegLibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"

namespace VK50 {

namespace {

// The libraries the headers were built for, in dependency order.
const std::string kSonames[] = {
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
};

const FFMpegLibrary* Load() {
  static FFMpegLibrary library;
  void* handles[std::size(kSonames)] = {};
  for (std::size_t i = 0; i < std::size(kSonames); ++i) {
    // RTLD_NOW binds every symbol here, so a library with a missing dependency fails at this point
    // and not at its first call. RTLD_LOCAL keeps the symbols out of the global namespace, so they
    // are reached only through dlsym on these handles.
    handles[i] = dlopen(kSonames[i].c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handles[i] == nullptr) {
      const char* why = dlerror();
      Log(FormatString("Movies cannot play: %s", TString(why ? why : kSonames[i].c_str())));
      return nullptr;
    }
  }
  auto find = [&](const char* name) -> void* {
    // Handles are searched in list order, and the first library that exports the name supplies it.
    for (void* handle : handles)
      if (void* symbol = dlsym(handle, name)) return symbol;
    Log(FormatString("Movies cannot play: FFmpeg has no %s", TString(name)));
    return nullptr;
  };
  bool complete = true;
#define VK50_FFMPEG_RESOLVE(name)                                                   \
  library.name = reinterpret_cast<decltype(library.name)>(find(#name));             \
  complete = complete && library.name != nullptr;
  // Expands to one lookup per listed function. A miss does not stop the expansion, so every
  // missing name gets its own log line, while complete stays false.
  VK50_FFMPEG_FUNCTIONS(VK50_FFMPEG_RESOLVE)
#undef VK50_FFMPEG_RESOLVE
  if (!complete) return nullptr;
  library.av_log_set_level(AV_LOG_ERROR);
  return &library;
}

// GAME_BENCH_BASELINE=1 loads the libraries as the process starts, as linking
// them did, for the benchmark that compares start-up times.
const bool kLoadedAtStart = [] {
  const char* baseline = std::getenv("GAME_BENCH_BASELINE");
  // Runs during static initialisation, before main, and fills the same cached result later callers
  // get.
  if (baseline && std::strcmp(baseline, "1") == 0) LoadFFMpeg();
  return true;
}();

}  // namespace

const FFMpegLibrary* LoadFFMpeg() {
  // The static local runs Load exactly once, and the language makes that first initialisation
  // thread-safe. A null result is cached too, so a failed load is never retried.
  static const FFMpegLibrary* const library = Load();
  return library;
}

}  // namespace VK50
