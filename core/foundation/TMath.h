// The engine's math value types in one include: vectors, matrices,
// quaternions, rectangles, colours, the 2D draw record and scalar helpers.
#pragma once

#include "core/foundation/TColor.h"
#include "core/foundation/TDrawTransform.h"
#include "core/foundation/TMat.h"
#include "core/foundation/TQuat.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TScalar.h"
#include "core/foundation/TVec.h"
