/*
 * Appends installation log lines to one file and reads, replaces and splits such logs. The current
 * path, the dropped flag and the list of lines asked for are shared by the whole process;
 * SetLogFile resets all three, so it has to run before the first LogLine of an installation. The
 * functions from AppendLog on work only with the paths and text they are given and leave that
 * state alone.
 */
#include "installer/InstallLog.h"

#include "platform/win/Prefix.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"

namespace {

// Built at the first call, so the path is ready however early logging starts.
std::string& CurrentLog() {
  static std::string path;
  return path;
}

bool& Dropped() {
  static bool dropped = false;
  return dropped;
}

std::vector<std::string>& Asked() {
  static std::vector<std::string> lines;
  return lines;
}

// Writes all of `bytes` at the end of an open file.
bool WriteAtEnd(HANDLE file, const char* bytes, DWORD count) {
  // The value that marks a failure can also be the low half of a real position in a large file, so
  // the last error decides.
  if (SetFilePointer(file, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) {
    return false;
  }
  DWORD written = 0;
  return WriteFile(file, bytes, count, &written, nullptr) && written == count;
}

}  // namespace

bool SetLogFile(const std::string& path, bool create) {
  // 259 characters still fit; with 260 no log is set, and the call answers true without creating
  // anything.
  CurrentLog() = path.size() < MAX_PATH ? path : std::string();
  Dropped() = false;
  Asked().clear();
  if (!create || CurrentLog().empty()) return true;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool LogLinesDropped() { return Dropped(); }

const std::vector<std::string>& LinesAsked() { return Asked(); }

bool LogLine(const std::string& tag, const std::string& value) {
  if (CurrentLog().empty()) return false;
  // The cut comes before the line end, so a line takes at most 512 bytes in the file. "CopyFile: "
  // uses 10 of the 510 characters, which leaves 500 for the path.
  std::string line = tag + value;
  if (line.size() > kLogLineLimit) line.resize(kLogLineLimit);
  // Noted before the file is tried, so a line that fails to reach it can still be taken back.
  Asked().push_back(line);
  line += "\r\n";
  // A log that is a link, or has other names, would carry the line elsewhere.
  if (win::WritesThroughLink(CurrentLog())) {
    SetLastError(ERROR_ACCESS_DENIED);
    Dropped() = true;
    return false;
  }
  HANDLE file =
      CreateFileA(CurrentLog().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Dropped() = true;
    return false;
  }
  const bool written = WriteAtEnd(file, line.data(), static_cast<DWORD>(line.size()));
  CloseHandle(file);
  if (!written) Dropped() = true;
  return written;
}

// A failure midway leaves the blocks already appended in the target. A source of 5,000 bytes goes
// over as 2,048, 2,048 and 904.
bool AppendLog(const std::string& source, const std::string& target) {
  HANDLE from = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (from == INVALID_HANDLE_VALUE) return false;
  HANDLE to = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (to == INVALID_HANDLE_VALUE) {
    CloseHandle(from);
    return false;
  }
  bool ok = true;
  char block[2048];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(from, block, sizeof block, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    if (!WriteAtEnd(to, block, got)) {
      ok = false;
      break;
    }
  }
  CloseHandle(from);
  CloseHandle(to);
  return ok;
}

bool WriteLogText(const std::string& path, const std::string& text) {
  return win::ReplaceFileWithBytes(path, text.data(), text.size());
}

std::optional<std::string> ReadLogText(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const DWORD size = GetFileSize(file, nullptr);
  std::string text(size == INVALID_FILE_SIZE ? 0 : size, '\0');
  DWORD got = 0;
  // An empty file gives an empty text, not none; a read that falls short of the size gives none.
  const bool read = size != INVALID_FILE_SIZE && ReadFile(file, text.data(), size, &got, nullptr) && got == size;
  CloseHandle(file);
  if (!read) return std::nullopt;
  return text;
}

// Either character ends a line, so the pair CR LF yields an empty piece that is skipped:
// "a\r\n\r\nb" gives "a" and "b". A last line without an end still counts.
std::vector<std::string> LogTextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool TaggedValue(const std::string& line, const char* tag, std::string* value) {
  const std::size_t length = std::char_traits<char>::length(tag);
  // A line shorter than the tag compares as different, and *value then stays as it was.
  if (line.compare(0, length, tag) != 0) return false;
  *value = line.substr(length);
  return true;
}
