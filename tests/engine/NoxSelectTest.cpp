// Selection by mode, key-range search against forced scans, result-set ordering and freeing.
#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

#include "tests/engine/NoxEvalTestFixture.h"

namespace tv::test {
namespace {

constexpr int kID = 0, kGrp = 1, kName = 2;

// K(ID int32 key, Grp int16, Name char(12), Flag boolean): keys -5 and 1 to 98 inserted out of
// order and one record whose key is null; Grp is ID % 7 (null when ID is a multiple of 5), Name "n<ID>"
// (null for multiples of 9), Flag set for even IDs.
class NoxSelectTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    Create("K", {{"ID", NOX_INT32, 0, 1}, {"Grp", NOX_INT16}, {"Name", NOX_CHAR, 12}, {"Flag", NOX_BOOLEAN}});
    for (int i = 0; i < 99; ++i) {
      const int id = i * 37 % 99 + 1 == 99 ? -5 : i * 37 % 99 + 1;
      const std::string name = "n" + std::to_string(id);
      Values row{Fld32(kID, id), id % 5 ? FldNumber(kGrp, NOX_INT16, id % 7) : FldNull(kGrp),
                 id % 9 ? FldText(kName, NOX_CHAR, name.c_str()) : FldNull(kName), Fld16(3, id % 2 == 0)};
      ASSERT_EQ(Insert("K", row), NOX_OK) << db_.errorText;
    }
    ASSERT_EQ(Insert("K", {FldNull(kID), FldNumber(kGrp, NOX_INT16, 3), FldText(kName, NOX_CHAR, "nil")}), NOX_OK) << db_.errorText;
  }

  // The rows of `where` through its key plan and through a scan of every record.
  std::pair<std::vector<std::uint16_t>, std::vector<std::uint16_t>> PlanAndScan(NOX_WHERE* where) {
    ResultSetPtr planned = Select("K", where);
    const std::uint8_t mode = where->mode;
    where->mode = NOX_WHERE_EVALUATE;
    ResultSetPtr scanned = Select("K", where);
    where->mode = mode;
    return {RowIDs(*planned), RowIDs(*scanned)};
  }

  static std::vector<long> Range(long from, long to) {
    std::vector<long> out(static_cast<std::size_t>(to - from + 1));
    std::iota(out.begin(), out.end(), from);
    return out;
  }
};

TEST_P(NoxSelectTest, KeyRangeSearchSelectsTheRowsOfAForcedScan) {
  const char* const clauses[] = {
      "ID >= 40 and ID < 50", "ID = 7", "ID > 95", "ID <= 3", "ID < 0", "ID < 1", "ID = 1000", "ID < 50 and ID > 60",
      "(ID > 10 and ID < 20) or (ID > 15 and ID < 25)",  // overlapping ranges
      "ID = 3 or ID = 97 or ID = 3",
      "ID > 20 and Grp = 3", "Grp = 3 and ID < 30", "ID < 30 and Grp is null",
      "ID > 90 and Flag", "Flag and ID <= 12",  // the other side is a field, not an operation
      "ID > 2.5 and ID < 6.5",                  // reals compare with a tolerance
      "ID < 'abc'", "ID <= ''", "ID = ''",      // an empty text equals the null key, and 0 the others
      "ID >= 0 and ID < 35 and Name like '1'",
  };
  for (const char* text : clauses) {
    WherePtr where = Where("K", text);
    ASSERT_TRUE(where) << text;
    EXPECT_EQ(where->mode, NOX_WHERE_KEYPLAN) << text;
    const auto [planned, scanned] = PlanAndScan(where.get());
    EXPECT_EQ(planned, scanned) << text;
  }

  WherePtr range = Where("K", "ID >= 40 and ID < 50");
  EXPECT_EQ(Column(*Select("K", range.get()), kID), Range(40, 49));
  WherePtr low = Where("K", "ID < 3");  // the null key orders below every value
  EXPECT_EQ(Column(*Select("K", low.get()), kID), (std::vector<long>{-1, -5, 1, 2}));
  WherePtr overlap = Where("K", "(ID > 10 and ID < 20) or (ID > 15 and ID < 25)");
  EXPECT_EQ(Column(*Select("K", overlap.get()), kID), Range(11, 24));
}

