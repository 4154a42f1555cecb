/*
 * Holds the helpers the Collada tests share. The fixture setup and teardown register and then
 * clear the container kinds. Load goes through container files on disk, while Read parses XML
 * straight into mContext. There are builders for COLLADA fragments, fixture file access, filters
 * and rewrites for log lines, and Influences and InverseBinds, which read skin data back through
 * its protobuf form.
 */
#include "DaeTestSupport.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "core/model3d/TDaeFile.h"
#include "core/render/AssetKinds.h"
#include "core/schema/ProtoConvert.h"
#include "core/schema/skin.pb.h"

namespace VK50::dae_test {

void DaeTest::SetUp() {
  Start();
  RegisterContainerKinds();
}

// The p3d and dae kinds are cleared before the base teardown, so no later test sees them.
void DaeTest::TearDown() {
  SetAssetKind("p3d", nullptr);
  SetAssetKind("dae", nullptr);
  RenderTest::TearDown();
}

// The bytes go under assets/, while the container is created from the name relative to assets/. A
// failed cast yields null and a failed expectation, not an abort.
std::shared_ptr<TContainerFileImpl> DaeTest::Load(const std::string& name, const std::string& bytes) {
  mFolder.Write("assets/" + name, bytes);
  auto container = std::dynamic_pointer_cast<TContainerFileImpl>(CreateContainerFile(name.c_str(), true));
  EXPECT_TRUE(container) << name;
  return container;
}

// The document is cleared first, so a test may call Read many times in a loop. Setting fileName is
// what makes log lines read "Collada File models/test.dae". The "models/test" argument becomes the
// model and skeleton name.
void DaeTest::Read(const std::string& bytes) {
  mDocument.Clear();
  mDocument.Parse(bytes.c_str());
  ASSERT_FALSE(mDocument.Error()) << mDocument.ErrorDesc();
  mContext.fileName = "models/test.dae";
  TDaeFile::ReadDocument(mContext, "models/test", mDocument.RootElement(), "");
}

// With a null unit there is no asset element. Otherwise the unit text is written verbatim as the
// meter attribute, for example "0.5".
std::string Doc(const std::string& body, const char* unit) {
  std::string asset;
  if (unit != nullptr) asset = std::string("<asset><unit meter=\"") + unit + "\"/></asset>";
  return "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\">" + asset + body + "</COLLADA>";
}

// Values are counted as runs of non-space characters, and only spaces separate them. For example,
// "0 0 0 1 0 0 0 1 0" with X, Y and Z gives a count of 9, a stride of 3 and an accessor count of 9
// / 3 = 3. No params means a stride of 1, and an empty param name writes a param without a name.
std::string FloatSource(const std::string& id, const std::string& values, const std::vector<std::string>& params) {
  int count = 0;
  for (std::size_t i = 0; i < values.size();) {
    while (i < values.size() && values[i] == ' ') ++i;
    if (i == values.size()) break;
    ++count;
    while (i < values.size() && values[i] != ' ') ++i;
  }
  const int stride = params.empty() ? 1 : static_cast<int>(params.size());
  std::string text = "<source id=\"" + id + "\"><float_array id=\"" + id + "-array\" count=\"" +
                     std::to_string(count) + "\">" + values + "</float_array><technique_common><accessor source=\"#" +
                     id + "-array\" count=\"" + std::to_string(count / stride) + "\" stride=\"" +
                     std::to_string(stride) + "\">";
  for (const std::string& name : params)
    text += name.empty() ? "<param type=\"float\"/>" : "<param name=\"" + name + "\" type=\"float\"/>";
  return text + "</accessor></technique_common></source>";
}

// The vertices element is always "<id>-v", with one POSITION input reading "#pos", so sources must
// include an id "pos".
std::string Geometry(const std::string& id, const std::string& sources, const std::string& primitives) {
  return "<geometry id=\"" + id + "\"><mesh>" + sources +
         "<vertices id=\"" + id + "-v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>" + primitives +
         "</mesh></geometry>";
}

std::string Fixture(const std::string& name) {
  // A file that cannot be opened yields an empty string.
  std::ifstream in(std::string(HM_COLLADA_FIXTURES) + "/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An empty `from` returns the fixture unchanged. Otherwise `from` must occur exactly once, and the
// second find starting at at + 1 reports any repeat.
std::string EditedFixture(const std::string& name, const std::string& from, const std::string& to) {
  std::string text = Fixture(name);
  if (from.empty()) return text;
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The file name goes in after the first colon, so "ERROR: x" becomes "ERROR: Collada File f: x".
std::vector<std::string> InFile(const std::vector<std::string>& lines, const std::string& fileName) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    const std::size_t colon = line.find(':');
    out.push_back(line.substr(0, colon) + ": Collada File " + fileName + ":" + line.substr(colon + 1));
  }
  return out;
}

std::vector<std::string> LinesAbout(const std::vector<std::string>& lines, const std::string& fileName) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (line.find(fileName) != std::string::npos) out.push_back(line);
  return out;
}

// There is one inner vector per vertex_skin_data entry, pairing bone_indices(i) with weights(i) in
// the order stored.
std::vector<std::vector<std::pair<unsigned, float>>> Influences(const TSkinMesh& skin) {
  VkProtoBuf::Skin message;
  skin.ToSkinProto(message);
  std::vector<std::vector<std::pair<unsigned, float>>> out;
  for (const auto& vertex : message.vertex_skin_data()) {
    out.emplace_back();
    for (int i = 0; i < vertex.weights_size(); ++i) out.back().emplace_back(vertex.bone_indices(i), vertex.weights(i));
  }
  return out;
}

// The matrices come back in bone_matrices order, converted by ProtoToMat4.
std::vector<TMat4> InverseBinds(const TSkinMesh& skin) {
  VkProtoBuf::Skin message;
  skin.ToSkinProto(message);
  std::vector<TMat4> out;
  for (const auto& matrix : message.bone_matrices()) out.push_back(ProtoToMat4(matrix));
  return out;
}

}  // namespace VK50::dae_test
