// Prefix and path mapping.
#include "platform/win/Prefix.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <mutex>
#include <vector>

#include "platform/win/NeverDestroyed.h"

namespace win {
namespace {

// A test's prefix. Paths are still mapped while the process exits, so it is never destroyed.
struct Override {
  std::mutex mutex;
  std::string path;
};

Override& PrefixOverride() {
  static NeverDestroyed<Override> state;
  return *state;
}

std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string WithoutTrailingSlashes(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  // A path of only slashes becomes empty, so a prefix of "/" gives "/drive_c" rather than
  // "//drive_c".
  return path;
}

// Windows resolves "." and ".." by the text of the path, and ".." at the root of a drive stays at
// the root; doing the same here keeps every drive path inside drive_<letter>.
std::string NormalisedDriveRest(const std::string& rest) {
  // Collects the names that survive: "/a/./b/../c/" leaves a and c and gives "/a/c/", while
  // "/../x" gives "/x" because a ".." with nothing before it is dropped.
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    std::string part = rest.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  // A trailing separator names a folder; keep it so callers that append names still can.
  if (!out.empty() && !rest.empty() && rest.back() == '/') out += '/';
  // Empty when no name is left, as for "/" or "/..", so the drive's folder comes out without a
  // trailing slash.
  return out;
}

}  // namespace

std::string PrefixPath() {
  {
    Override& state = PrefixOverride();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.path.empty()) return WithoutTrailingSlashes(state.path);
  }
  // Read anew on each call that finds no override, so a change to the environment moves later
  // paths.
  std::string prefix = EnvOrEmpty("TRIMVANTAGE_PREFIX");
  if (prefix.empty()) {
    std::string dataHome = EnvOrEmpty("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, since it would make the prefix depend on the working
    // directory.
    if (!dataHome.empty() && dataHome.front() == '/') {
      prefix = WithoutTrailingSlashes(dataHome) + "/trimvantage";
    } else {
      prefix = EnvOrEmpty("HOME") + "/.local/share/trimvantage";
    }
  }
  return WithoutTrailingSlashes(prefix);
}

void SetPrefixOverride(const std::string& path) {
  Override& state = PrefixOverride();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.path = path;
}

std::string MapPath(const std::string& windowsOrNativePath) {
  std::string path = windowsOrNativePath;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  // A letter and a colon are enough: "C:a" maps like "C:\a", as the rest is taken from the drive's
  // root.
  bool isDrivePath = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  if (!isDrivePath) return path;
  char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
  return PrefixPath() + "/drive_" + drive + NormalisedDriveRest(path.substr(2));
}

}  // namespace win

namespace win {

std::string PrefixDrives() {
  std::string letters;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    std::error_code ignored;
    // Follows links, so a drive folder that is a link to a folder counts; the error_code form
    // gives false instead of throwing when the folder is missing.
    if (std::filesystem::is_directory(PrefixPath() + "/drive_" + letter, ignored)) {
      letters += static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    }
  }
  return letters;
}

std::string WindowsFormOf(const std::string& path) {
  std::string form = path;
  std::replace(form.begin(), form.end(), '\\', '/');
  const std::string drives = PrefixPath() + "/drive_";
  // Needs a slash after the letter, so the bare drive folder keeps its native form here, whereas
  // WindowsPathOf gives "C:\" for it.
  if (form.size() > drives.size() + 1 && form.compare(0, drives.size(), drives) == 0 &&
      std::isalpha(static_cast<unsigned char>(form[drives.size()])) && form[drives.size() + 1] == '/') {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(form[drives.size()])));
    form = std::string(1, letter) + ":" + form.substr(drives.size() + 1);
  }
  std::replace(form.begin(), form.end(), '/', '\\');
  return form;
}

std::optional<std::string> WindowsPathOf(const std::string& nativePath) {
  const std::string drives = PrefixPath() + "/drive_";
  if (nativePath.size() < drives.size() + 1 || nativePath.compare(0, drives.size(), drives) != 0) return std::nullopt;
  const char letter = nativePath[drives.size()];
  // MapPath turns drive letters to lower case, so drive_C is no drive's folder.
  if (!std::islower(static_cast<unsigned char>(letter))) return std::nullopt;
  const std::string rest = nativePath.substr(drives.size() + 1);
  if (!rest.empty() && rest[0] != '/') return std::nullopt;
  std::string path = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))) + ":" +
                     NormalisedDriveRest(rest);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  // A bare "C:" is left when no name followed; the backslash makes it the root.
  if (path.size() == 2) path += '\\';
  return path;
}

// Checks the drive's folder first and then each longer path, so the outermost link is the one
// returned. For a drive path, MapPath has already resolved ".." by text, so it does not appear as
// a level.
std::optional<std::string> LinkOnTheWay(const std::string& windowsPath, bool last) {
  const std::string native = MapPath(windowsPath);
  const std::optional<std::string> onDrive = WindowsPathOf(native);
  if (!onDrive) return std::nullopt;
  // Level by level from the drive's folder itself: a drive that is a link leads off the prefix.
  const std::size_t driveFolder = PrefixPath().size() + std::string("/drive_x").size();
  const bool driveIsLast = native.find_first_not_of('/', driveFolder) == std::string::npos;
  struct stat drive {};
  if ((last || !driveIsLast) && ::lstat(native.substr(0, driveFolder).c_str(), &drive) == 0 && S_ISLNK(drive.st_mode)) {
    return WindowsPathOf(native.substr(0, driveFolder));
  }
  std::size_t at = driveFolder;
  // With prefix /p, "C:\a\b" is /p/drive_c/a/b and driveFolder is 10: the passes look at
  // /p/drive_c/a, then /p/drive_c/a/b. The drive's folder alone leaves nothing to loop over.
  while (at < native.size()) {
    std::size_t next = native.find('/', at + 1);
    if (next == std::string::npos) next = native.size();
    // Trailing slashes do not count as another level, so in "C:\a\b\" the b is still last.
    const bool isLast = next >= native.size() || native.find_first_not_of('/', next) == std::string::npos;
    if (isLast && !last) return std::nullopt;
    struct stat status {};
    const std::string level = native.substr(0, next);
    if (level.size() > driveFolder) {
      // lstat reports the link itself, not its target; a missing level ends the walk, as nothing
      // can lie below it.
      if (::lstat(level.c_str(), &status) != 0) return std::nullopt;
      if (S_ISLNK(status.st_mode)) return WindowsPathOf(level);
    }
    at = next;
  }
  return std::nullopt;
}

bool PassesThroughLink(const std::string& windowsPath, bool last) { return LinkOnTheWay(windowsPath, last).has_value(); }

bool WritesThroughLink(const std::string& windowsPath) {
  if (PassesThroughLink(windowsPath, true)) return true;
  struct stat status {};
  // Only regular files are judged by link count, since a folder's is commonly above 1 without any
  // hard link made to it. lstat fails where nothing exists, which gives false.
  return ::lstat(MapPath(windowsPath).c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink > 1;
}

}  // namespace win
