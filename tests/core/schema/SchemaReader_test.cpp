/*
 * Tests reading schema messages from raw wire bytes: undeclared input, wrong wire types,
 * out-of-range enumerations and unpacked elements of packed fields are dropped at every depth and
 * never written back, while missing required fields, malformed bytes, nesting past the limit or an
 * oversized buffer fail the read and log a line. TreeBuilder writes every message a file can hold,
 * optionally with undeclared fields in each, and ReadAndWrite returns what the read message writes
 * back, so tests compare output bytes with clean input.
 */
#include "core/schema/SchemaReader.h"

#include "WireBytes.h"
#include "platform/posix/test_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VK50;
using namespace wire;

namespace {

// Captures the log lines of one test.
class SchemaReaderTest : public ::testing::Test {
 protected:
  // Captures from here on, then drains anything captured earlier so each test sees only its own
  // lines; LogText drains too, so each call returns only lines logged since the last.
  void SetUp() override {
    platform_test::CaptureDebugOutput(true);
    platform_test::TakeDebugOutput();
  }
  void TearDown() override { platform_test::CaptureDebugOutput(false); }

  static std::string LogText() {
    std::string text;
    for (const std::string& line : platform_test::TakeDebugOutput()) text += line;
    return text;
  }
};

// Each message carries, when asked, undeclared input at its start: a
// varint field, a length-delimited one, a fixed 64-bit one and a group.
struct TreeBuilder {
  // When true, every message built, at every depth, starts with the undeclared fields below.
  bool withUndeclared;

  // The group at field 12 wraps a field 1 varint, which must be skipped with the group rather than
  // read as the message's own field 1, such as a colour's argb.
  std::string Msg(std::initializer_list<std::string> fields) const {
    std::string out;
    if (withUndeclared)
      out = VarintField(15, 7) + BytesField(14, "zz") + Tag(13, 1) + "12345678" + Tag(12, 3) +
            VarintField(1, 5) + Tag(12, 4);
    for (const std::string& f : fields) out += f;
    return out;
  }

  std::string Vec2() const { return Msg({FloatField(1, 1), FloatField(2, 2)}); }
  std::string Vec3() const { return Msg({FloatField(1, 1), FloatField(2, 2), FloatField(3, 3)}); }
  std::string Vec4() const {
    return Msg({FloatField(1, 1), FloatField(2, 2), FloatField(3, 3), FloatField(4, 4)});
  }
  std::string Quat() const { return Msg({BytesField(1, Vec4())}); }
  std::string Mat4() const {
    return Msg({BytesField(1, Vec4()), BytesField(2, Vec4()), BytesField(3, Vec4()),
                BytesField(4, Vec4())});
  }
  std::string Color() const { return Msg({VarintField(1, 0xFF102030u)}); }
  std::string Material() const {
    return Msg({BytesField(1, Color()), BytesField(2, Color()), BytesField(3, Color()),
                BytesField(4, Color()), FloatField(5, 8)});
  }
  std::string Mesh() const {
    const std::string vertex = Msg({BytesField(1, Vec3()), BytesField(2, Vec3()),
                                    BytesField(3, Vec2()), BytesField(4, Color())});
    // Field 3 is the vertex type, 4 the packed indices and 5 the primitive type; the three indices
    // are what the full-file test counts in the skin's mesh.
    return Msg({BytesField(1, "m"), BytesField(2, vertex), VarintField(3, 2),
                PackedVarints(4, {0, 0, 0}), VarintField(5, 3)});
  }
  std::string Effect(const std::string& next) const {
    const std::string abstractEffect = Msg({VarintField(1, 1), VarintField(4, 2), VarintField(5, 3)});
    const std::string basic = Msg({VarintField(1, 2), BytesField(4, "t.png")});
    const std::string effect3d =
        Msg({VarintField(2, 3), BytesField(3, Color()), VarintField(4, 1), BytesField(5, Material())});
    const std::string toon = Msg({BytesField(1, "a"), BytesField(2, "b"), BytesField(3, Color()),
                                  BytesField(4, Material()), VarintField(5, 1)});
    const std::string inking = Msg({BytesField(1, effect3d), BytesField(2, Color()), FloatField(3, 3)});
    std::string e = Msg({BytesField(1, abstractEffect), BytesField(2, basic), BytesField(3, Msg({})),
                         BytesField(4, effect3d), BytesField(5, toon), BytesField(6, inking)});
    // The chained effect goes in field 7 only when given, so Effect(Effect("")) is a chain of two
    // effects.
    return next.empty() ? e : e + BytesField(7, next);
  }
  // Every message type a P3D file can hold.
  std::string File() const {
    const std::string channel = Msg({BytesField(1, "b"), BytesField(2, Quat()), BytesField(3, Vec3()),
                                     BytesField(4, Vec3())});
    const std::string animation = Msg({BytesField(1, "a"), BytesField(2, channel), FloatField(3, 1.5f)});
    const std::string camera = Msg({BytesField(1, "c"), BytesField(2, Mat4())});
    const std::string skinData = Msg({PackedVarints(1, {1, 2}), PackedFloats(2, {0.75f, 0.25f})});
    const std::string skin = Msg({BytesField(1, "s"), BytesField(2, skinData), BytesField(3, Mesh()),
                                  BytesField(4, "b"), BytesField(5, Mat4())});
    // ~0 takes ten varint bytes, the encoding of a parent index of -1, and the empty parent name
    // still counts as present.
    const std::string bone = Msg({BytesField(1, "b"), BytesField(2, ""), VarintField(3, ~0ull),
                                  BytesField(5, Vec3()), BytesField(6, Quat())});
    const std::string skeleton = Msg({BytesField(1, "k"), BytesField(2, bone)});
    const std::string meshData = Msg({BytesField(1, "m"), VarintField(2, 1),
                                      BytesField(3, Effect(Effect(""))), BytesField(4, "x")});
    const std::string model = Msg({BytesField(1, "o"), BytesField(2, meshData),
                                   BytesField(3, skeleton), BytesField(4, Mat4())});
    return Msg({BytesField(1, animation), BytesField(2, camera), BytesField(3, Mesh()),
                BytesField(4, skin), BytesField(5, model)});
  }
};

template <class Message>
std::string ReadAndWrite(const std::string& bytes, bool expectRead = true) {
  Message message;
  // A read result other than expectRead fails with the type name and the input in hex; the bytes
  // returned are written whatever the read returned.
  EXPECT_EQ(ReadSchemaMessage(bytes.data(), bytes.size(), message), expectRead)
      << message.GetTypeName() << " " << ToHex(bytes);
  return message.SerializeAsString();
}

}  // namespace

