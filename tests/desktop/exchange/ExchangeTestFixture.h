// A private machine for the exchange's tests: a prefix with a data folder "C:\Data" and a chosen
// folder "C:\Chosen", the engine's run context, engine databases made from statements, their rows
// read back as text, Access files made through the file model, and the independent readers of
// Access files (mdb-ver, mdb-tables, mdb-schema, mdb-export) run on a file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/DiagnosticLog.h"
#include "desktop/exchange/AccessConnection.h"
#include "engine/NoxCatalog.h"
#include "engine/NoxClasses.h"
#include "engine/NoxCursor.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableDesc.h"
#include "engine/NoxValue.h"
#include "platform/ado/Ado.h"
#include "platform/ado/jet/JetModel.h"
#include "platform/ado/jet/JetWriter.h"
#include "platform/win/Prefix.h"
#include "tests/support/ScopedPrefix.h"

namespace tv::test {

class ExchangeTest : public ::testing::Test {
 protected:
  static constexpr char kData[] = "C:\\Data";
  static constexpr char kChosen[] = "C:\\Chosen";

  ExchangeTest() {
    CDiagnosticLog::Instance()->Close();
    std::filesystem::create_directories(Native(kData));
    std::filesystem::create_directories(Native(kChosen));
    theAdoErrorText.clear();
  }
  ~ExchangeTest() override {
    ado::DisarmFault();
    CDiagnosticLog::Instance()->Close();
  }

  static std::string Win(const char* folder, const std::string& name) { return std::string(folder) + "\\" + name; }
  static std::string Native(const std::string& windowsPath) { return win::MapPath(windowsPath); }
  static bool Exists(const std::string& windowsPath) { return std::filesystem::exists(Native(windowsPath)); }

  // An engine database at `path` made by the create-table and insert statements.
  void MakeDatabase(const std::string& path, const std::vector<std::string>& statements) {
    CNoxDatabase db;
    ASSERT_EQ(db.SetParams(kDataCreator, path.c_str(), "DATA", &environment_), NOX_OK);
    (void)db.Drop();
    ASSERT_EQ(db.Create(), NOX_OK) << db.GetErrorText();
    ASSERT_EQ(db.Open(), NOX_OK) << db.GetErrorText();
    CNoxTable table(db.GetHandle());
    for (const std::string& statement : statements) {
      const bool create = statement.rfind("create", 0) == 0 || statement.rfind("CREATE", 0) == 0;
      const NOX_ERR err = create ? NoxExecCreateTableSQL(db.GetHandle(), statement.c_str())
                                 : table.ExecuteInsert(statement.c_str());
      ASSERT_EQ(err, NOX_OK) << statement << ": " << db.GetErrorText();
    }
    db.Close();
  }

  // The database's tables in directory order.
  std::vector<std::string> Tables(const std::string& path) {
    CNoxDatabase db;
    std::vector<std::string> names;
    EXPECT_EQ(db.SetParams(kDataCreator, path.c_str(), "DATA", &environment_), NOX_OK);
    EXPECT_EQ(db.Open(), NOX_OK) << db.GetErrorText();
    EXPECT_EQ(NoxListTables(db.GetHandle(), &names), NOX_OK);
    db.Close();
    return names;
  }

  // Each row of the table as "v1|v2|...": numbers as %.9g, texts as stored, dates as "yyyymmdd
  // hhmmss", null as "NULL"; with the field names and key levels of the table first ("Name:1").
  std::vector<std::string> Rows(const std::string& path, const std::string& table) {
    CNoxDatabase db;
    std::vector<std::string> rows;
    EXPECT_EQ(db.SetParams(kDataCreator, path.c_str(), "DATA", &environment_), NOX_OK);
    EXPECT_EQ(db.Open(), NOX_OK) << db.GetErrorText();
    CNoxRecordset rs(db);
    if (rs.Open(table.c_str()) != NOX_OK) {
      ADD_FAILURE() << table << ": " << db.GetErrorText();
      return rows;
    }
    const NOX_TBLDESC& desc = *NoxGetResultDesc(rs.GetResultSet());
    std::string header;
    for (std::size_t i = 0; i < desc.FieldCount(); ++i) {
      header += (i ? "|" : "") + std::string(desc.fields[i].Name()) + ":" + std::to_string(desc.fields[i].KeyLevel());
    }
    rows.push_back(header);
    for (std::uint16_t r = 0; r < rs.GetRecordCount(); ++r) {
      EXPECT_EQ(NoxMoveCursorTo(rs.GetResultSet(), static_cast<std::int16_t>(r)), NOX_OK);
      std::string row;
      for (std::uint16_t i = 0; i < desc.FieldCount(); ++i) {
        NOX_VALUE v{};
        EXPECT_EQ(rs.GetValue(i, &v), NOX_OK);
        row += i ? "|" : "";
        row += v.isNull ? "NULL" : Text(desc.fields[i].Type(), v);
        NoxFreeValueText(&v);
      }
      rows.push_back(row);
    }
    rs.Close();
    db.Close();
    return rows;
  }

