/*
 * Reads and writes spline documents with TinyXML. ReadSplineXml parses into a copy of the given
 * spline and assigns it back only when the whole document is accepted, so a failure leaves the
 * caller's spline as it was. LoadSplineFile checks the name, then calls ReadSplineFile, which
 * bounds the file size before reading it into memory. WriteSplineXml builds the elements and
 * attribute names ReadSplineXml looks for, and SaveSplineFile writes that text, discarding a short
 * write.
 */
#include "game/items/SplineFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"
#include "core/foundation/XmlDocument.h"

using VK50::TString;

namespace {

// "%d": leading blanks, a sign and digits; anything else leaves the value.
void ReadInt(const TiXmlElement* element, const char* name, std::int32_t& value) {
  const char* text = element->Attribute(name);
  if (text == nullptr) return;
  char* end = nullptr;
  errno = 0;
  // Base 10 only; a value out of range is clamped, so "5000000" reads as 1000000.
  const long long number = std::strtoll(text, &end, 10);
  // No digits leaves the value untouched; text after the digits is ignored, so "12px" reads as 12.
  if (end == text) return;
  value = static_cast<std::int32_t>(std::clamp<long long>(number, -kMaxSplineCoordinate, kMaxSplineCoordinate));
}

// "%lf", kept finite.
void ReadFloat(const TiXmlElement* element, const char* name, float& value) {
  const char* text = element->Attribute(name);
  if (text == nullptr) return;
  char* end = nullptr;
  const double number = std::strtod(text, &end);
  // Non-numbers, infinities and NaN are refused; finite values are clamped to ±1e9 before
  // narrowing to float.
  if (end == text || !std::isfinite(number)) return;
  value = static_cast<float>(std::clamp(number, -1e9, 1e9));
}

// A missing or unknown type name gives kind 3, the same as "Bezier".
std::int32_t PointType(const char* text) {
  if (text == nullptr) return 3;
  if (std::strcmp(text, "Corner") == 0) return 1;
  if (std::strcmp(text, "BezierCorner") == 0) return 2;
  return 3;
}

}  // namespace

// Example: "a/b.xml" passes; "../x", "c:x" and "/x" fail, and so does any name holding "..", such
// as "a..b".
bool IsSafeSplineName(const TString& name) {
  if (!name.HasText()) return false;
  const std::string text = name.Data();
  return text.find("..") == std::string::npos && text.find(':') == std::string::npos && text[0] != '/' &&
         text[0] != '\\';
}

bool ReadSplineXml(const char* data, std::size_t size, const TString& what, TSpline& spline) {
  std::unique_ptr<TiXmlDocument> document = VK50::ParseXmlDocument(data, size, what, "Spline");
  if (document == nullptr) return false;
  const TiXmlElement* root = document->RootElement();
  // Working on a copy keeps the caller's spline unchanged when the point limit refuses the
  // document.
  TSpline read = spline;
  if (const TiXmlElement* anchor = root->FirstChildElement("AnchorPoint")) {
    ReadInt(anchor, "x", read.anchorX);
    ReadInt(anchor, "y", read.anchorY);
  }
  // The move type always resets: with no MoveType element, or any type but "TangentDirection", the
  // spline moves in default mode.
  read.moveType = TSpline::kMoveDefault;
  if (const TiXmlElement* move = root->FirstChildElement("MoveType")) {
    const char* type = move->Attribute("type");
    if (type != nullptr && std::strcmp(type, "TangentDirection") == 0) read.moveType = TSpline::kMoveTangentDirection;
  }
  // The element name must keep the writer's spelling "SplineLenght".
  if (const TiXmlElement* length = root->FirstChildElement("SplineLenght")) ReadFloat(length, "value", read.length);
  if (const TiXmlElement* maxTime = root->FirstChildElement("MaxTime")) ReadFloat(maxTime, "value", read.maxTime);
  // Points are always replaced, so a document without points leaves the spline with none.
  read.points.clear();
  const TiXmlElement* base = root->FirstChildElement("Basepoints");
  // Points are read only when the list starts with an element.
  const TiXmlNode* first = base != nullptr ? base->FirstChild() : nullptr;
  if (first != nullptr && first->ToElement() != nullptr) {
    // Every element sibling counts as a point whatever its name; text and comments between them
    // are skipped.
    for (const TiXmlElement* e = first->ToElement(); e != nullptr; e = e->NextSiblingElement()) {
      // The point after the 4096th refuses the whole document.
      if (read.points.size() >= kMaxSplinePoints) {
        VK50::Log(VK50::FormatString("ERROR: spline %s has more than %d points", what,
                                     static_cast<int>(kMaxSplinePoints)));
        return false;
      }
      // A fresh point per element: its missing attributes take TSplinePoint's defaults, not the
      // previous point's.
      TSplinePoint point;
      point.type = PointType(e->Attribute("type"));
      ReadInt(e, "x", point.x);
      ReadInt(e, "y", point.y);
      ReadInt(e, "vx1", point.vx1);
      ReadInt(e, "vy1", point.vy1);
      ReadInt(e, "vx2", point.vx2);
      ReadInt(e, "vy2", point.vy2);
      ReadInt(e, "NextFrame", point.nextFrame);
      ReadInt(e, "MorphTime", point.morphTime);
      ReadInt(e, "AngleMorphTime", point.angleMorphTime);
      ReadFloat(e, "Acceleration", point.acceleration);
      ReadFloat(e, "AngleFactor", point.angleFactor);
      ReadFloat(e, "Speed", point.speed);
      ReadFloat(e, "Time", point.time);
      read.points.push_back(point);
    }
  }
  spline = std::move(read);
  return true;
}

