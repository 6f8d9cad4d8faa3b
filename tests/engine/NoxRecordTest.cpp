/*
 * Checks how single field values get into and out of stored records: the writer, the owned read,
 * the decode from an image, the view, type conversion and the raw buffer copies. A test makes a
 * table, gets a row from `NewDataRow`, fills it through `Put` and compares reads or stored bytes.
 * A record starts with its two-byte row id; field and text offsets count from the null bitmap
 * behind it, hence the `2 +` in byte checks. Some tests damage bytes and expect a null that a
 * damage watch sees. The last three need no database.
 */
#include <algorithm>
#include <cmath>

#include "engine/NoxStatements.h"
#include "engine/NoxTableLists.h"
#include "tests/engine/NoxSchemaTestFixture.h"

namespace tv::test {
namespace {

// Owns what reading a stored field hands out.
struct ReadValue {
  NOX_VALUE v{};
  // Runs on each way out of the scope, so a failed ASSERT that returns early still frees the text.
  ~ReadValue() { NoxFreeValueText(&v); }
};

class NoxRecordTest : public SchemaTest {
 protected:
  // A data record for `desc` as insertion makes it: every null bit set, room for `texts` bytes of
  // varchar texts behind the fixed area.
  std::uint16_t NewDataRow(const NOX_TBLDESC& desc, std::uint16_t texts) {
    // `DataSize` covers the bitmap and the fixed fields but not the row id in front, which is the
    // extra 2. Varchar room must be asked for here, since the field writer does not enlarge the
    // record.
    const std::uint16_t row = NewRow(static_cast<std::uint16_t>(2 + desc.DataSize() + texts));
    WriteRow(row, 2, Bytes(NoxBitmapSize(desc.FieldCount()), 0xFF));
    return row;
  }

  // Writes the values into the record as the caller of the field writer does: with the record
  // held queried and a copy of it as the image.
  void Put(std::uint16_t row, NOX_TBLDESC* desc, int mode, const std::vector<std::pair<int, NOX_VALUE>>& values,
           NOX_ERR expected = NOX_OK) {
    // The writer must change the record and the image alike. `image` is taken before the first
    // write and compared with the stored row after the release, so a byte written to only one of
    // them fails the test. This also holds for refused writes, where `expected` is an error.
    const std::uint16_t record = NoxRowIDToRecord(&db_, row);
    std::uint16_t size = 0;
    std::uint8_t* bytes = nullptr;
    ASSERT_EQ(zpo()->zpoQueryRecord(db_.openDatabase, record, &size, &bytes), ZPO_ERR_NONE);
    Bytes image(bytes, bytes + size);
    // Each pair is copied, so whatever the writer does to the value it gets, the caller's list
    // stays as given.
    for (auto [field, value] : values) {
      EXPECT_EQ(PutRcdFldValue(&db_, row, desc, mode, image.data(), size, field, &value), expected) << field;
    }
    ASSERT_EQ(zpo()->zpoReleaseRecord(db_.openDatabase, record, true), ZPO_ERR_NONE);
    EXPECT_EQ(RowBytes(row), image) << "the image follows the record";
  }
};
TV_SCHEMA_TEST_SUITE(NoxRecordTest);

// Sets the whole 8-byte payload. On a little-endian host a narrower type reads its low bytes, so
// `Num(NOX_INT16, 0xFFFF)` is -1.
NOX_VALUE Num(NOX_TYPE type, std::uint64_t bits) {
  NOX_VALUE v{};
  v.type = type;
  std::memcpy(v.v.bytes, &bits, 8);
  return v;
}
NOX_VALUE Real(NOX_TYPE type, double x) {
  NOX_VALUE v{};
  v.type = type;
  if (type == NOX_FLOAT) v.v.f32 = static_cast<float>(x);
  else v.v.f64 = x;
  return v;
}
// The text is borrowed, so such a value must not go to `NoxFreeValueText`. The length leaves out
// the terminator.
NOX_VALUE Text(NOX_TYPE type, const char* text) {
  NOX_VALUE v{};
  v.type = type;
  v.v.text = const_cast<char*>(text);
  v.length = static_cast<std::uint16_t>(std::strlen(text));
  return v;
}
// The payload is zero too, which matters for a join: there it stands for no target row yet.
NOX_VALUE Null() {
  NOX_VALUE v{};
  v.isNull = 1;
  return v;
}

// One field of every stored type; 22 fields, so the bitmap takes 4 bytes.
std::vector<FieldSpec> EveryType() {
  // Tests address these fields by position: 10 is the char field, 11, 16 and 20 are the varchars,
  // 21 is the join. Adding or moving a field shifts those numbers. `Ref` gets no target here; a
  // test that wants one sets it before creating the table.
  return {{"I16", NOX_INT16, 0, 1},  {"U16", NOX_UINT16},  {"I32", NOX_INT32},       {"U32", NOX_UINT32},
          {"Cur", NOX_CURRENCY},     {"F", NOX_FLOAT},     {"D", NOX_DOUBLE},        {"DT", NOX_DATETIME},
          {"Day", NOX_DATE},         {"At", NOX_TIME},     {"Ch", NOX_CHAR, 8},      {"V1", NOX_VARCHAR},
          {"Yes", NOX_BOOLEAN},      {"Cond", NOX_CONDITION, 0, 0, 0, "I16 > 0"},    {"Calc", NOX_CALCULATE, 0, 0, 0, "F*2"},
          {"Ico", NOX_ICON},         {"V2", NOX_VARCHAR},  {"Img", NOX_IMAGE},       {"Blb", NOX_BLOB},
          {"Lst", NOX_LIST, 6},      {"V3", NOX_VARCHAR},  {"Ref", NOX_JOIN}};
}

// One record of the round trip test; `what` names it in failure messages.
struct Row {
  const char* what;
  std::vector<std::pair<int, NOX_VALUE>> values;  // by field; fields not listed stay null
};

TEST_P(NoxRecordTest, EveryFieldTypeRoundTripsThroughEncodeAndDecode) {
  DescPtr target = MakeDesc("Target", {{"K", NOX_UINT16, 0, 1}, {"Label", NOX_CHAR, 12}});
  ASSERT_EQ(NoxCreateTable(&db_, target.get()), NOX_OK) << db_.errorText;
  // This row is not entered in the target's record-id list. The join below still finds it, because
  // its row id is stored in the referring record and no lookup by key is needed.
  const std::uint16_t targetRow = NewDataRow(*target, 0);
  Put(targetRow, target.get(), NOX_PUT_BUILD, {{0, Num(NOX_UINT16, 1)}, {1, Text(NOX_CHAR, "shown")}});

  DescPtr desc = MakeDesc("All", EveryType());
  desc->fields[21].SetTableID(target->TableID());
  // Written in lower case while the target's field is `Label`; the join must find it all the same.
  desc->fields[21].SetJoinName("label");
  desc->fields[21].SetJoinType(NOX_CHAR);
  ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK) << db_.errorText;
  // The 4-byte bitmap comes first, so the first field starts right behind it.
  EXPECT_EQ(desc->fields[0].RecordOffset(), 4);

