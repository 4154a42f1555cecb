// COLLADA visual scenes: every node tree gives instance records (geometry or
// skin controller, with its bound material); each scene's
// instance_visual_scene becomes one TSkinnedModel, skinned by the skeleton
// built from the node tree its controllers name.
#include <tinyxml.h>

#include <cstring>

#include "core/model3d/TModel.h"
#include "core/model3d/TSkeleton.h"
#include "core/model3d/collada/DaeReadContext.h"

namespace VK50 {

namespace {

template <typename Visit>
void ForEachChild(const TiXmlElement* parent, const char* name, Visit visit) {
  for (const TiXmlElement* child = DaeChild(parent, name); child != nullptr; child = child->NextSiblingElement(name))
    visit(child);
}

// Searches the node's subtree for both ids; answer is the lowest node that
// holds both.
void FindNodePair(const TiXmlElement* node, const std::string& a, const std::string& b, bool& foundA, bool& foundB,
                  std::string& answer) {
  // Sets answer only when both ids are found and no deeper node has already set it. The recursion
  // fills answer bottom-up, so the lowest node holding both wins. Example: X has id a and a child
  // Y with id b. Y finds only b; back in X both are found, so the answer is a.
  const std::string id = DaeAttribute(node, "id");
  foundA = foundA || id == a;
  foundB = foundB || id == b;
  // Stops visiting siblings once both ids are found, because a later sibling cannot lower the
  // answer.
  for (const TiXmlElement* child = DaeChild(node, "node"); child != nullptr && !(foundA && foundB);
       child = child->NextSiblingElement("node")) {
    bool childA = false;
    bool childB = false;
    FindNodePair(child, a, b, childA, childB, answer);
    foundA = foundA || childA;
    foundB = foundB || childB;
  }
  if (foundA && foundB && answer.empty()) answer = id;
}

std::string CommonAncestor(const TiXmlElement* scene, const std::string& a, const std::string& b) {
  // Identical ids are their own common ancestor, with no search.
  if (a == b) return b;
  std::string answer;
  // Walks each top-level tree in turn. Ids split across two top-level trees are never held by one
  // node, so the answer stays empty.
  for (const TiXmlElement* node = DaeChild(scene, "node"); node != nullptr; node = node->NextSiblingElement("node")) {
    bool foundA = false;
    bool foundB = false;
    FindNodePair(node, a, b, foundA, foundB, answer);
    if (foundA && foundB) break;
  }
  return answer;
}

// Folds every skeleton element of every instance_controller in this subtree into root. Root
// becomes the common ancestor of all of them.
void FindSkeletonRoots(const TiXmlElement* node, std::string& root, const TiXmlElement* scene) {
  ForEachChild(node, "instance_controller", [&](const TiXmlElement* controller) {
    ForEachChild(controller, "skeleton", [&](const TiXmlElement* skeleton) {
      std::string name = DaeText(skeleton);
      // Drops the reference's first character so the remainder can be compared with node id
      // attributes.
      if (!name.empty()) name.erase(0, 1);
      if (root.empty()) {
        root = name;
      } else {
        // When the two ids share no ancestor, root keeps its earlier value.
        const std::string common = CommonAncestor(scene, name, root);
        if (!common.empty()) root = common;
      }
    });
  });
  ForEachChild(node, "node", [&](const TiXmlElement* child) { FindSkeletonRoots(child, root, scene); });
}

// Appends the records of one instance element and binds their materials.
bool ReadInstance(TDaeReadContext& context, const std::string& skeletonRoot, const std::string& nodeName,
                  const TiXmlElement* element, std::vector<TDaeInstance>& list) {
  // first marks where this element's records begin. Only those records get this node's name and
  // material binding, leaving earlier records untouched.
  const std::string url = DaeReference(element, "url");
  const std::size_t first = list.size();
  bool ok = true;
  // With no skeleton root for the scene, an instance_controller's url is looked up as a geometry
  // instead. The geometry path never clears ok.
  if (!skeletonRoot.empty()) {
    // An unknown controller adds nothing; one that fails to read fails the
    // load.
    ok = DaeReadControllerInstances(context, url, skeletonRoot, list) || !DaeHasController(context, url);
  } else {
    DaeCopyGeometryInstances(context, url, list);
  }
  const TiXmlElement* common = DaeChild(DaeChild(element, "bind_material"), "technique_common");
  for (std::size_t i = first; i < list.size(); ++i) {
    list[i].nodeName = nodeName;
    for (const TiXmlElement* material = DaeChild(common, "instance_material"); material != nullptr;
         material = material->NextSiblingElement("instance_material")) {
      // The record's material holds the symbol until a matching instance_material replaces it with
      // the target. An unmatched symbol stays as it was.
      if (DaeAttribute(material, "symbol") == list[i].material) {
        list[i].material = DaeReference(material, "target");
        break;
      }
    }
  }
  return ok;
}

bool ReadNodeInstances(TDaeReadContext& context, const TiXmlElement* node, const std::string& sceneId,
                       const std::string& skeletonRoot) {
  const std::string nodeName = DaeAttribute(node, "id");
  bool ok = true;
  ForEachChild(node, "instance_controller", [&](const TiXmlElement* element) {
    // The call comes before && ok, so every element is still read after an earlier failure.
    // operator[] creates the scene's list on first use.
    ok = ReadInstance(context, skeletonRoot, nodeName, element, context.sceneInstances[sceneId]) && ok;
  });
  ForEachChild(node, "instance_geometry", [&](const TiXmlElement* element) {
    ok = ReadInstance(context, "", nodeName, element, context.sceneInstances[sceneId]) && ok;
  });
  ForEachChild(node, "node", [&](const TiXmlElement* child) {
    ok = ReadNodeInstances(context, child, sceneId, skeletonRoot) && ok;
  });
  return ok;
}

// Finds the one skeleton root for the whole scene before reading any instance, because every
// controller in the scene is bound to that same root.
bool ReadVisualScene(TDaeReadContext& context, const TiXmlElement* scene) {
  std::string root;
  ForEachChild(scene, "node", [&](const TiXmlElement* node) { FindSkeletonRoots(node, root, scene); });
  const std::string id = DaeAttribute(scene, "id");
  // Creates an empty list, so a scene without instances still has an entry. DaeReadScenes then
  // skips it as empty.
  context.sceneInstances[id];
  bool ok = true;
  ForEachChild(scene, "node", [&](const TiXmlElement* node) { ok = ReadNodeInstances(context, node, id, root) && ok; });
  return ok;
}

// The node's rest matrix: its first matrix element, the identity without
// one. Every transform element must hold the numbers its kind takes (a
// matrix 16, a translate and a scale 3, a rotate 4): the answer is empty,
// or the first that does not as the log tells it, the rest then the
// identity.
std::string ReadRest(const TiXmlElement* node, float scale, TMat4& rest) {
  // The number of values each transform kind must hold, checked by ReadRest.
  static const std::pair<const char*, int> kTransforms[] = {{"matrix", 16}, {"translate", 3}, {"rotate", 4}, {"scale", 3}};
  // Only the first matrix element sets rest. Every other transform element is parsed into values,
  // which are then discarded, purely to validate it.
  const TiXmlElement* first = DaeChild(node, "matrix");
  for (const TiXmlElement* child = node->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
    for (const auto& [name, count] : kTransforms) {
      if (std::strcmp(child->Value(), name) != 0) continue;
      std::string why;
      float values[16];
      const bool read = child == first ? DaeParseMatrix(DaeText(child), scale, rest, why)
                                       : DaeParseNumbers(DaeText(child), values, count, why);
      if (!read) {
        // Resets rest even if the first matrix already parsed. Example: a valid matrix followed by
        // a translate with two numbers gives the identity and the message "translate " plus the
        // reason.
        rest = TMat4();
        return std::string(name) + " " + why;
      }
    }
  }
  return std::string();
}

// Bones in pre-order; a node without id makes no bones, nor does its
// subtree. A node with a damaged transform element is logged, clears ok
// and leaves that bone at the identity.
void ReadBones(TDaeReadContext& context, const TiXmlElement* node, int parent, std::vector<TBone>& bones, bool& ok) {
  const std::string nodeName = DaeAttribute(node, "id");
  // Returning before any recursion also drops every descendant of a node that has no id.
  if (nodeName.empty()) return;
  TMat4 rest;
  if (const std::string damaged = ReadRest(node, context.unitScale, rest); !damaged.empty()) {
    DaeLogError(context, "node '" + nodeName + "': " + damaged + "; the bone rests at the identity");
    ok = false;
  }
  std::string jointName = DaeAttribute(node, "sid");
  if (jointName.empty()) jointName = "NOT_A_BONE";
  // The index is taken before the push and handed to the children as their parent. In this
  // pre-order list a parent's index is always below its children's, and the top bone's parent is
  // -1.
  const int index = static_cast<int>(bones.size());
  bones.emplace_back(rest, TString(jointName.data(), static_cast<int>(jointName.size())),
                     TString(nodeName.data(), static_cast<int>(nodeName.size())), parent);
  ForEachChild(node, "node", [&](const TiXmlElement* child) { ReadBones(context, child, index, bones, ok); });
}

// Depth-first and pre-order: the first node whose id equals root is returned.
const TiXmlElement* FindSkeletonNode(const TiXmlElement* node, const std::string& root) {
  if (DaeAttribute(node, "id") == root) return node;
  for (const TiXmlElement* child = DaeChild(node, "node"); child != nullptr; child = child->NextSiblingElement("node"))
    if (const TiXmlElement* found = FindSkeletonNode(child, root)) return found;
  return nullptr;
}

// Skeletons are cached by root id, so scenes sharing a root share one skeleton. Its bones, and
// their damage to ok, are read only on the first request.
std::shared_ptr<TSkeleton> FindSkeleton(TDaeReadContext& context, const std::string& root, bool& ok) {
  const auto known = context.skeletons.find(root);
  if (known != context.skeletons.end()) return known->second;
  // Searches every visual scene, not only the one being built. The first top-level tree holding
  // the root wins.
  for (const TiXmlElement* library = DaeChild(context.root, "library_visual_scenes"); library != nullptr;
       library = library->NextSiblingElement("library_visual_scenes")) {
    for (const TiXmlElement* scene = DaeChild(library, "visual_scene"); scene != nullptr;
         scene = scene->NextSiblingElement("visual_scene")) {
      for (const TiXmlElement* node = DaeChild(scene, "node"); node != nullptr; node = node->NextSiblingElement("node")) {
        if (const TiXmlElement* found = FindSkeletonNode(node, root)) {
          std::vector<TBone> bones;
          ReadBones(context, found, -1, bones, ok);
          auto skeleton = std::make_shared<TSkeleton>(context.baseName, std::move(bones));
          context.skeletons[root] = skeleton;
          return skeleton;
        }
      }
    }
  }
  // A miss is not cached, so a later request for the same root searches again.
  return nullptr;
}

}  // namespace

bool DaeReadScenes(TDaeReadContext& context) {
  bool ok = true;
  // Fills context.sceneInstances for every visual scene first. Only after that does the scene loop
  // look those lists up by url.
  ForEachChild(context.root, "library_visual_scenes", [&](const TiXmlElement* library) {
    ForEachChild(library, "visual_scene", [&](const TiXmlElement* scene) { ok = ReadVisualScene(context, scene) && ok; });
  });
  ForEachChild(context.root, "scene", [&](const TiXmlElement* scene) {
    const TiXmlElement* instance = DaeChild(scene, "instance_visual_scene");
    if (instance == nullptr) return;
    const std::string url = DaeReference(instance, "url");
    const auto records = context.sceneInstances.find(url);
    // A scene whose url names no visual scene, or one without records, makes no model.
    if (records == context.sceneInstances.end() || records->second.empty()) return;
    TModel::TMeshDataList meshData;
    std::string skeletonRoot;
    for (const TDaeInstance& record : records->second) {
      // Records carrying no mesh are skipped.
      if (!record.mesh) continue;
      // Only one skeleton per model: records skinned to a root other than the first one seen are
      // dropped. Unskinned records are always kept. Example: roots hips, hips, other keeps the
      // first two.
      if (!skeletonRoot.empty() && !record.skeletonRoot.empty() && skeletonRoot != record.skeletonRoot) continue;
      if (!record.skeletonRoot.empty()) skeletonRoot = record.skeletonRoot;
      TModel::TModelMeshData data;
      data.mesh = record.mesh;
      data.attachmentNode = TString(record.nodeName.data(), static_cast<int>(record.nodeName.size()));
      data.effect = DaeFindEffect(context, record.material);
      data.flag = true;
      meshData.PushBack(data);
    }
    // A model with no skinned record gets no skeleton.
    std::shared_ptr<TSkeleton> skeleton = skeletonRoot.empty() ? nullptr : FindSkeleton(context, skeletonRoot, ok);
    // The model receives a raw pointer. The shared pointer stored in context.skeletons keeps
    // holding the skeleton after the local one ends.
    auto model = std::make_shared<TSkinnedModel>(TString(url.data(), static_cast<int>(url.size())), meshData,
                                                 skeleton.get(), TMat4());
    context.models.PushBack(model);
  });
  return ok;
}

}  // namespace VK50
