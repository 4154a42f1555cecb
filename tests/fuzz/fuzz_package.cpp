// Mounts arbitrary bytes as a package, the way a damaged or hostile ".qvp"
// file in the assets folder would be mounted, then opens every name the
// table holds and reads, seeks and steps back through it.
#include <cstddef>
#include <cstdint>

#include "core/foundation/FileSystem.h"
#include "core/foundation/Packages.h"
#include "core/foundation/TFile.h"

using namespace VK50;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1 << 16)) return 0;
  ResetFileSystem();
  // The package lies in memory for the length of this call.
  RegisterMemoryFile("fuzz.qvp", data, size);
  {
    TMutexLock lock(GetAssetTableLock());
    MountPackage(GetAssetTable(), "fuzz.qvp");
  }
  TString name;
  unsigned char buffer[64];
  while (FindNextAsset("", name, true)) {
    TFile file;
    if (!file.Open(name, 0)) continue;
    const int length = file.GetLength();
    while (file.Read(buffer, sizeof buffer) > 0) {
    }
    file.Seek(length / 2, 1);
    file.UngetByte();
    file.Read(buffer, 3);
    file.Seek(-5, 2);
    file.Read(buffer, sizeof buffer);
  }
  ResetFileSystem();
  return 0;
}
