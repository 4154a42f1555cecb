// Conversions between the schema's math messages and the engine's math
// types, material block and Direct3D primitive numbers. Plain copies with
// fixed element orders:
// - A Mat4's row k holds the engine matrix's elements 4(k-1) to 4(k-1)+3,
//   so row4 carries the translation; an all-absent Mat4 is the zero matrix.
// - The message-to-engine direction never consults presence: an absent
//   component or sub-message reads as its default (zero).
// - The engine-to-message direction sets every field present and creates
//   sub-messages on first use. Destinations must not be null.
#pragma once

#include "core/foundation/TColor.h"
#include "core/foundation/TMat.h"
#include "core/foundation/TQuat.h"
#include "core/foundation/TVec.h"
#include "core/schema/TMaterial.h"
#include "core/schema/color.pb.h"
#include "core/schema/mat.pb.h"
#include "core/schema/material.pb.h"
#include "core/schema/mesh.pb.h"
#include "core/schema/quat.pb.h"
#include "core/schema/vec.pb.h"

#include <cstdint>

namespace VK50 {

// Direct3D 9 primitive types, the numbers the engine's meshes draw with.
enum : int {
  kPrimitivePointList = 1,
  kPrimitiveLineList = 2,
  kPrimitiveLineStrip = 3,
  kPrimitiveTriangleList = 4,
  kPrimitiveTriangleStrip = 5,
  kPrimitiveTriangleFan = 6,
};

TVec2 ProtoToVec2(const VkProtoBuf::Vec2& v);
TVec3 ProtoToVec3(const VkProtoBuf::Vec3& v);
TVec4 ProtoToVec4(const VkProtoBuf::Vec4& v);
TQuat ProtoToQuat(const VkProtoBuf::Quat& q);
TMat4 ProtoToMat4(const VkProtoBuf::Mat4& m);
// The packed value, 0 when absent.
std::uint32_t ProtoToPacked(const VkProtoBuf::Color& c);
// Each byte divided by 255.
TColor ProtoToColor(const VkProtoBuf::Color& c);
void ProtoToMaterial(const VkProtoBuf::Material& m, TMaterial& out);
// A Mesh primitive_type value to the Direct3D number; values outside the
// schema's range give a triangle fan.
int ProtoToPrimitiveType(int value);

void Vec2ToProto(const TVec2& v, VkProtoBuf::Vec2* out);
void Vec3ToProto(const TVec3& v, VkProtoBuf::Vec3* out);
void Vec4ToProto(const TVec4& v, VkProtoBuf::Vec4* out);
void QuatToProto(const TQuat& q, VkProtoBuf::Quat* out);
void Mat4ToProto(const TMat4& m, VkProtoBuf::Mat4* out);
void PackedToProto(std::uint32_t argb, VkProtoBuf::Color* out);
// Through ColorToPacked: each channel times 255, truncated.
void ColorToProto(const TColor& c, VkProtoBuf::Color* out);
void MaterialToProto(const TMaterial& m, VkProtoBuf::Material* out);
// A Direct3D number to a Mesh primitive_type value; numbers without a
// schema value give TRIANGLE_FAN.
VkProtoBuf::Mesh_PrimitiveType PrimitiveTypeToProto(int primitiveType);

}  // namespace VK50
