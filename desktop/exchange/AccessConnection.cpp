/*
 * Turns ADO exceptions into readable text and failure lines, and wraps the steps the exchange
 * takes on an Access file through Jet. A caught error is formatted into the one shared text, which
 * the next failure overwrites, then given its marker and added to the caller's list. Opening and
 * creating a file catch ADO errors themselves, while fetching the catalogue notes errors of single
 * tables and lets the rest reach its caller.
 */
#include "desktop/exchange/AccessConnection.h"

#include <cstdio>
#include <strings.h>

std::string theAdoErrorText;

namespace {

// Stands for a source or description the error does not carry.
constexpr char kNoText[] = "(none)";

const char* OrNone(const std::string& text) { return text.empty() ? kNoText : text.c_str(); }

}  // namespace

void FormatAdoError(const ado::ComError& error) {
  const std::string meaning = error.ErrorMessage();
  const char* format = "ADO Error Code = %08lx\n\tCode meaning = %s\n\tSource = %s\n\tDescription = %s\n";
  // The cast to 32 bits stops a negative code from being sign-extended where long has 64 bits:
  // E_FAIL prints as 80004005, not ffffffff80004005.
  const unsigned long code = static_cast<std::uint32_t>(error.Error());
  // A first pass without a buffer only measures the text; a negative result, an encoding error,
  // becomes length 0 below and leaves the text empty.
  const int length = std::snprintf(nullptr, 0, format, code, meaning.c_str(), OrNone(error.Source()),
                                   OrNone(error.Description()));
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  // The extra byte is the string's own terminator; without it snprintf would cut off the last
  // character to make room for its null.
  std::snprintf(text.data(), text.size() + 1, format, code, meaning.c_str(), OrNone(error.Source()),
                OrNone(error.Description()));
  theAdoErrorText = text;
}

void NoteAdoFailure(const ado::ComError& error, const char* marker, ExchangeFailures* failures,
                    const std::string& what) {
  FormatAdoError(error);
  // Must follow FormatAdoError, which replaces the whole text and would wipe out the marker.
  if (marker) theAdoErrorText += marker;
  if (failures) {
    const std::string& reason = error.Description().empty() ? error.ErrorMessage() : error.Description();
    failures->push_back(what + ": " + reason);
  }
}

std::string JetConnectionText(const std::string& path) {
  // A ';' in a folder name would otherwise end the value and let the rest read as a property of
  // its own; a Windows path holds no '"', so quoting keeps it one value.
  const std::string value = path.find(';') == std::string::npos ? path : "\"" + path + "\"";
  return "Provider=Microsoft.JET.OLEDB.4.0;Data source = " + value + ";Jet OLEDB:Engine Type=5;";
}

ado::Connection OpenJetConnection(const std::string& path, std::string* failure) {
  ado::Connection connection;
  try {
    if (FAILED(connection.CreateInstance())) throw ado::ComError(E_FAIL, "ADODB.Connection", "");
    connection.PutCursorLocation(ado::adUseClient);
    connection.Open(JetConnectionText(path), "", "", 0);
  } catch (const ado::ComError& error) {
    ExchangeFailures noted;
    NoteAdoFailure(error, adomarker::kOpenConnection, &noted, path);
    if (failure) *failure = noted.front();
    // Callers test the handle to learn whether opening worked, so a created but unopened
    // connection must not be returned.
    connection.Release();
  }
  return connection;
}

int CreateAccessDatabase(const std::string& path, std::string* failure) {
  ado::Catalog catalog;
  int result = 0;
  try {
    if (FAILED(catalog.CreateInstance())) throw ado::ComError(E_FAIL, "ADOX.Catalog", "");
    catalog.Create(JetConnectionText(path));
  } catch (const ado::ComError& error) {
    ExchangeFailures noted;
    NoteAdoFailure(error, adomarker::kCreateFile, &noted, path);
    if (failure) *failure = noted.front();
    result = 1;
  }
  catalog.Release();
  return result;
}

std::vector<ado::Table> CatalogTables(const ado::Connection& connection, const char* marker, ExchangeFailures* failures) {
  ado::Catalog catalog;
  if (FAILED(catalog.CreateInstance())) throw ado::ComError(E_FAIL, "ADOX.Catalog", "");
  catalog.PutActiveConnection(connection);
  const ado::Tables tables = catalog.GetTables();
  const long count = tables.GetCount();
  std::vector<ado::Table> all;
  for (long i = 0; i < count; ++i) {
    // Caught inside the loop, so one bad table costs only itself; the number in the failure line
    // counts from 1.
    try {
      all.push_back(tables.GetItem(ItemIndex(i)));
    } catch (const ado::ComError& error) {
      NoteAdoFailure(error, marker, failures, "catalogue table " + std::to_string(i + 1));
    }
  }
  return all;
}

bool IsOrdinaryTable(const ado::Table& table) { return strcasecmp(table.GetType().c_str(), "TABLE") == 0; }

bool ListAccessTables(const ado::Connection& connection, AccessTableList* list, ExchangeFailures* failures) {
  list->names.clear();
  try {
    for (const ado::Table& table : CatalogTables(connection, adomarker::kFetchTable, failures)) {
      if (IsOrdinaryTable(table)) list->names.push_back(table.GetName());
    }
  } catch (const ado::ComError& error) {
    NoteAdoFailure(error, nullptr, failures, "the Access file's catalogue");
    // A type or name that throws midway would otherwise leave a partial list behind the false
    // answer.
    list->names.clear();
    return false;
  }
  return true;
}
