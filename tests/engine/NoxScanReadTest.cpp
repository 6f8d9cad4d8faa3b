// Scans that read a record once per row: a record read whole answers every field as a field read
// from storage does (damaged records included), a where scan kept from row to row answers each
// row as an evaluation over freshly read fields, sorts order by values read once per record, and
// the getters' texts borrowed from the record copy never reach the caller.
#include <string>
#include <vector>

#include "engine/NoxCompare.h"
#include "engine/NoxCursor.h"
#include "tests/engine/NoxEvalTestFixture.h"

namespace tv::test {
namespace {

enum Field { kKey, kName, kNote, kAmount, kCount, kDay, kMemo, kFlag, kBlob, kFieldCount };

// Owns what a field read hands out.
struct ReadValue {
  NOX_VALUE v{};
  ~ReadValue() { NoxFreeValueText(&v); }
};

// S: a key, texts of both kinds, numbers, a date, a boolean and a large value; rows with values,
// with nulls, with empty and equal texts (ties for the sorts), and rows whose stored bytes were
// damaged after the insert.
class NoxScanReadTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    Create("S", {{"K", NOX_INT32, 0, 1},
                 {"Name", NOX_CHAR, 8},
                 {"Note", NOX_VARCHAR},
                 {"Amount", NOX_DOUBLE},
                 {"Count", NOX_INT16},
                 {"Day", NOX_DATE},
                 {"Memo", NOX_VARCHAR},
                 {"Flag", NOX_BOOLEAN},
                 {"Blb", NOX_BLOB}});
    desc_ = Describe("S");
    const char* names[] = {"pear", "Apple", "fig", "apple", "", "kiwi", "fig"};
    const char* notes[] = {"sweet", "", "a longer note", "sweet", "x", "", "tart"};
    for (int k = 1; k <= 21; ++k) {
      const int i = k % 7;
      Values row{Fld32(kKey, k)};
      row.push_back(k % 5 == 0 ? FldNull(kName) : FldText(kName, NOX_CHAR, names[i]));
      row.push_back(k % 4 == 0 ? FldNull(kNote) : FldText(kNote, NOX_VARCHAR, notes[i]));
      row.push_back(k % 6 == 0 ? FldNull(kAmount) : FldNumber(kAmount, NOX_DOUBLE, (k % 3) * 1.5));
      row.push_back(FldNumber(kCount, NOX_INT16, k % 4 - 1));
      row.push_back(k % 7 == 0 ? FldNull(kDay) : FldNumber(kDay, NOX_DATE, 20210100 + k % 3));
      row.push_back(k % 3 == 0 ? FldNull(kMemo) : FldText(kMemo, NOX_VARCHAR, k % 2 ? "odd" : "even"));
      row.push_back(Fld16(kFlag, k % 2));
      ASSERT_EQ(Insert("S", row), NOX_OK) << db_.errorText;
    }
    rows_ = RowIDs(*Select("S", nullptr));
    ASSERT_EQ(rows_.size(), 21u);

    // A large-value descriptor written by hand, its null bit cleared.
    Bytes b = RowBytes(rows_[0]);
    const std::size_t blobAt = 2 + desc_->fields[kBlob].RecordOffset();
    Put32(&b, blobAt + NOX_BLOBDESC::kLength, 5);
    b[2 + kBlob / 8] &= static_cast<std::uint8_t>(~(1u << (kBlob % 8)));
    WriteRow(rows_[0], 0, b);
    // A char text without its terminator; a varchar whose text lies past the record's end; a
    // varchar whose length runs past it.
    b = RowBytes(rows_[1]);
    std::memcpy(&b[2 + desc_->fields[kName].RecordOffset()], "ABCDEFGH", 8);
    Put16(&b, 2 + desc_->fields[kNote].RecordOffset() + 2, 0xFFF0);
    WriteRow(rows_[1], 0, b);
    b = RowBytes(rows_[2]);
    Put16(&b, 2 + desc_->fields[kMemo].RecordOffset(), 0x7FFF);
    WriteRow(rows_[2], 0, b);
    // A record cut short inside its fixed area: the fields behind the cut no longer fit.
    const std::uint16_t cut = rows_[3];
    ASSERT_EQ(zpo()->zpoResizeRecord(db_.openDatabase, NoxRowIDToRecord(&db_, cut),
                                     static_cast<std::uint16_t>(2 + desc_->fields[kDay].RecordOffset() + 2)),
              ZPO_ERR_NONE);
  }

