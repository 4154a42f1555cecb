// The distributor stub in a started engine: its Lua functions in the GUI
// script, their fixed answers, and a second creation that changes nothing.
#include "core/app/TOlvexLib.h"

#include <string>

#include "tests/common/EngineFixture.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"

using namespace VK50;

namespace {

// Every function, with what it answers when called: "true", "false" or ""
// for nothing.
const std::pair<const char*, const char*> kFunctions[] = {
    {"OlvexShowMoreGames", ""},
    {"OlvexRemoveMoreGames", ""},
    {"OlvexShowSupport", ""},
    {"OlvexShowPrivacy", ""},
    {"OlvexShowTerms", ""},
    {"OlvexShowWebBrowser", ""},
    {"OlvexRemoveWebBrowser", ""},
    {"OlvexDisplayNewsletter", ""},
    {"OlvexGetNewsletterSent", "false"},
    {"OlvexCanShowTellAFriendButton", "true"},
    {"OlvexDisplayTellAFriend", ""},
    {"OlvexStartAds", ""},
    {"OlvexStopAds", ""},
    {"OlvexShowRateDialog", ""},
    {"OlvexCanShowMainMenuRateButton", "true"},
    {"OlvexMainMenuRateApp", ""},
    {"OlvexIsOlvexAppInstalled", "false"},
    {"OlvexLaunchStrategyGuide", "false"},
    {"OlvexLogEvent", ""},
    {"OlvexLogMainMenuShown", ""},
    {"OlvexLogRateMainMenuCanceled", ""},
    {"OlvexLogOptionsShown", ""},
    {"OlvexLogLevelStart", ""},
    {"OlvexLogLevelFinished", ""},
    {"OlvexLogMiniGameStart", ""},
    {"OlvexLogMiniGameSkipped", ""},
    {"OlvexLogMiniGameFinished", ""},
    {"OlvexLogAchievementEarned", ""},
    {"OlvexLogGameCompleted", ""},
    {"OlvexLogGameHintRequested", ""},
};

class OlvexLibTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    StartHost();
  }
  lua_State* GuiState() { return TApplication::GetPlatform()->GetWindowManager()->GetScript()->GetState(); }
  // Runs the chunk in the GUI script and answers its one result as text
  // ("error: ..." when it raised).
  std::string Eval(const std::string& chunk) {
    lua_State* state = GuiState();
    const int top = lua_gettop(state);
    std::string result;
    if (luaL_dostring(state, ("return " + chunk).c_str()) != 0) {
      result = std::string("error: ") + lua_tostring(state, -1);
    } else {
      result = lua_tostring(state, -1) != nullptr ? lua_tostring(state, -1) : "";
    }
    lua_settop(state, top);
    return result;
  }
};

TEST_F(OlvexLibTest, EveryFunctionIsRegisteredAndAnswersItsFixedValue) {
  ASSERT_NE(TOlvexLib::GetInstance(), nullptr);
  for (const auto& [name, answer] : kFunctions) {
    EXPECT_EQ(Eval(std::string("type(") + name + ")"), "function") << name;
    // The results as text: "n" then each result, for calls with nothing, a
    // number, a table and a text.
    const std::string expected = std::string(*answer ? "1 " : "0") + answer;
    for (const char* arguments : {"", "5", "{}", "'level 1'"}) {
      const std::string call = std::string("(function(...) local n = select('#', ...) "
                                           "return n .. (n > 0 and ' ' .. tostring((...)) or '') end)(") +
                               name + "(" + arguments + "))";
      EXPECT_EQ(Eval(call), expected) << name << "(" << arguments << ")";
    }
  }
}

TEST_F(OlvexLibTest, ASecondCreationChangesNothing) {
  TOlvexLib* first = TOlvexLib::GetInstance();
  lua_State* state = GuiState();
  lua_getglobal(state, "OlvexLogEvent");
  const void* closure = lua_topointer(state, -1);
  lua_pop(state, 1);
  // Even a global a script replaced stays replaced.
  ASSERT_EQ(Eval("(function() OlvexStartAds = 7 return 'ok' end)()"), "ok");
  CreateOlvexLib();
  EXPECT_EQ(TOlvexLib::GetInstance(), first);
  lua_getglobal(state, "OlvexLogEvent");
  EXPECT_EQ(lua_topointer(state, -1), closure);
  lua_pop(state, 1);
  EXPECT_EQ(Eval("OlvexStartAds"), "7");

  StopHost();
  EXPECT_EQ(TOlvexLib::GetInstance(), nullptr);
}

}  // namespace