TEST_P(NoxSelectTest, TextKeysCompareAsTheScanDoesWithTextsThatReadAsNull) {
  Create("C", {{"Code", NOX_CHAR, 8, 1}, {"N", NOX_INT32}});
  ASSERT_EQ(Insert("C", {FldNull(0), Fld32(1, 0)}), NOX_OK) << db_.errorText;
  const char* specials[] = {"", "NULL", "null", "Null0"};
  for (const char* code : specials) ASSERT_EQ(Insert("C", {FldText(0, NOX_CHAR, code), Fld32(1, 1)}), NOX_OK);
  for (int i = 0; i < 66; ++i) {
    const std::string code = "a" + std::to_string(100 + i * 7 % 66);
    ASSERT_EQ(Insert("C", {FldText(0, NOX_CHAR, code.c_str()), Fld32(1, i)}), NOX_OK) << db_.errorText;
  }
  const char* const clauses[] = {"Code = 'null'", "Code <= 'null'", "Code >= 'NULL'", "Code = ''",
                                 "Code < 'a110'", "Code > 'a150' and Code <= 'a160'", "Code = 'a120' or Code = 'x'"};
  for (const char* text : clauses) {
    WherePtr where = Where("C", text);
    ASSERT_TRUE(where) << text;
    EXPECT_EQ(where->mode, NOX_WHERE_KEYPLAN) << text;
    ResultSetPtr planned = Select("C", where.get());
    where->mode = NOX_WHERE_EVALUATE;
    ResultSetPtr scanned = Select("C", where.get());
    EXPECT_EQ(RowIDs(*planned), RowIDs(*scanned)) << text;
  }
}

TEST_P(NoxSelectTest, LaterKeyFieldsNarrowAsAForcedScanDoes) {
  // M(A int16, B char(6), C int32: the key in that order, V int32): A 1 or 2, B null, '', "null" or
  // "b<n>", C 0 to 39; enough rows under each A and each A and B for every level to be bisected.
  Create("M", {{"A", NOX_INT16, 0, 1}, {"B", NOX_CHAR, 6, 2}, {"C", NOX_INT32, 0, 3}, {"V", NOX_INT32}});
  const char* const bs[] = {nullptr, "", "null", "b1", "b2"};
  for (int c = 39; c >= 0; --c) {
    for (int a = 1; a <= 2; ++a) {
      for (const char* b : bs) {
        ASSERT_EQ(Insert("M", {FldNumber(0, NOX_INT16, a), b ? FldText(1, NOX_CHAR, b) : FldNull(1), Fld32(2, c),
                               Fld32(3, c % 3)}),
                  NOX_OK)
            << db_.errorText;
      }
    }
  }
  const char* const clauses[] = {
      "A = 2 and B = 'b1'", "A = 2 and B = 'b1' and C > 30", "A = 1 and B = 'b2' and C = 7 and V = 1",
      "B = 'b1' and A = 2 and C <= 4",  // the key fields named out of order
      "A = 2 and C = 5",                // B between them is not fixed
      "A >= 2 and B = 'b2'", "A = 1 and B >= 'b1' and C < 3",
      "A = 1 and B = 'null'", "A = 1 and B = ''", "A = 2 and B < 'b2'",  // texts that read as null
      "A = 1 and B = 'b1' and C < 3.5",                                  // reals compare with a tolerance
      "A = 1 and (B = 'b2' and (C > 10 and C < 13))", "A = 2 and (B = 'b1' or C = 3)",
  };
  for (const char* text : clauses) {
    WherePtr where = Where("M", text);
    ASSERT_TRUE(where) << text;
    EXPECT_EQ(where->mode, NOX_WHERE_KEYPLAN) << text;
    ResultSetPtr planned = Select("M", where.get());
    where->mode = NOX_WHERE_EVALUATE;
    ResultSetPtr scanned = Select("M", where.get());
    EXPECT_EQ(RowIDs(*planned), RowIDs(*scanned)) << text;
  }
  WherePtr day = Where("M", "A = 2 and B = 'b1' and C > 30");
  EXPECT_EQ(Column(*Select("M", day.get()), 2), Range(31, 39));
}

