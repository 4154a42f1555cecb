/*
 * Builds the settings-database names from the edition suffix; for example, the collector's edition
 * and scene "park" give "savedscenecepark".
 */
#include "game/base/SaveNames.h"

using VK50::TString;

TString GetEditionSuffix(bool collectorsEdition) { return collectorsEdition ? "ce" : "se"; }

TString MakeSaveCommonName(bool collectorsEdition) {
  return TString("savecommon_") + GetEditionSuffix(collectorsEdition);
}

TString MakeSavedSceneName(bool collectorsEdition, const TString& scene) {
  return TString("savedscene") + GetEditionSuffix(collectorsEdition) + scene;
}
