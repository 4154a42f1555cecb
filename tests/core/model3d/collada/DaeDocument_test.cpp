/*
 * Tests the Collada reader on whole documents and on its number parsers. Most tests write a
 * document into the test's asset folder through Load, Read or TDaeFile, catch the log with a
 * LogCapture made before that load, and then check the load state, the exact ERROR and WARNING
 * lines naming the file, and which meshes, skins, bones and skeletal animations were built.
 * Damaged documents come from skinned.dae with one text replaced through Edited. DaeParseFloat,
 * DaeParseInt, DaeParseIntList, DaeParseMatrix and DaeQuote are called directly. DaeSourceTest
 * runs DaeReadSource on a lone source element, with one read context that lasts across its calls.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "DaeTestSupport.h"
#include "tests/common/LogCapture.h"
#include "core/model3d/TDaeFile.h"
#include "core/model3d/TMesh.h"
#include "core/model3d/TModel.h"
#include "core/model3d/TSkeletalAnimation.h"
#include "core/model3d/TSkeleton.h"

namespace VK50 {
namespace {

using dae_test::DaeTest;
using dae_test::Doc;
using dae_test::Entries;
using dae_test::Fixture;

// A document with no root element, or whose root is not named exactly COLLADA, fails before
// anything is read. Case matters, and so does the whole name: "collada" and "COLLADAX" are both
// refused. An XML declaration and a comment before the root are allowed.
TEST_F(DaeTest, TheRootMustBeOneCOLLADAElement) {
  const struct {
    const char* text;
    // The expected log line; null marks the one case that loads.
    const char* line;  // null: loads
  } cases[] = {
      {"", "ERROR: Collada File models/doc.dae has no root element."},
      {"<!-- only a comment -->", "ERROR: Collada File models/doc.dae has no root element."},
      {"<collada/>", "ERROR: Collada File models/doc.dae missing 'COLLADA' element."},
      {"<COLLADAX/>", "ERROR: Collada File models/doc.dae missing 'COLLADA' element."},
      {"<?xml version=\"1.0\"?><!-- made by hand --><COLLADA/>", nullptr},
  };
  // Every case writes the same path and makes a fresh TDaeFile, so no state from one case reaches
  // the next.
  for (const auto& c : cases) {
    // The text is written under assets/, but TDaeFile is named without that prefix, as every Load
    // in these tests is.
    mFolder.Write("assets/models/doc.dae", c.text);
    TDaeFile file("models/doc.dae");
    LogCapture log;
    // Load returns true only when no line is expected.
    EXPECT_EQ(file.Load(), c.line == nullptr) << c.text;
    if (c.line != nullptr) {
      EXPECT_TRUE(log.Contains(c.line)) << c.text;
      // A refused root leaves the file kNotLoaded, while the damaged contents in the tests below
      // leave their containers kFailed.
      EXPECT_EQ(file.GetLoadState(), TAsset::kNotLoaded) << c.text;
    } else {
      EXPECT_EQ(file.GetLoadState(), TAsset::kLoaded);
    }
  }
}

// skinned.dae declares a unit of 0.01 metre, so every length in it is multiplied by 0.01. Rotation
// and scale elements are not scaled.
TEST_F(DaeTest, TheUnitScalesPositionsBindMatricesBonesAndKeyTranslations) {
  auto container = Load("models/skinned.dae", Fixture("skinned.dae"));
  ASSERT_TRUE(container);
  EXPECT_EQ(container->GetLoadState(), TAsset::kLoaded);

  auto meshes = Entries(container->GetMeshes());
  ASSERT_EQ(meshes.size(), 2u);
  // Two triangles sharing an edge: four corners, six indices.
  EXPECT_EQ(meshes[0]->GetVertexCount(), 4);
  EXPECT_EQ(meshes[0]->GetIndexCount(), 6);
  TVertex3d* vertices = meshes[0]->GetLitVertices();
  ASSERT_NE(vertices, nullptr);
  // Written as -50 in the file: -50 x 0.01 = -0.5.
  EXPECT_FLOAT_EQ(vertices[0].x, -0.5f);
  // Written as 100 (the test without a unit below reads it as 100), so 100 x 0.01 = 1.
  EXPECT_FLOAT_EQ(vertices[2].y, 1.0f);

  auto skin = std::dynamic_pointer_cast<TSkinMesh>(meshes[1]);
  ASSERT_TRUE(skin);
  // The inverse bind matrices of the skin, one per joint, in the order of the controller's joints.
  auto binds = dae_test::InverseBinds(*skin);
  ASSERT_EQ(binds.size(), 2u);
  // Element 7 is the y translation of a row-major matrix; the file writes -100 there, which scales
  // to -1.
  EXPECT_NEAR(binds[1][7], -1.0f, 1e-6f);
  // Element 5 lies in the rotation part and keeps its written 1.
  EXPECT_NEAR(binds[1][5], 1.0f, 1e-6f);

  auto models = Entries(container->GetModels());
  ASSERT_EQ(models.size(), 1u);
  auto model = std::dynamic_pointer_cast<TSkinnedModel>(models[0]);
  ASSERT_TRUE(model && model->GetSkeleton());
  const auto& bones = model->GetSkeleton()->GetBones();
  ASSERT_EQ(bones.size(), 2u);
  // The Tip bone's matrix writes 100 in element 7, which scales to 1 in its rest matrix.
  EXPECT_FLOAT_EQ(bones[1].mRest[7], 1.0f);

  auto animations = Entries(container->GetAnimations());
  ASSERT_EQ(animations.size(), 1u);
  auto animation = std::dynamic_pointer_cast<TSkeletalAnimation>(animations[0]);
  ASSERT_TRUE(animation);
  ASSERT_EQ(animation->GetChannels().size(), 1u);
  // Key translations are scaled like every other length, so a pose built from the keys agrees with
  // the scaled bones and bind matrices.
  EXPECT_FLOAT_EQ(animation->GetChannels()[0].translations[1].x, 0.5f);
  EXPECT_FLOAT_EQ(animation->GetChannels()[0].translations[1].y, 1.0f);
}

// A document of cameras and lights builds nothing: it loads empty and says
// so in one line.
TEST_F(DaeTest, ADocumentWithNothingToBuildSaysSo) {
  // The capture starts before the load, so the check below sees only the lines of that load.
  LogCapture log;
  auto container =
      Load("models/lights.dae", Doc("<library_cameras><camera id=\"cam\"><optics/></camera></library_cameras>"
                                    "<library_lights><light id=\"sun\"><technique_common><directional>"
                                    "<color>1 1 1</color></directional></technique_common></light></library_lights>"
                                    "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\">"
                                    "<instance_camera url=\"#cam\"/><instance_light url=\"#sun\"/></node>"
                                    "</visual_scene></library_visual_scenes>"
                                    "<scene><instance_visual_scene url=\"#s\"/></scene>"));
  ASSERT_TRUE(container);
  EXPECT_EQ(container->GetLoadState(), TAsset::kLoaded);
  // Cameras and lights build neither meshes nor models.
  EXPECT_EQ(container->GetMeshes().GetCount() + container->GetModels().GetCount(), 0u);
  // LinesAbout keeps only the lines about this file, so exactly one line is allowed.
  EXPECT_EQ(dae_test::LinesAbout(log.Take(), "models/lights.dae"),
            std::vector<std::string>{"WARNING: Collada File models/lights.dae: the document holds no geometry the "
                                     "reader builds; it loads empty"});
}

// Values separated by tabs and line breaks read as those separated by
// spaces.
TEST_F(DaeTest, TheCopyWithTabsAndLineBreaksLoadsTheSameValues) {
  // skinned_tabs.dae holds the values of skinned.dae separated by tabs and line breaks, so every
  // read value must match exactly.
  auto plain = Load("models/plain.dae", Fixture("skinned.dae"));
  auto tabs = Load("models/tabs.dae", Fixture("skinned_tabs.dae"));
  ASSERT_TRUE(plain && tabs);
  ASSERT_EQ(tabs->GetLoadState(), TAsset::kLoaded);
  auto a = Entries(plain->GetMeshes());
  auto b = Entries(tabs->GetMeshes());
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(a[0]->GetVertexCount(), b[0]->GetVertexCount());
  for (int i = 0; i < a[0]->GetVertexCount(); ++i) {
    const TVertex3d& x = a[0]->GetLitVertices()[i];
    const TVertex3d& y = b[0]->GetLitVertices()[i];
    // The eight vertex fields are compared in one tuple with exact equality, because the same
    // digits must parse to the same float whatever whitespace surrounds them.
    EXPECT_EQ(std::make_tuple(x.x, x.y, x.z, x.nx, x.ny, x.nz, x.u, x.v),
              std::make_tuple(y.x, y.y, y.z, y.nx, y.ny, y.nz, y.u, y.v));
  }
  auto skinA = std::dynamic_pointer_cast<TSkinMesh>(a[1]);
  auto skinB = std::dynamic_pointer_cast<TSkinMesh>(b[1]);
  ASSERT_TRUE(skinA && skinB);
  // The skin and animation data are compared whole too, so whitespace inside v, vcount and matrix
  // texts is also covered.
  EXPECT_EQ(dae_test::Influences(*skinA), dae_test::Influences(*skinB));
  EXPECT_EQ(dae_test::InverseBinds(*skinA), dae_test::InverseBinds(*skinB));
  auto animA = std::dynamic_pointer_cast<TSkeletalAnimation>(Entries(plain->GetAnimations())[0]);
  auto animB = std::dynamic_pointer_cast<TSkeletalAnimation>(Entries(tabs->GetAnimations())[0]);
  ASSERT_TRUE(animA && animB);
  EXPECT_EQ(animA->GetLength(), animB->GetLength());
  EXPECT_EQ(animA->GetChannels()[0].translations, animB->GetChannels()[0].translations);
}

// Gives nullopt when DaeParseIntList refuses the text. The refused token it reports in bad is
// dropped here.
std::optional<std::vector<int>> IntList(const char* text) {
  std::vector<int> values;
  std::string bad;
  if (!DaeParseIntList(text, values, bad)) return std::nullopt;
  return values;
}

TEST(DaeTokens, SplitOnAnyXmlWhiteSpaceAndStopAtTheEnd) {
  // Tab, carriage return, line feed and runs of spaces all separate values; leading and trailing
  // whitespace yields no empty token; a leading + is allowed.
  EXPECT_EQ(IntList(" 1\t2\r\n3\n\n -4 +5 "), (std::vector<int>{1, 2, 3, -4, 5}));
  // Empty text is an empty list, not a failure.
  EXPECT_EQ(IntList(""), std::vector<int>{});
  EXPECT_EQ(DaeParseFloat("2.5e1"), 25.0f);
  EXPECT_EQ(DaeParseFloat("+1.5"), 1.5f);
  TMat4 m;
  std::string bad;
  // Row-major, with the scale applied only to the translation elements 3, 7 and 11: m[3] = 4 x 2 =
  // 8, while m[4] = 5 and m[15] = 16 stay as written.
  ASSERT_TRUE(DaeParseMatrix("1 2\t3 4\n5 6\r\n7 8 9 10 11 12 13 14 15 16", 2.0f, m, bad));
  EXPECT_FLOAT_EQ(m[3], 8.0f);
  EXPECT_FLOAT_EQ(m[4], 5.0f);
  EXPECT_FLOAT_EQ(m[15], 16.0f);
}

// Numbers are written one way: sign, digits, point, exponent. Whatever else
// stands where a number must is not read as some other number.
TEST(DaeTokens, OnlyNumbersInTheCLocaleFormAreNumbers) {
  // Forms accepted: a bare trailing or leading point, leading zeros, either exponent case with or
  // without a sign, and values too small for a float.
  for (const char* number : {"0", "-0", "12", "-3.25", "+7", "5.", ".5", "-.5", "1e3", "1E-3", "2.5e+1", "007",
                             "1.4e-45", "1e-60"}) {
    EXPECT_TRUE(DaeParseFloat(number)) << number;
  }
  // Underflow reads as 0 and is accepted, while 1e39, beyond the largest float, is refused in the
  // list below.
  EXPECT_EQ(DaeParseFloat("1e-60"), 0.0f);  // below the float's range: 0
  // Decimal commas, every spelling of nan and infinity, hexadecimal, incomplete exponents, doubled
  // signs, a lone sign or point, and the empty string are all refused.
  for (const char* damage : {"34,693176", "0,010000", "1.5x", "1e", "1e+", "12abc", "nan", "NaN", "-nan", "inf",
                             "-inf", "Infinity", "1.#INF00", "-1.#IND00", "0x10", "1e39", "-1e39", "+-1", "--1",
                             "+", "-", ".", "", "1,0,0"}) {
    EXPECT_FALSE(DaeParseFloat(damage)) << damage;
  }
  // The 32-bit limits themselves are accepted.
  for (const char* integer : {"0", "-7", "+7", "2147483647", "-2147483648"}) EXPECT_TRUE(DaeParseInt(integer)) << integer;
  // 2147483648 is one past the largest int, and an integer never takes a point or an exponent.
  for (const char* damage : {"1.0", "1e3", "2147483648", "99999999999", "x", "3,", "+-1", "0x1", "", "-"})
    EXPECT_FALSE(DaeParseInt(damage)) << damage;

  std::vector<int> values;
  std::string bad;
  // On failure bad holds the refused token, and values is left empty rather than holding the 0, 1
  // and 2 read before it.
  EXPECT_FALSE(DaeParseIntList("0 1 2 3.5 4", values, bad));
  EXPECT_EQ(bad, "3.5");
  EXPECT_TRUE(values.empty());
  TMat4 m;
  // For a matrix, bad holds a whole phrase, which the reader places after the element's name in
  // its log line.
  EXPECT_FALSE(DaeParseMatrix("1 0 0 34,5 0 1 0 0 0 0 1 0 0 0 0 1", 1.0f, m, bad));
  EXPECT_EQ(bad, "holds '34,5', which is not a number");
  // Every value of the text counts, also beyond the sixteen a matrix holds.
  EXPECT_FALSE(DaeParseMatrix("1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 junk", 1.0f, m, bad));
  // DaeQuote wraps the text in single quotes and shows the tab as '?'.
  EXPECT_EQ(DaeQuote("a\tb"), "'a?b'");
  // A 50-character text keeps its first 40 characters, followed by "...".
  EXPECT_EQ(DaeQuote(std::string(50, 'x')), "'" + std::string(40, 'x') + "...'");
}

// skinned.dae with one text replaced; the replaced text must be there once.
std::string Edited(const std::string& from, const std::string& to) {
  // The replaced text must occur exactly once in skinned.dae.
  return dae_test::EditedFixture("skinned.dae", from, to);
}

// Every number the document must hold is a number, or the element that
// holds it is damaged: one line names it and the text, and the load fails.
TEST_F(DaeTest, TextThatIsNotANumberIsDamage) {
  // Each line is what follows "ERROR: Collada File <name>: " in the log.
  const struct {
    const char* from;
    const char* to;
    const char* line;
  } cases[] = {
      {"meter=\"0.01\"", "meter=\"0,010000\"", "unit meter '0,010000' is not a number; the document is read unscaled"},
      {"meter=\"0.01\"", "meter=\"0.01 cm\"", "unit meter '0.01 cm' is not a number; the document is read unscaled"},
      {"meter=\"0.01\"", "meter=\"nan\"", "unit meter 'nan' is not a number; the document is read unscaled"},
      {"-50 0 0 50 0 0", "-50 0 0 34,693176 0 0",
       "float_array 'quad-positions-array' holds '34,693176', which is not a number; its source is not read"},
      {">0 0 1</float_array>", ">0 0 nan</float_array>",
       "float_array 'quad-normals-array' holds 'nan', which is not a number; its source is not read"},
      {"1 0 0 0 0 1 0 -100", "1 0 0 0 0 1 0 -inf",
       "float_array 'quad-skin-binds-array' holds '-inf', which is not a number; its source is not read"},
      {"0 0.5 1</float_array>", "0 0.5 1.#INF00</float_array>",
       "float_array 'bend-times-array' holds '1.#INF00', which is not a number; its source is not read"},
      // Values beyond the count are checked too.
      {"0 0 1 0 1 1 0 1</float_array>", "0 0 1 0 1 1 0 1 0x1</float_array>",
       "float_array 'quad-uv-array' holds '0x1', which is not a number; its source is not read"},
      {"count=\"8\">0 0 1 0", "count=\"8.0\">0 0 1 0",
       "float_array 'quad-uv-array' has count '8.0', which is not a count; its source is not read"},
      {"count=\"2\">Root Tip", "count=\"two\">Root Tip",
       "Name_array 'quad-skin-joints-array' has count 'two', which is not a count; its source is not read"},
      {"count=\"4\" stride=\"2\"", "count=\"4\" stride=\"2.5\"",
       "source 'quad-uv': accessor stride '2.5' is not an integer; the source is not read"},
      {"2 0 2 3 0 3</p>", "2 0 2 3 0 3.</p>",
       "geometry 'quad': triangles p holds '3.', which is not an integer; the primitive is not read"},
      {"material=\"skin-symbol\" count=\"2\"", "material=\"skin-symbol\" count=\"2 triangles\"",
       "geometry 'quad': triangles count '2 triangles' is not an integer; the primitive is not read"},
      {"source=\"#quad-normals\" offset=\"1\"", "source=\"#quad-normals\" offset=\"one\"",
       "geometry 'quad': triangles NORMAL input offset 'one' is not an integer; the primitive is not read"},
      {"offset=\"2\" set=\"0\"", "offset=\"2\" set=\"0x\"",
       "geometry 'quad': triangles TEXCOORD input set '0x' is not an integer; the primitive is not read"},
      {"0 0 0 1</bind_shape_matrix>", "0 0 0 1.0.0</bind_shape_matrix>",
       "controller 'quad-skin': bind_shape_matrix holds '1.0.0', which is not a number; the skin is not loaded"},
      {"<vcount>1 1 1 1</vcount>", "<vcount>1 1 1 one</vcount>",
       "controller 'quad-skin': vertex_weights vcount holds 'one', which is not an integer; the skin is not loaded"},
      {"<v>0 0 0 0 1 0 1 0</v>", "<v>0 0 0 0 1 0 1 0x0</v>",
       "controller 'quad-skin': vertex_weights v holds '0x0', which is not an integer; the skin is not loaded"},
      {"<vertex_weights count=\"4\">", "<vertex_weights count=\"4,\">",
       "controller 'quad-skin': vertex_weights count '4,' is not an integer; the skin is not loaded"},
      {"source=\"#quad-skin-weights\" offset=\"1\"", "source=\"#quad-skin-weights\" offset=\"+-1\"",
       "controller 'quad-skin': vertex_weights WEIGHT input offset '+-1' is not an integer; the skin is not loaded"},
      {"0 1 0 100 0 0 1 0 0 0 0 1</matrix>", "0 1 0 100 0 0 1 0 0 0 0 1e</matrix>",
       "node 'Tip': matrix holds '1e', which is not a number; the bone rests at the identity"},
      {"<color>0.2 0.2 0.2 1</color>", "<color>0,2 0,2 0,2 1</color>",
       "effect 'skin-effect': ambient color holds '0,2', which is not a number; the effect is not read"},
      {"</ambient>", "</ambient><shininess><float>20,5</float></shininess>",
       "effect 'skin-effect': shininess float holds '20,5', which is not a number; the effect is not read"},
  };
  // The counter gives each case its own file name, so no line of one case can match another.
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "models/damaged" + std::to_string(++n) + ".dae";
    LogCapture log;
    auto container = Load(name, Edited(c.from, c.to));
    ASSERT_TRUE(container);
    // Even the unit case, which goes on unscaled, fails the load.
    EXPECT_EQ(container->GetLoadState(), TAsset::kFailed) << c.to;
    const std::vector<std::string> lines = log.Take();
    const std::string line = "ERROR: Collada File " + name + ": " + c.line;
    // The line must occur exactly once; other lines, such as a skipped skin, may come with it.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
  }
}

// Numbers that read but cannot stand for what they must: a source refused,
// an array whose count disagrees with its text, an index outside its source.
// Nothing is built on zeros put in their place: a mesh whose positions or
// indices cannot be read is not built (and the skin over it is skipped), one
// whose normals or texture coordinates cannot be read is built without them.
// Each fault gives its own line, and the load fails.
TEST_F(DaeTest, DamagedNumbersBuildNothingInTheirPlace) {
  // The warning a skin gives when the geometry under it built no mesh, with the reason in
  // brackets.
  const auto skipped = [](const std::string& why) {
    return "WARNING: controller 'quad-skin' skins geometry 'quad', which built no mesh (" + why +
           "); the skin is not loaded";
  };
  // Refused positions leave the geometry without a mesh, so the skin over it is skipped with this
  // reason.
  const std::string positions = skipped("POSITION source 'quad-positions' not read");
  // One refused triangles primitive leaves the quad with no triangles, and so no mesh.
  const std::string triangles = skipped("1 triangles refused");
  const struct {
    const char* from;
    const char* to;
    // Unlike the test above, the lines must match in full and in order, so each fault gives
    // exactly its own line and nothing more.
    std::vector<std::string> lines;  // "ERROR: ..." and "WARNING: ..." after the file name
    // Counts meshes that are not TSkinMesh.
    std::size_t meshes;              // plain meshes
    std::size_t skins;
  } cases[] = {
      {"-50 0 0 50 0 0", "-50 0 0 34,693176 0 0",
       {"ERROR: float_array 'quad-positions-array' holds '34,693176', which is not a number; its source is not read",
        positions},
       0, 0},
      {"-50 0 0 50 0 0", "-50 0 0 nan 0 0",
       {"ERROR: float_array 'quad-positions-array' holds 'nan', which is not a number; its source is not read",
        positions},
       0, 0},
      {"-50 0 0 50 0 0", "-50 0 0 1e999 0 0",
       {"ERROR: float_array 'quad-positions-array' holds '1e999', which is not a number; its source is not read",
        positions},
       0, 0},
      {"source=\"#quad-positions\"/></vertices>", "source=\"#quad-position\"/></vertices>",
       {"ERROR: geometry 'quad': POSITION source 'quad-position' is not among the sources read; no mesh is built",
        skipped("POSITION source 'quad-position' not read")},
       0, 0},
      {">0 0 1</float_array>", ">0 0 nan</float_array>",
       {"ERROR: float_array 'quad-normals-array' holds 'nan', which is not a number; its source is not read",
        "WARNING: geometry 'quad': triangles NORMAL source 'quad-normals' is not read; the mesh is built without it"},
       1, 1},
      {"0 0 1 0 1 1 0 1</float_array>", "0 0 1 0 1 1 0 1,0</float_array>",
       {"ERROR: float_array 'quad-uv-array' holds '1,0', which is not a number; its source is not read",
        "WARNING: geometry 'quad': triangles TEXCOORD source 'quad-uv' is not read; the mesh is built without it"},
       1, 1},
      // Counts that disagree with the values written.
      {"count=\"12\">-50", "count=\"13\">-50",
       {"ERROR: float_array 'quad-positions-array' has count 13 but holds 12 values; its source is not read",
        positions},
       0, 0},
      {"count=\"12\">-50", "count=\"11\">-50",
       {"ERROR: float_array 'quad-positions-array' has count 11 but holds 12 values; its source is not read",
        positions},
       0, 0},
      {"count=\"1\">1</float_array>", "count=\"3\">1</float_array>",
       {"ERROR: float_array 'quad-skin-weights-array' has count 3 but holds 1 value; its source is not read"}, 1, 0},
      {"<float_array id=\"quad-skin-weights-array\" count=\"1\">1</float_array>",
       "<int_array id=\"quad-skin-weights-array\" count=\"2\">1</int_array>",
       {"ERROR: int_array 'quad-skin-weights-array' has count 2 but holds 1 value; its source is not read"}, 1, 0},
      // Indices outside their sources, and a p one value short.
      {"2 0 2 3 0 3</p>", "2 0 2 -1 0 3</p>",
       {"ERROR: geometry 'quad': triangles VERTEX index -1 is not among the 4 elements of source "
        "'quad-positions'; the primitive is not read",
        triangles},
       0, 0},
      {"2 0 2 3 0 3</p>", "2 0 2 3 2147483647 3</p>",
       {"ERROR: geometry 'quad': triangles NORMAL index 2147483647 is not among the 1 elements of source "
        "'quad-normals'; the primitive is not read",
        triangles},
       0, 0},
      {"2 0 2 3 0 3</p>", "2 0 2 3 0</p>",
       {"ERROR: geometry 'quad': triangles p holds 17 values where its count of 2 needs 18; the primitive is not "
        "read",
        triangles},
       0, 0},
  };
  // Each case loads its own file name, so LinesAbout separates the cases.
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "models/numbers" + std::to_string(++n) + ".dae";
    LogCapture log;
    auto container = Load(name, Edited(c.from, c.to));
    ASSERT_TRUE(container);
    EXPECT_EQ(container->GetLoadState(), TAsset::kFailed) << c.to;
    EXPECT_EQ(dae_test::LinesAbout(log.Take(), name), dae_test::InFile(c.lines, name)) << c.to;
    std::size_t meshes = 0;
    std::size_t skins = 0;
    // Skins and plain meshes are counted apart, as in cases[].meshes and cases[].skins.
    for (const auto& mesh : Entries(container->GetMeshes()))
      (std::dynamic_pointer_cast<TSkinMesh>(mesh) ? skins : meshes) += 1;
    EXPECT_EQ(meshes, c.meshes) << c.to;
    EXPECT_EQ(skins, c.skins) << c.to;
  }
}

// tests/fixtures/collada/skinned_damaged_numbers.dae: several such faults in
// one document, each with its own line; what is sound still loads.
TEST_F(DaeTest, EachDamagedNumberHasItsLineAndTheRestLoads) {
  // The fixture holds several faults at once; the exact, ordered list shows that each gives one
  // line.
  LogCapture log;
  auto container = Load("models/numbers.dae", Fixture("skinned_damaged_numbers.dae"));
  ASSERT_TRUE(container);
  // Any refused value fails the load, even though parts of it are built.
  EXPECT_EQ(container->GetLoadState(), TAsset::kFailed);
  const std::string file = "Collada File models/numbers.dae: ";
  EXPECT_EQ(dae_test::LinesAbout(log.Take(), "models/numbers.dae"),
            (std::vector<std::string>{
                "ERROR: " + file + "float_array 'quad-normals-array' has count 4 but holds 3 values; its source is not read",
                "ERROR: " + file + "float_array 'quad-uv-array' holds 'nan', which is not a number; its source is not read",
                "WARNING: " + file + "geometry 'quad': triangles NORMAL source 'quad-normals' is not read; the mesh is "
                "built without it",
                "WARNING: " + file + "geometry 'quad': triangles TEXCOORD source 'quad-uv' is not read; the mesh is "
                "built without it",
                "ERROR: " + file + "geometry 'quad': triangles VERTEX index -1 is not among the 4 elements of source "
                "'quad-positions'; the primitive is not read",
                "ERROR: " + file + "float_array 'quad-skin-weights-array' has count 3 but holds 1 value; its source is "
                "not read",
            }));
  // One mesh with all four corners is still built, and the animation, which has no fault of its
  // own, loads.
  auto meshes = Entries(container->GetMeshes());
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes[0]->GetVertexCount(), 4);
  EXPECT_EQ(container->GetAnimations().GetCount(), 1u);
}

// What exporters write in the C locale reads, in each of its forms, and a
// value the document may leave out still reads as its default.
TEST_F(DaeTest, NumbersInEveryFormExportersWriteAndValuesLeftOutRead) {
  // Loaded before the capture, so its lines are not checked; it only supplies the values to
  // compare against.
  auto plain = Load("models/plain.dae", Fixture("skinned.dae"));
  LogCapture log;
  // Each written form equals a value of the original: -5e1 = -50, +0 = 0, 0. = 0, 50.000 = 50, -0
  // = 0, .0 = 0, 5E+1 = 50, 1.0e2 = 100, 0e0 = 0.
  auto forms = Load("models/forms.dae", Edited("-50 0 0 50 0 0 50 100 0 -50 100 0",
                                               "-5e1 +0 0. 50.000 -0 .0 5E+1 1.0e2 0e0 -50 100 0"));
  // Removing the unit element leaves the document without one, so its lengths are read unscaled.
  auto defaults = Load("models/defaults.dae", Edited("<unit name=\"centimeter\" meter=\"0.01\"/>", ""));
  ASSERT_TRUE(plain && forms && defaults);
  EXPECT_EQ(forms->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(defaults->GetLoadState(), TAsset::kLoaded);
  // Neither load may log a line about a Collada file.
  for (const std::string& line : log.Take()) EXPECT_EQ(line.find("Collada File"), std::string::npos) << line;
  auto a = Entries(plain->GetMeshes());
  auto b = Entries(forms->GetMeshes());
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  // Positions are compared exactly, since every form must parse to the same float; z is 0 in every
  // written form.
  for (int i = 0; i < a[0]->GetVertexCount(); ++i) {
    EXPECT_EQ(a[0]->GetLitVertices()[i].x, b[0]->GetLitVertices()[i].x) << i;
    EXPECT_EQ(a[0]->GetLitVertices()[i].y, b[0]->GetLitVertices()[i].y) << i;
  }
  // Without a unit the positions are read as written.
  EXPECT_FLOAT_EQ(Entries(defaults->GetMeshes())[0]->GetLitVertices()[2].y, 100.0f);
}

// tests/fixtures/collada/skinned_decimal_comma.dae: the document as an
// exporter in a decimal-comma locale writes it. Nothing of it is read as
// some other number: the unit is refused and so is every array, each with
// its line, and the skin over the mesh that could not be built is skipped.
TEST_F(DaeTest, ADecimalCommaDocumentFailsAndSaysWhere) {
  // Every decimal point of this fixture is a comma, so the unit, the positions and the animation
  // matrices are all refused.
  LogCapture log;
  auto container = Load("models/comma.dae", Fixture("skinned_decimal_comma.dae"));
  ASSERT_TRUE(container);
  EXPECT_EQ(container->GetLoadState(), TAsset::kFailed);
  const std::vector<std::string> lines = log.Take();
  for (const char* line : {
           "ERROR: Collada File models/comma.dae: unit meter '0,010000' is not a number; the document is read unscaled",
           "ERROR: Collada File models/comma.dae: float_array 'quad-positions-array' holds '-50,000000', which is not a "
           "number; its source is not read",
           "ERROR: Collada File models/comma.dae: float_array 'bend-matrices-array' holds '1,000000', which is not a "
           "number; its source is not read",
           "WARNING: Collada File models/comma.dae: controller 'quad-skin' skins geometry 'quad', which built no mesh "
           "(POSITION source 'quad-positions' not read); the skin is not loaded",
       })
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
  // The refused positions leave no mesh, and so no skin.
  EXPECT_EQ(container->GetMeshes().GetCount(), 0u);
  // No key was read from the damaged matrices.
  EXPECT_EQ(container->GetAnimations().GetCount(), 0u);
}

// Parses a lone source element as the document root and passes it to DaeReadSource. The read
// context is kept across calls within one test, so arrays read by an earlier call stay in it.
class DaeSourceTest : public ::testing::Test {
 protected:
  // Returns the float accessor stored under the source's id, or null when the source was refused
  // or holds no float accessor; mOk holds what DaeReadSource returned.
  const TDaeAccessor* ReadSource(const std::string& xml) {
    // Clearing the document lets one fixture parse several texts.
    mDocument.Clear();
    mDocument.Parse(xml.c_str());
    EXPECT_FALSE(mDocument.Error());
    mOk = DaeReadSource(mContext, mDocument.RootElement());
    const auto found = mContext.floatAccessors.find(DaeAttribute(mDocument.RootElement(), "id"));
    return found != mContext.floatAccessors.end() ? &found->second : nullptr;
  }

  TiXmlDocument mDocument;
  TDaeReadContext mContext;
  bool mOk = false;
};

// A param without a name keeps its component in the stride but reads none: of X, unnamed and Z,
// only positions 0 and 2 are kept.
TEST_F(DaeSourceTest, UnnamedParamsSkipComponents) {
  const TDaeAccessor* xz = ReadSource(
      "<source id=\"s\"><float_array id=\"a\" count=\"6\">1 2 3 4 5 6</float_array><technique_common>"
      "<accessor source=\"#a\" count=\"2\" stride=\"3\"><param name=\"X\" type=\"float\"/>"
      "<param type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common></source>");
  ASSERT_TRUE(mOk && xz);
  EXPECT_EQ(xz->positions, (std::vector<int>{0, 2}));
  // Element 1 starts at 1 x stride 3 = 3, so component 0 reads array value 3, which is 4.
  EXPECT_EQ(xz->Float(1, 0), 4.0f);
  // Component 1 is position 2, so array value 3 + 2 = 5, which is 6.
  EXPECT_EQ(xz->Float(1, 1), 6.0f);
  // Asking beyond the kept components gives 0.
  EXPECT_EQ(xz->Float(1, 2), 0.0f);  // no third component
  // Element 2 would start at 6, past the six values, so it gives 0.
  EXPECT_EQ(xz->Float(2, 0), 0.0f);  // outside the array

  const TDaeAccessor* matrix = ReadSource(
      "<source id=\"m\"><float_array id=\"c\" count=\"16\">1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1</float_array>"
      "<technique_common><accessor source=\"#c\" count=\"1\" stride=\"16\"><param name=\"T\" type=\"float4x4\"/>"
      "</accessor></technique_common></source>");
  ASSERT_TRUE(matrix);
  // One float4x4 param takes all 16 positions of its stride.
  EXPECT_EQ(matrix->positions.size(), 16u);
  std::vector<TMat4> matrices;
  std::string why;
  // Scale 0.5 applies to the translation only: 5 x 0.5 = 2.5 and 7 x 0.5 = 3.5.
  ASSERT_TRUE(DaeReadMatrixSource(*matrix, 0.5f, matrices, why));
  ASSERT_EQ(matrices.size(), 1u);
  EXPECT_EQ(matrices[0][3], 2.5f);
  EXPECT_EQ(matrices[0][11], 3.5f);
}

// 2000000000 x stride 16 = 3.2e10, far beyond a 32-bit int, yet the accessor is refused against
// the two values the text holds.
TEST_F(DaeSourceTest, HugeCountsAreRefusedWithoutReadingBeyondTheText) {
  // An accessor whose elements pass the end of its array is refused,
  // whatever the count; its array stays as its text holds it.
  EXPECT_EQ(ReadSource("<source id=\"s\"><float_array id=\"a\" count=\"2\">1 2</float_array><technique_common>"
                       "<accessor source=\"#a\" count=\"2000000000\" stride=\"16\">"
                       "<param name=\"T\" type=\"float4x4\"/></accessor></technique_common></source>"),
            nullptr);
  EXPECT_FALSE(mOk);
  // The array itself was read and stays in the kept context with its two values, though the
  // accessor over it was refused.
  EXPECT_EQ(mContext.floatArrays["a"]->size(), 2u);
  // An array whose count runs beyond its text is refused, whatever the count.
  EXPECT_EQ(ReadSource("<source id=\"t\"><float_array id=\"b\" count=\"2000000000\">1 2</float_array>"
                       "<technique_common><accessor source=\"#b\" count=\"1\"/></technique_common></source>"),
            nullptr);
  // A count of 2000000000 against a text of two values refuses the array.
  EXPECT_FALSE(mOk);
  // An accessor naming no array fails its source.
  EXPECT_EQ(ReadSource("<source id=\"u\"><technique_common><accessor source=\"#nothing\" count=\"1\"/>"
                       "</technique_common></source>"),
            nullptr);
  // A source whose accessor names an array that is not in the context fails.
  EXPECT_FALSE(mOk);
}

}  // namespace
}  // namespace VK50

namespace VK50 {
namespace {

// Crafted bad documents: each loads what is sound, fails cleanly, and never
// reads outside what the text holds (the sanitizers watch).
TEST_F(DaeTest, HostileDocumentsFailCleanly) {
  // The VERTEX input at offset 0 that every triangle case below uses.
  const std::string tri = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>";
  // Three positions, so the only valid indices are 0, 1 and 2.
  const std::string positions = dae_test::FloatSource("pos", "0 0 0 1 0 0 0 1 0", {"X", "Y", "Z"});
  // The expected result of Load for each document; only the geometry without primitives loads.
  const struct {
    const char* what;
    std::string text;
    bool loads;
  } cases[] = {
      {"cut short", Doc(dae_test::Geometry("g", positions, "<triangles count=\"1\">" + tri + "<p>0 1 2</p>"))
                        .substr(0, 200),
       false},
      {"huge triangle count", Doc("<library_geometries>" +
                                  dae_test::Geometry("g", positions,
                                                     "<triangles count=\"2000000000\">" + tri + "<p>0 1 2</p></triangles>") +
                                  "</library_geometries>"),
       false},
      {"index beyond the positions", Doc("<library_geometries>" +
                                         dae_test::Geometry("g", positions,
                                                            "<triangles count=\"1\">" + tri + "<p>0 -7 99999</p></triangles>") +
                                         "</library_geometries>"),
       false},
      {"offset far beyond the stride", Doc("<library_geometries>" +
                                           dae_test::Geometry("g", positions,
                                                              "<triangles count=\"1\"><input semantic=\"VERTEX\" "
                                                              "source=\"#v\" offset=\"99999999\"/><p>0 1 2</p></triangles>") +
                                           "</library_geometries>"),
       false},
      {"no primitives", Doc("<library_geometries>" + dae_test::Geometry("g", positions, "") + "</library_geometries>"),
       true},
      {"strip without corners", Doc("<library_geometries>" +
                                    dae_test::Geometry("g", positions, "<tristrips count=\"1\">" + tri + "<p/></tristrips>") +
                                    "</library_geometries>"),
       false},
      {"animation of one instant", Doc("<library_animations><animation>" +
                                       dae_test::FloatSource("t", "0", {"TIME"}) +
                                       "<source id=\"m\"><float_array id=\"ma\" count=\"16\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"
                                       "</float_array><technique_common><accessor source=\"#ma\" count=\"1\" stride=\"16\">"
                                       "<param name=\"T\" type=\"float4x4\"/></accessor></technique_common></source>"
                                       "<sampler id=\"s\"><input semantic=\"INPUT\" source=\"#t\"/>"
                                       "<input semantic=\"OUTPUT\" source=\"#m\"/></sampler>"
                                       "<channel source=\"#s\" target=\"N/matrix\"/></animation></library_animations>"),
       false},
  };
  // Every case writes the same path and makes a fresh TDaeFile.
  for (const auto& c : cases) {
    mFolder.Write("assets/models/bad.dae", c.text);
    TDaeFile file("models/bad.dae");
    LogCapture log;
    // The capture keeps the expected error lines out of the test's own output; they are not
    // checked here.
    EXPECT_EQ(file.Load(), c.loads) << c.what;
    // No case builds an animation: the geometry documents hold none, and an animation with only
    // one key is refused.
    EXPECT_EQ(file.GetAnimations().GetCount(), 0u) << c.what;
  }
}

}  // namespace
}  // namespace VK50
