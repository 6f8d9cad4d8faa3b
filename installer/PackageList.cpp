/*
 * Turns the list of installed files into text and back, and merges a new installation's files into
 * the list on disk. LeavePackageList reads the old list through ReadPackageList, which hands the
 * text to ParsePackageList, and writes the union as PackageListText forms it. A refusal puts its
 * reason in *why, which must not be null. Nothing is kept between calls.
 */
#include "installer/PackageList.h"

#include <algorithm>
#include <cctype>

#include "installer/InstallLog.h"
#include "installer/Paths.h"
#include "installer/Text.h"
#include "platform/win/Prefix.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"

namespace {

constexpr char kHeader[] = "PackageFiles: ";

// The length test refuses a bare root: "C:\" has 3 characters, while "C:\a" passes.
bool FullPath(const std::string& path) {
  return path.size() > 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path[2] == '\\' || path[2] == '/');
}

}  // namespace

std::optional<std::string> PackageListPath() {
  char folder[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(folder, sizeof folder);
  // A length of the buffer's size or more is the room the call needed; the buffer then holds no
  // path.
  if (length == 0 || length >= sizeof folder) return std::nullopt;
  return JoinPath(std::string(folder, length), kPackageListName);
}

std::string PackageListText(const std::vector<std::string>& files) {
  std::string text = kHeader + std::to_string(files.size()) + "\r\n";
  for (const std::string& file : files) text += file + "\r\n";
  return text;
}

std::optional<std::vector<std::string>> ParsePackageList(const std::string& text, std::string* why) {
  if (text.empty()) return *why = "it is empty.", std::nullopt;
  if (text.find('\0') != std::string::npos) return *why = "it holds a NUL byte.", std::nullopt;
  // The closing CR LF lets the split below find an end for each line; without it find would answer
  // npos and start would wrap.
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) {
    return *why = "its last line is cut short.", std::nullopt;
  }
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  // The min keeps substr from throwing on a first line shorter than the header's 14 characters.
  const std::string count = lines.front().substr(std::min(lines.front().size(), sizeof kHeader - 1));
  if (lines.front().rfind(kHeader, 0) != 0 || count.empty() || count.size() > 9 ||
      count.find_first_not_of("0123456789") != std::string::npos) {
    return *why = "its first line is not a list's.", std::nullopt;
  }
  lines.erase(lines.begin());
  // Compared as text, so "02" before two files is refused.
  if (std::to_string(lines.size()) != count) {
    return *why = "it holds " + std::to_string(lines.size()) + " files where it says " + count + ".", std::nullopt;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The split took only CR LF pairs, so a lone CR or LF can still sit inside a line.
    if (!FullPath(lines[i]) || lines[i].find_first_of("\r\n") != std::string::npos) {
      return *why = "its line " + std::to_string(i + 2) + " is no file's full path.", std::nullopt;
    }
  }
  return lines;
}

std::optional<std::vector<std::string>> ReadPackageList(const std::string& path, std::string* why) {
  if (win::PassesThroughLink(path, true)) return *why = "it is a symbolic link to another place.", std::nullopt;
  if (IsFolder(path)) return *why = "a folder has its name.", std::nullopt;
  if (!PathExists(path)) {
    return *why = "there is none (the installation was made before Setup kept one).", std::nullopt;
  }
  const std::optional<std::string> text = ReadLogText(path);
  if (!text) return *why = win::ErrorSentence(GetLastError()), std::nullopt;
  return ParsePackageList(*text, why);
}

bool LeavePackageList(const std::string& path, const std::vector<std::string>& files) {
  std::vector<std::string> all = files;
  std::string why;
  // An old list that cannot be read adds nothing, and its reason is dropped.
  if (const std::optional<std::vector<std::string>> earlier = ReadPackageList(path, &why)) {
    for (const std::string& file : *earlier) {
      if (std::find(all.begin(), all.end(), file) == all.end()) all.push_back(file);
    }
  }
  // The line first: a run ended before the list is written leaves a line the uninstall finds
  // nothing at, never a list no line names.
  if (!LogLine(kLogCopyFile, path)) return false;
  const std::string text = PackageListText(all);
  return win::ReplaceFileWithBytes(path, text.data(), text.size());
}

bool IsProgramDatabase(const std::string& name) {
  // The size test comes first, as size() - 4 would wrap on a shorter name.
  return name.size() >= 4 && (EqualNoCase(name.substr(name.size() - 4), ".wde") ||
                              EqualNoCase(name.substr(name.size() - 4), ".pde"));
}
