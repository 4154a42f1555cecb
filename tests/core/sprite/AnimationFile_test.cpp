/*
 * Exercises the two readers that fill a TAnimatedTextureData. ReadAnimationXml reads XML
 * descriptions and ReadAnimationAnm reads the tagged binary format, while ReadAnimationDescription
 * finds a description file by name. The XML tests check how attributes map to fields, mapping
 * padding, and how registration points and matrices pass from one frame to the next. They also
 * check timelines, keyframes and the log line each rejected description leaves. The binary tests
 * build files with AnmWriter through AnmHeader, an FRMS tag and then AnmFrame, in that order, and
 * check versions, truncation and counts larger than the file. Settings change only through
 * ScopedSettings, so each test sees its own values.
 */
#include "core/sprite/AnimationFile.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/SpriteTestSupport.h"

namespace {

using namespace VK50;
using sprite_test::AnmWriter;
using sprite_test::LogCapture;
using sprite_test::MemoryFiles;
using sprite_test::ScopedSettings;

// Every XML case is read under the name anim/test, which is the name the expected log lines quote.
bool ReadXml(const std::string& text, TAnimatedTextureData& data) {
  return ReadAnimationXml(text.data(), text.size(), "anim/test", data, {});
}

// The string's bytes are passed as unsigned bytes with their full size, so zero bytes written by
// AnmWriter stay part of the data.
bool ReadAnm(const std::string& bytes, TAnimatedTextureData& data) {
  return ReadAnimationAnm(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), data, {});
}

// The root element may have any name; its name and source attributes fill the data. A frame
// without alpha reads 1.0. The maximum sizes are taken over all frames: widths 30 and 33 give 33,
// and heights 20 and 12 give 20.
TEST(AnimationXml, AnyRootNameWithImageAndFrames) {
  TAnimatedTextureData data;
  ASSERT_TRUE(ReadXml(R"(<door name="door" source="door.psd">
      <img name="door.png" mask="door_mask.png" regx="3" regy="4" w="64" h="32"/>
      <framelist>
        <frame name="a" x="1" y="2" w="30" h="20" regx="5" regy="6" alpha="0.5">
          <anchor name="knob" x="7" y="8"/><anchor name="hinge" x="-1" y="9"/>
        </frame>
        <frame name="b" x="31" y="2" w="33" h="12"/>
      </framelist></door>)",
                      data));
  EXPECT_STREQ(data.name.Data(), "door");
  EXPECT_STREQ(data.source.Data(), "door.psd");
  EXPECT_STREQ(data.imageName.Data(), "door.png");
  EXPECT_STREQ(data.maskName.Data(), "door_mask.png");
  EXPECT_EQ(data.imageRegX, 3);
  EXPECT_EQ(data.imageRegY, 4);
  EXPECT_EQ(data.imageWidth, 64);
  EXPECT_EQ(data.imageHeight, 32);
  ASSERT_EQ(data.frameCount, 2);
  const TAnimatedTextureFrame& a = data.frames[0];
  EXPECT_FLOAT_EQ(a.alpha, 0.5f);
  ASSERT_EQ(a.anchorCount, 2);
  EXPECT_STREQ(a.anchors[1].name.Data(), "hinge");
  EXPECT_EQ(a.anchors[1].x, -1);
  EXPECT_EQ(a.anchors[1].y, 9);
  EXPECT_FLOAT_EQ(data.frames[1].alpha, 1.0f);
  EXPECT_EQ(data.maxFrameWidth, 33);
  EXPECT_EQ(data.maxFrameHeight, 20);
  // No timeline element: the default timeline.
  ASSERT_NE(data.GetTimeline("main"), nullptr);
  // The default timeline holds one keyframe per frame, here 2.
  EXPECT_EQ(data.GetTimeline("main")->GetKeyframeCount(), 2);
}

