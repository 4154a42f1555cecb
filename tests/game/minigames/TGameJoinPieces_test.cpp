// The join-pieces mini-game inside a running game: the snap distance, the
// snap's effects with and without "OnUpdateGame" and "AutoSwapImage",
// completion by the flags of every direct item, Skip's order of calls, the
// press path with the names handed over safely, "IsMiniGameDone", and the
// order of the pieces after a restore (the case of a loose front-most item
// included).
#include <gtest/gtest.h>

#include <string>

#include "MiniGameTestSupport.h"
#include "core/foundation/TBuffer.h"
#include "game/session/DialogFunctions.h"
#include "game/items/GameAniFunctions.h"
#include "game/base/GameFrameHooks.h"
#include "game/base/TAni.h"
#include "game/base/TAniList.h"

using VK50::TWindow;

namespace {

class JoinPiecesTest : public MiniGameTest {
 protected:
  void SetUp() override {
    MiniGameTest::SetUp();
    // The main scene's list holds the delayed commands.
    GetGameFrameHooks().mainSceneAniList = [this] { return &mMainScene; };
  }
  // A join-pieces dialog on the game with the keys and the children; loose
  // pieces "p1" (home 100, 100) and "p2" (home 300, 100), each with a hidden
  // glow item, unless other children are given.
  TGameJoinPieces* MakePieces(const std::string& keys, const std::string& children = "") {
    // State 8 marks a loose, drag-only piece, as the tests compare it with itOnlyDrag; x0 and y0
    // give a piece's home, and later children go in front, so the default order is "p2_glow
    // p1_glow p2 p1".
    const std::string pieces =
        children.empty() ? "GameItem { name = 'p1', state = 8, x = 150, y = 400, x0 = 100, y0 = 100, w = 40, h = 40, "
                           "OnEndDrag = \"Note('end')\" }, "
                           "GameItem { name = 'p2', state = 8, x = 250, y = 400, x0 = 300, y0 = 100, w = 40, h = 40 }, "
                           "GameItem { name = 'p1_glow', state = 0, x = 100, y = 100, w = 40, h = 40, visible = false }, "
                           "GameItem { name = 'p2_glow', state = 0, x = 300, y = 100, w = 40, h = 40, visible = false }, "
                         : children;
    // The comma after the keys is added only when there are keys, so the children follow directly
    // otherwise.
    Build(mField, "GameJoinPieces { name = 'pieces', show = true, w = 1024, h = 768, " + (keys.empty() ? "" : keys + ", ") +
                      pieces + "}");
    return TGameJoinPieces::Cast(Find("pieces"));
  }
  // mMainScene belongs to the fixture, so it outlives every dialog a test builds and deletes.
  TAniList mMainScene;
  bool Visible(const char* name) { return (Find(name)->GetFlags() & VK50::kWindowVisible) != 0; }
};

TEST_F(JoinPiecesTest, APieceSnapsOnlyStrictlyCloserThanFifteenPixelsToItsHome) {
  struct Case {
    int dx, dy;
    bool snaps;
  };
  // The squared distance is compared with 225: (9, 12) gives exactly 225 and stays loose, (9, 11)
  // gives 202 and snaps, and (0, −15) lies exactly at 15 and stays loose.
  const Case cases[] = {{9, 12, false}, {9, 11, true}, {-14, 0, true}, {0, -15, false}, {0, 0, true}, {40, 40, false}};
  TestSounds sounds({kPlacedSound});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
    // Each case builds a fresh dialog and deletes it at the end, so Item("p1") always finds that
    // case's piece.
    TGameJoinPieces* pieces = MakePieces("OnDown = \"Note('down')\"");
    TGameItem* piece = Item("p1");
    piece->SetPosition(100 + c.dx, 100 + c.dy);
    Release(pieces, piece);
    EXPECT_EQ(piece->GetRect().left, c.snaps ? 100 : 100 + c.dx);
    EXPECT_EQ(piece->GetRect().top, c.snaps ? 100 : 100 + c.dy);
    // A snapped piece loses its drag-only state (state 0), while a refused one keeps itOnlyDrag
    // where it was dropped.
    EXPECT_EQ(piece->GetState(), c.snaps ? 0u : static_cast<std::uint32_t>(itOnlyDrag));
    EXPECT_EQ(TakeSound(), c.snaps);
    EXPECT_EQ(Notes(), "end down") << "the drag ends and \"OnDown\" runs either way";
    EXPECT_EQ(mField->GetCapturedItem(), nullptr);
    mField->RemoveChild(pieces);
    delete pieces;
  }
}

