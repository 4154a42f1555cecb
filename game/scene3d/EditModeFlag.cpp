/*
 * Holds the 3D edit mode in one file-scope flag, off at start.
 */
#include "game/scene3d/EditModeFlag.h"

namespace {
bool gEditMode = false;
}

bool IsScene3DEditMode() { return gEditMode; }
void SetScene3DEditMode(bool on) { gEditMode = on; }