// With mapping_padding 1, every frame rectangle shrinks by the padding on each side and the
// registration point moves with it. For example, x 10 becomes 11, w 22 becomes 22 - 2 = 20, regx 5
// becomes 4 and regy 6 becomes 5.
TEST(AnimationXml, PaddingInheritanceAndMatrices) {
  TAnimatedTextureData data;
  ASSERT_TRUE(ReadXml(R"(<sequence mapping_padding="1"><img name="i.png"/><framelist>
      <frame x="10" y="10" w="22" h="22" regx="5" regy="6"/>
      <frame x="0" y="0" w="4" h="4" xform="1 0 0 1"/>
      <frame x="0" y="0" w="4" h="4"/>
      <frame x="0" y="0" w="4" h="4" regx="2" xform="2 0 0 2 5 0 9 9"/>
      <frame x="0" y="0" w="4" h="4" xform=""/>
      </framelist></sequence>)",
                      data));
  ASSERT_EQ(data.frameCount, 5);
  const TAnimatedTextureFrame& f0 = data.frames[0];
  EXPECT_EQ(std::vector<int>({f0.x, f0.y, f0.w, f0.h, f0.regX, f0.regY}),
            std::vector<int>({11, 11, 20, 20, 4, 5}));
  EXPECT_FALSE(f0.HasMatrix());
  // Without "regx" the previous frame's point; "xform" of four numbers.
  const TAnimatedTextureFrame& f1 = data.frames[1];
  EXPECT_EQ(f1.regX, 4);
  EXPECT_EQ(f1.regY, 5);
  // Four xform numbers fill the linear part; the two translation entries stay 0.
  EXPECT_EQ(std::vector<float>(f1.matrix, f1.matrix + 6), std::vector<float>({1, 0, 0, 1, 0, 0}));
  // Without either: both from the previous frame.
  const TAnimatedTextureFrame& f2 = data.frames[2];
  EXPECT_EQ(f2.regX, 4);
  EXPECT_EQ(std::vector<float>(f2.matrix, f2.matrix + 6), std::vector<float>({1, 0, 0, 1, 0, 0}));
  // A missing "regy" beside "regx" reads as 0 (minus the padding); extra
  // numbers in "xform" are not read.
  const TAnimatedTextureFrame& f3 = data.frames[3];
  // Worked: regx 2 - 1 = 1, and the absent regy gives 0 - 1 = -1.
  EXPECT_EQ(f3.regX, 1);
  EXPECT_EQ(f3.regY, -1);
  EXPECT_EQ(std::vector<float>(f3.matrix, f3.matrix + 6), std::vector<float>({2, 0, 0, 2, 5, 0}));
  // An empty "xform" is present: nothing inherited, no matrix.
  EXPECT_FALSE(data.frames[4].HasMatrix());
}

// The padding comes from the animationmappingpadding setting when the root has no mapping_padding.
// Here 2 turns x 1 into 3 and w 10 into 10 - 4 = 6. A first frame has nothing to inherit, so its
// registration point stays 0 and gets no padding subtracted.
TEST(AnimationXml, FirstFrameWithoutRegistrationOrMatrixAndPaddingFromSettings) {
  ScopedSettings settings("animationmappingpadding", "2");
  TAnimatedTextureData data;
  ASSERT_TRUE(ReadXml(R"(<a><img/><framelist><frame x="1" y="1" w="10" h="10"/></framelist></a>)", data));
  const TAnimatedTextureFrame& f = data.frames[0];
  EXPECT_EQ(f.x, 3);
  EXPECT_EQ(f.w, 6);
  EXPECT_EQ(f.regX, 0);
  EXPECT_EQ(f.regY, 0);
  EXPECT_FALSE(f.HasMatrix());
}

// A nameless timeline with one keyframe of each kind.
constexpr const char kEveryKeyframe[] = R"(<timeline frametime="80">
        <keyframe frame="3" time="pause"/>
        <keyframe name="loop" frame="1" time="120"/>
        <keyframe jumpto="loop" lua="never" comment="c"/>
        <keyframe switchtotimeline="other" lua="x"/>
        <keyframe frame="2" lua="thisAnim.delay=1"/>
        <keyframe comment="just words" time=""/>
        <keyframe/>
      </timeline>)";

