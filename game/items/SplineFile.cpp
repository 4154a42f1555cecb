#include "game/items/SplineFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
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
  const long long number = std::strtoll(text, &end, 10);
  if (end == text) return;
  value = static_cast<std::int32_t>(std::clamp<long long>(number, -kMaxSplineCoordinate, kMaxSplineCoordinate));
}

// "%lf", kept finite.
void ReadFloat(const TiXmlElement* element, const char* name, float& value) {
  const char* text = element->Attribute(name);
  if (text == nullptr) return;
  char* end = nullptr;
  const double number = std::strtod(text, &end);
  if (end == text || !std::isfinite(number)) return;
  value = static_cast<float>(std::clamp(number, -1e9, 1e9));
}

std::int32_t PointType(const char* text) {
  if (text == nullptr) return 3;
  if (std::strcmp(text, "Corner") == 0) return 1;
  if (std::strcmp(text, "BezierCorner") == 0) return 2;
  return 3;
}

}  // namespace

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
  TSpline read = spline;
  if (const TiXmlElement* anchor = root->FirstChildElement("AnchorPoint")) {
    ReadInt(anchor, "x", read.anchorX);
    ReadInt(anchor, "y", read.anchorY);
  }
  read.moveType = TSpline::kMoveDefault;
  if (const TiXmlElement* move = root->FirstChildElement("MoveType")) {
    const char* type = move->Attribute("type");
    if (type != nullptr && std::strcmp(type, "TangentDirection") == 0) read.moveType = TSpline::kMoveTangentDirection;
  }
  if (const TiXmlElement* length = root->FirstChildElement("SplineLenght")) ReadFloat(length, "value", read.length);
  if (const TiXmlElement* maxTime = root->FirstChildElement("MaxTime")) ReadFloat(maxTime, "value", read.maxTime);
  read.points.clear();
  if (const TiXmlElement* base = root->FirstChildElement("Basepoints")) {
    for (const TiXmlElement* e = base->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
      if (read.points.size() >= kMaxSplinePoints) {
        VK50::Log(VK50::FormatString("ERROR: spline %s has more than %d points", what,
                                     static_cast<int>(kMaxSplinePoints)));
        return false;
      }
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
  const TString path = TString("splines/") + name;
  VK50::TFile file;
  if (!file.OpenOutside(path, 0)) return false;
  const int length = file.GetLength();
  if (length < 0 || static_cast<std::size_t>(length) > VK50::kMaxXmlDocumentBytes) {
    VK50::Log(VK50::FormatString("ERROR: spline %s is too large", path));
    return false;
  }
  std::string bytes(static_cast<std::size_t>(length), '\0');
  const unsigned read = length > 0 ? file.Read(bytes.data(), static_cast<unsigned>(length)) : 0;
  bytes.resize(read);
  return ReadSplineXml(bytes.data(), bytes.size(), path, spline);
}
