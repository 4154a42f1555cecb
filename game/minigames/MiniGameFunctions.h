// The game's Lua functions that reach the mini-games and the cell grid
// (bound in the game's registration table, TGameBindings.cpp). A name that
// finds no window of the right class makes them do nothing and answer
// false. Main thread only.
#pragma once

#include "core/foundation/TString.h"

// "IsMiniGameDone" (name): the done flag of the join-pieces game of that
// name below the game window; false for any other window.
bool IsMiniGameDone(VK50::TString name);
// "CellGrid_Reset" (grid): every cell back to its base colour.
void CellGridReset(VK50::TString grid);
// "CellGrid_SetCellColorRGB" (grid, row, column, r, g, b): the cell's red,
// green and blue (0..1 each), its alpha kept; nothing out of range.
void CellGridSetCellColorRGB(VK50::TString grid, int row, int column, float r, float g, float b);
// "CellGrid_SetCellAlpha" (grid, row, column, alpha): the cell's alpha
// (0..1); nothing out of range.
void CellGridSetCellAlpha(VK50::TString grid, int row, int column, float alpha);
