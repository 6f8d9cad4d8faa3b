// The prefix: one folder that holds the whole simulated machine (registry hives, drive C:, the
// handheld's RAM and card, the Pocket PC's file system). Every Windows path the product builds
// is turned into a path under it by MapPath and nowhere else.
#pragma once

#include <string>

namespace win {

// $TRIMVANTAGE_PREFIX, else $XDG_DATA_HOME/trimvantage, else ~/.local/share/trimvantage;
// an override set by SetPrefixOverride wins over all of them. Never ends with '/'.
std::string PrefixPath();

// Tests give each case a private prefix; an empty path removes the override.
void SetPrefixOverride(const std::string& path);

// "C:\a\b" and "c:/a/b" become "<prefix>/drive_c/a/b"; every backslash becomes '/'. Any other
// path (a native absolute or relative path) keeps its meaning, with backslashes turned into '/'.
std::string MapPath(const std::string& windowsOrNativePath);

}  // namespace win
