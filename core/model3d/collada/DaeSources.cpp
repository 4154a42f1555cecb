// COLLADA sources: arrays, accessors, number lists and matrices.
#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/model3d/TMesh.h"
#include "core/model3d/collada/DaeReadContext.h"
#include "core/render/TAssetManager.h"

namespace VK50 {

namespace {

// Whitespace as XML counts it: space, tab, CR and LF only, so any other control character stays
// inside a token.
bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// A null text reads as empty, so the first Next answers false.
DaeTokens::DaeTokens(const char* text) : mAt(text != nullptr ? text : "") {}

// Skips whitespace, then takes the run up to the next whitespace or the end. The token views the
// caller's text and stays valid only while that text lives. Example: "  1.5\t2" gives "1.5", then
// "2", then false.
bool DaeTokens::Next(std::string_view& token) {
  while (IsXmlSpace(*mAt)) ++mAt;
  if (*mAt == '\0') return false;
  const char* start = mAt;
  while (*mAt != '\0' && !IsXmlSpace(*mAt)) ++mAt;
  token = std::string_view(start, static_cast<std::size_t>(mAt - start));
  return true;
}

// Never answers null: an absent element and an element without text both give "", so callers can
// tokenize the result directly.
const char* DaeText(const TiXmlElement* element) {
  if (element == nullptr) return "";
  const char* text = element->GetText();
  return text != nullptr ? text : "";
}

std::string DaeAttribute(const TiXmlElement* element, const char* name) {
  const char* value = element != nullptr ? element->Attribute(name) : nullptr;
  return value != nullptr ? std::string(value) : std::string();
}

// Drops the first character unchecked, so "#geom" gives "geom"; an absent or empty attribute gives
// "".
std::string DaeReference(const TiXmlElement* element, const char* name) {
  std::string value = DaeAttribute(element, name);
  if (!value.empty()) value.erase(0, 1);
  return value;
}

const TiXmlElement* DaeChild(const TiXmlElement* element, const char* name) {
  return element != nullptr ? element->FirstChildElement(name) : nullptr;
}

namespace {

// A number attribute of exactly one token: 0 when absent; false (bad = the
// attribute's text) when present and not one number of the parse's form.
template <typename T, typename Parse>
bool NumberAttribute(const TiXmlElement* element, const char* name, T& value, std::string& bad, Parse parse) {
  // Reset before anything else, so an absent attribute answers 0 and a refused one also leaves 0.
  value = 0;
  const char* text = element != nullptr ? element->Attribute(name) : nullptr;
  if (text == nullptr) return true;
  DaeTokens tokens(text);
  std::string_view token;
  std::string_view extra;
  std::optional<T> parsed;
  if (tokens.Next(token)) parsed = parse(token);
  // A second token also refuses, so "3 4" fails and bad holds the whole text "3 4".
  if (!parsed || tokens.Next(extra)) {
    bad = text;
    return false;
  }
  value = *parsed;
  return true;
}

}  // namespace

bool DaeIntAttribute(const TiXmlElement* element, const char* name, int& value, std::string& bad) {
  return NumberAttribute(element, name, value, bad, DaeParseInt);
}

bool DaeFloatAttribute(const TiXmlElement* element, const char* name, float& value, std::string& bad) {
  return NumberAttribute(element, name, value, bad, DaeParseFloat);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Drops a leading '+'; false for a token that has no digits or point where
// its number should start: "nan", "inf", a second sign, an empty token.
bool StartsAsNumber(std::string_view& token, bool allowPoint) {
  // Only one '+' is dropped, so "+-1" and "++1" are refused.
  if (!token.empty() && token.front() == '+') {
    token.remove_prefix(1);
    if (!token.empty() && token.front() == '-') return false;
  }
  // One '-' may precede the first digit; a lone "-" fails the bounds check below.
  const std::size_t at = !token.empty() && token.front() == '-' ? 1 : 0;
  // allowPoint lets ".5" and "-.5" start a float, while an integer must start with a digit.
  return at < token.size() && (IsDigit(token[at]) || (allowPoint && token[at] == '.'));
}

// For a token of a number's form: whether its magnitude is below 1, so
// that a value out of the float's range is one too small rather than too
// large.
bool BelowOne(std::string_view t) {
  // Example "0.00012e-40": the integer part is all zeros, the fraction finds '1' at place -4, the
  // exponent is -40, and -44 < 0 answers true. For "123e50", magnitude 2 + 50 answers false.
  std::size_t i = !t.empty() && t.front() == '-' ? 1 : 0;
  bool found = false;
  long long magnitude = 0;  // the power of ten of the first digit that is not 0
  for (; i < t.size() && IsDigit(t[i]); ++i) {
    if (found) {
      ++magnitude;
    } else if (t[i] != '0') {
      found = true;
    }
  }
  if (i < t.size() && t[i] == '.') {
    long long place = -1;
    for (++i; i < t.size() && IsDigit(t[i]); ++i, --place) {
      if (!found && t[i] != '0') {
        found = true;
        magnitude = place;
      }
    }
  }
  // Only zero digits means the value is zero, which counts as below one.
  if (!found) return true;
  long long exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    // The exponent is capped at 2^40 so that a long run of digits cannot overflow, while the sign
    // of magnitude + exponent stays right.
    for (; i < t.size() && IsDigit(t[i]); ++i) exponent = std::min(exponent * 10 + (t[i] - '0'), 1LL << 40);
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent < 0;
}

}  // namespace

std::optional<float> DaeParseFloat(std::string_view token) {
  if (!StartsAsNumber(token, true)) return std::nullopt;
  float value = 0;
  const char* end = token.data() + token.size();
  const auto result = std::from_chars(token.data(), end, value, std::chars_format::general);
  // Trailing characters such as "1.5x" refuse even when the range check would pass.
  if (result.ptr != end) return std::nullopt;
  if (result.ec == std::errc()) return value;
  // Underflow becomes a zero with the token's sign; overflow (too large) is refused.
  if (result.ec == std::errc::result_out_of_range && BelowOne(token)) return token.front() == '-' ? -0.0f : 0.0f;
  return std::nullopt;
}

std::optional<int> DaeParseInt(std::string_view token) {
  if (!StartsAsNumber(token, false)) return std::nullopt;
  int value = 0;
  const char* end = token.data() + token.size();
  const auto result = std::from_chars(token.data(), end, value);
  // An integer out of int's range refuses, as do trailing characters.
  if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}

// On failure the list is cleared, so a caller never sees part of a list, and bad holds the one
// offending token.
bool DaeParseIntList(const char* text, std::vector<int>& values, std::string& bad) {
  values.clear();
  DaeTokens tokens(text);
  std::string_view token;
  while (tokens.Next(token)) {
    const std::optional<int> value = DaeParseInt(token);
    if (!value) {
      bad = std::string(token);
      values.clear();
      return false;
    }
    values.push_back(*value);
  }
  return true;
}

// Exactly count numbers, no more and no fewer.
bool DaeParseNumbers(const char* text, float* values, int count, std::string& why) {
  return DaeParseNumbers(text, values, count, count, why);
}

bool DaeParseNumbers(const char* text, float* values, int fewest, int most, std::string& why) {
  DaeTokens tokens(text);
  std::string_view token;
  int found = 0;
  // found counts every token, including those past most, so the message gives the true total; only
  // the first most are stored, so values must hold most floats. Example: fewest 3, most 4, text "1
  // 2 3 4 5" gives "holds 5 values where it needs 3 or 4".
  for (; tokens.Next(token); ++found) {
    const std::optional<float> value = DaeParseFloat(token);
    if (!value) {
      why = "holds " + DaeQuote(token) + ", which is not a number";
      return false;
    }
    if (found < most) values[found] = *value;
  }
  if (found >= fewest && found <= most) return true;
  why = "holds " + std::to_string(found) + (found == 1 ? " value" : " values") + " where it needs " +
        std::to_string(fewest) + (most == fewest ? "" : " or " + std::to_string(most));
  return false;
}

// Shows at most 40 characters between single quotes, control characters and DEL as '?', and "..."
// when the text is cut; bytes of 0x80 and above pass unchanged.
std::string DaeQuote(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string out = "'";
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
  }
  if (text.size() > kShown) out += "...";
  return out + "'";
}

void DaeLogError(const TDaeReadContext& context, const std::string& message) {
  Log(FormatString("ERROR: Collada File %s: %s", context.fileName, message.c_str()));
}

void DaeLogWarning(const TDaeReadContext& context, const std::string& message) {
  Log(FormatString("WARNING: Collada File %s: %s", context.fileName, message.c_str()));
}

// A type missing from the table, including an empty one, counts as 1 value, so "float", "Name" and
// any unknown type take one slot.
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

// An empty string means the accessor has enough components; otherwise the message is ready for the
// log.
std::string DaeTooFewComponents(const TDaeAccessor& accessor, int fewest, const char* what) {
  const int have = accessor.ComponentCount();
  // An empty source reads nothing.
  if (accessor.count == 0 || have >= fewest) return std::string();
  return "has " + std::to_string(have) + (have == 1 ? " component" : " components") + " where a " + what +
         " needs " + std::to_string(fewest);
}

// index = stride x element + offset + positions[component], computed in 64 bits so a large product
// cannot overflow. Example: stride 3, offset 1, positions {0, 2}, element 2, component 1 gives 6 +
// 1 + 2 = 9. The answer is -1 when it falls outside size.
std::int64_t TDaeAccessor::IndexOf(int element, int component, std::size_t size) const {
  if (component < 0 || component >= static_cast<int>(positions.size()) || element < 0) return -1;
  const std::int64_t index = static_cast<std::int64_t>(stride) * element + offset + positions[component];
  return index >= 0 && index < static_cast<std::int64_t>(size) ? index : -1;
}

// A missing array or an index out of range reads as 0; Int and Name behave the same way with 0 and
// "".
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

namespace {

enum class TArrayKind { kNone, kFloat, kInt, kName };

// The one array read last in a source, used by an accessor that names its
// own source.
struct TCurrentArray {
  TArrayKind kind = TArrayKind::kNone;
  std::string id;
};

// Reads an array into its table once per id. False, with one log line, when
// its count or a value of its text is damaged, or when it holds another
// number of values than its count; such an array is not kept, and later
// sources that name it fail without a second line.
template <typename T, typename Parse>
bool ReadArray(TDaeReadContext& context, std::map<std::string, std::shared_ptr<std::vector<T>>>& table,
               const TiXmlElement* element, TArrayKind kind, TCurrentArray& current, Parse parse) {
  // The damage key pairs the element name with the id, so a float_array and an int_array with the
  // same id are marked apart.
  const std::string elementName = element->Value();
  current.id = DaeAttribute(element, "id");
  current.kind = kind;
  const std::string damageKey = elementName + "#" + current.id;
  // A damaged array stays refused for every later source. current is cleared so that an accessor
  // naming its own source cannot fall back to it.
  if (context.damagedArrays.count(damageKey) != 0) {
    current.kind = TArrayKind::kNone;
    return false;
  }
  // The first reading of an id is kept. current is still set, so a self-naming accessor finds it.
  if (table.count(current.id) != 0) return true;
  const auto damaged = [&](const std::string& why) {
    DaeLogError(context, elementName + " '" + current.id + "' " + why + "; its source is not read");
    context.damagedArrays.insert(damageKey);
    current.kind = TArrayKind::kNone;
    return false;
  };
  std::string bad;
  int count = 0;
  // An absent count reads as 0, so the text must then be empty. For a count below 0, bad is empty
  // and the attribute itself is quoted.
  if (!DaeIntAttribute(element, "count", count, bad) || count < 0)
    return damaged("has count " + DaeQuote(bad.empty() ? DaeAttribute(element, "count") : bad) +
                   ", which is not a count");
  auto values = std::make_shared<std::vector<T>>();
  DaeTokens tokens(DaeText(element));
  std::string_view token;
  // The whole text must be values, as many as the count says; what is kept
  // grows with the text, never with the count.
  while (tokens.Next(token)) {
    std::optional<T> value = parse(token);
    // kWhat names the kind of value expected, for the log line.
    if (!value) return damaged("holds " + DaeQuote(token) + ", which is not " + parse.kWhat);
    values->push_back(std::move(*value));
  }
  const std::size_t found = values->size();
  if (found != static_cast<std::size_t>(count))
    return damaged("has count " + std::to_string(count) + " but holds " + std::to_string(found) +
                   (found == 1 ? " value" : " values"));
  // Stored only after every check, so the table never holds a partly read array.
  table[current.id] = std::move(values);
  return true;
}

struct TFloatValue {
  static constexpr const char* kWhat = "a number";
  std::optional<float> operator()(std::string_view token) const { return DaeParseFloat(token); }
};

struct TIntValue {
  static constexpr const char* kWhat = "an integer";
  std::optional<int> operator()(std::string_view token) const { return DaeParseInt(token); }
};

struct TNameValue {
  static constexpr const char* kWhat = "a name";
  // Any token is a name, so a name array fails only on its count.
  std::optional<std::string> operator()(std::string_view token) const { return std::string(token); }
};

// False (why = what is wrong, for the log) when count, stride or offset is
// present and not an integer, or when the accessor does not fit its array:
// a count below 0, a stride below 1 or below the values its params take, an
// offset below 0, or elements that pass the array's end. Nothing is then
// read through it, never zeros in the place of what the array lacks.
bool ReadAccessor(const TiXmlElement* element, TDaeAccessor& accessor, std::size_t arraySize, std::string& why) {
  // count and offset keep the accessor's own values when their attributes are absent; only stride
  // has a default here.
  int stride = 1;  // the default when the attribute is absent
  for (const auto& [name, value] : {std::pair<const char*, int*>{"count", &accessor.count},
                                    std::pair<const char*, int*>{"stride", &stride},
                                    std::pair<const char*, int*>{"offset", &accessor.offset}}) {
    std::string bad;
    if (element->Attribute(name) != nullptr && !DaeIntAttribute(element, name, *value, bad)) {
      why = std::string(name) + " " + DaeQuote(bad) + " is not an integer";
      return false;
    }
  }
  // The values one element takes: every param's, named or not.
  std::int64_t width = 0;
  for (const TiXmlElement* param = element->FirstChildElement("param"); param != nullptr;
       param = param->NextSiblingElement("param"))
    width += DaeComponentCount(DaeAttribute(param, "type"));
  // Computed in 64 bits. Example: offset 0, stride 3, count 4 gives end 12, which fits an array of
  // 12 but not one of 11.
  const std::int64_t end = accessor.offset + static_cast<std::int64_t>(stride) * accessor.count;
  // The checks run in this order and the first failure sets why, so only one reason is logged.
  if (accessor.count < 0) {
    why = "count " + std::to_string(accessor.count) + " is below 0";
  } else if (stride < 1 || stride < width) {
    why = "stride " + std::to_string(stride) + " is below the " + std::to_string(std::max<std::int64_t>(width, 1)) +
          (width > 1 ? " values" : " value") + " of an element";
  } else if (accessor.offset < 0) {
    why = "offset " + std::to_string(accessor.offset) + " is below 0";
  } else if (end > static_cast<std::int64_t>(arraySize)) {
    why = "offset " + std::to_string(accessor.offset) + " + stride " + std::to_string(stride) + " x count " +
          std::to_string(accessor.count) + " passes the end of its " + std::to_string(arraySize) +
          (arraySize == 1 ? " value" : " values");
  }
  if (!why.empty()) return false;
  accessor.stride = stride;
  // With count 0 the array pointers are dropped and positions stays empty, so every read answers 0
  // or "".
  if (accessor.count == 0) {
    accessor.floats.reset();
    accessor.ints.reset();
    accessor.names.reset();
    return true;
  }
  // Params fit the stride (checked above), so the positions stay within it.
  int position = 0;
  // positions lists, in order, the offsets within an element of the values of named params. An
  // unnamed param is left out but still takes its width: X, unnamed, Z of type float give {0, 2}.
  for (const TiXmlElement* param = element->FirstChildElement("param"); param != nullptr;
       param = param->NextSiblingElement("param")) {
    const int paramWidth = DaeComponentCount(DaeAttribute(param, "type"));
    if (!DaeAttribute(param, "name").empty())
      for (int i = 0; i < paramWidth; ++i) accessor.positions.push_back(position + i);
    position += paramWidth;
  }
  return true;
}

}  // namespace

// Reads the source's arrays, then its accessor. A damaged array logs, marks the source refused and
// makes the answer false, yet reading goes on.
bool DaeReadSource(TDaeReadContext& context, const TiXmlElement* source) {
  const std::string id = DaeAttribute(source, "id");
  TCurrentArray current;
  bool ok = true;
  // Every array refusal has logged its line.
  const auto refuse = [&] {
    context.refusedSources.insert(id);
    ok = false;
  };
  // current ends up describing the last array present, in the order float, int, Name, IDREF.
  if (const TiXmlElement* array = DaeChild(source, "float_array");
      array != nullptr && !ReadArray(context, context.floatArrays, array, TArrayKind::kFloat, current, TFloatValue()))
    refuse();
  if (const TiXmlElement* array = DaeChild(source, "int_array");
      array != nullptr && !ReadArray(context, context.intArrays, array, TArrayKind::kInt, current, TIntValue()))
    refuse();
  for (const char* kind : {"Name_array", "IDREF_array"}) {
    if (const TiXmlElement* array = DaeChild(source, kind);
        array != nullptr && !ReadArray(context, context.nameArrays, array, TArrayKind::kName, current, TNameValue()))
      refuse();
  }

  // The first source read under an id keeps its accessor; a later one only adds arrays.
  if (context.floatAccessors.count(id) != 0 || context.intAccessors.count(id) != 0 ||
      context.nameAccessors.count(id) != 0)
    return ok;
  // Without technique_common/accessor only the arrays are kept.
  const TiXmlElement* element = DaeChild(DaeChild(source, "technique_common"), "accessor");
  if (element == nullptr) return ok;
  std::string arrayId = DaeReference(element, "source");
  TArrayKind kind = TArrayKind::kNone;
  // An array is first looked up by the id the accessor names, in the tables shared by all sources.
  // Failing that, an accessor naming its own source's id uses the array just read.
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
    // An unknown array logs nothing here and does not mark the source refused; a damaged one has
    // already logged.
    return false;
  }
  TDaeAccessor accessor;
  std::size_t size = 0;
  switch (kind) {
    case TArrayKind::kFloat:
      // The accessor shares the table's vector rather than copying the values.
      accessor.floats = context.floatArrays[arrayId];
      size = accessor.floats->size();
      break;
    case TArrayKind::kInt:
      accessor.ints = context.intArrays[arrayId];
      size = accessor.ints->size();
      break;
    case TArrayKind::kName:
      accessor.names = context.nameArrays[arrayId];
      size = accessor.names->size();
      break;
    case TArrayKind::kNone:
      return false;
  }
  std::string why;
  // A failing accessor logs one line and marks the source refused; nothing is stored for it.
  if (!ReadAccessor(element, accessor, size, why)) {
    DaeLogError(context, "source '" + id + "': accessor " + why + "; the source is not read");
    context.refusedSources.insert(id);
    return false;
  }
  (kind == TArrayKind::kFloat ? context.floatAccessors
   : kind == TArrayKind::kInt ? context.intAccessors
                              : context.nameAccessors)[id] = std::move(accessor);
  return ok;
}

