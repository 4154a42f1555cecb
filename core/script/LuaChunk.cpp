/*
 * Strips debug information from Lua 5.1 binary chunks written on this machine. The header must
 * match the native one byte for byte. Each function's code, constants and nested functions are
 * copied. The source name, line numbers, locals and upvalue names are dropped and replaced by
 * empty values. TChunkReader gives bounds-checked reads over the input, and every step answers
 * false on short or malformed bytes. The result is kept only when the whole input has been
 * consumed.
 */
#include "core/script/LuaChunk.h"

#include <cstdint>
#include <cstring>

namespace VK50 {

namespace {

// Deeper nesting than Lua's own parser allows is no chunk it wrote.
constexpr int kMaxFunctionDepth = 250;

// Lua 5.1's constant tags.
constexpr char kNil = 0;
constexpr char kBoolean = 1;
constexpr char kNumber = 3;
constexpr char kString = 4;

// The header lua_dump writes on this machine.
std::string NativeHeader() {
  // The first byte in memory of a 16-bit 1 is 1 on a little-endian machine and 0 otherwise, which
  // gives the header's byte-order flag.
  const std::uint16_t probe = 1;
  char littleEndian = 0;
  std::memcpy(&littleEndian, &probe, 1);
  // The sizes of int, size_t and lua_Number are this build's own, so a chunk from a machine with
  // other sizes or byte order fails the header compare.
  const char header[] = {'\x1b', 'L', 'u', 'a', '\x51', 0, littleEndian, static_cast<char>(sizeof(int)),
                         static_cast<char>(sizeof(std::size_t)), 4, static_cast<char>(sizeof(lua_Number)), 0};
  return std::string(header, sizeof header);
}

class TChunkReader {
 public:
  explicit TChunkReader(const std::string& bytes) : mBytes(bytes) {}

  bool AtEnd() const { return mPosition == mBytes.size(); }

  bool Take(std::size_t count, const char*& bytes) {
    // Comparing against the remaining bytes, not position plus count, keeps a huge length such as
    // SIZE_MAX from wrapping past the check.
    if (count > mBytes.size() - mPosition) return false;
    bytes = mBytes.data() + mPosition;
    mPosition += count;
    return true;
  }
  bool Skip(std::size_t count) {
    const char* ignored = nullptr;
    return Take(count, ignored);
  }
  bool Copy(std::size_t count, std::string& out) {
    const char* bytes = nullptr;
    if (!Take(count, bytes)) return false;
    out.append(bytes, count);
    return true;
  }
  // A count written as a native int; negative counts are refused.
  bool Count(std::size_t& count) {
    const char* bytes = nullptr;
    if (!Take(sizeof(int), bytes)) return false;
    int value = 0;
    std::memcpy(&value, bytes, sizeof value);
    if (value < 0) return false;
    count = static_cast<std::size_t>(value);
    return true;
  }
  bool SkipString() {
    const char* bytes = nullptr;
    if (!Take(sizeof(std::size_t), bytes)) return false;
    std::size_t length = 0;
    std::memcpy(&length, bytes, sizeof length);
    return Skip(length);
  }
  // count records of the given size each.
  bool SkipRecords(std::size_t count, std::size_t size) {
    // Dividing instead of multiplying avoids overflow: 2^62 records of 4 bytes would wrap to 0 and
    // pass a product check.
    if (size != 0 && count > (mBytes.size() - mPosition) / size) return false;
    return Skip(count * size);
  }

