// The page that advertises more games: a window whose children (text
// windows "descrip1".."descrip7" and "centertext1"/"centertext2", buttons
// "xsellbutton1".."xsellbutton7", logos "sitelogo", "corvanelogo" and
// "gamesite") are laid out by a script and filled from an XML file
// ("xsell/xsell.xml" unless the description's "config" names another) by
// SetupXSell. Each entry's link text is a link to the entry's button, whose
// command calls LaunchGameLink with the entry's number.
//
// Making one sets the Lua functions "SetupXSell" and "LaunchGameLink" of the
// GUI script to act on it; a later page takes them over.
//
// Rules: main thread only. Only http and https links are opened; at most
// seven game entries are read.
#pragma once

#include <array>

#include "core/gui/TWindow.h"

namespace VK50 {

// The script creator of "XSellWindow"; its address is the type's identity.
TWindow* XSellWindow();

class TXSellWindow : public TWindow {
 public:
  static constexpr int kMaxGames = 7;

  TXSellWindow();
  ~TXSellWindow() override;
  static TWindow* Create() { return XSellWindow(); }

  VK50_WINDOW_KIND("TXSellWindow")
  // "config" (the XML file) and "autoexpand".
  void Init(TWindowStyle& style) override;

  // Reads the XML file, fills the entries, hides the unused ones and
  // centres the buttons and logos on their positions.
  void SetupXSell();
  // 0: the site link; 1 to 7: the game's link; anything else nothing.
  void LaunchGameLink(int number);

  // The text of an entry's window: the description followed by the
  // underlined link to the button, in the colour (RRGGBB; anything but six
  // characters gives "003cff"); the description alone without link text.
  static TString MakeEntryText(const TString& description, const TString& linkText, const TString& color,
                               int number);

  const TString& GetGameLink(int number) const { return mGameLinks[static_cast<std::size_t>(number - 1)]; }
  const TString& GetSiteLink() const { return mSiteLink; }

 private:
  void HideChild(const TString& name);

  std::array<TString, kMaxGames> mGameLinks;
  TString mSiteLink;
  TString mConfigFile = "xsell/xsell.xml";
  bool mAutoExpand = false;
};

}  // namespace VK50