// Both lookups drop the first character of "source" (the '#') and answer null for an unknown or
// refused source.
const TDaeAccessor* DaeFindFloatSource(const TiXmlElement* element, const TDaeReadContext& context) {
  const auto found = context.floatAccessors.find(DaeReference(element, "source"));
  return found != context.floatAccessors.end() ? &found->second : nullptr;
}

const TDaeAccessor* DaeFindNameSource(const TiXmlElement* element, const TDaeReadContext& context) {
  const auto found = context.nameAccessors.find(DaeReference(element, "source"));
  return found != context.nameAccessors.end() ? &found->second : nullptr;
}

// Exactly 16 numbers. Only entries 3, 7 and 11 are multiplied; in COLLADA's row-major text these
// are the translation, so scale changes positions but not rotation.
bool DaeParseMatrix(const char* text, float scale, TMat4& matrix, std::string& why) {
  float values[16];
  if (!DaeParseNumbers(text, values, 16, why)) return false;
  matrix = TMat4(values);
  matrix[3] *= scale;
  matrix[7] *= scale;
  matrix[11] *= scale;
  return true;
}

// Demands exactly 16 components; each value goes through Float, so a read past the array's end
// gives 0.
bool DaeReadMatrixSource(const TDaeAccessor& accessor, float factor, std::vector<TMat4>& matrices, std::string& why) {
  matrices.clear();
  if (accessor.ComponentCount() != 16) {
    why = "has " + std::to_string(accessor.ComponentCount()) + " components where a matrix needs 16";
    return false;
  }
  matrices.reserve(static_cast<std::size_t>(accessor.count));
  for (int i = 0; i < accessor.count; ++i) {
    float values[16];
    for (int j = 0; j < 16; ++j) values[j] = accessor.Float(i, j);
    TMat4 matrix(values);
    matrix[3] *= factor;
    matrix[7] *= factor;
    matrix[11] *= factor;
    matrices.push_back(matrix);
  }
  return true;
}

// Appends "_" until no asset has the name: with "door" and "door_" taken, the answer is "door__".
// Without a manager the name comes back unchanged.
TString DaeFreeRegistryName(const TString& name) {
  TString free = name;
  TAssetManager* manager = GetAssetManager();
  if (manager == nullptr) return free;
  while (manager->FindAsset(free)) free.Append("_", 1);
  return free;
}

}  // namespace VK50
