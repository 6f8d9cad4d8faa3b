// The list of the files a package installs. Setup leaves it beside the uninstaller it puts in the
// Windows folder, and the uninstall removes a file a "CopyFile: " line of the log names only when
// it is on that list: the log is a file anyone may edit, and a line naming the person's own files
// in the program folder (their databases, a file of their own) must not take them.
//
// The list is text: a first line "PackageFiles: <count>", then that many lines, each a file's full
// path, every line ending in CR LF, nothing after. Anything else (empty, cut short, a NUL byte, a
// line that is no full path) cannot be read, and is taken as no list at all. It is written whole
// (a new file flushed and renamed over the old one), so a crash leaves the old list or the new.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The uninstaller Setup puts in the Windows folder, and the list beside it.
inline constexpr char kUninstallerName[] = "tvnu.exe";
inline constexpr char kPackageListName[] = "tvnu.lst";

// The list's path beside the uninstaller in the Windows folder; none when that folder is not known.
std::optional<std::string> PackageListPath();

// The list's text of these files, in their order.
std::string PackageListText(const std::vector<std::string>& files);
// The files of a list's text; none, with why as a sentence, when it cannot be read.
std::optional<std::vector<std::string>> ParsePackageList(const std::string& text, std::string* why);
// The files of the list at `path`; none, with why, when there is none or it cannot be read.
std::optional<std::vector<std::string>> ReadPackageList(const std::string& path, std::string* why);

// Logs the list's own "CopyFile: " line (so that the uninstall removes it too, last), then writes
// the list at `path` whole with `files` and those of the list already there that can be read (an
// earlier installation's files, which its log names). False with the last error when the line
// cannot be logged or the list cannot be written.
[[nodiscard]] bool LeavePackageList(const std::string& path, const std::vector<std::string>& files);

// The names of the files the uninstaller's own package installs, taken from the install script it
// was built with: what an installation made before lists were kept is told by. A file of the
// user's data (copy mode 4) is none of them.
const std::vector<std::string>& BuiltPackageFileNames();

// Whether a file's name is that of a database the program makes and keeps the person's data in
// (".wde", ".pde"): never removed on a name alone.
bool IsProgramDatabase(const std::string& name);
