// Tables whose fields and records the alter, rename and copy tests change: the expression layer
// installed for the test's run, alter requests built from a line of values, and readers of
// fields, large values, lists and directory entries by name.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/NoxAlter.h"
#include "engine/NoxCatalog.h"
#include "engine/NoxSelect.h"
#include "engine/NoxStatements.h"
#include "tests/engine/NoxInsertTestFixture.h"

namespace tv::test {

struct Request {
  const char* name;
  NOX_TYPE type;
  std::uint8_t length = 0;
  std::uint8_t keyLevel = 0;
  NOX_KEYOPT option = NOX_KEYOPT_NONE;
  std::uint8_t order = 240;
  const char* text = nullptr;  // default value or expression, of the field's type
};

// Number defaults are read as the statement parser reads them; texts and expressions are taken as
// they are.
inline NOX_FLDDESC MakeField(NOX_DB* db, const Request& r) {
  NOX_FLDDESC f;
  f.SetName(r.name);
  f.SetType(r.type);
  f.SetLength(r.length);
  f.SetKeyLevel(r.keyLevel);
  f.SetKeyOption(r.option);
  f.SetFldOrder(r.order);
  if (r.text && ValueTypeHoldsPointer(r.type)) {
    f.value = TextValue(r.type, r.text);
  } else if (r.text) {
    std::string text = r.text;
    f.value.reset(new NOX_VALUE{});
    EXPECT_EQ(ParseValueText(db, f.value.get(), text.data(), r.type), NOX_OK) << r.text;
  }
  return f;
}

class TableChangeTest : public RowTest {
 protected:
  // Adds to `table` a join field that shows int32 field `field` of `target`, under the same name.
  void AddJoin(const char* table, const char* target, const char* field) {
    NOX_FLDDESC join = MakeField(&db_, {field, NOX_JOIN});
    join.SetTableID(Describe(target)->TableID());
    join.SetJoinName(field);
    join.SetJoinType(NOX_INT32);
    ASSERT_EQ(NoxAlterTable(&db_, table, &join, NOX_ALTER_ADD), NOX_OK) << db_.errorText;
  }

  NOX_ERR Alter(const char* table, const Request& r, int action) {
    NOX_FLDDESC f = MakeField(&db_, r);
    return NoxAlterTable(&db_, table, &f, action);
  }

  // A field value of a listed record read by name.
  long NumberOf(const char* table, std::uint16_t rowID, const char* field) {
    DescPtr desc = Describe(table);
    std::uint16_t order = 0;
    EXPECT_EQ(NoxGetFldOrderByName(desc.get(), field, &order), NOX_OK) << field;
    return Number(rowID, desc.get(), order);
  }
  std::string TextOf(const char* table, std::uint16_t rowID, const char* field) {
    DescPtr desc = Describe(table);
    std::uint16_t order = 0;
    EXPECT_EQ(NoxGetFldOrderByName(desc.get(), field, &order), NOX_OK) << field;
    return Text(rowID, desc.get(), order);
  }
  NOX_BLOBDESC BlobOf(const char* table, std::uint16_t rowID, const char* field) {
    DescPtr desc = Describe(table);
    std::uint16_t order = 0;
    EXPECT_EQ(NoxGetFldOrderByName(desc.get(), field, &order), NOX_OK) << field;
    NOX_VALUE v{};
    GetRcdFldValue(&db_, rowID, desc.get(), order, &v);
    NOX_BLOBDESC blob;
    EXPECT_FALSE(v.isNull);
    if (v.v.data) std::memcpy(blob.bytes.data(), v.v.data, NOX_BLOBDESC::kSize);
    NoxFreeValueText(&v);
    return blob;
  }
  void WriteBlob(const char* table, std::uint16_t rowID, const char* field, const std::string& bytes) {
    NOX_BLOBDESC blob = BlobOf(table, rowID, field);
    ASSERT_EQ(NoxWriteBlob(&db_, &blob, bytes.data(), 0, static_cast<std::uint32_t>(bytes.size())), NOX_OK);
  }
  std::string ReadBlob(const char* table, std::uint16_t rowID, const char* field) {
    NOX_BLOBDESC blob = BlobOf(table, rowID, field);
    std::string bytes(NoxGetBlobSize(&blob), '\0');
    if (!bytes.empty()) {
      EXPECT_EQ(NoxReadBlob(&db_, &blob, bytes.data(), 0, static_cast<std::uint32_t>(bytes.size())), NOX_OK);
    }
    return bytes;
  }
  std::uint16_t EntryFlags(const char* table) {
    std::vector<NOX_SCHEMAENTRY> entries;
    EXPECT_EQ(NoxListTableDetails(&db_, &entries), NOX_OK);
    for (const NOX_SCHEMAENTRY& e : entries) {
      if (!e.IsDropped() && e.Name() == table) return e.Flags();
    }
    return 0xFFFF;
  }
  std::vector<std::uint16_t> ListRows(const char* table) {
    std::vector<std::uint16_t> rows;
    for (const NOX_RCDENTRY& e : List(table)) rows.push_back(e.rowID);
    return rows;
  }
  // The change log must list exactly the record-id list, with flags 0.
  void ExpectLogEqualsList(const char* table) {
    const std::vector<NOX_RCDENTRY> list = List(table);
    const std::vector<NOX_RCDENTRY> log = Log(table);
    ASSERT_EQ(log.size(), list.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(log[i].rowID, list[i].rowID);
      EXPECT_EQ(log[i].flags, 0);
    }
  }
};

}  // namespace tv::test
