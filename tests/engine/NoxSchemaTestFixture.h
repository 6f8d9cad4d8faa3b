// A fresh engine database for table, descriptor and record tests, in either byte order and on
// either medium (memory database or desktop file), with helpers that build descriptors and read
// stored records as bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ByteOrder.h"
#include "engine/Nox.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxRecord.h"
#include "engine/NoxSchema.h"
#include "engine/NoxValue.h"
#include "tests/support/ScopedPrefix.h"
#include "tests/support/TempDir.h"

namespace tv::test {

using Bytes = std::vector<std::uint8_t>;
using DescPtr = std::unique_ptr<NOX_TBLDESC>;

// Only name and type are required. The defaults make a field that is no key and has no value.
struct FieldSpec {
  const char* name;
  NOX_TYPE type;
  std::uint8_t length = 0;
  std::uint8_t keyLevel = 0;
  NOX_KEYOPT keyOption = NOX_KEYOPT_NONE;
  const char* text = nullptr;  // default value (or expression) of the field's own type as text
};

// A text value of `type`.
inline NoxValuePtr TextValue(NOX_TYPE type, const char* text) {
  NoxValuePtr value(new NOX_VALUE{});
  // The length passed leaves out the NUL, so an empty text goes in as length 0, which is not the
  // same as having no value.
  NoxSetValueText(value.get(), type, text, std::strlen(text));
  return value;
}

// A descriptor as the create-table parser builds it: name, counts, fields in order.
inline DescPtr MakeDesc(const char* name, const std::vector<FieldSpec>& fields) {
  // The table id, record offsets and data size are not set here, as NoxCreateTable assigns them.
  DescPtr desc(new NOX_TBLDESC);
  desc->SetName(name);
  desc->SetFieldListOffset(NOX_TBLDESC::kSize);
  desc->SetFieldCount(static_cast<std::uint8_t>(fields.size()));
  std::uint8_t keys = 0;
  desc->fields.resize(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    NOX_FLDDESC& f = desc->fields[i];
    f.SetName(fields[i].name);
    f.SetType(fields[i].type);
    f.SetLength(fields[i].length);
    // The order has to equal the position in the list, or creation refuses the descriptor.
    f.SetFldOrder(static_cast<std::uint8_t>(i));
    f.SetKeyLevel(fields[i].keyLevel);
    f.SetKeyOption(fields[i].keyOption);
    if (fields[i].keyLevel) ++keys;
    if (fields[i].text) f.value = TextValue(fields[i].type, fields[i].text);
  }
  desc->SetKeyCount(keys);
  return desc;
}

// Parameters: handheld byte order, storage kind.
class SchemaTest : public ::testing::TestWithParam<std::tuple<bool, NOX_KIND>> {
 protected:
  static constexpr std::uint32_t kCreator = NoxFourCC("V318");

  // Creates the database and then opens it. A failed ASSERT ends SetUp, and GoogleTest then skips
  // the test body, so tests can rely on db_ being open.
  void SetUp() override {
    db_.environment = &env_;
    db_.creator = kCreator;
    std::memcpy(db_.type, "DATA", 4);
    const std::string path = kind() == NOX_KIND_MEMORY ? "SchemaDB" : dir_.file("Schema.wde");
    std::snprintf(db_.path, sizeof db_.path, "%s", path.c_str());
    db_.storageKind = kind();
    db_.handheldByteOrder = handheld() ? 1 : 0;
    const NOX_DBSIZES sizes{2000, 0x4000, 128};
    ASSERT_EQ(NoxCreateDatabase(&db_, &sizes), NOX_OK) << db_.errorText;
    ASSERT_EQ(NoxUseDatabase(&db_, false), NOX_OK) << db_.errorText;
  }
  // Closing comes before dropping. Only the memory database is dropped here, as the desktop one is
  // a file under dir_.
  void TearDown() override {
    EXPECT_EQ(NoxCloseDatabase(&db_), NOX_OK);
    if (kind() == NOX_KIND_MEMORY) {
      EXPECT_EQ(NoxDropDatabase(&db_), NOX_OK);
    }
  }

  bool handheld() const { return std::get<0>(GetParam()); }
  NOX_KIND kind() const { return std::get<1>(GetParam()); }
  CZpoContext* zpo() { return env_.GetContext(); }
  // These four helpers use the byte order of the run, so tests state one offset and one value for
  // both orders. The caller keeps at within the buffer, as nothing checks it.
  std::uint16_t U16(const Bytes& b, std::size_t at) const { return nox::bytes::GetU16(&b[at], handheld()); }
  std::uint32_t U32(const Bytes& b, std::size_t at) const { return nox::bytes::GetU32(&b[at], handheld()); }
  void Put16(Bytes* b, std::size_t at, std::uint16_t v) const { nox::bytes::PutU16(&(*b)[at], v, handheld()); }
  void Put32(Bytes* b, std::size_t at, std::uint32_t v) const { nox::bytes::PutU32(&(*b)[at], v, handheld()); }
  // Writes no NUL; the zeroed buffers that the tests start from supply it.
  static void PutText(Bytes* b, std::size_t at, const char* text) { std::memcpy(&(*b)[at], text, std::strlen(text)); }

