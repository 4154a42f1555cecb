// The COLLADA reader's working state and its sub-readers. One TDaeReadContext
// lives on the loading thread's stack for one TDaeFile load; the sub-readers
// fill it in a fixed order (geometries, scenes with their controllers,
// skeletons, images, effects and materials, then animations) and TDaeFile
// hands what they built to its container.
//
// The reader understands a fixed subset of COLLADA 1.4; anything else is
// passed over without a message. Node matrices act only through a skeleton;
// up_axis is not read, and translate, rotate and scale only checked;
// animation keys are taken as evenly spaced over the animation's length.
//
// Rules:
// - Every number and name is read by one bounded tokenizer (DaeTokens):
//   values split on any XML white space and never read past the text.
//   Counts taken from the file only bound what is read; they never size an
//   allocation beyond what the text holds.
// - A number is written the one way exporters write it in the C locale: an
//   optional sign, digits with an optional point, an optional exponent
//   (DaeParseFloat; integers: sign and digits, DaeParseInt). Anything else
//   where the document must hold a number (a decimal comma, trailing text,
//   "nan", "inf", a value beyond the type's range) is damage: the element
//   that holds it is not read (a bone whose matrix is damaged rests at the
//   identity), one log line names it and the text, and the load fails. A
//   value the document may leave out still reads as its default when it is
//   absent.
// - Every count, stride, offset and index taken from the document is checked
//   against what it points at before it is used, and what fails is refused
//   with one line naming the element and the value: an array holds exactly
//   the values its count says; an accessor's elements (stride at least its
//   params' values, offset from 0) lie within its array; a primitive's input
//   offsets lie in 0..255, its count is above 0 and its `p` holds every
//   value the count asks for; an index names an element of its source (a
//   skin's joint index may be -1, the bind shape); a matrix holds 16
//   numbers, a translate and a scale 3, a rotate 4, a matrix source 16
//   components, a position, normal or colour source 3, a texture
//   coordinate, weight or time source 1, a material colour 4 (or 3, alpha
//   then 0) and a float parameter 1; a channel has one matrix per time; an
//   input's set lies in 0..255. Otherwise the source, the primitive, the
//   skin, the node's transform, the effect or the channel is refused.
//   Nothing is built on zeros in the place of what was refused: a mesh
//   whose positions or indices cannot be read is not built; one whose
//   normals, colours or texture coordinates cannot be read is built without
//   them, with a line. A refusal fails the load; the rest still loads.
// - A load that built less than the document holds says so in the log: a
//   geometry's skipped primitive elements (polylist, polygons), a skin
//   controller that could not be built and a document that built nothing
//   each give one line. A skin over a geometry that built no mesh is skipped
//   with its line, which says why the geometry built nothing (its positions
//   or its primitives refused, its primitive kinds not read, or none): the
//   rest loads.
// - The walks recurse once per XML level, so the parser's nesting cap bounds
//   their depth.
// - Every id table is global to the document: an id read once is reused by
//   every later reference.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/TMat.h"
#include "core/foundation/TQvLinkList.h"
#include "core/foundation/TString.h"

class TiXmlElement;

namespace VK50 {

class TAnimation;
class TCamera;
class TMesh;
class TModel;
class TSkeleton;
class TTexture;
class T3dEffect;

// One drawable piece of a model: a mesh with its material (first the
// primitive's material symbol, then the bound material id), the skeleton
// root of its controller (empty for plain geometry) and the scene node that
// instantiates it.
struct TDaeInstance {
  std::shared_ptr<TMesh> mesh;
  std::string material;
  std::string skeletonRoot;
  std::string nodeName;
};

struct TDaeSampler {
  std::shared_ptr<TTexture> texture;
  int filter = 0;
  int wrapS = 0;
  int wrapT = 0;
};

// A view of one array of a source: component k of element i is
// array[stride * i + offset + positions[k]]; a component without a position
// reads 0. A source is kept only when its count elements lie within its
// array (DaeReadSource).
struct TDaeAccessor {
  std::shared_ptr<const std::vector<float>> floats;
  std::shared_ptr<const std::vector<int>> ints;
  std::shared_ptr<const std::vector<std::string>> names;
  int count = 0;
  int offset = 0;
  int stride = 1;
  std::vector<int> positions;