  // The descriptor's field offset is left zero. The owned read fills in the field's own offset,
  // while the decode returns the descriptor as it was stored; the checks further down tell the two
  // apart.
  std::uint8_t blob[NOX_BLOBDESC::kSize] = {};
  base::bytes::PutU16LE(blob, NOX_BLOBDESC::kInitialVersion);
  blob[2] = NOX_IMAGE;
  base::bytes::PutU32LE(blob + NOX_BLOBDESC::kLength, 1234);
  NOX_VALUE image{};
  image.type = NOX_IMAGE;
  image.v.data = blob;
  NOX_VALUE dt{};
  dt.type = NOX_DATETIME;
  dt.v.dt = {20261214, 93015};
  // A join is put as a null whose payload carries the target's row id. The field nevertheless
  // reads as not null, with the text found in that row.
  NOX_VALUE reference = Null();
  reference.v.u16 = targetRow;
  // 21,666 characters take 21,668 bytes with terminator and padding, so three of them need 65,004.
  // That leaves 531 bytes below the 16-bit size limit for the row id and the fixed area.
  const std::string longest(65000 / 3, 'v');
  const Row rows[] = {
      {"values",
       {{0, Num(NOX_INT16, 0xFFFF)}, {1, Num(NOX_UINT16, 65535)}, {2, Num(NOX_INT32, 0xFFFFFFFE)},
        {3, Num(NOX_UINT32, 4000000000u)}, {4, Num(NOX_CURRENCY, static_cast<std::uint64_t>(-123456789012LL))},
        {5, Real(NOX_FLOAT, -2.5)}, {6, Real(NOX_DOUBLE, 1e300)}, {7, dt}, {8, Num(NOX_DATE, 20050307)},
        {9, Num(NOX_TIME, 140509)}, {10, Text(NOX_CHAR, "1234567")}, {11, Text(NOX_VARCHAR, "ab")},
        {12, Num(NOX_BOOLEAN, 1)}, {13, Num(NOX_UINT16, 1)}, {14, Real(NOX_FLOAT, 7.25)}, {15, Num(NOX_ICON, 77)},
        {16, Text(NOX_VARCHAR, "xyz")}, {17, image}, {19, Text(NOX_LIST, "abcde")}, {20, Text(NOX_VARCHAR, "")},
        {21, reference}}},
      {"empty texts", {{10, Text(NOX_CHAR, "")}, {11, Text(NOX_VARCHAR, "")}, {19, Text(NOX_LIST, "")}}},
      {"longest varchars", {{11, Text(NOX_VARCHAR, longest.c_str())}, {16, Text(NOX_VARCHAR, longest.c_str())},
                            {20, Text(NOX_VARCHAR, longest.c_str())}}},
      {"all null", {}},
  };
  for (const Row& r : rows) {
    // Adds up the exact room the texts need. The first row has "ab", "xyz" and an empty text: 4 +
    // 4 + 2 = 10 bytes. Even an empty varchar takes 2, while a null one takes none.
    std::uint32_t texts = 0;
    for (const auto& [field, value] : r.values) {
      if (desc->fields[field].Type() == NOX_VARCHAR) texts += NoxVarTextSize(value.length);
    }
    const std::uint16_t row = NewDataRow(*desc, static_cast<std::uint16_t>(texts));
    Put(row, desc.get(), NOX_PUT_BUILD, r.values);
    Bytes stored = RowBytes(row);
    // Building a row fills the room it was given and does not change the record's size.
    ASSERT_EQ(stored.size(), 2u + desc->DataSize() + texts) << r.what;

    for (int field = 0; field < desc->FieldCount(); ++field) {
      // Stays null for a field the row does not list; such a field must read as null by both ways.
      // Field 18, the blob, is one of these in each row.
      const NOX_VALUE* given = nullptr;
      for (const auto& [f, value] : r.values) {
        if (f == field) given = &value;
      }
      ReadValue read;
      GetRcdFldValue(&db_, row, desc.get(), field, &read.v);
      NOX_VALUE decoded{};
      // A fresh copy for each field, so nothing a decode does to its image can reach the next
      // field.
      Bytes image = stored;
      DecodeRcdFld(&db_, image.data(), static_cast<std::uint16_t>(image.size()), field, &decoded, desc.get());
      const NOX_TYPE type = desc->fields[field].Type();
      SCOPED_TRACE(std::string(r.what) + " field " + std::string(desc->fields[field].Name()));
      if (type == NOX_JOIN) {
        // A reference left at zero has no target row and reads as null, but the value still has
        // the type of the field it would show.
        ASSERT_EQ(read.v.isNull, given ? 0 : 1);
        EXPECT_EQ(read.v.type, NOX_CHAR);
        if (given) {
          EXPECT_STREQ(read.v.v.text, "shown");
        }
        EXPECT_EQ(decoded.isNull, read.v.isNull);
        NoxFreeValueText(&decoded);  // a join's value is read from its target and owns its text
        continue;
      }
      if (!given) {
        EXPECT_EQ(read.v.isNull, 1);
        EXPECT_EQ(decoded.isNull, 1);
        continue;
      }
      ASSERT_EQ(read.v.isNull, 0);
      ASSERT_EQ(decoded.isNull, 0);
      // A computed field holds a number, never the expression text its own type stands for.
      EXPECT_EQ(read.v.type, type == NOX_CONDITION ? NOX_UINT16 : type == NOX_CALCULATE ? NOX_FLOAT : type);
      EXPECT_EQ(decoded.type, read.v.type);
      if (type == NOX_CHAR || type == NOX_LIST || type == NOX_VARCHAR) {
        EXPECT_STREQ(read.v.v.text, given->v.text);
        EXPECT_STREQ(decoded.v.text, given->v.text);
        EXPECT_EQ(read.v.length, given->length);
        EXPECT_EQ(decoded.length, given->length);
      } else if (type == NOX_IMAGE || type == NOX_BLOB) {
        EXPECT_EQ(read.v.length, NOX_BLOBDESC::kSize);
        const auto* got = static_cast<const std::uint8_t*>(read.v.v.data);
        EXPECT_EQ(base::bytes::GetU32LE(got + NOX_BLOBDESC::kLength), 1234u);
        EXPECT_EQ(base::bytes::GetU16LE(got + NOX_BLOBDESC::kFieldOffset), desc->fields[field].RecordOffset());
        EXPECT_EQ(std::memcmp(decoded.v.data, blob, NOX_BLOBDESC::kSize), 0);
      } else {
        // Only the bytes of the type's own width are compared, as a stored field keeps no more
        // than these.
        const std::uint16_t width = NoxGetTypeWidth(type);
        EXPECT_EQ(std::memcmp(read.v.v.bytes, given->v.bytes, width), 0);
        EXPECT_EQ(std::memcmp(decoded.v.bytes, given->v.bytes, width), 0);
        EXPECT_EQ(read.v.length, width);
      }
    }
  }
}

// A key search reads one field of many rows through a view of the fixed area; it must answer what
// the owned read answers, for values, nulls, a char field filled to its end and a record too short.
TEST_P(NoxRecordTest, ViewedFieldsAnswerWhatTheOwnedReadAnswers) {
  // No target is set for the join field here, so it reads as null in the rows below.
  DescPtr desc = MakeDesc("Viewed", EveryType());
  ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK) << db_.errorText;
  NOX_VALUE dt{};
  dt.type = NOX_DATETIME;
  dt.v.dt = {20261214, 93015};
  // The 4 bytes are for "ab" with its terminator and one byte of padding; it is the only varchar
  // given.
  const std::uint16_t full = NewDataRow(*desc, 4);
  Put(full, desc.get(), NOX_PUT_BUILD,
      {{0, Num(NOX_INT16, 0xFFF6)}, {1, Num(NOX_UINT16, 65535)}, {2, Num(NOX_INT32, 0x80000001u)},
       {3, Num(NOX_UINT32, 4000000000u)}, {4, Num(NOX_CURRENCY, 77)}, {5, Real(NOX_FLOAT, -2.5)},
       {6, Real(NOX_DOUBLE, 0.1)}, {7, dt}, {8, Num(NOX_DATE, 20050307)}, {9, Num(NOX_TIME, 140509)},
       {10, Text(NOX_CHAR, "1234567")}, {11, Text(NOX_VARCHAR, "ab")}, {12, Num(NOX_BOOLEAN, 1)},
       {15, Num(NOX_ICON, 77)}, {19, Text(NOX_LIST, "")}});
  const std::uint16_t nulls = NewDataRow(*desc, 0);
  // A char field whose bytes fill it with no terminator is damage.
  const std::uint16_t unterminated = NewDataRow(*desc, 0);
  // Writing "x" first clears the null bit. Otherwise the field would read as a plain null and its
  // bytes would not be looked at.
  Put(unterminated, desc.get(), NOX_PUT_BUILD, {{10, Text(NOX_CHAR, "x")}});
  // Goes past the field writer, which refuses a text that leaves no room for the terminator: a
  // char field of 8 holds at most 7 characters.
  WriteRow(unterminated, 2u + desc->fields[10].RecordOffset(), Bytes(8, 'z'));
  // A record cut inside the fixed area: the fields behind the cut cannot be read.
  const std::uint16_t cut = NewDataRow(*desc, 0);
  // Field 3 is the last one in front of the cut and stays readable. Field 10 lies behind it with
  // its null bit cleared, so the bitmap promises a value the record no longer holds.
  Put(cut, desc.get(), NOX_PUT_BUILD, {{3, Num(NOX_UINT32, 9)}, {10, Text(NOX_CHAR, "c")}});
  ASSERT_EQ(zpo()->zpoResizeRecord(db_.openDatabase, NoxRowIDToRecord(&db_, cut),
                                   static_cast<std::uint16_t>(2u + desc->fields[4].RecordOffset())),
            ZPO_ERR_NONE);

