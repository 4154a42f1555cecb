/*
 * Loads localised texts from spreadsheet-XML string files into a label-to-text map and formats
 * them with parameters. Load empties the map and calls ParseXml, which reads the file under a size
 * cap and hands its bytes to ParseBytes. ParseBytes inflates a "ZXML" file or takes plain text,
 * and AddRows splits it at each "<Row" and takes its first two cells through ReadDataCell and
 * DecodeXmlEntities. FormatString reads %...% directives as a literal percent, a parameter number
 * or another label, and masks valid results when the "stringtest" setting is on. That setting is
 * read lazily and cached until a new reader is installed.
 */
#include "core/text/TStringTable.h"

#include <zlib.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"
#include "core/foundation/XmlDocument.h"

namespace VK50 {

namespace {

// Four bytes of magic, then the compressed length and the text length, each four bytes.
constexpr std::size_t kZxmlHeaderBytes = 12;

TStringTableSettingReader sSettingReader = nullptr;
// Empty until the setting is first read; it then holds the answer for later calls.
std::optional<bool> sStringTest;

bool IsStringTestOn() {
  // The first call after start-up or after SetStringTableSettingReader asks the reader, and later
  // calls reuse the cached answer.
  if (!sStringTest) sStringTest = sSettingReader != nullptr && sSettingReader("stringtest");
  return *sStringTest;
}

std::uint32_t ReadLe32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  // Least significant byte first: the bytes 0x10 0x01 0x00 0x00 give 0x110 = 272.
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// The first occurrence of needle in [from, end), or null.
const char* FindIn(const char* from, const char* end, std::string_view needle) {
  // An empty range yields null, as if the needle were absent.
  if (from >= end) return nullptr;
  const std::string_view range(from, static_cast<std::size_t>(end - from));
  const std::size_t at = range.find(needle);
  return at == std::string_view::npos ? nullptr : from + at;
}

// The code point of a numeric reference "&#...;" or "&#x...;" starting at p
// (before end), and its length; nullopt when it is not one that maps to a
// character.
std::optional<std::uint32_t> ReadCharacterReference(const char* p, const char* end, std::size_t& length) {
  // p points at "&#", so the digits, or an 'x' and then hex digits, start two bytes further on.
  const char* q = p + 2;
  int base = 10;
  // Only a lower-case 'x' selects hex; in "&#X41;" the 'X' fails the decimal digit test, so the
  // text is kept as it stands.
  if (q < end && *q == 'x') {
    base = 16;
    ++q;
  }
  std::uint32_t value = 0;
  const char* digits = q;
  for (; q < end && *q != ';'; ++q) {
    int digit;
    if (*q >= '0' && *q <= '9') digit = *q - '0';
    else if (base == 16 && *q >= 'a' && *q <= 'f') digit = *q - 'a' + 10;
    else if (base == 16 && *q >= 'A' && *q <= 'F') digit = *q - 'A' + 10;
    else return std::nullopt;
    value = value * base + digit;
    // Checking after every digit stops the value early, before further digits could overflow 32
    // bits.
    if (value > 0x10FFFF) return std::nullopt;
  }
  // A reference needs at least one digit and a closing ';' before end.
  if (q == end || q == digits) return std::nullopt;
  // Zero and UTF-16 surrogate halves are not characters, so such references stay literal.
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  // The length runs through the ';': "&#65;" gives 5 and the code point 65.
  length = static_cast<std::size_t>(q + 1 - p);
  return value;
}

}  // namespace

void SetStringTableSettingReader(TStringTableSettingReader reader) {
  sSettingReader = reader;
  // The cache is dropped, so the next check asks the new reader.
  sStringTest.reset();
}

TString DecodeXmlEntities(const char* text, std::size_t length) {
  static constexpr struct {
    std::string_view name;
    char value;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  TString out;
  const char* end = text + length;
  const char* plain = text;
  // Plain stretches are copied in bulk. At each '&' the pending stretch is flushed, and a
  // recognised entity is replaced and skipped; an unrecognised '&' joins the next stretch. For
  // example, "a&lt;b&c" gives "a<b&c".
  for (const char* p = text; p < end; ++p) {
    if (*p != '&') continue;
    out.Append(plain, static_cast<int>(p - plain));
    // plain starts at the '&' itself, so a failed entity is copied unchanged later.
    plain = p;
    const std::string_view rest(p, static_cast<std::size_t>(end - p));
    std::size_t used = 0;
    // Both a second byte and a digit position are known to exist before the reference is read.
    if (rest.size() > 2 && p[1] == '#') {
      if (const auto codePoint = ReadCharacterReference(p, end, used)) out.AppendChar(*codePoint);
    } else {
      for (const auto& entity : kEntities) {
        // substr shortens near the end, so a cut-off "&am" at the end of the text matches nothing.
        if (rest.substr(0, entity.name.size()) == entity.name) {
          out.Append(&entity.value, 1);
          used = entity.name.size();
          break;
        }
      }
    }
    if (used == 0) continue;  // kept as it stands
    // The loop's ++p then lands on the first byte after the entity.
    p += used - 1;
    plain = p + 1;
  }
  // Copies whatever follows the last entity.
  out.Append(plain, static_cast<int>(end - plain));
  return out;
}

bool TStringTable::Load(const TString& name) {
  // ParseXml alone merges into the existing table; Load first forgets everything.
  mStrings.clear();
  return ParseXml(name);
}

bool TStringTable::ParseXml(const TString& name) {
  TFile file;
  if (!file.Open(name, 0)) return false;
  const int length = file.GetLength();
  // The cap leaves room for a ZXML header. A plain file up to 12 bytes over the text cap passes
  // here and is refused by ParseBytes.
  if (length < 0 || static_cast<std::size_t>(length) > kMaxXmlDocumentBytes + kZxmlHeaderBytes) {
    Log(VK50::FormatString("String file %s is larger than %d bytes; not read", name, static_cast<int>(kMaxXmlDocumentBytes)));
    return false;
  }
  std::vector<char> bytes(static_cast<std::size_t>(length));
  // A short read counts as failure; an empty file is not read and gives an empty table and true.
  if (length > 0 && file.Read(bytes.data(), static_cast<unsigned>(length)) != static_cast<unsigned>(length)) {
    Log(VK50::FormatString("String file %s could not be read", name));
    return false;
  }
  return ParseBytes(bytes.data(), bytes.size(), name);
}

bool TStringTable::ParseBytes(const char* data, std::size_t size, const TString& what) {
  if (size >= 4 && std::memcmp(data, "ZXML", 4) == 0) {
    // A file that starts with the magic but is shorter than the header is refused rather than read
    // as plain XML.
    if (size < kZxmlHeaderBytes) {
      Log(VK50::FormatString("String file %s: compressed header cut short", what));
      return false;
    }
    const std::uint32_t packed = ReadLe32(data + 4);
    const std::uint32_t unpacked = ReadLe32(data + 8);
    // size is at least 12 here, so the subtraction cannot wrap.
    if (packed > size - kZxmlHeaderBytes || unpacked > kMaxXmlDocumentBytes) {
      Log(VK50::FormatString("String file %s: compressed lengths %u and %u do not fit the file", what, packed, unpacked));
      return false;
    }
    std::vector<char> text(static_cast<std::size_t>(unpacked) + 1);
    uLongf produced = unpacked;
    const int status = uncompress(reinterpret_cast<Bytef*>(text.data()), &produced,
                                  reinterpret_cast<const Bytef*>(data + kZxmlHeaderBytes), packed);
    // The declared length must match exactly: a shorter stream leaves produced below unpacked, and
    // a longer one cannot fit the buffer.
    if (status != Z_OK || produced != unpacked) {
      Log(VK50::FormatString("String file %s does not decompress to its declared %u bytes", what, unpacked));
      return false;
    }
    // strnlen stops at the first NUL, so AddRows sees only NUL-free text, as it requires.
    AddRows(text.data(), strnlen(text.data(), unpacked));
    return true;
  }
  if (size > kMaxXmlDocumentBytes) {
    Log(VK50::FormatString("String file %s is larger than %d bytes; not read", what, static_cast<int>(kMaxXmlDocumentBytes)));
    return false;
  }
  AddRows(data, strnlen(data, size));
  return true;
}

void TStringTable::AddRows(const char* text, std::size_t length) {
  const char* end = text + length;
  const char* row = FindIn(text, end, "<Row");
  // A row spans from its "<Row" to the next "<Row" or the end of the text. A row without a first
  // cell is skipped, and a missing second cell stores an empty text. A repeated label takes the
  // later text.
  while (row != nullptr) {
    // Searching from after "<Row" keeps the same row from being found again.
    const char* next = FindIn(row + 4, end, "<Row");
    const char* rowEnd = next != nullptr ? next : end;
    TString label;
    if (const char* after = ReadDataCell(row, rowEnd, label)) {
      TString value;
      // The second search starts where the label's content ended, so it finds the next cell.
      ReadDataCell(after, rowEnd, value);
      mStrings[label] = value;
    }
    row = next;
  }
}

const char* TStringTable::ReadDataCell(const char* pos, const char* rowEnd, TString& text) {
  const char* data = FindIn(pos, rowEnd, "<Data");
  if (data == nullptr) return nullptr;
  const char* open = FindIn(data + 5, rowEnd, ">");
  if (open == nullptr) return nullptr;
  const char* close = FindIn(open + 1, rowEnd, "<");
  // An unclosed cell takes the rest of the row as its content.
  if (close == nullptr) close = rowEnd;
  text = DecodeXmlEntities(open + 1, static_cast<std::size_t>(close - open - 1));
  return close;
}

const TString* TStringTable::Find(const TString& label) const {
  const auto it = mStrings.find(label);
  return it == mStrings.end() ? nullptr : &it->second;
}

TString TStringTable::GetString(const TString& label, const TString& p1, const TString& p2, const TString& p3,
                                const TString& p4, const TString& p5) {
  const TString params[kMaxParameters] = {p1, p2, p3, p4, p5};
  // Parameters that were not passed are empty texts, so "%4%" with only two given substitutes
  // nothing and is still valid.
  return FormatString(label, params, kMaxParameters);
}

TString TStringTable::FormatString(const TString& label, const TString* params, int paramCount, bool* valid) {
  const TString* source = Find(label);
  if (source == nullptr) {
    // The placeholder is answered whether or not quiet is set; quiet only silences the log.
    if (!mQuiet) Log(VK50::FormatString(" ##### : Missing string for label '%s'", label));
    if (valid != nullptr) *valid = false;
    return TString("#####");
  }
  const std::string_view text(source->Data(), static_cast<std::size_t>(source->ByteLength()));
  std::string result;
  bool ok = true;

  const auto appendLabel = [&](std::string_view name) {
    // The other label's stored text is inserted as it stands, and its own directives are not
    // expanded; a missing label appends nothing and marks the result invalid.
    const TString* found = Find(TString(name.data(), static_cast<int>(name.size())));
    if (found == nullptr) ok = false;
    else result.append(found->Data(), static_cast<std::size_t>(found->ByteLength()));
  };
  const auto applyToken = [&](std::string_view token) {
    // "%%" gives an empty token, which stands for one literal percent sign.
    if (token.empty()) {
      result += '%';
      return;
    }
    if (token.find_first_not_of("0123456789") != std::string_view::npos) {
      appendLabel(token);
      return;
    }
    // Digits only: a parameter number. Long numbers are out of range anyway.
    const std::string_view digits = token.substr(0, std::min<std::size_t>(token.size(), 6));
    int number = 0;
    for (char c : digits) number = number * 10 + (c - '0');
    // "%0%" and numbers above paramCount are invalid; "%2%" takes params[1].
    if (token.size() > digits.size() || number < 1 || number > paramCount) {
      ok = false;
      return;
    }
    const TString& param = params[number - 1];
    const std::string_view value(param.Data(), static_cast<std::size_t>(param.ByteLength()));
    // A parameter value is used literally unless it starts with '%'. "%%" gives one '%', "%name%"
    // gives that label's text, and any other value starting with '%' (such as "%" or "%ab") marks
    // the result invalid.
    if (value.empty() || value.front() != '%') result.append(value);
    else if (value == "%%") result += '%';
    else if (value.size() > 2 && value.back() == '%') appendLabel(value.substr(1, value.size() - 2));
    else ok = false;
  };

  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      result += text[i++];
      continue;
    }
    // A directive ends at the next '%': "%1%%2%" reads the tokens "1" and "2".
    const std::size_t close = text.find('%', i + 1);
    if (close == std::string_view::npos) {
      Log(VK50::FormatString("Non-matched percent (%%) escape found in string %s, '%s'", label, *source));
      applyToken(text.substr(i + 1));
      ++i;
      continue;
    }
    applyToken(text.substr(i + 1, close - i - 1));
    i = close + 1;
  }

  // Masking works per UTF-8 character: continuation bytes (10xxxxxx) are dropped, so "héllo wörld"
  // becomes "xxxxx xxxxx".
  if (ok && IsStringTestOn()) {
    std::string masked;
    for (const char c : result) {
      if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;  // rest of a character
      masked += c == ' ' ? ' ' : 'x';
    }
    result.swap(masked);
  }
  // A failed directive is left out of the text, and the rest is still returned.
  if (valid != nullptr) *valid = ok;
  return TString(result.data(), static_cast<int>(result.size()));
}

}  // namespace VK50
