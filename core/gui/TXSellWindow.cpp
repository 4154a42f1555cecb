/*
 * Builds the cross-sell page and binds it to the GUI script through one file-level page pointer
 * that both Lua functions read. The constructor sets that pointer and registers the two globals.
 * Init reads the config file name and the autoexpand flag. A script call to SetupXSell then reads
 * the XML, fills up to kMaxGames entry texts, stores their links and re-centres the decorations. A
 * later LaunchGameLink call opens one stored link, or the site link for 0, through the window
 * manager.
 */
#include "core/gui/TXSellWindow.h"

#include <cmath>
#include <string>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TruncateToInt32.h"
#include "core/foundation/XmlDocument.h"
#include "core/gui/TText.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowStyle.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/TLuaObjectWrapper.h"
#include "core/script/TScriptPlatform.h"

namespace VK50 {

namespace {

// The page's texts are text windows; another kind of window keeps its look.
void SetTextOf(TWindow* window, const TString& text) {
  if (TText* shown = CastToText(window)) shown->SetText(text);
}

// The page the Lua functions act on: the one made last while it lives.
TXSellWindow* sBoundPage = nullptr;

int LuaSetupXSell(lua_State*) {
  if (sBoundPage != nullptr) sBoundPage->SetupXSell();
  return 0;
}

int LuaLaunchGameLink(lua_State* state) {
  const double number = LuaNumberAt(state, 1);
  // Anything outside the page's entries (NaN included) opens nothing.
  if (sBoundPage != nullptr && number > -1.0 && number < TXSellWindow::kMaxGames + 1.0)
    sBoundPage->LaunchGameLink(TruncateToInt32(number));
  return 0;
}

TString Attribute(const TiXmlElement* element, const char* name) {
  const char* value = element->Attribute(name);
  return value != nullptr ? TString(value) : TString();
}

// The whole file as text, or false when it does not open or is too large
// for an XML document.
bool ReadConfig(const TString& name, std::string& bytes) {
  TFile file;
  if (!file.OpenOutside(name, 0)) return false;
  const int length = file.GetLength();
  // A negative length is refused along with an oversized one, so the cast below never sees a
  // negative value.
  if (length < 0 || static_cast<std::size_t>(length) > kMaxXmlDocumentBytes) {
    Log(FormatString("TXSellWindow: %s is too large", name));
    return false;
  }
  bytes.assign(static_cast<std::size_t>(length), '\0');
  // An empty file skips Read. The buffer is cut to the bytes actually read, so a short read leaves
  // no trailing zero bytes for the parser.
  const unsigned read = length > 0 ? file.Read(bytes.data(), static_cast<unsigned>(length)) : 0;
  bytes.resize(read);
  return true;
}

}  // namespace

TWindow* XSellWindow() { return new TXSellWindow; }

TXSellWindow::TXSellWindow() {
  // The newest page takes the binding, so an older page that is still alive no longer receives
  // script calls.
  sBoundPage = this;
  TWindowScript* script = GetGuiScript();
  // Without a GUI script the page is still bound, but no Lua function can reach it.
  if (script == nullptr) return;
  lua_State* state = script->GetState();
  lua_pushcfunction(state, &LuaSetupXSell);
  LuaRawSetGlobal(state, "SetupXSell");
  lua_pushcfunction(state, &LuaLaunchGameLink);
  LuaRawSetGlobal(state, "LaunchGameLink");
}

TXSellWindow::~TXSellWindow() {
  // The pointer is cleared only while this page still holds it, so deleting an older page keeps a
  // newer page's binding.
  if (sBoundPage == this) sBoundPage = nullptr;
}

bool TXSellWindow::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&XSellWindow) || TWindow::IsA(identity);
}

void TXSellWindow::Init(TWindowStyle& style) {
  TWindow::Init(style);
  mConfigFile = style.GetString("config", "xsell/xsell.xml");
  mAutoExpand = style.GetBool("autoexpand", false);
}

TString TXSellWindow::MakeEntryText(const TString& description, const TString& linkText, const TString& color,
                                    int number) {
  if (linkText.ByteLength() == 0) return description;
  // "ff0000" is used as given; a three-byte "red" or an empty colour gives "003cff". The anchor id
  // "xsellbutton3" for entry 3 is the name of that entry's button.
  const TString shown = color.ByteLength() == 6 ? color : TString("003cff");
  return description + " <u><font color=\"" + shown + "\"><a id='" + FormatString("xsellbutton%d", number) +
         "'>" + linkText + "</a></font></u>";
}

