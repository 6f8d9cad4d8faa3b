// The prefix: one folder that holds the whole simulated machine (registry hives, drive C:, the
// handheld's RAM and card, the Pocket PC's file system). Every Windows path the product builds
// is turned into a path under it by MapPath and nowhere else.
#pragma once

#include <optional>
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

// The letters of the prefix's drives, upper case and in order: one for each drive_<letter>
// folder the prefix holds. A prefix made fresh has none.
std::string PrefixDrives();

// The Windows path of a native path that lies on one of the prefix's drives
// ("<prefix>/drive_c/a/b" is "C:\a\b", the drive's folder itself "C:\"); none for any other.
std::optional<std::string> WindowsPathOf(const std::string& nativePath);

// The Windows form of a path, native or with either separator: under the prefix's drive_<x>/ it
// is "X:\...", elsewhere the native path with '\' separators, which MapPath maps back to itself.
// A path in Windows form already stays as it is.
std::string WindowsFormOf(const std::string& path);

// Whether a drive path passes through a symbolic link: the drive's own folder or a folder on its
// way that is a link, and with `last` the path itself. Such a path leads wherever the link points,
// off the machine too. False for a path that is not a drive path, or where nothing is there yet.
bool PassesThroughLink(const std::string& windowsPath, bool last);
// The first level of a drive path that is a symbolic link, in Windows form ("C:\" for a drive's
// folder that is one), as PassesThroughLink finds it; none when it finds none.
std::optional<std::string> LinkOnTheWay(const std::string& windowsPath, bool last);

// Whether writing the file at the path would change more than that name: the path passes through
// a symbolic link (PassesThroughLink with `last`), or the file there has other names (hard links),
// which share its bytes. False where nothing is there yet.
bool WritesThroughLink(const std::string& windowsPath);

}  // namespace win
