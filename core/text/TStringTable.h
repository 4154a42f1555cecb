// TStringTable: every localised text of the system under a label, handed out
// with parameter substitution. Its files are spreadsheet XML exports (the
// first two "<Data" cells of each "<Row" are the label and the text), plain
// or compressed behind a "ZXML" header (magic, compressed length, text
// length, both unsigned 32-bit little-endian, then a zlib stream).
//
// Rules:
// - String files are outside input (they also come from the user folder): a
//   file above kMaxXmlDocumentBytes of text, a "ZXML" header whose lengths do
//   not fit the file or the cap, or a stream that does not decompress to
//   exactly the declared length is refused whole: one log line, nothing added,
//   false, as for a file that does not open (which logs nothing).
// - Formatting always answers a text: "#####" for a missing label (logged
//   unless quiet is set).
// - The setting "stringtest" masks every valid result with "x" (blanks kept);
//   it is read once per process through the reader the application installs.
// - Main thread only.
#pragma once

#include <cstddef>
#include <map>

#include "core/foundation/TString.h"

namespace VK50 {

class TStringTable {
 public:
  static constexpr int kMaxParameters = 5;

  // Empties the table, then ParseXml.
  bool Load(const TString& name);
  // Adds the rows of one file; an existing label takes the new text.
  bool ParseXml(const TString& name);
  // The same for the bytes of a file already read; what names it in the log.
  bool ParseBytes(const char* data, std::size_t size, const TString& what);

  // The formatted text of the label with up to five parameters ("%1%".."%5%").
  TString GetString(const TString& label, const TString& p1 = TString(), const TString& p2 = TString(),
                    const TString& p3 = TString(), const TString& p4 = TString(),
                    const TString& p5 = TString());
  // Lookup and substitution behind GetString; valid, when given, tells
  // whether every directive could be filled.
  TString FormatString(const TString& label, const TString* params, int paramCount, bool* valid = nullptr);

  // Reads the cell whose "<Data" is the first at or after pos and before
  // rowEnd: its content runs from the first ">" after "<Data" to the next "<"
  // (or the row's end), entity-decoded. Answers the position after the
  // content, or null when the row has no such cell. Nothing at or after rowEnd
  // is read.
  static const char* ReadDataCell(const char* pos, const char* rowEnd, TString& text);

  void SetQuiet(bool quiet) { mQuiet = quiet; }
  bool IsQuiet() const { return mQuiet; }
  int Count() const { return static_cast<int>(mStrings.size()); }
  void Clear() { mStrings.clear(); }
  // The label's text as stored, or null.
  const TString* Find(const TString& label) const;

 private:
  // Rows of a NUL-free text of the given length.
  void AddRows(const char* text, std::size_t length);

  std::map<TString, TString> mStrings;
  bool mQuiet = false;
};

// Where the table reads the setting "stringtest". The application installs
// the settings map's GetSettingBool; without a reader the setting is off.
// Installing a reader forgets the value read so far.
using TStringTableSettingReader = bool (*)(const TString& key);
void SetStringTableSettingReader(TStringTableSettingReader reader);

// Replaces XML character references and the five predefined entities the way
// TinyXML does; anything else, also an unknown or broken reference, is kept.
TString DecodeXmlEntities(const char* text, std::size_t length);

}  // namespace VK50
