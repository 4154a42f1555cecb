/*
 * Creators and type tests for the game's button, text and text-edit classes. Each IsA accepts its
 * creator's address and then anything its engine base accepts, so a TExButton also passes every
 * test for the engine's button.
 */
#include "game/core/GameWidgets.h"

using VK50::TTypeIdentity;
using VK50::TypeIdentityOf;

VK50_NO_ICF VK50::TWindow* ExButton() { return new TExButton; }
VK50_NO_ICF VK50::TWindow* ExText() { return new TExText; }
VK50_NO_ICF VK50::TWindow* CustomTextEdit() { return new TCustomTextEdit; }

bool TExButton::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&ExButton) || VK50::TButton::IsA(identity);
}

bool TExText::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&ExText) || VK50::TText::IsA(identity);
}

bool TCustomTextEdit::IsA(TTypeIdentity identity) const {
  return identity == TypeIdentityOf(&CustomTextEdit) || VK50::TTextEdit::IsA(identity);
}
