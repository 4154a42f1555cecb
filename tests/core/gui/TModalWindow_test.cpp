// Dialogs: hot keys, Enter and Escape, close and link messages, the closing
// notice and the covering children.
#include "core/gui/TModalWindow.h"

#include "GuiTestSupport.h"
#include "core/gui/TButton.h"
#include "core/gui/TMessage.h"

namespace {

using namespace VK50;

class ModalWindowTest : public gui_test::GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    TWindowHost host;
    // Key code 13 is named "Enter" and any other code is named by its single character. Opened
    // links are recorded instead of launched.
    host.keyName = [](int code) {
      if (code == 13) return TString("Enter");
      const char text[2] = {static_cast<char>(code), 0};
      return TString(text);
    };
    host.openBrowser = [this](const TString& url) { mOpened.push_back(url.Data()); };
    mManager->SetHost(host);
    // Records every dispatched message as "type:name" and claims it.
    mManager->AddMessageHandler([this](TMessage* message) {
      mMessages.push_back(std::to_string(message->GetType()) + ":" + message->GetName().Data());
      return true;
    });
    mDialog = new TModalWindow;
    mDialog->SetSize(400, 300);
    // The dialog becomes the top modal; closing it hands the top back to the screen.
    mManager->PushModal(mDialog);
  }
  TButton* AddButton(TWindow* parent, const char* name, std::uint32_t flags = 0) {
    auto* button = new TButton;
    button->SetName(name);
    button->SetFlags(button->GetFlags() | flags);
    button->SetSize(20, 20);
    parent->AddChild(button, false);
    // Each press records the button's name, so tests can check which buttons ran and in what
    // order.
    button->SetAction([this](TButton* b) { mPressed.push_back(b->GetName().Data()); });
    return button;
  }
  void Key(int type, int code, int modifiers, const char* text = "") {
    TInputEvent event;
    event.type = type;
    event.code = code;
    event.modifiers = modifiers;
    event.text = text;
    mManager->HandleInput(event);
  }
  std::vector<std::string> Messages() {
    // Dispatches the queued messages first, so the handler sees them, then returns and clears what
    // it recorded.
    mManager->DispatchMessages();
    std::vector<std::string> out;
    out.swap(mMessages);
    return out;
  }

  TModalWindow* mDialog = nullptr;
  std::vector<std::string> mPressed;
  std::vector<std::string> mMessages;
  std::vector<std::string> mOpened;
};

TEST(ModalWindowHotKeyTest, NormalizeHotKey) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"ctrl-shift-q", "shift-ctrl-Q"}, {"shift-ctrl-q", "shift-ctrl-Q"}, {"control-x", "ctrl-X"},
      {"@s", "@S"},                     {"x", "X"},                       {"f5", "f5"},
      {"Alt-Ctrl-F4", "ctrl-alt-f4"},   {"@", "@"},                       {"CTRL-ENTER", "ctrl-enter"},
  };
  for (const auto& c : cases) EXPECT_EQ(TModalWindow::NormalizeHotKey(c.in), TString(c.out)) << c.in;
}

// Notes the characters it gets; hands keys on to its dialog.
class TCharWindow : public TWindow {
 public:
  bool OnChar(const TString& character) override {
    mChars += character.Data();
    return true;
  }
  std::string mChars;
};

TEST_F(ModalWindowTest, AHotKeyPressesItsButtonAndSwallowsTheCharacterOnce) {
  TWindow* panel = AddWindow(mDialog, 0, 0, 100, 100, "panel");
  AddButton(panel, "save");
  AddButton(panel, "quit");
  auto* field = new TCharWindow;
  mDialog->AddChild(field, false);
  mManager->SetFocus(field);
  mDialog->AddHotKey("Ctrl-S", "save");
  mDialog->AddHotKey("@q", "quit");
  TakeLog();
  // Key event with modifier 2, which matches the "Ctrl-S" binding and presses save.
  Key(7, 'S', 2);
  EXPECT_EQ(mPressed, std::vector<std::string>{"save"});
  // The press message climbs from the button's parent to the dialog and on
  // to the (absent) script.
  const std::vector<std::string> log = TakeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("[no script]"), std::string::npos);
  // The character event that follows the hot key is swallowed once; the next character, 't',
  // reaches the focused field.
  Key(9, 's', 2, "s");  // swallowed
  Key(9, 't', 2, "t");
  EXPECT_EQ(field->mChars, "t");
  // Shift and ctrl: not the ctrl form; the @ form matches whatever the
  // modifiers.
  mPressed.clear();
  Key(7, 'S', 3);
  EXPECT_TRUE(mPressed.empty());
  // An unmatched key posts a message of type 4 named "raw:S".
  EXPECT_EQ(Messages(), std::vector<std::string>{"4:raw:S"});
  Key(7, 'Q', 7);
  EXPECT_EQ(mPressed, std::vector<std::string>{"quit"});
  // Binding an empty button name removes the hot key, which is stored under its normalized form
  // "@Q".
  mDialog->AddHotKey("@q", "");
  EXPECT_TRUE(mDialog->GetHotKeys().count("@Q") == 0);
}

