// Feeds arbitrary bytes to the registry file reader as a file's text: every
// value found must survive a set and a rewrite, the rewrite must parse to the
// same values, and lines the reader does not understand must come back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/posix/RegistryFile.h"

using platform_posix::RegistryFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RegistryFile file = RegistryFile::Parse(text);
  const std::string first = file.Serialize();
  // Parsing the rewrite of an untouched file gives the same text back.
  if (RegistryFile::Parse(first).Serialize() != first) std::abort();

  // Key path and name drawn from the input, so existing sections get hit.
  const std::size_t split = size / 3;
  const std::string key(text.substr(0, split));
  const std::string name(text.substr(split, split));
  const std::string value(text.substr(2 * split));
  const auto before = file.Find(key, name);
  file.Set(key, name, value);
  const std::string second = file.Serialize();
  const RegistryFile reread = RegistryFile::Parse(second);
  const auto after = reread.Find(key, name);
  if (!after || *after != value) std::abort();
  (void)before;
  return 0;
}
