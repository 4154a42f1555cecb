/*
 * Reads the guide XML file in full on every request, parses it, and turns it into Lua data for the
 * guide's screens. ReadGuideFile loads the bytes, Parse builds a document, and the walking helpers
 * pick elements by position. The builders then either emit Lua source text, which GuideApi runs in
 * the GUI script, or fill a caller's table directly on the Lua stack. Picture positions are pasted
 * into generated code as they stand, so IsGuidePositionLiteral and its small scanner admit only
 * numbers or tables of numbers. Nothing is cached between calls, so each count or page costs a
 * full read and parse.
 */
#include "game/session/StrategyGuide.h"

#include <cctype>
#include <memory>
#include <string>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"
#include "core/foundation/XmlDocument.h"
#include "core/gui/TWindowManager.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/LuaStack.h"
#include "core/script/TScript.h"
#include "game/base/GameLuaText.h"
#include "game/session/TGame.h"

using VK50::TString;

namespace {

// The name every GuideApi function reads, also passed to the parser as the document's name.
constexpr const char* kGuideFile = "guide.xml";

// The whole file, or false when it cannot be read or is too large.
bool ReadGuideFile(const TString& name, std::string& bytes) {
  VK50::TFile file;
  if (!file.Open(name, 0)) return false;
  const int length = file.GetLength();
  // A negative length is refused along with one above kMaxGuideBytes, before any buffer is sized
  // from it.
  if (length < 0 || static_cast<std::size_t>(length) > kMaxGuideBytes) {
    VK50::Log(VK50::FormatString("ERROR: strategy guide %s is too large", name));
    return false;
  }
  bytes.resize(static_cast<std::size_t>(length));
  // An empty file succeeds with no read and empty bytes; Parse then turns size 0 into a null
  // document, so every builder reports failure for it. Otherwise a short read counts as failure.
  return length == 0 || file.Read(bytes.data(), static_cast<unsigned>(length)) == static_cast<unsigned>(length);
}

std::unique_ptr<TiXmlDocument> Parse(const char* data, std::size_t size) {
  // Null data or zero size gives null without calling the parser; parsing is bounded by the same
  // byte limit as reading.
  if (data == nullptr || size == 0) return nullptr;
  return VK50::ParseXmlDocument(data, size, kGuideFile, "xml", nullptr, kMaxGuideBytes);
}

const TiXmlElement* Child(const TiXmlNode* parent, const char* name) {
  // Accepts a null parent, so lookups chain as Child(Child(doc, "xml"), "toc") and any missing
  // level simply yields null.
  return parent != nullptr ? parent->FirstChildElement(name) : nullptr;
}

// The text of the element's first child node; empty without one.
TString TextOf(const TiXmlElement* element) {
  const TiXmlNode* node = element != nullptr ? element->FirstChild() : nullptr;
  return node != nullptr && node->Value() != nullptr ? TString(node->Value()) : TString();
}

// Every element from the first of the name through its following siblings,
// whatever their names.
template <typename Visit>
void WalkFrom(const TiXmlNode* parent, const char* name, Visit visit) {
  for (const TiXmlElement* e = Child(parent, name); e != nullptr; e = e->NextSiblingElement()) visit(e);
}

// The element at index (from 0) of such a walk, or null.
const TiXmlElement* NthFrom(const TiXmlNode* parent, const char* name, int index) {
  // A negative index yields null rather than the first element.
  if (index < 0) return nullptr;
  const TiXmlElement* e = Child(parent, name);
  // Example: index 2 steps twice from the first match; running out of siblings returns null, which
  // callers treat as past the end.
  for (int i = 0; e != nullptr && i < index; ++i) e = e->NextSiblingElement();
  return e;
}

TString Attribute(const TiXmlElement* element, const char* name) {
  // The element must not be null; callers only pass elements taken from a walk.
  const char* value = element->Attribute(name);
  return value != nullptr ? TString(value) : TString();
}

// Wraps escaped text in double quotes so file text lands in generated Lua as a string literal.
TString Quoted(const TString& text) { return TString("\"") + EscapeLuaString(text) + TString("\""); }

const TiXmlElement* FindChapter(const TiXmlDocument& document, int chapter) {
  // The chapter index counts from 0 among the children of <guide>, starting at the first
  // <chapter>.
  return NthFrom(Child(Child(&document, "xml"), "guide"), "chapter", chapter);
}

// Lua number literal: digits with an optional fraction and exponent, an
// optional leading minus. Advances i past it.
bool ReadNumber(const std::string& s, std::size_t& i) {
  // Examples: "-12", "3.5", ".5", "1." and "2e-3" pass; "-", "." and "1e" fail, the last because
  // an exponent marker needs digits after it.
  if (i < s.size() && s[i] == '-') ++i;
  std::size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  // Digits before and after the point are counted together, so a lone point or minus has none.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return true;
}

void SkipSpace(const std::string& s, std::size_t& i) {
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
}

bool IsLuaKeyword(const std::string& word) {
  static const char* const kKeywords[] = {"and",  "break", "do",  "else", "elseif", "end",   "false",
                                          "for",  "function", "if", "in", "local",  "nil",   "not",
                                          "or",   "repeat", "return", "then", "true", "until", "while"};
  for (const char* keyword : kKeywords)
    if (word == keyword) return true;
  return false;
}

// "name =" before a field, when there is one; a reserved word is no name.
bool SkipFieldName(const std::string& s, std::size_t& i) {
  // Anything that does not start like an identifier is a positional field: nothing is consumed and
  // true is returned, leaving the number to ReadNumber.
  if (i >= s.size() || !(std::isalpha(static_cast<unsigned char>(s[i])) || s[i] == '_')) return true;
  const std::size_t start = i;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
  // Example: "x = 10" leaves i at the 10; "nil", or a name with no "=" after it, returns false and
  // rejects the whole position.
  if (IsLuaKeyword(s.substr(start, i - start))) return false;
  SkipSpace(s, i);
  if (i >= s.size() || s[i] != '=') return false;
  ++i;
  SkipSpace(s, i);
  return true;
}

}  // namespace

