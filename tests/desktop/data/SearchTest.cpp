// Searching the food and exercise catalogues by a keyword: the three scopes, any case, the
// keyword taken literally (quotes, backslashes, no wildcards), the limits of the escaping, and a
// failed select reported as a failure with the engine's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "desktop/data/ExerDB.h"
#include "desktop/data/FoodDB.h"
#include "tests/desktop/data/CatalogTestFixture.h"

namespace {

using datalayer::SearchOutcome;

// A name with a backslash before a quote, which a hostile keyword matches only literally.
constexpr char kHostileName[] = "X\\' OR 1=1";
// The tail of kHostileName in lower case. It finds that row only if case is ignored and both the
// backslash and the quote reach the engine as plain characters.
constexpr char kHostileKeyword[] = "\\' or 1=1";

// Fills both catalogues with a small, known set of rows before each test, and Found() then runs
// one search on either of them. Since the expected results are written against exactly these rows,
// a name added here can change the expected lists in the tests below.
class SearchTest : public tv::test::CatalogTest {
 protected:
  void SetUp() override {
    CatalogTest::SetUp();
    OpenFood();
    OpenExer();
    // The groups and subgroups go in first, then the foods that refer to them. Subgroup numbers
    // start with their group's digit, so 21 and 22 belong to group 2.
    Exec(food_.Database, "INSERT INTO FoodGroup VALUES(2,'GRAINS')");
    for (const char* row : {"1,11,'APPLES'", "1,12,'CITRUS'", "2,21,'RICE'", "2,22,'BAKERY'"}) {
      Exec(food_.Database, std::string("INSERT INTO FoodSubGroup VALUES(") + row + ")");
    }
    // The names overlap on purpose: ICE also sits inside JUICE and RICE, in both groups, so a
    // scope that is ignored gives extra rows. MOTHER'S PIE and MOTHERS PIE differ only by the
    // quote, so a search that drops quotes finds the wrong one or both.
    const struct {
      WORD group, sub;
      const char* name;
    } foods[] = {{1, 11, "APPLE"},        {1, 11, "APPLE JUICE"}, {1, 12, "ORANGE JUICE"},
                 {1, 12, "LEMON ICE"},    {2, 21, "RICE"},        {2, 21, "FRIED RICE"},
                 {2, 22, "MOTHER'S PIE"}, {2, 22, "MOTHERS PIE"}, {2, 22, kHostileName}};
    for (const auto& f : foods) {
      FoodRec rec{};
      rec.FoodGroupID = f.group;
      rec.FoodSubGroupID = f.sub;
      // Cuts a name that is too long and still ends it with a zero byte. The name is passed
      // through %s, so a percent sign in it would not be read as a format.
      std::snprintf(rec.FoodName, sizeof rec.FoodName, "%s", f.name);
      rec.Size = 1;
      rec.Units = 100;
      // The names go through the catalogue's own insert, not through Exec(), because some hold
      // quotes and a backslash that must be escaped. A fatal failure in SetUp keeps the test body
      // from running on half a catalogue.
      ASSERT_TRUE(food_.InsertFood(rec)) << f.name << ": " << errorText_;
    }
    Exec(exer_.Database, "INSERT INTO ExerciseGroup VALUES(2,'RUNNING')");
    for (const char* row : {"1,11,'SLOW'", "1,12,'FAST'", "2,21,'TRACK'"}) {
      Exec(exer_.Database, std::string("INSERT INTO ExerciseSubGroup VALUES(") + row + ")");
    }
    // RACE occurs in both groups, as RACE WALK in group 1 and RELAY RACE in group 2, so the same
    // keyword can show each scope at work.
    const struct {
      WORD group, sub;
      const char* name;
    } exercises[] = {{1, 11, "STROLL"},     {1, 12, "POWER WALK"}, {1, 12, "RACE WALK"},
                     {2, 21, "SPRINT"},     {2, 21, "RELAY RACE"}, {2, 21, "O'NEIL'S LAP"}};
    for (const auto& e : exercises) {
      ExerciseRec rec{};
      rec.ExerciseGroupID = e.group;
      rec.ExerciseSubGroupID = e.sub;
      std::snprintf(rec.ExerciseName, sizeof rec.ExerciseName, "%s", e.name);
      rec.TimeUnit = 30;
      ASSERT_TRUE(exer_.InsertExercise(rec)) << e.name << ": " << errorText_;
    }
  }

