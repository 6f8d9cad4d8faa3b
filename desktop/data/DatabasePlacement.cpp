#include "desktop/data/DatabasePlacement.h"

#include <strings.h>

#include "desktop/data/ProgramFiles.h"
#include "desktop/data/Statements.h"
#include "engine/Nox.h"
#include "engine/NoxClasses.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinShell.h"

namespace {

constexpr char kHeader[] = "Trimvantage placement 1";
constexpr char kEndLine[] = "end";
constexpr char kAsideWord[] = "aside";
constexpr char kNewWord[] = "new";
// Far more than any folder's databases take; a longer file is no record.
constexpr DWORD kLargestRecord = 1 << 20;
constexpr std::size_t kLongestName = 255;

constexpr char kKeptText[] =
    "Nothing was changed. The earlier databases end in .before-import, the imported ones in .importing: put each "
    "database of the folder in place by hand, remove the record, then start Trimvantage again.";

struct Entry {
  std::string name;
  bool aside = false;  // a live database of that name steps aside
};

std::string InFolder(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

std::string RecordPath(const std::string& folder) { return InFolder(folder, kPlacementRecordName); }

bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > kLongestName || name == "." || name == "..") return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

std::string RecordText(const std::vector<Entry>& entries) {
  std::string text = std::string(kHeader) + "\n";
  for (const Entry& entry : entries) text += std::string(entry.aside ? kAsideWord : kNewWord) + " " + entry.name + "\n";
  return text + kEndLine + "\n";
}

// The entries of a record's text; empty with the reason in *reason when it breaks the grammar.
std::vector<Entry> ParseRecord(const std::string& text, std::string* reason) {
  std::vector<Entry> entries;
  std::size_t at = 0;
  bool ended = false;
  for (int line = 1; at < text.size(); ++line) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      *reason = "line " + std::to_string(line) + " has no end";
      return {};
    }
    const std::string content = text.substr(at, end - at);
    at = end + 1;
    const std::string where = "line " + std::to_string(line);
    if (ended) {
      *reason = where + " follows the end";
      return {};
    }
    if (line == 1) {
      if (content != kHeader) {
        *reason = "it does not begin as a placement record";
        return {};
      }
      continue;
    }
    if (content == kEndLine) {
      ended = true;
      continue;
    }
    const std::size_t space = content.find(' ');
    const std::string word = content.substr(0, space);
    const std::string name = space == std::string::npos ? std::string() : content.substr(space + 1);
    if ((word != kAsideWord && word != kNewWord) || !ValidName(name)) {
      *reason = where + " names no database";
      return {};
    }
    for (const Entry& earlier : entries) {
      if (strcasecmp(earlier.name.c_str(), name.c_str()) == 0) {
        *reason = where + " names " + name + " again";
        return {};
      }
    }
    entries.push_back({name, word == kAsideWord});
  }
  if (!ended || entries.empty()) {
    *reason = ended ? "it names no database" : "it is cut off";
    return {};
  }
  return entries;
}

std::string SystemText(const std::string& what) { return what + ": " + win::ErrorSentence(GetLastError()); }

// Writes the record under a temporary name, puts its bytes on the disk and renames it into place,
// so that it is whole before the first database moves, or not there.
bool WriteRecord(const std::string& folder, const std::vector<Entry>& entries, std::string* error) {
  const std::string path = RecordPath(folder);
  const std::string temporary = path + kPartialSuffix;
  const std::string text = RecordText(entries);
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = SystemText(temporary + ": the record of the placement could not be written");
    return false;
  }
  DWORD written = 0;
  bool whole = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
               written == text.size() && FlushFileBuffers(file);
  const DWORD code = GetLastError();
  whole = CloseHandle(file) && whole;
  if (whole) whole = MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (whole) return true;
  SetLastError(code != ERROR_SUCCESS ? code : GetLastError());
  *error = SystemText(path + ": the record of the placement could not be written");
  // A temporary record left behind moves nothing: the next one is written over it.
  (void)DeleteFileA(temporary.c_str());
  return false;
}