TEST_F(ModalWindowTest, AHotKeyWithoutItsButtonIsLoggedAndHandled) {
  mDialog->AddHotKey("ctrl-s", "missing");
  TakeLog();
  Key(7, 'S', 2);
  // No button is pressed and no message is posted; the log line is the only effect.
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"ERROR: Hot key button not found. Button:'missing'"});
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ModalWindowTest, EnterRunsAShownDefaultButtonAndAlwaysDeliversTheDefaultAction) {
  TButton* ok = AddButton(mDialog, "ok", kWindowDefaultButton);
  AddButton(mDialog, "cancel", kWindowCancelButton);
  mManager->SetFocus(nullptr);
  // Enter with no focused window presses the visible default button.
  Key(9, 13, 0, "\r");
  EXPECT_EQ(mPressed, std::vector<std::string>{"ok"});
  // The button's press message first, then the default action, which the
  // dialog does not take: it goes on to the (absent) script.
  TakeLog();
  Messages();
  mPressed.clear();
  // With ok hidden, Enter presses nothing, but the default action is still delivered and, untaken
  // by the dialog, reaches the absent script.
  ok->SetFlag(kWindowVisible, false);
  Key(9, 13, 0, "\r");
  EXPECT_TRUE(mPressed.empty());
  const std::vector<std::string> log = TakeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("[no script]"), std::string::npos);
  // Escape, code 27, presses the button flagged as cancel.
  Key(9, 27, 0, "\x1b");
  EXPECT_EQ(mPressed, std::vector<std::string>{"cancel"});
}

TEST_F(ModalWindowTest, CloseAndLinkMessages) {
  const std::string id = mDialog->GetID().Data();
  // Three links: an empty URL does nothing, the ftp one is only logged, and the https one is
  // opened through the host.
  mManager->PostMessage(new TMessage(kGeneric, "http=", mDialog));
  mManager->PostMessage(new TMessage(kGeneric, "http=ftp://example.org/x", mDialog));
  mManager->PostMessage(new TMessage(kGeneric, "http=https://example.org/", mDialog));
  TakeLog();
  mManager->DispatchMessages();
  EXPECT_EQ(mOpened, std::vector<std::string>{"https://example.org/"});
  const std::vector<std::string> log = TakeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("ftp://example.org/x"), std::string::npos);

  // A close message with an empty name is not the dialog's; one naming it
  // closes it, and its deletion posts one kModalClosed named with its id.
  mManager->PostMessage(new TMessage(kCloseWindow, "", mDialog));
  mManager->DispatchMessages();
  EXPECT_EQ(mManager->GetTopModal(), mDialog);
  mManager->PostMessage(new TMessage(kCloseWindow, id.c_str(), mDialog));
  // Update both dispatches the close and deletes the dialog; the kModalClosed notice (type 6) is
  // still queued until Messages dispatches it.
  mManager->Update();
  EXPECT_EQ(mManager->GetTopModal(), mScreen);
  EXPECT_EQ(Messages(), std::vector<std::string>{"6:" + id});
}

TEST_F(ModalWindowTest, TheCoverFlagStaysWhileAnyChildCovers) {
  // Each covering child is sized to the full 400 x 300 dialog.
  auto cover = [this](const char* name) {
    auto* w = new TWindow;
    w->SetName(name);
    w->SetFlag(kWindowCovers, true);
    mDialog->AddChild(w, false);
    w->SetSize(400, 300);
    return w;
  };
  TWindow* a = cover("a");
  TWindow* b = cover("b");
  EXPECT_NE(mDialog->GetFlags() & kWindowCovers, 0u);
  // a no longer covers the dialog, but b still does, so the flag stays.
  a->SetSize(10, 10);
  EXPECT_NE(mDialog->GetFlags() & kWindowCovers, 0u);
  b->SetSize(10, 10);
  EXPECT_EQ(mDialog->GetFlags() & kWindowCovers, 0u);
}

TEST_F(ModalWindowTest, APressMovesTheFocusToTheFocusChild) {
  TWindow* field = AddWindow(mDialog, 0, 0, 50, 50, "field");
  mDialog->SetFocusChild(field);
  EXPECT_EQ(mManager->GetFocus(), field);
  // With no focus, a press at (300, 200) lands inside the 400 x 300 dialog but outside the 50 x 50
  // field, and still moves the focus back to the focus child.
  mManager->SetFocus(nullptr);
  TInputEvent press;
  press.type = 1;
  press.x = 300;
  press.y = 200;
  mManager->HandleInput(press);
  EXPECT_EQ(mManager->GetFocus(), field);
}

}  // namespace