  // The two values are the same answer: null flag, type, length and payload (texts by their bytes).
  static void ExpectSame(const NOX_VALUE& got, const NOX_VALUE& want, const std::string& what) {
    EXPECT_EQ(got.isNull, want.isNull) << what;
    EXPECT_EQ(got.type, want.type) << what;
    EXPECT_EQ(got.length, want.length) << what;
    if (got.isNull || want.isNull) return;
    if (IsTextType(want.type)) {
      ASSERT_NE(got.v.text, nullptr) << what;
      ASSERT_NE(want.v.text, nullptr) << what;
      EXPECT_EQ(std::string(got.v.text, got.length + 1u), std::string(want.v.text, want.length + 1u)) << what;
    } else if (want.type == NOX_BLOB) {
      ASSERT_NE(got.v.data, nullptr) << what;
      EXPECT_EQ(std::memcmp(got.v.data, want.v.data, NOX_BLOBDESC::kSize), 0) << what;
    } else {
      EXPECT_EQ(std::memcmp(got.v.bytes, want.v.bytes, sizeof want.v.bytes), 0) << what;
    }
  }

  DescPtr desc_;
  std::vector<std::uint16_t> rows_;
};
TV_SCHEMA_TEST_SUITE(NoxScanReadTest);

TEST_P(NoxScanReadTest, ARecordReadWholeAnswersEveryFieldAsAFieldReadDoes) {
  std::vector<std::uint16_t> rows = rows_;
  rows.push_back(0);                                  // no row at all
  rows.push_back(static_cast<std::uint16_t>(0xFFF0));  // a row id no record has
  NoxRcdImage image;  // one image for every row, as a scan keeps it
  for (std::uint16_t row : rows) {
    const bool loaded = image.Load(&db_, row);
    EXPECT_EQ(loaded, row != 0 && row != 0xFFF0) << row;
    for (int field = -1; field <= kFieldCount; ++field) {  // orders outside the table too
      ReadValue got, want;
      image.GetFldValue(desc_.get(), field, &got.v);
      GetRcdFldValue(&db_, row, desc_.get(), field, &want.v);
      ExpectSame(got.v, want.v, "row " + std::to_string(row) + " field " + std::to_string(field));
    }
  }
  // Each damage reads as a null that a watch sees: the unterminated text, the misplaced text, the
  // field behind the cut. The slot of a null field is not read: its damage is none.
  const struct {
    std::uint16_t row;
    int field;
    bool damage;
  } damaged[] = {{rows_[1], kName, true}, {rows_[1], kNote, true}, {rows_[2], kMemo, false}, {rows_[3], kDay, true}};
  for (const auto& d : damaged) {
    const NoxDamageWatch damage;
    ReadValue read;
    image.Load(&db_, d.row);
    image.GetFldValue(desc_.get(), d.field, &read.v);
    EXPECT_EQ(read.v.isNull, 1) << d.row << " " << d.field;
    EXPECT_EQ(damage.Met(), d.damage) << d.row << " " << d.field;
  }
}

