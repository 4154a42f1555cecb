/*
 * Checks the cross-sell page. SetupXSell reads an XML file holding game entries, a site link and
 * two centre texts. It fills the page's named text children, shows or hides each entry and centres
 * the decorations. LaunchGameLink opens links through the host. The fixture builds a page with
 * every child it expects and records each URL the host is asked to open, so link launches are
 * checked by the list they leave.
 */
#include "core/gui/TXSellWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetScriptTestSupport.h"
#include "core/gui/TButton.h"
#include "core/gui/TText.h"

namespace {

using namespace VK50;

class XSellTest : public gui_test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    TWindowHost host;
    // The host hands each URL to this recorder instead of a browser, so tests compare mOpened in
    // the order of the calls.
    host.openBrowser = [this](const TString& url) { mOpened.push_back(url.Data()); };
    mManager->SetHost(host);
  }
  // A page with every child it expects; the site logo is 100 x 40 at
  // (300, 200) in the page.
  TXSellWindow* MakePage(const std::string& description) {
    auto* page = Make(new TXSellWindow, mScreen, description);
    for (int n = 1; n <= 7; ++n) {
      TextChild(page, "descrip" + std::to_string(n));
      Child(new TButton, page, "xsellbutton" + std::to_string(n));
    }
    TextChild(page, "centertext1");
    TextChild(page, "centertext2");
    Child(new TWindow, page, "gamesite");
    // Only the logo gets a place and a size, because the decoration test reads its rectangle after
    // SetupXSell moves it.
    TWindow* logo = Child(new TWindow, page, "sitelogo");
    logo->SetPosition(300, 200);
    logo->SetSize(100, 40);
    return page;
  }
  TWindow* Child(TWindow* window, TWindow* parent, const std::string& name) {
    window->SetName(name.c_str());
    parent->AddChild(window, false);
    return window;
  }
  void TextChild(TWindow* parent, const std::string& name) {
    Make(new TText, parent, "{ name = '" + name + "', w = 400, h = 20 }");
  }
  static std::string Text(TWindow* page, const std::string& name) {
    TText* t = CastToText(TWindow::FindChild(page, name.c_str(), -1));
    return t != nullptr ? t->GetText().Data() : "<none>";
  }
  static bool Visible(TWindow* page, const std::string& name) {
    // Dereferences the lookup directly, so the named child must exist.
    return (TWindow::FindChild(page, name.c_str(), -1)->GetFlags() & kWindowVisible) != 0;
  }
  static std::string Game(const char* description, const char* linkText, const char* color, const char* link) {
    std::string out = "<gameinfo description=\"" + std::string(description) + "\" link=\"" + link + "\"";
    if (linkText != nullptr) out += " linktext=\"" + std::string(linkText) + "\"";
    if (color != nullptr) out += " color=\"" + std::string(color) + "\"";
    return out + "/>";
  }

  std::vector<std::string> mOpened;
};

TEST_F(XSellTest, ThreeEntriesFillTheirTextsAndHideTheRest) {
  AddFile("xsell/xsell.xml", "<?xml version=\"1.0\"?><xsell>" +
                                 Game("First", "Play", "ff0000", "https://example.com/one") +
                                 Game("Second", nullptr, nullptr, "http://example.com/two") +
                                 Game("Third", "Go", "red", "file:///etc/passwd") +
                                 "<sitelink link=\"https://example.com/\"/>"
                                 "<centertext text1=\"More games\" text2=\"from us\"/></xsell>");
  // "{}" names no config file, and the page reads xsell/xsell.xml added above.
  TXSellWindow* page = MakePage("{}");
  Run("SetupXSell()");
  EXPECT_EQ(Text(page, "descrip1"), "First <u><font color=\"ff0000\"><a id='xsellbutton1'>Play</a></font></u>");
  EXPECT_EQ(Text(page, "descrip2"), "Second") << "no link text: no link";
  // A colour that isn't hex digits, such as "red", is expected to come out as 003cff.
  EXPECT_EQ(Text(page, "descrip3"), "Third <u><font color=\"003cff\"><a id='xsellbutton3'>Go</a></font></u>");
  EXPECT_EQ(Text(page, "centertext1"), "More games");
  EXPECT_EQ(Text(page, "centertext2"), "from us");
  for (int n = 1; n <= 7; ++n) {
    // With three entries, texts and buttons 1 to 3 show and 4 to 7 are hidden.
    EXPECT_EQ(Visible(page, "descrip" + std::to_string(n)), n <= 3) << n;
    EXPECT_EQ(Visible(page, "xsellbutton" + std::to_string(n)), n <= 3) << n;
  }
  EXPECT_TRUE(Visible(page, "gamesite"));

  // Links: 0 is the site; only http and https open; numbers outside 0..7 do nothing.
  for (const char* call : {"LaunchGameLink(0)", "LaunchGameLink(2)", "LaunchGameLink(1.7)", "LaunchGameLink(3)",
                           "LaunchGameLink(4)", "LaunchGameLink(8)", "LaunchGameLink(-1)", "LaunchGameLink(0/0)"})
    Run(call);
  // Traced: 0 opens the site link and 2 opens entry two. 1.7 opens entry one, so a fraction is cut
  // to its whole part. 3 is a file: link and opens nothing, and 4 has no entry. 8, -1 and 0/0 (not
  // a number) are out of range.
  EXPECT_EQ(mOpened, (std::vector<std::string>{"https://example.com/", "http://example.com/two",
                                               "https://example.com/one"}));
}