  float Float(int element, int component) const;
  int Int(int element, int component) const;
  std::string Name(int element, int component) const;
  int ComponentCount() const { return static_cast<int>(positions.size()); }

 private:
  // The array index of a component, or -1 outside the array.
  std::int64_t IndexOf(int element, int component, std::size_t size) const;
};

struct TDaeReadContext {
  TQvLinkList<std::shared_ptr<TCamera>> cameras;
  TQvLinkList<std::shared_ptr<TMesh>> meshes;
  TQvLinkList<std::shared_ptr<TAnimation>> animations;
  TQvLinkList<std::shared_ptr<TModel>> models;
  bool success = true;

  std::map<std::string, std::shared_ptr<std::vector<float>>> floatArrays;
  std::map<std::string, std::shared_ptr<std::vector<int>>> intArrays;
  std::map<std::string, std::shared_ptr<std::vector<std::string>>> nameArrays;
  std::map<std::string, TDaeAccessor> floatAccessors;
  std::map<std::string, TDaeAccessor> intAccessors;
  std::map<std::string, TDaeAccessor> nameAccessors;

  TString baseName;
  TString fileName;
  std::string textureFolder;
  float unitScale = 1.0f;
  const TiXmlElement* root = nullptr;

  std::map<std::string, std::shared_ptr<TTexture>> textures;
  std::map<std::string, std::shared_ptr<T3dEffect>> effects;
  std::map<std::string, TDaeSampler> samplers;
  std::map<std::string, std::shared_ptr<TSkeleton>> skeletons;
  // Per mesh: position index -> the vertices made from it, in creation order.
  std::map<const TMesh*, std::map<int, std::vector<std::uint16_t>>> vertexOrigins;
  std::map<std::string, std::vector<TDaeInstance>> geometryInstances;
  std::map<std::string, std::vector<TDaeInstance>> controllerInstances;
  std::map<std::string, std::vector<TDaeInstance>> sceneInstances;
  bool materialsRead = false;
  // Every geometry id read, with what it left out ("1 polylist not read",
  // "POSITION source 'p' not read", "1 triangles refused"; empty when it
  // left out nothing), for the skin reader's log line.
  std::map<std::string, std::string> geometriesRead;
  // Arrays whose text is damaged ("float_array#id"): not read, and a later
  // source naming them fails without a second log line.
  std::set<std::string> damagedArrays;
  // Sources refused with a log line (a damaged array, a damaged accessor):
  // a reader that finds no accessor for one adds no line of its own.
  std::set<std::string> refusedSources;

  // Empties every list and table for a new document.
  void Clear() {
    cameras.Clear();
    meshes.Clear();
    animations.Clear();
    models.Clear();
    floatArrays.clear();
    intArrays.clear();
    nameArrays.clear();
    floatAccessors.clear();
    intAccessors.clear();
    nameAccessors.clear();
    textures.clear();
    effects.clear();
    samplers.clear();
    skeletons.clear();
    vertexOrigins.clear();
    geometryInstances.clear();
    controllerInstances.clear();
    sceneInstances.clear();
    materialsRead = false;
    geometriesRead.clear();
    damagedArrays.clear();
    refusedSources.clear();
  }
};

// Values of a text split on XML white space (space, tab, CR, LF).
class DaeTokens {
 public:
  explicit DaeTokens(const char* text);
  // False at the end of the text.
  bool Next(std::string_view& token);

