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
  // The damage reads as it always did: the unterminated text whole, the misplaced ones null, the
  // fields behind the cut null.
  ReadValue name, note, memo, day;
  image.Load(&db_, rows_[1]);
  image.GetFldValue(desc_.get(), kName, &name.v);
  image.GetFldValue(desc_.get(), kNote, &note.v);
  EXPECT_STREQ(name.v.v.text, "ABCDEFGH");
  EXPECT_EQ(note.v.isNull, 1);
  image.Load(&db_, rows_[2]);
  image.GetFldValue(desc_.get(), kMemo, &memo.v);
  EXPECT_EQ(memo.v.isNull, 1);
  image.Load(&db_, rows_[3]);
  image.GetFldValue(desc_.get(), kDay, &day.v);
  EXPECT_EQ(day.v.isNull, 1);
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
      EXPECT_EQ(scan.Test(row, 0), expected) << text << " row " << row;
      selected += expected;
    }
    // The select answers the rows the scan does.
    where->mode = NOX_WHERE_EVALUATE;
    EXPECT_EQ(Select("S", where.get())->RecordCount(), selected) << text;
  }
}

TEST_P(NoxScanReadTest, SortsOrderByKeysReadOncePerRecordWithTiesAndNulls) {
  const char* const orders[] = {"Name", "Name desc, Amount", "Memo, Note desc, K", "Amount desc, Day, Name"};
  for (const char* text : orders) {
    SortPtr sort = Sort("S", text);
    ASSERT_TRUE(sort) << text;
    ResultSetPtr rs = Select("S", nullptr, sort.get());
    std::vector<std::uint16_t> got = RowIDs(*rs);
    ASSERT_EQ(got.size(), rows_.size()) << text;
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
    std::vector<std::uint16_t> all = rows_;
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

}  // namespace
}  // namespace tv::test