TEST_P(NoxSelectTest, RunsOfEveryLengthAndAtEitherEndAreFoundAsAScanFindsThem) {
  // R(A int16, B int32: the key, V int32): A = a holds a run of kRuns[a - 1] rows, B 0 up; the
  // search looks at a run's ends first and seeks its end in doubling steps, so the runs are as short
  // as one row, as long as most of the table, around the lengths below which it stops bisecting,
  // and at the very start and end of the list.
  constexpr int kRuns[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 33, 90, 1};
  Create("R", {{"A", NOX_INT16, 0, 1}, {"B", NOX_INT32, 0, 2}, {"V", NOX_INT32}});
  for (int a = 12; a >= 1; --a) {
    for (int b = kRuns[a - 1] - 1; b >= 0; --b) {
      ASSERT_EQ(Insert("R", {FldNumber(0, NOX_INT16, a), Fld32(1, b), Fld32(2, b % 4)}), NOX_OK) << db_.errorText;
    }
  }
  std::vector<std::string> clauses;
  for (int a = 0; a <= 13; ++a) {
    for (const char* op : {"=", "<", "<=", ">", ">="}) clauses.push_back("A " + std::string(op) + " " + std::to_string(a));
    const int run = a >= 1 && a <= 12 ? kRuns[a - 1] : 1;
    for (int b : {-1, 0, 1, run / 2, run - 1, run}) {
      for (const char* op : {"=", "<", "<=", ">", ">="}) {
        clauses.push_back("A = " + std::to_string(a) + " and B " + op + " " + std::to_string(b));
      }
    }
  }
  clauses.push_back("A = 11 and B >= 40 and V = 1");
  clauses.push_back("A = 4 and 2 >= B");  // a constant standing first, on a run too short to bisect
  for (const std::string& text : clauses) {
    WherePtr where = Where("R", text.c_str());
    ASSERT_TRUE(where) << text;
    EXPECT_EQ(where->mode, NOX_WHERE_KEYPLAN) << text;
    ResultSetPtr planned = Select("R", where.get());
    where->mode = NOX_WHERE_EVALUATE;
    ResultSetPtr scanned = Select("R", where.get());
    EXPECT_EQ(RowIDs(*planned), RowIDs(*scanned)) << text;
  }
  WherePtr longest = Where("R", "A = 11 and B >= 80");
  EXPECT_EQ(Column(*Select("R", longest.get()), 1), Range(80, 89));
}

TEST_P(NoxSelectTest, AWholeKeyNamedByEqualsFindsTheRowsOfAForcedScan) {
  // D(P uint16, Day uint32, Meal int16, Food char(8): the key, V int32): P is 1 in every row, as a
  // file's one program; Day 0 to 29, Meal 0 to 2, Food null, "apple", "bread" or "fig". A clause
  // naming the key's first levels each equal to a constant is bisected on all of them at once.
  Create("D", {{"P", NOX_UINT16, 0, 1}, {"Day", NOX_UINT32, 0, 2}, {"Meal", NOX_INT16, 0, 3}, {"Food", NOX_CHAR, 8, 4},
               {"V", NOX_INT32}});
  const char* const foods[] = {nullptr, "apple", "bread", "fig"};
  for (int day = 29; day >= 0; --day) {
    for (int meal = 2; meal >= 0; --meal) {
      for (const char* food : foods) {
        ASSERT_EQ(Insert("D", {FldNumber(0, NOX_UINT16, 1), Fld32(1, day), FldNumber(2, NOX_INT16, meal),
                               food ? FldText(3, NOX_CHAR, food) : FldNull(3), Fld32(4, day * 3 + meal)}),
                  NOX_OK)
            << db_.errorText;
      }
    }
  }
  const struct {
    const char* clause;
    std::size_t rows;
  } cases[] = {
      {"P = 1 and Day = 15 and Meal = 1 and Food = 'bread'", 1},
      {"P = 1 and Day = 0 and Meal = 0 and Food = 'apple'", 1},  // next to the first row
      {"P = 1 and Day = 29 and Meal = 2 and Food = 'fig'", 1},   // the last row
      {"Food = 'fig' and Meal = 2 and P = 1 and Day = 7", 1},    // the levels named out of order
      {"P = 1 and Day = 15 and Meal = 1 and Food = 'banana'", 0},
      {"P = 1 and Day = 15 and Meal = 1 and Food = 'zz'", 0},
      {"P = 1 and Day = 15 and Meal = 1 and Food = ''", 1},  // an empty text equals the null field
      {"P = 1 and Day = 15 and Meal = 1", 4},
      {"P = 1 and Day = 15 and Meal = -1", 0},
      {"P = 1 and Day = 7", 12},
      {"P = 1", 360},
      {"P = 2 and Day = 15 and Meal = 1 and Food = 'bread'", 0},
      {"P = 0 and Day = 3", 0},
      {"P = 1 and Day = 30 and Meal = 0", 0},
      {"P = 1 and Meal = 1 and Food = 'fig'", 30},  // Day between them is not fixed
      {"P = 1 and Day = 15 and Meal = 1 and Food = 'bread' and V = 46", 1},
  };
  for (const auto& c : cases) {
    WherePtr where = Where("D", c.clause);
    ASSERT_TRUE(where) << c.clause;
    EXPECT_EQ(where->mode, NOX_WHERE_KEYPLAN) << c.clause;
    const auto planned = RowIDs(*Select("D", where.get()));
    where->mode = NOX_WHERE_EVALUATE;
    EXPECT_EQ(planned, RowIDs(*Select("D", where.get()))) << c.clause;
    EXPECT_EQ(planned.size(), c.rows) << c.clause;
  }
}