  for (std::uint16_t row : {full, nulls, unterminated, cut}) {
    for (int field = 0; field < desc->FieldCount(); ++field) {
      const NOX_TYPE type = desc->fields[field].Type();
      SCOPED_TRACE("row " + std::to_string(row) + " field " + std::string(desc->fields[field].Name()));
      // The types a view can serve: their value lies whole in the fixed area. For the others
      // `NoxViewFixedFld` must return false, and the ASSERT below checks both answers.
      const bool fixed = type != NOX_VARCHAR && type != NOX_IMAGE && type != NOX_BLOB && type != NOX_JOIN &&
                         type != NOX_CONDITION && type != NOX_CALCULATE;
      NOX_VALUE viewed{};
      NoxFldScratch scratch;
      std::memset(scratch.bytes, 'q', sizeof scratch.bytes);  // no terminator but the view's own
      ASSERT_EQ(NoxViewFixedFld(&db_, row, desc.get(), field, &viewed, &scratch), fixed);
      ReadValue read;
      GetRcdFldValue(&db_, row, desc.get(), field, &read.v);
      // `NoxFldRead` takes any field type, so it is compared for all of them, unlike the view.
      const NoxFldRead through(&db_, row, desc.get(), field);
      // Where there is no view, the second entry is `through` again, so `viewed` is not looked at.
      for (const NOX_VALUE* got : {&through.value(), fixed ? &viewed : &through.value()}) {
        EXPECT_EQ(got->isNull, read.v.isNull);
        EXPECT_EQ(got->type, read.v.type);
        if (read.v.isNull) continue;
        EXPECT_EQ(got->length, read.v.length);
        if (type == NOX_CHAR || type == NOX_LIST || type == NOX_VARCHAR) {
          EXPECT_STREQ(got->v.text, read.v.v.text);
        } else if (type != NOX_IMAGE && type != NOX_BLOB && type != NOX_JOIN) {
          // Compares the whole payload, not just the type's width: a view must leave the same
          // bytes behind a narrow value as the owned read does.
          EXPECT_EQ(std::memcmp(got->v.bytes, read.v.v.bytes, sizeof got->v.bytes), 0);
        }
      }
    }
  }
  // Damage reads as a null that a watch sees; sound fields and nulls are no damage.
  for (std::uint16_t row : {full, nulls}) {
    // The damaged rows were read in the loop above, yet this watch must stay unset: it reports
    // only damage met after it was made. That is why each row gets a new one.
    const NoxDamageWatch damage;
    for (int field = 0; field < desc->FieldCount(); ++field) {
      ReadValue read;
      GetRcdFldValue(&db_, row, desc.get(), field, &read.v);
    }
    EXPECT_FALSE(damage.Met()) << row;
  }
  for (const auto& [row, field] : {std::pair{unterminated, 10}, std::pair{cut, 10}}) {
    const NoxDamageWatch damage;
    ReadValue read;
    GetRcdFldValue(&db_, row, desc.get(), field, &read.v);
    EXPECT_EQ(read.v.isNull, 1) << row;
    EXPECT_TRUE(damage.Met()) << row;
  }
}