 private:
  const std::string& mBytes;
  std::size_t mPosition = 0;
};

void AppendZeroCount(std::string& out) {
  const int zero = 0;
  out.append(reinterpret_cast<const char*>(&zero), sizeof zero);
}

void AppendCount(std::string& out, std::size_t count) {
  const int value = static_cast<int>(count);
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

bool CopyConstants(TChunkReader& in, std::string& out) {
  std::size_t count = 0;
  if (!in.Count(count)) return false;
  // The output repeats the input's count and then each tagged constant, so the layout stays one
  // that Lua's loader reads.
  AppendCount(out, count);
  for (std::size_t i = 0; i < count; ++i) {
    const char* tag = nullptr;
    if (!in.Take(1, tag)) return false;
    out.push_back(*tag);
    switch (*tag) {
      case kNil:
        break;
      case kBoolean:
        if (!in.Copy(1, out)) return false;
        break;
      case kNumber:
        if (!in.Copy(sizeof(lua_Number), out)) return false;
        break;
      case kString: {
        const char* bytes = nullptr;
        if (!in.Take(sizeof(std::size_t), bytes)) return false;
        std::size_t length = 0;
        std::memcpy(&length, bytes, sizeof length);
        // The raw length bytes go out before the string body, as in the input.
        out.append(bytes, sizeof length);
        if (!in.Copy(length, out)) return false;
        break;
      }
      default:
        // Any other tag is not a Lua 5.1 constant, so the chunk is refused.
        return false;
    }
  }
  return true;
}

bool CopyFunction(TChunkReader& in, std::string& out, int depth) {
  // The depth cap bounds recursion on crafted nesting.
  if (depth > kMaxFunctionDepth) return false;
  // Source name: none.
  if (!in.SkipString()) return false;
  // A zero length writes an empty source name.
  const std::size_t noSource = 0;
  out.append(reinterpret_cast<const char*>(&noSource), sizeof noSource);
  // First and last line, then upvalue, parameter, vararg and stack sizes.
  if (!in.Copy(2 * sizeof(int) + 4, out)) return false;

  std::size_t count = 0;
  if (!in.Count(count)) return false;
  AppendCount(out, count);
  // Each instruction is 4 bytes, the instruction size written in the header.
  if (!in.Copy(count * 4, out)) return false;

  if (!CopyConstants(in, out)) return false;

  if (!in.Count(count)) return false;
  AppendCount(out, count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!CopyFunction(in, out, depth + 1)) return false;
  }

  // Debug information, all dropped: line numbers, locals, upvalue names.
  if (!in.Count(count) || !in.SkipRecords(count, sizeof(int))) return false;
  if (!in.Count(count)) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!in.SkipString() || !in.Skip(2 * sizeof(int))) return false;
  }
  if (!in.Count(count)) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!in.SkipString()) return false;
  }
  // These are empty line-number, local and upvalue-name lists, written in the order the loader
  // expects them.
  AppendZeroCount(out);
  AppendZeroCount(out);
  AppendZeroCount(out);
  return true;
}

// A lua_Writer; returning 0 lets lua_dump continue.
int AppendPiece(lua_State*, const void* piece, std::size_t size, void* target) {
  static_cast<std::string*>(target)->append(static_cast<const char*>(piece), size);
  return 0;
}

}  // namespace

bool StripLuaChunk(const std::string& chunk, std::string& stripped) {
  stripped.clear();
  const std::string header = NativeHeader();
  // An input shorter than the header compares unequal and is refused.
  if (chunk.compare(0, header.size(), header) != 0) return false;
  TChunkReader in(chunk);
  in.Skip(header.size());
  std::string out = header;
  // Trailing bytes after the main function fail the read.
  if (!CopyFunction(in, out, 0) || !in.AtEnd()) return false;
  // On any failure stripped stays empty, because it is cleared first and assigned only here.
  stripped = std::move(out);
  return true;
}

bool DumpStrippedFunction(lua_State* state, std::string& chunk) {
  chunk.clear();
  // C functions have no bytecode to dump, so they and non-functions are refused.
  if (!lua_isfunction(state, -1) || lua_iscfunction(state, -1)) return false;
  std::string dumped;
  if (lua_dump(state, AppendPiece, &dumped) != 0) return false;
  return StripLuaChunk(dumped, chunk);
}

}  // namespace VK50
