// Reads an effect emitter's saved record of arbitrary bytes back the way it
// comes from the user's folder: the window's colour and fade, the emitter's
// own items and, with the has-effect byte set, the effect sprite's state;
// or, when the first byte is odd, the sprite reader alone on a small effect
// tree (a parent with user data sources and two effect children), so that
// the reader's descent into the children is reached. Every reader must
// refuse damage without crashing or allocating by a count it read.
#include <cstddef>
#include <cstdint>

#include "quiet_log.h"

#include "core/foundation/TBuffer.h"
#include "game/fx/TFxEmitter.h"
#include "game/fx/TFxSprite.h"

namespace {

// Effects loaded from Lua text (a name without ".lua"): no files needed.
std::shared_ptr<TFxSprite> Tree() {
  auto parent = CreateFxSprite(0, "RegisterDataSource('dA', 2, 1) RegisterDataSource('dB', 4, 0)");
  parent->AddChild(false, CreateFxSprite(0, "RegisterDataSource('dA', 1, 3)"));
  parent->AddChild(false, CreateFxSprite(-1, "gActive = true"));
  return parent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  // The first byte picks the reader: each makes Lua states, which is slow,
  // so an input feeds one of them.
  VK50::TBuffer buffer;
  buffer.AppendBytes(data + 1, static_cast<std::int32_t>(size - 1));
  buffer.SetPosition(0);
  if ((data[0] & 1) == 0) {
    TFxEmitter emitter;
    emitter.Deserialize(buffer);
  } else {
    std::shared_ptr<TFxSprite> tree = Tree();
    tree->Deserialize(buffer);
    // What was read must write back.
    VK50::TBuffer out;
    tree->Serialize(out);
  }
  // Effects enter the shared task, which no task list owns here.
  delete TFxSpriteAnimTask::Find();
  return 0;
}
