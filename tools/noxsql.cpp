// noxsql: drives the engine from outside through its wrapper classes, one command a line from
// standard input, so that databases can be built, changed and checked by scripts. `noxsql --help`
// prints the commands (kHelp below).
//
// The database is created when the file does not exist (records in handheld byte order with
// --handheld; an existing file is opened in the order the flag names). A name that holds anything
// but a regular file is refused, and a link is followed to the file it names, as pdbtool does
// (tools/OutputFiles.h). An empty part means none; the where text is passed as written. Success
// prints the rows or "OK"; a failure prints "ERR <code>: <error text>" and the shell goes on.
// Blank lines and lines that begin with "--" are skipped. Exit status 0 when every line
// succeeded, 1 otherwise, 2 for a bad command line. An answer that cannot be written (standard
// output closed or full) ends the shell at once with a message on standard error and status 1:
// the lines after it are not run, since nobody would learn what they did.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Nox.h"
#include "engine/NoxCatalog.h"
#include "engine/NoxClasses.h"
#include "engine/NoxCursor.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxResultText.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableDesc.h"
#include "engine/NoxTypes.h"
#include "engine/NoxValue.h"
#include "engine/storage/ZpoContext.h"
#include "platform/win/WinFile.h"
#include "tools/OutputFiles.h"
#include "tools/StandardStreams.h"