TEST_P(NoxRecordTest, StoredBytesFollowTheByteOrder) {
  DescPtr desc = MakeDesc("Order", {{"N", NOX_INT32, 0, 1}, {"T", NOX_VARCHAR}, {"W", NOX_DATETIME}, {"C", NOX_CHAR, 3}});
  ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK);
  const std::uint16_t row = NewDataRow(*desc, 4);
  // The two halves have eight different bytes, so a swapped half or a wrong byte order would show.
  NOX_VALUE dt{};
  dt.type = NOX_DATETIME;
  dt.v.dt = {0x01020304, 0x05060708};
  Put(row, desc.get(), NOX_PUT_BUILD, {{0, Num(NOX_INT32, 1)}, {1, Text(NOX_VARCHAR, "ab")}, {2, dt},
                                       {3, Text(NOX_CHAR, "ab")}});
  const Bytes b = RowBytes(row);
  // Bitmap 2 bytes; N at 2, T at 6, W at 10, C at 18 (4 bytes), texts from 22.
  EXPECT_EQ(desc->DataSize(), 22);
  const Bytes n(b.begin() + 4, b.begin() + 8);
  // Only N is compared byte by byte: the 1 is the last byte in handheld order and the first one
  // otherwise.
  EXPECT_EQ(n, handheld() ? Bytes({0, 0, 0, 1}) : Bytes({1, 0, 0, 0}));
  // A varchar's slot holds the length, then the offset of its text. The text starts at 22, right
  // behind the fixed area, and is found at 24 in the record because of the row id.
  EXPECT_EQ(U16(b, 8), 2);
  EXPECT_EQ(U16(b, 10), 22);
  // The second zero is padding that keeps text sizes even.
  EXPECT_EQ(Bytes(b.begin() + 24, b.begin() + 28), Bytes({'a', 'b', 0, 0}));
  EXPECT_EQ(U32(b, 12), 0x01020304u);
  EXPECT_EQ(U32(b, 16), 0x05060708u);
  EXPECT_EQ(Bytes(b.begin() + 20, b.begin() + 23), Bytes({'a', 'b', 0}));
  // Field 0 has the lowest bit, so the four fields use the low half of the first bitmap byte.
  EXPECT_EQ(b[2] & 0x0F, 0);  // every written field's null bit cleared
}