bool IsGuidePositionLiteral(const TString& text) {
  const std::string s = text.Data();
  std::size_t i = 0;
  SkipSpace(s, i);
  // Example: "{ x = 10; y = -2.5, }" passes, as do "{}" and a bare "7"; "{ 10 20 }" fails at the
  // missing separator.
  if (i < s.size() && s[i] == '{') {
    ++i;
    for (;;) {
      SkipSpace(s, i);
      if (i < s.size() && s[i] == '}') {
        ++i;
        break;
      }
      if (!SkipFieldName(s, i) || !ReadNumber(s, i)) return false;
      SkipSpace(s, i);
      // A separator may be followed directly by "}", so a trailing comma or semicolon is accepted.
      if (i < s.size() && (s[i] == ',' || s[i] == ';')) {
        ++i;
      } else if (i >= s.size() || s[i] != '}') {
        return false;
      }
    }
  } else if (!ReadNumber(s, i)) {
    return false;
  }
  SkipSpace(s, i);
  // Anything after the literal, even a second number, rejects the whole text.
  return i == s.size();
}

int CountGuideChapters(const char* data, std::size_t size) {
  std::unique_ptr<TiXmlDocument> document = Parse(data, size);
  if (document == nullptr) return 0;
  int count = 0;
  // Chapters are counted from the contents list's <li> entries, not from the <chapter> elements
  // under <guide>.
  WalkFrom(Child(Child(Child(document.get(), "xml"), "toc"), "ul"), "li", [&](const TiXmlElement*) { ++count; });
  return count;
}

int CountGuidePages(const char* data, std::size_t size, int chapter) {
  std::unique_ptr<TiXmlDocument> document = Parse(data, size);
  if (document == nullptr) return 0;
  int count = 0;
  // A chapter index past the end gives a null chapter and so a count of 0; the walk counts every
  // sibling from the first <page> on.
  WalkFrom(FindChapter(*document, chapter), "page", [&](const TiXmlElement*) { ++count; });
  return count;
}

bool BuildGuideContents(const char* data, std::size_t size, const TString& name, TString& lua, TString& title) {
  std::unique_ptr<TiXmlDocument> document = Parse(data, size);
  const TiXmlElement* toc = document != nullptr ? Child(Child(document.get(), "xml"), "toc") : nullptr;
  const TiXmlElement* list = Child(toc, "ul");
  if (list == nullptr) return false;
  // Example output for two entries: Contents = {"One", "Two", }; the trailing comma is valid Lua.
  // The table name goes in unquoted as the assignment target.
  std::string text = std::string(name.Data()) + " = {";
  WalkFrom(list, "li", [&](const TiXmlElement* e) { text += std::string(Quoted(TextOf(e)).Data()) + ", "; });
  text += "}";
  lua = TString(text.c_str());
  // The title is empty when <toc> has no <h2>; the result is still true.
  title = TextOf(Child(toc, "h2"));
  return true;
}

