// COLLADA geometry: every primitive element of a mesh becomes one TMeshImpl
// with de-duplicated vertices and 16-bit indices.
#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <tuple>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TColor.h"
#include "core/model3d/TMesh.h"
#include "core/model3d/collada/DaeReadContext.h"
#include "core/render/TAssetManager.h"

namespace VK50 {

namespace {

// The most vertices one primitive may make: every index must fit 16 bits.
constexpr int kMaxVertices = 65535;
constexpr int kAbsent = INT_MIN;

struct TInput {
  const TDaeAccessor* accessor = nullptr;
  int offset = 0;
  bool present = false;
  // For the log: the input's semantic and the source it names.
  std::string semantic;
  std::string source;
};

enum class TKind { kTriangles, kFans, kStrips, kLines, kLineStrip };

struct TPrimitive {
  TKind kind = TKind::kTriangles;
  int primitiveType = 4;
  std::string material;
  int positionOffset = 0;
  std::vector<TInput> texSets;
  TInput normal;
  TInput colour;
  int stride = 1;
  std::vector<int> values;
};

using TCornerKey = std::tuple<int, int, int>;

// The triangles of one strip or fan as a list of corner numbers.
void AppendTriangles(TKind kind, int first, int corners, std::vector<int>& out) {
  for (int i = 2; i < corners; ++i) {
    if (kind == TKind::kFans) {
      out.insert(out.end(), {first, first + i - 1, first + i});
    } else if (i % 2 == 0) {
      out.insert(out.end(), {first + i - 2, first + i - 1, first + i});
    } else {
      out.insert(out.end(), {first + i - 1, first + i - 2, first + i});
    }
  }
}

// The texture coordinates a primitive's vertices take: the lowest set read.
const TInput* TextureInput(const TPrimitive& primitive) {
  for (const TInput& set : primitive.texSets)
    if (set.present && set.accessor) return &set;
  return nullptr;
}

// The first index of the primitive's corners that names no element of its
// input's source, as a log line tells it; empty when there is none. Only the
// inputs the vertices are built from count.
std::string FirstIndexOutside(const TPrimitive& primitive, const TInput& position) {
  const TInput* second = primitive.normal.present ? &primitive.normal
                         : primitive.colour.present ? &primitive.colour
                                                    : nullptr;
  const TInput* inputs[3] = {&position, second, TextureInput(primitive)};
  int counts[3] = {};
  for (int i = 0; i < 3; ++i)
    if (inputs[i] != nullptr) counts[i] = inputs[i]->accessor->count;
  for (std::size_t corner = 0; corner < primitive.values.size(); corner += primitive.stride) {
    for (int i = 0; i < 3; ++i) {
      if (inputs[i] == nullptr) continue;
      const int index = primitive.values[corner + inputs[i]->offset];
      if (index < 0 || index >= counts[i])
        return inputs[i]->semantic + " index " + std::to_string(index) + " is not among the " +
               std::to_string(counts[i]) + " elements of source " + DaeQuote(inputs[i]->source);
    }
  }
  return std::string();
}

template <typename TVertex, typename Fill>
bool BuildMesh(TDaeReadContext& context, const std::string& geometryId, const TPrimitive& primitive,
               const TDaeAccessor& positions, const TInput& second, const TInput& texture,
               const std::vector<int>& cornerOrder, Fill fill) {
  const int n = primitive.stride;
  const int cornerCount = static_cast<int>(primitive.values.size()) / n;
  std::map<TCornerKey, std::uint16_t> corners;
  std::vector<TVertex> vertices;
  vertices.reserve(static_cast<std::size_t>(std::min(cornerCount / 4 + 1, kMaxVertices)));
  std::vector<std::uint16_t> indices;
  std::map<int, std::vector<std::uint16_t>> origins;
  const auto vertexOf = [&](int c, std::uint16_t& index) {
    const int* v = primitive.values.data() + static_cast<std::size_t>(c) * n;
    const int position = v[primitive.positionOffset];
    const int secondIndex = second.present ? v[second.offset] : kAbsent;
    const int texIndex = texture.present ? v[texture.offset] : kAbsent;
    const TCornerKey key(position, secondIndex, texIndex);
    const auto found = corners.find(key);
    if (found != corners.end()) {
      index = found->second;
      return true;
    }
    if (static_cast<int>(vertices.size()) >= kMaxVertices) return false;
    index = static_cast<std::uint16_t>(vertices.size());
    corners.emplace(key, index);
    origins[position].push_back(index);
    TVertex vertex{};
    vertex.x = positions.Float(position, 0) * context.unitScale;
    vertex.y = positions.Float(position, 1) * context.unitScale;
    vertex.z = positions.Float(position, 2) * context.unitScale;
    fill(vertex, secondIndex);
    if (texture.present && texture.accessor) {
      vertex.u = texture.accessor->Float(texIndex, 0);
      vertex.v = texture.accessor->ComponentCount() >= 2 ? 1.0f - texture.accessor->Float(texIndex, 1) : 0.0f;
    }
    vertices.push_back(vertex);
    return true;
  };
  const auto add = [&](int c) {
    std::uint16_t index = 0;
    if (!vertexOf(c, index)) return false;
    indices.push_back(index);
    return true;
  };
  bool ok = true;
  if (cornerOrder.empty()) {
    for (int c = 0; c < cornerCount && ok; ++c) ok = add(c);
  } else {
    for (const int c : cornerOrder)
      if (!(ok = add(c))) break;
  }
  if (!ok) {
    Log(FormatString("ERROR: Collada File %s: geometry %s makes more than %d vertices in one primitive; not loaded",
                     context.fileName, geometryId.c_str(), kMaxVertices));
    return false;
  }
  if (vertices.empty()) return false;

  const TString name(geometryId.data(), static_cast<int>(geometryId.size()));
  auto mesh = std::make_shared<TMeshImpl>(name, primitive.primitiveType, std::move(vertices), std::move(indices));
  if (TAssetManager* manager = GetAssetManager()) manager->RegisterAsset(DaeFreeRegistryName(name), false, mesh);
  context.vertexOrigins[mesh.get()] = std::move(origins);
  context.geometryInstances[geometryId].push_back({mesh, primitive.material, "", ""});
  context.meshes.PushBack(mesh);
  return true;
}

bool BuildPrimitiveMesh(TDaeReadContext& context, const std::string& geometryId, TPrimitive& primitive,
                        const TDaeAccessor& positions, const std::vector<int>& cornerOrder) {
  const TInput* textureSet = TextureInput(primitive);
  const TInput texture = textureSet != nullptr ? *textureSet : TInput();
  if (primitive.normal.present) {
    const TDaeAccessor* normals = primitive.normal.accessor;
    return BuildMesh<TVertex3d>(context, geometryId, primitive, positions, primitive.normal, texture, cornerOrder,
                                [normals](TVertex3d& vertex, int index) {
                                  if (!normals) return;
                                  vertex.nx = normals->Float(index, 0);
                                  vertex.ny = normals->Float(index, 1);
                                  vertex.nz = normals->Float(index, 2);
                                });
  }
  if (primitive.colour.present) {
    const TDaeAccessor* colours = primitive.colour.accessor;
    return BuildMesh<TVertex2d>(context, geometryId, primitive, positions, primitive.colour, texture, cornerOrder,
                                [colours](TVertex2d& vertex, int index) {
                                  TColor colour(0, 0, 0, 1);
                                  if (colours) {
                                    colour = TColor(colours->Float(index, 0), colours->Float(index, 1),
                                                    colours->Float(index, 2), 1.0f);
                                  }
                                  vertex.color = ColorToPacked(colour);
                                });
  }
  return BuildMesh<TVertex3d>(context, geometryId, primitive, positions, TInput(), texture, cornerOrder,
                              [](TVertex3d&, int) {});
}

// One primitive element (named name in the log) into one mesh over the
// positions read from positionSource; true only when that mesh was added.
// Every refusal logs its line.
bool ReadPrimitives(TDaeReadContext& context, const std::string& geometryId, const TiXmlElement* element,
                    const char* name, TKind kind, const TDaeAccessor& positions, const std::string& positionSource) {
  static const int kTypes[] = {4, 4, 4, 2, 3};
  TPrimitive primitive;
  primitive.kind = kind;
  primitive.primitiveType = kTypes[static_cast<int>(kind)];
  primitive.material = DaeAttribute(element, "material");
  const std::string where = "geometry '" + geometryId + "': " + name;
  const auto damaged = [&](const std::string& why) {
    DaeLogError(context, where + " " + why + "; the primitive is not read");
    return false;
  };
  std::string bad;
  int largestOffset = -1;
  bool hasVertex = false;
  for (const TiXmlElement* input = element->FirstChildElement("input"); input != nullptr;
       input = input->NextSiblingElement("input")) {
    const std::string semantic = DaeAttribute(input, "semantic");
    int offset = 0;
    int set = 0;
    if (!DaeIntAttribute(input, "offset", offset, bad))
      return damaged(semantic + " input offset " + DaeQuote(bad) + " is not an integer");
    if (!DaeIntAttribute(input, "set", set, bad))
      return damaged(semantic + " input set " + DaeQuote(bad) + " is not an integer");
    // Every index of a corner lies within its stride, so an offset beyond
    // any sensible stride is refused rather than stretched over.
    if (offset < 0 || offset > 255)
      return damaged(semantic + " input offset " + std::to_string(offset) + " is outside 0 to 255");
    if (set < 0 || set > 255)
      return damaged(semantic + " input set " + std::to_string(set) + " is outside 0 to 255");
    largestOffset = std::max(largestOffset, offset);
    const bool laterSet = set > 0;
    const TInput read{DaeFindFloatSource(input, context), offset, true, semantic, DaeReference(input, "source")};
    if (semantic == "VERTEX") {
      primitive.positionOffset = offset;
      hasVertex = true;
    } else if (semantic == "TEXCOORD") {
      if (static_cast<int>(primitive.texSets.size()) < set + 1) primitive.texSets.resize(static_cast<std::size_t>(set) + 1);
      primitive.texSets[static_cast<std::size_t>(set)] = read;
    } else if (semantic == "NORMAL" && !laterSet) {
      primitive.normal = read;
    } else if (semantic == "COLOR" && !laterSet) {
      primitive.colour = read;
    }
  }
  // Without a VERTEX input no value of a corner names its position.
  if (!hasVertex) return damaged("has no VERTEX input");
  // Inputs may share an offset, and skipped sets keep their place: a corner
  // holds one value per distinct offset up to the largest.
  primitive.stride = largestOffset + 1;
  int countValue = 0;
  if (!DaeIntAttribute(element, "count", countValue, bad))
    return damaged("count " + DaeQuote(bad) + " is not an integer");
  if (countValue <= 0) return damaged("count " + std::to_string(countValue) + " is not above 0");
  const std::int64_t count = countValue;

  std::vector<int> cornerOrder;
  if (kind == TKind::kStrips || kind == TKind::kFans) {
    // One strip or fan per p, count of them, all in one triangle list; p
    // elements beyond the count are not read, as values beyond a p's count.
    std::int64_t strips = 0;
    for (const TiXmlElement* p = element->FirstChildElement("p"); p != nullptr && strips < count;
         p = p->NextSiblingElement("p"), ++strips) {
      std::vector<int> values;
      if (!DaeParseIntList(DaeText(p), values, bad))
        return damaged("p holds " + DaeQuote(bad) + ", which is not an integer");
      const int corners = static_cast<int>(values.size()) / primitive.stride;
      if (static_cast<std::size_t>(corners) * primitive.stride != values.size())
        return damaged("p " + std::to_string(strips + 1) + " holds " + std::to_string(values.size()) +
                       " values, which are not whole corners of " + std::to_string(primitive.stride));
      const int first = static_cast<int>(primitive.values.size()) / primitive.stride;
      primitive.values.insert(primitive.values.end(), values.begin(), values.end());
      AppendTriangles(kind, first, corners, cornerOrder);
    }
    if (strips < count)
      return damaged("holds " + std::to_string(strips) + " p where its count needs " + std::to_string(count));
    if (cornerOrder.empty()) return damaged("makes no triangle");
  } else {
    const std::int64_t corners = kind == TKind::kTriangles ? 3 * count : kind == TKind::kLines ? 2 * count : count + 1;
    const TiXmlElement* p = DaeChild(element, "p");
    const std::int64_t needed = corners * primitive.stride;
    if (p == nullptr) return damaged("has no p");
    if (!DaeParseIntList(DaeText(p), primitive.values, bad))
      return damaged("p holds " + DaeQuote(bad) + ", which is not an integer");
    // Values beyond the count are cut; a missing one would leave a corner
    // without a vertex.
    if (static_cast<std::int64_t>(primitive.values.size()) < needed)
      return damaged("p holds " + std::to_string(primitive.values.size()) + " values where its count of " +
                     std::to_string(count) + " needs " + std::to_string(needed));
    primitive.values.resize(static_cast<std::size_t>(needed));
  }

  // An input whose source cannot be read is left out, never read as zeros.
  std::vector<std::string> unread;
  const auto leaveOutUnread = [&unread](TInput& input) {
    if (!input.present || input.accessor) return;
    unread.push_back(input.semantic + " source " + DaeQuote(input.source));
    input.present = false;
  };
  leaveOutUnread(primitive.normal);
  leaveOutUnread(primitive.colour);
  for (TInput& set : primitive.texSets) leaveOutUnread(set);
  // A source with fewer components than its input reads is refused the
  // same way, with an error: its missing values would read 0.
  const auto leaveOutNarrow = [&](TInput& input, int fewest, const char* what) {
    if (!input.present || !input.accessor) return;
    const std::string few = DaeTooFewComponents(*input.accessor, fewest, what);
    if (few.empty()) return;
    DaeLogError(context, where + " " + input.semantic + " source " + DaeQuote(input.source) + " " + few +
                             "; the mesh is built without it");
    context.success = false;
    input.present = false;
  };
  leaveOutNarrow(primitive.normal, 3, "normal");
  leaveOutNarrow(primitive.colour, 3, "colour");
  for (TInput& set : primitive.texSets) leaveOutNarrow(set, 1, "texture coordinate");
  const std::string outside =
      FirstIndexOutside(primitive, {&positions, primitive.positionOffset, true, "VERTEX", positionSource});
  if (!outside.empty()) return damaged(outside);
  for (const std::string& input : unread)
    DaeLogWarning(context, where + " " + input + " is not read; the mesh is built without it");
  return BuildPrimitiveMesh(context, geometryId, primitive, positions, cornerOrder);
}

// The primitive elements of a mesh that the reader does not read.
const char* const kSkippedKinds[2] = {"polylist", "polygons"};

// What one geometry's meshes built and left out.
struct TGeometryReport {
  int triangleMeshes = 0;            // meshes of triangles, fans and strips
  int skipped[2] = {0, 0};           // polylist and polygons elements, which the reader does not read
  std::map<std::string, int> refused;  // primitive element -> how many were refused
  std::vector<std::string> unreadPositions;  // POSITION sources of meshes that built nothing
};

bool ReadMesh(TDaeReadContext& context, const std::string& geometryId, const TiXmlElement* mesh,
              TGeometryReport& report) {
  bool ok = true;
  for (const TiXmlElement* source = mesh->FirstChildElement("source"); source != nullptr;
       source = source->NextSiblingElement("source"))
    ok = DaeReadSource(context, source) && ok;
  // The polygon forms most exporters write are outside the reader's
  // subset; they are counted for the log.
  for (int kind = 0; kind < 2; ++kind) {
    for (const TiXmlElement* element = mesh->FirstChildElement(kSkippedKinds[kind]); element != nullptr;
         element = element->NextSiblingElement(kSkippedKinds[kind]))
      ++report.skipped[kind];
  }
  const TDaeAccessor* positions = nullptr;
  std::string positionSource;
  for (const TiXmlElement* vertices = mesh->FirstChildElement("vertices"); vertices != nullptr;
       vertices = vertices->NextSiblingElement("vertices")) {
    for (const TiXmlElement* input = vertices->FirstChildElement("input"); input != nullptr;
         input = input->NextSiblingElement("input")) {
      if (DaeAttribute(input, "semantic") == "POSITION") {
        positions = DaeFindFloatSource(input, context);
        positionSource = DaeReference(input, "source");
      }
    }
  }
  static const std::pair<const char*, TKind> kPrimitives[] = {{"triangles", TKind::kTriangles},
                                                              {"trifans", TKind::kFans},
                                                              {"tristrips", TKind::kStrips},
                                                              {"lines", TKind::kLines},
                                                              {"linestrip", TKind::kLineStrip}};
  const bool hasPrimitives = std::any_of(std::begin(kPrimitives), std::end(kPrimitives),
                                         [mesh](const auto& entry) { return DaeChild(mesh, entry.first) != nullptr; });
  if (positions == nullptr) {
    // Every vertex would sit at the origin: no mesh is built. A refused
    // source has said why.
    if (!hasPrimitives) return ok;
    report.unreadPositions.push_back(positionSource);
    if (context.refusedSources.count(positionSource) == 0)
      DaeLogError(context, "geometry '" + geometryId + "': POSITION source " + DaeQuote(positionSource) +
                               " is not among the sources read; no mesh is built");
    return false;
  }
  if (const std::string few = DaeTooFewComponents(*positions, 3, "position"); !few.empty() && hasPrimitives) {
    report.unreadPositions.push_back(positionSource);
    DaeLogError(context, "geometry '" + geometryId + "': POSITION source " + DaeQuote(positionSource) + " " + few +
                             "; no mesh is built");
    return false;
  }
  for (const auto& [name, kind] : kPrimitives) {
    for (const TiXmlElement* element = mesh->FirstChildElement(name); element != nullptr;
         element = element->NextSiblingElement(name)) {
      const bool built = ReadPrimitives(context, geometryId, element, name, kind, *positions, positionSource);
      ok = built && ok;
      if (!built) ++report.refused[name];
      const bool faces = kind == TKind::kTriangles || kind == TKind::kFans || kind == TKind::kStrips;
      if (faces && built) ++report.triangleMeshes;
    }
  }
  return ok;
}

// "1 polylist and 2 polygons"; empty when nothing was skipped.
std::string SkippedText(const int (&skipped)[2]) {
  std::string text;
  for (int kind = 0; kind < 2; ++kind) {
    if (skipped[kind] == 0) continue;
    if (!text.empty()) text += " and ";
    text += std::to_string(skipped[kind]) + " " + kSkippedKinds[kind];
  }
  return text;
}

// Everything the geometry left out, for a skin over it: "POSITION source
// 'p' not read", "1 triangles refused", "1 polylist not read", joined by
// "and"; empty when it left out nothing.
std::string LeftOutText(const TGeometryReport& report) {
  std::vector<std::string> parts;
  for (const std::string& source : report.unreadPositions)
    parts.push_back("POSITION source " + DaeQuote(source) + " not read");
  for (const auto& [name, count] : report.refused) parts.push_back(std::to_string(count) + " " + name + " refused");
  if (const std::string skipped = SkippedText(report.skipped); !skipped.empty()) parts.push_back(skipped + " not read");
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : " and ") + part;
  return text;
}

}  // namespace

