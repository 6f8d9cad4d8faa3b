#include "desktop/data/DatabasePlacement.h"

#include <strings.h>

#include <cstring>

#include "desktop/data/ProgramFiles.h"
#include "desktop/data/Statements.h"
#include "engine/Nox.h"
#include "engine/NoxClasses.h"
#include "engine/NoxJournal.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinShell.h"

namespace {

constexpr char kHeader[] = "Trimvantage placement 1";
constexpr char kEndLine[] = "end";
constexpr char kAsideWord[] = "aside";
constexpr char kNewWord[] = "new";
// Far more than any folder's databases take; a longer file is no record.
constexpr DWORD kLargestRecord = 1 << 20;
constexpr std::size_t kLongestSize = 20;
constexpr std::size_t kChecksumDigits = 16;
constexpr char kHexDigits[] = "0123456789abcdef";

constexpr char kKeptText[] =
    "Nothing was changed. The earlier databases end in .before-import, the imported ones in .importing: put each "
    "database of the folder in place by hand, remove the record, then start Trimvantage again.";

struct Entry {
  std::string name;
  bool aside = false;        // a live database of that name steps aside
  BuiltDatabasePrint built;  // the database the import built for the name
};

std::string InFolder(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

std::string RecordPath(const std::string& folder) { return InFolder(folder, kPlacementRecordName); }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), std::string::npos, end) == 0;
}

// Only the product's databases are ever placed: the data folder is also the program's folder, and
// a record naming anything else would move or remove a file the import never built.
bool IsPlacedName(const std::string& name) { return EndsWith(name, kDatabaseExtension) && IsProductDatabaseName(name); }

std::string ChecksumText(std::uint64_t checksum) {
  std::string text(kChecksumDigits, '0');
  for (std::size_t i = kChecksumDigits; i-- > 0; checksum >>= 4) text[i] = kHexDigits[checksum & 0xF];
  return text;
}

bool ParseSize(const std::string& text, std::uint64_t* size) {
  if (text.empty() || text.size() > kLongestSize) return false;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *size = value;
  return true;
}

bool ParseChecksum(const std::string& text, std::uint64_t* checksum) {
  if (text.size() != kChecksumDigits) return false;
  std::uint64_t value = 0;
  for (const char c : text) {
    const char* digit = std::strchr(kHexDigits, c);
    if (c == '\0' || !digit) return false;
    value = value << 4 | static_cast<std::uint64_t>(digit - kHexDigits);
  }
  *checksum = value;
  return true;
}

std::string RecordText(const std::vector<Entry>& entries) {
  std::string text = std::string(kHeader) + "\n";
  for (const Entry& entry : entries) {
    text += std::string(entry.aside ? kAsideWord : kNewWord) + " " + entry.name + " " +
            std::to_string(entry.built.size) + " " + ChecksumText(entry.built.checksum) + "\n";
  }
  return text + kEndLine + "\n";
}

// The words of a line between single blanks.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  for (std::size_t blank; (blank = line.find(' ', at)) != std::string::npos; at = blank + 1) {
    words.push_back(line.substr(at, blank - at));
  }
  words.push_back(line.substr(at));
  return words;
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
    const std::vector<std::string> words = Words(content);
    Entry entry;
    if ((words[0] != kAsideWord && words[0] != kNewWord) || words.size() < 2 || !IsPlacedName(words[1])) {
      *reason = where + " names no database of the program";
      return {};
    }
    entry.name = words[1];
    entry.aside = words[0] == kAsideWord;
    if (words.size() != 4 || !ParseSize(words[2], &entry.built.size) ||
        !ParseChecksum(words[3], &entry.built.checksum)) {
      *reason = where + " does not give the size and checksum of the database the import built";
      return {};
    }
    for (const Entry& earlier : entries) {
      if (strcasecmp(earlier.name.c_str(), entry.name.c_str()) == 0) {
        *reason = where + " names " + entry.name + " again";
        return {};
      }
    }
    entries.push_back(std::move(entry));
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
  switch (ReadSmallFile(path, kLargestRecord, text)) {
    case SmallFileRead::kNone: return Read::kNone;
    case SmallFileRead::kRead: return Read::kRead;
    case SmallFileRead::kTooLarge: *error = "it is larger than any placement record"; return Read::kFailed;
    case SmallFileRead::kFailed: break;
  }
  *error = SystemText("it cannot be read");
  return Read::kFailed;
}

// FNV-1a over the bytes read from `file` to its end.
bool ChecksumOf(HANDLE file, BuiltDatabasePrint* print) {
  constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
  constexpr std::uint64_t kPrime = 0x100000001b3ull;
  std::vector<std::uint8_t> buffer(1 << 16);
  BuiltDatabasePrint read{0, kOffsetBasis};
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return false;
    if (got == 0) break;
    for (DWORD i = 0; i < got; ++i) read.checksum = (read.checksum ^ buffer[i]) * kPrime;
    read.size += got;
  }
  *print = read;
  return true;
}

// Reads the built database at `path` for its record and puts its bytes on the disk: a placed
// database must be whole before a record can say it is in place.
bool PrintAndFlush(const std::string& path, BuiltDatabasePrint* print) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool done = ChecksumOf(file, print) && FlushFileBuffers(file);
  const DWORD code = GetLastError();
  done = CloseHandle(file) && done;
  if (!done) SetLastError(code != ERROR_SUCCESS ? code : GetLastError());
  return done;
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

