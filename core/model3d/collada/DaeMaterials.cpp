// COLLADA images, effects and materials: each profile_COMMON effect becomes
// a T3dEffect with its colours and optional texture; each material names its
// effect; each image is a texture requested from the model's texture folder.
// Read once per document, on the first material lookup.
#include <tinyxml.h>

#include <cstdio>

#include "core/model3d/collada/DaeReadContext.h"
#include "core/render/TEffect.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureData.h"

namespace VK50 {

namespace {

int DaeWrapMode(const std::string& text) {
  if (text == "MIRROR") return 2;
  if (text == "CLAMP" || text == "BORDER" || text == "NONE") return 0;
  return 1;
}

int DaeFilterMode(const std::string& text) {
  if (text == "NONE" || text == "NEAREST" || text == "NEAREST_MIPMAP_NEAREST") return 0;
  return 1;
}

// Requests the texture without waiting: the load runs on the loader thread,
// where a waited request would be dropped. Until it lands the effect holds
// the texture as it is. A texture whose image is missing now becomes a 4 x 4
// placeholder that carries the full name and has its load requested all the
// same, so an image that appears before the loader reaches it is read.
std::shared_ptr<TTexture> RequestTexture(const std::string& fullName) {
  const TString name(fullName.data(), static_cast<int>(fullName.size()));
  std::shared_ptr<TTexture> texture = TTexture::GetTexture(name);
  if (!texture) {
    std::shared_ptr<TSurfaceTexture> placeholder = TSurfaceTexture::CreateEmpty(4, 4, false, 0, false);
    if (!placeholder) return nullptr;
    placeholder->GetData()->SetFileName(name);
    placeholder->RequestLoad(false);
    return placeholder;
  }
  if (texture->GetLoadState() != TAsset::kLoaded) texture->RequestLoad(false);
  return texture;
}

void ReadImage(TDaeReadContext& context, const TiXmlElement* image) {
  const std::string id = DaeAttribute(image, "id");
  const TiXmlElement* initFrom = DaeChild(image, "init_from");
  if (initFrom == nullptr) return;
  std::string path = DaeText(initFrom);
  for (char& c : path)
    if (c == '\\') c = '/';
  // Only the file name counts: images live in the model's texture folder,
  // whatever folder the document names.
  const std::size_t slash = path.rfind('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  if (file.empty() || file == "." || file == "..") {
    context.textures[id] = nullptr;
    return;
  }
  context.textures[id] = RequestTexture(context.textureFolder + "/" + file);
}

void ReadImages(TDaeReadContext& context, const TiXmlElement* parent) {
  for (const TiXmlElement* image = parent->FirstChildElement("image"); image != nullptr;
       image = image->NextSiblingElement("image"))
    ReadImage(context, image);
}

std::shared_ptr<TTexture> TextureOf(TDaeReadContext& context, const std::string& id) {
  const auto found = context.textures.find(id);
  return found != context.textures.end() ? found->second : nullptr;
}

// The colour of a shading parameter: 0 when it has no color element; else
// the element holds red, green, blue and alpha, or the first three with
// alpha 0. False (why as DaeParseNumbers tells it) otherwise.
bool ReadColor(const TiXmlElement* element, TColor& colour, std::string& why) {
  float values[4] = {0, 0, 0, 0};
  const TiXmlElement* text = DaeChild(element, "color");
  if (text != nullptr && !DaeParseNumbers(DaeText(text), values, 3, 4, why)) return false;
  colour = TColor(values[0], values[1], values[2], values[3]);
  return true;
}

// 0 when the parameter has no float element; else its one number.
bool ReadFloatParam(const TiXmlElement* element, float& value, std::string& why) {
  value = 0;
  const TiXmlElement* text = DaeChild(element, "float");
  return text == nullptr || DaeParseNumbers(DaeText(text), &value, 1, why);
}

// False (why names the parameter and what its text holds) when a colour or
// float is damaged.
bool ReadShading(TDaeReadContext& context, const TiXmlElement* shading, T3dEffect& effect, std::string& why) {
  TMaterial material;
  const std::pair<const char*, TColor*> colours[] = {
      {"emission", &material.emissive}, {"ambient", &material.ambient}, {"specular", &material.specular}};
  for (const auto& [name, colour] : colours) {
    if (!ReadColor(DaeChild(shading, name), *colour, why)) {
      why = std::string(name) + " color " + why;
      return false;
    }
  }
  if (!ReadFloatParam(DaeChild(shading, "shininess"), material.power, why)) {
    why = "shininess float " + why;
    return false;
  }
  const TiXmlElement* diffuse = DaeChild(shading, "diffuse");
  if (const TiXmlElement* texture = DaeChild(diffuse, "texture")) {
    material.diffuse = TColor(1, 1, 1, 1);
    const TDaeSampler& sampler = context.samplers[DaeAttribute(texture, "texture")];
    effect.SetTexture(sampler.texture);
    effect.SetFilter(sampler.filter);
    effect.SetAddressModes(sampler.wrapS, sampler.wrapT);
  } else if (!ReadColor(diffuse, material.diffuse, why)) {
    why = "diffuse color " + why;
    return false;
  }
  if (effect.GetMaterial() != material) effect.GetMaterial() = material;
  return true;
}

void ReadEffect(TDaeReadContext& context, const TiXmlElement* element) {
  ReadImages(context, element);
  const TiXmlElement* profile = DaeChild(element, "profile_COMMON");
  if (profile == nullptr) return;
  ReadImages(context, profile);
  for (const TiXmlElement* param = profile->FirstChildElement("newparam"); param != nullptr;
       param = param->NextSiblingElement("newparam")) {
    if (const TiXmlElement* surface = DaeChild(param, "surface"))
      context.textures[DaeAttribute(param, "sid")] = TextureOf(context, DaeText(DaeChild(surface, "init_from")));
  }
  for (const TiXmlElement* param = profile->FirstChildElement("newparam"); param != nullptr;
       param = param->NextSiblingElement("newparam")) {
    const TiXmlElement* sampler = DaeChild(param, "sampler2D");
    if (sampler == nullptr) continue;
    TDaeSampler& record = context.samplers[DaeAttribute(param, "sid")];
    record.texture = TextureOf(context, DaeText(DaeChild(sampler, "source")));
    record.filter = DaeFilterMode(DaeText(DaeChild(sampler, "magfilter")));
    record.wrapS = DaeWrapMode(DaeText(DaeChild(sampler, "wrap_s")));
    record.wrapT = DaeWrapMode(DaeText(DaeChild(sampler, "wrap_t")));
  }
  const TiXmlElement* technique = DaeChild(profile, "technique");
  const TiXmlElement* shading = nullptr;
  int mode = 2;
  for (const char* name : {"lambert", "constant", "phong", "blinn"}) {
    if ((shading = DaeChild(technique, name)) != nullptr) {
      if (std::string(name) == "constant") mode = 1;
      break;
    }
  }
  if (shading == nullptr) return;
  std::shared_ptr<T3dEffect> effect = T3dEffect::Create();
  effect->SetShading(mode);
  std::string why;
  const std::string id = DaeAttribute(element, "id");
  if (!ReadShading(context, shading, *effect, why)) {
    // A damaged effect is not made: its meshes draw without it.
    DaeLogError(context, "effect '" + id + "': " + why + "; the effect is not read");
    context.success = false;
    return;
  }
  // Exporters disagree on winding, so every face is drawn.
  effect->SetCullMode(1);
  context.effects[id] = effect;
}

template <typename Read>
void ForEachInLibraries(const TiXmlElement* root, const char* library, const char* item, Read read) {
  for (const TiXmlElement* lib = root->FirstChildElement(library); lib != nullptr;
       lib = lib->NextSiblingElement(library)) {
    for (const TiXmlElement* element = lib->FirstChildElement(item); element != nullptr;
         element = element->NextSiblingElement(item))
      read(element);
  }
}

}  // namespace

std::shared_ptr<T3dEffect> DaeFindEffect(TDaeReadContext& context, const std::string& materialId) {
  if (!context.materialsRead) {
    context.materialsRead = true;
    ForEachInLibraries(context.root, "library_images", "image",
                       [&](const TiXmlElement* image) { ReadImage(context, image); });
    ForEachInLibraries(context.root, "library_effects", "effect",
                       [&](const TiXmlElement* effect) { ReadEffect(context, effect); });
    ForEachInLibraries(context.root, "library_materials", "material", [&](const TiXmlElement* material) {
      const TiXmlElement* instance = DaeChild(material, "instance_effect");
      if (instance == nullptr) return;
      const std::string url = DaeReference(instance, "url");
      const auto found = context.effects.find(url);
      context.effects[DaeAttribute(material, "id")] = found != context.effects.end() ? found->second : nullptr;
    });
  }
  const auto found = context.effects.find(materialId);
  return found != context.effects.end() ? found->second : nullptr;
}

}  // namespace VK50
