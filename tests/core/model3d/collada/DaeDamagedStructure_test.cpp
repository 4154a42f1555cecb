#include <filesystem>
#include <tuple>

#include <gtest/gtest.h>

#include "DaeTestSupport.h"
#include "tests/common/LogCapture.h"
#include "core/model3d/TModel.h"
#include "core/model3d/TSkeletalAnimation.h"
#include "core/model3d/TSkeleton.h"

namespace VK50 {
namespace {

using dae_test::DaeTest;
using dae_test::Entries;

// What a load built: plain meshes, skin meshes, animation channels, and the
// bones of the models' skeletons that rest at the identity.
using TBuilt = std::tuple<std::size_t, std::size_t, std::size_t, std::size_t>;

TBuilt Built(TContainerFileImpl& container) {
  std::size_t meshes = 0;
  std::size_t skins = 0;
  std::size_t channels = 0;
  std::size_t identities = 0;
  for (const auto& mesh : Entries(container.GetMeshes())) (std::dynamic_pointer_cast<TSkinMesh>(mesh) ? skins : meshes) += 1;
  for (const auto& animation : Entries(container.GetAnimations()))
    if (auto skeletal = std::dynamic_pointer_cast<TSkeletalAnimation>(animation)) channels += skeletal->GetChannels().size();
  for (const auto& model : Entries(container.GetModels())) {
    auto skinned = std::dynamic_pointer_cast<TSkinnedModel>(model);
    if (!skinned || !skinned->GetSkeleton()) continue;
    for (const TBone& bone : skinned->GetSkeleton()->GetBones()) identities += bone.mRest == TMat4() ? 1 : 0;
  }
  return {meshes, skins, channels, identities};
}

// The primitive that damaged_primitive.dae refuses, and the triangles of
// damaged_skin_reason.dae: each row of theirs puts another element in its
// place.
const char* const kDamagedPrimitive =
    "<triangles count=\"1\" material=\"damaged\"><input semantic=\"VERTEX\" source=\"#two-vertices\" "
    "offset=\"-1\"/><p>0 2 3</p></triangles>";
const char* const kReasonTriangles =
    "<triangles count=\"0\"><input semantic=\"VERTEX\" source=\"#tri-vertices\" offset=\"0\"/><p>0 1 2</p></triangles>";
// N1's matrix in damaged_node_matrix.dae: 15 numbers.
const char* const kShortMatrix = "<matrix>1 0 0 0 0 1 0 1 0 0 1 0 0 0 0</matrix>";

// Damage to the structure that says how to read the numbers: every count,
// stride, offset and index is checked against what it points at before it
// is used. What fails is refused with one line naming the element and the
// value, the load fails, and nothing is built on what was refused. Each
// form has its document in tests/fixtures/collada (the fuzz target's seeds
// too); a row reads it as it is or with one text replaced, and the rows
// without a line show the edge that still loads.
TEST_F(DaeTest, DamagedStructureIsRefusedWithOneLineNamingTheElementAndTheValue) {
  const std::string emptyDocument = "WARNING: the document holds no geometry the reader builds; it loads empty";
  const auto skinSkipped = [](const std::string& why) {
    return "WARNING: controller 'skin' skins geometry 'tri', which built no mesh (" + why +
           "); the skin is not loaded";
  };
  const auto accessor = [](const std::string& why) {
    return "ERROR: source 'tri-positions': accessor " + why + "; the source is not read";
  };
  const auto skin = [](const std::string& why) {
    return "ERROR: controller 'skin': " + why + "; the skin is not loaded";
  };
  const auto primitive = [](const std::string& why) {
    return "ERROR: geometry 'two': " + why + "; the primitive is not read";
  };
  const auto effect = [](const std::string& why) {
    return "ERROR: effect 'look': " + why + "; the effect is not read";
  };
  const auto node = [](const std::string& why) {
    return "ERROR: node 'N1': " + why + "; the bone rests at the identity";
  };
  const struct {
    const char* fixture;
    const char* from;  // "": the document as it is
    const char* to;
    std::vector<std::string> lines;  // "ERROR: ..." and "WARNING: ..." after the file name
    bool loads;
    TBuilt built;
  } cases[] = {
      // 1. Accessors: a stride below its params, an offset below 0, elements
      // past the array's end.
      {"damaged_accessor.dae", "", "", {accessor("stride 1 is below the 3 values of an element"), emptyDocument},
       false, {0, 0, 0, 0}},
      {"damaged_accessor.dae", "stride=\"1\"", "stride=\"0\"",
       {accessor("stride 0 is below the 3 values of an element"), emptyDocument}, false, {0, 0, 0, 0}},
      {"damaged_accessor.dae", "stride=\"1\"", "stride=\"3\" offset=\"-3\"",
       {accessor("offset -3 is below 0"), emptyDocument}, false, {0, 0, 0, 0}},
      {"damaged_accessor.dae", "count=\"3\" stride=\"1\"", "count=\"4\" stride=\"3\"",
       {accessor("offset 0 + stride 3 x count 4 passes the end of its 9 values"), emptyDocument}, false, {0, 0, 0, 0}},
      {"damaged_accessor.dae", "count=\"3\" stride=\"1\"", "count=\"2\" stride=\"3\" offset=\"4\"",
       {accessor("offset 4 + stride 3 x count 2 passes the end of its 9 values"), emptyDocument}, false, {0, 0, 0, 0}},
      {"damaged_accessor.dae", "stride=\"1\"", "stride=\"3\"", {}, true, {1, 0, 0, 0}},

      // 2. Skin indices: a joint past the joints or below -1, a weight past
      // the weights, a vcount beyond v, joints that disagree with the
      // inverse bind matrices. The triangle loads unskinned.
      {"damaged_skin_indices.dae", "", "", {skin("vertex_weights v joint index 2 is not among the 2 joints")}, false,
       {1, 0, 0, 0}},
      {"damaged_skin_indices.dae", "<v>0 0 1 0 2 0</v>", "<v>0 0 1 0 -2 0</v>",
       {skin("vertex_weights v joint index -2 is not among the 2 joints")}, false, {1, 0, 0, 0}},
      {"damaged_skin_indices.dae", "<v>0 0 1 0 2 0</v>", "<v>0 0 1 2 1 0</v>",
       {skin("vertex_weights v weight index 2 is not among the 2 weights")}, false, {1, 0, 0, 0}},
      {"damaged_skin_indices.dae", "<vcount>1 1 1</vcount>", "<vcount>2147483647 1 1</vcount>",
       {skin("vertex_weights vcount asks for 2147483649 influences of 2 values, but v holds 6")}, false, {1, 0, 0, 0}},
      {"damaged_skin_indices.dae", "<vcount>1 1 1</vcount>", "<vcount>1 -1 1</vcount>",
       {skin("vertex_weights vcount -1 is below 0")}, false, {1, 0, 0, 0}},
      {"damaged_skin_indices.dae", "<vertex_weights count=\"3\">", "<vertex_weights count=\"4\">",
       {skin("vertex_weights count 4 needs as many vcount values, but vcount holds 3")}, false, {1, 0, 0, 0}},
      {"damaged_skin_indices.dae", "<vertex_weights count=\"3\">", "<vertex_weights count=\"2\">",
       {skin("vertex_weights count 2 does not reach position 2 of geometry 'tri'")}, false, {1, 0, 0, 0}},
      {"damaged_skin_indices.dae", "count=\"2\" stride=\"16\"", "count=\"1\" stride=\"16\"",
       {skin("joints hold 2 names for 1 inverse bind matrices")}, false, {1, 0, 0, 0}},
      // -1 is the bind shape.
      {"damaged_skin_indices.dae", "<v>0 0 1 0 2 0</v>", "<v>0 0 1 0 -1 0</v>", {}, true, {1, 1, 0, 1}},

      // 3. Node transforms hold the numbers of their kind, and so does a
      // sampler's output: the bone rests at the identity, the channel is
      // refused.
      {"damaged_node_matrix.dae", "", "", {node("matrix holds 15 values where it needs 16")}, false,
       {1, 1, 0, 2}},
      {"damaged_node_matrix.dae", kShortMatrix, "<matrix>1 0 0 0 0 1 0 1 0 0 1 0 0 0 0 1 1</matrix>",
       {node("matrix holds 17 values where it needs 16")}, false, {1, 1, 0, 2}},
      {"damaged_node_matrix.dae", kShortMatrix, "<translate>0 1</translate>",
       {node("translate holds 2 values where it needs 3")}, false, {1, 1, 0, 2}},
      {"damaged_node_matrix.dae", kShortMatrix, "<rotate>0 0 1</rotate>",
       {node("rotate holds 3 values where it needs 4")}, false, {1, 1, 0, 2}},
      {"damaged_node_matrix.dae", kShortMatrix, "<scale>1 1 1 1</scale>",
       {node("scale holds 4 values where it needs 3")}, false, {1, 1, 0, 2}},
      {"damaged_node_matrix.dae", kShortMatrix, "<translate>0 1 0</translate><rotate>0 0 1 90</rotate><scale>2 2 2</scale>",
       {}, true, {1, 1, 0, 2}},
      {"damaged_node_matrix.dae", kShortMatrix, "<matrix>1 0 0 0 0 1 0 1 0 0 1 0 0 0 0 1</matrix>", {}, true,
       {1, 1, 0, 1}},
      {"damaged_sampler.dae", "name=\"BEND\" type=\"float4x4\"", "name=\"BEND\" type=\"float3x4\"",
       {"ERROR: channel 'N1/transform' OUTPUT source 'bend-m' has 12 components where a matrix needs 16; the channel "
        "is not read"},
       false, {0, 0, 1, 0}},

      // 4. Primitives: an input offset outside 0 to 255, a count of 0 or
      // below, fewer p than the count: one line each, beside a sound
      // primitive that still builds.
      {"damaged_primitive.dae", "", "", {primitive("triangles VERTEX input offset -1 is outside 0 to 255")}, false,
       {1, 0, 0, 0}},
      {"damaged_primitive.dae", "offset=\"-1\"", "offset=\"256\"",
       {primitive("triangles VERTEX input offset 256 is outside 0 to 255")}, false, {1, 0, 0, 0}},
      {"damaged_primitive.dae", kDamagedPrimitive,
       "<triangles count=\"0\"><input semantic=\"VERTEX\" source=\"#two-vertices\" offset=\"0\"/><p>0 2 3</p></triangles>",
       {primitive("triangles count 0 is not above 0")}, false, {1, 0, 0, 0}},
      {"damaged_primitive.dae", kDamagedPrimitive,
       "<lines count=\"-1\"><input semantic=\"VERTEX\" source=\"#two-vertices\" offset=\"0\"/><p>0 2</p></lines>",
       {primitive("lines count -1 is not above 0")}, false, {1, 0, 0, 0}},
      {"damaged_primitive.dae", kDamagedPrimitive,
       "<tristrips count=\"2\"><input semantic=\"VERTEX\" source=\"#two-vertices\" offset=\"0\"/><p>0 2 3</p></tristrips>",
       {primitive("tristrips holds 1 p where its count needs 2")}, false, {1, 0, 0, 0}},
      {"damaged_primitive.dae", kDamagedPrimitive,
       "<trifans count=\"1\"><input semantic=\"VERTEX\" source=\"#two-vertices\" offset=\"0\"/>"
       "<input semantic=\"NORMAL\" source=\"#two-positions\" offset=\"1\"/><p>0 0 2 2 3</p></trifans>",
       {primitive("trifans p 1 holds 5 values, which are not whole corners of 2")}, false, {1, 0, 0, 0}},
      {"damaged_primitive.dae", kDamagedPrimitive,
       "<triangles count=\"1\"><input semantic=\"NORMAL\" source=\"#two-positions\" offset=\"0\"/><p>0 2 3</p>"
       "</triangles>",
       {primitive("triangles has no VERTEX input")}, false, {1, 0, 0, 0}},
      {"damaged_primitive.dae", "offset=\"-1\"", "offset=\"0\"", {}, true, {2, 0, 0, 0}},
      // An input's set lies in 0 to 255 as its offset does.
      {"damaged_texcoord_set.dae", "", "", {primitive("triangles TEXCOORD input set 256 is outside 0 to 255")},
       false, {1, 0, 0, 0}},
      {"damaged_texcoord_set.dae", "set=\"256\"", "set=\"-1\"",
       {primitive("triangles TEXCOORD input set -1 is outside 0 to 255")}, false, {1, 0, 0, 0}},
      {"damaged_texcoord_set.dae", "set=\"256\"", "set=\"255\"", {}, true, {2, 0, 0, 0}},

      // 5. A source holds the components its input reads: positions and
      // normals 3, texture coordinates, weights and times 1. Positions
      // refused build no mesh; normals or texture coordinates refused, one
      // without them.
      {"damaged_components.dae", "", "",
       {"ERROR: geometry 'tri': triangles NORMAL source 'tri-normals' has 2 components where a normal needs 3; the "
        "mesh is built without it"},
       false, {1, 0, 0, 0}},
      {"damaged_components.dae", "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/>",
       "<param type=\"float2\"/>",
       {"ERROR: geometry 'tri': triangles NORMAL source 'tri-normals' has 2 components where a normal needs 3; the "
        "mesh is built without it",
        "ERROR: geometry 'tri': triangles TEXCOORD source 'tri-uv' has 0 components where a texture coordinate needs "
        "1; the mesh is built without it"},
       false, {1, 0, 0, 0}},
      {"damaged_components.dae", "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param type",
       "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type", {}, true,
       {1, 0, 0, 0}},
      {"damaged_components.dae", "<param name=\"Z\" type=\"float\"/>", "<param type=\"float\"/>",
       {"ERROR: geometry 'tri': POSITION source 'tri-positions' has 2 components where a position needs 3; no mesh "
        "is built",
        emptyDocument},
       false, {0, 0, 0, 0}},
      {"damaged_skin_indices.dae", "<param name=\"WEIGHT\" type=\"float\"/>", "<param type=\"float\"/>",
       {skin("vertex_weights WEIGHT source 'skin-weights' has 0 components where a weight needs 1")}, false,
       {1, 0, 0, 0}},
      {"damaged_sampler.dae", "count=\"3\"><param name=\"TIME\"", "count=\"3\"><param",
       {"ERROR: channel 'N1/transform' INPUT source 'bend-t' has 0 components where a time needs 1; the channel is "
        "not read"},
       false, {0, 0, 1, 0}},

      // 6. Material colours hold 4 numbers, or 3 (alpha 0), and a float
      // parameter 1: the effect is refused, its mesh loads without it.
      {"damaged_color.dae", "", "", {effect("diffuse color holds 2 values where it needs 3 or 4")}, false,
       {1, 0, 0, 0}},
      {"damaged_color.dae", "<color>1 0.5</color>", "<color>1 0.5 0 1 1</color>",
       {effect("diffuse color holds 5 values where it needs 3 or 4")}, false, {1, 0, 0, 0}},
      {"damaged_color.dae", "<diffuse><color>1 0.5</color></diffuse>", "<ambient><color/></ambient>",
       {effect("ambient color holds 0 values where it needs 3 or 4")}, false, {1, 0, 0, 0}},
      {"damaged_color.dae", "<diffuse><color>1 0.5</color></diffuse>",
       "<shininess><float>20 30</float></shininess>",
       {effect("shininess float holds 2 values where it needs 1")}, false, {1, 0, 0, 0}},
      {"damaged_color.dae", "<color>1 0.5</color>", "<color>1 0.5 0</color>", {}, true, {1, 0, 0, 0}},
      {"damaged_color.dae", "<color>1 0.5</color>", "<color>1 0.5 0 1</color>", {}, true, {1, 0, 0, 0}},

      // 7. Samplers: fewer times than matrices, or more, refuse the channel
      // and fail the load; the sound channel stays.
      {"damaged_sampler.dae", "", "",
       {"ERROR: channel 'N1/transform' has 3 times and 2 matrices; the channel is not read"}, false, {0, 0, 1, 0}},
      {"damaged_sampler.dae", "<accessor source=\"#bend-t-array\" count=\"3\">",
       "<accessor source=\"#bend-t-array\" count=\"1\">",
       {"ERROR: channel 'N1/transform' has 1 time and 2 matrices; the channel is not read"}, false, {0, 0, 1, 0}},
      {"damaged_sampler.dae", "<accessor source=\"#bend-t-array\" count=\"3\">",
       "<accessor source=\"#bend-t-array\" count=\"2\">", {}, true, {0, 0, 2, 0}},

      // 8. A skin over a geometry that built nothing says why: its refused
      // primitive, its refused positions, its kinds not read, or none.
      {"damaged_skin_reason.dae", "", "",
       {"ERROR: geometry 'tri': triangles count 0 is not above 0; the primitive is not read",
        skinSkipped("1 triangles refused"), emptyDocument},
       false, {0, 0, 0, 0}},
      {"damaged_skin_reason.dae", "count=\"3\" stride=\"3\"", "count=\"3\" stride=\"2\"",
       {"ERROR: source 'tri-positions': accessor stride 2 is below the 3 values of an element; the source is not read",
        skinSkipped("POSITION source 'tri-positions' not read"), emptyDocument},
       false, {0, 0, 0, 0}},
      {"damaged_skin_reason.dae", kReasonTriangles,
       "<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#tri-vertices\" offset=\"0\"/><vcount>3</vcount>"
       "<p>0 1 2</p></polylist>",
       {"WARNING: geometry 'tri': 1 polylist not read (only triangles, trifans and tristrips are); the mesh has no "
        "triangles",
        skinSkipped("1 polylist not read"), emptyDocument},
       true, {0, 0, 0, 0}},
      {"damaged_skin_reason.dae", kReasonTriangles, "", {skinSkipped("no primitives"), emptyDocument}, true,
       {0, 0, 0, 0}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "models/structure" + std::to_string(++n) + ".dae";
    const std::string what = std::string(c.fixture) + " with " + c.to;
    LogCapture log;
    auto container = Load(name, dae_test::EditedFixture(c.fixture, c.from, c.to));
    ASSERT_TRUE(container) << what;
    EXPECT_EQ(container->GetLoadState(), c.loads ? TAsset::kLoaded : TAsset::kFailed) << what;
    EXPECT_EQ(dae_test::LinesAbout(log.Take(), name), dae_test::InFile(c.lines, name)) << what;
    EXPECT_EQ(Built(*container), c.built) << what;
  }
}

// Whatever a document holds, every accessor the readers can find lies
// within its array, and its components within its stride: a reader that
// keeps one any other way fails here over the hand-made documents.
TEST_F(DaeTest, EveryKeptAccessorLiesWithinItsArray) {
  int documents = 0;
  for (const auto& entry : std::filesystem::directory_iterator(HM_COLLADA_FIXTURES)) {
    if (entry.path().extension() != ".dae") continue;
    ++documents;
    LogCapture log;
    Read(dae_test::Fixture(entry.path().filename().string()));
    for (const auto* table : {&mContext.floatAccessors, &mContext.intAccessors, &mContext.nameAccessors}) {
      for (const auto& [id, accessor] : *table) {
        const std::size_t size = accessor.floats ? accessor.floats->size()
                                 : accessor.ints ? accessor.ints->size()
                                 : accessor.names ? accessor.names->size()
                                                  : 0;
        const std::string what = entry.path().filename().string() + " source " + id;
        EXPECT_GE(accessor.offset, 0) << what;
        EXPECT_GE(accessor.count, 0) << what;
        EXPECT_LE(accessor.offset + static_cast<std::int64_t>(accessor.stride) * accessor.count,
                  static_cast<std::int64_t>(size))
            << what;
        for (const int position : accessor.positions) EXPECT_LT(position, accessor.stride) << what;
      }
    }
  }
  EXPECT_GE(documents, 6);
}

}  // namespace
}  // namespace VK50
