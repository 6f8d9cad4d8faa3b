// Shortcut files (".lnk"): what the shell's link object saves through IPersistFile and reads back.
// A shortcut names its target by its full path and may name an icon (a file and the index of an
// icon in it).
//
// The file is the public shell link format, little-endian, written with the fields a link to a
// local file needs and nothing more:
//   offset 0   u32 header size, 0x4C
//   offset 4   16 bytes class id 00021401-0000-0000-C000-000000000046
//   offset 20  u32 link flags: 0x02 has link info, 0x40 has an icon location
//   offset 24  u32 the target's attributes when it was saved; 28, 36, 44: three times, 0
//   offset 52  u32 the target's size; 56 i32 icon index; 60 u32 show command 1 (normal window);
//   offset 64  u16 hot key 0; 66 to 75 reserved, 0
//   offset 76  link info: u32 size, u32 header size 0x1C, u32 flags 1 (volume and local path),
//              u32 volume offset 0x1C, u32 local path offset, u32 network offset 0, u32 suffix
//              offset; the volume (u32 size 0x11, u32 drive type 3 fixed, u32 serial 0, u32 label
//              offset 0x10, an empty label), the target path and an empty suffix, each ending in 0
//   then       with 0x40: u16 character count and the icon file's path (ANSI, no terminator)
//   then       u32 0, the end of the extra data
// Reading accepts any file of this format whose link info names a local path; sections it does
// not use are skipped by their sizes, and a file that does not hold together is refused.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

namespace win {

struct ShellLink {
  std::string path;      // the target, a full Windows path
  std::string iconPath;  // empty: no icon location
  int iconIndex = 0;
};

// Writes the shortcut file whole beside its place and renames it there (win::ReplaceFileWhole),
// replacing one that is there. FALSE with the last error set when the file cannot be written or a
// path does not fit the format (ERROR_INVALID_PARAMETER: an empty target, or a path longer than
// MAX_PATH - 1); a shortcut that was there then stays as it was.
[[nodiscard]] BOOL SaveShellLink(const char* linkPath, const ShellLink& link);

// Reads a shortcut file. FALSE with ERROR_FILE_NOT_FOUND or another read error, or
// ERROR_BAD_FORMAT when the file is not a shortcut this layer can read.
[[nodiscard]] BOOL LoadShellLink(const char* linkPath, ShellLink* link);

}  // namespace win
