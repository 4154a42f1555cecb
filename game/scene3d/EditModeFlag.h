// The developer edit mode as the 3D windows read it: off unless a test turns
// it on. The quad window's corner keys, wheel and edit overlay act only
// while it is on. Main thread only.
#pragma once

bool IsScene3DEditMode();
void SetScene3DEditMode(bool on);
