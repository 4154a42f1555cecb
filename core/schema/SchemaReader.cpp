/*
 * Reads a byte buffer into one schema message under fixed size and nesting limits.
 * ReadSchemaMessage calls ParseBuffer, which clears the message and refuses oversized buffers. For
 * message types that can reach packed fields, it first walks the bytes with FilterUnpacked to drop
 * unpacked occurrences, then parses without the required-field check. DiscardUnknown then frees
 * the bytes of undeclared fields across the whole tree, whether or not the parse succeeded.
 * CheckInitialized runs last, and only after a successful parse.
 */
#include "core/schema/SchemaReader.h"

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace VK50 {

namespace {

using google::protobuf::io::CodedInputStream;
using google::protobuf::internal::WireFormatLite;

// Drops whatever parsing kept of undeclared input in one message (not its
// sub-messages), freeing it: a hostile field can be large.
template <class Message>
void DropOwnUnknown(Message& m) {
  // Swapping with an empty string gives the storage back; clear() would keep the capacity.
  if (!m.unknown_fields().empty()) std::string().swap(*m.mutable_unknown_fields());
}

// DiscardUnknown: the same for a whole tree. Only present sub-messages can
// hold anything; an absent one is null or was cleared (which clears its
// unknown fields too). Declared together so that each can reach the others.
void DiscardUnknown(VkProtoBuf::Vec2& m);
void DiscardUnknown(VkProtoBuf::Vec3& m);
void DiscardUnknown(VkProtoBuf::Vec4& m);
void DiscardUnknown(VkProtoBuf::Mat3& m);
void DiscardUnknown(VkProtoBuf::Mat4& m);
void DiscardUnknown(VkProtoBuf::Quat& m);
void DiscardUnknown(VkProtoBuf::Color& m);
void DiscardUnknown(VkProtoBuf::Material& m);
void DiscardUnknown(VkProtoBuf::Vertex& m);
void DiscardUnknown(VkProtoBuf::Mesh& m);
void DiscardUnknown(VkProtoBuf::Mesh_VertexData& m);
void DiscardUnknown(VkProtoBuf::Skin& m);
void DiscardUnknown(VkProtoBuf::Skin_VertexSkinData& m);
void DiscardUnknown(VkProtoBuf::Skeleton& m);
void DiscardUnknown(VkProtoBuf::Skeleton_Bone& m);
void DiscardUnknown(VkProtoBuf::SkeletalAnimation& m);
void DiscardUnknown(VkProtoBuf::SkeletalAnimation_AnimationChannel& m);
void DiscardUnknown(VkProtoBuf::Camera& m);
void DiscardUnknown(VkProtoBuf::Model& m);
void DiscardUnknown(VkProtoBuf::Model_MeshData& m);
void DiscardUnknown(VkProtoBuf::P3dFile& m);
void DiscardUnknown(VkProtoBuf::AbstractEffect& m);
void DiscardUnknown(VkProtoBuf::BasicEffect& m);
void DiscardUnknown(VkProtoBuf::Effect2d& m);
void DiscardUnknown(VkProtoBuf::Effect3d& m);
void DiscardUnknown(VkProtoBuf::ToonShadingEffect& m);
void DiscardUnknown(VkProtoBuf::InkingEffect& m);
void DiscardUnknown(VkProtoBuf::Effect& m);

// These types are walked no further: only their own unknown bytes are dropped.
void DiscardUnknown(VkProtoBuf::Vec2& m) { DropOwnUnknown(m); }
void DiscardUnknown(VkProtoBuf::Vec3& m) { DropOwnUnknown(m); }
void DiscardUnknown(VkProtoBuf::Vec4& m) { DropOwnUnknown(m); }
void DiscardUnknown(VkProtoBuf::Color& m) { DropOwnUnknown(m); }
void DiscardUnknown(VkProtoBuf::Mesh_VertexData& m) { DropOwnUnknown(m); }
void DiscardUnknown(VkProtoBuf::Skin_VertexSkinData& m) { DropOwnUnknown(m); }
void DiscardUnknown(VkProtoBuf::AbstractEffect& m) { DropOwnUnknown(m); }
void DiscardUnknown(VkProtoBuf::BasicEffect& m) { DropOwnUnknown(m); }
void DiscardUnknown(VkProtoBuf::Effect2d& m) { DropOwnUnknown(m); }

// Works for any repeated field of messages. Each element picks its overload by type, so every
// element type needs an overload declared above.
template <class Repeated>
void DiscardUnknownEach(Repeated& elements) {
  for (auto& element : elements) DiscardUnknown(element);
}

void DiscardUnknown(VkProtoBuf::Mat3& m) {
  DropOwnUnknown(m);
  // Each mutable_ call is guarded by has_ because mutable_ creates an absent sub-message and marks
  // it present, which would change what the message reads as.
  if (m.has_row1()) DiscardUnknown(*m.mutable_row1());
  if (m.has_row2()) DiscardUnknown(*m.mutable_row2());
  if (m.has_row3()) DiscardUnknown(*m.mutable_row3());
}

void DiscardUnknown(VkProtoBuf::Mat4& m) {
  DropOwnUnknown(m);
  if (m.has_row1()) DiscardUnknown(*m.mutable_row1());
  if (m.has_row2()) DiscardUnknown(*m.mutable_row2());
  if (m.has_row3()) DiscardUnknown(*m.mutable_row3());
  if (m.has_row4()) DiscardUnknown(*m.mutable_row4());
}

void DiscardUnknown(VkProtoBuf::Quat& m) {
  DropOwnUnknown(m);
  if (m.has_xyzw()) DiscardUnknown(*m.mutable_xyzw());
}

void DiscardUnknown(VkProtoBuf::Material& m) {
  DropOwnUnknown(m);
  if (m.has_ambient()) DiscardUnknown(*m.mutable_ambient());
  if (m.has_emission()) DiscardUnknown(*m.mutable_emission());
  if (m.has_diffuse()) DiscardUnknown(*m.mutable_diffuse());
  if (m.has_specular()) DiscardUnknown(*m.mutable_specular());
}

void DiscardUnknown(VkProtoBuf::Vertex& m) {
  DropOwnUnknown(m);
  if (m.has_position()) DiscardUnknown(*m.mutable_position());
  if (m.has_normal()) DiscardUnknown(*m.mutable_normal());
  if (m.has_uv()) DiscardUnknown(*m.mutable_uv());
  if (m.has_color()) DiscardUnknown(*m.mutable_color());
}

void DiscardUnknown(VkProtoBuf::Mesh& m) {
  DropOwnUnknown(m);
  DiscardUnknownEach(*m.mutable_vertices());
}

void DiscardUnknown(VkProtoBuf::Skin& m) {
  DropOwnUnknown(m);
  DiscardUnknownEach(*m.mutable_vertex_skin_data());
  if (m.has_mesh()) DiscardUnknown(*m.mutable_mesh());
  DiscardUnknownEach(*m.mutable_bone_matrices());
}

void DiscardUnknown(VkProtoBuf::Skeleton_Bone& m) {
  DropOwnUnknown(m);
  if (m.has_position()) DiscardUnknown(*m.mutable_position());
  if (m.has_rotation()) DiscardUnknown(*m.mutable_rotation());
}

void DiscardUnknown(VkProtoBuf::Skeleton& m) {
  DropOwnUnknown(m);
  DiscardUnknownEach(*m.mutable_bones());
}

void DiscardUnknown(VkProtoBuf::SkeletalAnimation_AnimationChannel& m) {
  DropOwnUnknown(m);
  DiscardUnknownEach(*m.mutable_rotations());
  DiscardUnknownEach(*m.mutable_positions());
  DiscardUnknownEach(*m.mutable_scales());
}

void DiscardUnknown(VkProtoBuf::SkeletalAnimation& m) {
  DropOwnUnknown(m);
  DiscardUnknownEach(*m.mutable_channels());
}

void DiscardUnknown(VkProtoBuf::Camera& m) {
  DropOwnUnknown(m);
  if (m.has_transform()) DiscardUnknown(*m.mutable_transform());
}

void DiscardUnknown(VkProtoBuf::Effect3d& m) {
  DropOwnUnknown(m);
  if (m.has_color()) DiscardUnknown(*m.mutable_color());
  if (m.has_material()) DiscardUnknown(*m.mutable_material());
}

void DiscardUnknown(VkProtoBuf::ToonShadingEffect& m) {
  DropOwnUnknown(m);
  if (m.has_color()) DiscardUnknown(*m.mutable_color());
  if (m.has_material()) DiscardUnknown(*m.mutable_material());
}

void DiscardUnknown(VkProtoBuf::InkingEffect& m) {
  DropOwnUnknown(m);
  if (m.has_effect3d()) DiscardUnknown(*m.mutable_effect3d());
  if (m.has_ink_color()) DiscardUnknown(*m.mutable_ink_color());
}

// Walks the chain instead of recursing: a chain built in code is not bound
// by the reading nesting limit.
void DiscardUnknown(VkProtoBuf::Effect& first) {
  // The loop starts at the caller's message and follows next only while it is present, so no empty
  // node is appended at the end of the chain.
  for (VkProtoBuf::Effect* m = &first; m; m = m->has_next() ? m->mutable_next() : nullptr) {
    DropOwnUnknown(*m);
    if (m->has_abstract_effect()) DiscardUnknown(*m->mutable_abstract_effect());
    if (m->has_basic_effect()) DiscardUnknown(*m->mutable_basic_effect());
    if (m->has_effect2d()) DiscardUnknown(*m->mutable_effect2d());
    if (m->has_effect3d()) DiscardUnknown(*m->mutable_effect3d());
    if (m->has_toon_shading_effect()) DiscardUnknown(*m->mutable_toon_shading_effect());
    if (m->has_inking_effect()) DiscardUnknown(*m->mutable_inking_effect());
  }
}

void DiscardUnknown(VkProtoBuf::Model_MeshData& m) {
  DropOwnUnknown(m);
  if (m.has_effect()) DiscardUnknown(*m.mutable_effect());
}

void DiscardUnknown(VkProtoBuf::Model& m) {
  DropOwnUnknown(m);
  DiscardUnknownEach(*m.mutable_mesh_data());
  if (m.has_skeleton()) DiscardUnknown(*m.mutable_skeleton());
  if (m.has_transform()) DiscardUnknown(*m.mutable_transform());
}

void DiscardUnknown(VkProtoBuf::P3dFile& m) {
  DropOwnUnknown(m);
  DiscardUnknownEach(*m.mutable_animations());
  DiscardUnknownEach(*m.mutable_cameras());
  DiscardUnknownEach(*m.mutable_meshes());
  DiscardUnknownEach(*m.mutable_skins());
  DiscardUnknownEach(*m.mutable_models());
}

// The runtime appends an unpacked occurrence of a packed field (each
// element under its own wire type) to the array; the schema treats it as
// undeclared input. Packed fields live only in Mesh and Skin.VertexSkinData,
// which a buffer can reach only through these holders.
enum class Holder { kNone, kP3dFile, kSkin, kMesh, kVertexSkinData };

// Overload resolution on the static type picks the holder. An exact schema type beats the
// MessageLite fallback, so every other type gets kNone and skips filtering.
Holder HolderOf(const VkProtoBuf::P3dFile&) { return Holder::kP3dFile; }
Holder HolderOf(const VkProtoBuf::Skin&) { return Holder::kSkin; }
Holder HolderOf(const VkProtoBuf::Mesh&) { return Holder::kMesh; }
Holder HolderOf(const VkProtoBuf::Skin_VertexSkinData&) { return Holder::kVertexSkinData; }
Holder HolderOf(const google::protobuf::MessageLite&) { return Holder::kNone; }

constexpr std::uint32_t kLengthDelimited = WireFormatLite::WIRETYPE_LENGTH_DELIMITED;

// The holder reached through a length-delimited field, kNone for any other.
Holder SubHolder(Holder holder, std::uint32_t field) {
  // Only P3dFile and Skin lead further down, so the walk is at most three levels deep: P3dFile,
  // Skin, then Mesh or VertexSkinData.
  switch (holder) {
    case Holder::kP3dFile:
      if (field == 3) return Holder::kMesh;
      if (field == 4) return Holder::kSkin;
      return Holder::kNone;
    case Holder::kSkin:
      if (field == 2) return Holder::kVertexSkinData;
      if (field == 3) return Holder::kMesh;
      return Holder::kNone;
    default:
      return Holder::kNone;
  }
}

// A packed block arrives as one length-delimited field, which this never matches, so packed data
// is kept. Only the one-element-per-tag forms are flagged: Mesh field 4 as a varint, and
// VertexSkinData field 1 as a varint and field 2 as fixed32.
bool IsUnpackedElement(Holder holder, std::uint32_t field, std::uint32_t wireType) {
  switch (holder) {
    case Holder::kMesh:
      return field == 4 && wireType == WireFormatLite::WIRETYPE_VARINT;
    case Holder::kVertexSkinData:
      return (field == 1 && wireType == WireFormatLite::WIRETYPE_VARINT) ||
             (field == 2 && wireType == WireFormatLite::WIRETYPE_FIXED32);
    default:
      return false;
  }
}

// Writes seven bits per byte, low group first, with the high bit set on every byte but the last:
// 300 becomes 0xAC 0x02.
void AppendVarint(std::string& out, std::uint32_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// One message's bytes without unpacked elements of packed fields. With out
// null it only finds whether there are any (`dropped`). False on input the
// walk cannot follow; such input is malformed and the runtime refuses it in
// turn. A tag that ends the message for the runtime (0 or end-group) ends
// the walk, the rest copied as it is.
bool FilterUnpacked(Holder holder, const std::uint8_t* data, int size, std::string* out,
                    bool& dropped) {
  CodedInputStream in(data, size);
  // The limit bounds groups skipped by SkipField; this function's own recursion is bounded by the
  // holder chain.
  in.SetRecursionLimit(kSchemaNestingLimit);
  while (in.CurrentPosition() < size) {
    const int start = in.CurrentPosition();
    // Inside the loop the position is below size, so a 0 here is either a zero tag in the data or
    // a tag that could not be read.
    const std::uint32_t tag = in.ReadTag();
    const std::uint32_t field = WireFormatLite::GetTagFieldNumber(tag);
    const std::uint32_t wireType = WireFormatLite::GetTagWireType(tag);
    if (tag == 0 || wireType == WireFormatLite::WIRETYPE_END_GROUP) {
      // The rest is copied unchanged so the parser meets the same bytes and stops or fails on them
      // as it would without this walk.
      if (out) out->append(reinterpret_cast<const char*>(data + start), size - start);
      return true;
    }
    const Holder sub = wireType == kLengthDelimited ? SubHolder(holder, field) : Holder::kNone;
    if (sub != Holder::kNone) {
      // The original tag bytes are reused; only the length varint is rewritten, because the body
      // may shrink.
      const int tagEnd = in.CurrentPosition();
      std::uint32_t length = 0;
      if (!in.ReadVarint32(&length)) return false;
      const int body = in.CurrentPosition();
      // The unsigned comparison also refuses lengths beyond int range. The body never passes size,
      // so size - body is never negative.
      if (length > static_cast<std::uint32_t>(size - body)) return false;
      std::string filtered;
      // The dry run passes a null output down too. Dropped is shared, so a drop at any depth
      // reports to the top.
      if (!FilterUnpacked(sub, data + body, static_cast<int>(length), out ? &filtered : nullptr,
                          dropped))
        return false;
      if (out) {
        out->append(reinterpret_cast<const char*>(data + start), tagEnd - start);
        // For example, a 10-byte body that loses one 2-byte element is written back with length 8.
        AppendVarint(*out, static_cast<std::uint32_t>(filtered.size()));
        out->append(filtered);
      }
      // The body was read through data directly, so the stream is moved past it here.
      in.Skip(static_cast<int>(length));
      continue;
    }
    // SkipField both checks and passes over the field, including nested groups. A failure means
    // truncated or unreadable input.
    if (!WireFormatLite::SkipField(&in, tag)) return false;
    // A dropped element is left out of the output; every other field is copied byte for byte from
    // its tag to the end of its value.
    if (IsUnpackedElement(holder, field, wireType)) {
      dropped = true;
    } else if (out) {
      out->append(reinterpret_cast<const char*>(data + start), in.CurrentPosition() - start);
    }
  }
  return true;
}

// Clears the message and parses the buffer with the schema's limits,
// without the required-field check. Logs its own failures.
bool ParseBuffer(const void* data, std::size_t size, google::protobuf::MessageLite& message,
                 Holder holder) {
  // Clearing first turns the merge below into a replace and leaves no earlier content when the
  // buffer is refused.
  message.Clear();
  if (size > kSchemaBufferLimit) {
    Log(FormatString("ERROR: refused a %s message of %lu bytes (the limit is %lu)",
                     message.GetTypeName().c_str(), static_cast<unsigned long>(size),
                     static_cast<unsigned long>(kSchemaBufferLimit)));
    return false;
  }
  if (size > kSchemaBufferWarning) {
    // One static flag serves all message types. Exchange returns the old value, so only the first
    // large read in the process logs the warning, even across threads.
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true))
      Log(FormatString("Warning: reading a %s message of %lu bytes, close to the limit of %lu",
                       message.GetTypeName().c_str(), static_cast<unsigned long>(size),
                       static_cast<unsigned long>(kSchemaBufferLimit)));
  }
  static const std::uint8_t kNothing = 0;
  // With size 0 the stream still gets an address to read from, whatever data is.
  const auto* bytes = size ? static_cast<const std::uint8_t*>(data) : &kNothing;
  int length = static_cast<int>(size);

  // Declared here so the filtered bytes outlive the stream that reads them.
  std::string filtered;
  if (holder != Holder::kNone) {
    bool dropped = false;
    // The first pass only detects, and the copy is made only when something was dropped. If either
    // pass fails, the original bytes are parsed, so the runtime reports the malformed input
    // itself.
    if (FilterUnpacked(holder, bytes, length, nullptr, dropped) && dropped &&
        FilterUnpacked(holder, bytes, length, &filtered, dropped)) {
      bytes = reinterpret_cast<const std::uint8_t*>(filtered.data());
      length = static_cast<int>(filtered.size());
    }
  }

  CodedInputStream in(bytes, length);
  in.SetRecursionLimit(kSchemaNestingLimit);
  // The total limit is the same figure as the size check above.
  in.SetTotalBytesLimit(static_cast<int>(kSchemaBufferLimit));
  // MergePartial skips the required-field check, which is left to CheckInitialized.
  // ConsumedEntireMessage is false when parsing stopped at a tag that ends a message instead of at
  // the end of the bytes.
  if (!message.MergePartialFromCodedStream(&in) || !in.ConsumedEntireMessage()) {
    Log(FormatString("ERROR: could not read a %s message: malformed, nested too deeply or cut short",
                     message.GetTypeName().c_str()));
    return false;
  }
  return true;
}

bool CheckInitialized(const google::protobuf::MessageLite& message) {
  // Fails only on missing required fields, and the log lists which ones.
  if (message.IsInitialized()) return true;
  Log(FormatString("ERROR: Can't parse message of type \"%s\" because it is missing required "
                   "fields: %s",
                   message.GetTypeName().c_str(), message.InitializationErrorString().c_str()));
  return false;
}

}  // namespace