TEST_F(XSellTest, OnlySevenEntriesAreReadAndAMissingSiteLinkHidesTheSite) {
  std::string games;
  for (int n = 1; n <= 9; ++n)
    games += Game(("Game " + std::to_string(n)).c_str(), "Get", "00ff00",
                  ("https://example.com/" + std::to_string(n)).c_str());
  // Nine entries, but no site link and no centre texts.
  AddFile("xsell/nine.xml", "<xsell>" + games + "</xsell>");
  TXSellWindow* page = MakePage("{ config = 'xsell/nine.xml' }");
  page->SetupXSell();
  // Entries eight and nine are dropped, so the seventh is the last link kept.
  EXPECT_EQ(page->GetGameLink(7), TString("https://example.com/7"));
  EXPECT_EQ(Text(page, "descrip7").substr(0, 7), "Game 7 ");
  EXPECT_TRUE(Visible(page, "xsellbutton7"));
  EXPECT_FALSE(Visible(page, "gamesite"));
  EXPECT_EQ(Text(page, "centertext1"), "");
  page->LaunchGameLink(8);
  page->LaunchGameLink(0);
  // 8 is past the last entry and 0 has no site link, so nothing opens.
  EXPECT_TRUE(mOpened.empty());
}

TEST_F(XSellTest, AFileThatDoesNotReadHidesEveryEntry) {
  // Cut off inside an element, so the XML doesn't parse.
  AddFile("xsell/broken.xml", "<xsell><gameinfo description='x'");
  for (const char* config : {"xsell/missing.xml", "xsell/broken.xml"}) {
    TXSellWindow* page = MakePage(std::string("{ config = '") + config + "' }");
    page->SetupXSell();
    for (int n = 1; n <= 7; ++n) EXPECT_FALSE(Visible(page, "descrip" + std::to_string(n))) << config << n;
    // Every description is hidden and the first keeps an empty text.
    EXPECT_EQ(Text(page, "descrip1"), "") << config;
  }
}

TEST_F(XSellTest, DecorationsAreCentredOnTheirPositions) {
  // An empty list, so only the logo's placement matters.
  AddFile("xsell/xsell.xml", "<xsell/>");
  // With autoexpand the logo's place in its parent counts; without it, its
  // place on the screen.
  const struct {
    const char* description;
    TRect logo;
  } cases[] = {
      {"{ x = 50, y = 60, autoexpand = true }", TRect(250, 180, 350, 220)},
      {"{ x = 50, y = 60 }", TRect(300, 240, 400, 280)},
  };
  for (const auto& c : cases) {
    TXSellWindow* page = MakePage(c.description);
    page->SetupXSell();
    // The logo is 100 x 40 at (300, 200). With autoexpand it is centred on that place, giving
    // (250, 180)-(350, 220). Without it, the page offset (50, 60) is added first, so the centre is
    // (350, 260) and the rect is (300, 240)-(400, 280).
    EXPECT_EQ(TWindow::FindChild(page, "sitelogo", -1)->GetRect(), c.logo) << c.description;
  }
}

}  // namespace
