/*
 * A one-line numeric text field for the spline editor's parameter panel. SetText puts the cursor
 * at the end, keys edit mText at mCursor, and Rebuild keeps mShown equal to the text with '|' at
 * the cursor, which Draw uses while the box has focus. Enter passes the box label to the owner's
 * CommitEditBox, which reads the text of the focused box.
 */
#include "core/render/TDraw2d.h"
#include "tools/splines/TSplineEditor.h"

TSplineEditor::TEditBox::TEditBox(TSplineEditor* owner, const char* label, const char* text)
    : mLabel(label), mOwner(owner) {
  SetText(text);
}

void TSplineEditor::TEditBox::SetText(const VK50::TString& text) {
  mText = text.Data();
  mCursor = static_cast<int>(mText.size());
  Rebuild();
}

void TSplineEditor::TEditBox::Rebuild() {
  const std::size_t cursor = static_cast<std::size_t>(mCursor);
  // Key handling keeps mCursor within 0 to the text size, so neither the assign nor the append
  // goes past the text.
  mShown.assign(mText, 0, cursor);
  mShown += '|';
  mShown.append(mText, cursor, std::string::npos);
}

void TSplineEditor::TEditBox::MoveTo(int left, int top) {
  mLeft = left;
  mTop = top;
  // The box always measures 100 by 20 pixels from its top-left corner.
  mRight = left + 100;
  mBottom = top + 20;
}

void TSplineEditor::TEditBox::SetFocus(bool on) { mFocused = on; }

bool TSplineEditor::TEditBox::Contains(int x, int y) const { return GetRect().Contains(x, y); }

bool TSplineEditor::TEditBox::OnKeyDown(std::uint8_t key) {
  const int length = static_cast<int>(mText.size());
  if (key == kKeyBackspace) {
    if (mCursor > 0) {
      mText.erase(static_cast<std::size_t>(mCursor) - 1, 1);
      --mCursor;
    }
  } else if (key == kKeyEnter) {
    mOwner->CommitEditBox(mLabel);
  } else if (key == kKeyDelete) {
    // Delete is swallowed without change, so it never reaches the editor, where it would delete
    // the selected point.
    return true;
  } else if ((key >= '0' && key <= '9') || key == '.' || key == '-') {
    mText.insert(static_cast<std::size_t>(mCursor), 1, static_cast<char>(key));
    ++mCursor;
  } else if (key == kKeyLeft) {
    if (mCursor > 0) --mCursor;
  } else if (key == kKeyRight) {
    if (mCursor < length) ++mCursor;
  } else {
    return false;
  }
  Rebuild();
  return true;
}

void TSplineEditor::TEditBox::Draw() const {
  VK50::TDraw2d& draw = VK50::TDraw2d::GetInstance();
  const VK50::TVec2 corners[4] = {VK50::TVec2(static_cast<float>(mLeft), static_cast<float>(mTop)),
                                  VK50::TVec2(static_cast<float>(mRight), static_cast<float>(mTop)),
                                  VK50::TVec2(static_cast<float>(mRight), static_cast<float>(mBottom)),
                                  VK50::TVec2(static_cast<float>(mLeft), static_cast<float>(mBottom))};
  draw.DrawQuad(mFocused ? 0xFF96FF96 : 0xFFFFFFFF, 0xFF000000, corners);
  draw.DrawText(static_cast<float>(mLeft + 3), static_cast<float>(mTop + 2),
                mFocused ? GetShownText() : GetText(), 15, 0xFF000000);
}
