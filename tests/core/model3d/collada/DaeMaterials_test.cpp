/*
 * Checks how effects and materials are read into effects: which shading technique an effect takes,
 * its colours and shininess, where its texture file is looked for, how sampler modes map to filter
 * and address values, and how a texture whose image is not yet on disk is loaded later. Effect and
 * Materials build the XML fragments, Read parses the document into mContext, and each effect is
 * looked up by the id of the material that instances it.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "DaeTestSupport.h"
#include "tests/common/TestAsset.h"
#include "core/render/ImageFiles.h"
#include "core/render/TEffect.h"
#include "core/render/TTexture.h"

namespace VK50 {
namespace {

using dae_test::DaeTest;
using dae_test::Doc;

// An effect "id" with the technique body and the sampler "smp" of image
// "img" (through surface "srf"), and a material "id-mat" naming it.
std::string Effect(const std::string& id, const std::string& technique, const std::string& sampler = "") {
  // The surface and sampler params are always written, even for techniques that never reference
  // "smp". The sampler text goes inside sampler2D, after its source.
  return "<effect id=\"" + id + "\"><profile_COMMON>"
         "<newparam sid=\"srf\"><surface type=\"2D\"><init_from>img</init_from></surface></newparam>"
         "<newparam sid=\"smp\"><sampler2D><source>srf</source>" + sampler + "</sampler2D></newparam>"
         "<technique sid=\"t\">" + technique + "</technique></profile_COMMON></effect>";
}

// Every id in ids gets a material "<id>-mat" whose instance_effect points at "#<id>". The tests
// therefore look up "both-mat" and not "both".
std::string Materials(const std::string& image, const std::string& effects, const std::vector<std::string>& ids) {
  std::string text = "<library_images><image id=\"img\"><init_from>" + image +
                     "</init_from></image></library_images><library_effects>" + effects +
                     "</library_effects><library_materials>";
  for (const std::string& id : ids)
    text += "<material id=\"" + id + "-mat\"><instance_effect url=\"#" + id + "\"/></material>";
  return text + "</library_materials>";
}

class DaeMaterialTest : public DaeTest {
 protected:
  // The name is relative to assets/, so "models/textures/wood.jpg" lands in the folder made just
  // before. The image is a 4 by 4 block of one colour.
  void WriteImage(const std::string& name) {
    mFolder.MakeFolder("assets/models/textures");
    const std::vector<std::uint32_t> pixels(4 * 4, 0xffff0000u);
    ASSERT_TRUE(WriteJpegImage(TString(("::" + mFolder.Path("assets/" + name)).c_str()), pixels.data(), 16, 4, 4, 0.9f));
  }
};

// In "both", lambert comes after phong and its red diffuse is the one kept, with shading 2. A
// three-component ambient comes back with alpha 0. The constant technique gives shading 1, keeps
// its emission and leaves diffuse all zero. Blinn's shininess of 20 becomes the power.
TEST_F(DaeMaterialTest, ShadingColoursAndTheOrderOfTechniques) {
  Read(Doc(Materials(
      "wood.jpg",
      Effect("both",
             "<phong><diffuse><color>0 0 1 1</color></diffuse></phong>"
             "<lambert><diffuse><color>1 0 0 1</color></diffuse><ambient><color>0.5 0.5 0.5</color></ambient>"
             "</lambert>") +
          Effect("flat", "<constant><emission><color>1 1 1 1</color></emission></constant>") +
          Effect("shiny", "<blinn><shininess><float>20</float></shininess></blinn>"),
      {"both", "flat", "shiny"})));
  auto both = DaeFindEffect(mContext, "both-mat");
  ASSERT_TRUE(both);
  EXPECT_EQ(both->GetShading(), 2);
  EXPECT_EQ(both->GetMaterial().diffuse, TColor(1, 0, 0, 1));
  EXPECT_EQ(both->GetMaterial().ambient, TColor(0.5f, 0.5f, 0.5f, 0));
  EXPECT_EQ(both->GetTexture(), nullptr);
  auto flat = DaeFindEffect(mContext, "flat-mat");
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->GetShading(), 1);
  EXPECT_EQ(flat->GetMaterial().diffuse, TColor(0, 0, 0, 0));  // no diffuse
  EXPECT_EQ(flat->GetMaterial().emissive, TColor(1, 1, 1, 1));
  auto shiny = DaeFindEffect(mContext, "shiny-mat");
  ASSERT_TRUE(shiny);
  EXPECT_EQ(shiny->GetMaterial().power, 20.0f);
  for (const auto& effect : {both, flat, shiny}) EXPECT_EQ(effect->GetCullMode(), 1);
  EXPECT_EQ(DaeFindEffect(mContext, "unknown"), nullptr);
}

// An absolute Windows path, a relative path into another folder and a bare name all resolve to
// models/textures/ plus the file's own name. A textured diffuse reads as white.
TEST_F(DaeMaterialTest, TexturesComeFromTheTextureFolderWithTheSamplersModes) {
  const std::string textured = "<lambert><diffuse><texture texture=\"smp\" texcoord=\"UV\"/></diffuse></lambert>";
  const struct {
    const char* initFrom;
    const char* file;
  } cases[] = {
      {"C:\\art\\wood.jpg", "models/textures/wood.jpg"},
      {"../textures/Grain.jpg", "models/textures/Grain.jpg"},
      {"knot.jpg", "models/textures/knot.jpg"},
  };
  // Each case writes its own image and reads a fresh document. Sampler "e" maps CLAMP to U 0 and
  // NEAREST to filter 0, and its missing wrap_t gives V 1. Sampler "f" has no filter and gets 1,
  // with MIRROR giving U 2 and BORDER giving V 0.
  for (const auto& c : cases) {
    WriteImage(c.file);
    Read(Doc(Materials(c.initFrom,
                       Effect("e", textured, "<wrap_s>CLAMP</wrap_s><magfilter>NEAREST</magfilter>") +
                           Effect("f", textured, "<wrap_s>MIRROR</wrap_s><wrap_t>BORDER</wrap_t>"),
                       {"e", "f"})));
    auto effect = DaeFindEffect(mContext, "e-mat");
    ASSERT_TRUE(effect) << c.initFrom;
    ASSERT_TRUE(effect->GetTexture()) << c.initFrom;
    EXPECT_EQ(effect->GetTexture()->GetFileName().Compare(TString(c.file), true), 0)
        << c.initFrom << " gave " << effect->GetTexture()->GetFileName().Data();
    EXPECT_EQ(effect->GetMaterial().diffuse, TColor(1, 1, 1, 1));
    EXPECT_EQ(effect->GetFilter(), 0);
    EXPECT_EQ(effect->GetAddressU(), 0);
    EXPECT_EQ(effect->GetAddressV(), 1);
    auto other = DaeFindEffect(mContext, "f-mat");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->GetFilter(), 1);
    EXPECT_EQ(other->GetAddressU(), 2);
    EXPECT_EQ(other->GetAddressV(), 0);
  }
}

// The image file is missing when the model is read, so the effect gets a texture that only carries
// the expected file name. Its load can only succeed once the file has been written and the gate
// lets the queue move on.
TEST_F(DaeMaterialTest, AMissingImageIsANamedPlaceholderWhoseLoadFindsTheFileThatAppearsLater) {
  // The loader is held by an asset of its own while the model is read, so
  // the placeholder's request waits in the queue behind it.
  // The gate opens when the test ends, whatever happens.
  auto entered = std::make_shared<std::atomic<bool>>(false);
  auto open = std::make_shared<std::atomic<bool>>(false);
  struct TOpenAtEnd {
    std::shared_ptr<std::atomic<bool>> open;
    ~TOpenAtEnd() { *open = true; }
  } openAtEnd{open};
  auto gate = std::make_shared<TTestAsset>("gate");
  gate->mOnProcess = [entered, open] {
    *entered = true;
    WaitUntil([open] { return open->load(); });
    return true;
  };
  gate->RequestLoad(false);
  // Reading starts only once the gate is inside its process, so the loader is already busy when
  // the texture requests its load.
  ASSERT_TRUE(WaitUntil([entered] { return entered->load(); }));

  const std::string textured = "<lambert><diffuse><texture texture=\"smp\" texcoord=\"UV\"/></diffuse></lambert>";
  Read(Doc(Materials("late.jpg", Effect("e", textured), {"e"})));
  auto effect = DaeFindEffect(mContext, "e-mat");
  ASSERT_TRUE(effect);
  const std::shared_ptr<TTexture> texture = effect->GetTexture();
  ASSERT_TRUE(texture);
  EXPECT_STREQ(texture->GetFileName().Data(), "models/textures/late.jpg");
  EXPECT_EQ(texture->GetLoadState(), TAsset::kNotLoaded) << "its load is requested, not done";

  mFolder.MakeFolder("assets/models/textures");
  const std::vector<std::uint32_t> pixels(8 * 2, 0xff00ff00u);
  ASSERT_TRUE(WriteJpegImage(TString(("::" + mFolder.Path("assets/models/textures/late.jpg")).c_str()), pixels.data(),
                             32, 8, 2, 0.9f));
  *open = true;
  // The wait ends on any state other than kNotLoaded, so the next line tells a finished load from
  // a failed one. The 8 by 2 size proves the file written after the read was the one loaded.
  ASSERT_TRUE(WaitUntil([&] { return texture->GetLoadState() != TAsset::kNotLoaded; }));
  EXPECT_EQ(texture->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(texture->GetWidth(), 8);
  EXPECT_EQ(texture->GetHeight(), 2);
}

}  // namespace
}  // namespace VK50