bool BuildGuidePage(const char* data, std::size_t size, const TString& textTable, const TString& imageTable,
                    int chapter, int page, TString& lua, TString& title) {
  std::unique_ptr<TiXmlDocument> document = Parse(data, size);
  const TiXmlElement* chapterElement = document != nullptr ? FindChapter(*document, chapter) : nullptr;
  const TiXmlElement* pageElement = NthFrom(chapterElement, "page", page);
  if (pageElement == nullptr) return false;
  // Produces two assignments in one chunk, e.g. T = {"line", } I = {{ src = "a.png", pos = { 10,
  // 20 }},} .
  std::string text = std::string(textTable.Data()) + " = {";
  WalkFrom(Child(pageElement, "ul"), "li",
           [&](const TiXmlElement* e) { text += std::string(Quoted(TextOf(e)).Data()) + ", "; });
  text += "} " + std::string(imageTable.Data()) + " = {";
  // This walk covers every element from the first <img> on, so the page's <ul> is visited too; it
  // has no src and is dropped by the check below.
  WalkFrom(pageElement, "img", [&](const TiXmlElement* e) {
    const TString src = Attribute(e, "src");
    const TString position = Attribute(e, "position");
    if (!src.HasText() || !position.HasText()) return;
    // The position becomes Lua code: only plain numbers may pass.
    if (!IsGuidePositionLiteral(position)) {
      VK50::Log(VK50::FormatString("ERROR: strategy guide: picture %s has a position that is not a number or a "
                                   "table of numbers; it is left out",
                                   src));
      return;
    }
    text += "{ src = " + std::string(Quoted(src).Data()) + ", pos = " + position.Data() + "},";
  });
  text += "} ";
  lua = TString(text.c_str());
  // The title comes from the chapter's <h2>, not from the page.
  title = TextOf(Child(chapterElement, "h2"));
  return true;
}

bool FillGuideTable(lua_State* state, int index, const char* data, std::size_t size) {
  // Made absolute first, because every push below would shift a relative index.
  index = VK50::LuaAbsIndex(state, index);
  std::unique_ptr<TiXmlDocument> document = Parse(data, size);
  const TiXmlElement* root = document != nullptr ? Child(document.get(), "xml") : nullptr;
  const TiXmlElement* toc = Child(root, "toc");
  // Without <toc>, nothing is written to the target.
  if (toc == nullptr) return false;
  // Each call pushes a string and stores it in the table just under it, leaving that table on top.
  const auto setText = [state](const char* key, const TString& value) {
    lua_pushstring(state, value.Data());
    VK50::LuaRawSetField(state, -2, key);
  };

  // Builds target.toc = { title = ..., chapters = { "name", ... } } with arrays counted from 1.
  lua_newtable(state);
  setText("title", TextOf(Child(toc, "h2")));
  lua_newtable(state);
  int n = 0;
  WalkFrom(Child(toc, "ul"), "li", [&](const TiXmlElement* e) {
    lua_pushstring(state, TextOf(e).Data());
    lua_rawseti(state, -2, ++n);
  });
  VK50::LuaRawSetField(state, -2, "chapters");
  // The target's own metamethods are not run: only raw fields are set.
  lua_pushstring(state, "toc");
  // The key is slid under the finished table, so lua_rawset at the absolute index pops both.
  lua_insert(state, -2);
  lua_rawset(state, index);

  const TiXmlElement* guide = Child(root, "guide");
  // When <guide> is missing the result is false, but target.toc has already been set.
  if (guide == nullptr) return false;
  // Builds target.chapters[k] = { title, pages = { { images = { { name, position }, ... }, text },
  // ... } }. Each inner table is stored into the one below it as soon as it is complete, so after
  // each chapter the stack is back at the chapters table.
  lua_newtable(state);
  int k = 0;
  WalkFrom(guide, "chapter", [&](const TiXmlElement* chapter) {
    lua_newtable(state);
    setText("title", TextOf(Child(chapter, "h2")));
    lua_newtable(state);
    int j = 0;
    WalkFrom(chapter, "page", [&](const TiXmlElement* page) {
      lua_newtable(state);
      lua_newtable(state);
      int i = 0;
      // Only <img> siblings are visited here, and positions are stored as plain strings without
      // the literal check, because nothing is run.
      for (const TiXmlElement* img = Child(page, "img"); img != nullptr; img = img->NextSiblingElement("img")) {
        lua_newtable(state);
        setText("name", Attribute(img, "src"));
        setText("position", Attribute(img, "position"));
        lua_rawseti(state, -2, ++i);
      }
      VK50::LuaRawSetField(state, -2, "images");
      std::string text;
      // Every <li> line ends with a newline, so a page with two items gives "a\nb\n" and one
      // without a list gives "".
      WalkFrom(Child(page, "ul"), "li", [&](const TiXmlElement* li) { text += std::string(TextOf(li).Data()) + "\n"; });
      lua_pushlstring(state, text.data(), text.size());
      VK50::LuaRawSetField(state, -2, "text");
      lua_rawseti(state, -2, ++j);
    });
    VK50::LuaRawSetField(state, -2, "pages");
    lua_rawseti(state, -2, ++k);
  });
  lua_pushstring(state, "chapters");
  lua_insert(state, -2);
  lua_rawset(state, index);
  return true;
}

