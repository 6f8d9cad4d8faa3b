// Registry values as the installer reads them: a text read into a buffer of a given size, and a
// four-byte number. Both answer "none" for a key or value that is missing, of another type, or
// (a text) longer than its buffer; a text loses the terminating zeros it was stored with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/win/Registry.h"

// Keys of Windows the installer reads and writes.
inline constexpr char kCurrentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";  // HKLM
inline constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";  // HKLM
inline constexpr char kShellFoldersKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";  // HKCU

// The Programs menu folder: the value Programs of the shell folders. Windows always names it; a
// machine made fresh here may not, and then it is "C:\Windows\Start Menu\Programs", beside the
// Startup folders, so that shortcuts never go to a folder without a drive.
std::string ProgramsMenuFolder();

std::optional<std::string> ReadRegistryText(HKEY root, const char* subKey, const char* name, std::size_t size);
std::optional<std::uint32_t> ReadRegistryDword(HKEY root, const char* subKey, const char* name);

// Writes a text value with its terminating zero counted in its length; false, with the
// registry's error as the last error, when the value cannot be written.
[[nodiscard]] bool WriteRegistryText(HKEY key, const char* name, const std::string& text);
// Writes a four-byte REG_DWORD, least significant byte first.
[[nodiscard]] bool WriteRegistryDword(HKEY key, const char* name, std::uint32_t value);

// The first registry hive that cannot be read (one whose file is damaged), as its name and the
// reason in words; none when every hive can. What was registered there looks as if it were not,
// so neither an installation nor an uninstall may act on the registry then.
std::optional<std::pair<std::string, std::string>> UnreadableHive();
