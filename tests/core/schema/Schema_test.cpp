// The schema's wire format: the bytes messages write, their type names,
// labels and defaults.
#include "core/schema/SchemaReader.h"

#include "WireBytes.h"

#include <gtest/gtest.h>

#include <string>

using namespace VK50;
using wire::Hex;
using wire::ToHex;

namespace {

// The message writes exactly these bytes, and reading them back gives a
// message that writes them again.
template <class Message>
void ExpectWireBytes(const Message& message, const std::string& hex) {
  const std::string bytes = message.SerializeAsString();
  EXPECT_EQ(ToHex(bytes), ToHex(Hex(hex))) << message.GetTypeName();
  Message back;
  ASSERT_TRUE(ReadSchemaMessage(bytes.data(), bytes.size(), back)) << message.GetTypeName();
  EXPECT_EQ(ToHex(back.SerializeAsString()), ToHex(bytes)) << message.GetTypeName();
}

}  // namespace

TEST(Schema, MessagesWriteTheirFieldsInFieldOrder) {
  VkProtoBuf::Vec4 vec4;
  vec4.set_w(4);
  vec4.set_z(3);
  vec4.set_y(2);
  vec4.set_x(1);
  ExpectWireBytes(vec4, "0D 00 00 80 3F 15 00 00 00 40 1D 00 00 40 40 25 00 00 80 40");

  // Alpha 255, red 16, green 32, blue 48: a five-byte varint.
  VkProtoBuf::Color color;
  color.set_argb(0xFF102030u);
  ExpectWireBytes(color, "08 B0 C0 C0 F8 0F");

  VkProtoBuf::Effect chain;
  chain.mutable_abstract_effect();
  chain.mutable_next()->mutable_abstract_effect();
  ExpectWireBytes(chain, "0A 00 3A 02 0A 00");

  VkProtoBuf::Effect none;
  ExpectWireBytes(none, "");

  VkProtoBuf::InkingEffect inking;
  inking.set_ink_width(3.0f);
  ExpectWireBytes(inking, "1D 00 00 40 40");

  // A root's parent index takes a tag and ten varint bytes.
  VkProtoBuf::Skeleton_Bone bone;
  bone.set_name("a");
  bone.set_parent_name("");
  bone.set_parent_index(-1);
  ExpectWireBytes(bone, "0A 01 61 12 00 18 FF FF FF FF FF FF FF FF FF 01");

  VkProtoBuf::Skin_VertexSkinData skin;
  skin.add_bone_indices(1);
  skin.add_bone_indices(2);
  skin.add_weights(0.75f);
  skin.add_weights(0.25f);
  ExpectWireBytes(skin, "0A 02 01 02 12 08 00 00 40 3F 00 00 80 3E");

  // Packed indices come after the vertex type and before the primitive type.
  VkProtoBuf::Mesh mesh;
  mesh.set_name("m");
  mesh.set_primitive_type(VkProtoBuf::Mesh::LINE_STRIP);
  mesh.add_indices(300);
  mesh.add_indices(1);
  mesh.set_vertex_type(VkProtoBuf::Mesh::POSITION_COLOR_UV);
  ExpectWireBytes(mesh, "0A 01 6D 18 02 22 03 AC 02 01 28 05");

  // Names are byte strings: no character-set check either way.
  VkProtoBuf::Mesh named;
  named.set_name("m\xFF\xC3");
  ExpectWireBytes(named, "0A 03 6D FF C3");

  VkProtoBuf::Material material;
  ExpectWireBytes(material, "");
}

TEST(Schema, SizesOfCompleteMathMessages) {
  VkProtoBuf::Mat4 mat4;
  for (VkProtoBuf::Vec4* row :
       {mat4.mutable_row1(), mat4.mutable_row2(), mat4.mutable_row3(), mat4.mutable_row4()}) {
    row->set_x(1);
    row->set_y(2);
    row->set_z(3);
    row->set_w(4);
  }
  EXPECT_EQ(mat4.ByteSizeLong(), 88u);
  VkProtoBuf::Mat3 mat3;
  for (VkProtoBuf::Vec3* row : {mat3.mutable_row1(), mat3.mutable_row2(), mat3.mutable_row3()}) {
    row->set_x(1);
    row->set_y(2);
    row->set_z(3);
  }
  EXPECT_EQ(mat3.ByteSizeLong(), 51u);
  VkProtoBuf::Quat quat;
  *quat.mutable_xyzw() = mat4.row1();
  EXPECT_EQ(quat.ByteSizeLong(), 22u);
}

TEST(Schema, TypeNamesIncludePackageAndOuterMessage) {
  EXPECT_EQ(VkProtoBuf::Vec2().GetTypeName(), "VkProtoBuf.Vec2");
  EXPECT_EQ(VkProtoBuf::Mesh_VertexData().GetTypeName(), "VkProtoBuf.Mesh.VertexData");
  EXPECT_EQ(VkProtoBuf::SkeletalAnimation_AnimationChannel().GetTypeName(),
            "VkProtoBuf.SkeletalAnimation.AnimationChannel");
  EXPECT_EQ(VkProtoBuf::P3dFile().GetTypeName(), "VkProtoBuf.P3dFile");
}

TEST(Schema, AbsentFieldsReadAsTheirDefaults) {
  VkProtoBuf::Mesh mesh;
  EXPECT_EQ(mesh.vertex_type(), VkProtoBuf::Mesh::POSITION_NORMAL_UV);
  EXPECT_EQ(mesh.primitive_type(), VkProtoBuf::Mesh::TRIANGLE_LIST);
  VkProtoBuf::Effect effect;
  EXPECT_EQ(effect.abstract_effect().blend_mode(), VkProtoBuf::AbstractEffect::BLEND_UNSET);
  EXPECT_EQ(effect.abstract_effect().cull_mode(), VkProtoBuf::AbstractEffect::CULL_UNSET);
  EXPECT_EQ(effect.basic_effect().filter(), VkProtoBuf::BasicEffect::FILTER_UNSET);
  EXPECT_EQ(effect.effect3d().shading(), VkProtoBuf::Effect3d::SHADING_UNSET);
  EXPECT_EQ(&effect.abstract_effect(), &VkProtoBuf::AbstractEffect::default_instance());
  EXPECT_FALSE(effect.has_abstract_effect());

  // Setting a value, even the default, makes the field present.
  VkProtoBuf::Material material;
  material.set_shininess(0);
  EXPECT_EQ(ToHex(material.SerializeAsString()), "2D 00 00 00 00");
  EXPECT_FALSE(material.has_diffuse());
  EXPECT_EQ(material.diffuse().argb(), 0u);
}

TEST(Schema, RequiredFieldsMakeAMessageUninitialized) {
  VkProtoBuf::Vec3 partial;
  partial.set_x(1);
  partial.set_y(2);
  EXPECT_FALSE(partial.IsInitialized());

  // The empty string is enough for a required text, but it must be present.
  VkProtoBuf::Skeleton_Bone bone;
  bone.set_name("b");
  EXPECT_FALSE(bone.IsInitialized());
  bone.set_parent_name("");
  EXPECT_TRUE(bone.IsInitialized());

  // Effects have no required field.
  EXPECT_TRUE(VkProtoBuf::Effect().IsInitialized());
  EXPECT_EQ(bone.InitializationErrorString(), "(cannot determine missing fields for lite message)");
}