TEST_P(NoxRecordTest, VarcharTextsMoveWhenAnEarlierOneChanges) {
  // Bitmap 2, K 2, three slots of 4, Pad 2: the texts start at 18.
  DescPtr desc = MakeDesc("Texts", {{"K", NOX_INT16, 0, 1}, {"A", NOX_VARCHAR}, {"B", NOX_VARCHAR},
                                    {"C", NOX_VARCHAR}, {"Pad", NOX_INT16}});
  ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK);
  ASSERT_EQ(desc->DataSize(), 18);
  const std::uint32_t S = 18;
  // Gives length and offset of a field's text as the slot holds them, also for a null field.
  const auto slot = [&](const Bytes& b, int field) {
    const std::size_t at = 2 + desc->fields[field].RecordOffset();
    return std::pair<int, int>(U16(b, at), U16(b, at + 2));
  };
  const auto text = [&](const Bytes& b, int field) {
    return std::string(reinterpret_cast<const char*>(&b[2 + slot(b, field).second]));
  };
  // Starts each case with A = "ab" at 18 and C = "xyz" at 22, while B is null and takes no room.
  // These texts fill 8 bytes, so `room` above 8 is spare.
  const auto fresh = [&](std::uint16_t room) {
    const std::uint16_t row = NewDataRow(*desc, room);
    Put(row, desc.get(), NOX_PUT_BUILD, {{1, Text(NOX_VARCHAR, "ab")}, {3, Text(NOX_VARCHAR, "xyz")}});
    return row;
  };
  {
    const std::uint16_t row = fresh(8 + 2);
    const Bytes b = RowBytes(row);
    EXPECT_EQ(slot(b, 1), std::pair(2, int(S)));
    EXPECT_EQ(slot(b, 3), std::pair(3, int(S + 4)));
    // "abcd" takes 6 bytes instead of 4, which uses up both spare bytes and moves C from 22 to 24.
    Put(row, desc.get(), NOX_PUT_CHANGE, {{1, Text(NOX_VARCHAR, "abcd")}});
    const Bytes after = RowBytes(row);
    EXPECT_EQ(slot(after, 1), std::pair(4, int(S)));
    EXPECT_EQ(slot(after, 3), std::pair(3, int(S + 6)));
    EXPECT_EQ(text(after, 1), "abcd");
    EXPECT_EQ(text(after, 3), "xyz");
    // "a" takes 2 bytes, 4 fewer than before, so C goes from 24 to 20.
    Put(row, desc.get(), NOX_PUT_CHANGE, {{1, Text(NOX_VARCHAR, "a")}});  // shrinks: xyz moves back
    EXPECT_EQ(slot(RowBytes(row), 3), std::pair(3, int(S + 2)));
    EXPECT_EQ(text(RowBytes(row), 3), "xyz");
  }
  {
    const std::uint16_t row = fresh(8 + 2);
    // B had no text, so its 2 bytes are put between A and C: B lands at 22 and C moves to 24.
    Put(row, desc.get(), NOX_PUT_CHANGE, {{2, Text(NOX_VARCHAR, "q")}});
    const Bytes b = RowBytes(row);
    EXPECT_EQ(slot(b, 2), std::pair(1, int(S + 4)));
    EXPECT_EQ(slot(b, 3), std::pair(3, int(S + 6)));
    EXPECT_EQ(text(b, 2), "q");
    EXPECT_EQ(text(b, 3), "xyz");
  }
  {
    // Null keeps the old text in place; a new text goes behind the earlier texts and pushes the
    // later ones by its own size.
    const std::uint16_t row = fresh(8 + 4);
    const Bytes before = RowBytes(row);
    Put(row, desc.get(), NOX_PUT_CHANGE, {{1, Null()}});
    Bytes b = RowBytes(row);
    EXPECT_TRUE(IsFldNull(&b[2], 1));
    // Starts at byte 3 because byte 2 holds the null bit that was just set. The slot and the old
    // text stay as they were.
    EXPECT_EQ(Bytes(b.begin() + 3, b.end()), Bytes(before.begin() + 3, before.end()));
    ReadValue read;
    GetRcdFldValue(&db_, row, desc.get(), 1, &read.v);
    EXPECT_EQ(read.v.isNull, 1);
    // The old 4 bytes are not used again although the new text has the same size. C therefore
    // moves from 22 to 26, and the row needs the 4 spare bytes it was made with.
    Put(row, desc.get(), NOX_PUT_CHANGE, {{1, Text(NOX_VARCHAR, "ab")}});
    b = RowBytes(row);
    EXPECT_EQ(slot(b, 1), std::pair(2, int(S)));
    EXPECT_EQ(slot(b, 3), std::pair(3, int(S + 8)));
    EXPECT_EQ(text(b, 3), "xyz");
  }
  {
    // A change the record has no room for is refused, not written past its end.
    const std::uint16_t row = fresh(8);
    // The text needs 10 bytes in place of 4, and this row has no spare room. `Put` also checks
    // that record and image still agree after the refusal.
    Put(row, desc.get(), NOX_PUT_CHANGE, {{1, Text(NOX_VARCHAR, "abcdefgh")}}, NOX_ERR_STORAGE);
  }
}

TEST_P(NoxRecordTest, NullWritesOnlyTheBitAndCharTextsMustFit) {
  DescPtr desc = MakeDesc("Chars", {{"K", NOX_INT16, 0, 1}, {"C", NOX_CHAR, 10}, {"F", NOX_FLOAT}});
  ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK);
  EXPECT_EQ(desc->fields[2].RecordOffset(), 14);  // char(10) after int16, the float at the next even offset
  const std::uint16_t row = NewDataRow(*desc, 0);
  Put(row, desc.get(), NOX_PUT_BUILD, {{1, Text(NOX_CHAR, "123456789")}});
  // Ten characters need eleven bytes with the terminator, one more than the field has. The refusal
  // must leave the nine characters in place, which the check below relies on.
  Put(row, desc.get(), NOX_PUT_CHANGE, {{1, Text(NOX_CHAR, "0123456789")}}, NOX_ERR_TEXT_TOO_LONG);
  Put(row, desc.get(), NOX_PUT_CHANGE, {{1, Null()}});
  const Bytes b = RowBytes(row);
  // The text lies at field offset 4, so at byte 6, and is still there after the null. Readers must
  // go by the null bit and not by the bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[6])), "123456789");
  ReadValue read;
  GetRcdFldValue(&db_, row, desc.get(), 1, &read.v);
  EXPECT_EQ(read.v.isNull, 1);
}

TEST_P(NoxRecordTest, DamagedImagesReadAsNull) {
  DescPtr desc = MakeDesc("Bad", {{"K", NOX_INT16, 0, 1}, {"C", NOX_CHAR, 4}, {"V", NOX_VARCHAR}});
  ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK);
  const std::uint16_t row = NewDataRow(*desc, 4);
  Put(row, desc.get(), NOX_PUT_BUILD, {{1, Text(NOX_CHAR, "abc")}, {2, Text(NOX_VARCHAR, "xy")}});
  Bytes b = RowBytes(row);
  std::memcpy(&b[2 + desc->fields[1].RecordOffset()], "abcd", 4);  // no terminator
  // The second half of the slot is the offset, so the length still looks right and only the place
  // it points to is wrong.
  Put16(&b, 2 + desc->fields[2].RecordOffset() + 2, 0xFFF0);       // text offset past the end
  WriteRow(row, 0, b);
  for (int field : {1, 2}) {
    // Both ways of reading get their own watch, so damage noticed by the decode cannot hide that
    // the read missed it.
    const NoxDamageWatch decodeDamage;
    NOX_VALUE decoded{};
    DecodeRcdFld(&db_, b.data(), static_cast<std::uint16_t>(b.size()), field, &decoded, desc.get());
    EXPECT_EQ(decoded.isNull, 1) << field;
    EXPECT_TRUE(decodeDamage.Met()) << field;
    const NoxDamageWatch readDamage;
    ReadValue read;
    GetRcdFldValue(&db_, row, desc.get(), field, &read.v);
    EXPECT_EQ(read.v.isNull, 1) << field;
    EXPECT_TRUE(readDamage.Met()) << field;
  }
  const NoxDamageWatch damage;
  NOX_VALUE decoded{};
  // Three bytes hold the row id and half of the 2-byte bitmap. The null bits cannot be trusted
  // then, so the answer must be null and counted as damage.
  DecodeRcdFld(&db_, b.data(), 3, 1, &decoded, desc.get());  // an image shorter than its bitmap
  EXPECT_EQ(decoded.isNull, 1);
  EXPECT_TRUE(damage.Met());
}

