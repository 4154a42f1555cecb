// Hostile saved records of the three grids: empty, cut short, huge or
// negative counts, rows that disagree with the count, rows past the cap and
// a displacement that is not a number. Each is refused with a log line and
// leaves the grid as it was. Every saved float of the three grids is held in
// its range.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "SavedNumbers.h"
#include "core/foundation/TBuffer.h"

namespace {

using GridRecordsTest = GridTest;

// A saved record as bytes, with the offset of its grid head (after the
// window's own state).
struct TRecord {
  std::vector<std::uint8_t> bytes;
  std::size_t head = 0;

  void SetInt(std::size_t at, std::int32_t value) { std::memcpy(&bytes[at], &value, 4); }
  void SetFloat(std::size_t at, float value) { std::memcpy(&bytes[at], &value, 4); }
};

TRecord Save(TSerializeEntity* grid, std::size_t tailBytes) {
  VK50::TBuffer buffer;
  grid->Serialize(buffer);
  TRecord record;
  record.bytes.assign(buffer.GetData(), buffer.GetData() + buffer.GetSize());
  record.head = record.bytes.size() - tailBytes;
  return record;
}

struct TDamage {
  const char* what;
  std::function<void(TRecord&)> apply;
};

const TDamage kDamages[] = {
    {"empty", [](TRecord& r) { r.bytes.clear(); }},
    {"cut in the head", [](TRecord& r) { r.bytes.resize(r.head + 6); }},
    {"cut in the items", [](TRecord& r) { r.bytes.pop_back(); }},
    {"huge count", [](TRecord& r) { r.SetInt(r.head + 8, 0x7fffffff); }},
    {"negative count", [](TRecord& r) { r.SetInt(r.head + 8, -1); }},
    {"rows disagree with the count", [](TRecord& r) { r.SetInt(r.head, 3); }},
    {"rows past the cap", [](TRecord& r) {
       r.SetInt(r.head, 100000);
       r.SetInt(r.head + 4, 100000);
     }},
    {"negative rows with items", [](TRecord& r) { r.SetInt(r.head, -2); }},
    {"default alpha not a number",
     [](TRecord& r) { r.SetFloat(r.head + 12, std::numeric_limits<float>::quiet_NaN()); }},
};

// Applies every damage to the grid's own record and restores it: refused,
// logged, and the grid's mesh and items as before.
template <typename G, typename Snapshot>
void CheckHostile(G* grid, std::size_t headToEnd, const char* logLine, const Snapshot& snapshot) {
  const auto before = snapshot(grid);
  for (const TDamage& damage : kDamages) {
    SCOPED_TRACE(damage.what);
    TRecord record = Save(grid, headToEnd);
    damage.apply(record);
    VK50::TBuffer buffer;
    buffer.AppendBytes(record.bytes.data(), static_cast<std::int32_t>(record.bytes.size()));
    buffer.SetPosition(0);
    LogCapture log;
    EXPECT_FALSE(grid->Deserialize(buffer));
    // An empty record fails in the window's own state, before the grid's.
    if (record.bytes.size() > record.head) {
      EXPECT_TRUE(log.Contains(logLine));
    }
    EXPECT_EQ(snapshot(grid), before);
  }
}

TEST_F(GridRecordsTest, DamagedRecordsOfTheThreeGridsAreRefusedAndChangeNothing) {
  auto* nodes = Make<TNodeGrid>("NodeGrid", "nodes", "w = 60, h = 40, rows = 2, columns = 3");
  nodes->SetNodeAlpha(*nodes->GetNode(1, 1), 0.5f);
  const auto nodeSnapshot = [](TNodeGrid* g) {
    std::vector<std::uint32_t> state{static_cast<std::uint32_t>(g->GetVertexCount()),
                                     static_cast<std::uint32_t>(g->GetMesh().rows)};
    for (const TNodeGrid::TNode& n : g->GetNodes()) state.push_back(n.colour);
    return state;
  };
  CheckHostile(nodes, 16 + 12 * 20, "ERROR: TNodeGrid \"nodes\": damaged saved record, not restored", nodeSnapshot);

  auto* fill = Make<TFillableGrid>("FillableGrid", "fill", "w = 60, h = 40, rows = 2, columns = 3");
  fill->SetNodeAlpha(*fill->GetNode(0, 1), 0.25f);
  CheckHostile(fill, 16 + 12 * 20 + 21, "ERROR: TFillableGrid \"fill\": damaged saved record, not restored",
               [&](TFillableGrid* g) { return nodeSnapshot(g); });

  auto* cells = Make<TCellGrid>("CellGrid", "cells", "w = 60, h = 40, rows = 2, columns = 3");
  cells->SetCellAlpha(*cells->GetCell(1, 1), 0.5f);
  CheckHostile(cells, 16 + 6 * 8, "ERROR: TCellGrid \"cells\": damaged saved record, not restored",
               [](TCellGrid* g) {
                 std::vector<std::uint32_t> state{static_cast<std::uint32_t>(g->GetVertexCount()),
                                                  static_cast<std::uint32_t>(g->GetMesh().rows)};
                 for (const TCellGrid::TCell& c : g->GetCells()) state.push_back(c.colour);
                 return state;
               });
}

TEST_F(GridRecordsTest, ANodeDisplacementThatIsNotANumberIsRefused) {
  auto* nodes = Make<TNodeGrid>("NodeGrid", "nodes", "w = 60, h = 40, rows = 1, columns = 1");
  TRecord record = Save(nodes, 16 + 4 * 20);
  record.SetFloat(record.head + 16 + 8, std::numeric_limits<float>::infinity());
  VK50::TBuffer buffer;
  buffer.AppendBytes(record.bytes.data(), static_cast<std::int32_t>(record.bytes.size()));
  buffer.SetPosition(0);
  EXPECT_FALSE(nodes->Deserialize(buffer));
  EXPECT_FLOAT_EQ(nodes->GetMesh().vertices[0].x, 0.0f);
}

TEST_F(GridRecordsTest, AGridWithoutAMeshRestoresItsOwnRecord) {
  auto* none = Make<TCellGrid>("CellGrid", "none", "w = 0, h = 0");
  VK50::TBuffer buffer;
  none->Serialize(buffer);
  buffer.SetPosition(0);
  EXPECT_TRUE(none->Deserialize(buffer));
  EXPECT_EQ(none->GetVertexCount(), 0);
}

using GridNumbersTest = GridRenderTest;

// The colour, the head's default alpha, the nodes' displacements and the
// fillable grid's step, threshold and share: each damaged in place is
// refused; each at its bounds loads and draws (SavedNumbers.h).
TEST_F(GridNumbersTest, EverySavedFloatIsHeldInItsRange) {
  Image("img/white", 60, 40, [](int, int) { return 0xffffffffu; });
  const struct {
    const char* type;
    const char* name;
  } grids[] = {{"NodeGrid", "nodes"}, {"FillableGrid", "fill"}, {"CellGrid", "cells"}};
  for (const auto& kind : grids) {
    TSerializeEntity* grid = nullptr;
    VK50::TWindow* window = nullptr;
    const std::string keys = "image = 'img/white', w = 60, h = 40, rows = 2, columns = 3";
    if (std::string(kind.type) == "NodeGrid") {
      auto* nodes = Make<TNodeGrid>(kind.type, kind.name, keys);
      nodes->SetNodeDisplacement(*nodes->GetNode(1, 1), VK50::TVec3(2, 3, 0));
      grid = nodes;
      window = nodes;
    } else if (std::string(kind.type) == "FillableGrid") {
      auto* fill = Make<TFillableGrid>(kind.type, kind.name, keys);
      fill->SetNodeAlpha(*fill->GetNode(0, 1), 0.25f);
      grid = fill;
      window = fill;
    } else {
      auto* cells = Make<TCellGrid>(kind.type, kind.name, keys);
      cells->SetCellAlpha(*cells->GetCell(1, 1), 0.5f);
      grid = cells;
      window = cells;
    }
    const saved_numbers::TRecord record{
        kind.type, [&](VK50::TBuffer& buffer) { grid->Serialize(buffer); },
        [&](VK50::TBuffer& buffer) { return grid->Deserialize(buffer); },
        [&] { DrawFrame([&] { window->Draw(); }); }, ""};
    EXPECT_FALSE(saved_numbers::Check(record, mLog).empty());
  }
}

}  // namespace
