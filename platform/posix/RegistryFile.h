// The registry file's text as a document: sections "[key path]" holding
// "name=value" lines. Parsing keeps every line it does not understand (and
// where it stood), so a rewrite loses nothing another tool or a later version
// put there. Key paths and value names compare without case, as on Windows
// (ASCII letters). Texts are %XX-escaped so no value can break the layout.
// Pure text in, text out: no file access, no locking (Registry.cpp does both).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform_posix {

class RegistryFile {
 public:
  // Any text parses; a leading UTF-8 BOM is remembered and written back.
  static RegistryFile Parse(std::string_view text);
  std::string Serialize() const;

  // The value stored under a key path and name (later duplicates win).
  std::optional<std::string> Find(std::string_view keyPath, std::string_view name) const;
  // Replaces the value in place, or adds it to the key's section (made at the
  // end of the file when missing).
  void Set(std::string_view keyPath, std::string_view name, std::string_view value);

 private:
  struct Line {
    std::string text;       // as read or as it will be written
    bool isValue = false;   // "name=value" inside a section
    std::string name;       // unescaped, for value lines
    std::string value;
  };
  struct Section {
    std::string header;     // raw "[...]" line
    std::string keyPath;    // unescaped
    std::vector<Line> lines;
  };

  bool mHasBom = false;
  std::vector<Line> mPreamble;  // lines before the first section
  std::vector<Section> mSections;
};

}  // namespace platform_posix
