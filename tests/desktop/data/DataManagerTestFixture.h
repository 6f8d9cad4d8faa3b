// A data folder of its own for each data-layer test ("C:\Data" in a private prefix, with a fresh
// diagnostic log), small catalogues made through the engine, statement runners, and readers of
// a database file's tables, columns, keys and capacities and of the log's lines.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/DiagnosticLog.h"
#include "engine/NoxCatalog.h"
#include "engine/NoxClasses.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableDesc.h"
#include "engine/NoxTypes.h"
#include "platform/win/Prefix.h"
#include "tests/support/ScopedPrefix.h"

namespace tv::test {

class DataLayerTest : public ::testing::Test {
 protected:
  static constexpr char kFolder[] = "C:\\Data";

  void SetUp() override {
    CDiagnosticLog::Instance()->Close();
    std::filesystem::create_directories(DataFile(""));
  }
  void TearDown() override { CDiagnosticLog::Instance()->Close(); }

  // The native path of a file in the data folder.
  std::string DataFile(const std::string& name) const { return prefix_.file("drive_c/Data/" + name); }
  // Its Windows path, as the data layer builds it.
  static std::string WinPath(const std::string& name) { return std::string(kFolder) + "\\" + name; }
  bool Exists(const std::string& name) const { return std::filesystem::exists(DataFile(name)); }
  std::string Bytes(const std::string& name) const {
    std::ifstream in(DataFile(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // A catalogue file made directly through the engine: the delivered tables with one row each.
  void MakeCatalog(const std::string& name, const std::vector<std::string>& statements) {
    CNoxEnvironment environment(kAppFolderName, kDataCreator, true);
    CNoxDatabase db;
    ASSERT_EQ(db.SetParams(kDataCreator, WinPath(name).c_str(), "DATA", &environment), NOX_OK);
    ASSERT_EQ(db.Create(), NOX_OK) << db.GetErrorText();
    ASSERT_EQ(db.Open(), NOX_OK) << db.GetErrorText();
    for (const std::string& statement : statements) ASSERT_EQ(Run(db, statement), NOX_OK) << statement;
    db.Close();
  }
  void MakeFoodDB() {
    MakeCatalog("FoodDB.wde",
                {"CREATE TABLE FoodGroup(FoodGroupID uint16 not null,FoodGroupName char(30),primary key(FoodGroupID))",
                 "CREATE TABLE FoodSubGroup(FoodGroupID uint16 not null,FoodSubGroupID uint16 not null,"
                 "FoodSubGroupName char(30),primary key(FoodGroupID,FoodSubGroupID))",
                 "CREATE TABLE Food(FoodGroupID uint16 not null,FoodSubGroupID uint16 not null,FoodName char(30) not "
                 "null,Size float,Units uint16,Calories float,Fat float,SaturatedFat float,Protein float,Carbohydrates "
                 "float,Fiber float,Sugar float,Cholesterol float,Sodium float,primary "
                 "key(FoodGroupID,FoodSubGroupID,FoodName))",
                 "INSERT INTO FoodGroup VALUES(1,'FRUITS')"});
  }
  void MakeExerDB() {
    MakeCatalog("ExerDB.wde",
                {"CREATE TABLE ExerciseGroup(ExerciseGroupID uint16 not null,ExerciseGroupName char(30),primary "
                 "key(ExerciseGroupID))",
                 "CREATE TABLE ExerciseSubGroup(ExerciseGroupID uint16 not null,ExerciseSubGroupID uint16 not null,"
                 "ExerciseSubGroupName char(30),primary key(ExerciseGroupID,ExerciseSubGroupID))",
                 "CREATE TABLE Exercise(ExerciseGroupID uint16 not null,ExerciseSubGroupID uint16 not null,"
                 "ExerciseName char(30) not null,TimeUnit uint16,Calories float,primary "
                 "key(ExerciseGroupID,ExerciseSubGroupID,ExerciseName))",
                 "INSERT INTO ExerciseGroup VALUES(1,'WALKING')"});
  }

  // Runs a create-table, insert or update statement.
  static NOX_ERR Run(CNoxDatabase& db, const std::string& statement) {
    CNoxTable table(db.GetHandle());
    const std::string word = statement.substr(0, 6);
    if (strncasecmp(word.c_str(), "create", 6) == 0) return NoxExecCreateTableSQL(db.GetHandle(), statement.c_str());
    if (strncasecmp(word.c_str(), "update", 6) == 0) return table.ExecuteUpdate(statement.c_str());
    return table.ExecuteInsert(statement.c_str());
  }
  static void Exec(CNoxDatabase& db, const std::string& statement) {
    ASSERT_EQ(Run(db, statement), NOX_OK) << statement << ": " << db.GetErrorText();
  }

  static std::vector<std::string> Tables(CNoxDatabase& db) {
    std::vector<std::string> names;
    EXPECT_EQ(NoxListTables(db.GetHandle(), &names), NOX_OK);
    return names;
  }
  // "name,name,..." of the table's columns in order, and of its key columns in key order.
  static std::string Columns(CNoxDatabase& db, const char* table, bool keysOnly = false) {
    NOX_TBLDESC* desc = nullptr;
    if (NoxLoadTableDesc(db.GetHandle(), table, &desc) != NOX_OK) return "<no table>";
    std::vector<std::pair<int, std::string>> fields;
    for (int i = 0; i < desc->FieldCount(); ++i) {
      const NOX_FLDDESC& field = desc->fields[i];
      if (!keysOnly || field.KeyLevel() > 0) fields.emplace_back(keysOnly ? field.KeyLevel() : i, field.Name());
    }
    NoxFreeTableDesc(desc);
    std::sort(fields.begin(), fields.end());
    std::string text;
    for (const auto& field : fields) text += (text.empty() ? "" : ",") + field.second;
    return text;
  }
  static void ExpectSizes(CNoxDatabase& db, NOX_DBSIZES expected) {
    NOX_DBSIZES sizes{};
    EXPECT_EQ(db.GetDBInfo(&sizes), NOX_OK);
    EXPECT_EQ(sizes.recordCapacity, expected.recordCapacity);
    EXPECT_EQ(sizes.blockCapacity, expected.blockCapacity);
    EXPECT_EQ(sizes.blockSize, expected.blockSize);
  }

  struct TableShape {
    const char* name;
    const char* columns;
    const char* keys;
  };
  // The database holds exactly these tables, in this order, each empty, with these columns and
  // key columns.
  static void ExpectTables(CNoxDatabase& db, const std::vector<TableShape>& tables) {
    std::vector<std::string> names;
    for (const TableShape& table : tables) {
      SCOPED_TRACE(table.name);
      names.push_back(table.name);
      EXPECT_EQ(Columns(db, table.name), table.columns);
      EXPECT_EQ(Columns(db, table.name, true), table.keys);
      CNoxRecordset rs(db);
      ASSERT_EQ(rs.Open(table.name), NOX_OK);
      EXPECT_EQ(rs.GetRecordCount(), 0);
    }
    EXPECT_EQ(Tables(db), names);
  }

  // The lines of this run's diagnostic log.
  static std::vector<std::string> LogLines() {
    char path[MAX_PATH];
    if (!CDiagnosticLog::BuildLogFilePath(path, sizeof path)) return {};
    std::ifstream in(win::MapPath(path), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  // Whether a log line ends with `text` after its time stamp and thread.
  static bool Logged(const std::string& text) {
    for (const std::string& line : LogLines()) {
      const std::size_t colon = line.find(" : ");
      if (colon != std::string::npos && line.substr(colon + 3) == text) return true;
    }
    return false;
  }

  ScopedPrefix prefix_;
  // For the tests of one database object.
  CNoxEnvironment environment_{kAppFolderName, kDataCreator, true};
  char errorText_[kErrorTextSize] = {};
};

}  // namespace tv::test
