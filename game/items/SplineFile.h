// The spline files: XML written by the spline editor, read by it and by the
// spline-moving item (from "assets/splines/<name>"). Root "Spline";
// "AnchorPoint" (x, y), "MoveType" (type "Default" or "TangentDirection"),
// "SplineLenght" and "MaxTime" (value), and "Basepoints" whose every child
// element is a point, whatever its name; when the first child there is a
// comment or text, the spline has no points. Values a file leaves out keep
// what the spline held. Any thread.
#pragma once

#include <cstddef>
#include <string>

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
// Reads the engine file (opened as a name from outside text); false for a
// missing file, and with a log line for a huge or malformed one.
bool ReadSplineFile(const VK50::TString& path, TSpline& spline);
// Reads "assets/splines/<name>"; false, with a log line, for an unsafe
// name, a missing, huge or malformed file.
bool LoadSplineFile(const VK50::TString& name, TSpline& spline);

// The document of the spline: the declaration (version "1.0" only), then
// "Spline" with all five children, even without points. Integers print as
// "%d", floats as "%f"; a point's kind outside 1..3 prints as "Unknown" (and
// reads back as a Bezier point). Attributes in a fixed order.
std::string WriteSplineXml(const TSpline& spline);
// Writes the document to the engine file (opened as a name from outside
// text); false when it does not open or not every byte is written.
bool SaveSplineFile(const VK50::TString& path, const TSpline& spline);
