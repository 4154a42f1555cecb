// Feeds arbitrary bytes to the checked XML entry, once accepting any root and
// once naming one. For text that passes the UTF-8 check it also parses with
// TinyXML directly and stops the run when TinyXML nested elements deeper than
// the nesting scan counted (the scan counts open elements, so a leaf, empty
// or self-closing, may sit one level below), which would let a deep document
// through.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/foundation/Utf8.h"
#include "core/foundation/XmlDocument.h"
#include "quiet_log.h"

namespace {

// The deepest element below the document, walked without recursion.
int TreeDepth(const TiXmlNode* document) {
  int deepest = 0;
  std::vector<std::pair<const TiXmlNode*, int>> pending = {{document, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    if (depth > deepest) deepest = depth;
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
      if (child->ToElement() != nullptr) pending.emplace_back(child, depth + 1);
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  (void)VK50::ParseXmlDocument(text, size, "fuzz.xml");
  (void)VK50::ParseXmlDocument(text, size, "fuzz.xml", "a");

  if (!VK50::IsWellFormedUtf8(text, size) || std::memchr(text, '\0', size) != nullptr) return 0;
  const int counted = VK50::XmlNestingDepth(text, size, VK50::kMaxXmlNesting);
  if (counted > VK50::kMaxXmlNesting) return 0;
  std::string padded(text, size);
  padded.append(4, '\0');
  TiXmlDocument document;
  document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (TreeDepth(&document) > counted + 1) __builtin_trap();
  return 0;
}
