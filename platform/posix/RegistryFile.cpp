/*
 * Parse cuts the text into lines and keeps each raw line, so Serialize writes back what was read
 * plus whatever Set changed. Find and Set look through every section whose unescaped key path
 * matches and act on the last matching value line. Escape and Unescape use a %XX form for control
 * bytes, '%' and the chosen separators, so a header or a ValueLine stays on one line and parses
 * back to the same text.
 */
#include "platform/posix/RegistryFile.h"

#include <cstdio>
#include <cstring>

#include "platform/posix/Text.h"

namespace platform_posix {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string Escape(std::string_view text, const char* alsoEscaped) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A NUL byte is already escaped by the control-byte test; without the '\0' check, strchr would
    // match the terminator of alsoEscaped.
    if (byte < 0x20 || byte == 0x7f || c == '%' || (c != '\0' && std::strchr(alsoEscaped, c) != nullptr)) {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", byte);
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' without two hex digits after it stays literal; for example, "%4G" and a final "%4" are
    // copied unchanged.
    const int high = (text[i] == '%' && i + 2 < text.size()) ? HexDigit(text[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
    if (low >= 0) {
      // The two hex digits make one byte; for example, "%3D" gives 3*16+13 = 61, which is '='.
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ValueLine(std::string_view name, std::string_view value) {
  // The name escapes '=' because Parse splits at the first '='. It also escapes '[' so a value
  // line never starts like a header. The value may keep '=' as written.
  return Escape(name, "=[") + "=" + Escape(value, "");
}

}  // namespace

RegistryFile RegistryFile::Parse(std::string_view text) {
  RegistryFile file;
  if (text.substr(0, kBom.size()) == kBom) {
    file.mHasBom = true;
    text.remove_prefix(kBom.size());
  }
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // The line is kept as it stands (a CR of a CRLF file included); only its
    // meaning is read without the CR.
    const std::string_view whole = text.substr(0, end);
    // A last line with no newline is taken whole, and the loop then ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::string_view raw = whole;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // "[]" is a section whose key path is empty. A line of one '[' is not a header.
    if (raw.size() >= 2 && raw.front() == '[' && raw.back() == ']') {
      file.mSections.push_back({std::string(whole), Unescape(raw.substr(1, raw.size() - 2)), {}});
      continue;
    }
    Line line{std::string(whole), false, {}, {}};
    const std::size_t equals = raw.find('=');
    // A name=value line that comes before any section is kept as a foreign preamble line.
    if (!file.mSections.empty() && equals != std::string_view::npos) {
      line.isValue = true;
      line.name = Unescape(raw.substr(0, equals));
      line.value = Unescape(raw.substr(equals + 1));
    }
    (file.mSections.empty() ? file.mPreamble : file.mSections.back().lines).push_back(std::move(line));
  }
  return file;
}

std::string RegistryFile::Serialize() const {
  std::string out;
  if (mHasBom) out += kBom;
  // Every line gets "\n", so a last line without a newline gains one on rewrite. A kept CR stays
  // inside text.
  for (const Line& line : mPreamble) out += line.text + "\n";
  for (const Section& section : mSections) {
    out += section.header + "\n";
    for (const Line& line : section.lines) out += line.text + "\n";
  }
  return out;
}

std::optional<std::string> RegistryFile::Find(std::string_view keyPath, std::string_view name) const {
  std::optional<std::string> found;
  for (const Section& section : mSections) {
    if (!EqualsIgnoringCase(section.keyPath, keyPath)) continue;
    for (const Line& line : section.lines)
      if (line.isValue && EqualsIgnoringCase(line.name, name)) found = line.value;
  }
  return found;
}

void RegistryFile::Set(std::string_view keyPath, std::string_view name, std::string_view value) {
  Line* last = nullptr;
  Section* lastSection = nullptr;
  for (Section& section : mSections) {
    if (!EqualsIgnoringCase(section.keyPath, keyPath)) continue;
    lastSection = &section;
    for (Line& line : section.lines)
      if (line.isValue && EqualsIgnoringCase(line.name, name)) last = &line;
  }
  if (last != nullptr) {
    // The stored name keeps its own case, as Windows keeps the first spelling.
    last->value = std::string(value);
    // Rebuilding the text from the stored name drops any CR this line had.
    last->text = ValueLine(last->name, value);
    return;
  }
  if (lastSection == nullptr) {
    std::string header(1, '[');
    // The header escapes ']' so that Parse's closing-bracket test ends at the real end of the
    // line.
    header += Escape(keyPath, "]");
    header += ']';
    mSections.push_back({std::move(header), std::string(keyPath), {}});
    // The pointer is taken after push_back, so no earlier pointer into mSections can be left
    // dangling.
    lastSection = &mSections.back();
  }
  // After the section's last value, so foreign lines after it stay where they were.
  auto at = lastSection->lines.end();
  // For lines [comment, a=1, comment] the insert goes between a=1 and the second comment. With no
  // value lines it goes at the end.
  for (auto it = lastSection->lines.begin(); it != lastSection->lines.end(); ++it)
    if (it->isValue) at = it + 1;
  lastSection->lines.insert(at, Line{ValueLine(name, value), true, std::string(name), std::string(value)});
}

}  // namespace platform_posix
