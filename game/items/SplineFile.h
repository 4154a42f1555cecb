// The spline files of the spline-moving item: XML written by the spline
// editor, read from "assets/splines/<name>". Root "Spline"; "AnchorPoint"
// (x, y), "MoveType" (type "Default" or "TangentDirection"), "SplineLenght"
// and "MaxTime" (value), and "Basepoints" whose every child element is a
// point. Values a file leaves out keep what the spline held. Any thread.
#pragma once

#include <cstddef>

#include "core/foundation/TString.h"
#include "game/items/SplinePath.h"

// Coordinates beyond this many pixels are clamped on reading.
inline constexpr int kMaxSplineCoordinate = 1000000;
// The most base points a file may hold.
inline constexpr std::size_t kMaxSplinePoints = 4096;

// A name that stays inside the splines folder: not empty, no "..", no ":"
// and no leading separator.
bool IsSafeSplineName(const VK50::TString& name);
// Applies the document's values to the spline; false (spline unchanged)
// when the bytes are not a spline document. "what" names it in log lines.
bool ReadSplineXml(const char* data, std::size_t size, const VK50::TString& what, TSpline& spline);
// Reads "assets/splines/<name>"; false, with a log line, for an unsafe
// name, a missing, huge or malformed file.
bool LoadSplineFile(const VK50::TString& name, TSpline& spline);
