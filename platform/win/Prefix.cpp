// Prefix and path mapping.
#include "platform/win/Prefix.h"

#include <cctype>
#include <cstdlib>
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
  return path;
}

// Windows resolves "." and ".." by the text of the path, and ".." at the root of a drive stays at
// the root; doing the same here keeps every drive path inside drive_<letter>.
std::string NormalisedDriveRest(const std::string& rest) {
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
  return out;
}

}  // namespace

std::string PrefixPath() {
  {
    Override& state = PrefixOverride();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.path.empty()) return WithoutTrailingSlashes(state.path);
  }
  std::string prefix = EnvOrEmpty("TRIMVANTAGE_PREFIX");
  if (prefix.empty()) {
    std::string dataHome = EnvOrEmpty("XDG_DATA_HOME");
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
  bool isDrivePath = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  if (!isDrivePath) return path;
  char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
  return PrefixPath() + "/drive_" + drive + NormalisedDriveRest(path.substr(2));
}

}  // namespace win
