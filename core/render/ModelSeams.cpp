/*
 * Resolves a plain model to itself and cuts the entry name out of the angle brackets of an asset
 * name.
 */
#include "core/render/ModelSeams.h"

namespace VK50 {

std::shared_ptr<TModel> TModel::ResolveModel() { return AssetCast<TModel>(this); }

TString ExtractBracketName(const TString& name) {
  const int open = name.FindChar('<', TString::kBackward);
  if (open < 0) return TString();
  const int close = name.FindChar('>', TString::kBackward);
  // "a<b>c" gives "b"; in "a>b<c" the ">" lies before the "<", so the result is "c".
  return close > open ? name.Substring(open + 1, close - open - 1) : name.Substring(open + 1);
}

}  // namespace VK50
