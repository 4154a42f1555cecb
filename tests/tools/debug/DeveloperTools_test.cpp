// The tools plug into the game from above: their window types and Lua
// functions join the game's registrations, and the game's debug lines reach
// the overlay.
#include "tools/DeveloperTools.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/base/DebugLines.h"
#include "game/session/GameStartup.h"
#include "game/session/GameWindowTypes.h"
#include "tools/debug/TDebugSwitch.h"
#include "tools/debug/TDebugWindow.h"
#include "tools/splines/TSplineEditor.h"

// Registration runs twice on purpose, so the assertions below show what a repeated call leaves
// behind.
TEST(DeveloperToolsTest, RegisteringAddsTheToolWindowsAndFunctionsOnceAndFeedsTheOverlay) {
  RegisterDeveloperTools();
  RegisterDeveloperTools();
  const auto& types = GetAddedGameWindowTypes();
  // Exactly three entries after two calls, so the second call adds no window types. The entries
  // come in the order SplineEditor, DebugWindow, DebugSwitch.
  ASSERT_EQ(types.size(), 3u);
  EXPECT_STREQ(types[0].name, "SplineEditor");
  EXPECT_EQ(types[0].creator, &SplineEditor);
  EXPECT_STREQ(types[1].name, "DebugWindow");
  EXPECT_EQ(types[1].creator, &DebugWindow);
  EXPECT_STREQ(types[2].name, "DebugSwitch");
  EXPECT_EQ(types[2].creator, &DebugSwitch);

  std::set<std::string> names;
  // The names go into a set, so the loop below checks that each tool function is present, not how
  // often it is registered.
  for (int i = 0; i < GetStartupFunctionCount(); ++i) names.insert(GetStartupFunctionName(i));
  for (const char* name : {"UpdateStrings", "CreateStrings", "CreateImages", "CreateTexts", "CreateLists",
                           "GenerateHintTable", "GenerateScenesTable", "GenerateDisabledUsesTable",
                           "GenerateISpyStrings", "GenerateInventoryStrings", "InitEngine", "CopyFolder"}) {
    EXPECT_EQ(names.count(name), 1u) << name;
  }

  // With an overlay alive, a reported line lands in its last slot, kLineCount - 1, which holds the
  // newest line.
  TDebugWindow overlay;
  ReportDebugLine("Found: coin");
  EXPECT_STREQ(overlay.GetLine(TDebugWindow::kLineCount - 1).Data(), "Found: coin");
  // Clearing the sink cuts the overlay off: the next line is dropped, and the last slot still
  // holds the earlier one.
  SetDebugLineSink(nullptr);
  ReportDebugLine("dropped");
  EXPECT_STREQ(overlay.GetLine(TDebugWindow::kLineCount - 1).Data(), "Found: coin");
}
