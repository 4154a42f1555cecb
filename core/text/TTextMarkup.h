// Inline markup of laid-out text: HTML-like tags in angle brackets that change
// the font, colour, outline, style and alignment, break lines, mark links, the
// caret and tab stops. The layout calls ParseMarkup at every character
// position before it treats the character as text; a tag changes the markup
// state (one per laid-out text, reset at every layout) and reports what the
// layout must do. There is no tree: nesting is the font and alignment stacks,
// closing tags pop whatever was pushed last, and unknown tags are swallowed.
//
// Lexical rules of a tag (ReadMarkupTag): from "<" to ">"; blanks outside
// quotes vanish; names and values are lower-cased except from a "=" up to the
// next blank; code points of 128 and above are dropped outside that span; a
// tag ends at 128 normalised characters even without ">" (its tail is text);
// no ">" before the end of the text means no tag.
//
// Rules:
// - Every index is a character (code point) index into the text.
// - The stacks hold kMarkupStackDepth entries. Deeper pushes are counted but
//   not stored, so that their pops balance; meanwhile the current font and
//   alignment are the deepest stored entries. No access leaves the stacks.
// - Main thread only, like the layout.
#pragma once

#include "core/foundation/TColor.h"
#include "core/foundation/TString.h"
#include "core/text/TFont.h"

namespace VK50 {

inline constexpr int kMarkupStackDepth = 32;
inline constexpr int kMaxMarkupTagLength = 128;

// Alignment values of the stack; kAlignFromText means the text's own flags.
enum : int { kAlignFromText = -1, kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };

struct TMarkupState {
  TFont fontStack[kMarkupStackDepth];
  int fontDepth = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int alignStack[kMarkupStackDepth] = {kAlignFromText};
  int alignDepth = 0;
  TString linkId;
  TColor linkColour;
  float outlineSize = 0;
  TColor outlineColour;
  int track = 0;  // 1 wide tracking, 0 normal
  float defaultOutlineSize = 0;
  TColor defaultOutlineColour;

  // The state at the start of a layout: the text's own font as the base and
  // its outline as the current and default one.
  void Reset(const TFont& base, float textOutlineSize, const TColor& textOutlineColour);
  const TFont& CurrentFont() const;
  TFont& CurrentFont();
  int CurrentAlign() const;
  // Font tag: a copy of the current font one level deeper.
  void PushFont();
  void PopFont();
  void PushAlign(int align);
  void PopAlign();
};

// What one tag asks of the layout.
struct TMarkupResult {
  int length = 0;             // characters the tag occupies
  bool lineBreak = false;     // "br" and "/p": end the line after the tag
  int pad = 0;                // pixels added to the height of the line "br" ends
  bool cursor = false;        // a caret after the run the tag ends
  bool alignChanged = false;  // an alignment tag: end the line after the tag
  int tabPos = 0;             // when not 0, the pen moves this far from the line start
};

// False when no complete tag starts at index (the character is text);
// otherwise applies the tag to the state, fills the result and answers true.
bool ParseMarkup(int index, const TString& text, TMarkupState& state, TMarkupResult& result);

// The normalised tag starting at index; the index just after it, or 0.
int ReadMarkupTag(int index, const TString& text, TString& tag);
// The normalised tag starts with "<" + name (a prefix test).
bool MarkupTagIs(const TString& tag, const char* name);
// The value of the first occurrence of name anywhere in the tag, between the
// next pair of double quotes (single quotes when no double quote follows);
// false when there is no such quoted value.
bool ReadMarkupAttribute(const TString& tag, const char* name, TString& value);

// Attribute values: the leading decimal integer (0 when none); a colour from
// hexadecimal RRGGBB after an optional "#", or RRGGBBAA when withAlpha is set
// and the value is exactly eight characters long (alpha 1 otherwise).
int MarkupNumber(const TString& value);
TColor MarkupColour(const TString& value, bool withAlpha);

}  // namespace VK50