int LoadGuideIntoTable(lua_State* state) {
  bool filled = false;
  // Argument 2 must be a table and argument 1 a non-empty name; lua_isstring also accepts a
  // number, which is then read as its text.
  if (lua_istable(state, 2)) {
    const TString name = lua_isstring(state, 1) ? TString(lua_tostring(state, 1)) : TString();
    std::string bytes;
    if (name.HasText() && ReadGuideFile(name, bytes)) filled = FillGuideTable(state, 2, bytes.data(), bytes.size());
  }
  // Always exactly one boolean result; false covers an unreadable file as well as a document
  // without <toc> or <guide>.
  lua_pushboolean(state, filled ? 1 : 0);
  return 1;
}

namespace GuideApi {

namespace {

void RunInGuiScript(const TString& text) {
  // With no GUI script, the chunk is dropped without a message.
  if (VK50::TScript* script = VK50::GetGuiScript()) VK50::DoLuaString(script, text.Data());
}

}  // namespace

int GetChaptersCount() {
  std::string bytes;
  // An unreadable file reads as zero chapters.
  return ReadGuideFile(kGuideFile, bytes) ? CountGuideChapters(bytes.data(), bytes.size()) : 0;
}

int GetChapterPagesCount(int chapter) {
  std::string bytes;
  return ReadGuideFile(kGuideFile, bytes) ? CountGuidePages(bytes.data(), bytes.size(), chapter) : 0;
}

TString LoadGuideContentsIntoTable(TString name) {
  std::string bytes;
  TString lua;
  TString title;
  if (!ReadGuideFile(kGuideFile, bytes) || !BuildGuideContents(bytes.data(), bytes.size(), name, lua, title)) {
    return TString();
  }
  // The title is returned even when there is no GUI script to run the assignments.
  RunInGuiScript(lua);
  return title;
}

TString LoadChapterPageIntoTables(TString textTable, TString imageTable, int chapter, int page) {
  std::string bytes;
  TString lua;
  TString title;
  // Chapter and page count from 0; either one past the end gives an empty title and runs nothing.
  if (!ReadGuideFile(kGuideFile, bytes) ||
      !BuildGuidePage(bytes.data(), bytes.size(), textTable, imageTable, chapter, page, lua, title)) {
    return TString();
  }
  RunInGuiScript(lua);
  return title;
}

void ForceLockMouseClick() {
  RunInGuiScript("isEnlargeLocked = true");
  // While the lock is forced, LockMouseClick and UnlockMouseClick leave the count unchanged.
  if (TGame* game = TGame::Get()) game->SetClickLockForced(true);
}

void ForceUnlockMouseClick() {
  RunInGuiScript("isEnlargeLocked = false");
  if (TGame* game = TGame::Get()) {
    // Clearing the force first lets UnlockMouseClick take one count away; the count never drops
    // below zero.
    game->SetClickLockForced(false);
    game->UnlockMouseClick();
  }
}

}  // namespace GuideApi
