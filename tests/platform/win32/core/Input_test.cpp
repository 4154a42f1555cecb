// Mouse-leave tracking and the cursor: what the input tracker relies on.
#include "tests/platform/win32/core/TestWindow.h"

namespace {

// Asks for one WM_MOUSELEAVE on hwnd. cbSize must match the struct, and the hover time is unused
// for a leave.
BOOL Arm(HWND hwnd, DWORD flags = TME_LEAVE) {
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), flags, hwnd, 0};
  return TrackMouseEvent(&track);
}

TEST_F(Win32Test, MouseLeaveIsOneShotUntilArmedAgain) {
  // If tracking is not armed, a leave posts nothing.
  headless::MouseLeave(mHwnd);  // not armed: nothing
  headless::Pump();
  EXPECT_TRUE(Only(WM_MOUSELEAVE).empty());

  ASSERT_TRUE(Arm(mHwnd));
  EXPECT_TRUE(headless::GetWindowState(mHwnd).leaveArmed);
  // Two leaves after one arm give a single message and clear the armed flag, so each new wait
  // needs a new arm.
  headless::MouseLeave(mHwnd);
  headless::MouseLeave(mHwnd);
  headless::Pump();
  EXPECT_EQ(Only(WM_MOUSELEAVE).size(), 1u);
  EXPECT_FALSE(headless::GetWindowState(mHwnd).leaveArmed);

  ASSERT_TRUE(Arm(mHwnd));  // as the tracker does on the next move
  headless::MouseLeave(mHwnd);
  headless::Pump();
  EXPECT_EQ(Only(WM_MOUSELEAVE).size(), 2u);

  ASSERT_TRUE(Arm(mHwnd));
  // TME_CANCEL together with TME_LEAVE clears the armed flag.
  ASSERT_TRUE(Arm(mHwnd, TME_LEAVE | TME_CANCEL));
  EXPECT_FALSE(headless::GetWindowState(mHwnd).leaveArmed);

  // A cbSize other than the struct's size is refused.
  TRACKMOUSEEVENT wrongSize{0, TME_LEAVE, mHwnd, 0};
  EXPECT_FALSE(TrackMouseEvent(&wrongSize));
}

// ShowCursor returns the new count, and the cursor shows only while the count is at least zero.
// From 0, two hides give -2, and three shows then reach -1, 0 (shown again) and 1.
TEST_F(Win32Test, ShowCursorCountsAndOnlyTheSignMatters) {
  EXPECT_TRUE(headless::GetCursorState().shown);
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_FALSE(headless::GetCursorState().shown);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_FALSE(headless::GetCursorState().shown);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_TRUE(headless::GetCursorState().shown);
  EXPECT_EQ(ShowCursor(TRUE), 1);
  EXPECT_EQ(headless::GetCursorState().showCount, 1);
}

TEST_F(Win32Test, SystemCursorsLoadAndStayCurrent) {
  struct Case {
    LPCWSTR id;
    Win32CursorShape shape;
    int resource;
  };
  const Case cases[] = {
      {IDC_ARROW, Win32CursorShape::Arrow, 32512}, {IDC_SIZENS, Win32CursorShape::SizeNS, 32645},
      {IDC_HAND, Win32CursorShape::Hand, 32649},   {IDC_HELP, Win32CursorShape::Help, 32651},
      {IDC_NO, Win32CursorShape::No, 32648},       {IDC_SIZEWE, Win32CursorShape::SizeWE, 32644},
  };
  // The starting cursor is not null, so the first SetCursor has a real handle to return.
  HCURSOR previous = GetCursor();
  ASSERT_NE(previous, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resource);
    HCURSOR cursor = LoadCursorW(nullptr, c.id);
    ASSERT_NE(cursor, nullptr);
    // Loading the same id again must give the identical handle.
    EXPECT_EQ(LoadCursorW(nullptr, c.id), cursor);  // the same shared handle
    // SetCursor returns the cursor it replaces, which the loop carries forward in previous.
    EXPECT_EQ(SetCursor(cursor), previous);
    EXPECT_EQ(GetCursor(), cursor);
    EXPECT_EQ(headless::GetCursorState().shape, c.shape);
    EXPECT_EQ(headless::GetCursorState().resource, c.resource);
    previous = cursor;
  }
  // An id outside the loaded set gives null.
  EXPECT_EQ(LoadCursorW(nullptr, IDC_WAIT), nullptr);  // not one the engine loads
  // Passing null still returns the old cursor, but the current cursor stays the same.
  EXPECT_EQ(SetCursor(nullptr), previous);
  EXPECT_EQ(GetCursor(), previous);  // a null handle leaves the cursor as it was
}

}  // namespace