TEST_F(SchemaReaderTest, UndeclaredInputIsNeverWrittenBackAnywhereInTheTree) {
  const TreeBuilder plain{false}, noisy{true};
  // Undeclared fields at every level of the noisy file vanish, so it writes the same bytes as the
  // clean file, which itself round-trips unchanged.
  EXPECT_EQ(ToHex(ReadAndWrite<VkProtoBuf::P3dFile>(noisy.File())), ToHex(plain.File()));
  EXPECT_EQ(ToHex(ReadAndWrite<VkProtoBuf::P3dFile>(plain.File())), ToHex(plain.File()));
  EXPECT_EQ(ToHex(ReadAndWrite<VkProtoBuf::Effect>(noisy.Effect(noisy.Effect("")))),
            ToHex(plain.Effect(plain.Effect(""))));
  // The two messages no other message holds.
  const std::string mat3 = noisy.Msg({BytesField(1, noisy.Vec3()), BytesField(2, noisy.Vec3()),
                                      BytesField(3, noisy.Vec3())});
  EXPECT_EQ(ReadAndWrite<VkProtoBuf::Mat3>(mat3),
            plain.Msg({BytesField(1, plain.Vec3()), BytesField(2, plain.Vec3()),
                       BytesField(3, plain.Vec3())}));
  // With only undeclared input the vertex data still reads, as none of its fields is required, and
  // writes nothing.
  EXPECT_EQ(ReadAndWrite<VkProtoBuf::Mesh_VertexData>(noisy.Msg({})), "");
}

