// A held drag-only item released over its own parent: a wheels or a
// join-pieces game takes the release itself (the item lets it pass and
// stays held for the game to place), any other parent ends the drag.
#include <gtest/gtest.h>

#include <string>

#include "MiniGameTestSupport.h"

namespace {

class MiniGameReleaseTest : public MiniGameTest {};

TEST_F(MiniGameReleaseTest, OnlyAMiniGameParentTakesTheReleaseOfADragOnlyItem) {
  Build(mField,
        "GameWheels { name = 'wheels', show = true, w = 200, h = 200,"
        "  GameItem { name = 'it_wheel1', state = 8, w = 20, h = 20 } },"
        "GameJoinPieces { name = 'pieces', show = true, w = 200, h = 200,"
        "  GameItem { name = 'piece', state = 8, w = 20, h = 20 } },"
        "Window { name = 'plain', w = 200, h = 200, GameItem { name = 'loose', state = 8, w = 20, h = 20 } }");
  struct Case {
    const char* item;
    bool passedOn;
  };
  const Case cases[] = {{"it_wheel1", true}, {"piece", true}, {"loose", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    TGameItem* item = Item(c.item);
    ASSERT_NE(item, nullptr);
    mField->SetCapturedItem(item);
    EXPECT_EQ(item->OnMouseUp({5, 5}), !c.passedOn);
    EXPECT_EQ(mField->GetCapturedItem(), c.passedOn ? item : nullptr);
    mField->SetCapturedItem(nullptr);
  }
}

}  // namespace
