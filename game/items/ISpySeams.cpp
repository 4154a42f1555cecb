/*
 * Forwards the debug overlay's line to the item seams' call recorder.
 */
#include "game/items/ISpySeams.h"

#include "game/items/ItemSeams.h"

void AddISpyDebugLine(const VK50::TString& text) { RecordSeamCall("TDebugWindow::AddLine", text); }