TEST_P(NoxSelectTest, KeysEqualOnlyByTruthLeaveTheNextLevelToBeCheckedAlongTheRun) {
  // B(F boolean, C int32: the key): F stores 0, 1 and 2, and 1 and 2 are both true, so the rows
  // equal to true hold two runs of C, not one key order.
  Create("B", {{"F", NOX_BOOLEAN, 0, 1}, {"C", NOX_INT32, 0, 2}});
  for (int c = 29; c >= 0; --c) {
    for (int f = 0; f <= 2; ++f) {
      ASSERT_EQ(Insert("B", {FldNumber(0, NOX_BOOLEAN, f), Fld32(1, c)}), NOX_OK) << db_.errorText;
    }
  }
  for (const char* text : {"F = true and C < 5", "F = 1 and C >= 25", "F = 2 and C = 7", "F = false and C > 27"}) {
    WherePtr where = Where("B", text);
    ASSERT_TRUE(where) << text;
    EXPECT_EQ(where->mode, NOX_WHERE_KEYPLAN) << text;
    const auto planned = RowIDs(*Select("B", where.get()));
    where->mode = NOX_WHERE_EVALUATE;
    EXPECT_EQ(planned, RowIDs(*Select("B", where.get()))) << text;
  }
  WherePtr truth = Where("B", "F = true and C < 5");
  EXPECT_EQ(Select("B", truth.get())->records.size(), 10u);
}

TEST_P(NoxSelectTest, ModesAnswerEveryRecordNoneOrThoseTheClauseSelects) {
  ResultSetPtr all = Select("K", nullptr);
  ASSERT_EQ(all->RecordCount(), 100);
  for (std::uint16_t i = 0; i < 100; ++i) EXPECT_EQ(all->records[i].flags, i);  // positions ascend
  EXPECT_EQ(all->cursor, 0);
  ASSERT_EQ(all->bufferLoaded, 1);
  EXPECT_EQ(all->recordBuffer, RowBytes(all->records[0].rowID));

  WherePtr never = Where("K", "1 = 0");
  ResultSetPtr none = Select("K", never.get());
  EXPECT_EQ(none->RecordCount(), 0);
  EXPECT_EQ(none->bufferLoaded, 0);

  WherePtr names = Where("K", "Name like '9' or Grp is null");
  EXPECT_EQ(names->mode, NOX_WHERE_EVALUATE);
  ResultSetPtr some = Select("K", names.get());
  std::vector<long> expected;
  for (long id = -5; id <= 98; ++id) {
    if (id > -5 && id < 1) continue;
    const bool nameHas9 = id % 9 != 0 && std::to_string(id).find('9') != std::string::npos;
    if (nameHas9 || id % 5 == 0) expected.push_back(id);
  }
  EXPECT_EQ(Column(*some, kID), expected);

  Create("Empty", {{"ID", NOX_INT32, 0, 1}});
  ResultSetPtr empty = Select("Empty", nullptr);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->RecordCount(), 0);

  NOX_RESULTSET* out = reinterpret_cast<NOX_RESULTSET*>(&db_);
  EXPECT_NE(NoxSelect(&db_, "Missing", nullptr, nullptr, &out), NOX_OK);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(NoxSelect(nullptr, "K", nullptr, nullptr, &out), NOX_ERR_PARAM);
  EXPECT_EQ(NoxSelect(&db_, nullptr, nullptr, nullptr, &out), NOX_ERR_PARAM);
  EXPECT_EQ(NoxFreeResultSet(nullptr), NOX_ERR_PARAM);
}