  // The stored bytes of the record that `rowID` names.
  Bytes RowBytes(std::uint16_t rowID) {
    // Storage is addressed by record number, looked up here from the row id. The row must exist,
    // as a deleted one gives 0.
    const std::uint16_t record = NoxRowIDToRecord(&db_, rowID);
    std::uint16_t size = 0;
    EXPECT_EQ(zpo()->zpoGetRecordSize(db_.openDatabase, record, &size), ZPO_ERR_NONE);
    Bytes bytes(size);
    if (size) {
      EXPECT_EQ(zpo()->zpoReadRecord(db_.openDatabase, record, bytes.data(), 0, size), ZPO_ERR_NONE);
    }
    return bytes;
  }
  // at counts from the record's start, so callers pass 2 to spare the row id. A failed ASSERT
  // leaves only this helper, not the test.
  void WriteRow(std::uint16_t rowID, std::size_t at, const Bytes& bytes) {
    ASSERT_EQ(zpo()->zpoWriteRecord(db_.openDatabase, NoxRowIDToRecord(&db_, rowID), bytes.data(),
                                    static_cast<std::uint16_t>(at), static_cast<std::uint16_t>(bytes.size())),
              ZPO_ERR_NONE);
  }
  std::uint16_t StorageCount() {
    std::uint16_t count = 0;
    EXPECT_EQ(zpo()->zpoGetRecordCount(db_.openDatabase, &count), ZPO_ERR_NONE);
    return count;
  }

  // A new record of `size` bytes with a row id; its other bytes are `fill`.
  std::uint16_t NewRow(std::uint16_t size, std::uint8_t fill = 0) {
    std::uint16_t record = 0;
    EXPECT_EQ(zpo()->zpoNewRecord(db_.openDatabase, &record, size, 1), ZPO_ERR_NONE);
    // The fill is written before the row id is added, because it covers the first 2 bytes, where
    // the row id goes.
    const Bytes bytes(size, fill);
    EXPECT_EQ(zpo()->zpoWriteRecord(db_.openDatabase, record, bytes.data(), 0, size), ZPO_ERR_NONE);
    std::uint16_t rowID = record;
    EXPECT_EQ(NoxAddRowID(&db_, &rowID), NOX_OK);
    return rowID;
  }

  std::uint16_t DescRowID(const char* table) {
    std::uint16_t rowID = 0;
    EXPECT_EQ(GetRcdIDOfSchemaTbl(&db_, table, &rowID), NOX_OK) << db_.errorText;
    return rowID;
  }

  // The result can be null after a failure, so tests check it before use. DescPtr takes ownership
  // of the descriptor.
  DescPtr Describe(const char* table) {
    NOX_TBLDESC* desc = nullptr;
    EXPECT_EQ(NoxDescribeTable(&db_, table, &desc), NOX_OK) << db_.errorText;
    return DescPtr(desc);
  }

  // Members are built in this order and destroyed in reverse, so the fixed clock is in place
  // before the environment and db_ and outlasts both.
  tv::test::ScopedPrefix prefix_;
  tv::test::TempDir dir_;
  tv::test::ScopedClock clock_{2026, 12, 14, 9, 30, 15};
  CNoxEnvironment env_{"Trimvantage", kCreator, true};
  NOX_DB db_{};
};

// Gives names such as HandheldMemory or DesktopFile. GoogleTest needs them to be unique within the
// suite and free of spaces and punctuation.
inline std::string SchemaTestName(const ::testing::TestParamInfo<std::tuple<bool, NOX_KIND>>& info) {
  return std::string(std::get<0>(info.param) ? "Handheld" : "Desktop") +
         (std::get<1>(info.param) == NOX_KIND_MEMORY ? "Memory" : "File");
}

// Two byte orders times two media make four runs of each test in the suite.
#define TV_SCHEMA_TEST_SUITE(suite)                                                                          \
  INSTANTIATE_TEST_SUITE_P(ByteOrdersAndMedia, suite,                                                        \
                           ::testing::Combine(::testing::Bool(),                                             \
                                              ::testing::Values(NOX_KIND_MEMORY, NOX_KIND_DESKTOP)),         \
                           ::tv::test::SchemaTestName)

}  // namespace tv::test
