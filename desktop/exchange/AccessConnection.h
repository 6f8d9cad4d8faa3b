// What the Access export and import share: the exchange's error text, the failures a run reports,
// opening a connection to an Access file, creating a new Access file and listing its tables.
//
// Every ADO failure the exchange catches is formatted into theAdoErrorText, with a numbered marker
// of the step that failed appended to it, and - since a run must never end as a success after a
// failure - noted as one line of the run's failures, which the command shows the user.
// Connections are ADO handles the caller owns (Release, or let them go).
#pragma once

#include <string>
#include <vector>

#include "platform/ado/Ado.h"

// The last formatted ADO error and the failure markers written after it.
extern std::string theAdoErrorText;

// The failure markers: each names the step that failed.
namespace adomarker {
inline constexpr char kOpenConnection[] = "No.01\n";
inline constexpr char kFetchColumn[] = "No.02\n";
inline constexpr char kReadColumn[] = "No.03\n";
inline constexpr char kCreateFile[] = "No.14\n";
inline constexpr char kOpenExportRows[] = "No.15\n";
inline constexpr char kSetField[] = "No.16\n";
inline constexpr char kSaveRow[] = "No.17\n";
inline constexpr char kFetchTable[] = "No.18\n";
inline constexpr char kDropTable[] = "No.20\n";
inline constexpr char kCreateTable[] = "No.21\n";
inline constexpr char kFindTable[] = "No.22\n";
inline constexpr char kAddKeyColumn[] = "No.23\n";
}  // namespace adomarker

// Overwrites theAdoErrorText with the error's code, the system's text for it, its source and its
// description.
void FormatAdoError(const ado::ComError& error);

// One line per failure of a run, for the user; empty when everything went well.
using ExchangeFailures = std::vector<std::string>;

// FormatAdoError, then `marker` (when given) appended to theAdoErrorText, and "<what>: <the
// error's description>" added to the failures (when given).
void NoteAdoFailure(const ado::ComError& error, const char* marker, ExchangeFailures* failures,
                    const std::string& what);

// "Provider=...;Data source = <path>;Jet OLEDB:Engine Type=5;": the path stands as one value.
std::string JetConnectionText(const std::string& path);

// An open connection to the Access file at `path` (a Windows path), or a null one after
// FormatAdoError and the marker No.01; `failure` (when given) then receives the error's
// description.
ado::Connection OpenJetConnection(const std::string& path, std::string* failure = nullptr);

// 0 when a new Access file was made at `path`; 1 when not (a file there already, or it could not
// be written), after FormatAdoError and the marker No.14, with the description in `failure`.
int CreateAccessDatabase(const std::string& path, std::string* failure = nullptr);

// A collection's item index as the exchange passes it.
inline ado::Variant ItemIndex(long i) { return ado::Variant::I4(static_cast<std::int32_t>(i)); }

// Every table of the connection's catalogue, in catalogue order. A table that cannot be fetched is
// left out, after `marker` (when given) and a line in `failures`. Throws what the catalogue itself
// throws (no catalogue, no table count).
std::vector<ado::Table> CatalogTables(const ado::Connection& connection, const char* marker, ExchangeFailures* failures);
// True for an ordinary table (not a system table, view or link).
bool IsOrdinaryTable(const ado::Table& table);

// The names of the ordinary tables of the connection's file, in catalogue order.
struct AccessTableList {
  std::vector<std::string> names;
};
// Fills `list`; a table that cannot be fetched is left out, after the marker No.18 and a line in
// `failures`. A failure outside the table fetches (the catalogue itself) is a failure line and an
// empty list; false then.
bool ListAccessTables(const ado::Connection& connection, AccessTableList* list, ExchangeFailures* failures);