// Whether the file at `path` is the database the import built for `entry`.
bool IsBuilt(const std::string& path, const Entry& entry) {
  BuiltDatabasePrint print;
  return BuiltDatabaseChecksum(path, &print) && print.size == entry.built.size &&
         print.checksum == entry.built.checksum;
}

// Finishes the placement of `entries` when no built database waits any more, else undoes it, and
// then removes the record. Only states that the placement's renames, in any order of its entries
// and from either end, leave are taken, and only when every file they take for a built database
// is the one the record describes; any other (kOdd) changes nothing and leaves a line per odd
// database in *failures.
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
    const std::string live = InFolder(folder, entries[i].name);
    bool fits;
    std::string built;  // the file the state takes for the built database, when it takes one
    if (f.building) {
      // Not yet in place: the live one is where it was, or aside.
      fits = entries[i].aside ? f.live != f.aside : !f.live && !f.aside;
      built = live + kBuildingSuffix;
    } else {
      // In place, or taken back with its built file already removed.
      fits = entries[i].aside ? f.live : !f.aside;
      // A live database beside its set-aside one, or one where there was none, is the built one.
      if (f.live && (f.aside || !entries[i].aside)) built = live;
    }
    if (!fits) {
      failures->push_back(live + " is " + (f.live ? "there" : "missing") + ", " + live + kBuildingSuffix + " is " +
                          (f.building ? "there" : "missing") + ", " + live + kSetAsideSuffix + " is " +
                          (f.aside ? "there" : "missing") + (entries[i].aside ? "" : ", and no database was set aside"));
    } else if (!built.empty() && !IsBuilt(built, entries[i])) {
      failures->push_back(built + " is not the database the import built: its size or checksum is not the record's");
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

// Whether `name` is a file an import leaves while it builds a product database: the built file,
// the engine's file it is created under ("<db>.importing.<pid>-<n>.tmp"), the journal of either,
// or the record not yet renamed into place.
bool IsImportLeftover(std::string name) {
  if (name == std::string(kPlacementRecordName) + kPartialSuffix) return true;
  // What the engine appends to a database file's name for its journal.
  const std::string journal = NoxJournalPath("");
  if (EndsWith(name, journal)) name.resize(name.size() - journal.size());
  const std::size_t building = name.find(kBuildingSuffix);
  if (building == std::string::npos || !IsPlacedName(name.substr(0, building))) return false;
  const std::string rest = name.substr(building + std::strlen(kBuildingSuffix));
  if (rest.empty()) return true;
  // "." pid "-" n ".tmp"
  const std::size_t partial = std::strlen(kPartialSuffix);
  if (rest.size() <= 1 + partial || rest[0] != '.' || !EndsWith(rest, kPartialSuffix)) return false;
  const std::string numbers = rest.substr(1, rest.size() - 1 - partial);
  const std::size_t dash = numbers.find('-');
  const auto digits = [](const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  };
  return dash != std::string::npos && digits(numbers.substr(0, dash)) && digits(numbers.substr(dash + 1));
}

// Removes what stopped imports left in `folder` while they built (IsImportLeftover). A removal
// that fails leaves a file that the next import writes over, or removes again.
void RemoveImportLeftovers(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA(InFolder(folder, "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsImportLeftover(found.cFileName)) {
      names.push_back(found.cFileName);
    }
  } while (FindNextFileA(find, &found));
  FindClose(find);
  for (const std::string& name : names) {
    const std::string path = InFolder(folder, name);
    // A built database goes with its journal.
    if (EndsWith(name, kBuildingSuffix)) {
      (void)NoxDeleteDatabaseFile(path.c_str());
    } else {
      (void)DeleteFileA(path.c_str());
    }
  }
}

}  // namespace

Placement PlaceBuiltDatabases(const std::string& folder, const std::vector<std::string>& names,
                              std::vector<std::string>* failures) {
  if (names.empty()) return Placement::kPlaced;
  std::vector<Entry> entries;
  for (const std::string& name : names) {
    const std::string live = InFolder(folder, name);
    Entry entry{name, FileExists(live), {}};
    if (!IsPlacedName(name)) {
      failures->push_back(live + ": only the program's databases are put in place");
    } else if (FileExists(live + kSetAsideSuffix)) {
      failures->push_back(live + kSetAsideSuffix +
                          ": an earlier database waits under this name; move it out of the data folder first");
    } else if (!PrintAndFlush(live + kBuildingSuffix, &entry.built)) {
      failures->push_back(SystemText(live + kBuildingSuffix + " could not be read and put on the disk"));
    }
    entries.push_back(std::move(entry));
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
    // it had not yet renamed into place, are only copies.
    RemoveImportLeftovers(folder);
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
      RemoveImportLeftovers(folder);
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

bool BuiltDatabaseChecksum(const std::string& path, BuiltDatabasePrint* print) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool read = ChecksumOf(file, print);
  const DWORD code = GetLastError();
  // A handle opened only for reading has nothing to lose at its close.
  (void)CloseHandle(file);
  SetLastError(code);
  return read;
}
