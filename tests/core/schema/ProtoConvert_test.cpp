/*
 * Tests the converters between engine math, colour, material and primitive-type values and their
 * schema messages: matrices map row by row, vectors and quaternions copy in order, and colours
 * pack into one ARGB word. Absent message fields come out as zeros rather than identities or other
 * defaults, and primitive numbers outside the table fall back to a triangle fan.
 */
#include "core/schema/ProtoConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace VK50;

TEST(ProtoConvert, Mat4RowsHoldFourConsecutiveElements) {
  TMat4 m;
  // Element i holds i + 1, so each row's first value shows which four elements landed in it: row2
  // starting at 5 means elements 4 to 7.
  for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i + 1);
  VkProtoBuf::Mat4 proto;
  Mat4ToProto(m, &proto);
  ASSERT_TRUE(proto.IsInitialized());
  EXPECT_EQ(proto.row1().x(), 1.0f);
  EXPECT_EQ(proto.row2().x(), 5.0f);
  EXPECT_EQ(proto.row4().x(), 13.0f) << "row4 carries the translation";
  EXPECT_EQ(proto.row4().w(), 16.0f);

  // Back bit for bit, negative zero, denormals and NaN payloads included.
  m.m[3] = -0.0f;
  m.m[7] = std::numeric_limits<float>::denorm_min();
  m.m[11] = std::numeric_limits<float>::quiet_NaN();
  m.m[15] = -std::numeric_limits<float>::infinity();
  Mat4ToProto(m, &proto);
  const TMat4 back = ProtoToMat4(proto);
  // The round trip must keep the exact bits, and float equality cannot show that: NaN never equals
  // itself and -0.0 equals 0.0.
  EXPECT_EQ(std::memcmp(back.m, m.m, sizeof m.m), 0);

  // An absent row reads as zeros; an all-absent matrix is the zero matrix.
  proto.clear_row2();
  const TMat4 holed = ProtoToMat4(proto);
  // Row1 still converts, so one missing row does not fail the whole conversion.
  for (int i = 4; i < 8; ++i) EXPECT_EQ(holed.m[i], 0.0f) << i;
  EXPECT_EQ(holed.m[0], 1.0f);
  const TMat4 zero = ProtoToMat4(VkProtoBuf::Mat4());
  for (float v : zero.m) EXPECT_EQ(v, 0.0f);
}

TEST(ProtoConvert, VectorsAndQuaternionsCopyInOrder) {
  VkProtoBuf::Quat quat;
  QuatToProto(TQuat(1, 2, 3, 4), &quat);
  ASSERT_TRUE(quat.IsInitialized());
  EXPECT_EQ(quat.xyzw().w(), 4.0f);
  EXPECT_EQ(ProtoToQuat(quat), TQuat(1, 2, 3, 4));
  EXPECT_EQ(ProtoToQuat(VkProtoBuf::Quat()), TQuat(0, 0, 0, 0)) << "not the identity";

  VkProtoBuf::Vec2 v2;
  Vec2ToProto(TVec2(1, 2), &v2);
  EXPECT_EQ(ProtoToVec2(v2), TVec2(1, 2));
  VkProtoBuf::Vec3 v3;
  Vec3ToProto(TVec3(1, 2, 3), &v3);
  EXPECT_EQ(ProtoToVec3(v3), TVec3(1, 2, 3));
  VkProtoBuf::Vec4 v4;
  Vec4ToProto(TVec4(1, 2, 3, 4), &v4);
  EXPECT_EQ(ProtoToVec4(v4), TVec4(1, 2, 3, 4));
  EXPECT_TRUE(v2.IsInitialized() && v3.IsInitialized() && v4.IsInitialized());
  v3.clear_y();
  EXPECT_EQ(ProtoToVec3(v3), TVec3(1, 0, 3));
}

TEST(ProtoConvert, ColoursPackWithTruncationAndUnpackByteOver255) {
  VkProtoBuf::Color color;
  PackedToProto(0x80FF0000u, &color);
  EXPECT_EQ(ProtoToPacked(color), 0x80FF0000u);
  // Alpha 0x80 is 128 and becomes 128/255, while red 0xFF becomes exactly 1.0.
  EXPECT_EQ(ProtoToColor(color), TColor(1.0f, 0.0f, 0.0f, 128 / 255.0f));

  ColorToProto(TColor(1.0f, 0.5f, 0.0f, 1.0f), &color);
  EXPECT_TRUE(color.has_argb());
  EXPECT_EQ(color.argb(), 0xFFFF7F00u) << "0.5 times 255 is 127.5, truncated";

  EXPECT_EQ(ProtoToPacked(VkProtoBuf::Color()), 0u);
  EXPECT_EQ(ProtoToColor(VkProtoBuf::Color()), TColor(0, 0, 0, 0));
}

TEST(ProtoConvert, MaterialMembersMapToTheirFields) {
  TMaterial material;
  material.diffuse = TColor(1, 0, 0, 0);
  material.ambient = TColor(0, 1, 0, 0);
  material.specular = TColor(0, 0, 1, 0);
  material.emissive = TColor(0, 0, 0, 1);
  material.power = 12.5f;
  VkProtoBuf::Material proto;
  MaterialToProto(material, &proto);
  // TColor takes red, green, blue, alpha, so emissive's 1 in the fourth place lands in the top,
  // alpha, byte.
  EXPECT_EQ(proto.diffuse().argb(), 0x00FF0000u);
  EXPECT_EQ(proto.ambient().argb(), 0x0000FF00u);
  EXPECT_EQ(proto.specular().argb(), 0x000000FFu);
  EXPECT_EQ(proto.emission().argb(), 0xFF000000u);
  EXPECT_EQ(proto.shininess(), 12.5f);
  EXPECT_TRUE(proto.has_ambient() && proto.has_emission() && proto.has_diffuse() &&
              proto.has_specular() && proto.has_shininess());

  TMaterial back;
  ProtoToMaterial(proto, back);
  EXPECT_EQ(back, material);

  VkProtoBuf::Material shininessOnly;
  shininessOnly.set_shininess(8);
  // back still holds the earlier colours, yet the result equals a default material with power 8,
  // so absent fields replace old values rather than keep them.
  ProtoToMaterial(shininessOnly, back);
  TMaterial expected;
  expected.power = 8;
  EXPECT_EQ(back, expected);
}

TEST(ProtoConvert, PrimitiveTypesFollowTheTable) {
  const struct {
    int message, engine;
  } rows[] = {
      {1, kPrimitiveTriangleList}, {2, kPrimitiveTriangleFan}, {3, kPrimitiveTriangleStrip},
      {4, kPrimitiveLineList},     {5, kPrimitiveLineStrip},   {6, kPrimitivePointList},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ProtoToPrimitiveType(row.message), row.engine) << row.message;
    EXPECT_EQ(PrimitiveTypeToProto(row.engine), row.message) << row.engine;
  }
  // Engine numbers differ from message numbers: triangle list is 1 in the message but 4 in the
  // engine, point list 6 against 1.
  EXPECT_EQ(kPrimitiveTriangleList, 4);
  EXPECT_EQ(kPrimitivePointList, 1);
  for (int outside : {0, 7, 9, -1}) EXPECT_EQ(ProtoToPrimitiveType(outside), kPrimitiveTriangleFan);
  for (int outside : {0, 7, -1}) EXPECT_EQ(PrimitiveTypeToProto(outside), VkProtoBuf::Mesh::TRIANGLE_FAN);
}