bool LoadSplineFile(const TString& name, TSpline& spline) {
  if (!IsSafeSplineName(name)) {
    VK50::Log(VK50::FormatString("ERROR: spline name '%s' leaves the splines folder", name));
    return false;
  }
  // The folder prefix is added only after the name check.
  return ReadSplineFile(TString("splines/") + name, spline);
}

bool ReadSplineFile(const TString& path, TSpline& spline) {
  VK50::TFile file;
  // A file that does not open gives false without a log line.
  if (!file.OpenOutside(path, 0)) return false;
  const int length = file.GetLength();
  // Negative lengths and anything above kMaxXmlDocumentBytes are refused before any memory is
  // taken.
  if (length < 0 || static_cast<std::size_t>(length) > VK50::kMaxXmlDocumentBytes) {
    VK50::Log(VK50::FormatString("ERROR: spline %s is too large", path));
    return false;
  }
  std::string bytes(static_cast<std::size_t>(length), '\0');
  const unsigned read = length > 0 ? file.Read(bytes.data(), static_cast<unsigned>(length)) : 0;
  // A short read shrinks the text to the bytes that arrived; the parser judges what is left.
  bytes.resize(read);
  return ReadSplineXml(bytes.data(), bytes.size(), path, spline);
}

namespace {

// The inverse of PointType for kinds 1 to 3.
const char* PointTypeName(std::int32_t type) {
  switch (type) {
    case 1: return "Corner";
    case 2: return "BezierCorner";
    case 3: return "Bezier";
    default: return "Unknown";
  }
}

const char* MoveTypeName(std::int32_t type) {
  switch (type) {
    case TSpline::kMoveDefault: return "Default";
    case TSpline::kMoveTangentDirection: return "TangentDirection";
    default: return "Unknown";
  }
}

void SetInt(TiXmlElement& element, const char* name, std::int32_t value) {
  // 16 bytes hold any 32-bit "%d" with sign and terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  element.SetAttribute(name, text);
}

void SetFloat(TiXmlElement& element, const char* name, float value) {
  // "%f" of the largest float needs 47 characters.
  char text[64];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  element.SetAttribute(name, text);
}

TiXmlElement* AddElement(TiXmlNode& parent, const char* name) {
  // Once linked, the new element is owned by its parent node.
  return parent.LinkEndChild(new TiXmlElement(name))->ToElement();
}

}  // namespace

// Floats pass through "%f", so six decimals survive a round trip; the point kind and move type go
// out by name.
std::string WriteSplineXml(const TSpline& spline) {
  TiXmlDocument document;
  document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
  TiXmlElement* root = AddElement(document, "Spline");
  TiXmlElement* anchor = AddElement(*root, "AnchorPoint");
  SetInt(*anchor, "x", spline.anchorX);
  SetInt(*anchor, "y", spline.anchorY);
  AddElement(*root, "MoveType")->SetAttribute("type", MoveTypeName(spline.moveType));
  SetFloat(*AddElement(*root, "SplineLenght"), "value", spline.length);
  SetFloat(*AddElement(*root, "MaxTime"), "value", spline.maxTime);
  TiXmlElement* base = AddElement(*root, "Basepoints");
  for (const TSplinePoint& point : spline.points) {
    TiXmlElement* e = AddElement(*base, "Basepoint");
    e->SetAttribute("type", PointTypeName(point.type));
    SetInt(*e, "x", point.x);
    SetInt(*e, "y", point.y);
    SetInt(*e, "vx1", point.vx1);
    SetInt(*e, "vy1", point.vy1);
    SetInt(*e, "vx2", point.vx2);
    SetInt(*e, "vy2", point.vy2);
    SetFloat(*e, "Acceleration", point.acceleration);
    SetInt(*e, "NextFrame", point.nextFrame);
    SetInt(*e, "MorphTime", point.morphTime);
    SetFloat(*e, "AngleFactor", point.angleFactor);
    SetInt(*e, "AngleMorphTime", point.angleMorphTime);
    SetFloat(*e, "Speed", point.speed);
    SetFloat(*e, "Time", point.time);
  }
  TiXmlPrinter printer;
  document.Accept(&printer);
  return printer.Str();
}

bool SaveSplineFile(const TString& path, const TSpline& spline) {
  const std::string text = WriteSplineXml(spline);
  VK50::TFile file;
  if (!file.OpenOutside(path, 1)) return false;
  // The file is in place only once Close has synced and renamed it; one
  // written short never replaces the old.
  if (file.Write(text.data(), static_cast<unsigned>(text.size())) != text.size()) {
    // Discard drops the partial file instead of closing it in place.
    file.Discard();
    return false;
  }
  // The Close result is the answer, so a failed close also reports false.
  return file.Close();
}
