// The conduit's own settings file (Trimvantage.ini in the install folder), the install folder the
// installer records in the product's uninstall key, the data folder, and the conduit's error log
// (ConduitErrors.Log in the install folder). The settings live in memory from the library's load
// to its unload; the run and the configuration dialog read and change them there.
#pragma once

#include <optional>
#include <string>

inline constexpr char kConduitSettingsFile[] = "Trimvantage.ini";
inline constexpr char kConduitErrorLogFile[] = "ConduitErrors.Log";
inline constexpr char kConflictResolutionKey[] = "ConflictResolutionType";
inline constexpr char kConduitVersionKey[] = "ConduitVersion";
inline constexpr char kDataFolderKey[] = "AccessDatabaseFilePath";

// The InstallPath value of the product's uninstall key; none when the key or value is missing.
std::optional<std::string> GetInstallPath();
// AccessDatabaseFilePath, else the install path, else the current folder, without a trailing
// backslash; stored as AccessDatabaseFilePath.
std::string GetDataFolder();

// Appends one setting per accepted line of the file (in the install folder, else the current
// one); false when the file cannot be opened.
bool LoadSettings(const char* fileName);
// Rewrites the file from the list ("key = value \n" per setting); false when it cannot be written.
bool SaveSettings(const char* fileName);
std::optional<std::string> GetSetting(const char* key);
void SetSetting(const char* key, const char* value);
void FreeSettings();
// One accepted line of a settings file as key and value; none for a line that gives nothing.
std::optional<std::pair<std::string, std::string>> ParseSettingsLine(const std::string& line);

// Opens (or creates) the error log at its end, held without sharing; nothing without an install
// path.
void OpenConduitErrorLog();
void CloseConduitErrorLog();
// "File is:<unit>, Line at:<line>, Error Info:<text>\r\n" when a text is given and the log is open;
// the entry is cut to 1,023 characters, its line end kept.
void LogConduitError(const char* sourceUnit, int line, const char* text);

// The conflict rule a run uses (TableMerge.h): ConflictResolutionType "0" the desktop row wins,
// "1" the handheld row wins, any other number, no number or no key: neither row is overwritten.
int ConflictRuleFromSettings();
