// The user's folders as the layer finds them: $HOME (or the password
// database), the XDG base folders and the XDG user folders. Read on every call
// so tests can point HOME and XDG_* elsewhere between calls.
#pragma once

#include <string>

namespace platform_posix {

std::string HomeFolder();
// $XDG_DATA_HOME, else ~/.local/share.
std::string DataHome();
// $XDG_CONFIG_HOME, else ~/.config.
std::string ConfigHome();
// key is "DESKTOP" or "DOCUMENTS": $XDG_<key>_DIR, else the entry of
// user-dirs.dirs in ConfigHome(), else ~/<fallback>.
std::string UserFolder(const char* key, const char* fallback);

// Creates a folder and its missing parents. Answers 0 or an errno value.
int MakeFolders(const std::string& path);

}  // namespace platform_posix