TEST_P(NoxScanReadTest, AScanKeptFromRowToRowAnswersEachRowAsAFreshEvaluation) {
  const char* const clauses[] = {
      "Amount > 1",
      "Name = 'fig' or Note like 'sweet'",
      "Name is null and Count >= 0",
      "lcase(Name) = 'apple' and Memo = 'odd'",  // a function over a copy of the text
      "Count > 5 and Name = 'pear'",             // the right side is never read
      "Day = 20210101 or Amount is null",
      "len(Note) > 3",
      "Flag and Memo is not null",
  };
  for (const char* text : clauses) {
    WherePtr where = Where("S", text);
    ASSERT_TRUE(where) << text;
    NoxWhereScan scan(&db_, desc_.get(), where.get(), nullptr);
    int selected = 0;
    bool damaged = false;
    for (std::uint16_t row : rows_) {
      // The same clause over slots each filled by its own field read.
      std::vector<ReadValue> slots(where->fieldCount);
      std::vector<NOX_VALUE> values;
      for (std::uint16_t i = 0; i < where->fieldCount; ++i) {
        GetRcdFldValue(&db_, row, desc_.get(), where->fields[i], &slots[i].v);
        values.push_back(slots[i].v);
      }
      NOX_VALUE fresh = EvalWhereOp(&db_, values.data(), where.get(), 0);
      const int expected = IsValueTrue(&fresh);
      NoxFreeValueText(&fresh);
      const NoxDamageWatch damage;
      EXPECT_EQ(scan.Test(row, 0), expected) << text << " row " << row;
      damaged = damaged || damage.Met();
      selected += expected;
    }
    // The select answers the rows the scan does, or fails when the scan read a damaged field.
    where->mode = NOX_WHERE_EVALUATE;
    NOX_RESULTSET* rs = nullptr;
    EXPECT_EQ(NoxSelect(&db_, "S", where.get(), nullptr, &rs), damaged ? NOX_ERR_STORAGE : NOX_OK) << text;
    if (rs) {
      EXPECT_EQ(rs->RecordCount(), selected) << text;
    }
    NoxFreeResultSet(rs);
  }
}