TEST_F(SchemaReaderTest, UndeclaredFieldsOfEveryWireTypeAreSkipped) {
  const std::string argb = VarintField(1, 0x80402010u);
  // One field of each wire type: varint, fixed 64-bit, length-delimited, fixed 32-bit and a group.
  const std::string undeclared[] = {
      VarintField(9, 300),
      Tag(9, 1) + "abcdefgh",
      BytesField(9, "text"),
      Tag(9, 5) + "abcd",
      Tag(9, 3) + VarintField(1, 1) + Tag(9, 4),
      Tag(1, 2) + Varint(1) + "x",  // a declared number with the wrong wire type
  };
  // Before argb, each skip must stop exactly where argb begins; after it, the group's inner field
  // 1 would otherwise overwrite argb with 1.
  for (const std::string& field : undeclared) {
    EXPECT_EQ(ToHex(ReadAndWrite<VkProtoBuf::Color>(field + argb)), ToHex(argb));
    EXPECT_EQ(ToHex(ReadAndWrite<VkProtoBuf::Color>(argb + field)), ToHex(argb));
  }
  // Effect3d's retired field 1 is undeclared input too.
  EXPECT_EQ(ReadAndWrite<VkProtoBuf::Effect3d>(VarintField(1, 2) + VarintField(2, 3)),
            VarintField(2, 3));
}

TEST_F(SchemaReaderTest, OutOfRangeEnumerationsLeaveTheFieldAsItWas) {
  VkProtoBuf::AbstractEffect effect;
  const std::string cull9 = VarintField(5, 9);
  // Cull mode 9 is out of range: the read still succeeds, but the value is dropped rather than
  // kept to be written back.
  ASSERT_TRUE(ReadSchemaMessage(cull9.data(), cull9.size(), effect));
  EXPECT_FALSE(effect.has_cull_mode());
  EXPECT_EQ(effect.cull_mode(), VkProtoBuf::AbstractEffect::CULL_UNSET);
  EXPECT_EQ(effect.SerializeAsString(), "");

  // An earlier valid value stays; a later valid one replaces it.
  const std::string name = BytesField(1, "m");
  // Field 5 is the primitive type; 7 is outside its table, so the earlier 3 stays.
  EXPECT_EQ(ReadAndWrite<VkProtoBuf::Mesh>(name + VarintField(5, 3) + VarintField(5, 7)),
            name + VarintField(5, 3));
  // Vertex type 0 and a primitive type of 2^64 - 1 are both out of range, so neither field is set.
  EXPECT_EQ(ReadAndWrite<VkProtoBuf::Mesh>(name + VarintField(3, 0) + VarintField(5, 0xFFFFFFFFFFFFFFFFull)),
            name);
  EXPECT_EQ(ReadAndWrite<VkProtoBuf::Mesh>(name + VarintField(5, 7) + VarintField(5, 4)),
            name + VarintField(5, 4));

  // Booleans are true for any value but 0.
  ASSERT_TRUE(ReadSchemaMessage(VarintField(1, 256).data(), 3, effect));
  EXPECT_TRUE(effect.depth_write());
}

TEST_F(SchemaReaderTest, UnpackedElementsOfPackedFieldsAreDropped) {
  const std::string name = BytesField(1, "m");
  const std::string packed = PackedVarints(4, {5, 6});
  const std::string mesh = name + VarintField(4, 9) + packed + VarintField(4, 10);
  // The packed run survives; the unpacked 9 before it and 10 after it are dropped rather than
  // added to the list.
  EXPECT_EQ(ToHex(ReadAndWrite<VkProtoBuf::Mesh>(mesh)), ToHex(name + packed));

  // Tag(1, 0) with Varint(3) is an unpacked bone index and FloatField(2, 0.5f) an unpacked weight;
  // only the packed 1 and 1.0 remain.
  const std::string skinData = Tag(1, 0) + Varint(3) + PackedVarints(1, {1}) +
                               FloatField(2, 0.5f) + PackedFloats(2, {1.0f});
  EXPECT_EQ(ToHex(ReadAndWrite<VkProtoBuf::Skin_VertexSkinData>(skinData)),
            ToHex(PackedVarints(1, {1}) + PackedFloats(2, {1.0f})));

  // Inside a file, both where a mesh stands alone and inside a skin.
  const std::string skin = BytesField(1, "s") + BytesField(2, skinData) + BytesField(3, mesh);
  const std::string file = BytesField(3, mesh) + BytesField(4, skin) + BytesField(3, mesh);
  const std::string cleanSkin = BytesField(1, "s") +
                                BytesField(2, PackedVarints(1, {1}) + PackedFloats(2, {1.0f})) +
                                BytesField(3, name + packed);
  // Output is written in field-number order, so both meshes come before the skin whatever the
  // input order.
  EXPECT_EQ(ToHex(ReadAndWrite<VkProtoBuf::P3dFile>(file)),
            ToHex(BytesField(3, name + packed) + BytesField(3, name + packed) + BytesField(4, cleanSkin)));

  // An unpacked element in a truncated file changes nothing: the read fails.
  ReadAndWrite<VkProtoBuf::P3dFile>(file.substr(0, file.size() - 1), false);
}