TEST_P(NoxRecordTest, NullCheckBeforeAKeyFailsOnWhatItCannotRead) {
  DescPtr desc = MakeDesc("Nulls", {{"K", NOX_INT16, 0, 1}, {"N", NOX_INT16}, {"P", NOX_BLOB}});
  ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK);
  EXPECT_EQ(FieldHasNullInRecords(&db_, desc.get(), 1), 0);  // no record-id list yet
  std::uint8_t blob[NOX_BLOBDESC::kSize] = {};
  base::bytes::PutU32LE(blob + NOX_BLOBDESC::kLength, 5);
  NOX_VALUE large{};
  large.type = NOX_BLOB;
  large.v.data = blob;
  // Both rows have a key and a blob; only `partial` leaves N null.
  const std::uint16_t full = NewDataRow(*desc, 0), partial = NewDataRow(*desc, 0);
  Put(full, desc.get(), NOX_PUT_BUILD, {{0, Num(NOX_INT16, 1)}, {1, Num(NOX_INT16, 2)}, {2, large}});
  Put(partial, desc.get(), NOX_PUT_BUILD, {{0, Num(NOX_INT16, 2)}, {2, large}});
  // Room for the list's own row id and two entries of 4 bytes, each a row id followed by flags,
  // which stay zero here.
  const std::uint16_t list = NewRow(2 + 8);
  Bytes entries(8, 0);
  Put16(&entries, 0, full), Put16(&entries, 4, partial);
  WriteRow(list, 2, entries);
  desc->SetIndexRowID(list);
  // Only the first entry counts now, so the null in the second row must not be seen.
  desc->SetRecordCount(1);
  EXPECT_EQ(FieldHasNullInRecords(&db_, desc.get(), 1), 0);
  EXPECT_EQ(FieldHasNullInRecords(&db_, desc.get(), 2), 0);
  desc->SetRecordCount(2);
  EXPECT_EQ(FieldHasNullInRecords(&db_, desc.get(), 1), 1);
  desc->SetRecordCount(3);  // the list record holds only two entries
  // K has a value in both rows, yet the answer is 1: an entry that cannot be read counts as a
  // null, so the check does not pass a field it could not examine.
  EXPECT_EQ(FieldHasNullInRecords(&db_, desc.get(), 0), 1);
}

TEST_P(NoxRecordTest, RecordIdListIsSortedByItsKeyLevels) {
  // The last number of a field is its key level: Grp sorts first and Num second, against their
  // order in the table.
  DescPtr desc = MakeDesc("Keyed", {{"Txt", NOX_CHAR, 4}, {"Num", NOX_INT32, 0, 2}, {"Grp", NOX_UINT16, 0, 1}});
  ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK);
  constexpr int kRows = 150;
  std::vector<std::uint16_t> rows;
  std::uint32_t seed = 7;
  for (int i = 0; i < kRows; ++i) {
    // A fixed seed and unsigned wrap-around give the same rows on each run.
    seed = seed * 1103515245u + 12345u;
    const std::uint16_t row = NewDataRow(*desc, 0);
    // Grp runs from 0 to 4 and Num from -20 to 20, so the sort must treat Num as signed.
    Put(row, desc.get(), NOX_PUT_BUILD,
        {{2, Num(NOX_UINT16, (seed >> 16) % 5)}, {1, Num(NOX_INT32, static_cast<std::uint32_t>(int((seed >> 8) % 41) - 20))}});
    rows.push_back(row);
  }
  const std::uint16_t list = NewRow(static_cast<std::uint16_t>(2 + 4 * kRows));
  Bytes entries(4 * kRows, 0);
  for (int i = 0; i < kRows; ++i) Put16(&entries, 4 * i, rows[i]);
  WriteRow(list, 2, entries);
  desc->SetIndexRowID(list);
  desc->SetRecordCount(kRows);
  ASSERT_EQ(SortTableRcdIDList(&db_, desc.get()), NOX_OK);

  const Bytes sorted = RowBytes(list);
  std::vector<std::uint16_t> got;
  // Lower than any key made above, so the first comparison holds.
  std::pair<int, int> previous{-1, -100};
  for (int i = 0; i < kRows; ++i) {
    got.push_back(U16(sorted, 2 + 4 * i));
    EXPECT_EQ(U16(sorted, 4 + 4 * i), 0);
    NOX_VALUE grp{}, num{};
    GetRcdFldValue(&db_, got.back(), desc.get(), 2, &grp);
    GetRcdFldValue(&db_, got.back(), desc.get(), 1, &num);
    const std::pair<int, int> key{grp.v.u16, num.v.i32};
    // Rows may share both key values, as nothing above prevents it, so equal neighbours are
    // allowed.
    EXPECT_LE(previous, key) << i;
    previous = key;
  }
  // With both sides sorted by row id, equality shows that the sort lost no row and listed none
  // twice.
  std::sort(got.begin(), got.end());
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(got, rows);
  EXPECT_EQ(SortTableRcdIDList(nullptr, desc.get()), NOX_ERR_PARAM);
}

