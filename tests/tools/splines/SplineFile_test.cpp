// The spline file as the editor writes it and as both readers read it: the
// written elements, attribute order and number forms, the reading rules for
// missing and odd values, and a written spline read back exactly.
#include "game/items/SplineFile.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/LogCapture.h"
#include "tests/common/TempGameFolder.h"

namespace {

// Parses into a copy of the given spline, so any field the reader leaves untouched keeps the
// starting value. The parse is expected to succeed.
TSpline Read(const std::string& xml, TSpline spline = TSpline()) {
  EXPECT_TRUE(ReadSplineXml(xml.data(), xml.size(), "test", spline)) << xml;
  return spline;
}

// Every field differs from its default, so a reader that keeps or resets a field shows up in the
// tests. Kind 1 is written "Corner" and kind 4 "Unknown".
TSpline TwoPoints() {
  TSpline spline;
  spline.anchorX = 12;
  spline.anchorY = -7;
  spline.moveType = TSpline::kMoveTangentDirection;
  spline.length = 200.5f;
  spline.maxTime = 10000000;
  TSplinePoint a;
  a.type = 1;
  a.x = 100;
  a.y = 200;
  a.vx1 = 130;
  a.vy1 = 200;
  a.vx2 = 70;
  a.vy2 = 200;
  a.acceleration = 12.25f;
  a.nextFrame = 0;
  a.morphTime = 10;
  a.angleFactor = 1;
  // b copies all of a's fields, so it differs from a only in the six fields set below.
  TSplinePoint b = a;
  b.type = 4;
  b.x = 300;
  b.nextFrame = -1;
  b.angleMorphTime = 250;
  b.speed = 70.5f;
  b.time = 0.125f;
  spline.points = {a, b};
  return spline;
}

// Integers are written plain and floats with six decimals. Move type 2 is written
// "TangentDirection", and the element name "SplineLenght" is written as spelled here.
TEST(SplineFileWriteTest, ElementsAttributeOrderAndNumberForms) {
  const std::string text = WriteSplineXml(TwoPoints());
  const std::string expected =
      "<?xml version=\"1.0\" ?>\n"
      "<Spline>\n"
      "    <AnchorPoint x=\"12\" y=\"-7\" />\n"
      "    <MoveType type=\"TangentDirection\" />\n"
      "    <SplineLenght value=\"200.500000\" />\n"
      "    <MaxTime value=\"10000000.000000\" />\n"
      "    <Basepoints>\n"
      "        <Basepoint type=\"Corner\" x=\"100\" y=\"200\" vx1=\"130\" vy1=\"200\" vx2=\"70\" vy2=\"200\" "
      "Acceleration=\"12.250000\" NextFrame=\"0\" MorphTime=\"10\" AngleFactor=\"1.000000\" AngleMorphTime=\"0\" "
      "Speed=\"0.000000\" Time=\"0.000000\" />\n"
      "        <Basepoint type=\"Unknown\" x=\"300\" y=\"200\" vx1=\"130\" vy1=\"200\" vx2=\"70\" vy2=\"200\" "
      "Acceleration=\"12.250000\" NextFrame=\"-1\" MorphTime=\"10\" AngleFactor=\"1.000000\" AngleMorphTime=\"250\" "
      "Speed=\"70.500000\" Time=\"0.125000\" />\n"
      "    </Basepoints>\n"
      "</Spline>\n";
  EXPECT_EQ(text, expected);
}

TEST(SplineFileWriteTest, AnEmptySplineStillWritesAllFiveChildren) {
  TSpline empty;
  // 7 is not a named move type, so it is written "Unknown". An empty point list becomes a
  // self-closing <Basepoints />.
  empty.moveType = 7;
  const std::string text = WriteSplineXml(empty);
  EXPECT_EQ(text,
            "<?xml version=\"1.0\" ?>\n<Spline>\n    <AnchorPoint x=\"0\" y=\"0\" />\n"
            "    <MoveType type=\"Unknown\" />\n    <SplineLenght value=\"0.000000\" />\n"
            "    <MaxTime value=\"0.000000\" />\n    <Basepoints />\n</Spline>\n");
  // Read back: an unknown move type is Default, and there are no points.
  TSpline read = TwoPoints();
  // Reading into TwoPoints() shows that the two held points are cleared and the move type is reset
  // instead of kept.
  read = Read(text, read);
  EXPECT_EQ(read.moveType, TSpline::kMoveDefault);
  EXPECT_TRUE(read.points.empty());
}

TEST(SplineFileWriteTest, AWrittenSplineReadsBackExactly) {
  const TSpline spline = TwoPoints();
  const TSpline read = Read(WriteSplineXml(spline));
  EXPECT_EQ(read.anchorX, 12);
  EXPECT_EQ(read.anchorY, -7);
  EXPECT_EQ(read.moveType, TSpline::kMoveTangentDirection);
  // 200.5 and 10000000 are exactly representable, so exact equality holds after the "%f" text is
  // parsed back.
  EXPECT_EQ(read.length, 200.5f);
  EXPECT_EQ(read.maxTime, 10000000.0f);
  ASSERT_EQ(read.points.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const TSplinePoint& a = spline.points[i];
    const TSplinePoint& b = read.points[i];
    // Kind 4 is written "Unknown" and comes back as a Bezier point.
    EXPECT_EQ(b.type, i == 0 ? 1 : 3);
    EXPECT_EQ(b.x, a.x);
    EXPECT_EQ(b.y, a.y);
    EXPECT_EQ(b.vx1, a.vx1);
    EXPECT_EQ(b.vy1, a.vy1);
    EXPECT_EQ(b.vx2, a.vx2);
    EXPECT_EQ(b.vy2, a.vy2);
    EXPECT_EQ(b.acceleration, a.acceleration);
    EXPECT_EQ(b.nextFrame, a.nextFrame);
    EXPECT_EQ(b.morphTime, a.morphTime);
    EXPECT_EQ(b.angleFactor, a.angleFactor);
    EXPECT_EQ(b.angleMorphTime, a.angleMorphTime);
    EXPECT_EQ(b.speed, a.speed);
    EXPECT_EQ(b.time, a.time);
  }
  // Six decimals: what is finer is rounded on writing.
  TSpline fine;
  // 1.0000004f is written "1.000000" and so reads back as 1.0.
  fine.length = 1.0000004f;
  EXPECT_EQ(Read(WriteSplineXml(fine)).length, 1.0f);
}

TEST(SplineFileReadTest, MissingOrUnparsableValuesKeepWhatTheSplineHeld) {
  TSpline held = TwoPoints();
  // In the held spline, x='abc' and a missing y keep 12 and -7, and value='x' keeps 200.5. The
  // point values do not come from the held points: vy2='nope' reads 0, not 200.
  const TSpline read = Read(
      "<Spline><AnchorPoint x='abc'/><MoveType/><SplineLenght value='x'/><MaxTime/>"
      "<Basepoints><Basepoint x='5' vy2='nope' Speed='fast' NextFrame='' Time='2.5'/></Basepoints></Spline>",
      held);
  EXPECT_EQ(read.anchorX, 12);
  EXPECT_EQ(read.anchorY, -7);
  EXPECT_EQ(read.moveType, TSpline::kMoveDefault);  // a missing type is Default
  EXPECT_EQ(read.length, 200.5f);
  EXPECT_EQ(read.maxTime, 10000000.0f);
  ASSERT_EQ(read.points.size(), 1u);
  // A point starts as a Bezier point with every number 0.
  const TSplinePoint& p = read.points[0];
  EXPECT_EQ(p.type, 3);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.vy2, 0);
  EXPECT_EQ(p.nextFrame, 0);
  EXPECT_EQ(p.angleFactor, 0);
  EXPECT_EQ(p.speed, 0);
  EXPECT_EQ(p.time, 2.5f);
}