TEST_F(SchemaReaderTest, AMissingRequiredFieldFailsTheWholeFile) {
  const TreeBuilder plain{false};
  const std::string vec3xy = FloatField(1, 1) + FloatField(2, 2);
  const std::string vertex = BytesField(1, vec3xy);
  struct Case {
    const char* what;
    std::string file;
  };
  // A field with the wrong wire type is skipped as undeclared, so the second case fails because x
  // is then missing.
  const Case cases[] = {
      {"a vector without z in a vertex", BytesField(3, BytesField(1, "m") + BytesField(2, vertex))},
      {"a vector whose x has the wrong wire type",
       BytesField(3, BytesField(1, "m") +
                         BytesField(2, BytesField(1, VarintField(1, 1) + FloatField(2, 2) +
                                                         FloatField(3, 3))))},
      {"a skin without its mesh", BytesField(4, BytesField(1, "s"))},
      {"a bone without its parent name",
       BytesField(5, BytesField(3, BytesField(1, "k") + BytesField(2, BytesField(1, "b"))))},
      {"a mesh without a name", BytesField(3, "")},
      {"a camera matrix without its last row",
       BytesField(2, BytesField(1, "c") + BytesField(2, BytesField(1, plain.Vec4()) +
                                                           BytesField(2, plain.Vec4()) +
                                                           BytesField(3, plain.Vec4())))},
      {"a model part without its mesh name", BytesField(5, BytesField(2, VarintField(2, 1)))},
  };
  for (const Case& c : cases) {
    VkProtoBuf::P3dFile file;
    EXPECT_FALSE(ReadP3dFile(c.file.data(), c.file.size(), file)) << c.what;
    // Wherever the gap is, the log names only P3dFile, the message read, and as a lite message it
    // cannot name the missing field.
    EXPECT_NE(LogText().find("Can't parse message of type \"VkProtoBuf.P3dFile\" because it is "
                             "missing required fields: (cannot determine missing fields for lite "
                             "message)"),
              std::string::npos)
        << c.what;
  }
  // The complete tree reads, and so does an empty file.
  VkProtoBuf::P3dFile file;
  const std::string whole = plain.File();
  EXPECT_TRUE(ReadP3dFile(whole.data(), whole.size(), file));
  // The model's effect is the two-link chain, whose second link carries the inking width 3.
  EXPECT_EQ(file.models(0).mesh_data(0).effect().next().inking_effect().ink_width(), 3.0f);
  EXPECT_EQ(file.skins(0).mesh().indices_size(), 3);
  // An empty input reads as an empty file, and the whole tree read before is cleared: all five
  // lists come out empty.
  EXPECT_TRUE(ReadP3dFile(nullptr, 0, file));
  EXPECT_EQ(file.animations_size() + file.cameras_size() + file.meshes_size() +
                file.skins_size() + file.models_size(),
            0);
  EXPECT_EQ(LogText(), "");
  VkProtoBuf::Mat4 matrix;
  // A matrix, unlike a file, has required rows, so no input fails and the rows read as zeros.
  EXPECT_FALSE(ReadSchemaMessage(nullptr, 0, matrix));
  EXPECT_EQ(matrix.row2().w(), 0.0f);
}

TEST_F(SchemaReaderTest, MalformedInputFails) {
  // A field 1 holding an empty abstract effect, valid on its own, so only the zero tag between two
  // copies can fail the read.
  const std::string abstractEffect = BytesField(1, "");
  const std::string cases[] = {
      Hex("0A"),                      // a length that is missing
      Hex("0A 05 08 01"),             // a length beyond the input
      Hex("08 FF FF FF FF FF FF FF FF FF FF 01"),  // a varint over ten bytes
      Hex("0C"),                      // an end-group tag ends the top-level message
      abstractEffect + Hex("00") + abstractEffect,  // a zero tag before the end
      BytesField(1, Hex("08")),       // a nested message cut inside
      BytesField(1, Hex("0C")),       // a nested message ended by an end-group tag
      Hex("0F"),                      // wire type 7
  };
  for (const std::string& bytes : cases) {
    VkProtoBuf::Effect effect;
    // Each failure logs an error naming the effect type; LogText drains it so the next case is
    // checked on its own lines.
    EXPECT_FALSE(ReadEffect(bytes.data(), bytes.size(), effect)) << ToHex(bytes);
    EXPECT_NE(LogText().find("ERROR: could not read a VkProtoBuf.Effect message"), std::string::npos);
  }
}

