/*
 * Script-facing wrappers: each looks a window up by name, casts it to the join-pieces game or the
 * cell grid, and forwards the call. A failed lookup, a failed cast or a cell outside the grid
 * makes the call do nothing.
 */
#include "game/minigames/MiniGameFunctions.h"

#include "game/items/ItemLookups.h"
#include "game/base/GameWindowLookup.h"
#include "game/minigames/TCellGrid.h"
#include "game/minigames/TGameJoinPieces.h"

namespace {

// The cell grid by the game lookup (a scene prefix is honoured).
TCellGrid* FindCellGrid(const VK50::TString& name) { return TCellGrid::Cast(LookUpItem(kGameLookup, name).window); }

}  // namespace

bool IsMiniGameDone(VK50::TString name) {
  // This lookup goes through FindBelowGame, while the cell-grid calls go through the game lookup
  // in FindCellGrid.
  const TGameJoinPieces* pieces = TGameJoinPieces::Cast(FindBelowGame(name));
  return pieces != nullptr && pieces->IsDone();
}

void CellGridReset(VK50::TString grid) {
  if (TCellGrid* cells = FindCellGrid(grid)) cells->ResetCellColors();
}

void CellGridSetCellColorRGB(VK50::TString grid, int row, int column, float r, float g, float b) {
  TCellGrid* cells = FindCellGrid(grid);
  // GetCell answers null for any row or column outside the grid, so out-of-range coordinates from
  // a script change nothing.
  TCellGrid::TCell* cell = cells != nullptr ? cells->GetCell(row, column) : nullptr;
  if (cell != nullptr) cells->SetCellColor(*cell, r, g, b);
}

void CellGridSetCellAlpha(VK50::TString grid, int row, int column, float alpha) {
  TCellGrid* cells = FindCellGrid(grid);
  TCellGrid::TCell* cell = cells != nullptr ? cells->GetCell(row, column) : nullptr;
  if (cell != nullptr) cells->SetCellAlpha(*cell, alpha);
}