TEST_P(NoxSelectTest, OrdersByManyKeysInEitherDirection) {
  SortPtr sort = Sort("K", "Grp asc, ID desc");
  ResultSetPtr rs = Select("K", nullptr, sort.get());
  std::vector<std::pair<long, long>> got;
  const std::vector<long> grp = Column(*rs, kGrp);
  const std::vector<long> id = Column(*rs, kID);
  for (std::size_t i = 0; i < grp.size(); ++i) got.emplace_back(grp[i], id[i]);
  std::vector<std::pair<long, long>> expected = got;
  // Nulls (-1 here) order below every value: first ascending, last descending.
  std::sort(expected.begin(), expected.end(),
            [](const auto& a, const auto& b) { return a.first != b.first ? a.first < b.first : a.second > b.second; });
  EXPECT_EQ(got, expected);
  ASSERT_EQ(rs->sortKeys.size(), 2u);
  EXPECT_EQ(rs->sortKeys[1].direction, NOX_SORT_DESC);
  EXPECT_EQ(rs->recordBuffer, RowBytes(rs->records[0].rowID));

  // Ties on the only key: any order among equals, every record once.
  SortPtr byGroup = Sort("K", "Grp");
  ResultSetPtr tied = Select("K", nullptr, byGroup.get());
  const std::vector<long> groups = Column(*tied, kGrp);
  EXPECT_TRUE(std::is_sorted(groups.begin(), groups.end()));
  std::vector<std::uint16_t> rows = RowIDs(*tied);
  std::vector<std::uint16_t> all = RowIDs(*Select("K", nullptr));
  std::sort(rows.begin(), rows.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(rows, all);
}

TEST_P(NoxSelectTest, TheKeyOrderIsKeptOrReversedWithoutSorting) {
  const std::vector<std::uint16_t> listOrder = RowIDs(*Select("K", nullptr));
  SortPtr byKey = Sort("K", "ID");
  ResultSetPtr rs = Select("K", nullptr, byKey.get());
  EXPECT_EQ(RowIDs(*rs), listOrder);
  ASSERT_EQ(rs->sortKeys.size(), 1u);
  EXPECT_EQ(rs->sortKeys[0].FldOrder, kID);
  EXPECT_EQ(rs->sortKeys[0].direction, NOX_SORT_ASC);

  std::vector<std::uint16_t> reversed(listOrder.rbegin(), listOrder.rend());
  SortPtr down = Sort("K", "ID desc");
  ResultSetPtr desc = Select("K", nullptr, down.get());
  EXPECT_EQ(RowIDs(*desc), reversed);

  // With every direction flipped the list is reversed in place; the same keys leave it alone.
  SortResultSet(desc.get(), byKey.get());
  EXPECT_EQ(RowIDs(*desc), listOrder);
  EXPECT_EQ(desc->sortKeys[0].direction, NOX_SORT_ASC);
  SortResultSet(desc.get(), byKey.get());
  EXPECT_EQ(RowIDs(*desc), listOrder);
  SortResultSet(desc.get(), down.get());
  EXPECT_EQ(RowIDs(*desc), reversed);
}

TEST_P(NoxSelectTest, SortByValueListRanksByTheFirstEqualValueAndKeepsOrderAmongEquals) {
  Create("V", {{"Code", NOX_CHAR, 4}, {"N", NOX_INT32, 0, 1}});
  const char* codes[] = {"A", "B", "C", "B"};
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Insert("V", {FldText(0, NOX_CHAR, codes[i]), Fld32(1, i)}), NOX_OK);
  ResultSetPtr rs = Select("V", nullptr);
  NOX_VALUE values[2] = {};
  values[0].type = values[1].type = NOX_CHAR;
  values[0].v.text = const_cast<char*>("B");
  values[1].v.text = const_cast<char*>("A");
  rs->cursor = 2;
  ASSERT_EQ(NoxSortByValueList(rs.get(), 0, values, 2), NOX_OK);
  EXPECT_EQ(Column(*rs, 1), (std::vector<long>{1, 3, 0, 2}));
  EXPECT_EQ(rs->cursor, 0);
  EXPECT_EQ(rs->recordBuffer, RowBytes(rs->records[0].rowID));
  EXPECT_EQ(NoxSortByValueList(nullptr, 0, values, 2), NOX_ERR_PARAM);
}


TV_SCHEMA_TEST_SUITE(NoxSelectTest);

}  // namespace
}  // namespace tv::test