enum class Read { kNone, kRead, kFailed };

Read ReadRecord(const std::string& path, std::string* text, std::string* error) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return Read::kNone;
    *error = SystemText("it cannot be read");
    return Read::kFailed;
  }
  const DWORD size = GetFileSize(file, nullptr);
  bool read = size != INVALID_FILE_SIZE && size <= kLargestRecord;
  if (read) {
    text->resize(size);
    DWORD got = 0;
    read = ReadFile(file, text->data(), size, &got, nullptr) && got == size;
    if (!read) *error = SystemText("it cannot be read");
  } else {
    *error = "it is larger than any placement record";
  }
  // A handle opened only for reading has nothing to lose at its close.
  (void)CloseHandle(file);
  return read ? Read::kRead : Read::kFailed;
}

// Renames or removes one file of a placement; a failure leaves its line in *failures.
bool Rename(const std::string& from, const std::string& to, std::vector<std::string>* failures) {
  if (NoxReplaceDatabaseFile(from.c_str(), to.c_str())) return true;
  failures->push_back(SystemText(from + " could not be renamed to " + to));
  return false;
}
bool Remove(const std::string& path, std::vector<std::string>* failures) {
  if (NoxDeleteDatabaseFile(path.c_str())) return true;
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
  failures->push_back(SystemText(path + " could not be removed"));
  return false;
}

enum class Settled { kFinished, kUndone, kFinishFailed, kUndoFailed, kOdd };

struct Files {
  bool live, building, aside;
};

// Finishes the placement of `entries` when no built database waits any more, else undoes it, and
// then removes the record. Only states that the placement's renames, in any order of its entries
// and from either end, leave are taken; any other (kOdd) changes nothing and leaves a line per
// odd database in *failures.
Settled Settle(const std::string& folder, const std::vector<Entry>& entries, std::vector<std::string>* failures) {
  std::vector<Files> files;
  bool undo = false;
  for (const Entry& entry : entries) {
    const std::string live = InFolder(folder, entry.name);
    files.push_back({FileExists(live), FileExists(live + kBuildingSuffix), FileExists(live + kSetAsideSuffix)});
    undo = undo || files.back().building;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Files& f = files[i];
    bool fits;
    if (f.building) {
      // Not yet in place: the live one is where it was, or aside.
      fits = entries[i].aside ? f.live != f.aside : !f.live && !f.aside;
    } else {
      // In place, or taken back with its built file already removed.
      fits = entries[i].aside ? f.live : !f.aside;
    }
    if (!fits) {
      const std::string live = InFolder(folder, entries[i].name);
      failures->push_back(live + " is " + (f.live ? "there" : "missing") + ", " + live + kBuildingSuffix + " is " +
                          (f.building ? "there" : "missing") + ", " + live + kSetAsideSuffix + " is " +
                          (f.aside ? "there" : "missing") + (entries[i].aside ? "" : ", and no database was set aside"));
    }
  }
  if (!failures->empty()) return Settled::kOdd;

  bool whole = true;
  for (std::size_t i = entries.size(); i-- > 0;) {
    const std::string live = InFolder(folder, entries[i].name);
    const Files& f = files[i];
    if (!undo) {
      if (f.aside) whole = Remove(live + kSetAsideSuffix, failures) && whole;
    } else if (f.building) {
      if (!f.live && f.aside) whole = Rename(live + kSetAsideSuffix, live, failures) && whole;
    } else if (f.live && (f.aside || !entries[i].aside)) {
      // The built one goes back to its own name before the earlier one returns, so that a stop
      // in between still finds every built database and its earlier one.
      if (Rename(live, live + kBuildingSuffix, failures)) {
        if (f.aside) whole = Rename(live + kSetAsideSuffix, live, failures) && whole;
      } else {
        whole = false;
      }
    }
  }
  // The built files go only once every earlier database is back.
  if (undo && whole) {
    for (const Entry& entry : entries) whole = Remove(InFolder(folder, entry.name) + kBuildingSuffix, failures) && whole;
  }
  if (whole && !DeleteFileA(RecordPath(folder).c_str())) {
    failures->push_back(SystemText(RecordPath(folder) + " could not be removed"));
    whole = false;
  }
  if (undo) return whole ? Settled::kUndone : Settled::kUndoFailed;
  return whole ? Settled::kFinished : Settled::kFinishFailed;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n" + line;
  return text;
}

