// The rules every data-layer operation shares: names and journals in statements, the statement
// buffer, the failure convention.
#include "desktop/data/Statements.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "engine/NoxClasses.h"
#include "tests/desktop/data/DataManagerTestFixture.h"

namespace {

using StatementsTest = tv::test::DataLayerTest;

// Covers the prepared forms of a name: escaped, optionally in capitals, and padded with blanks to
// 30 characters. A name that breaks a limit gives a null pointer and is never shortened to fit,
// except that the padded form cuts a long name to its 30 characters.
TEST(DataLayerNames, PreparedNamesAreEscapedAndBounded) {
  struct Case {
    std::string name;
    bool capitals;
    bool accepted;
    std::string prepared;
  };
  std::string twentyEscaped;
  for (int i = 0; i < 20; ++i) twentyEscaped += "\\'";
  // A prepared name must fit 60 bytes with its terminator, so 59 letters pass and 60 do not. A
  // backslash followed by a quote becomes four characters, as each of the two gets its own
  // backslash. Capitals change only the ASCII letters here: the byte \xe9 stays as it is.
  const Case cases[] = {
      {"O'Brien's Pie", true, true, "O\\'BRIEN\\'S PIE"},
      {"O'Brien's Pie", false, true, "O\\'Brien\\'s Pie"},
      {"C:\\TEMP", false, true, "C:\\\\TEMP"},
      {"\\'", false, true, "\\\\\\'"},
      {"caf\xe9 au lait", true, true, "CAF\xe9 AU LAIT"},
      {"", true, true, ""},
      {std::string(20, '\''), false, true, twentyEscaped},
      {std::string(21, '\''), false, false, ""},
      {std::string(59, 'n'), true, true, std::string(59, 'N')},
      {std::string(60, 'n'), false, false, ""},
      {std::string(500, 'n'), true, false, ""},
      // Backslashes count towards the room too: 58 + 1 bytes fit, 60 + 1 do not.
      {std::string(19, '\\') + std::string(20, 'n'), false, true, std::string(38, '\\') + std::string(20, 'n')},
      {std::string(20, '\\') + std::string(20, 'n'), false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* prepared = datalayer::PrepareName(0, c.name.c_str(), c.capitals);
    if (!c.accepted) {
      // Refusal is a null pointer, while an empty name is accepted and gives an empty string.
      // Callers must test the pointer, not the length.
      EXPECT_EQ(prepared, nullptr);
    } else {
      ASSERT_NE(prepared, nullptr);
      EXPECT_EQ(std::string(prepared), c.prepared);
    }
  }
  // A missing name is refused, and so is slot 2, because the slots are numbered 0 and 1.
  EXPECT_EQ(datalayer::PrepareName(1, nullptr, true), nullptr);
  EXPECT_EQ(datalayer::PrepareName(2, "x", true), nullptr);
  // The two slots hold two names at once.
  const char* first = datalayer::PrepareName(0, "apple", true);
  // Both names are compared only after both calls. If the slots shared one buffer, the first
  // pointer would read PEAR by then.
  const char* second = datalayer::PrepareName(1, "pear", true);
  EXPECT_STREQ(first, "APPLE");
  EXPECT_STREQ(second, "PEAR");

  EXPECT_STREQ(datalayer::PreparePaddedName("apple"), ("APPLE" + std::string(25, ' ')).c_str());
  EXPECT_STREQ(datalayer::PreparePaddedName(std::string(35, 'q').c_str()), std::string(30, 'Q').c_str());
  // The width counts the characters of the name, not the backslashes added by escaping. "it's" has
  // 4 characters and gets 26 blanks, which makes 31 bytes of statement text for 30 stored
  // characters.
  EXPECT_STREQ(datalayer::PreparePaddedName("it's"), ("IT\\'S" + std::string(26, ' ')).c_str());
  EXPECT_EQ(datalayer::PreparePaddedName(std::string(21, '\'').c_str()), nullptr);

  char padded[31] = "ab";
  // The size includes the terminator, so 31 gives 30 characters: "ab" gets 28 blanks, and the 34
  // digits below are cut to 30.
  PadWithBlanks(padded, 31);
  EXPECT_EQ(std::string(padded), "ab" + std::string(28, ' '));
  char longer[40] = "0123456789012345678901234567890123";
  PadWithBlanks(longer, 31);
  EXPECT_EQ(std::strlen(longer), 30u);
}

// A journal is escaped into a vector that the caller owns instead of a fixed slot, so 300 quotes
// can grow to 600 bytes. A null journal is still refused.
TEST(DataLayerNames, JournalsHaveNoQuoteLimit) {
  const std::string journal = std::string(300, '\'') + "C:\\TEMP";
  std::vector<char> escaped;
  ASSERT_TRUE(datalayer::PrepareJournal(journal.c_str(), &escaped));
  std::string expected;
  for (int i = 0; i < 300; ++i) expected += "\\'";
  expected += "C:\\\\TEMP";
  EXPECT_STREQ(escaped.data(), expected.c_str());
  EXPECT_FALSE(datalayer::PrepareJournal(nullptr, &escaped));
}

TEST(DataLayerStatements, StatementThatDoesNotFitIsRefusedWhole) {
  ASSERT_TRUE(datalayer::FormatStatement("WHERE %s = %u", "ID", 7u));
  EXPECT_STREQ(StatementBuffer, "WHERE ID = 7");
  // The format adds five characters around the text, two quotes, a blank and "ok", and one byte is
  // kept for the terminator. This length therefore fills the buffer exactly, and the "!" in the
  // second format is one character too many.
  const std::string fits(kStatementBufferSize - 1 - 5, 'j');
  EXPECT_TRUE(datalayer::FormatStatement("'%s' ok", fits.c_str()));
  EXPECT_EQ(std::strlen(StatementBuffer), kStatementBufferSize - 1);
  EXPECT_FALSE(datalayer::FormatStatement("'%s' ok!", fits.c_str()));
  EXPECT_STREQ(StatementBuffer, "") << "no cut statement is left to run";
}

TEST_F(StatementsTest, FailureLeavesTheSentenceAndLogsTheTechnicalText) {
  char errorText[kErrorTextSize];
  // The log gets the prefix joined to the details, while the caller's buffer ends up with the
  // sentence meant for the user.
  datalayer::ReportFailure(errorText, "Error:Insert record in 'DailyDiet' failure! The details is: ",
                           "Function:NoxInsert,Key conflict!", "Insert daily diet error! Please try again!");
  EXPECT_STREQ(errorText, "Insert daily diet error! Please try again!");
  EXPECT_TRUE(Logged("Error:Insert record in 'DailyDiet' failure! The details is: Function:NoxInsert,Key conflict!"));

  // A technical text longer than the buffer is cut, never written past it.
  const std::string details(500, 'd');
  // With no sentence given, the technical text itself stays in the buffer, cut to leave room for
  // the terminator.
  datalayer::ReportFailure(errorText, "Error:", details.c_str(), nullptr);
  EXPECT_EQ(std::strlen(errorText), kErrorTextSize - 1);
  EXPECT_EQ(std::string(errorText).substr(0, 7), "Error:d");
  // A null buffer and null details are both allowed, and the text is still logged.
  datalayer::ReportFailure(nullptr, "Logged without a buffer", nullptr, "unused");
  EXPECT_TRUE(Logged("Logged without a buffer"));
}

// A quoted name reads back as typed and selects only its own row, whatever quotes and
// backslashes it holds.
TEST_F(StatementsTest, NamesWithQuotesAndBackslashesRoundTripThroughStatements) {
  MakeFoodDB();
  MakeExerDB();
  CDataManager manager(kFolder);
  ASSERT_EQ(manager.OpenDatabases(), NOX_OK);
  CNoxDatabase& db = manager.DailyDatabase.Database;
  // Each name would break a statement in its own way if left unescaped. The backslash in "END\"
  // would swallow the closing quote, and "A' OR 'X'='X" would turn the condition into one that
  // every row meets.
  const std::vector<std::string> names = {"O'Brien's Pie", "C:\\TEMP", "\\'", "A' OR 'X'='X", "END\\", "PLAIN"};
  DWORD id = 1;
  for (const std::string& name : names) {
    // Slot 0 is used again on each pass, so the statement must be formatted before the next name
    // is prepared.
    const char* prepared = datalayer::PrepareName(0, name.c_str(), true);
    ASSERT_NE(prepared, nullptr) << name;
    ASSERT_TRUE(datalayer::FormatStatement(
        "INSERT INTO %s VALUES(%u, '%s', %u, %u, %u, %s, %s, %u)", "DailyExer", 1u, prepared, 20260101u, 1u, 1u,
        "30.00", "2.50", static_cast<unsigned>(id++)));
    Exec(db, StatementBuffer);
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const char* prepared = datalayer::PrepareName(0, name.c_str(), true);
    const char* padded = datalayer::PreparePaddedName(name.c_str());
    // The condition accepts the name bare or padded to 30 characters. Both prepared texts are used
    // together here, so padding a name must leave slot 0 untouched.
    ASSERT_TRUE(datalayer::FormatStatement("where (%s = '%s' or %s = '%s')", "ExerExerciseName", prepared,
                                           "ExerExerciseName", padded));
    CNoxRecordset rs(db);
    ASSERT_EQ(rs.Open("DailyExer", StatementBuffer), NOX_OK) << db.GetErrorText();
    // Exactly one row shows both that the name was found and that its quotes did not widen the
    // condition to other rows.
    ASSERT_EQ(rs.GetRecordCount(), 1);
    DailyExerRec rec{};
    ASSERT_TRUE(manager.DailyDatabase.RsToVar(rs, rec));
    std::string upper = name;
    // The rows were stored in capitals, so the expected name is raised the same way. The cast is
    // needed because toupper() is undefined for negative char values.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_STREQ(rec.ExerExerciseName, upper.c_str());
  }
}

}  // namespace