// First checks timeline naming, replacement and jump resolution over three frames, then reads the
// nameless timeline alone to check each keyframe kind.
TEST(AnimationXml, Timelines) {
  LogCapture log;
  TAnimatedTextureData data;
  ASSERT_TRUE(ReadXml(std::string("<s><img/><framelist><frame/><frame/><frame/></framelist>") + kEveryKeyframe +
                          R"(<timeline name="main" frametime="10"><keyframe frame="1"/></timeline>
      <timeline name="other"><keyframe jumpto="missing"/></timeline></s>)",
                      data));
  // Only main and other remain, because the nameless timeline and the later main share one name.
  ASSERT_EQ(data.timelines.size(), 2u);
  // The nameless timeline was stored as "main" and replaced by the later one.
  EXPECT_EQ(data.GetTimeline("main")->GetDefaultFrameTime(), 10);
  // An unresolved jumpto logs one line and stores 0 as its parameter.
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Frame name not found: missing"});
  EXPECT_STREQ(data.GetTimeline("other")->GetKeyframe(0)->parameter.Data(), "0");
  // A timeline without frametime has a default frame time of 0.
  EXPECT_EQ(data.GetTimeline("other")->GetDefaultFrameTime(), 0);

  TAnimatedTextureData again;
  ASSERT_TRUE(ReadXml(std::string("<s><img/><framelist><frame/></framelist>") + kEveryKeyframe + "</s>", again));
  const auto timeline = again.GetTimeline("main");
  ASSERT_NE(timeline, nullptr);
  ASSERT_EQ(timeline->GetKeyframeCount(), 7);
  struct Expected {
    int command, frame, time;
    const char* parameter;
  };
  // Frame attributes count from 1 and are stored from 0, so frame 3 becomes 2. A jumpto names a
  // keyframe and is stored as that keyframe's index in text, so loop, the second keyframe, becomes
  // 1. Keyframes with no time, or an empty one, read kNoTime.
  const Expected expected[] = {
      {T2dKeyFrame::kFrame, 2, T2dKeyFrame::kPause, ""},
      {T2dKeyFrame::kFrame, 0, 120, ""},
      {T2dKeyFrame::kJumpTo, 0, T2dKeyFrame::kNoTime, "1"},  // the jump wins over "lua"
      {T2dKeyFrame::kSwitchToTimeline, 0, T2dKeyFrame::kNoTime, "other"},
      {T2dKeyFrame::kLua, 1, T2dKeyFrame::kNoTime, "thisAnim.delay=1"},
      {T2dKeyFrame::kComment, 0, T2dKeyFrame::kNoTime, "just words"},
      {T2dKeyFrame::kNone, 0, T2dKeyFrame::kNoTime, ""},
  };
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const T2dKeyFrame* key = timeline->GetKeyframe(i);
    EXPECT_EQ(key->command, expected[i].command);
    EXPECT_EQ(key->frame, expected[i].frame);
    EXPECT_EQ(key->time, expected[i].time);
    EXPECT_STREQ(key->parameter.Data(), expected[i].parameter);
  }
  EXPECT_STREQ(timeline->GetKeyframe(1)->name.Data(), "loop");
  // 120 ms plus the none keyframe's 80.
  EXPECT_FLOAT_EQ(timeline->GetLength(), 0.2f);
}

// The script element is read only while animreadoldscript is set. Its luascript attribute is used
// when it has text; otherwise the element's inner text is used.
TEST(AnimationXml, OldScriptOnlyWithTheSetting) {
  const std::string text =
      R"(<s><img/><framelist><frame/></framelist><script luascript="">old text</script></s>)";
  TAnimatedTextureData without;
  ASSERT_TRUE(ReadXml(text, without));
  EXPECT_FALSE(without.script.HasText());

  ScopedSettings settings("animreadoldscript", "1");
  TAnimatedTextureData with;
  ASSERT_TRUE(ReadXml(text, with));
  EXPECT_STREQ(with.script.Data(), "old text");
  TAnimatedTextureData attribute;
  ASSERT_TRUE(ReadXml(R"(<s><img/><framelist><frame/></framelist><script luascript="a=1">b</script></s>)",
                      attribute));
  EXPECT_STREQ(attribute.script.Data(), "a=1");
}

