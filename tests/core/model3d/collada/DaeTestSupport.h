// Shared pieces of the COLLADA reader tests: a fixture with a headless
// renderer, an asset manager and a throw-away game folder, and small
// builders for hand-written documents.
#pragma once

#include <tinyxml.h>

#include <memory>
#include <string>
#include <vector>

#include "../ModelFixtures.h"
#include "tests/common/RenderTestSupport.h"
#include "tests/common/TempGameFolder.h"
#include "core/foundation/TQvLinkList.h"
#include "core/model3d/TContainerFile.h"
#include "core/model3d/TSkinMesh.h"
#include "core/model3d/collada/DaeReadContext.h"

namespace VK50::dae_test {

class DaeTest : public testing::RenderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The container of the bytes written at assets/<name>, loaded.
  std::shared_ptr<TContainerFileImpl> Load(const std::string& name, const std::string& bytes);
  // Runs the sub-readers over the document as a load of models/test.dae
  // would, keeping the working state for inspection.
  void Read(const std::string& bytes);

  TempGameFolder mFolder;
  TiXmlDocument mDocument;
  TDaeReadContext mContext;
};

// A whole document around the body; unit, when given, is the meter value.
std::string Doc(const std::string& body, const char* unit = nullptr);
// A float source of the values with one param per name ("" for unnamed).
std::string FloatSource(const std::string& id, const std::string& values, const std::vector<std::string>& params);
// A geometry "id" whose mesh has the sources and the POSITION input named
// "pos", and the primitive elements.
std::string Geometry(const std::string& id, const std::string& sources, const std::string& primitives);
std::string Fixture(const std::string& name);
// The fixture with one text replaced (none when from is empty); the
// replaced text must be there once.
std::string EditedFixture(const std::string& name, const std::string& from, const std::string& to);
// The log lines that name the file.
std::vector<std::string> LinesAbout(const std::vector<std::string>& lines, const std::string& fileName);
// Lines written "ERROR: message" or "WARNING: message" as the reader logs
// them for the file: "ERROR: Collada File <file>: message".
std::vector<std::string> InFile(const std::vector<std::string>& lines, const std::string& fileName);

using model_test::Entries;

// The influences of each vertex of a skin mesh: {bone, weight} pairs.
std::vector<std::vector<std::pair<unsigned, float>>> Influences(const TSkinMesh& skin);
std::vector<TMat4> InverseBinds(const TSkinMesh& skin);

}  // namespace VK50::dae_test