TEST_P(NoxRecordTest, JoinIsResolvedOnceByTheFirstKeyAndResetWhenItsTargetIsNull) {
  // The join looks its row up by the source's key field name, so the target's key shares it.
  DescPtr target = MakeDesc("T", {{"Key", NOX_UINT16, 0, 1}, {"Label", NOX_CHAR, 12}});
  ASSERT_EQ(NoxCreateTable(&db_, target.get()), NOX_OK);
  const std::uint16_t five = NewDataRow(*target, 0);
  Put(five, target.get(), NOX_PUT_BUILD, {{0, Num(NOX_UINT16, 5)}, {1, Text(NOX_CHAR, "five")}});
  // Listed in T, where the selection looks for it.
  const std::uint16_t list = NewRow(2 + 4);
  Bytes entry(4, 0);
  Put16(&entry, 0, five);
  WriteRow(list, 2, entry);
  target->SetIndexRowID(list);
  target->SetRecordCount(1);
  // Reading through the join gets only the source's descriptor, so the list and count set on
  // `target` must be in the stored header to be found.
  ASSERT_EQ(NoxWriteTableHeader(&db_, DescRowID("T"), target.get()), NOX_OK);
  DescPtr source = MakeDesc("S", {{"Key", NOX_UINT16, 0, 1}, {"Ref", NOX_JOIN}});
  source->fields[1].SetTableID(target->TableID());
  source->fields[1].SetJoinName("Label");
  source->fields[1].SetJoinType(NOX_CHAR);
  ASSERT_EQ(NoxCreateTable(&db_, source.get()), NOX_OK);
  EXPECT_EQ(source->HasJoin(), 1);
  const std::uint16_t row = NewDataRow(*source, 0);
  // A null with payload zero leaves the reference unresolved, and the first read has to look the
  // target up by key 5.
  Put(row, source.get(), NOX_PUT_BUILD, {{0, Num(NOX_UINT16, 5)}, {1, Null()}});
  const std::size_t refAt = 2 + source->fields[1].RecordOffset();
  EXPECT_EQ(U16(RowBytes(row), refAt), 0);

  for (int pass = 0; pass < 2; ++pass) {
    ReadValue read;
    GetRcdFldValue(&db_, row, source.get(), 1, &read.v);
    EXPECT_EQ(read.v.isNull, 0);
    EXPECT_STREQ(read.v.v.text, "five");
    // The read itself has stored the row id it found, so reading a join can change the record.
    EXPECT_EQ(U16(RowBytes(row), refAt), five);
    // Once found, the stored row id is followed: the target's key no longer matters.
    Put(five, target.get(), NOX_PUT_CHANGE, {{0, Num(NOX_UINT16, 6)}});
  }

  // A value for the join field goes to the field it shows.
  Put(row, source.get(), NOX_PUT_CHANGE, {{1, Text(NOX_CHAR, "cinq")}});
  ReadValue label;
  GetRcdFldValue(&db_, five, target.get(), 1, &label.v);
  EXPECT_STREQ(label.v.v.text, "cinq");

  Put(five, target.get(), NOX_PUT_CHANGE, {{1, Null()}});
  ReadValue read;
  // The target row still exists, but its shown field is null. The read gives a null of the join's
  // type and sets the stored reference back to 0.
  GetRcdFldValue(&db_, row, source.get(), 1, &read.v);
  EXPECT_EQ(read.v.isNull, 1);
  EXPECT_EQ(read.v.type, NOX_CHAR);
  EXPECT_EQ(U16(RowBytes(row), refAt), 0);
}

// One conversion and its result. A pair that is not converted is written with `type` equal to the
// type of `from` and with its bits unchanged.
struct ConvertCase {
  NOX_VALUE from;
  NOX_TYPE to;
  NOX_TYPE type;       // type afterwards
  std::uint64_t bits;  // payload afterwards
};