// Each rejected description returns false and logs exactly one line. The count is two when the
// parser first reports a missing root element. A null line fixes only the count, because the
// parser's own wording is not checked.
TEST(AnimationXml, BadDescriptionsFailWithALogLine) {
  const struct {
    const char* text;
    const char* line;  // null: the checked entry's own line
    const char* next = nullptr;  // a line after the checked entry's
  } cases[] = {
      {"", nullptr},
      {"<a><img/>", nullptr},
      {"<?xml version=\"1.0\"?><!-- nothing -->", nullptr, "Animation anim/test does not contain a sequence node"},
      {"<a><framelist><frame/></framelist></a>", "Animation anim/test does not contain an img node"},
      {"<a><img/></a>", "Animation anim/test does not contain a framelist node"},
      {"<a><img/><framelist><anchor/></framelist></a>", "Animation anim/test does not contain any frames!"},
      {"<a><img/><framelist>\xff</framelist></a>", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LogCapture log;
    TAnimatedTextureData data;
    EXPECT_FALSE(ReadXml(c.text, data));
    const std::vector<std::string> lines = log.Take();
    // Two lines are expected only where next is set: the parser's line first, then the reader's.
    ASSERT_EQ(lines.size(), c.next != nullptr ? 2u : 1u);
    if (c.line != nullptr) {
      EXPECT_EQ(lines[0], c.line);
    }
    if (c.next != nullptr) {
      EXPECT_NE(lines[0].find("has no root element"), std::string::npos);
      EXPECT_EQ(lines[1], c.next);
    }
  }
}

// Arithmetic on attribute values is done in 32 bits and wraps. For example, x 2147483647 plus
// padding 2147483647 is 4294967294, which as an int32 is -2.
TEST(AnimationXml, ValuesBeyondThirtyTwoBitsWrap) {
  TAnimatedTextureData data;
  ASSERT_TRUE(ReadXml(R"(<a mapping_padding="2147483647"><img/><framelist>
      <frame x="2147483647" w="-2147483648" regx="-2147483648"/></framelist></a>)",
                      data));
  EXPECT_EQ(data.frames[0].x, static_cast<std::int32_t>(2147483647LL + 2147483647LL));
}

// Writes the ANIM tag with an int 0, the version, name and source, then the IMGN tag with
// registration point and image size. Version 1 carries four more ints, which never show up in the
// read values 1, 2, 64, 32. Then come the image name and an empty mask name.
AnmWriter AnmHeader(int version) {
  AnmWriter anm;
  anm.Tag("ANIM").Int(0).Int(version).String("door").String("door.psd");
  anm.Tag("IMGN").Int(1).Int(2).Int(64).Int(32);
  if (version == 1) anm.Int(9).Int(9).Int(9).Int(9);
  anm.String("door.png").String("");
  return anm;
}

// Writes one frame record in this order: regX, regY, x, y, w, h; alpha only after version 1; a
// six-float matrix; the frame name; then an anchor count and, per anchor, x, y and name. Anchor i
// gets x i and y -i.
void AnmFrame(AnmWriter& anm, int version, int w, float alpha, int anchors) {
  anm.Int(3).Int(4).Int(10).Int(20).Int(w).Int(8);
  if (version > 1) anm.Float(alpha);
  anm.Float(2).Float(0).Float(0).Float(2).Float(5).Float(0).String("f");
  anm.Int(anchors);
  for (int i = 0; i < anchors; ++i) anm.Int(i).Int(-i).String("anchor");
}

// Version 1 frames carry no alpha and read 1.0. Both versions read the same geometry, matrix and
// anchors, and the default timeline gets one keyframe per frame.
TEST(AnimationAnm, VersionsOneAndTwo) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    AnmWriter anm = AnmHeader(version);
    anm.Tag("FRMS").Int(2);
    AnmFrame(anm, version, 30, 0.25f, 2);
    AnmFrame(anm, version, 40, 0.5f, 0);
    TAnimatedTextureData data;
    ASSERT_TRUE(ReadAnm(anm.Bytes(), data));
    EXPECT_STREQ(data.name.Data(), "door");
    EXPECT_STREQ(data.source.Data(), "door.psd");
    EXPECT_STREQ(data.imageName.Data(), "door.png");
    EXPECT_FALSE(data.maskName.HasText());
    EXPECT_EQ(std::vector<int>({data.imageRegX, data.imageRegY, data.imageWidth, data.imageHeight}),
              std::vector<int>({1, 2, 64, 32}));
    ASSERT_EQ(data.frameCount, 2);
    const TAnimatedTextureFrame& f = data.frames[0];
    EXPECT_EQ(std::vector<int>({f.regX, f.regY, f.x, f.y, f.w, f.h}), std::vector<int>({3, 4, 10, 20, 30, 8}));
    EXPECT_FLOAT_EQ(f.alpha, version == 1 ? 1.0f : 0.25f);
    EXPECT_EQ(std::vector<float>(f.matrix, f.matrix + 6), std::vector<float>({2, 0, 0, 2, 5, 0}));
    EXPECT_STREQ(f.name.Data(), "f");
    ASSERT_EQ(f.anchorCount, 2);
    EXPECT_EQ(f.anchors[1].y, -1);
    EXPECT_STREQ(f.anchors[1].name.Data(), "anchor");
    EXPECT_EQ(data.maxFrameWidth, 40);
    EXPECT_EQ(data.GetTimeline("main")->GetKeyframeCount(), 2);
  }
}

