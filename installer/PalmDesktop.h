// Palm Desktop as the installer finds it: its registry key under HKEY_CURRENT_USER, the HotSync
// Manager's program path and the data folder that holds the HotSync users. Palm Desktop owns these
// values; the installer only reads them here.
#pragma once

#include <optional>
#include <string>

inline constexpr char kPalmDesktopKey[] = "Software\\U.S. Robotics\\Pilot Desktop";
inline constexpr char kPalmDesktopCoreKey[] = "Software\\U.S. Robotics\\Pilot Desktop\\Core";

// The value HotSyncPath of "Core": the full path of the HotSync Manager program. None when the
// key or the value is missing, empty or longer than 259 characters.
std::optional<std::string> ReadHotSyncPath();
// The value Path of "Core": the Palm Desktop data folder. None as above.
std::optional<std::string> ReadPalmDesktopPath();
// The HotSync Manager's program folder: the drive and folder of HotSyncPath with a trailing
// backslash. None when HotSyncPath is none or names no folder.
std::optional<std::string> HotSyncFolder();
