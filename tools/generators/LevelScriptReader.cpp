// THintTableGenerator::GetScenesMap: a level's scenes read from its scripts'
// text.
#include <cstdint>
#include <initializer_list>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "tools/generators/LevelScriptText.h"
#include "tools/generators/THintTableGenerator.h"

using VK50::TString;

namespace {

const std::vector<TDelimiterPair> kBraceBody = {{"{", "{"}, {"{", "}"}};
const std::vector<TDelimiterPair> kFirstFolder = {{"\"", "/"}, {"'", "/"}, {"[[", "/"}};
const std::vector<TDelimiterPair> kStateValue = {{"=", ","}, {"=", "\n"}};

int SkipWhile(const TString& text, int position, bool (*skip)(std::uint32_t)) {
  const int length = text.Length();
  while (position < length && skip(text.GetChar(position))) ++position;
  return position;
}

bool IsSpaceOrPunctButEquals(std::uint32_t c) { return c != '=' && IsSpaceOrPunct(c); }

struct TChainStep {
  const char* word;
  // What may stand between this word and the next.
  bool (*skip)(std::uint32_t);
};

// The position of the last word of the first chain at or after from: the
// first word anywhere, each later one standing right after the one before
// and the characters its step skips. A chain that breaks is searched again
// from where it broke. -1 when there is none.
int FindWordChain(const TString& text, int from, std::initializer_list<TChainStep> steps) {
  const TChainStep* last = steps.end() - 1;
  for (;;) {
    int at = text.Find(steps.begin()->word, 0, from);
    if (at < 0) return -1;
    for (const TChainStep* step = steps.begin();; ++step) {
      if (step != steps.begin() && !StandsAt(text, step->word, at)) break;
      if (step == last) return at;
      at = SkipWhile(text, at + TString(step->word).Length(), step->skip);
      from = at;
    }
  }
}

// The edition's "if runCE == true" (or "false") in the start script: the
// position of the "true" or "false", or -1.
int FindEditionBlock(const TString& text, bool isCE) {
  return FindWordChain(text, 0, {{"if", &IsSpaceOrPunct},
                                 {"runCE", &IsSpaceOrPunctButEquals},
                                 {"==", &IsSpaceOrPunct},
                                 {isCE ? "true" : "false", nullptr}});
}

// The position of the "t" of the first "return Group(t" at or after from,
// or -1.
int FindReturnGroup(const TString& text, int from) {
  return FindWordChain(text, from, {{"return", &IsSpaceOrPunct}, {"Group", &IsSpaceOrPunct}, {"t", nullptr}});
}

// The table after a word: the text after the next "{" up to the next brace.
TString TableBody(const TString& text, int word, TSearchMemo& memo) {
  return FindDelimited(text, word + 1, -1, kBraceBody, &memo);
}

void ReadGameItems(const TString& text, SceneInfo& scene) {
  TSearchMemo memo;
  for (int found = text.Find("GameItem"); found >= 0; found = text.Find("GameItem", 0, found + 1)) {
    if (!IsWordStart(text, found)) continue;
    const TString body = TableBody(text, found, memo);
    const int nameAt = body.Find("name");
    if (nameAt < 0) continue;
    const TString name = ExtractLuaString(body, nameAt, -1);
    if (!name.HasText()) continue;
    SceneItemInfo item;
    const int stateAt = body.Find("state");
    if (stateAt >= 0) item.state = FindDelimited(body, stateAt, -1, kStateValue);
    item.hasHudImage = Contains(body, "hudimage");
    scene.items[name] = item;
  }
}

void ReadEnlarges(const TString& text, SceneInfo& scene) {
  const int length = text.Length();
  TSearchMemo bodies, strings;
  for (int found = text.Find("Enlarge"); found >= 0; found = text.Find("Enlarge", 0, found + 1)) {
    TString name;
    if (IsWordStart(text, found)) {
      const int after = found + 7;
      if (after < length && !IsWordBreak(text.GetChar(after))) continue;
      const TString body = TableBody(text, found, bodies);
      const int nameAt = body.Find("name");
      if (nameAt < 0) continue;
      name = ExtractLuaString(body, nameAt, -1);
    } else if (found >= 7 && StandsAt(text, "Create_", found - 7)) {
      name = ExtractLuaString(text, found + 1, -1, &strings);
    }
    if (name.HasText()) scene.enlarges.push_back(name);
  }
}

}  // namespace

bool THintTableGenerator::GetScenesMap(const LevelRequest& request, ScenesMap& scenes) {
  return ReadScenesMap(request, &ReadTextFile, scenes);
}

bool THintTableGenerator::ReadScenesMap(const LevelRequest& request, const TReadText& read, ScenesMap& scenes) {
  const TString& folder = request.folder;

  const TString start = StripLuaComments(read(folder + "start.lua", false));
  const int block = FindEditionBlock(start, request.isCE);
  if (block < 0) {
    VK50::Log(TString("[GetScenesMap] ") + folder + "start.lua has no 'if\\s*runCE\\s*==\\s*" +
              (request.isCE ? "true" : "false") + "' string!");
    return false;
  }
  std::vector<TString> folders;
  const int blockEnd = start.Find("end", 0, block);
  if (blockEnd < 0) {
    VK50::Log(TString("[GetScenesMap]") + folder + "start.lua has no 'end' block after 'if\\s*runCE\\s*==' string!");
  } else {
    TSearchMemo memo;
    for (int found = start.Find("execute", 0, block); found >= 0 && found < blockEnd;
         found = start.Find("execute", 0, found + 1)) {
      const TString first = FindDelimited(start, found, blockEnd, kFirstFolder, &memo);
      if (first.HasText()) folders.push_back(first);
    }
  }

  const TString items = StripLuaComments(read(folder + "items.lua", false));
  int key = items.Find(TString("AddGameItems") + (request.isCE ? "CE" : "SE"));
  // Without the edition's function the search starts at the last character,
  // so it fails as a missing "return Group(t" does.
  if (key < 0) key = items.Length() > 0 ? items.Length() - 1 : 0;
  const int groupEnd = FindReturnGroup(items, key);
  if (groupEnd < 0) {
    VK50::Log(TString("[GetScenesMap]") + folder + "items.lua has no 'return\\s*Group\\(\\s*t' string!");
    return false;
  }
  TSearchMemo memo;
  for (int found = items.Find("Create_GameScene", 0, key); found >= 0 && found < groupEnd;
       found = items.Find("Create_GameScene", 0, found + 1)) {
    const TString name = ExtractLuaString(items, found, groupEnd, &memo);
    if (name.HasText()) scenes[name] = SceneInfo();
  }

  for (const TString& sceneFolder : folders) {
    auto entry = scenes.find(sceneFolder);
    if (entry == scenes.end()) {
      SceneInfo info;
      info.kind = ContainsIgnoringCase(sceneFolder, "ispy") ? SceneInfo::kHiddenObject : SceneInfo::kFolder;
      entry = scenes.emplace(sceneFolder, info).first;
    }
    for (const char* file : {"items.lua", "triggers.lua"}) {
      const TString text = StripLuaComments(read(folder + sceneFolder + "/" + file, true));
      ReadGameItems(text, entry->second);
      ReadEnlarges(text, entry->second);
    }
  }
  return true;
}

bool IsHintableState(const TString& state) { return Contains(state, "itAvailable") && !Contains(state, "itTrigger"); }