// The names of the files of `folder` that end in `suffix`.
std::vector<std::string> FilesEndingIn(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA(InFolder(folder, "*" + suffix).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), std::string::npos, suffix) == 0) {
      names.push_back(name);
    }
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return names;
}

}  // namespace

Placement PlaceBuiltDatabases(const std::string& folder, const std::vector<std::string>& names,
                              std::vector<std::string>* failures) {
  if (names.empty()) return Placement::kPlaced;
  std::vector<Entry> entries;
  for (const std::string& name : names) {
    const std::string live = InFolder(folder, name);
    if (FileExists(live + kSetAsideSuffix)) {
      failures->push_back(live + kSetAsideSuffix +
                          ": an earlier database waits under this name; move it out of the data folder first");
    }
    entries.push_back({name, FileExists(live)});
  }
  if (!failures->empty()) return Placement::kUndone;
  std::string error;
  if (!WriteRecord(folder, entries, &error)) {
    failures->push_back(error);
    return Placement::kUndone;
  }
  for (const Entry& entry : entries) {
    const std::string live = InFolder(folder, entry.name);
    if (entry.aside && !Rename(live, live + kSetAsideSuffix, failures)) break;
    if (!Rename(live + kBuildingSuffix, live, failures)) break;
  }
  // Whatever failed above is already in *failures; Settle adds its own.
  std::vector<std::string> settling;
  const Settled settled = Settle(folder, entries, &settling);
  failures->insert(failures->end(), settling.begin(), settling.end());
  switch (settled) {
    case Settled::kFinished:
    case Settled::kFinishFailed:
      return Placement::kPlaced;
    case Settled::kUndone:
      return Placement::kUndone;
    default:
      return Placement::kLeft;
  }
}

bool RecoverPlacement(const std::string& folder, std::string* error) {
  const std::string path = RecordPath(folder);
  std::string text;
  std::string reason;
  const Read read = ReadRecord(path, &text, &reason);
  if (read == Read::kNone) {
    // A run stopped before its placement began moved no database; what it built, and a record
    // it had not yet renamed into place, are only copies. Their removal failing leaves files that
    // the next import writes over.
    (void)DeleteFileA((path + kPartialSuffix).c_str());
    for (const std::string& name : FilesEndingIn(folder, kBuildingSuffix)) {
      (void)NoxDeleteDatabaseFile(InFolder(folder, name).c_str());
    }
    // A build stopped as the engine renamed it into place leaves it under the engine's own
    // temporary name beside the built one's.
    for (const std::string& name : FilesEndingIn(folder, kPartialSuffix)) {
      if (name.find(std::string(kBuildingSuffix) + ".") != std::string::npos) {
        (void)DeleteFileA(InFolder(folder, name).c_str());
      }
    }
    return true;
  }
  const std::string opening = "The record of an interrupted import \"" + path + "\"";
  std::vector<Entry> entries;
  if (read == Read::kRead) entries = ParseRecord(text, &reason);
  if (entries.empty()) {
    *error = opening + " cannot be used: " + reason + ". " + kKeptText;
    return false;
  }
  std::vector<std::string> failures;
  switch (Settle(folder, entries, &failures)) {
    case Settled::kFinished:
    case Settled::kUndone:
      return true;
    case Settled::kOdd:
      *error = opening + " does not match the files of the folder. " + kKeptText + Joined(failures);
      return false;
    default:
      *error = opening + " could not be carried out to its end; it is tried again at the next start. Close any "
                         "other program that uses the data folder." +
               Joined(failures);
      return false;
  }
}

bool PlacementRecordLeft(const std::string& folder) { return !datalayer::FileIsMissing(RecordPath(folder).c_str()); }