bool DaeReadGeometries(TDaeReadContext& context) {
  const TiXmlElement* library = DaeChild(context.root, "library_geometries");
  if (library == nullptr) return true;
  bool ok = true;
  for (const TiXmlElement* geometry = library->FirstChildElement("geometry"); geometry != nullptr;
       geometry = geometry->NextSiblingElement("geometry")) {
    const std::string id = DaeAttribute(geometry, "id");
    TGeometryReport report;
    for (const TiXmlElement* mesh = geometry->FirstChildElement("mesh"); mesh != nullptr;
         mesh = mesh->NextSiblingElement("mesh"))
      ok = ReadMesh(context, id, mesh, report) && ok;
    const std::string skipped = SkippedText(report.skipped);
    context.geometriesRead[id] = LeftOutText(report);
    // A model made of polygon lists would load as nothing at all: the game
    // maker learns why at once.
    if (!skipped.empty())
      DaeLogWarning(context, "geometry '" + id + "': " + skipped +
                                 " not read (only triangles, trifans and tristrips are); " +
                                 (report.triangleMeshes == 0 ? "the mesh has no triangles"
                                                             : "the mesh is drawn without them"));
  }
  return ok;
}

bool DaeCopyGeometryInstances(const TDaeReadContext& context, const std::string& geometryId,
                              std::vector<TDaeInstance>& list) {
  const auto found = context.geometryInstances.find(geometryId);
  if (found == context.geometryInstances.end()) return false;
  list.insert(list.end(), found->second.begin(), found->second.end());
  return true;
}

}  // namespace VK50
