// Feeds arbitrary bytes to the cross-sell page as its XML file, on a page
// with the children it fills, hides and moves, then asks for every link.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/foundation/FileSystem.h"
#include "core/gui/TXSellWindow.h"
#include "quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  VK50::RegisterMemoryFile("xsell/xsell.xml", bytes.data(), static_cast<unsigned long>(bytes.size()));
  auto* page = new VK50::TXSellWindow;
  for (const char* name : {"descrip1", "descrip8", "xsellbutton1", "xsellbutton7", "gamesite", "sitelogo"}) {
    auto* child = new VK50::TWindow;
    child->SetName(name);
    child->SetSize(10, 10);
    page->AddChild(child, false);
  }
  page->SetupXSell();
  for (int n = -1; n <= 8; ++n) page->LaunchGameLink(n);
  delete page;
  VK50::RegisterMemoryFile("xsell/xsell.xml", bytes.data(), 0);
  return 0;
}