TEST_F(JoinPiecesTest, ASnapTintsTheGlowsAppearsAndQueuesItsDisappearanceAndGoesBehindTheLoosePieces) {
  TGameJoinPieces* pieces = MakePieces("OnDown = ''");
  ASSERT_EQ(Order(pieces), "p2_glow p1_glow p2 p1");
  TGameItem* piece = Item("p2");
  piece->SetPosition(303, 104);
  Release(pieces, piece);
  // The snapped p2 moves behind the loose p1 but stays in front of both glows.
  EXPECT_EQ(Order(pieces), "p2_glow p1_glow p1 p2");
  EXPECT_TRUE(Visible("p2_glow"));
  EXPECT_FALSE(Visible("p1_glow"));
  // The call returns true only if the snap queued this exact command, and it also removes that
  // command from the list.
  EXPECT_TRUE(AniApi::RemoveDelayedCommand("DisappearItem(\"p2_glow\", 0.3);"));
  piece->UpdateAnimations(1.5f);
  EXPECT_LT(piece->GetColor().b, 0.6f) << "tinted";
  EXPECT_FALSE(pieces->IsDone()) << "the other piece is still loose";
}

TEST_F(JoinPiecesTest, WithOnUpdateGameASnapIsSilentAndTheTextSeesThePieceSnapped) {
  TGameJoinPieces* pieces =
      MakePieces("OnUpdateGame = \"Note(IsItemState('p1', 8)) Note(GetItemPos('p1', 0)) Note(GetItemParentName('p1'))\"");
  TestSounds sounds({kPlacedSound});
  TGameItem* piece = Item("p1");
  piece->SetPosition(95, 105);
  Release(pieces, piece);
  EXPECT_FALSE(TakeSound());
  // "false 100 pieces" shows the state was already cleared and the piece already moved home when
  // the text ran; "end" comes last, so the text runs before the drag ends.
  EXPECT_EQ(Notes(), "false 100 pieces end");
}

TEST_F(JoinPiecesTest, AutoSwapImageSwapsInsteadOfTintingAndGlowing) {
  TGameJoinPieces* pieces = MakePieces("AutoSwapImage = true");
  TGameItem* piece = Item("p1");
  piece->SetPosition(100, 100);
  Release(pieces, piece);
  EXPECT_TRUE(piece->IsSwappingImages());
  EXPECT_EQ(piece->GetState(), 0u);
  EXPECT_FALSE(Visible("p1_glow"));
  // No disappearance is queued, and the blue channel stays at 1, because a swap replaces both the
  // glow and the tint.
  EXPECT_FALSE(AniApi::RemoveDelayedCommand("DisappearItem(\"p1_glow\", 0.3);"));
  piece->UpdateAnimations(1.5f);
  EXPECT_FLOAT_EQ(piece->GetColor().b, 1.0f);
}

TEST_F(JoinPiecesTest, ThePuzzleIsSolvedOnlyWhenNoDirectItemKeepsAFlag) {
  for (int decorationState : {0, 1}) {
    SCOPED_TRACE(decorationState);
    // These children have no glows; "vase" is a direct item whose state is set per case, and
    // "deep" sits inside a plain window.
    TGameJoinPieces* pieces = MakePieces(
        "OnDoneGame = \"Note('done')\"",
        "GameItem { name = 'p1', state = 8, x = 150, y = 400, x0 = 100, y0 = 100, w = 40, h = 40 }, "
        "GameItem { name = 'p2', state = 8, x = 250, y = 400, x0 = 300, y0 = 100, w = 40, h = 40 }, "
        "GameItem { name = 'vase', state = " + std::to_string(decorationState) + " }, "
        "Window { name = 'frame', GameItem { name = 'deep', state = 1 } }, ");
    Item("p1")->SetPosition(100, 100);
    Release(pieces, Item("p1"));
    EXPECT_FALSE(pieces->IsDone());
    Item("p2")->SetPosition(300, 100);
    Release(pieces, Item("p2"));
    EXPECT_EQ(pieces->IsDone(), decorationState == 0) << "items below a child do not count";
    // On completion "MiniGameDone" is noted before the dialog's own "OnDoneGame" text.
    EXPECT_EQ(Notes(), decorationState == 0 ? "MiniGameDone:pieces done" : "");
    EXPECT_EQ(LuaBool("IsMiniGameDone('pieces')"), decorationState == 0);
    mField->RemoveChild(pieces);
    delete pieces;
  }
}

