// The level text and image collectors on fixture folders: string tables
// copied once and their loaders rewritten on every run, the names of the
// copies, pictures of hidden-object items by scene with "_01" for a second
// item of a name, ".png" not doubled, and names that would leave their
// folder skipped.
#include <gtest/gtest.h>

#include <string>

#include "GeneratorTestSupport.h"
#include "tools/generators/GeneratorCommands.h"

namespace {

using LevelCollectorsTest = GeneratorTest;

// Text files are named after their folders: "levels/scenes/level2" gives scene2.xml, while level1,
// final_ce and extras keep their names.
TEST_F(LevelCollectorsTest, CreateTextsCopiesOnceAndRewritesTheLoaders) {
  // The texts folder exists before the run.
  mFolder.MakeFolder("assets/texts");
  Write("assets/scripts/levels/level1/strings.xml", "level one");
  Write("assets/scripts/levels/scenes/level2/strings.xml", "scene two");
  Write("assets/scripts/levels/final_ce/strings.xml", "final");
  Write("assets/scripts/extras/strings.xml", "extras");
  // level3 is a level folder with no strings.xml in it.
  mFolder.MakeFolder("assets/scripts/levels/level3");
  CreateTextsCommand();
  EXPECT_EQ(Read("assets/texts/level1.xml"), "level one");
  EXPECT_EQ(Read("assets/texts/scene2.xml"), "scene two");
  EXPECT_EQ(Read("assets/texts/final_ce.xml"), "final");
  EXPECT_EQ(Read("assets/texts/extras.xml"), "extras");
  // The loader is one exact line with no trailing newline.
  EXPECT_EQ(Read("assets/scripts/levels/level1/_info.txt"), "LoadStringTable(\"assets/texts/level1.xml\");");
  EXPECT_EQ(Read("assets/scripts/levels/scenes/level2/_info.txt"), "LoadStringTable(\"assets/texts/scene2.xml\");");
  EXPECT_EQ(Read("assets/scripts/extras/_info.txt"), "LoadStringTable(\"assets/texts/extras.xml\");");
  // A folder without a string table still gets its loader; a missing one
  // gets nothing.
  EXPECT_EQ(Read("assets/scripts/levels/level3/_info.txt"), "LoadStringTable(\"assets/texts/level3.xml\");");
  EXPECT_FALSE(Exists("assets/texts/level3.xml"));
  // level4 was never made, so it gets no loader.
  EXPECT_FALSE(Exists("assets/scripts/levels/level4/_info.txt"));

  Write("assets/scripts/levels/level1/strings.xml", "changed");
  // A stale loader is overwritten, while the copied table below is not.
  Write("assets/scripts/levels/level1/_info.txt", "stale");
  CreateTextsCommand();
  EXPECT_EQ(Read("assets/texts/level1.xml"), "level one") << "the first copy is kept";
  EXPECT_EQ(Read("assets/scripts/levels/level1/_info.txt"), "LoadStringTable(\"assets/texts/level1.xml\");");
}

TEST_F(LevelCollectorsTest, CreateImagesCollectsPicturesByScene) {
  // Two items share the name it_cup with different images. The image name "Cup2" reaches the file
  // cup2.png.
  Write("assets/scripts/levels/level1/items_ispy_study.lua",
        "function AddISpyItems_study(t)\n"
        "  GameItem { name = \"it_cup\", image = \"cup\", state = itAvailable }\n"
        "  GameItem { name = \"it_cup\", image = \"Cup2\", state = itAvailable }\n"
        "  GameItem { name = \"it_vase\", image = \"room/vase.png\", state = itAvailable }\n"
        "  GameItem { name = \"it_for_later\", image = \"cup\", state = itAvailable }\n"
        "  GameItem { name = \"for_now\", image = \"cup\", state = itAvailable }\n"
        "  GameItem { name = \"it_bell\", image = \"cup\", state = itAvailable + itTrigger }\n"
        "  GameItem { name = \"it_away\", image = \"../../../../secret\", state = itAvailable }\n"
        "end\n");
  Write("assets/scripts/levels/level1/sub/items_ispy_misc.lua",
        "GameItem { name = \"it_rope\", image = \"rope\", state = itAvailable }\n");
  // Pictures are looked up under assets/images with the script's level path plus "ispy/". The
  // script in "sub" therefore looks in sub/ispy.
  Write("assets/images/levels/level1/ispy/cup.png", "first cup");
  Write("assets/images/levels/level1/ispy/cup2.png", "second cup");
  Write("assets/images/levels/level1/ispy/room/vase.png", "vase");
  Write("assets/images/levels/level1/sub/ispy/rope.png", "rope");
  // secret.png sits at the folder root, where the "../" path of it_away would lead.
  Write("secret.png", "secret");
  CreateImagesCommand();
  EXPECT_EQ(Read("Ispy_items/study/it_cup.png"), "first cup");
  EXPECT_EQ(Read("Ispy_items/study/it_cup_01.png"), "second cup");
  // "room/vase.png" is used as given, with no second ".png", and the copy is named after the item
  // alone.
  EXPECT_EQ(Read("Ispy_items/study/it_vase.png"), "vase");
  EXPECT_EQ(Read("Ispy_items/it_rope.png"), "rope") << "a script without a scene: directly in Ispy_items";
  // These three items, kept out of the lists above, get no picture either.
  EXPECT_FALSE(Exists("Ispy_items/study/it_for_later.png"));
  EXPECT_FALSE(Exists("Ispy_items/study/for_now.png"));
  EXPECT_FALSE(Exists("Ispy_items/study/it_bell.png"));
  EXPECT_FALSE(Exists("Ispy_items/study/it_away.png"));
  EXPECT_TRUE(Logged("Warning: CreateImages skips the item 'it_away'"));

  // A second run finds the names taken and numbers on.
  CreateImagesCommand();
  // it_cup and it_cup_01 are taken, so the first cup goes to _02. With _02 now taken as well, the
  // second cup goes to _03.
  EXPECT_EQ(Read("Ispy_items/study/it_cup_02.png"), "first cup");
  EXPECT_EQ(Read("Ispy_items/study/it_cup_03.png"), "second cup");
  // Earlier copies are never overwritten; each run only adds new numbered files.
  EXPECT_EQ(Read("Ispy_items/study/it_cup.png"), "first cup");
}

}  // namespace