 private:
  const char* mAt;
};

// XML access: the text of an element's first child ("" when none), an
// attribute as text ("" when absent), the first child element of a name.
const char* DaeText(const TiXmlElement* element);
std::string DaeAttribute(const TiXmlElement* element, const char* name);
// A "#id" reference's id: the text with its first character dropped.
std::string DaeReference(const TiXmlElement* element, const char* name);
const TiXmlElement* DaeChild(const TiXmlElement* element, const char* name);
// An integer attribute: 0 when absent; false (bad = the attribute's text)
// when present and not one integer.
bool DaeIntAttribute(const TiXmlElement* element, const char* name, int& value, std::string& bad);
// A float attribute, read the same way.
bool DaeFloatAttribute(const TiXmlElement* element, const char* name, float& value, std::string& bad);

// One number token as documents write it (see Rules); none for anything
// else. A value too small for a float reads 0; one too large is damage.
std::optional<float> DaeParseFloat(std::string_view token);
std::optional<int> DaeParseInt(std::string_view token);
// All integers of a text; false (bad = the first value that is not an
// integer) when one is not.
bool DaeParseIntList(const char* text, std::vector<int>& values, std::string& bad);
// Exactly count numbers of a text; false otherwise, why telling the log what
// the text holds instead ("holds 'x', which is not a number", "holds 15
// values where it needs 16").
bool DaeParseNumbers(const char* text, float* values, int count, std::string& why);
// Between fewest and most numbers (most at most fewest + 1), read the same
// way.
bool DaeParseNumbers(const char* text, float* values, int fewest, int most, std::string& why);
// A damaged text as a log line shows it: quoted, cut to a few dozen bytes,
// control bytes shown as '?'.
std::string DaeQuote(std::string_view text);
// "ERROR: Collada File <file>: <message>" and "WARNING: ..." in the log.
void DaeLogError(const TDaeReadContext& context, const std::string& message);
void DaeLogWarning(const TDaeReadContext& context, const std::string& message);

int DaeComponentCount(const std::string& type);
// Empty when the accessor has at least fewest components (named params'
// values) or no elements; else, for the log, "has 2 components where a <what> needs 3". A
// source read with fewer would pad the values it lacks with 0.
std::string DaeTooFewComponents(const TDaeAccessor& accessor, int fewest, const char* what);
bool DaeReadSource(TDaeReadContext& context, const TiXmlElement* source);
const TDaeAccessor* DaeFindFloatSource(const TiXmlElement* element, const TDaeReadContext& context);
const TDaeAccessor* DaeFindNameSource(const TiXmlElement* element, const TDaeReadContext& context);
// 16 values in text order, the translation (elements 3, 7, 11) scaled.
// False (why as DaeParseNumbers tells it), the matrix untouched, unless the
// text holds exactly 16 numbers.
bool DaeParseMatrix(const char* text, float scale, TMat4& matrix, std::string& why);
// One matrix per element of the source, the translation scaled by factor.
// False (why = "has 12 components where a matrix needs 16") unless every
// element has 16 components.
bool DaeReadMatrixSource(const TDaeAccessor& accessor, float factor, std::vector<TMat4>& matrices, std::string& why);

bool DaeReadGeometries(TDaeReadContext& context);
bool DaeReadScenes(TDaeReadContext& context);
bool DaeReadAnimationLibraries(TDaeReadContext& context);
// Appends copies of the controller's skin records with the skeleton root;
// false for an unknown or failing controller.
bool DaeReadControllerInstances(TDaeReadContext& context, const std::string& controllerId,
                                const std::string& skeletonRoot, std::vector<TDaeInstance>& list);
bool DaeHasController(const TDaeReadContext& context, const std::string& controllerId);
// The effect of a material id; reads images, effects and materials on the
// first call.
std::shared_ptr<T3dEffect> DaeFindEffect(TDaeReadContext& context, const std::string& materialId);
// Appends copies of the geometry's records; false for an unknown geometry.
bool DaeCopyGeometryInstances(const TDaeReadContext& context, const std::string& geometryId,
                              std::vector<TDaeInstance>& list);
// The name under which a new mesh is registered: the name, with "_"
// appended while a live asset holds it.
TString DaeFreeRegistryName(const TString& name);

}  // namespace VK50
