// The food and exercise catalogues opened on small files of their own, with readers of what the
// engine holds afterwards and checks of the failure texts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/data/ExerDB.h"
#include "desktop/data/FoodDB.h"
#include "engine/NoxClasses.h"
#include "engine/NoxValue.h"
#include "tests/desktop/data/DataManagerTestFixture.h"

namespace tv::test {

class CatalogTest : public DataLayerTest {
 protected:
  void OpenFood() {
    MakeFoodDB();
    ASSERT_EQ(food_.OpenDatabase(kDataCreator, WinPath("FoodDB.wde").c_str(), kDataType, &environment_, errorText_),
              NOX_OK)
        << errorText_;
    food_.Calculator = &calculator_;
  }
  void OpenExer() {
    MakeExerDB();
    ASSERT_EQ(exer_.OpenDatabase(kDataCreator, WinPath("ExerDB.wde").c_str(), kDataType, &environment_, errorText_),
              NOX_OK)
        << errorText_;
  }

  // The rows of `table` that `where` picks, in key order, each as its columns' texts joined
  // by "|"; numbers of fractional columns with two decimals.
  static std::vector<std::string> Rows(CNoxDatabase& db, const char* table, const std::vector<const char*>& columns,
                                       const char* where = nullptr) {
    std::vector<std::string> rows;
    CNoxRecordset rs(db);
    EXPECT_EQ(rs.Open(table, where), NOX_OK) << db.GetErrorText();
    for (std::uint16_t i = 0; i < rs.GetRecordCount(); ++i) {
      if (i > 0) {
        EXPECT_EQ(rs.Move(1), NOX_OK);
      }
      std::string row;
      for (const char* column : columns) {
        NOX_VALUE value{};
        EXPECT_EQ(rs.GetValueByName(column, &value), NOX_OK) << column;
        const bool fractional = value.type == NOX_FLOAT || value.type == NOX_DOUBLE;
        NoxFreeValueText(&value);
        int error = 0;
        char number[NOX_NUMBER_TEXT_SIZE];
        if (fractional) NoxDoubleToStr(number, rs.GetDoubleByName(column, &error), 2);
        const char* text = fractional ? number : rs.GetTextByName(column);
        row += (row.empty() ? "" : "|") + std::string(text ? text : "<none>");
      }
      rows.push_back(row);
    }
    return rows;
  }

  // The error text holds `sentence` and a log line holds `technical` followed by the engine's
  // text (or nothing more when `whole`).
  void ExpectReported(const std::string& technical, const std::string& sentence, bool whole = false) {
    EXPECT_EQ(std::string(errorText_), sentence);
    bool found = false;
    for (const std::string& line : LogLines()) {
      const std::size_t colon = line.find(" : ");
      if (colon == std::string::npos) continue;
      const std::string text = line.substr(colon + 3);
      if (whole ? text == technical : text.rfind(technical, 0) == 0) found = true;
    }
    EXPECT_TRUE(found) << "not logged: " << technical;
  }
  // Notes the log's length for ExpectQuiet.
  void MarkLog() { logMark_ = LogLines().size(); }
  // The error text holds `technical` and nothing went to the log since MarkLog.
  void ExpectQuiet(const std::string& technical) {
    EXPECT_EQ(std::string(errorText_), technical);
    EXPECT_EQ(LogLines().size(), logMark_) << "nothing logged";
  }
  // A name with `quotes` single quotes.
  static std::string Quotes(int quotes) { return std::string(static_cast<std::size_t>(quotes), '\''); }

  std::size_t logMark_ = 0;
  CCalculator calculator_;
  CFoodDB food_;
  CExerDB exer_;
};

}  // namespace tv::test
