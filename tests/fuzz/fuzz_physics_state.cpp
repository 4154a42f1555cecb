// Reads a physics field's saved state back onto a field built from a fixed
// description (named and unnamed bodies, named, numbered and chain
// fixtures, a joint and a contact callback), then steps, saves and restores
// it. The first byte chooses the record: the input itself, or the field's
// own valid record patched by the input (pairs of offset and byte, then a
// cut), which reaches the nested blobs far sooner. The reader must refuse damage without crashing, without
// allocating by a count it read, and without handing Box2D values its
// asserts refuse.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "quiet_log.h"

#include "physics_fuzz_support.h"

namespace {

void PushDescription(lua_State* state) {
  static const char* const kDescription =
      "return { scale = 50, world = { gravity = { x = 0, y = 500 }, bodies = { "
      "  { name = 'a', type = 2, position = { x = 100, y = 100 }, "
      "    shapes = { { type = 0, radius = 10 }, { type = 2, hx = 5, hy = 5, name = 'box' } }, "
      "    fixtures = { { shape = { type = 3, { x = 0, y = 0 }, { x = 20, y = 0 }, { x = 20, y = 20 } } }, "
      "                 { name = 'rim', shape = { type = 0, radius = 12 } } } }, "
      "  { name = 'b', type = 1, position = { x = 200, y = 100 }, shapes = { { type = 1, { x = 0, y = 0 }, "
      "    { x = 30, y = 0 } } } }, "
      "  { name = 'c', position = { x = 100, y = 300 }, shapes = { { type = 2, hx = 300, hy = 10 } } }, "
      "  { type = 2, position = { x = 150, y = 100 }, shapes = { { type = 0, radius = 5 } } } } }, "
      "  joints = { { type = 9, bodyA = 'a', bodyB = 'b', maxForce = 1 } }, "
      "  onBeginContact = { { call = FuzzCallback } }, onEndContact = { { call = FuzzCallback, { body = 'a' } } } }";
  luaL_dostring(state, kDescription);
}

// The record of a field of the fixed description with items attached.
const std::vector<std::uint8_t>& ValidRecord() {
  static const std::vector<std::uint8_t> record = [] {
    lua_State* state = physics_fuzz::GuiState();
    const int top = lua_gettop(state);
    PushDescription(state);
    std::vector<std::uint8_t> bytes = physics_fuzz::RunField(nullptr, 0);
    lua_settop(state, top);
    return bytes;
  }();
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  std::vector<std::uint8_t> record;
  if ((data[0] & 1) == 0) {
    record.assign(data + 1, data + size);
  } else {
    record = ValidRecord();
    std::size_t i = 1;
    for (; i + 2 < size && !record.empty(); i += 2) record[data[i] * 7u % record.size()] = data[i + 1];
    if (i < size && data[i] < record.size()) record.resize(record.size() - data[i]);
  }
  lua_State* state = physics_fuzz::GuiState();
  const int top = lua_gettop(state);
  PushDescription(state);
  if (lua_istable(state, -1)) physics_fuzz::RunField(record.data(), record.size());
  lua_settop(state, top);
  return 0;
}
