// Reading schema messages from outside bytes: P3D files, effect chains and
// any other message of the schema held in one buffer.
//
// The protocol buffer runtime alone is more lenient than the schema's
// reading rules, so these readers add what it lacks:
// - a buffer over kSchemaBufferLimit bytes is refused (a warning is logged
//   once for buffers over kSchemaBufferWarning);
// - nesting deeper than kSchemaNestingLimit messages below the top fails;
// - an unpacked occurrence of a packed field (Mesh indices, the two skin
//   arrays) is dropped as undeclared input instead of being appended;
// - undeclared fields, fields with the wrong wire type and out-of-range
//   enumeration values are dropped after parsing, so a message read here
//   never writes them back.
// A read fails (false, with a log line) on malformed input, on a nested
// message that does not end at its length, on input ending at an end-group
// tag, on the limits above and when a required field is missing anywhere in
// the tree. The message is then valid but its contents are unspecified.
//
// Rule for callers: parse outside bytes only through these functions; the
// runtime's own ParseFrom... keeps undeclared input, which a later write
// reproduces.
#pragma once

#include "core/schema/effect.pb.h"
#include "core/schema/p3dfile.pb.h"

#include <cstddef>

namespace VK50 {

inline constexpr std::size_t kSchemaBufferLimit = 64u << 20;
inline constexpr std::size_t kSchemaBufferWarning = 32u << 20;
inline constexpr int kSchemaNestingLimit = 64;

// Clears the message, then reads it from the whole buffer. Instantiated for
// every message type of the schema.
template <class Message>
bool ReadSchemaMessage(const void* data, std::size_t size, Message& message);

// The whole content of a P3D file.
inline bool ReadP3dFile(const void* data, std::size_t size, VkProtoBuf::P3dFile& file) {
  return ReadSchemaMessage(data, size, file);
}

// One effect chain.
inline bool ReadEffect(const void* data, std::size_t size, VkProtoBuf::Effect& effect) {
  return ReadSchemaMessage(data, size, effect);
}

}  // namespace VK50
