// The peer files of a desktop database, as the two sync programs name them: the device copy
// beside it ("FoodDB.wde.dev"), and the mirror of its handheld database ("FoodDB.pde") in the
// folder the HotSync Manager gives the user (palm::UserConduitFolder), or in the desktop's own
// folder when it gives none. Whatever names a peer file from outside a run (a record a cut run
// left) is held to these names before a run writes beside what it names.
#pragma once

#include <span>
#include <string>

// What a device copy's name adds to the desktop database's name.
inline constexpr char kDeviceCopyExtension[] = ".dev";
// What the handheld's name of a database takes as a mirror.
inline constexpr char kMirrorExtension[] = ".pde";

// The desktop name without its four-character extension: the handheld's name of the database.
std::string HandheldNameOf(const std::string& desktopName);

// Whether the file at `peerPath` is a peer file of the desktop database at `desktopPath` (both
// Windows or native paths, separators as they come).
[[nodiscard]] bool IsPeerFileOf(const std::string& desktopPath, const std::string& peerPath);

// The tables a merge visits in the product database named `desktopName` ("FoodDB.wde",
// "DailyDB3.wde"; see TableMerge.h); none for any other name.
std::span<const char* const> MergeTablesOf(const std::string& desktopName);
