/*
 * Each call loads the whole file into a list of lines, works on that list and keeps nothing for
 * the next call. A read goes from ProfilePath through ReadLines to FindSection, then tries the
 * section's lines with EntryOf until a key matches. A write takes the same path, edits the list in
 * place and hands it to WriteLines, which replaces the file. Lookups that find nothing to delete
 * return before WriteLines and leave the file untouched.
 */
#include "platform/win/Profile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/Prefix.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"

namespace {

constexpr char kBlanks[] = " \t";

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// The sizes are compared first because std::equal walks b for as long as a lasts. Only A to Z are
// folded, whatever the locale, so bytes above 127 must match exactly.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::string ProfilePath(const char* fileName) {
  std::string name = fileName ? fileName : "";
  // "app.ini" has no separator and becomes a path in the Windows folder, while "sub/app.ini" is
  // passed on as it stands.
  if (name.find_first_of("\\/") == std::string::npos) {
    char windows[64];
    GetWindowsDirectoryA(windows, sizeof windows);
    name = std::string(windows) + "\\" + name;
  }
  return win::MapPath(name);
}

// The file's lines without their line ends; false (last error set) when it exists but cannot be
// read. A missing file has no lines.
bool ReadLines(const std::string& path, std::vector<std::string>* lines) {
  lines->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing folder counts as a missing file too, so reads give defaults and a write starts
    // from an empty list.
    if (errno == ENOENT || errno == ENOTDIR) return true;
    SetLastError(win::ErrorFromErrno(errno, ERROR_READ_FAULT));
    return false;
  }
  std::string text;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The error is taken before close, which may change errno.
      SetLastError(win::ErrorFromErrno(errno, ERROR_READ_FAULT));
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  size_t start = 0;
  // "a\r\nb" and "a\r\nb\r\n" both give two lines: a final line end adds no empty third one.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(line);
    start = end + 1;
  }
  return true;
}

// The section name of a "[name]" line (blanks around the name dropped), else false.
bool SectionOf(const std::string& line, std::string* name) {
  // Text after the first ']' is ignored, so "[ Fonts ] x" names "Fonts". A line without ']' is no
  // header, and EntryOf rejects it as well.
  const std::string trimmed = Trim(line);
  if (trimmed.size() < 2 || trimmed.front() != '[') return false;
  const size_t close = trimmed.find(']');
  if (close == std::string::npos) return false;
  *name = Trim(trimmed.substr(1, close - 1));
  return true;
}

// The key and value of a "key=value" line, else false (comments, blank lines, sections).
bool EntryOf(const std::string& line, std::string* key, std::string* value) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return false;
  // The first '=' splits the line, so "a=b=c" has the key "a" and the value "b=c".
  const size_t equals = trimmed.find('=');
  if (equals == std::string::npos) return false;
  *key = Trim(trimmed.substr(0, equals));
  *value = Trim(trimmed.substr(equals + 1));
  return true;
}

std::string Unquoted(const std::string& value) {
  // The size test keeps a lone quote from counting as both ends of a pair. Blanks inside the
  // quotes survive, since trimming came before.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

DWORD CopyOut(const std::string& text, char* buffer, DWORD size) {
  // A size of 0 must leave here, as size - 1 would wrap around below. With size 4, "hello" is
  // stored as "hel" and 3 is returned.
  if (!buffer || size == 0) return 0;
  const DWORD count = static_cast<DWORD>(std::min<size_t>(text.size(), size - 1));
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return count;
}

// The range of lines [begin, end) of the section: `begin` is its header line; npos when missing.
struct SectionRange {
  size_t begin = std::string::npos;
  size_t end = std::string::npos;
};
SectionRange FindSection(const std::vector<std::string>& lines, const std::string& section) {
  SectionRange range;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    if (!SectionOf(lines[i], &name)) continue;
    // This comes before the name test, so any next header ends the range, even one repeating the
    // name: the first section of a name is the one used. For "[a]", "x=1", "[b]" the range of "a"
    // is 0 to 2.
    if (range.begin != std::string::npos) {
      range.end = i;
      return range;
    }
    if (SameName(name, section)) range.begin = i;
  }
  if (range.begin != std::string::npos) range.end = lines.size();
  return range;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetLastError(win::ErrorFromErrno(errno, ERROR_WRITE_FAULT));
    return false;
  }
  size_t done = 0;
  DWORD error = ERROR_SUCCESS;
  while (done < text.size() && error == ERROR_SUCCESS) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = win::ErrorFromErrno(errno, ERROR_WRITE_FAULT);
    else done += static_cast<size_t>(n);
  }
  // The data is flushed before the rename, so that the real name does not come to stand for
  // contents that never reached the disk.
  if (error == ERROR_SUCCESS && ::fsync(fd) != 0) error = win::ErrorFromErrno(errno, ERROR_WRITE_FAULT);
  if (::close(fd) != 0 && error == ERROR_SUCCESS) error = win::ErrorFromErrno(errno, ERROR_WRITE_FAULT);
  if (error == ERROR_SUCCESS && ::rename(temporary.c_str(), path.c_str()) != 0)
    error = win::ErrorFromErrno(errno, ERROR_WRITE_FAULT);
  if (error != ERROR_SUCCESS) {
    ::unlink(temporary.c_str());
    SetLastError(error);
    return false;
  }
  return true;
}