TEST_P(NoxScanReadTest, SortsOrderByKeysReadOncePerRecordWithTiesAndNulls) {
  const char* const orders[] = {"Name", "Name desc, Amount", "Memo, Note desc, K", "Amount desc, Day, Name"};
  // The first four rows are damaged: a sort that reads their damaged fields fails, and the sorts
  // are looked at over the others.
  WherePtr sound = Where("S", "K > 4");
  for (const char* text : orders) {
    SortPtr sort = Sort("S", text);
    ASSERT_TRUE(sort) << text;
    NOX_RESULTSET* damaged = nullptr;
    EXPECT_EQ(NoxSelect(&db_, "S", nullptr, sort.get(), &damaged), NOX_ERR_STORAGE) << text;
    EXPECT_EQ(damaged, nullptr) << text;
    ResultSetPtr rs = Select("S", sound.get(), sort.get());
    std::vector<std::uint16_t> got = RowIDs(*rs);
    ASSERT_EQ(got.size(), rows_.size() - 4) << text;
    // Each neighbour pair in order by the engine's own comparison, key by key.
    for (std::size_t i = 1; i < got.size(); ++i) {
      for (std::uint16_t k = 0; k < sort->count; ++k) {
        ReadValue a, b;
        GetRcdFldValue(&db_, got[i - 1], desc_.get(), sort->keys[k].FldOrder, &a.v);
        GetRcdFldValue(&db_, got[i], desc_.get(), sort->keys[k].FldOrder, &b.v);
        const int order = NoxCompareValue(&a.v, &b.v);
        if (order == NOX_CMP_EQUAL) continue;
        const int wrong = sort->keys[k].direction == NOX_SORT_DESC ? NOX_CMP_LESS : NOX_CMP_GREATER;
        EXPECT_NE(order, wrong) << text << " at " << i << " key " << k;
        break;
      }
    }
    std::sort(got.begin(), got.end());
    std::vector<std::uint16_t> all(rows_.begin() + 4, rows_.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(got, all) << text;
  }
}

TEST_P(NoxScanReadTest, GetterTextsBorrowedFromTheRecordCopyNeverReachTheCaller) {
  SortPtr sort = Sort("S", "K");
  ResultSetPtr rs = Select("S", nullptr, sort.get());
  ASSERT_EQ(NoxMoveCursorTo(rs.get(), 5), NOX_OK);  // K 6: "fig", "tart", Memo null
  NOX_VALUE name{};
  ASSERT_EQ(NoxGetValue(rs.get(), kName, &name), NOX_OK);
  EXPECT_STREQ(NoxGetValueText(rs.get(), kNote), "tart");
  EXPECT_STREQ(NoxGetValueText(rs.get(), kMemo), "NULL");
  std::int32_t number = 7;
  EXPECT_EQ(NoxGetLongValue(rs.get(), kName, &number), NOX_ERR_TYPE);  // a text is no number
  EXPECT_EQ(number, 0);
  // The value handed out is the caller's own: it outlives the record copy the move drops.
  ASSERT_EQ(NoxMoveCursor(rs.get(), 1), NOX_OK);
  EXPECT_STREQ(NoxGetValueText(rs.get(), kName), "pear");
  EXPECT_STREQ(name.v.text, "fig");
  EXPECT_EQ(name.length, 3);
  NoxFreeValueText(&name);
}

// Every single-bit flip of the table directory's entries and of the text slots of a table's rows:
// the table read whole, by a where clause over its texts and sorted by them, either answers its
// true rows or fails with 1390. Damage is never read as a null or as another text.
class NoxDamageSweepTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    Create("Other", {{"ID", NOX_INT16, 0, 1}});
    Create("D", {{"K", NOX_INT32, 0, 1}, {"Name", NOX_CHAR, 8}, {"Note", NOX_VARCHAR}, {"Memo", NOX_VARCHAR}});
    const char* notes[] = {"abc", "a longer note", "", "x"};
    const char* memos[] = {"odd", "even", "tart", nullptr};
    for (int k = 0; k < 4; ++k) {
      Values row{Fld32(0, k + 1), FldText(1, NOX_CHAR, "pear")};
      row.push_back(FldText(2, NOX_VARCHAR, notes[k]));
      row.push_back(memos[k] ? FldText(3, NOX_VARCHAR, memos[k]) : FldNull(3));
      ASSERT_EQ(Insert("D", row), NOX_OK) << db_.errorText;
    }
    truth_ = Read(nullptr, nullptr);
    ASSERT_EQ(truth_.code, NOX_OK) << db_.errorText;
    ASSERT_EQ(truth_.rows.size(), 4u);
  }

  struct Answer {
    NOX_ERR code = NOX_OK;
    std::vector<std::string> rows;  // value texts joined by "|"
  };
  // Table D read through a result set and its getters, as a statement reads it.
  Answer Read(const char* where, const char* order) {
    Answer answer;
    NOX_WHERE* clause = nullptr;
    NOX_SORTLIST* sort = nullptr;
    NOX_RESULTSET* rs = nullptr;
    answer.code = where ? NoxParseWhereClause(&db_, "D", where, &clause) : NOX_OK;
    if (answer.code == NOX_OK && order) answer.code = NoxParseSortClause(&db_, "D", order, &sort);
    if (answer.code == NOX_OK) answer.code = NoxSelect(&db_, "D", clause, sort, &rs);
    for (std::uint16_t i = 0; answer.code == NOX_OK && i < rs->RecordCount(); ++i) {
      if (i > 0) answer.code = NoxMoveCursor(rs, 1);
      std::string row;
      for (std::uint16_t f = 0; answer.code == NOX_OK && f < 4; ++f) {
        NOX_VALUE value{};
        answer.code = NoxGetValue(rs, f, &value);
        const char* text = answer.code == NOX_OK ? NoxGetValueText(rs, f) : nullptr;
        row += (f ? "|" : "") + std::string(text ? text : "");
        NoxFreeValueText(&value);
      }
      answer.rows.push_back(row);
    }
    NoxFreeResultSet(rs);
    NoxFreeSortClause(sort);
    NoxFreeWhereClause(clause);
    return answer;
  }

  // Flips each bit of bytes [from, to) of the record of `rowID` in turn and reads the table each
  // time; answers what was read wrongly.
  std::vector<std::string> Sweep(std::uint16_t rowID, std::size_t from, std::size_t to, const std::string& what) {
    std::vector<std::string> wrong;
    const Bytes good = RowBytes(rowID);
    const struct {
      const char* where;
      const char* order;
    } reads[] = {{nullptr, nullptr}, {"Note like 'o' or Memo = 'odd'", nullptr}, {nullptr, "Memo desc, Note"}};
    std::vector<Answer> expected;
    for (const auto& r : reads) expected.push_back(Read(r.where, r.order));
    for (std::size_t at = from; at < to && at < good.size(); ++at) {
      for (int bit = 0; bit < 8; ++bit) {
        Bytes damaged = good;
        damaged[at] ^= static_cast<std::uint8_t>(1u << bit);
        WriteRow(rowID, 0, damaged);
        for (std::size_t r = 0; r < std::size(reads); ++r) {
          const Answer got = Read(reads[r].where, reads[r].order);
          if (got.code == NOX_ERR_STORAGE || (got.code == NOX_OK && got.rows == expected[r].rows)) continue;
          wrong.push_back(what + " byte " + std::to_string(at) + " bit " + std::to_string(bit) +
                          " read " + std::to_string(r) + ": code " + std::to_string(got.code) +
                          (got.rows.empty() ? "" : ", first row " + got.rows[0]));
        }
        WriteRow(rowID, 0, good);
      }
    }
    return wrong;
  }

  static std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }

  Answer truth_;
};
TV_SCHEMA_TEST_SUITE(NoxDamageSweepTest);

