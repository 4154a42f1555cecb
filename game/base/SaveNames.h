// The names under which the player's progress is stored in the settings
// database, per edition: "se" for the standard edition, "ce" for the
// collector's edition.
#pragma once

#include "core/foundation/TString.h"

VK50::TString GetEditionSuffix(bool collectorsEdition);
// "savecommon_" and the edition suffix.
VK50::TString MakeSaveCommonName(bool collectorsEdition);
// "savedscene", the edition suffix and the scene's name.
VK50::TString MakeSavedSceneName(bool collectorsEdition, const VK50::TString& scene);