// An SCRP part after the frames sets the script and leaves no timeline at all, so GetTimeline
// returns null instead of a default main timeline.
TEST(AnimationAnm, ScriptPartMeansNoTimelines) {
  AnmWriter anm = AnmHeader(2);
  anm.Tag("FRMS").Int(1);
  AnmFrame(anm, 2, 30, 1, 0);
  anm.Tag("SCRP").String("play()");
  TAnimatedTextureData data;
  ASSERT_TRUE(ReadAnm(anm.Bytes(), data));
  EXPECT_STREQ(data.script.Data(), "play()");
  EXPECT_TRUE(data.timelines.empty());
  EXPECT_EQ(data.GetTimeline("main"), nullptr);
}

// Bytes missing from the end of the last record read as zeros instead of failing. The width
// written before the cut survives, the sixth matrix entry reads 0 and the name reads empty.
TEST(AnimationAnm, FilesCutInsideTheirLastRecordsReadZeros) {
  AnmWriter anm = AnmHeader(2);
  anm.Tag("FRMS").Int(1);
  AnmFrame(anm, 2, 30, 1, 0);
  std::string bytes = anm.Bytes();
  bytes.resize(bytes.size() - 10);  // into the matrix
  TAnimatedTextureData data;
  ASSERT_TRUE(ReadAnm(bytes, data));
  ASSERT_EQ(data.frameCount, 1);
  EXPECT_EQ(data.frames[0].w, 30);
  EXPECT_EQ(data.frames[0].matrix[5], 0.0f);
  EXPECT_FALSE(data.frames[0].name.HasText());

  // Cut after the image part: no frames, the (empty) default timeline.
  TAnimatedTextureData header;
  ASSERT_TRUE(ReadAnm(AnmHeader(1).Bytes(), header));
  EXPECT_EQ(header.frameCount, 0);
  EXPECT_EQ(header.GetTimeline("main")->GetKeyframeCount(), 0);
}