TEST(NoxConvertValueType, Table) {
  const auto v = [](NOX_TYPE type, std::uint64_t bits) { return Num(type, bits); };
  const auto f = [](double x) { return Real(NOX_FLOAT, x); };
  const auto d = [](double x) { return Real(NOX_DOUBLE, x); };
  // Copies into a zeroed 64-bit number, so a float's result also demands that the upper four bytes
  // are zero.
  const auto bitsOf = [](auto x) {
    std::uint64_t b = 0;
    std::memcpy(&b, &x, sizeof x);
    return b;
  };
  NOX_VALUE dt{};
  dt.type = NOX_DATETIME;
  dt.v.dt = {20050307, 140509};
  // Reals are cut toward zero: -2.7 becomes -2. Narrowing keeps the low bits, so 70000.9 to int16
  // gives 70000 - 65536 = 4464. In a datetime the date is the low half and the time the high half,
  // hence the shift by 32 for a lone time.
  const ConvertCase cases[] = {
      {v(NOX_UINT16, 40000), NOX_INT32, NOX_INT32, 40000},
      {v(NOX_INT16, 0xFFFF), NOX_INT32, NOX_INT32, 0xFFFFFFFF},
      {d(-2.7), NOX_INT32, NOX_INT32, 0xFFFFFFFE},
      {d(-2.7), NOX_CURRENCY, NOX_CURRENCY, static_cast<std::uint64_t>(-2)},
      {v(NOX_INT16, 5), NOX_CURRENCY, NOX_CURRENCY, 5},
      {v(NOX_UINT32, 0xFFFFFFFF), NOX_CURRENCY, NOX_CURRENCY, 0xFFFFFFFF},
      {dt, NOX_TIME, NOX_TIME, 140509},
      {dt, NOX_DATE, NOX_DATE, 20050307},
      {v(NOX_TIME, 140509), NOX_DATETIME, NOX_DATETIME, 140509ull << 32},
      {v(NOX_DATE, 20050307), NOX_DATETIME, NOX_DATETIME, 20050307},
      {v(NOX_INT16, 0xFFFF), NOX_DATETIME, NOX_DATETIME, 0xFFFFFFFF},
      {v(NOX_INT32, 0x12345), NOX_UINT16, NOX_UINT16, 0x2345},
      {f(70000.9f), NOX_INT16, NOX_INT16, 70000 & 0xFFFF},
      {v(NOX_UINT16, 7), NOX_FLOAT, NOX_FLOAT, bitsOf(7.0f)},
      {v(NOX_INT32, 0xFFFFFFFF), NOX_DOUBLE, NOX_DOUBLE, bitsOf(-1.0)},
      {v(NOX_UINT32, 0xFFFFFFFF), NOX_DOUBLE, NOX_DOUBLE, bitsOf(4294967295.0)},
      {v(NOX_BOOLEAN, 1), NOX_DOUBLE, NOX_DOUBLE, bitsOf(1.0)},
      {f(1.5), NOX_DOUBLE, NOX_DOUBLE, bitsOf(1.5)},
      {d(1e300), NOX_INT32, NOX_INT32, 0xFFFFFFFF},  // clamped, then the low 32 bits
      {d(9.9), NOX_DATE, NOX_DATE, 9},
      // Pairs the table does not list keep value and type.
      {v(NOX_INT16, 0xFFFF), NOX_UINT16, NOX_INT16, 0xFFFF},
      {v(NOX_UINT32, 7), NOX_INT32, NOX_UINT32, 7},
      {v(NOX_DATE, 7), NOX_INT32, NOX_DATE, 7},
      {v(NOX_INT32, 7), NOX_CALCULATE, NOX_INT32, 7},
      {v(NOX_INT32, 7), NOX_CONDITION, NOX_INT32, 7},
      {v(NOX_INT32, 7), NOX_VARCHAR, NOX_INT32, 7},
  };
  for (const ConvertCase& c : cases) {
    NOX_VALUE value = c.from;
    ConvertValueType(&value, c.to);
    std::uint64_t bits = 0;
    // All 8 bytes are compared, so a conversion to a narrow type must also leave the bytes above
    // it as the table says.
    std::memcpy(&bits, value.v.bytes, 8);
    EXPECT_EQ(value.type, c.type) << c.from.type << " -> " << c.to;
    EXPECT_EQ(bits, c.bits) << c.from.type << " -> " << c.to;
  }
  char text[] = "12";
  NOX_VALUE t = Text(NOX_CHAR, text);
  ConvertValueType(&t, NOX_INT32);
  EXPECT_EQ(t.type, NOX_CHAR);
  // Texts are not parsed as numbers: the value keeps the very same pointer.
  EXPECT_EQ(t.v.text, text);
  NOX_VALUE expression = Text(NOX_CALCULATE, text);
  ConvertValueType(&expression, NOX_INT16);
  EXPECT_EQ(expression.v.text, text);
}

TEST(NoxRecordBuffer, ValuesCopyInAndOutInHostOrderWithinTheImage) {
  // The filler 0xEE shows which bytes a copy has touched.
  Bytes image(24, 0xEE);
  NOX_VALUE dt{};
  dt.type = NOX_DATETIME;
  dt.v.dt = {20261214, 93015};
  const NOX_VALUE values[] = {Num(NOX_INT32, 0x01020304), Real(NOX_DOUBLE, -0.5), dt};
  for (const NOX_VALUE& value : values) {
    // Offset 4 is byte 6 of the image, since these copies also count from behind the row id.
    CopyValueToRcdBuf(image.data(), static_cast<std::uint16_t>(image.size()), 4, &value);
    NOX_VALUE back{};
    // The type must be set before copying out, as the image does not tell what the bytes are.
    back.type = value.type;
    CopyValueFromRcdBuf(image.data(), static_cast<std::uint16_t>(image.size()), 4, &back, 0);
    EXPECT_EQ(std::memcmp(back.v.bytes, value.v.bytes, 8), 0) << value.type;
    if (value.type == NOX_INT32) {
      EXPECT_EQ(Bytes(image.begin() + 6, image.begin() + 10), Bytes({0x04, 0x03, 0x02, 0x01})) << "no swapping";
    }
  }
  NOX_VALUE text = Text(NOX_CHAR, "abc");
  CopyValueToRcdBuf(image.data(), static_cast<std::uint16_t>(image.size()), 14, &text);
  NOX_VALUE back{};
  back.type = NOX_CHAR;
  CopyValueFromRcdBuf(image.data(), static_cast<std::uint16_t>(image.size()), 14, &back, 6);
  EXPECT_STREQ(back.v.text, "abc");
  EXPECT_EQ(back.length, 3);
  NoxFreeValueText(&back);
  // Nothing lands beyond the image: a text that would not fit is not copied.
  NOX_VALUE longer = Text(NOX_CHAR, "0123456789");
  // From byte 16, ten characters and a terminator would end at 27, beyond the 24 bytes of the
  // image. The earlier "abc" and the filler behind it must remain.
  CopyValueToRcdBuf(image.data(), static_cast<std::uint16_t>(image.size()), 14, &longer);
  EXPECT_EQ(Bytes(image.begin() + 16, image.begin() + 21), Bytes({'a', 'b', 'c', 0, 0xEE}));
}

TEST(NoxRecordLayout, BitmapAndTextSizes) {
  // The bitmap grows by 2 bytes for every 16 fields begun: 239 fields need 15 such pairs, so 30
  // bytes.
  EXPECT_EQ(NoxBitmapSize(1), 2);
  EXPECT_EQ(NoxBitmapSize(16), 2);
  EXPECT_EQ(NoxBitmapSize(17), 4);
  EXPECT_EQ(NoxBitmapSize(239), 30);
  // A text takes its length plus a terminator, rounded up to an even size: 5 gives 6, and 6 gives
  // 7 and then 8.
  EXPECT_EQ(NoxVarTextSize(0), 2u);
  EXPECT_EQ(NoxVarTextSize(5), 6u);
  EXPECT_EQ(NoxVarTextSize(6), 8u);
  // Field 16 is the lowest bit of the third byte, the first bit behind the 16 of the first pair.
  const std::uint8_t bitmap[4] = {0, 0, 0x01, 0};
  EXPECT_TRUE(IsFldNull(bitmap, 16));
  EXPECT_FALSE(IsFldNull(bitmap, 17));
}

}  // namespace
}  // namespace tv::test
