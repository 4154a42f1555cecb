#include "core/model3d/TDaeFile.h"

#include <tinyxml.h>

#include <cstring>
#include <vector>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"
#include "core/foundation/XmlDocument.h"
#include "core/model3d/TCamera.h"
#include "core/model3d/TMesh.h"
#include "core/model3d/TModel.h"
#include "core/model3d/collada/DaeReadContext.h"
#include "core/sprite/TAnimation.h"

namespace VK50 {

bool TDaeFile::Load() {
  if (GetLoadState() != kNotLoaded) return GetLoadState() == kLoaded;
  if (!mFileName.HasText()) return false;
  TFile file;
  if (!file.Open(StripOptions(mFileName), 0)) return false;
  const int length = file.GetLength();
  if (length < 0 || static_cast<std::size_t>(length) > kMaxDaeDocumentBytes) {
    Log(FormatString("ERROR: Collada File %s is larger than %u bytes", mFileName,
                     static_cast<unsigned>(kMaxDaeDocumentBytes)));
    return false;
  }
  std::vector<char> bytes(static_cast<std::size_t>(length));
  const unsigned got = length > 0 ? file.Read(bytes.data(), static_cast<unsigned>(length)) : 0;
  file.Close();
  // An empty vector has no data pointer; the parser wants one.
  return LoadFromBytes(got > 0 ? bytes.data() : "", got);
}

bool TDaeFile::LoadFromBytes(const char* data, std::size_t size) {
  // No required root: the reader logs its own line for a wrong one.
  std::unique_ptr<TiXmlDocument> document =
      ParseXmlDocument(data, size, mFileName, nullptr, nullptr, kMaxDaeDocumentBytes);
  const TiXmlElement* root = document ? document->RootElement() : nullptr;
  if (root == nullptr) {
    Log(FormatString("ERROR: Collada File %s has no root element.", mFileName));
    return false;
  }
  if (std::strcmp(root->Value(), "COLLADA") != 0) {
    Log(FormatString("ERROR: Collada File %s missing 'COLLADA' element.", mFileName));
    return false;
  }
  TDaeReadContext context;
  context.fileName = mFileName;
  ReadDocument(context, GetBaseName(), root, TString());
  mCameras.Append(context.cameras);
  mMeshes.Append(context.meshes);
  mModels.Append(context.models);
  mAnimations.Append(context.animations);
  RegisterEntries();
  SetLoadState(context.success ? kLoaded : kFailed);
  return context.success;
}

void TDaeFile::ReadDocument(TDaeReadContext& context, const TString& baseName, const TiXmlElement* root,
                            const TString& textureFolder) {
  context.Clear();
  context.success = true;
  context.baseName = baseName;
  context.root = root;
  context.unitScale = 1.0f;

  std::string folder(textureFolder.Data(), static_cast<std::size_t>(textureFolder.ByteLength()));
  if (folder.empty()) {
    const std::string base(baseName.Data(), static_cast<std::size_t>(baseName.ByteLength()));
    const std::size_t slash = base.rfind('/');
    folder = (slash == std::string::npos ? std::string() : base.substr(0, slash + 1)) + "textures";
  }
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  context.textureFolder = folder;

  const TiXmlElement* unit = DaeChild(DaeChild(root, "asset"), "unit");
  if (const char* meter = unit != nullptr ? unit->Attribute("meter") : nullptr) {
    // One number: a unit written in another locale ("0,01") or followed by
    // anything is damage, and the document is read unscaled.
    float scale = 0;
    std::string bad;
    if (!DaeFloatAttribute(unit, "meter", scale, bad)) {
      DaeLogError(context, "unit meter " + DaeQuote(bad) + " is not a number; the document is read unscaled");
      context.success = false;
    } else if (scale > 0) {
      context.unitScale = scale;
    } else {
      // A scale of 0 would fold every position onto the origin; such a
      // unit is not a unit.
      DaeLogWarning(context, "unit meter " + DaeQuote(meter) + " is not above 0; the document is read unscaled");
    }
  }

  context.success = DaeReadGeometries(context) && context.success;
  context.success = DaeReadScenes(context) && context.success;
  context.success = DaeReadAnimationLibraries(context) && context.success;
  // A document of cameras and lights alone would load as an empty
  // container without a word.
  if (context.meshes.IsEmpty() && context.models.IsEmpty() && context.animations.IsEmpty())
    DaeLogWarning(context, "the document holds no geometry the reader builds; it loads empty");
}

}  // namespace VK50