TEST_F(JoinPiecesTest, SkipSnapsTheLoosePiecesWithAFadeThenRunsOnSkipGameMiniGameDoneAndOnDoneGame) {
  ASSERT_NE(MakePieces("OnSkipGame = \"Note('skip')\", OnDoneGame = \"Note('done')\""), nullptr);
  EXPECT_FALSE(LuaBool("IsMiniGameDone('pieces')"));
  RunLua("SkipGame('pieces')");
  for (const char* name : {"p1", "p2"}) {
    TGameItem* piece = Item(name);
    EXPECT_EQ(piece->GetState(), 0u) << name;
    // Each piece goes to its home: x0 is 100 for p1 and 300 for p2, and y0 is 100 for both.
    EXPECT_EQ(piece->GetRect().left, piece->GetInitialX()) << name;
    EXPECT_EQ(piece->GetRect().top, 100) << name;
    EXPECT_FLOAT_EQ(piece->GetAlpha(), 0.0f) << name;
    ASSERT_NE(piece->GetFade(), nullptr) << name;
    EXPECT_FLOAT_EQ(piece->GetFade()->GetTargetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(piece->GetFade()->GetDuration(), 0.5f);
  }
  EXPECT_TRUE(Visible("p1_glow"));
  EXPECT_TRUE(Visible("p2_glow"));
  EXPECT_FALSE(AniApi::RemoveDelayedCommand("DisappearItem(\"p1_glow\", 0.3);")) << "Skip queues no disappearance";
  EXPECT_EQ(Notes(), "skip MiniGameDone:pieces done");
  EXPECT_TRUE(LuaBool("IsMiniGameDone('pieces')"));
  // A second skip on a finished game runs none of the three callbacks again.
  RunLua("SkipGame('pieces')");
  EXPECT_EQ(Notes(), "");
  Build(mField, "ImageWindow { name = 'scene', w = 10, h = 10 }");
  EXPECT_FALSE(LuaBool("IsMiniGameDone('scene')")) << "not a join-pieces game";
}

TEST_F(JoinPiecesTest, APressHandsNamesOverAsStringsAndUsesOrReturnsTheHeldItem) {
  // ItemUse returns gUse, so a test decides whether the held item is used up.
  RunLua("gUse = false function ItemUse(target, item) Note('use:' .. target .. ':' .. item) return gUse end "
         "function GoInventory(item) Note('inventory:' .. item) end");
  TGameJoinPieces* pieces = MakePieces("");
  EXPECT_TRUE(pieces->OnMouseDown({5, 5}));
  // With nothing held, the press goes to Common_WindowClick, which records the Lua type of the
  // name it receives.
  EXPECT_EQ(Notes(), "string:pieces");
  // The item's name holds both an apostrophe and double quotes, so it arrives intact only if it is
  // passed as a string value rather than pasted into Lua text.
  BuildLevel("GameItem { name = \"it's \\\"odd\\\"\" }");
  TGameItem* held = Item("it's \"odd\"");
  mField->SetCapturedItem(held);
  EXPECT_TRUE(pieces->OnMouseDown({5, 5}));
  // When ItemUse returns false, the item goes back through GoInventory and the press still reaches
  // the window click.
  EXPECT_EQ(Notes(), "use:pieces:it's \"odd\" inventory:it's \"odd\" string:pieces");
  RunLua("gUse = true");
  EXPECT_TRUE(pieces->OnMouseDown({5, 5}));
  // When ItemUse returns true, GoInventory is still called, but no window click follows.
  EXPECT_EQ(Notes(), "use:pieces:it's \"odd\" inventory:it's \"odd\"") << "given back; no window click";
  // The held item is released so that none stays captured after the test.
  mField->SetCapturedItem(nullptr);
}

TEST_F(JoinPiecesTest, ARestorePutsTheLooseShownPiecesInFrontOfEveryOtherItem) {
  struct Case {
    const char* children;  // front first
    const char* order;     // after the restore
  };
  // l: loose (itOnlyDrag), s: snapped, h: loose but hidden, w: a plain window.
  const Case cases[] = {
      {"s1 l1 s2 l2 w", "l1 l2 s1 s2 w"},
      {"l1 s1 l2 s2", "l1 l2 s1 s2"},
      {"w s1 h1 l1", "w l1 s1 h1"},
      {"s1 s2", "s1 s2"},
      {"l1 l2", "l1 l2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    std::string children;
    std::string names = c.children;
    // Built back to front: each new child goes to the front.
    for (std::size_t end = names.size(); end != std::string::npos && end > 0;) {
      const std::size_t start = names.rfind(' ', end - 1);
      const std::string name = names.substr(start == std::string::npos ? 0 : start + 1,
                                            end - (start == std::string::npos ? 0 : start + 1));
      if (name[0] == 'w') {
        children += "Window { name = '" + name + "' }, ";
      } else {
        // "s" builds a snapped piece (state 0); "l" and "h" build loose pieces (state 8), and "h"
        // is also hidden.
        children += "GameItem { name = '" + name + "', state = " + (name[0] == 's' ? "0" : "8") +
                    (name[0] == 'h' ? ", visible = false" : "") + " }, ";
      }
      end = start == std::string::npos ? 0 : start;
    }
    TGameJoinPieces* pieces = MakePieces("", children);
    ASSERT_EQ(Order(pieces), c.children);
    VK50::TBuffer saved;
    pieces->Serialize(saved);
    saved.SetPosition(0);
    // The record is read back into the same dialog, so any change in order comes from Deserialize
    // itself; in "w s1 h1 l1" the plain window stays in front and the hidden loose piece stays
    // behind the snapped one.
    ASSERT_TRUE(pieces->Deserialize(saved));
    EXPECT_EQ(Order(pieces), c.order);
    mField->RemoveChild(pieces);
    delete pieces;
  }
}

}  // namespace
