// COLLADA sources: arrays, accessors, number lists and matrices.
#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/model3d/TMesh.h"
#include "core/model3d/collada/DaeReadContext.h"
#include "core/render/TAssetManager.h"

namespace VK50 {

namespace {

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

DaeTokens::DaeTokens(const char* text) : mAt(text != nullptr ? text : "") {}

bool DaeTokens::Next(std::string_view& token) {
  while (IsXmlSpace(*mAt)) ++mAt;
  if (*mAt == '\0') return false;
  const char* start = mAt;
  while (*mAt != '\0' && !IsXmlSpace(*mAt)) ++mAt;
  token = std::string_view(start, static_cast<std::size_t>(mAt - start));
  return true;
}

const char* DaeText(const TiXmlElement* element) {
  if (element == nullptr) return "";
  const char* text = element->GetText();
  return text != nullptr ? text : "";
}

std::string DaeAttribute(const TiXmlElement* element, const char* name) {
  const char* value = element != nullptr ? element->Attribute(name) : nullptr;
  return value != nullptr ? std::string(value) : std::string();
}

std::string DaeReference(const TiXmlElement* element, const char* name) {
  std::string value = DaeAttribute(element, name);
  if (!value.empty()) value.erase(0, 1);
  return value;
}

const TiXmlElement* DaeChild(const TiXmlElement* element, const char* name) {
  return element != nullptr ? element->FirstChildElement(name) : nullptr;
}

int DaeIntAttribute(const TiXmlElement* element, const char* name) {
  const std::string value = DaeAttribute(element, name);
  std::string_view token;
  DaeTokens tokens(value.c_str());
  return tokens.Next(token) ? DaeParseInt(token) : 0;
}

// Like atof: the longest number at the start of the token, 0 without one.
float DaeParseFloat(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  float value = 0;
  const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
  if (result.ec == std::errc::result_out_of_range) return 0;
  return value;
}

// Like atoi, without its overflow: out-of-range values read as 0.
int DaeParseInt(std::string_view token) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  int value = 0;
  const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
  if (result.ec != std::errc()) return 0;
  return value;
}

std::vector<int> DaeParseIntList(const char* text) {
  std::vector<int> values;
  DaeTokens tokens(text);
  std::string_view token;
  while (tokens.Next(token)) values.push_back(DaeParseInt(token));
  return values;
}

std::vector<int> DaeReadIntList(const TiXmlElement* element, std::int64_t expected) {
  std::vector<int> values = DaeParseIntList(DaeText(element));
  if (expected <= 0) expected = DaeIntAttribute(element, "count");
  if (expected < 0) expected = 0;
  const std::int64_t limit = static_cast<std::int64_t>(values.size()) + kDaeMaxPadding;
  values.resize(static_cast<std::size_t>(std::min(expected, limit)), 0);
  return values;
}

int DaeComponentCount(const std::string& type) {
  static const std::map<std::string, int> kCounts = [] {
    std::map<std::string, int> counts;
    for (const char* name : {"bool2", "float2", "int2"}) counts[name] = 2;
    for (const char* name : {"bool3", "float3", "int3"}) counts[name] = 3;
    for (const char* name : {"bool4", "float4", "int4", "float2x2", "int2x2"}) counts[name] = 4;
    for (const char* name : {"float2x3", "float3x2"}) counts[name] = 6;
    counts["float7"] = 7;
    for (const char* name : {"float2x4", "float4x2"}) counts[name] = 8;
    for (const char* name : {"float3x3", "int3x3"}) counts[name] = 9;
    for (const char* name : {"float3x4", "float4x3"}) counts[name] = 12;
    for (const char* name : {"float4x4", "int4x4"}) counts[name] = 16;
    return counts;
  }();
  const auto found = kCounts.find(type);
  return found != kCounts.end() ? found->second : 1;
}

std::int64_t TDaeAccessor::IndexOf(int element, int component, std::size_t size) const {
  if (component < 0 || component >= static_cast<int>(positions.size()) || element < 0) return -1;
  const std::int64_t index = static_cast<std::int64_t>(stride) * element + offset + positions[component];
  return index >= 0 && index < static_cast<std::int64_t>(size) ? index : -1;
}

float TDaeAccessor::Float(int element, int component) const {
  if (!floats) return 0;
  const std::int64_t index = IndexOf(element, component, floats->size());
  return index >= 0 ? (*floats)[static_cast<std::size_t>(index)] : 0.0f;
}

int TDaeAccessor::Int(int element, int component) const {
  if (!ints) return 0;
  const std::int64_t index = IndexOf(element, component, ints->size());
  return index >= 0 ? (*ints)[static_cast<std::size_t>(index)] : 0;
}

std::string TDaeAccessor::Name(int element, int component) const {
  if (!names) return std::string();
  const std::int64_t index = IndexOf(element, component, names->size());
  return index >= 0 ? (*names)[static_cast<std::size_t>(index)] : std::string();
}

int TDaeAccessor::RealCount() const {
  const std::size_t size = floats ? floats->size() : ints ? ints->size() : names ? names->size() : 0;
  if (count <= 0 || static_cast<std::int64_t>(size) <= offset) return 0;
  const std::int64_t available = (static_cast<std::int64_t>(size) - std::max(offset, 0) + stride - 1) / stride;
  return static_cast<int>(std::min<std::int64_t>(count, available));
}

namespace {

enum class TArrayKind { kNone, kFloat, kInt, kName };

// The one array read last in a source, used by an accessor that names its
// own source.
struct TCurrentArray {
  TArrayKind kind = TArrayKind::kNone;
  std::string id;
};

template <typename T, typename Parse>
void ReadArray(std::map<std::string, std::shared_ptr<std::vector<T>>>& table, const TiXmlElement* element,
               TArrayKind kind, TCurrentArray& current, Parse parse) {
  current.id = DaeAttribute(element, "id");
  current.kind = kind;
  if (table.count(current.id) != 0) return;
  auto values = std::make_shared<std::vector<T>>();
  const int count = DaeIntAttribute(element, "count");
  DaeTokens tokens(DaeText(element));
  std::string_view token;
  while (static_cast<int>(values->size()) < count && tokens.Next(token)) values->push_back(parse(token));
  table[current.id] = std::move(values);
}

void ReadAccessor(const TiXmlElement* element, TDaeAccessor& accessor, std::size_t arraySize) {
  accessor.count = DaeIntAttribute(element, "count");
  accessor.stride = std::max(DaeIntAttribute(element, "stride"), 1);
  accessor.offset = DaeIntAttribute(element, "offset");
  if (accessor.count == 0) {
    accessor.floats.reset();
    accessor.ints.reset();
    accessor.names.reset();
    return;
  }
  if (arraySize == 0) return;
  int position = 0;
  for (const TiXmlElement* param = element->FirstChildElement("param"); param != nullptr;
       param = param->NextSiblingElement("param")) {
    const int width = DaeComponentCount(DaeAttribute(param, "type"));
    // A stride never holds more than its own components; the cap keeps a
    // crafted list of params from growing the positions without end.
    if (!DaeAttribute(param, "name").empty() && position <= accessor.stride)
      for (int i = 0; i < width; ++i) accessor.positions.push_back(position + i);
    position += width;
  }
}

}  // namespace

bool DaeReadSource(TDaeReadContext& context, const TiXmlElement* source) {
  TCurrentArray current;
  bool ok = true;
  if (const TiXmlElement* array = DaeChild(source, "float_array"))
    ReadArray(context.floatArrays, array, TArrayKind::kFloat, current, DaeParseFloat);
  if (const TiXmlElement* array = DaeChild(source, "int_array"))
    ReadArray(context.intArrays, array, TArrayKind::kInt, current, DaeParseInt);
  const auto name = [](std::string_view token) { return std::string(token); };
  for (const char* kind : {"Name_array", "IDREF_array"}) {
    if (const TiXmlElement* array = DaeChild(source, kind)) {
      const bool known = context.nameArrays.count(DaeAttribute(array, "id")) != 0;
      ReadArray(context.nameArrays, array, TArrayKind::kName, current, name);
      // A name array whose text holds fewer names than its count fails.
      if (!known && static_cast<int>(context.nameArrays[current.id]->size()) < DaeIntAttribute(array, "count"))
        ok = false;
    }
  }

  const std::string id = DaeAttribute(source, "id");
  if (context.floatAccessors.count(id) != 0 || context.intAccessors.count(id) != 0 ||
      context.nameAccessors.count(id) != 0)
    return ok;
  const TiXmlElement* element = DaeChild(DaeChild(source, "technique_common"), "accessor");
  if (element == nullptr) return ok;
  std::string arrayId = DaeReference(element, "source");
  TArrayKind kind = TArrayKind::kNone;
  if (context.floatArrays.count(arrayId) != 0) {
    kind = TArrayKind::kFloat;
  } else if (context.intArrays.count(arrayId) != 0) {
    kind = TArrayKind::kInt;
  } else if (context.nameArrays.count(arrayId) != 0) {
    kind = TArrayKind::kName;
  } else if (arrayId == id && current.kind != TArrayKind::kNone) {
    kind = current.kind;
    arrayId = current.id;
  } else {
    return false;
  }
  TDaeAccessor accessor;
  switch (kind) {
    case TArrayKind::kFloat:
      accessor.floats = context.floatArrays[arrayId];
      ReadAccessor(element, accessor, accessor.floats->size());
      context.floatAccessors[id] = std::move(accessor);
      break;
    case TArrayKind::kInt:
      accessor.ints = context.intArrays[arrayId];
      ReadAccessor(element, accessor, accessor.ints->size());
      context.intAccessors[id] = std::move(accessor);
      break;
    case TArrayKind::kName:
      accessor.names = context.nameArrays[arrayId];
      ReadAccessor(element, accessor, accessor.names->size());
      context.nameAccessors[id] = std::move(accessor);
      break;
    case TArrayKind::kNone:
      break;
  }
  return ok;
}

const TDaeAccessor* DaeFindFloatSource(const TiXmlElement* element, const TDaeReadContext& context) {
  const auto found = context.floatAccessors.find(DaeReference(element, "source"));
  return found != context.floatAccessors.end() ? &found->second : nullptr;
}

const TDaeAccessor* DaeFindNameSource(const TiXmlElement* element, const TDaeReadContext& context) {
  const auto found = context.nameAccessors.find(DaeReference(element, "source"));
  return found != context.nameAccessors.end() ? &found->second : nullptr;
}

TMat4 DaeParseMatrix(const char* text, float scale) {
  float values[16] = {};
  DaeTokens tokens(text);
  std::string_view token;
  for (int i = 0; i < 16 && tokens.Next(token); ++i) values[i] = DaeParseFloat(token);
  TMat4 matrix(values);
  matrix[3] *= scale;
  matrix[7] *= scale;
  matrix[11] *= scale;
  return matrix;
}

std::vector<TMat4> DaeReadMatrixSource(const TDaeAccessor& accessor, float factor) {
  std::vector<TMat4> matrices;
  if (accessor.positions.empty() && accessor.stride == 16) return matrices;
  const int count = accessor.RealCount();
  matrices.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    float values[16];
    for (int j = 0; j < 16; ++j) values[j] = accessor.Float(i, j);
    TMat4 matrix(values);
    matrix[3] *= factor;
    matrix[7] *= factor;
    matrix[11] *= factor;
    matrices.push_back(matrix);
  }
  return matrices;
}

TString DaeFreeRegistryName(const TString& name) {
  TString free = name;
  TAssetManager* manager = GetAssetManager();
  if (manager == nullptr) return free;
  while (manager->FindAsset(free)) free.Append("_", 1);
  return free;
}

}  // namespace VK50
