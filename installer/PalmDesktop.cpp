/*
 * Reads Palm Desktop's paths from the registry anew on each call; CoreValue turns an empty value
 * into none, so callers test for one case only.
 */
#include "installer/PalmDesktop.h"

#include "installer/RegistryText.h"
#include "installer/InstallScript.h"

namespace {

std::optional<std::string> CoreValue(const char* name) {
  std::optional<std::string> value = ReadRegistryText(HKEY_CURRENT_USER, kPalmDesktopCoreKey, name, kPathTextSize);
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> ReadHotSyncPath() { return CoreValue("HotSyncPath"); }

std::optional<std::string> ReadPalmDesktopPath() { return CoreValue("Path"); }

std::optional<std::string> HotSyncFolder() {
  const std::optional<std::string> program = ReadHotSyncPath();
  if (!program) return std::nullopt;
  const std::size_t slash = program->find_last_of("\\/");
  if (slash == std::string::npos) return std::nullopt;
  // Keeps the separator: "C:\Palm\Hotsync.exe" gives "C:\Palm\".
  return program->substr(0, slash + 1);
}
