// COLLADA skin controllers: one TSkinMesh per mesh of the skinned geometry,
// with the joints' skin matrices (inverse bind times bind shape) and at most
// four normalised influences per vertex. Read on demand, the first time a
// scene instantiates the controller.
#include <tinyxml.h>

#include <algorithm>

#include "core/model3d/TSkinMesh.h"
#include "core/model3d/collada/DaeReadContext.h"
#include "core/render/TAssetManager.h"

namespace VK50 {

namespace {

struct TInfluence {
  float weight;
  std::uint16_t joint;
};

struct TWeights {
  int jointOffset = -1;
  int weightOffset = -1;
  int stride = 1;
  const TDaeAccessor* weights = nullptr;
  std::vector<int> vcount;
  std::vector<int> v;
};

// The influences of every vertex: for position p, vcount[p] (joint, weight)
// pairs in v, every index checked before (CheckedWeights). The bind shape
// (joint -1) contributes nothing; the four largest are kept and normalised,
// and kept weights summing to 0 give none.
std::vector<TSkinMesh::TSkinVertex> BuildInfluences(const TWeights& weights, int vertexCount,
                                                   const std::map<int, std::vector<std::uint16_t>>& origins) {
  std::vector<TSkinMesh::TSkinVertex> skin(static_cast<std::size_t>(vertexCount));
  std::vector<TInfluence> influences;
  std::size_t b = 0;
  for (std::size_t p = 0; p < weights.vcount.size(); ++p) {
    const std::size_t k = static_cast<std::size_t>(weights.vcount[p]);
    const auto found = origins.find(static_cast<int>(p));
    if (found != origins.end()) {
      influences.clear();
      for (std::size_t i = 0; i < k; ++i) {
        const int* pair = weights.v.data() + b + i * weights.stride;
        const int joint = pair[weights.jointOffset];
        if (joint < 0) continue;
        influences.push_back({weights.weights->Float(pair[weights.weightOffset], 0), static_cast<std::uint16_t>(joint)});
      }
      std::sort(influences.begin(), influences.end(), [](const TInfluence& a, const TInfluence& b) {
        return a.weight != b.weight ? a.weight > b.weight : a.joint > b.joint;
      });
      const std::size_t kept = std::min<std::size_t>(influences.size(), 4);
      float sum = 0;
      for (std::size_t i = 0; i < kept; ++i) sum += influences[i].weight;
      if (sum != 0) {
        TSkinMesh::TSkinVertex vertex;
        for (std::size_t i = 0; i < kept; ++i) {
          vertex.bones[i] = influences[i].joint;
          vertex.weights[i] = influences[i].weight / sum;
        }
        for (const std::uint16_t x : found->second)
          if (x < skin.size()) skin[x] = vertex;
      }
    }
    b += k * weights.stride;
  }
  return skin;
}

// Empty when every vcount is at least 0, v holds every pair they ask for,
// and every pair's joint names one of the joints (or the bind shape, -1)
// and its weight one of the weights; otherwise what is wrong, for the log.
std::string CheckWeights(const TWeights& weights, int jointCount) {
  std::int64_t pairs = 0;
  for (const int k : weights.vcount) {
    if (k < 0) return "vertex_weights vcount " + std::to_string(k) + " is below 0";
    pairs += k;
  }
  const std::int64_t needed = pairs * weights.stride;
  if (needed > static_cast<std::int64_t>(weights.v.size()))
    return "vertex_weights vcount asks for " + std::to_string(pairs) + " influences of " +
           std::to_string(weights.stride) + " values, but v holds " + std::to_string(weights.v.size());
  const int weightCount = weights.weights->count;
  for (std::int64_t at = 0; at < needed; at += weights.stride) {
    const int joint = weights.v[static_cast<std::size_t>(at + weights.jointOffset)];
    if (joint < -1 || joint >= jointCount)
      return "vertex_weights v joint index " + std::to_string(joint) + " is not among the " +
             std::to_string(jointCount) + " joints";
    const int weight = weights.v[static_cast<std::size_t>(at + weights.weightOffset)];
    if (weight < 0 || weight >= weightCount)
      return "vertex_weights v weight index " + std::to_string(weight) + " is not among the " +
             std::to_string(weightCount) + " weights";
  }
  return std::string();
}

// What a skin holds for every mesh it deforms: its vertex weights, its joint
// names and its skin matrices.
struct TSkinData {
  TWeights weights;
  std::vector<TString> names;
  std::vector<TMat4> matrices;
  // Whether the skin holds weights and bind matrices: one without makes no
  // skin mesh.
  bool complete = false;
};

// Reads the skin once per controller. False when one of its sources fails,
// or, with one log line, when a value is damaged or a joint cannot be bound.
bool ReadSkinData(TDaeReadContext& context, const std::string& controllerId, const TiXmlElement* skin,
                  TSkinData& data) {
  const auto damaged = [&](const std::string& why) {
    DaeLogError(context, "controller '" + controllerId + "': " + why + "; the skin is not loaded");
    return false;
  };
  bool ok = true;
  for (const TiXmlElement* source = skin->FirstChildElement("source"); source != nullptr;
       source = source->NextSiblingElement("source"))
    ok = DaeReadSource(context, source) && ok;
  std::string bad;
  TMat4 bindShape;
  if (const TiXmlElement* element = DaeChild(skin, "bind_shape_matrix")) {
    if (!DaeParseMatrix(DaeText(element), context.unitScale, bindShape, bad))
      return damaged("bind_shape_matrix " + bad);
  }

  TWeights& weights = data.weights;
  const TiXmlElement* vertexWeights = DaeChild(skin, "vertex_weights");
  int largestOffset = -1;
  std::string weightSource;
  for (const TiXmlElement* input = DaeChild(vertexWeights, "input"); input != nullptr;
       input = input->NextSiblingElement("input")) {
    const std::string semantic = DaeAttribute(input, "semantic");
    int offset = 0;
    if (!DaeIntAttribute(input, "offset", offset, bad))
      return damaged("vertex_weights " + semantic + " input offset " + DaeQuote(bad) + " is not an integer");
    if (offset < 0 || offset > 255)
      return damaged("vertex_weights " + semantic + " input offset " + std::to_string(offset) + " is outside 0 to 255");
    largestOffset = std::max(largestOffset, offset);
    if (semantic == "JOINT") {
      weights.jointOffset = offset;
    } else if (semantic == "WEIGHT") {
      weights.weightOffset = offset;
      weights.weights = DaeFindFloatSource(input, context);
      weightSource = DaeReference(input, "source");
    }
  }
  weights.stride = largestOffset + 1;
  const TiXmlElement* vcount = DaeChild(vertexWeights, "vcount");
  const TiXmlElement* v = DaeChild(vertexWeights, "v");
  if (vcount == nullptr || v == nullptr || weights.jointOffset < 0 || !weights.weights) return ok;
  if (const std::string few = DaeTooFewComponents(*weights.weights, 1, "weight"); !few.empty())
    return damaged("vertex_weights WEIGHT source " + DaeQuote(weightSource) + " " + few);
  int count = 0;
  if (!DaeIntAttribute(vertexWeights, "count", count, bad))
    return damaged("vertex_weights count " + DaeQuote(bad) + " is not an integer");
  if (!DaeParseIntList(DaeText(v), weights.v, bad))
    return damaged("vertex_weights v holds " + DaeQuote(bad) + ", which is not an integer");
  if (!DaeParseIntList(DaeText(vcount), weights.vcount, bad))
    return damaged("vertex_weights vcount holds " + DaeQuote(bad) + ", which is not an integer");
  // One vcount per vertex the count names; values beyond it are not read,
  // as values beyond a p's count.
  if (count < 0) return damaged("vertex_weights count " + std::to_string(count) + " is below 0");
  if (weights.vcount.size() < static_cast<std::size_t>(count))
    return damaged("vertex_weights count " + std::to_string(count) + " needs as many vcount values, but vcount holds " +
                   std::to_string(weights.vcount.size()));
  weights.vcount.resize(static_cast<std::size_t>(count));

  const TDaeAccessor* jointNames = nullptr;
  const TDaeAccessor* inverseBinds = nullptr;
  const TiXmlElement* inverseBindInput = nullptr;
  for (const TiXmlElement* input = DaeChild(DaeChild(skin, "joints"), "input"); input != nullptr;
       input = input->NextSiblingElement("input")) {
    const std::string semantic = DaeAttribute(input, "semantic");
    if (semantic == "JOINT") jointNames = DaeFindNameSource(input, context);
    if (semantic == "INV_BIND_MATRIX") {
      inverseBinds = DaeFindFloatSource(input, context);
      inverseBindInput = input;
    }
  }
  if (!inverseBinds) return ok;

  if (!DaeReadMatrixSource(*inverseBinds, 1.0f, data.matrices, bad))
    return damaged("INV_BIND_MATRIX source " + DaeQuote(DaeReference(inverseBindInput, "source")) + " " + bad);
  for (TMat4& matrix : data.matrices) {
    if (context.unitScale != 1.0f) {
      // The bind pose's translation is in document units; its rotation stays.
      TMat4 bind = TMat4::Invert(matrix);
      bind[3] *= context.unitScale;
      bind[7] *= context.unitScale;
      bind[11] *= context.unitScale;
      matrix = TMat4::Invert(bind);
    }
    matrix = TMat4::Multiply(matrix, bindShape);
  }
  const int nameCount = jointNames ? jointNames->count : 0;
  for (int i = 0; i < nameCount; ++i) {
    const std::string name = jointNames->Name(i, 0);
    data.names.emplace_back(name.data(), static_cast<int>(name.size()));
  }
  // The skin names every bone it holds: a joint without both a name and a
  // matrix cannot be bound.
  if (data.names.size() != data.matrices.size())
    return damaged("joints hold " + std::to_string(data.names.size()) + " names for " +
                   std::to_string(data.matrices.size()) + " inverse bind matrices");
  const std::string wrong = CheckWeights(weights, nameCount);
  if (!wrong.empty()) return damaged(wrong);
  data.complete = true;
  return ok;
}

// One skin mesh over one mesh of the skinned geometry.
void AddSkinMesh(TDaeReadContext& context, const std::string& controllerId, const TSkinData& data,
                 const TDaeInstance& record) {
  const std::shared_ptr<TMesh>& mesh = record.mesh;
  const auto origins = context.vertexOrigins.find(mesh.get());
  static const std::map<int, std::vector<std::uint16_t>> kNoOrigins;
  std::vector<TSkinMesh::TSkinVertex> skinVertices =
      BuildInfluences(data.weights, mesh->GetVertexCount(),
                      origins != context.vertexOrigins.end() ? origins->second : kNoOrigins);

  const TString name(controllerId.data(), static_cast<int>(controllerId.size()));
  auto skinMesh = std::make_shared<TSkinMesh>(name, mesh, std::move(skinVertices), data.names, data.matrices);
  if (TAssetManager* manager = GetAssetManager()) manager->RegisterAsset(DaeFreeRegistryName(name), false, skinMesh);
  context.controllerInstances[controllerId].push_back({skinMesh, record.material, "", ""});
  context.meshes.PushBack(skinMesh);
}

bool ReadSkin(TDaeReadContext& context, const TiXmlElement* controller) {
  const std::string id = DaeAttribute(controller, "id");
  const TiXmlElement* skin = DaeChild(controller, "skin");
  if (skin == nullptr) {
    DaeLogError(context, "controller '" + id + "' has no skin (only skin controllers are read); it is not loaded");
    return false;
  }
  const std::string geometryId = DaeReference(skin, "source");
  std::vector<TDaeInstance> records;
  if (!DaeCopyGeometryInstances(context, geometryId, records) || records.empty()) {
    // The skin has no mesh to deform: say which and why. A skin that names
    // no geometry is damage and fails the load; one over a geometry that
    // built nothing is skipped, saying what the geometry left out, and the
    // geometry's own lines decide the load.
    const auto read = context.geometriesRead.find(geometryId);
    const std::string skin = "controller '" + id + "' skins geometry '" + geometryId + "', ";
    if (read == context.geometriesRead.end()) {
      DaeLogError(context, skin + "which is not among the geometries read; the skin is not loaded");
      return false;
    }
    const std::string why = read->second.empty() ? "no primitives" : read->second;
    DaeLogWarning(context, skin + "which built no mesh (" + why + "); the skin is not loaded");
    return true;
  }
  TSkinData data;
  const bool ok = ReadSkinData(context, id, skin, data);
  if (!data.complete) return ok;
  // Every position a vertex is made from has its vcount, or that vertex
  // would follow no joint.
  const std::size_t counted = data.weights.vcount.size();
  for (const TDaeInstance& record : records) {
    const auto origins = context.vertexOrigins.find(record.mesh.get());
    if (origins == context.vertexOrigins.end() || origins->second.empty()) continue;
    const int last = origins->second.rbegin()->first;
    if (static_cast<std::size_t>(last) >= counted) {
      DaeLogError(context, "controller '" + id + "': vertex_weights count " + std::to_string(counted) +
                               " does not reach position " + std::to_string(last) + " of geometry '" + geometryId +
                               "'; the skin is not loaded");
      return false;
    }
  }
  for (const TDaeInstance& record : records) AddSkinMesh(context, id, data, record);
  return ok;
}

bool CopyControllerInstances(const TDaeReadContext& context, const std::string& controllerId,
                             const std::string& skeletonRoot, std::vector<TDaeInstance>& list) {
  const auto found = context.controllerInstances.find(controllerId);
  if (found == context.controllerInstances.end()) return false;
  for (TDaeInstance record : found->second) {
    record.skeletonRoot = skeletonRoot;
    list.push_back(std::move(record));
  }
  return true;
}

template <typename Visit>
void ForEachController(const TiXmlElement* root, Visit visit) {
  for (const TiXmlElement* library = root->FirstChildElement("library_controllers"); library != nullptr;
       library = library->NextSiblingElement("library_controllers")) {
    for (const TiXmlElement* controller = library->FirstChildElement("controller"); controller != nullptr;
         controller = controller->NextSiblingElement("controller"))
      if (visit(controller)) return;
  }
}

}  // namespace

bool DaeHasController(const TDaeReadContext& context, const std::string& controllerId) {
  bool found = false;
  ForEachController(context.root, [&](const TiXmlElement* controller) {
    return found = DaeAttribute(controller, "id") == controllerId;
  });
  return found;
}

bool DaeReadControllerInstances(TDaeReadContext& context, const std::string& controllerId,
                                const std::string& skeletonRoot, std::vector<TDaeInstance>& list) {
  if (CopyControllerInstances(context, controllerId, skeletonRoot, list)) return true;
  bool ok = false;
  ForEachController(context.root, [&](const TiXmlElement* controller) {
    if (DaeAttribute(controller, "id") != controllerId) return false;
    ok = ReadSkin(context, controller);
    CopyControllerInstances(context, controllerId, skeletonRoot, list);
    return true;
  });
  return ok;
}

}  // namespace VK50