TEST_P(NoxDamageSweepTest, DamagedTextSlotsAreNeverReadAsValues) {
  DescPtr desc = Describe("D");
  std::vector<std::string> wrong;
  for (std::uint16_t row : RowIDs(*Select("D", nullptr))) {
    for (int field : {2, 3}) {
      const std::size_t slot = 2 + desc->fields[field].RecordOffset();
      const std::vector<std::string> found = Sweep(row, slot, slot + 4, "row " + std::to_string(row));
      wrong.insert(wrong.end(), found.begin(), found.end());
    }
  }
  EXPECT_TRUE(wrong.empty()) << Joined(wrong);
}

TEST_P(NoxDamageSweepTest, DamagedDirectoryEntriesAreNeverReadAsTheTable) {
  const Bytes record1 = RowBytes(1);
  const std::size_t directory = 2 + U16(record1, 2 + NOX_DBHEADER::kDirectoryOffset);
  const std::vector<std::string> wrong = Sweep(1, directory, record1.size(), "directory");
  EXPECT_TRUE(wrong.empty()) << Joined(wrong);
}

// A record count in the table header that disagrees with the record-id list (a damaged bit) is
// refused with 1390 naming the table, whether the damage is met by the open handle or after a
// fresh open; no read answers fewer rows and no insert is taken over it.
TEST_P(NoxDamageSweepTest, ARecordCountThatDisagreesWithTheRowListIsRefused) {
  const std::uint16_t descRowID = DescRowID("D");
  const Bytes good = RowBytes(descRowID);
  const std::size_t countAt = 2 + NOX_TBLDESC::kRecordCount;
  ASSERT_EQ(U16(good, countAt), 4u);
  for (const std::uint16_t count : {0, 3, 5, 6, 12, 0x8004, 0xFFFF}) {
    for (const bool reopen : {false, true}) {
      SCOPED_TRACE("count " + std::to_string(count) + (reopen ? " after a reopen" : ""));
      Bytes damaged = good;
      Put16(&damaged, countAt, count);
      WriteRow(descRowID, 0, damaged);
      if (reopen) {
        ASSERT_EQ(NoxCloseDatabase(&db_), NOX_OK) << db_.errorText;
        ASSERT_EQ(NoxUseDatabase(&db_, false), NOX_OK) << db_.errorText;
      }
      EXPECT_EQ(Read(nullptr, nullptr).code, NOX_ERR_STORAGE);
      EXPECT_NE(std::string(db_.errorText).find("Table [D] counts " + std::to_string(count) + " rows"),
                std::string::npos)
          << db_.errorText;
      EXPECT_EQ(Read("K = 4", nullptr).code, NOX_ERR_STORAGE);
      std::uint16_t counted = 0;
      EXPECT_EQ(NoxGetRecordNumofTable(&db_, "D", &counted), NOX_ERR_STORAGE);
      EXPECT_EQ(Insert("D", {Fld32(0, 9), FldText(1, NOX_CHAR, "plum")}), NOX_ERR_STORAGE);
      EXPECT_EQ(RowBytes(descRowID), damaged);
      WriteRow(descRowID, 0, good);
      const Answer read = Read(nullptr, nullptr);
      EXPECT_EQ(read.code, NOX_OK) << db_.errorText;
      EXPECT_EQ(read.rows, truth_.rows);
    }
  }
}

}  // namespace
}  // namespace tv::test