  static std::string Text(NOX_TYPE type, const NOX_VALUE& v) {
    char text[64];
    switch (type) {
      case NOX_INT16: return std::to_string(v.v.i16);
      case NOX_UINT16:
      case NOX_BOOLEAN: return std::to_string(v.v.u16);
      case NOX_INT32: return std::to_string(v.v.i32);
      case NOX_UINT32: return std::to_string(v.v.u32);
      case NOX_CURRENCY: return std::to_string(v.v.currency) + "/10000";
      case NOX_FLOAT: std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v.v.f32)); return text;
      case NOX_DOUBLE: std::snprintf(text, sizeof text, "%.9g", v.v.f64); return text;
      case NOX_DATETIME: return std::to_string(v.v.dt.date) + " " + std::to_string(v.v.dt.time);
      case NOX_CHAR:
      case NOX_VARCHAR: return v.v.text ? std::string(v.v.text) : "";
      default: return "?";
    }
  }

  // An Access file written through the file model; with names that Access refuses when
  // `anyNames`.
  static void WriteAccess(const std::string& windowsPath, const jet::Database& database, bool anyNames = false) {
    std::vector<std::uint8_t> image;
    std::string error;
    ASSERT_TRUE(jet::EncodeDatabase(database, anyNames ? jet::NameCheck::kNone : jet::NameCheck::kAccessRules, &image,
                                    &error))
        << error;
    std::ofstream out(Native(windowsPath), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    ASSERT_TRUE(out.good());
  }

  // The rows of an Access table as "v1|v2|..." (numbers, texts; NULL for null), read through ADO.
  static std::vector<std::string> AccessRows(const std::string& windowsPath, const std::string& table) {
    std::vector<std::string> rows;
    ado::Connection connection = OpenJetConnection(windowsPath);
    if (!connection) {
      ADD_FAILURE() << theAdoErrorText;
      return rows;
    }
    ado::Recordset rs;
    EXPECT_EQ(rs.CreateInstance(), S_OK);
    rs.Open("select * from [" + table + "]", connection, ado::adOpenStatic, ado::adLockReadOnly, ado::adCmdText);
    const ado::Fields fields = rs.GetFields();
    while (!rs.GetEndOfFile()) {
      std::string row;
      for (long i = 0; i < fields.GetCount(); ++i) {
        const ado::Variant v = fields.GetItem(ado::Variant::I4(static_cast<std::int32_t>(i))).GetValue();
        row += i ? "|" : "";
        switch (v.vt) {
          case ado::VT_NULL: row += "NULL"; break;
          case ado::VT_BSTR: row += v.bstrVal(); break;
          case ado::VT_I2:
          case ado::VT_BOOL: row += std::to_string(v.iVal()); break;
          case ado::VT_UI1: row += std::to_string(v.bVal()); break;
          case ado::VT_I4: row += std::to_string(v.lVal()); break;
          default: {
            char text[64];
            std::snprintf(text, sizeof text, "%.9g", v.vt == ado::VT_R4 ? static_cast<double>(v.fltVal()) : v.dblVal());
            row += text;
          }
        }
      }
      rows.push_back(row);
      rs.MoveNext();
    }
    rs.Close();
    connection.Close();
    return rows;
  }
  // The names of the ordinary tables of an Access file.
  static std::vector<std::string> AccessTables(const std::string& windowsPath) {
    AccessTableList list;
    ExchangeFailures failures;
    ado::Connection connection = OpenJetConnection(windowsPath);
    EXPECT_TRUE(connection) << theAdoErrorText;
    if (connection) {
      EXPECT_TRUE(ListAccessTables(connection, &list, &failures));
    }
    return list.names;
  }

  // The standard output of an mdbtools program on the file; skips the test without the program.
  static std::string Tool(const std::string& program, const std::string& arguments) {
    if (std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) != 0) {
      return "<missing>";
    }
    std::string output;
    if (FILE* pipe = popen((program + " " + arguments + " 2>&1").c_str(), "r")) {
      char buffer[4096];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
      pclose(pipe);
    }
    return output;
  }
  static std::string Quoted(const std::string& windowsPath) { return "'" + Native(windowsPath) + "'"; }

  ScopedPrefix prefix_;
  CNoxEnvironment environment_{kAppFolderName, kDataCreator, true};
};

#define TV_REQUIRE_TOOL(output)                                    \
  if ((output) == "<missing>") GTEST_SKIP() << "mdbtools is missing"

}  // namespace tv::test
