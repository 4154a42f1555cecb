// Hand-built protocol buffer wire bytes for schema tests: each function
// returns the bytes of one field, so a message is the concatenation of its
// fields.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace wire {

// "0A 00 3A" -> the three bytes.
std::string Hex(const std::string& text);
// The bytes as upper-case hexadecimal pairs separated by spaces.
std::string ToHex(const std::string& bytes);

std::string Varint(std::uint64_t value);
std::string Tag(int field, int wireType);
std::string VarintField(int field, std::uint64_t value);
std::string FloatField(int field, float value);
std::string BytesField(int field, const std::string& bytes);
std::string PackedVarints(int field, std::initializer_list<std::uint32_t> values);
std::string PackedFloats(int field, std::initializer_list<float> values);

}  // namespace wire