namespace {

constexpr std::uint32_t kCreator = NoxFourCC("V318");
constexpr const char* kType = "DATA";
constexpr const char* kAppName = "Trimvantage";

constexpr const char* kUsage = "usage: noxsql [--handheld] DBFILE\n";
constexpr const char* kHelp =
    "Commands, one a line on standard input:\n"
    "  create table ... / insert ... / update ... / alter ...   run as statements\n"
    "  .select TABLE | WHERE TEXT | ORDER TEXT   one line per row: value texts joined by \"|\"\n"
    "  .delete TABLE | WHERE TEXT\n"
    "  .drop TABLE\n"
    "  .tables                                   live table names in directory order\n"
    "  .schema TABLE                             the table's create text\n"
    "  .schema-access TABLE                      the same in the Access dialect\n"
    "  .note [TEXT]                              sets the database note, or prints it without TEXT\n"
    "  .purge                                    the purge after a HotSync\n"
    "  .copy TABLE NEWNAME [OTHERDB]             copies the table with its records, into the database\n"
    "                                            file OTHERDB when given (created in this database's\n"
    "                                            byte order when missing)\n"
    "  .rename TABLE NEWNAME\n"
    "An empty part means none. Each line answers its rows, OK, or ERR <code>: <text>.\n";

std::string Trim(std::string_view text) {
  const char* blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return std::string();
  const std::size_t last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

bool FileExists(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() != ERROR_FILE_NOT_FOUND;
  CloseHandle(file);
  return true;
}

// The parts of "A | B | C" split at bars outside quoted literals and parentheses, each trimmed.
std::vector<std::string> SplitParts(std::string_view text) {
  std::vector<std::string> parts;
  while (true) {
    const std::size_t bar = NoxFindTopLevel(text, "|");
    parts.push_back(Trim(text.substr(0, bar)));
    if (bar >= text.size()) break;
    text.remove_prefix(bar + 1);
  }
  return parts;
}

// Flushes the answers written so far; false, with the reason on standard error, when they could
// not all be written.
bool AnswersWritten() { return tools::AnswersWritten("noxsql", static_cast<bool>(std::cout.flush())); }

const char* PartOrNone(const std::vector<std::string>& parts, std::size_t index) {
  return index < parts.size() && !parts[index].empty() ? parts[index].c_str() : nullptr;
}

class Shell {
 public:
  Shell(CNoxDatabase& database, std::ostream& out) : db_(database), out_(out) {}

  // Runs one command line; false when it failed.
  bool Run(const std::string& line) {
    std::vector<std::string> rows;
    const NOX_ERR err = NoxReported(db_.GetHandle(), [&] { return Dispatch(line, &rows); });
    if (err != NOX_OK) {
      out_ << "ERR " << err << ": " << db_.GetErrorText() << "\n";
      return false;
    }
    if (rows.empty() && !printsRows_) rows.push_back("OK");
    for (const std::string& row : rows) out_ << row << "\n";
    return true;
  }

 private:
  NOX_ERR Dispatch(const std::string& line, std::vector<std::string>* rows) {
    NOX_DB* handle = db_.GetHandle();
    printsRows_ = false;
    std::string first;
    const int consumed = NoxReadWord(line.c_str(), &first);
    std::string second;
    NoxReadWord(line.c_str() + consumed, &second);
    CNoxTable table(handle);
    if (NoxNamesEqual(first, "create") && NoxNamesEqual(second, "table")) {
      return db_.IsOpen() ? NoxExecCreateTableSQL(handle, line.c_str()) : NOX_ERR_NOT_OPEN;
    }
    if (NoxNamesEqual(first, "insert")) return table.ExecuteInsert(line.c_str());
    if (NoxNamesEqual(first, "update")) return table.ExecuteUpdate(line.c_str());
    if (NoxNamesEqual(first, "alter")) {
      return db_.IsOpen() ? NoxExecAlterSQL(handle, line.c_str()) : NOX_ERR_NOT_OPEN;
    }
    if (line[0] != '.') return Unknown(line);

    const std::size_t wordEnd = std::min(line.find_first_of(" \t"), line.size());
    const std::string command = line.substr(1, wordEnd - 1);
    const std::string rest = Trim(std::string_view(line).substr(wordEnd));
    if (NoxNamesEqual(command, "select")) return Select(rest, rows);
    if (NoxNamesEqual(command, "delete")) {
      const std::vector<std::string> parts = SplitParts(rest);
      return table.DeleteWhere(parts[0].c_str(), PartOrNone(parts, 1));
    }
    if (NoxNamesEqual(command, "drop")) return NoxDropTable(handle, rest.c_str());
    if (NoxNamesEqual(command, "tables")) return Tables(rows);
    if (NoxNamesEqual(command, "schema")) return Schema(rest, rows, NOX_DIALECT_ENGINE);
    if (NoxNamesEqual(command, "schema-access")) return Schema(rest, rows, NOX_DIALECT_ACCESS);
    if (NoxNamesEqual(command, "note")) return Note(rest, rows);
    if (NoxNamesEqual(command, "purge")) return NoxHotSyncClearRec(handle, false);
    if (NoxNamesEqual(command, "copy")) return Copy(rest);
    if (NoxNamesEqual(command, "rename")) {
      const Names names = ReadNames(rest);
      return NoxRenameTable(handle, names.table.c_str(), names.newName.c_str());
    }
    return Unknown(line);
  }

  NOX_ERR Select(const std::string& rest, std::vector<std::string>* rows) {
    printsRows_ = true;
    const std::vector<std::string> parts = SplitParts(rest);
    CNoxRecordset recordset(db_);
    if (const NOX_ERR err = recordset.Open(parts[0].c_str(), PartOrNone(parts, 1), PartOrNone(parts, 2));
        err != NOX_OK) {
      return err;
    }
    const std::uint16_t fields = NoxGetResultDesc(recordset.GetResultSet())->FieldCount();
    const std::uint16_t count = recordset.GetRecordCount();
    for (std::uint16_t i = 0; i < count; ++i) {
      if (i > 0) {
        if (const NOX_ERR err = recordset.Move(1); err != NOX_OK) return err;
      }
      std::string row;
      for (std::uint16_t field = 0; field < fields; ++field) {
        const char* text = recordset.GetText(field);
        if (!text) return ReadFailure(recordset, field);
        if (field > 0) row += '|';
        row += text;
      }
      rows->push_back(row);
    }
    return NOX_OK;
  }

  // The code of a field read that gave no text.
  static NOX_ERR ReadFailure(CNoxRecordset& recordset, std::uint16_t field) {
    NOX_VALUE value{};
    const NOX_ERR err = recordset.GetValue(field, &value);
    NoxFreeValueText(&value);
    return err != NOX_OK ? err : NOX_ERR_NO_MEMORY;
  }

  NOX_ERR Tables(std::vector<std::string>* rows) {
    printsRows_ = true;
    return NoxListTables(db_.GetHandle(), rows);
  }

  NOX_ERR Schema(const std::string& tableName, std::vector<std::string>* rows, int dialect) {
    NOX_TBLDESC* loaded = nullptr;
    if (const NOX_ERR err = NoxDescribeTable(db_.GetHandle(), tableName.c_str(), &loaded); err != NOX_OK) return err;
    const std::unique_ptr<NOX_TBLDESC> desc(loaded);
    std::string text;
    if (const NOX_ERR err = NoxGenCreateTableSQL(desc.get(), &text, dialect); err != NOX_OK) return err;
    rows->push_back(text);
    return NOX_OK;
  }

  NOX_ERR Note(const std::string& text, std::vector<std::string>* rows) {
    if (!text.empty()) return NoxSetDatabaseNote(db_.GetHandle(), text.c_str());
    printsRows_ = true;
    std::string note;
    if (const NOX_ERR err = NoxGetDatabaseNote(db_.GetHandle(), &note); err != NOX_OK) return err;
    rows->push_back(note);
    return NOX_OK;
  }

  // "TABLE NEWNAME REST": two names (bracketed or not) and the trimmed rest.
  struct Names {
    std::string table;
    std::string newName;
    std::string rest;
  };
  static Names ReadNames(const std::string& text) {
    Names names;
    const int first = NoxReadWord(text.c_str(), &names.table);
    const int second = NoxReadWord(text.c_str() + first, &names.newName);
    names.rest = Trim(std::string_view(text).substr(static_cast<std::size_t>(first + second)));
    return names;
  }

  NOX_ERR Copy(const std::string& text) {
    const Names names = ReadNames(text);
    NOX_DB* handle = db_.GetHandle();
    if (names.rest.empty()) return NoxCopyTable(handle, names.table.c_str(), names.newName.c_str(), nullptr, true);
    std::string file;
    std::string refusal;
    if (!tools::WritableName(names.rest, &file, &refusal)) {
      NoxSetError(handle, "%s", refusal.c_str());
      return NOX_ERR_OPEN_DB;
    }
    CNoxDatabase other;
    NOX_ERR err = other.SetParams(kCreator, file.c_str(), kType, handle->environment);
    other.SetByteOrder(handle->handheldByteOrder);
    if (err == NOX_OK && !FileExists(file)) err = other.Create();
    if (err == NOX_OK) err = NoxCopyTable(handle, names.table.c_str(), names.newName.c_str(), other.GetHandle(), true);
    // A failure on the other database's side left its message there.
    if (err != NOX_OK && handle->errorText[0] == '\0' && other.GetHandle()) {
      NoxSetError(handle, "%s", other.GetErrorText());
    }
    return err;
  }

  NOX_ERR Unknown(const std::string& line) {
    NoxSetError(db_.GetHandle(), "Unknown command [%s]!", line.c_str());
    return NOX_ERR_PARAM;
  }

  CNoxDatabase& db_;
  std::ostream& out_;
  bool printsRows_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << kUsage << kHelp;
    return AnswersWritten() ? 0 : 1;
  }
  bool handheld = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--handheld") == 0 && !path) {
      handheld = true;
    } else if (!path && argv[i][0] != '\0' && argv[i][0] != '-') {
      // A word that looks like an option (--help) is not taken for a file to create; a file
      // whose name begins with "-" is named as ./-name.
      path = argv[i];
    } else {
      path = nullptr;
      break;
    }
  }
  if (!path || (argc != 2 && argc != 3) || (argc == 3 && !handheld)) {
    std::fprintf(stderr, "%snoxsql --help lists the commands.\n", kUsage);
    return 2;
  }

  // A closed descriptor would be taken by the database file, and answers written into it.
  if (!tools::StandardStreamsOpen("noxsql")) return 1;

  // The shell's environment registers the built-in functions like any program's.
  CNoxEnvironment environment(kAppName, kCreator, true);
  std::string file;
  std::string refusal;
  if (!tools::WritableName(path, &file, &refusal)) {
    std::cout << "ERR " << NOX_ERR_OPEN_DB << ": " << refusal << "\n";
    (void)AnswersWritten();
    return 1;
  }
  CNoxDatabase database;
  NOX_ERR err = database.SetParams(kCreator, file.c_str(), kType, &environment);
  database.SetByteOrder(handheld ? 1 : 0);
  const bool creating = err == NOX_OK && !FileExists(file);
  if (creating) err = database.Create();
  if (err == NOX_OK) err = database.Open();
  if (err != NOX_OK) {
    // The engine's sentence names neither the file nor why: the system's does, when a file call
    // failed; otherwise the file is not one the engine can read.
    const std::string system = zpoLastErrorText();
    const std::string why = !system.empty() ? Trim(system)
                            : creating      ? "it cannot be created"
                                            : "not an engine database file, or damaged";
    std::cout << "ERR " << err << ": " << path << ": " << why << " (" << database.GetErrorText() << ")\n";
    (void)AnswersWritten();
    return 1;
  }

  Shell shell(database, std::cout);
  bool allSucceeded = true;
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::string command = Trim(line);
    if (command.empty() || command.rfind("--", 0) == 0) continue;
    allSucceeded = shell.Run(command) && allSucceeded;
    if (!AnswersWritten()) {
      (void)database.Close();
      return 1;
    }
  }
  if (database.Close() != NOX_OK) allSucceeded = false;
  return allSucceeded ? 0 : 1;
}
