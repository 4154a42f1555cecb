// Shared by the window tests: a window manager with a screen, log capture, a
// Lua state for description tables, and a window class that records calls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gui/TModalWindow.h"
#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/script/TScript.h"

namespace gui_test {

// Appends "<name>:<event>" to a shared journal for the calls tests watch.
class TRecordingWindow : public VK50::TWindow {
 public:
  TRecordingWindow(const char* name, std::vector<std::string>* journal) : mJournal(journal) { SetName(name); }
  ~TRecordingWindow() override { Note("deleted"); }
  bool Activate() override { return mActivates; }
  void OnModalPopped() override { Note("popped"); }
  bool OnMouseLeave() override {
    Note("leave");
    return false;
  }
  bool Update() override {
    Note("update");
    return mKeepRunning;
  }

  bool mActivates = true;
  bool mKeepRunning = true;

 private:
  void Note(const char* event) {
    if (mJournal != nullptr) mJournal->push_back(GetName().Data() + std::string(":") + event);
  }
  std::vector<std::string>* mJournal;
};

class GuiFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Log lines since the last call, without their line ends.
  std::vector<std::string> TakeLog();
  // Runs Lua in the description state; fails the test on error.
  void Run(const char* text);
  // A window of the given rectangle, added to the parent (not activated).
  VK50::TWindow* AddWindow(VK50::TWindow* parent, int left, int top, int width, int height, const char* name = "");

  VK50::TWindowManager* mManager = nullptr;
  VK50::TScreen* mScreen = nullptr;
  VK50::TScript* mScript = nullptr;
  std::vector<std::string> mJournal;
};

}  // namespace gui_test
