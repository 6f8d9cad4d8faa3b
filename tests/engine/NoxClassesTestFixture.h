// A memory database reached only through the wrapper classes, in either byte order, with
// statement runners and readers of a table's rows, record-id list and change log.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/NoxClasses.h"
#include "engine/NoxCursor.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxSelect.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableLists.h"
#include "engine/NoxUpdate.h"
#include "engine/sql/NoxCreateParse.h"

namespace tv::test {

// Parameter: handheld byte order.
class WrapperTest : public ::testing::TestWithParam<bool> {
 protected:
  static constexpr std::uint32_t kCreator = NoxFourCC("V318");

  // Storage kind and byte order are set before Create, so the database is made with them. A failed
  // ASSERT ends SetUp and the test body is skipped, but TearDown still runs.
  void SetUp() override {
    database_ = std::make_unique<CNoxDatabase>();
    ASSERT_EQ(database_->SetParams(kCreator, "WrapperDB", "DATA", &env_), NOX_OK);
    database_->SetStorageKind(NOX_KIND_MEMORY);
    database_->SetByteOrder(GetParam() ? 1 : 0);
    const NOX_DBSIZES sizes{2000, 0x4000, 128};
    ASSERT_EQ(database_->Create(&sizes), NOX_OK) << database_->GetErrorText();
    ASSERT_EQ(database_->Open(), NOX_OK) << database_->GetErrorText();
  }
  // Drop is only expected to succeed, so the reset below runs even when it fails.
  void TearDown() override {
    EXPECT_EQ(database_->Drop(), NOX_OK);
    database_.reset();
  }

  NOX_DB* db() const { return database_->GetHandle(); }
  const char* error() const { return database_->GetErrorText(); }

  // Runs a create-table, insert or update statement.
  NOX_ERR Run(const std::string& statement) {
    // The first word alone picks the path. Whatever is neither create nor update goes to
    // ExecuteInsert, a misspelt statement included, and comes back as that call's error code.
    std::string first;
    nox::sqltext::ReadWord(statement.c_str(), &first);
    CNoxTable table(db());
    if (nox::sqltext::IsKeyword(first, "create")) return NoxExecCreateTableSQL(db(), statement.c_str());
    if (nox::sqltext::IsKeyword(first, "update")) return table.ExecuteUpdate(statement.c_str());
    return table.ExecuteInsert(statement.c_str());
  }
  // A failed ASSERT returns from this helper only; the calling test goes on with its next line.
  void Exec(const std::string& statement) { ASSERT_EQ(Run(statement), NOX_OK) << statement << ": " << error(); }

  // Every row the recordset gives, as its value texts joined by "|".
  static std::vector<std::string> RowsOf(CNoxRecordset& rs) {
    std::vector<std::string> rows;
    const std::uint16_t fields = rs.GetResultSet()->desc->FieldCount();
    for (std::uint16_t i = 0; i < rs.GetRecordCount(); ++i) {
      // The first row is read where the cursor stands, so the recordset must be on its first
      // record. Afterwards the cursor is on the last one, and a second reading needs a move back
      // to 0.
      if (i > 0) {
        EXPECT_EQ(rs.Move(1), NOX_OK);
      }
      std::string row;
      for (std::uint16_t f = 0; f < fields; ++f) {
        const char* text = rs.GetText(f);
        row += (f ? "|" : "") + std::string(text ? text : "<fail>");
      }
      rows.push_back(row);
    }
    return rows;
  }
  std::vector<std::string> Rows(const char* table, const char* where = nullptr, const char* order = nullptr) {
    CNoxRecordset rs(*database_);
    EXPECT_EQ(rs.Open(table, where, order), NOX_OK) << error();
    return RowsOf(rs);
  }

  // Loads the description anew on each call, so it shows the table as it is now and not as an open
  // recordset saw it. The caller owns the result.
  std::unique_ptr<NOX_TBLDESC> Describe(const char* table) {
    NOX_TBLDESC* desc = nullptr;
    EXPECT_EQ(NoxLoadTableDesc(db(), table, &desc), NOX_OK) << error();
    return std::unique_ptr<NOX_TBLDESC>(desc);
  }
  std::vector<NOX_RCDENTRY> Entries(std::uint16_t rowID, std::uint16_t count) {
    std::vector<NOX_RCDENTRY> entries;
    // A row id of 0 means that the table has no such list, as after its last record is deleted;
    // the answer is then empty and nothing is read.
    if (rowID != 0) {
      EXPECT_EQ(NoxReadRcdEntries(db(), rowID, count, &entries), ZPO_ERR_NONE);
    }
    return entries;
  }
  std::vector<NOX_RCDENTRY> List(const char* table) {
    auto desc = Describe(table);
    return Entries(desc->IndexRowID(), desc->RecordCount());
  }
  std::vector<NOX_RCDENTRY> Log(const char* table) {
    auto desc = Describe(table);
    return Entries(desc->LogRowID(), desc->LogCount());
  }
  std::uint16_t FlagsOf(const char* table, std::uint16_t rowID) {
    for (const NOX_RCDENTRY& e : Log(table)) {
      if (e.rowID == rowID) return e.flags;
    }
    // No log entry for this row. The value differs from 0, which could be a real entry's flags.
    return 0xFFFF;
  }

  // Declared before database_, which is given its address in SetUp, so that it is destroyed after
  // it.
  CNoxEnvironment env_{"Trimvantage", kCreator, true};
  std::unique_ptr<CNoxDatabase> database_;
};

}  // namespace tv::test
