// The install log: one line for every change an installation makes that can be taken back, in
// the order the changes were made, so that undoing the lines from the last to the first takes the
// installation back (see Uninstall.h). A line is a tag, a colon, a blank and a value, cut to 510
// characters, then a carriage return and a line feed. Each line is written to the file as soon as
// its change is made, so whatever the installation managed before it stopped is in the log.
//
// The writer keeps one log path for the whole process; lines written while none is set are dropped.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The line tags.
inline constexpr char kLogApplication[] = "Application: ";
inline constexpr char kLogCreateFolder[] = "CreateFolder: ";
inline constexpr char kLogCopyFile[] = "CopyFile: ";
inline constexpr char kLogModifyShared[] = "ModifyShared: ";
inline constexpr char kLogCreateShortcut[] = "CreateShortcut: ";
inline constexpr char kLogRegister[] = "Register: ";
inline constexpr char kLogInstallConduit[] = "InstallConduit: ";

inline constexpr std::size_t kLogLineLimit = 510;

// Remembers the path (up to 259 characters; a longer one, or an empty one, sets none); with
// `create` the file is made empty. False when the file cannot be created; the path is kept.
[[nodiscard]] bool SetLogFile(const std::string& path, bool create);

// Appends one line: `tag` and `value`, cut to 510 characters, then CR LF. The log is opened
// without sharing for each line (created when missing) and closed again. False when no log is
// set, or it cannot be opened or written, or writing it would reach more than its name (a link,
// or a file with other names): the line is then dropped and the installation goes on.
bool LogLine(const std::string& tag, const std::string& value);

// Every line LogLine was given since the log was last set, written or dropped, without its line
// end: what a run that fails has to take back, whatever reached its file.
const std::vector<std::string>& LinesAsked();

// Whether a line was dropped (not written) since the log was last set: the uninstall cannot take
// back what its log lacks, so an installation that dropped one has failed.
bool LogLinesDropped();

// Replaces the log at `path` with `text` whole: written beside it and renamed over it, so that
// the log holds its old text or the new one whatever ends the program. False with the last error.
[[nodiscard]] bool WriteLogText(const std::string& path, const std::string& text);

// The whole file, read without sharing; none when it cannot be opened or read.
std::optional<std::string> ReadLogText(const std::string& path);
// The lines of a log's text, without their line ends; empty lines are no lines.
std::vector<std::string> LogTextLines(const std::string& text);
// Whether `line` starts with `tag` (compared exactly); its value is what follows.
bool TaggedValue(const std::string& line, const char* tag, std::string* value);

// Appends the whole of `source` to `target` (created when missing, opened without sharing), in
// blocks of 2,048 bytes. False when either cannot be opened or a block is not written whole.
[[nodiscard]] bool AppendLog(const std::string& source, const std::string& target);
