// The one entry through which the engine reads an XML document (the settings
// file, string tables, animations, fonts' companions, 3D scenes). It checks
// the bytes before TinyXML sees them, because TinyXML trusts its input:
// - at most kMaxXmlDocumentBytes bytes (or the caller's own cap);
// - well-formed UTF-8 without NUL bytes, after an optional UTF-8 byte order
//   mark (TinyXML reads past the end of a cut-short sequence, and a sequence
//   that swallows a '<' would hide markup from the nesting check);
// - elements nested at most kMaxXmlNesting deep, found by a flat scan that
//   reads the markup the way TinyXML does (TinyXML's parser recurses once per
//   level and runs out of stack on deep documents);
// - then TinyXML's own parse (always as UTF-8, line ends normalised to "\n"
//   as its file loader does), a root element, and the root's name when the
//   caller names one.
//
// Rules:
// - A document that fails any check gives one log line naming `what` and a
//   null pointer; nothing else changes. Never put secrets in `what`; the
//   document's text is never logged.
// - Any thread; TinyXML keeps no state between documents other than its
//   white-space setting, which the engine never changes.
#pragma once

#include <cstddef>
#include <memory>

#include <tinyxml.h>

#include "core/foundation/TString.h"

namespace VK50 {

inline constexpr std::size_t kMaxXmlDocumentBytes = 16 * 1024 * 1024;
inline constexpr int kMaxXmlNesting = 256;

// Parses the size bytes at data. what names the document in the log line
// (its file name); requiredRoot, when given, is the only root element name
// accepted (compared exactly); null accepts any root. noRoot, when given, is
// set when the document was refused only for having no root element, so a
// caller can add its own line for that case. maxBytes raises the size cap
// for readers of large documents (3D scenes).
std::unique_ptr<TiXmlDocument> ParseXmlDocument(const char* data, std::size_t size, const TString& what,
                                                const char* requiredRoot = nullptr, bool* noRoot = nullptr,
                                                std::size_t maxBytes = kMaxXmlDocumentBytes);

// The most elements TinyXML holds open at once (start tag read, end tag not
// yet) while parsing the size bytes at text as UTF-8 (well-formed, no NUL),
// or a value above limit as soon as the scan passes limit. TinyXML's parser
// recurses at most one level deeper (a leaf element); the count is above
// TinyXML's only for text that TinyXML refuses part way.
int XmlNestingDepth(const char* text, std::size_t size, int limit);

}  // namespace VK50