template <class Message>
bool ReadSchemaMessage(const void* data, std::size_t size, Message& message) {
  // HolderOf is chosen on the template's exact type, so filtering happens only for P3dFile, Skin,
  // Mesh and Skin_VertexSkinData.
  const bool parsed = ParseBuffer(data, size, message, HolderOf(message));
  // Runs even after a failed parse, since the message may still hold what was read before the
  // failure.
  DiscardUnknown(message);
  // Short-circuits, so a failed parse is not also checked for required fields and logs only once.
  return parsed && CheckInitialized(message);
}

// The template is defined in this file, so only these types link; a new message type needs a line
// here and a DiscardUnknown overload.
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Vec2&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Vec3&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Vec4&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Mat3&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Mat4&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Quat&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Color&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Material&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Vertex&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Mesh&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Mesh_VertexData&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Skin&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Skin_VertexSkinData&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Skeleton&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Skeleton_Bone&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::SkeletalAnimation&);
template bool ReadSchemaMessage(const void*, std::size_t,
                                VkProtoBuf::SkeletalAnimation_AnimationChannel&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Camera&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Model&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Model_MeshData&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::P3dFile&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::AbstractEffect&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::BasicEffect&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Effect2d&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Effect3d&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::ToonShadingEffect&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::InkingEffect&);
template bool ReadSchemaMessage(const void*, std::size_t, VkProtoBuf::Effect&);

}  // namespace VK50