// Names must match exactly, case included. Any move-type name other than "TangentDirection" reads
// as Default (1), and any kind other than "Corner" (1) or "BezierCorner" (2) reads as Bezier (3).
TEST(SplineFileReadTest, MoveTypesAndPointKindsByTheirExactNames) {
  struct Case {
    const char* move;
    std::int32_t moveType;
    const char* kind;
    std::int32_t type;
  };
  const Case cases[] = {
      {"TangentDirection", 2, "Corner", 1},  {"tangentdirection", 1, "BezierCorner", 2},
      {"Default", 1, "Bezier", 3},           {"TANGENTDIRECTION", 1, "corner", 3},
      {"", 1, "Unknown", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    const TSpline read = Read(std::string("<Spline><MoveType type='") + c.move + "'/><Basepoints><Basepoint type='" +
                              c.kind + "'/></Basepoints></Spline>");
    EXPECT_EQ(read.moveType, c.moveType);
    ASSERT_EQ(read.points.size(), 1u);
    EXPECT_EQ(read.points[0].type, c.type);
  }
}

TEST(SplineFileReadTest, AnyElementUnderBasepointsIsAPointUnlessACommentLeads) {
  // Element names under Basepoints are not checked, and a comment between two points is skipped:
  // three points are read.
  const TSpline named = Read(
      "<Spline><Basepoints><Basepoint x='1'/><P x='2'/><!-- between --><Anything x='3'/></Basepoints></Spline>");
  ASSERT_EQ(named.points.size(), 3u);
  EXPECT_EQ(named.points[2].x, 3);
  // A leading comment (or text) there means no points at all.
  for (const char* lead : {"<!-- points -->", "text"}) {
    SCOPED_TRACE(lead);
    // Starting from TwoPoints(), an empty result shows the held points are dropped, not kept.
    const TSpline read =
        Read(std::string("<Spline><Basepoints>") + lead + "<Basepoint x='1'/></Basepoints></Spline>", TwoPoints());
    EXPECT_TRUE(read.points.empty());
  }
  // Without "Basepoints" the list is empty.
  EXPECT_TRUE(Read("<Spline><MaxTime value='3'/></Spline>", TwoPoints()).points.empty());
}

TEST(SplineFileReadTest, AWrongRootLeavesTheDataAsItWas) {
  LogCapture log;
  // "spline" differs only in case, "<Path/>" has another root, and "<Spline" does not parse. In
  // each case the call returns false and the spline is left unchanged.
  for (const std::string xml : {"<spline><Basepoints><P/></Basepoints></spline>", "<Path/>", "<Spline"}) {
    SCOPED_TRACE(xml);
    TSpline spline = TwoPoints();
    EXPECT_FALSE(ReadSplineXml(xml.data(), xml.size(), "test", spline));
    EXPECT_EQ(spline.points.size(), 2u);
    EXPECT_EQ(spline.anchorX, 12);
    EXPECT_EQ(spline.moveType, TSpline::kMoveTangentDirection);
  }
}

TEST(SplineFileWriteTest, SavesThroughTheFileLayerAndRefusesWhatDoesNotOpen) {
  TempGameFolder folder;
  // "desktop:walk.xml" lands in the folder's desktop/walk.xml, and the bytes saved are exactly
  // WriteSplineXml's text.
  ASSERT_TRUE(SaveSplineFile("desktop:walk.xml", TwoPoints()));
  EXPECT_EQ(folder.Read("desktop/walk.xml"), WriteSplineXml(TwoPoints()));
  TSpline read;
  ASSERT_TRUE(ReadSplineFile("desktop:walk.xml", read));
  EXPECT_EQ(read.points.size(), 2u);
  LogCapture log;
  // A path that cannot be opened returns false.
  EXPECT_FALSE(SaveSplineFile("::/nonexistent-root/x.xml", TwoPoints()));
  EXPECT_FALSE(ReadSplineFile("desktop:missing.xml", read));
  // The failed read of a missing file leaves the earlier two points in place.
  EXPECT_EQ(read.points.size(), 2u);
}

}  // namespace
