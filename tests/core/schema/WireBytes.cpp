/*
 * Builds protocol buffer wire bytes by hand, one field at a time. Tag and Varint form each field's
 * key, and VarintField, FloatField and BytesField add the value in wire types 0, 5 and 2. The
 * packed helpers put varints or little-endian floats back to back as one length-delimited body.
 * Hex and ToHex convert between spaced hexadecimal text and raw bytes, so expected messages can be
 * written and failures printed readably.
 */
#include "WireBytes.h"

#include <cstdio>
#include <cstring>

namespace wire {

std::string Hex(const std::string& text) {
  std::string out;
  unsigned byte = 0;
  int digits = 0;
  for (char c : text) {
    if (c == ' ') continue;
    // Each non-space character counts as one hex digit. OR-ing 0x20 folds 'A'-'F' onto 'a'-'f', so
    // both cases map to 10-15: "3A" gives 3*16+10 = 58. A byte is pushed only after two digits, so
    // a lone trailing digit is dropped.
    byte = byte * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    if (++digits == 2) {
      out.push_back(static_cast<char>(byte));
      byte = 0;
      digits = 0;
    }
  }
  return out;
}

std::string ToHex(const std::string& bytes) {
  std::string out;
  char pair[4];
  for (unsigned char c : bytes) {
    // Only the first pair has no leading space, so the text has separators between pairs and none
    // at either end. The buffer of 4 holds a space, two digits and the terminator.
    std::snprintf(pair, sizeof pair, out.empty() ? "%02X" : " %02X", c);
    out += pair;
  }
  return out;
}

std::string Varint(std::uint64_t value) {
  std::string out;
  // The value goes out seven bits per byte, lowest group first, with the high bit set on each byte
  // that has more after it. For 300: 300 | 0x80 keeps 0xAC in the low byte, then 300 >> 7 = 2 ends
  // it, giving AC 02.
  while (value >= 0x80) {
    out.push_back(static_cast<char>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
  return out;
}

std::string Tag(int field, int wireType) {
  // The field number sits above three bits of wire type: field 1 with wire type 2 is 1 << 3 | 2 =
  // 0x0A.
  return Varint(static_cast<std::uint64_t>(field) << 3 | static_cast<unsigned>(wireType));
}

std::string VarintField(int field, std::uint64_t value) { return Tag(field, 0) + Varint(value); }

static std::string FloatBytes(float value) {
  std::uint32_t bits;
  // memcpy takes the float's bit pattern as an integer. The loop then emits it low byte first, as
  // the fixed32 wire type requires, whatever the host's byte order.
  std::memcpy(&bits, &value, 4);
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(bits >> (8 * i)));
  return out;
}

std::string FloatField(int field, float value) { return Tag(field, 5) + FloatBytes(value); }

std::string BytesField(int field, const std::string& bytes) {
  // Wire type 2 is the payload length as a varint followed by the payload itself.
  return Tag(field, 2) + Varint(bytes.size()) + bytes;
}

std::string PackedVarints(int field, std::initializer_list<std::uint32_t> values) {
  std::string body;
  // A packed body has no per-value keys; the whole body becomes one length-delimited field.
  for (std::uint32_t v : values) body += Varint(v);
  return BytesField(field, body);
}

std::string PackedFloats(int field, std::initializer_list<float> values) {
  std::string body;
  for (float v : values) body += FloatBytes(v);
  return BytesField(field, body);
}

}  // namespace wire
