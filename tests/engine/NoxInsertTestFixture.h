// Tables with rows for the insert, update, delete and key tuple tests: value makers, readers of a
// table's header, record-id list, change log and stored fields.
#pragma once

#include <functional>
#include <vector>

#include "engine/NoxInsert.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableLists.h"
#include "engine/NoxUpdate.h"
#include "engine/sql/NoxWhere.h"
#include "tests/engine/NoxSchemaTestFixture.h"

namespace tv::test {

// A value of `type` for field `order`, payload zero.
inline NOX_FLDVALUE Fld(std::uint16_t order, NOX_TYPE type) {
  NOX_FLDVALUE f{};
  f.FldOrder = order;
  f.value.type = type;
  return f;
}
inline NOX_FLDVALUE Fld16(std::uint16_t order, std::uint16_t v) {
  NOX_FLDVALUE f = Fld(order, NOX_UINT16);
  f.value.v.u16 = v;
  return f;
}
inline NOX_FLDVALUE Fld32(std::uint16_t order, std::int32_t v) {
  NOX_FLDVALUE f = Fld(order, NOX_INT32);
  f.value.v.i32 = v;
  return f;
}
// The text is borrowed: the engine never frees a caller's list.
inline NOX_FLDVALUE FldText(std::uint16_t order, NOX_TYPE type, const char* text) {
  NOX_FLDVALUE f = Fld(order, type);
  f.value.v.text = const_cast<char*>(text);
  f.value.length = text ? static_cast<std::uint16_t>(std::strlen(text)) : 0;
  return f;
}
inline NOX_FLDVALUE FldNull(std::uint16_t order, NOX_TYPE type = 0) {
  NOX_FLDVALUE f = Fld(order, type);
  f.value.isNull = 1;
  return f;
}

class RowTest : public SchemaTest {
 protected:
  using Values = std::vector<NOX_FLDVALUE>;

  void Create(const char* name, const std::vector<FieldSpec>& fields) {
    DescPtr desc = MakeDesc(name, fields);
    ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK) << db_.errorText;
  }
  NOX_ERR Insert(const char* table, Values values) {
    return NoxInsert(&db_, table, values.data(), static_cast<int>(values.size()));
  }

  std::vector<NOX_RCDENTRY> List(const char* table) {
    DescPtr desc = Describe(table);
    std::vector<NOX_RCDENTRY> entries;
    EXPECT_EQ(NoxReadRcdEntries(&db_, desc->IndexRowID(), desc->RecordCount(), &entries), ZPO_ERR_NONE);
    return entries;
  }
  std::vector<NOX_RCDENTRY> Log(const char* table) {
    DescPtr desc = Describe(table);
    std::vector<NOX_RCDENTRY> entries;
    EXPECT_EQ(NoxReadRcdEntries(&db_, desc->LogRowID(), desc->LogCount(), &entries), ZPO_ERR_NONE);
    return entries;
  }
  std::vector<std::uint16_t> LogFlags(const char* table) {
    std::vector<std::uint16_t> flags;
    for (const NOX_RCDENTRY& e : Log(table)) flags.push_back(e.flags);
    return flags;
  }

  // Field `field` of every listed record, in list order, as a number (-1 for a null).
  std::vector<long> Column(const char* table, int field) {
    DescPtr desc = Describe(table);
    std::vector<long> out;
    for (const NOX_RCDENTRY& e : List(table)) out.push_back(Number(e.rowID, desc.get(), field));
    return out;
  }
  long Number(std::uint16_t rowID, NOX_TBLDESC* desc, int field) {
    NOX_VALUE v{};
    GetRcdFldValue(&db_, rowID, desc, field, &v);
    long n = -1;
    if (!v.isNull) {
      switch (v.type) {
        case NOX_INT16: n = v.v.i16; break;
        case NOX_UINT16: n = v.v.u16; break;
        case NOX_INT32: n = v.v.i32; break;
        default: n = static_cast<long>(v.v.u32); break;
      }
    }
    NoxFreeValueText(&v);
    return n;
  }
  std::string Text(std::uint16_t rowID, NOX_TBLDESC* desc, int field) {
    NOX_VALUE v{};
    GetRcdFldValue(&db_, rowID, desc, field, &v);
    std::string out = v.isNull ? "<null>" : (v.v.text ? v.v.text : "");
    NoxFreeValueText(&v);
    return out;
  }
  // The row id of the listed record whose field 0 holds `key`; 0 when none.
  std::uint16_t RowOfKey(const char* table, long key) {
    DescPtr desc = Describe(table);
    for (const NOX_RCDENTRY& e : List(table)) {
      if (Number(e.rowID, desc.get(), 0) == key) return e.rowID;
    }
    return 0;
  }
  // A call that must fail with its code and message.
  struct Refusal {
    const char* what;
    Values values;
    NOX_ERR code;
    const char* message;
  };
  void ExpectRefusals(const std::function<NOX_ERR(Values*)>& call, const std::vector<Refusal>& cases) {
    for (const Refusal& c : cases) {
      Values values = c.values;
      db_.errorText[0] = '\0';
      EXPECT_EQ(call(&values), c.code) << c.what;
      EXPECT_STREQ(db_.errorText, c.message) << c.what;
    }
  }

  // Rewrites the table header after a test changed counts or references in it.
  void WriteHeader(const char* table, const NOX_TBLDESC& desc) {
    ASSERT_EQ(NoxWriteTableHeader(&db_, DescRowID(table), &desc), NOX_OK);
  }
};

}  // namespace tv::test