// A line break would split the text into further lines on the next read, possibly a new section.
// Null passes because a null key or value asks for a deletion.
bool Holdable(const char* text) { return !text || std::strpbrk(text, "\r\n") == nullptr; }

}  // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                               DWORD size, const char* fileName) {
  std::string fallback = defaultValue ? defaultValue : "";
  // For a text of blanks alone the search gives npos, and npos + 1 is 0, so everything is erased.
  fallback.erase(fallback.find_last_not_of(kBlanks) + 1);
  std::vector<std::string> lines;
  // The names are compared as given, not trimmed as in writing: one with blanks around it matches
  // nothing.
  if (!section || !key || !ReadLines(ProfilePath(fileName), &lines)) return CopyOut(fallback, buffer, size);
  const SectionRange range = FindSection(lines, section);
  if (range.begin == std::string::npos) return CopyOut(fallback, buffer, size);
  for (size_t i = range.begin + 1; i < range.end; ++i) {
    std::string name, value;
    // The first match decides, and an entry with nothing after '=' gives an empty text, not the
    // default.
    if (EntryOf(lines[i], &name, &value) && SameName(name, key)) return CopyOut(Unquoted(value), buffer, size);
  }
  return CopyOut(fallback, buffer, size);
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName) {
  const std::string sectionName = section ? Trim(section) : std::string();
  const std::string keyName = key ? Trim(key) : std::string();
  if (sectionName.empty() || sectionName.find(']') != std::string::npos || (key && keyName.empty()) ||
      keyName.find('=') != std::string::npos || !Holdable(section) || !Holdable(key) || !Holdable(value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = ProfilePath(fileName);
  std::vector<std::string> lines;
  // Going on after a failed read would replace the existing file with one holding little but the
  // new entry.
  if (!ReadLines(path, &lines)) return FALSE;
  const SectionRange range = FindSection(lines, sectionName);

  if (!key) {
    if (range.begin == std::string::npos) return TRUE;
    // Comments and blank lines up to the next header go with the section.
    lines.erase(lines.begin() + static_cast<long>(range.begin), lines.begin() + static_cast<long>(range.end));
    return WriteLines(path, lines) ? TRUE : FALSE;
  }
  if (range.begin == std::string::npos) {
    if (!value) return TRUE;
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
    lines.push_back("[" + sectionName + "]");
    lines.push_back(keyName + "=" + value);
    return WriteLines(path, lines) ? TRUE : FALSE;
  }
  // A new key goes after the section's last entry, ahead of blank lines or comments that follow
  // it. With the header at 4, entries at 5 and 6 and a blank line at 7, it is inserted at 7.
  size_t insertAt = range.begin + 1;
  for (size_t i = range.begin + 1; i < range.end; ++i) {
    std::string name, old;
    if (EntryOf(lines[i], &name, &old)) {
      insertAt = i + 1;
      if (SameName(name, keyName)) {
        if (value) {
          // The value is written without added quotes, so one that needs its outer blanks must
          // bring its own.
          lines[i] = keyName + "=" + value;
        } else {
          lines.erase(lines.begin() + static_cast<long>(i));
        }
        return WriteLines(path, lines) ? TRUE : FALSE;
      }
    }
  }
  if (!value) return TRUE;
  lines.insert(lines.begin() + static_cast<long>(insertAt), keyName + "=" + value);
  return WriteLines(path, lines) ? TRUE : FALSE;
}

UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName) {
  char text[64];
  // With "" as the default, a missing and an empty value both copy 0 characters.
  if (GetPrivateProfileStringA(section, key, "", text, sizeof text, fileName) == 0) {
    return static_cast<UINT>(defaultValue);
  }
  const char* at = text;
  while (*at == ' ' || *at == '\t') ++at;
  const bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  UINT value = 0;
  // Unsigned arithmetic wraps as the Windows call's does instead of overflowing.
  for (; *at >= '0' && *at <= '9'; ++at) value = value * 10u + static_cast<UINT>(*at - '0');
  // "-5x" stops at the x and gives 0 - 5, which is 4294967291.
  return negative ? 0u - value : value;
}

DWORD GetProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer, DWORD size) {
  return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, "win.ini");
}
