/*
 * Checks how visual scenes and their scene instances become skinned models. The tests cover where
 * a skeleton starts and which nodes become bones, how mesh records take their attachment node and
 * bound material, and which controller problems fail the load. SceneDoc wraps a fixed triangle
 * geometry, a one-joint skin over it and two materials around the given scenes. OnlyModel pulls
 * the single model out of the context.
 */
#include <gtest/gtest.h>

#include "DaeTestSupport.h"
#include "tests/common/LogCapture.h"
#include "core/model3d/TModel.h"
#include "core/model3d/TSkeleton.h"
#include "core/render/TEffect.h"

namespace VK50 {
namespace {

using dae_test::DaeTest;
using dae_test::Doc;
using dae_test::Entries;
using dae_test::FloatSource;
using dae_test::Geometry;

// Geometry "tri" (material symbol "sym"), a one-joint skin "skin" over it,
// materials "red" and "blue", and the given visual scenes and scenes.
std::string SceneDoc(const std::string& visualScenes, const std::string& scenes,
                     const std::string& skinSource = "#tri") {
  const std::string geometry = Geometry("tri", FloatSource("pos", "0 0 0 1 0 0 0 1 0", {"X", "Y", "Z"}),
                                        "<triangles count=\"1\" material=\"sym\">"
                                        "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p></triangles>");
  // The skin binds joint Hips with an identity inverse bind. Every one of its three vertices has
  // one influence, joint 0 with weight index 0, which is 1. skinSource lets a test point the skin
  // at a geometry that does not exist.
  const std::string controller =
      "<controller id=\"skin\"><skin source=\"" + skinSource + "\">"
      "<source id=\"joints\"><Name_array id=\"joints-array\" count=\"1\">Hips</Name_array>"
      "<technique_common><accessor source=\"#joints-array\" count=\"1\"><param name=\"JOINT\" type=\"name\"/>"
      "</accessor></technique_common></source>" +
      "<source id=\"binds\"><float_array id=\"binds-array\" count=\"16\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"
      "</float_array><technique_common><accessor source=\"#binds-array\" count=\"1\" stride=\"16\">"
      "<param name=\"TRANSFORM\" type=\"float4x4\"/></accessor></technique_common></source>" +
      FloatSource("weights", "1", {"WEIGHT"}) +
      "<joints><input semantic=\"JOINT\" source=\"#joints\"/><input semantic=\"INV_BIND_MATRIX\" source=\"#binds\"/>"
      "</joints><vertex_weights count=\"3\"><input semantic=\"JOINT\" source=\"#joints\" offset=\"0\"/>"
      "<input semantic=\"WEIGHT\" source=\"#weights\" offset=\"1\"/><vcount>1 1 1</vcount><v>0 0 0 0 0 0</v>"
      "</vertex_weights></skin></controller>";
  // Materials "red" and "blue" instance the lambert effects "red-fx" and "blue-fx". DaeFindEffect
  // is therefore called with "red".
  std::string effects;
  for (const char* name : {"red", "blue"})
    effects += std::string("<effect id=\"") + name + "-fx\"><profile_COMMON><technique sid=\"t\"><lambert/>"
               "</technique></profile_COMMON></effect>";
  return Doc("<library_geometries>" + geometry + "</library_geometries><library_controllers>" + controller +
             "</library_controllers><library_effects>" + effects + "</library_effects><library_materials>"
             "<material id=\"red\"><instance_effect url=\"#red-fx\"/></material>"
             "<material id=\"blue\"><instance_effect url=\"#blue-fx\"/></material></library_materials>"
             "<library_visual_scenes>" + visualScenes + "</library_visual_scenes>" + scenes);
}

// The skeleton element names the id of a root node in kBones.
std::string Controller(const std::string& skeleton) {
  return "<instance_controller url=\"#skin\"><skeleton>#" + skeleton + "</skeleton></instance_controller>";
}

// Hips holds Spine (which holds a node without id holding Leaf) and Leg
// (without sid); Top above Hips has no sid either.
const char* const kBones =
    "<node id=\"Top\"><node id=\"Hips\" sid=\"Hips\"><matrix>1 0 0 0 0 1 0 3 0 0 1 0 0 0 0 1</matrix>"
    "<node id=\"Spine\" sid=\"Spine\"><translate>0 5 0</translate><node><node id=\"Leaf\" sid=\"Leaf\"/></node></node>"
    "<node id=\"Leg\"/></node></node>";

// It expects exactly one model and returns null when there is none or it is not a TSkinnedModel.
std::shared_ptr<TSkinnedModel> OnlyModel(TDaeReadContext& context) {
  auto models = Entries(context.models);
  EXPECT_EQ(models.size(), 1u);
  return models.empty() ? nullptr : std::dynamic_pointer_cast<TSkinnedModel>(models[0]);
}

// In the first case Spine lies under Hips, and in the second Spine and Leg are siblings under
// Hips, so both start at Hips. Top above it is never a bone. Leaf, under a node without id, is
// left out, which gives the three bones Hips, Spine and Leg. The eighth matrix value, 3, is Hips'
// rest translation. Leg has no sid and is named NOT_A_BONE. The skeleton is named after the model
// name "models/test" passed by Read.
TEST_F(DaeTest, TheSkeletonStartsAtTheCommonAncestorOfItsRoots) {
  const struct {
    const char* first;
    const char* second;
  } cases[] = {{"Hips", "Spine"}, {"Spine", "Leg"}};
  for (const auto& c : cases) {
    Read(SceneDoc(std::string("<visual_scene id=\"s\">") + kBones + "<node id=\"body\">" + Controller(c.first) +
                      Controller(c.second) + "</node></visual_scene>",
                  "<scene><instance_visual_scene url=\"#s\"/></scene>"));
    auto model = OnlyModel(mContext);
    ASSERT_TRUE(model && model->GetSkeleton()) << c.first;
    EXPECT_TRUE(mContext.success);
    EXPECT_EQ(model->GetSkeleton()->GetName(), TString("models/test"));
    const auto& bones = model->GetSkeleton()->GetBones();
    ASSERT_EQ(bones.size(), 3u) << c.first;
    EXPECT_EQ(bones[0].mNodeName, TString("Hips"));
    EXPECT_EQ(bones[0].mRest[7], 3.0f);
    EXPECT_EQ(bones[1].mNodeName, TString("Spine"));
    EXPECT_EQ(bones[1].mRest, TMat4());  // translate is not read
    EXPECT_EQ(bones[1].mParent, 0);
    EXPECT_EQ(bones[2].mJointName, TString("NOT_A_BONE"));
    EXPECT_EQ(bones[2].mNodeName, TString("Leg"));
    // Each controller adds the skin mesh once, attached to its node.
    EXPECT_EQ(model->GetMeshData().GetCount(), 2u);
  }
}

// The lambda runs at once for node "a". Symbol "other" matches no triangles, and "sym" is bound
// twice, first to red and then to blue.
TEST_F(DaeTest, EveryVisualSceneInstanceIsOneModelWithBoundMaterials) {
  const std::string geometryIn = [](const std::string& node, const std::string& binds) {
    return "<node id=\"" + node + "\"><instance_geometry url=\"#tri\"><bind_material><technique_common>" + binds +
           "</technique_common></bind_material></instance_geometry></node>";
  }("a", "<instance_material symbol=\"other\" target=\"#blue\"/><instance_material symbol=\"sym\" target=\"#red\"/>"
         "<instance_material symbol=\"sym\" target=\"#blue\"/>");
  // Node "b" also instances "#nothing", which adds no record and does not clear success. The three
  // scene elements name visual scenes s and t, one of them twice and one none, and exactly two
  // models come out, named after the visual scenes.
  Read(SceneDoc("<visual_scene id=\"s\">" + geometryIn +
                    "<node id=\"b\"><instance_geometry url=\"#tri\"/><instance_geometry url=\"#nothing\"/></node>"
                    "</visual_scene><visual_scene id=\"t\"><node id=\"c\"><instance_geometry url=\"#tri\"/></node>"
                    "</visual_scene>",
                "<scene><instance_visual_scene url=\"#s\"/><instance_visual_scene url=\"#t\"/></scene>"
                "<scene><instance_visual_scene url=\"#t\"/></scene><scene/>"));
  EXPECT_TRUE(mContext.success);
  auto models = Entries(mContext.models);
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0]->GetName(), TString("s"));
  EXPECT_EQ(models[1]->GetName(), TString("t"));
  auto model = std::dynamic_pointer_cast<TSkinnedModel>(models[0]);
  ASSERT_TRUE(model);
  // No controller is instanced in "s", so its model has no skeleton.
  EXPECT_FALSE(model->GetSkeleton());
  std::vector<TModel::TModelMeshData> records;
  TQvIterator<TModel::TModelMeshData> it(model->GetMeshData().Begin());
  TQvIterator<TModel::TModelMeshData> end(model->GetMeshData().End());
  for (; !it.Equals(end); it.Next()) records.push_back(*it.Value());
  ASSERT_EQ(records.size(), 2u);
  // Both records hold the same mesh object, read once from "tri".
  EXPECT_EQ(records[0].mesh, records[1].mesh);
  EXPECT_EQ(records[0].attachmentNode, TString("a"));
  EXPECT_EQ(records[1].attachmentNode, TString("b"));
  // The first instance_material of the symbol wins; without one the
  // symbol names no material.
  ASSERT_TRUE(records[0].effect);
  EXPECT_EQ(records[0].effect, DaeFindEffect(mContext, "red"));
  EXPECT_FALSE(records[1].effect);
}

// A skin over a geometry that was never read logs an error and clears success. An
// instance_controller naming a controller that does not exist leaves success set.
TEST_F(DaeTest, AControllerThatFailsFailsTheLoadAndAnUnknownOneDoesNot) {
  const std::string scene = "<visual_scene id=\"s\">" + std::string(kBones) + "<node id=\"body\">" +
                            Controller("Hips") + "</node></visual_scene>";
  LogCapture log;
  Read(SceneDoc(scene, "<scene><instance_visual_scene url=\"#s\"/></scene>", "#missing-geometry"));
  EXPECT_FALSE(mContext.success);
  EXPECT_TRUE(log.Contains("ERROR: Collada File models/test.dae: controller 'skin' skins geometry 'missing-geometry', "
                           "which is not among the geometries read; the skin is not loaded"));
  std::string unknown = scene;
  // The first "#skin" in the scene text is the instance_controller url, so its 5 characters become
  // "#nobody".
  unknown.replace(unknown.find("#skin"), 5, "#nobody");
  Read(SceneDoc(unknown, "<scene><instance_visual_scene url=\"#s\"/></scene>"));
  EXPECT_TRUE(mContext.success);
}

}  // namespace
}  // namespace VK50