TEST_F(SchemaReaderTest, NestingIsLimitedTo64MessagesBelowTheTop) {
  for (int depth : {64, 65}) {
    VkProtoBuf::Effect chain;
    VkProtoBuf::Effect* last = &chain;
    for (int i = 0; i < depth; ++i) last = last->mutable_next();
    const std::string bytes = chain.SerializeAsString();
    VkProtoBuf::Effect effect;
    EXPECT_EQ(ReadEffect(bytes.data(), bytes.size(), effect), depth <= kSchemaNestingLimit) << depth;
  }
  // In a file the effect itself sits three levels below the top.
  VkProtoBuf::P3dFile file;
  VkProtoBuf::Effect* last = file.add_models()->add_mesh_data()->mutable_effect();
  // The mesh name is required; without it the file would fail for a missing field rather than for
  // depth.
  file.mutable_models(0)->mutable_mesh_data(0)->set_mesh_name("m");
  // Three levels down plus 61 more puts the deepest effect exactly 64 below the top, at the limit.
  for (int i = 0; i < 61; ++i) last = last->mutable_next();
  std::string bytes = file.SerializeAsString();
  EXPECT_TRUE(ReadP3dFile(bytes.data(), bytes.size(), file));
  last->mutable_next();
  bytes = file.SerializeAsString();
  // One more link makes it 65, so the whole file fails.
  EXPECT_FALSE(ReadP3dFile(bytes.data(), bytes.size(), file));
}

TEST_F(SchemaReaderTest, BufferSizeLimitAndWarning) {
  // Above the warning size: read, warned once, the big undeclared field gone.
  std::string big = BytesField(9, std::string(kSchemaBufferWarning, 'x')) + VarintField(1, 5);
  VkProtoBuf::Color color;
  // Field 9 is undeclared in a colour, so the big field is skipped and only argb 5 is kept.
  ASSERT_TRUE(ReadSchemaMessage(big.data(), big.size(), color));
  EXPECT_EQ(color.argb(), 5u);
  EXPECT_EQ(color.SerializeAsString(), VarintField(1, 5));
  ASSERT_TRUE(ReadSchemaMessage(big.data(), big.size(), color));
  const std::string warnings = LogText();
  EXPECT_NE(warnings.find("Warning: reading a VkProtoBuf.Color message of"), std::string::npos);
  // Searching past the first warning finds none: two reads of an oversized colour logged one
  // warning.
  EXPECT_EQ(warnings.find("Warning", warnings.find("Warning") + 1), std::string::npos);

  // Resizing makes the input one byte past the limit; the error gives 67108865 bytes, so the limit
  // is 67108864.
  big.resize(kSchemaBufferLimit + 1);
  EXPECT_FALSE(ReadSchemaMessage(big.data(), big.size(), color));
  EXPECT_NE(LogText().find("ERROR: refused a VkProtoBuf.Color message of 67108865 bytes"),
            std::string::npos);
  EXPECT_FALSE(color.has_argb()) << "the message is cleared first";
}

TEST_F(SchemaReaderTest, ReadingClearsFirstAndRepeatsExactly) {
  const TreeBuilder plain{false};
  const std::string bytes = plain.File();
  VkProtoBuf::P3dFile file;
  ASSERT_TRUE(ReadP3dFile(bytes.data(), bytes.size(), file));
  const std::string once = file.SerializeAsString();
  // A second read into the filled message writes the same bytes, so reading replaces repeated
  // fields rather than appending to them.
  ASSERT_TRUE(ReadP3dFile(bytes.data(), bytes.size(), file));
  EXPECT_EQ(file.SerializeAsString(), once);
  // Merging, unlike reading, appends repeated elements again.
  VkProtoBuf::P3dFile copy = file;
  file.MergeFrom(copy);
  EXPECT_EQ(file.meshes_size(), 2);
  // Merging appends the copied model as a second model instead of merging into the first, so the
  // first keeps its one mesh data.
  EXPECT_EQ(file.models(0).mesh_data_size(), 1);
}
