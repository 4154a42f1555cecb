/*
 * Copies fields between schema messages and the engine's math, colour and material values in fixed
 * orders. Mesh primitive values are mapped through one six-entry table that serves both
 * directions.
 */
#include "core/schema/ProtoConvert.h"

namespace VK50 {

namespace {

// Message value - 1 indexes it; the message values run 1 to 6.
constexpr int kPrimitiveOfMessage[] = {
    kPrimitiveTriangleList, kPrimitiveTriangleFan, kPrimitiveTriangleStrip,
    kPrimitiveLineList,     kPrimitiveLineStrip,   kPrimitivePointList,
};
constexpr int kPrimitiveMessageCount = sizeof kPrimitiveOfMessage / sizeof kPrimitiveOfMessage[0];

}  // namespace

TVec2 ProtoToVec2(const VkProtoBuf::Vec2& v) { return {v.x(), v.y()}; }
TVec3 ProtoToVec3(const VkProtoBuf::Vec3& v) { return {v.x(), v.y(), v.z()}; }
TVec4 ProtoToVec4(const VkProtoBuf::Vec4& v) { return {v.x(), v.y(), v.z(), v.w()}; }

TQuat ProtoToQuat(const VkProtoBuf::Quat& q) {
  const VkProtoBuf::Vec4& v = q.xyzw();
  return {v.x(), v.y(), v.z(), v.w()};
}

TMat4 ProtoToMat4(const VkProtoBuf::Mat4& m) {
  // Row k (counting from 0 here) fills elements 4k to 4k+3, so row4.x lands in m[12].
  const VkProtoBuf::Vec4* rows[4] = {&m.row1(), &m.row2(), &m.row3(), &m.row4()};
  TMat4 out;
  for (int k = 0; k < 4; ++k) {
    out.m[4 * k] = rows[k]->x();
    out.m[4 * k + 1] = rows[k]->y();
    out.m[4 * k + 2] = rows[k]->z();
    out.m[4 * k + 3] = rows[k]->w();
  }
  return out;
}

std::uint32_t ProtoToPacked(const VkProtoBuf::Color& c) { return c.argb(); }

TColor ProtoToColor(const VkProtoBuf::Color& c) {
  const std::uint32_t argb = c.argb();
  TColor out;
  // SetBytes takes red, green, blue, alpha: 0x80FF4000 gives red 0xFF, green 0x40, blue 0 and
  // alpha 0x80.
  out.SetBytes(static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
               static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24));
  return out;
}

void ProtoToMaterial(const VkProtoBuf::Material& m, TMaterial& out) {
  out.diffuse = ProtoToColor(m.diffuse());
  out.ambient = ProtoToColor(m.ambient());
  out.specular = ProtoToColor(m.specular());
  // The schema's emission and shininess are the engine's emissive and power.
  out.emissive = ProtoToColor(m.emission());
  out.power = m.shininess();
}

int ProtoToPrimitiveType(int value) {
  // For example, 1 gives a triangle list (4) and 2 a fan (6); 0 or 7 falls back to the fan.
  if (value < 1 || value > kPrimitiveMessageCount) return kPrimitiveTriangleFan;
  return kPrimitiveOfMessage[value - 1];
}

void Vec2ToProto(const TVec2& v, VkProtoBuf::Vec2* out) {
  out->set_x(v.x);
  out->set_y(v.y);
}

void Vec3ToProto(const TVec3& v, VkProtoBuf::Vec3* out) {
  out->set_x(v.x);
  out->set_y(v.y);
  out->set_z(v.z);
}

void Vec4ToProto(const TVec4& v, VkProtoBuf::Vec4* out) {
  out->set_x(v.x);
  out->set_y(v.y);
  out->set_z(v.z);
  out->set_w(v.w);
}

void QuatToProto(const TQuat& q, VkProtoBuf::Quat* out) {
  // The quaternion goes through a Vec4 in x, y, z, w order, the same order ProtoToQuat reads it
  // back.
  Vec4ToProto(TVec4(q.x, q.y, q.z, q.w), out->mutable_xyzw());
}

void Mat4ToProto(const TMat4& m, VkProtoBuf::Mat4* out) {
  VkProtoBuf::Vec4* rows[4] = {out->mutable_row1(), out->mutable_row2(), out->mutable_row3(),
                               out->mutable_row4()};
  // This is the inverse of ProtoToMat4: elements 4k to 4k+3 go to row k+1.
  for (int k = 0; k < 4; ++k)
    Vec4ToProto(TVec4(m.m[4 * k], m.m[4 * k + 1], m.m[4 * k + 2], m.m[4 * k + 3]), rows[k]);
}

void PackedToProto(std::uint32_t argb, VkProtoBuf::Color* out) { out->set_argb(argb); }

void ColorToProto(const TColor& c, VkProtoBuf::Color* out) { out->set_argb(ColorToPacked(c)); }

void MaterialToProto(const TMaterial& m, VkProtoBuf::Material* out) {
  ColorToProto(m.diffuse, out->mutable_diffuse());
  ColorToProto(m.ambient, out->mutable_ambient());
  ColorToProto(m.specular, out->mutable_specular());
  ColorToProto(m.emissive, out->mutable_emission());
  out->set_shininess(m.power);
}

VkProtoBuf::Mesh_PrimitiveType PrimitiveTypeToProto(int primitiveType) {
  // Searches the same table linearly, and the index plus one is the message value. A point list
  // (1) sits at index 5 and becomes 6; a fan (6) becomes 2.
  for (int i = 0; i < kPrimitiveMessageCount; ++i) {
    if (kPrimitiveOfMessage[i] == primitiveType)
      return static_cast<VkProtoBuf::Mesh_PrimitiveType>(i + 1);
  }
  return VkProtoBuf::Mesh::TRIANGLE_FAN;
}

}  // namespace VK50