  // The names the search finds, sorted, read through the catalogue's own reader; the outcome
  // goes to `outcome`.
  std::vector<std::string> Found(bool foods, short group, short sub, const std::string& keyword,
                                 SearchOutcome* outcome) {
    std::vector<std::string> names;
    CNoxRecordset rs;
    *outcome = foods ? food_.SearchFood(rs, group, sub, keyword.c_str())
                     : exer_.SearchExercise(rs, group, sub, keyword.c_str());
    // Without an open set there are no rows to read. The empty list looks the same as a search
    // that found nothing, so callers must check the outcome too.
    if (*outcome != SearchOutcome::kOpen) return names;
    for (std::uint16_t i = 0; i < rs.GetRecordCount(); ++i) {
      // The opened set already stands on its first row and Move() is relative, so the step is
      // skipped for row 0. Moving there as well would miss the first name.
      if (i > 0) {
        EXPECT_EQ(rs.Move(1), NOX_OK);
      }
      if (foods) {
        FoodRec rec{};
        EXPECT_TRUE(food_.RsToVar(rs, rec));
        names.push_back(rec.FoodName);
      } else {
        ExerciseRec rec{};
        EXPECT_TRUE(exer_.RsToVar(rs, rec));
        names.push_back(rec.ExerciseName);
      }
    }
    // The order of the select is not part of the test. The expected lists must therefore be
    // written in sorted order.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SearchTest, FindsNamesContainingTheKeywordInAnyCaseWithinTheScope) {
  using Names = std::vector<std::string>;
  struct Case {
    bool foods;
    short group;
    short sub;
    const char* keyword;
    Names expected;
  };
  // A zero group and subgroup search the whole catalogue, a zero subgroup searches one group, and
  // two numbers search one subgroup. For "ice" this narrows five foods to three in group 1 and two
  // in 1/12, where APPLE JUICE drops out because it is in 1/11. As a wildcard, "R_CE" would find
  // RICE.
  const Case cases[] = {
      {true, 0, 0, "ice", {"APPLE JUICE", "FRIED RICE", "LEMON ICE", "ORANGE JUICE", "RICE"}},
      {true, 1, 0, "Ice", {"APPLE JUICE", "LEMON ICE", "ORANGE JUICE"}},
      {true, 1, 12, "ICE", {"LEMON ICE", "ORANGE JUICE"}},
      {true, 2, 21, "rice", {"FRIED RICE", "RICE"}},
      {true, 1, 0, "rice", {}},
      {true, 0, 0, "mother's", {"MOTHER'S PIE"}},
      // Taken literally: no wildcards, and a backslash and quote only match themselves.
      {true, 0, 0, "%", {}},
      {true, 0, 0, "R_CE", {}},
      {true, 0, 0, kHostileKeyword, {kHostileName}},
      {true, 1, 0, kHostileKeyword, {}},
      {false, 0, 0, "walk", {"POWER WALK", "RACE WALK"}},
      {false, 0, 0, "Race", {"RACE WALK", "RELAY RACE"}},
      {false, 1, 0, "race", {"RACE WALK"}},
      {false, 2, 21, "race", {"RELAY RACE"}},
      {false, 1, 11, "walk", {}},
      {false, 0, 0, "o'neil's", {"O'NEIL'S LAP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.foods ? "food " : "exercise ") + c.keyword + " in " + std::to_string(c.group) + "/" +
                 std::to_string(c.sub));
    SearchOutcome outcome{};
    // Found() fills the outcome during this comparison, so the check of the outcome has to follow
    // it.
    EXPECT_EQ(Found(c.foods, c.group, c.sub, c.keyword, &outcome), c.expected);
    EXPECT_EQ(outcome, SearchOutcome::kOpen) << errorText_;
  }
}

TEST_F(SearchTest, AHostileKeywordChangesNothing) {
  const std::vector<const char*> columns = {"FoodGroupID", "FoodSubGroupID", "FoodName", "Size", "Units"};
  const std::vector<std::string> before = Rows(food_.Database, "Food", columns);
  // The first keyword has its own backslash before the quote: escaping the quote alone would give
  // two backslashes and then a quote that closes the string. The second tries to add a condition
  // that is true for every row, the third to end the select and start a delete. No food name
  // contains the last two, so they find nothing.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {kHostileKeyword, {kHostileName}},
      {"' or 1=1 or FoodName like '", {}},
      {"'); DELETE FROM Food; --", {}},
  };
  for (const auto& [keyword, expected] : cases) {
    SCOPED_TRACE(keyword);
    SearchOutcome outcome{};
    EXPECT_EQ(Found(true, 0, 0, keyword, &outcome), expected);
    EXPECT_EQ(outcome, SearchOutcome::kOpen) << errorText_;
  }
  // The whole table is compared, not just its row count, so a changed value is noticed as well as
  // a lost or added row.
  EXPECT_EQ(Rows(food_.Database, "Food", columns), before);
}

TEST_F(SearchTest, KeywordsThatCannotBeEscapedAreRefusedWithNothingRun) {
  const std::string twentyQuotes = Quotes(20);
  struct Case {
    std::string keyword;
    SearchOutcome outcome;
  };
  // Escaped, with its terminator, a keyword must fit 60 bytes and hold at most 20 quotes.
  const Case cases[] = {
      {twentyQuotes, SearchOutcome::kOpen},
      {Quotes(21), SearchOutcome::kKeywordRefused},
      {twentyQuotes + std::string(19, 'A'), SearchOutcome::kOpen},
      {twentyQuotes + std::string(20, 'A'), SearchOutcome::kKeywordRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    for (bool foods : {true, false}) {
      SearchOutcome outcome{};
      // The list is empty either way, since no name holds twenty quotes in a row. Only the outcome
      // tells an accepted keyword from a refused one.
      EXPECT_EQ(Found(foods, 0, 0, c.keyword, &outcome), std::vector<std::string>{});
      EXPECT_EQ(outcome, c.outcome);
    }
  }
}

TEST_F(SearchTest, AFailedSelectIsAFailureWithTheEnginesText) {
  // Closing the databases after the fixture has filled them is what makes the select itself fail,
  // with a keyword that is otherwise acceptable.
  food_.CloseDatabase();
  exer_.CloseDatabase();
  for (bool foods : {true, false}) {
    SCOPED_TRACE(foods ? "foods" : "exercises");
    const std::string prefix = foods ? "Error:Select record in 'Food' failure! The details is: "
                                     : "Error:Select record in 'Exercise' failure! The details is: ";
    CNoxRecordset rs;
    const SearchOutcome outcome = foods ? food_.SearchFood(rs, 0, 0, "ice") : exer_.SearchExercise(rs, 0, 0, "walk");
    EXPECT_EQ(outcome, SearchOutcome::kFailed);
    EXPECT_EQ(rs.GetResultSet(), nullptr);
    // No sentence is written over the technical text: the caller shows the engine's words.
    EXPECT_EQ(std::string(errorText_).rfind(prefix, 0), 0u) << errorText_;
    // Only the presence of further text is checked, so the engine may word its message freely.
    EXPECT_GT(std::string(errorText_).size(), prefix.size()) << "the engine's text follows";
    EXPECT_TRUE(Logged(errorText_)) << errorText_;
  }
}

}  // namespace