// Each file returns false and logs either nothing or the one line naming the bad count. Counts are
// judged against the bytes left, so a frame count of 3 over one frame's bytes is refused, just
// like a negative count.
TEST(AnimationAnm, HostileFilesFailCleanly) {
  const auto withFrames = [](int count, const std::string& rest) {
    AnmWriter anm = AnmHeader(2);
    anm.Tag("FRMS").Int(count).Raw(rest);
    return anm.Bytes();
  };
  AnmWriter oneFrame;
  AnmFrame(oneFrame, 2, 30, 1, 0);
  AnmWriter hugeAnchors;
  // A version 2 frame of zeros with alpha 1, a zero matrix and name f, ending in an anchor count
  // far beyond the file.
  hugeAnchors.Int(0).Int(0).Int(0).Int(0).Int(0).Int(0).Float(1);
  for (int i = 0; i < 6; ++i) hugeAnchors.Float(0);
  hugeAnchors.String("f").Int(0x7fffffff);
  AnmWriter negativeAnchors;
  // Drops the last four bytes, the anchor count int, and writes -3 in their place.
  negativeAnchors.Raw(hugeAnchors.Bytes().substr(0, hugeAnchors.Bytes().size() - 4)).Int(-3);

  const struct {
    const char* what;
    std::string bytes;
    const char* line;  // null: fails without a line
  } cases[] = {
      {"empty", "", nullptr},
      {"wrong first tag", "ANIX" + AnmHeader(2).Bytes().substr(4), nullptr},
      {"cut inside the first tag", "AN", nullptr},
      {"no image part", AnmWriter().Tag("ANIM").Int(0).Int(2).String("").String("").Bytes(), nullptr},
      {"negative frame count", withFrames(-1, oneFrame.Bytes()), "Animation file has a bad frame count -1"},
      {"frame count beyond the file", withFrames(0x7fffffff, oneFrame.Bytes()),
       "Animation file has a bad frame count 2147483647"},
      {"three frames in the bytes of one", withFrames(3, oneFrame.Bytes()), "Animation file has a bad frame count 3"},
      {"anchor count beyond the file", withFrames(1, hugeAnchors.Bytes()),
       "Animation file has a bad anchor count 2147483647"},
      {"negative anchor count", withFrames(1, negativeAnchors.Bytes()), "Animation file has a bad anchor count -3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    TAnimatedTextureData data;
    EXPECT_FALSE(ReadAnm(c.bytes, data));
    EXPECT_EQ(log.Take(), c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
  }
}

// A string whose length exceeds the remaining bytes reads as empty, and the read then fails
// because no IMGN tag follows.
TEST(AnimationAnm, StringsLongerThanTheFileReadEmpty) {
  AnmWriter anm;
  anm.Tag("ANIM").Int(0).Int(2).Int(0x7ffffff0).Raw("name");
  TAnimatedTextureData data;
  EXPECT_FALSE(ReadAnm(anm.Bytes(), data));  // the image tag is then missing
  EXPECT_FALSE(data.name.HasText());

  AnmWriter negative = AnmHeader(2);
  // A negative script length also reads as empty, yet the file as a whole is accepted.
  negative.Tag("SCRP").Int(-5).Raw("abc");
  TAnimatedTextureData script;
  ASSERT_TRUE(ReadAnm(negative.Bytes(), script));
  EXPECT_FALSE(script.script.HasText());
}

// mFiles serves the files added in each test. mXml has two frames and Anm builds a one-frame
// binary, so the frame count shows which file was read.
class AnimationDescription : public ::testing::Test {
 protected:
  MemoryFiles mFiles;
  const std::string mXml = R"(<s><img name="door.png"/><framelist><frame/><frame/></framelist></s>)";
  std::string Anm() {
    AnmWriter anm = AnmHeader(2);
    anm.Tag("FRMS").Int(1);
    AnmFrame(anm, 2, 30, 1, 0);
    return anm.Bytes();
  }
};

// The name may omit .xml and may carry a ? suffix of options; each form finds anim/door.xml. A
// name with no file behind it returns false.
TEST_F(AnimationDescription, XmlIsFoundByItsNameWithOrWithoutExtension) {
  mFiles.Add("anim/door.xml", mXml);
  for (const char* name : {"anim/door", "anim/door.xml", "anim/door?norotate,image=red.png"}) {
    SCOPED_TRACE(name);
    TAnimatedTextureData data;
    EXPECT_TRUE(ReadAnimationDescription(name, data, {}));
    EXPECT_EQ(data.frameCount, 2);
  }
  TAnimatedTextureData data;
  EXPECT_FALSE(ReadAnimationDescription("anim/window", data, {}));
}

// A .anm file is found, with or without its extension, only while animreadoldscript is set.
TEST_F(AnimationDescription, AnmOnlyWithTheSetting) {
  mFiles.Add("anim/old.anm", Anm());
  {
    TAnimatedTextureData data;
    EXPECT_FALSE(ReadAnimationDescription("anim/old", data, {}));
    EXPECT_FALSE(ReadAnimationDescription("anim/old.anm", data, {}));
  }
  ScopedSettings settings("animreadoldscript", "1");
  for (const char* name : {"anim/old", "anim/old.anm"}) {
    SCOPED_TRACE(name);
    TAnimatedTextureData data;
    EXPECT_TRUE(ReadAnimationDescription(name, data, {}));
    EXPECT_EQ(data.frameCount, 1);
  }
  // An existing file whose name has neither extension is no description.
  mFiles.Add("anim/plain.txt", mXml);
  TAnimatedTextureData data;
  EXPECT_FALSE(ReadAnimationDescription("anim/plain.txt", data, {}));
}

// IsAnimReadOldScriptSet follows the current setting: 1 reads true, while both a removed setting
// and 0 read false.
TEST_F(AnimationDescription, TheSettingIsReadOnce) {
  {
    ScopedSettings on("animreadoldscript", "1");
    EXPECT_TRUE(IsAnimReadOldScriptSet());
  }
  EXPECT_FALSE(IsAnimReadOldScriptSet());  // a new reader forgets the value
  ScopedSettings zero("animreadoldscript", "0");
  EXPECT_FALSE(IsAnimReadOldScriptSet());
}

}  // namespace