void TXSellWindow::HideChild(const TString& name) {
  if (TWindow* child = FindChild(this, name, -1)) child->SetFlags(child->GetFlags() & ~kWindowVisible);
}

void TXSellWindow::SetupXSell() {
  int count = 0;
  std::string bytes;
  std::unique_ptr<TiXmlDocument> document;
  // A file that fails to read or parse leaves the document null, so count stays 0 and every entry
  // is hidden below.
  if (ReadConfig(mConfigFile, bytes)) document = ParseXmlDocument(bytes.data(), bytes.size(), mConfigFile);
  const TiXmlElement* xsell = document != nullptr ? document->FirstChildElement("xsell") : nullptr;
  if (xsell != nullptr) {
    // Gameinfo elements after the seventh are ignored. count is 1-based to match "descrip1", and
    // the link goes to slot count - 1.
    for (const TiXmlElement* game = xsell->FirstChildElement("gameinfo"); game != nullptr && count < kMaxGames;
         game = game->NextSiblingElement("gameinfo")) {
      ++count;
      SetTextOf(FindChild(this, FormatString("descrip%d", count), -1),
                MakeEntryText(Attribute(game, "description"), Attribute(game, "linktext"),
                              Attribute(game, "color"), count));
      mGameLinks[static_cast<std::size_t>(count - 1)] = Attribute(game, "link");
    }
    // Without a sitelink element the gamesite logo is hidden, and mSiteLink keeps its earlier
    // value, which starts empty.
    if (const TiXmlElement* site = xsell->FirstChildElement("sitelink")) {
      mSiteLink = Attribute(site, "link");
    } else {
      HideChild("gamesite");
    }
    if (const TiXmlElement* centre = xsell->FirstChildElement("centertext")) {
      SetTextOf(FindChild(this, "centertext1", -1), Attribute(centre, "text1"));
      SetTextOf(FindChild(this, "centertext2", -1), Attribute(centre, "text2"));
    }
  }
  // Hides each unused entry's text and button from the first unused number on. With 3 entries
  // read, entries 4 onward are hidden; names with no child are skipped by HideChild.
  for (int n = count + 1; n <= kMaxGames + 1; ++n) {
    HideChild(FormatString("descrip%d", n));
    HideChild(FormatString("xsellbutton%d", n));
  }

  std::vector<TString> decorations;
  for (int n = 1; n <= kMaxGames; ++n) decorations.push_back(FormatString("xsellbutton%d", n));
  for (const char* name : {"sitelogo", "corvanelogo", "gamesite"}) decorations.emplace_back(name);
  // Each found decoration moves so that its old top-left becomes its centre: a 100x40 button at
  // (200,300) moves to (150,280). With autoexpand the screen rect is first mapped into the
  // parent's coordinates; otherwise screen coordinates go straight to SetPosition.
  for (const TString& name : decorations) {
    TWindow* window = FindChild(this, name, -1);
    if (window == nullptr) continue;
    TRect rect = window->GetScreenRect();
    if (mAutoExpand && window->GetParent() != nullptr) rect = window->GetParent()->GlobalToLocal(rect);
    const std::int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    window->SetPosition(rect.left - width / 2, rect.top - height / 2);
    if (TWindowManager* manager = TWindowManager::Get()) manager->SetLayoutChanged();
  }
}

void TXSellWindow::LaunchGameLink(int number) {
  // 0 selects the site link. Negative numbers and numbers above kMaxGames open nothing.
  if (number < 0 || number > kMaxGames) return;
  const TString& link = number == 0 ? mSiteLink : mGameLinks[static_cast<std::size_t>(number - 1)];
  if (link.ByteLength() == 0) return;
  // A link that fails IsWebLink is logged and not opened.
  if (!IsWebLink(link)) {
    Log(FormatString("TXSellWindow: not opening '%s', not an http or https link", link));
    return;
  }
  if (TWindowManager* manager = TWindowManager::Get()) manager->OpenBrowser(link);
}

}  // namespace VK50
