// Memory databases and the context's slot rules, which need no file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/NoxTypes.h"
#include "engine/storage/ZpoContext.h"

namespace {

constexpr std::uint32_t kCreator = NoxFourCC("V318");
constexpr std::uint32_t kType = NoxFourCC("DATA");

// GoogleTest builds a new fixture for each test, so each test starts with its own context and no
// databases. That is why several tests can create "scratch" without finding it already there.
class ZpoMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ctx.zpoInitialize(), ZPO_ERR_NONE); }

  // Only the record capacity is chosen here; the zero block fields leave the block layout to the
  // context. The helpers check with EXPECT because ASSERT can only be used in functions that
  // return void, so after a failed create the test goes on to the open.
  ZPO_DBREF CreateAndOpen(const char* name, std::uint16_t capacity) {
    const ZPO_DBSIZES sizes{capacity, 0, 0};
    EXPECT_EQ(ctx.zpoCreateDatabase(ZPO_KIND_MEMORY, kCreator, kType, name, 0, &sizes), ZPO_ERR_NONE);
    return Open(name);
  }
  ZPO_DBREF Open(const char* name) {
    std::uint16_t count = 0;
    ZPO_DBREF ref = 0;
    EXPECT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_MEMORY, kCreator, kType, name, 0, &count, &ref), ZPO_ERR_NONE);
    return ref;
  }

  CZpoContext ctx;
};

TEST(ZpoErrorText, EveryCodeHasItsText) {
  // The last three rows pin the fallback: 10, 12 and 0xFFFF share one text, so a code without a
  // message of its own still gets a readable answer.
  const std::vector<std::pair<ZPO_ERR, std::string>> cases = {
      {0, "no error"},
      {1, "database operation not supported"},
      {2, "parameter out of range"},
      {3, "database operation failed to complete"},
      {4, "try to perform record opeation on an inactive database"},
      {5, "database or record already exist"},
      {6, "not enough space to create a new database or a new record"},
      {7, "cannot find the specified the database or record"},
      {8, "cannot allocate the memory required for the operation"},
      {9, "database or record busy, cannot be opened again"},
      {10, "other errors"},
      {12, "other errors"},
      {0xFFFF, "other errors"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(CZpoContext::zpoGetErrorText(code), text) << code;
}

TEST_F(ZpoMemoryTest, RecordsLiveAcrossClosesAndKeepTheirRules) {
  ZPO_DBREF ref = CreateAndOpen("scratch", 4);
  ZPO_DBSIZES info{};
  ASSERT_EQ(ctx.zpoGetDatabaseInfo(ref, &info), ZPO_ERR_NONE);
  EXPECT_EQ(info.recordCapacity, 4);
  // Zero was passed for both block fields, so these two values are the defaults the context fills
  // in.
  EXPECT_EQ(info.blockCapacity, 0x4000);
  EXPECT_EQ(info.blockSize, 128);

  std::uint16_t first = 0, second = 0, third = 0;
  // The last argument is the number at which the search for a free record starts. Zero starts at
  // the first record, so this one becomes 1, and the next, which asks for 3, skips the free number
  // 2.
  ASSERT_EQ(ctx.zpoNewRecord(ref, &first, 5, 0), ZPO_ERR_NONE);
  ASSERT_EQ(ctx.zpoNewRecord(ref, &second, 3, 3), ZPO_ERR_NONE);
  ASSERT_EQ(ctx.zpoNewRecord(ref, &third, 0, 3), ZPO_ERR_NONE);  // 3 is taken: the next free one
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 3);
  EXPECT_EQ(third, 4);
  // Starts at 9 so that the zero checked below must come from the refused call. Record 2 is still
  // free at this point, so the refusal also shows that the search does not wrap round to numbers
  // below the hint.
  std::uint16_t none = 9;
  EXPECT_EQ(ctx.zpoNewRecord(ref, &none, 1, 3), ZPO_ERR_NO_SPACE);  // nothing free at or after 3
  EXPECT_EQ(none, 0);

  std::uint16_t attr = 0;
  ASSERT_EQ(ctx.zpoGetRecordAttr(ref, first, &attr), ZPO_ERR_NONE);
  // A new record counts as modified before a byte has been written to it.
  EXPECT_EQ(attr, ZPO_ATTR_MODIFIED);
  ASSERT_EQ(ctx.zpoWriteRecord(ref, first, "hello", 0, 5), ZPO_ERR_NONE);

  // The bytes are handed out in place: a write through the query pointer is the record.
  std::uint16_t size = 0;
  std::uint8_t* bytes = nullptr;
  ASSERT_EQ(ctx.zpoQueryRecord(ref, first, &size, &bytes), ZPO_ERR_NONE);
  EXPECT_EQ(size, 5);
  // Turns "hello" into "jello" without a write call; the resize to 3 then leaves the "jel" that
  // the later reads expect.
  bytes[0] = 'j';
  EXPECT_EQ(ctx.zpoReleaseRecord(ref, first, true), ZPO_ERR_NONE);

  // Resizing keeps the leading bytes; deleting only flags; removal frees but the count stays.
  ASSERT_EQ(ctx.zpoResizeRecord(ref, first, 3), ZPO_ERR_NONE);
  // Deleting sets a flag beside the modified one and leaves number and bytes in place, so the read
  // that follows still succeeds. Only removal makes the number answer as not found.
  ASSERT_EQ(ctx.zpoDeleteRecord(ref, first), ZPO_ERR_NONE);
  char read[3] = {};
  ASSERT_EQ(ctx.zpoReadRecord(ref, first, read, 0, 3), ZPO_ERR_NONE);
  EXPECT_EQ(std::string(read, 3), "jel");
  ASSERT_EQ(ctx.zpoGetRecordAttr(ref, first, &attr), ZPO_ERR_NONE);
  EXPECT_EQ(attr, ZPO_ATTR_MODIFIED | ZPO_ATTR_DELETED);
  ASSERT_EQ(ctx.zpoRemoveRecord(ref, second), ZPO_ERR_NONE);
  EXPECT_EQ(ctx.zpoGetRecordSize(ref, second, &size), ZPO_ERR_NOT_FOUND);
  EXPECT_EQ(ctx.zpoReleaseRecord(ref, second, false), ZPO_ERR_NOT_FOUND);

  ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
  std::uint16_t count = 0;
  // Zero creator and type still find the database that was created with kCreator and kType. The
  // reference is taken anew, as the old one ended with the close.
  ASSERT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_MEMORY, 0, 0, "scratch", 0, &count, &ref), ZPO_ERR_NONE);
  // Records 1, 3 and 4 were created and 3 was removed, yet the count is still 3. It can't be used
  // as the number of records that can be read.
  EXPECT_EQ(count, 3);
  ASSERT_EQ(ctx.zpoReadRecord(ref, first, read, 0, 3), ZPO_ERR_NONE);
  EXPECT_EQ(std::string(read, 3), "jel");
  // Terminating the context takes nothing from it: the destructor frees what it holds.
  EXPECT_EQ(ctx.zpoTerminate(), ZPO_ERR_NONE);
  ASSERT_EQ(ctx.zpoReadRecord(ref, first, read, 0, 3), ZPO_ERR_NONE);
  EXPECT_EQ(std::string(read, 3), "jel");
}

TEST_F(ZpoMemoryTest, RefusesWhatWouldLeaveTheRecordOrTheDatabase) {
  ZPO_DBREF ref = CreateAndOpen("scratch", 2);
  std::uint16_t record = 0;
  ASSERT_EQ(ctx.zpoNewRecord(ref, &record, 4, 1), ZPO_ERR_NONE);
  char buffer[8] = {};
  std::uint16_t attr = 0;
  // The record has 4 bytes, and offset plus length may reach that size but not pass it: 2 + 3, 0 +
  // 5 and 4 + 1 are all 5 and refused, while 4 + 0 is an empty read at the end and allowed.
  EXPECT_EQ(ctx.zpoReadRecord(ref, record, buffer, 2, 3), ZPO_ERR_PARAM_RANGE);
  EXPECT_EQ(ctx.zpoWriteRecord(ref, record, buffer, 0, 5), ZPO_ERR_PARAM_RANGE);
  EXPECT_EQ(ctx.zpoWriteQueried(ref, record, buffer, 4, 1), ZPO_ERR_PARAM_RANGE);
  EXPECT_EQ(ctx.zpoReadRecord(ref, record, buffer, 4, 0), ZPO_ERR_NONE);
  EXPECT_EQ(ctx.zpoGetRecordAttr(ref, 3, &attr), ZPO_ERR_PARAM_RANGE);  // above the capacity
  // Number 2 is within the capacity but was never created, so it is missing rather than out of
  // range. Number 0 gets a third answer, and reference 7, which was never opened, a fourth.
  EXPECT_EQ(ctx.zpoGetRecordAttr(ref, 2, &attr), ZPO_ERR_NOT_FOUND);
  EXPECT_EQ(ctx.zpoGetRecordAttr(ref, 0, &attr), ZPO_ERR_NOT_SUPPORTED);
  EXPECT_EQ(ctx.zpoGetRecordAttr(7, 1, &attr), ZPO_ERR_INACTIVE_DB);

  // A database deleted while open answers as inactive rather than reaching freed records.
  ASSERT_EQ(ctx.zpoDeleteDatabase(ZPO_KIND_MEMORY, 0, 0, "scratch", 0), ZPO_ERR_NONE);
  EXPECT_EQ(ctx.zpoReadRecord(ref, record, buffer, 0, 1), ZPO_ERR_INACTIVE_DB);
  EXPECT_EQ(ctx.zpoDeleteDatabase(ZPO_KIND_MEMORY, 0, 0, "scratch", 0), ZPO_ERR_NOT_FOUND);
  std::uint16_t count = 0;
  EXPECT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_MEMORY, 0, 0, "scratch", 0, &count, &ref), ZPO_ERR_NOT_FOUND);
}

TEST_F(ZpoMemoryTest, SlotsRunOut) {
  for (int i = 0; i < ZPO_MEMORY_SLOTS; ++i) {
    const std::string name = "m" + std::to_string(i);
    const ZPO_DBSIZES sizes{1, 0, 0};
    ASSERT_EQ(ctx.zpoCreateDatabase(ZPO_KIND_MEMORY, 0, 0, name.c_str(), 0, &sizes), ZPO_ERR_NONE);
  }
  const ZPO_DBSIZES sizes{1, 0, 0};
  // Every memory slot is taken by now, so a new name is refused for space.
  EXPECT_EQ(ctx.zpoCreateDatabase(ZPO_KIND_MEMORY, 0, 0, "eleventh", 0, &sizes), ZPO_ERR_NO_SPACE);
  // The slots are still full, yet missing sizes are reported as a parameter error, so the sizes
  // are checked before a slot is looked for.
  EXPECT_EQ(ctx.zpoCreateDatabase(ZPO_KIND_MEMORY, 0, 0, "nosizes", 0, nullptr), ZPO_ERR_PARAM_RANGE);

  std::uint16_t count = 0;
  ZPO_DBREF refs[ZPO_OPEN_SLOTS] = {};
  // The same database is opened again and again, and each open takes a slot of its own. References
  // count from 1, so the last one equals the number of slots.
  for (ZPO_DBREF& ref : refs) ASSERT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_MEMORY, 0, 0, "m0", 0, &count, &ref), 0);
  EXPECT_EQ(refs[0], 1);
  EXPECT_EQ(refs[ZPO_OPEN_SLOTS - 1], ZPO_OPEN_SLOTS);
  ZPO_DBREF extra = 0;
  EXPECT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_MEMORY, 0, 0, "m0", 0, &count, &extra), ZPO_ERR_NO_MEMORY);
  ASSERT_EQ(ctx.zpoCloseDatabase(refs[6]), ZPO_ERR_NONE);
  EXPECT_EQ(ctx.zpoCloseDatabase(refs[6]), ZPO_ERR_FAILED);
  // The slot just closed is the only free one, so its number is given out again, now for "m1". A
  // reference kept after its close can therefore come to mean another database.
  ASSERT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_MEMORY, 0, 0, "m1", 0, &count, &extra), ZPO_ERR_NONE);
  EXPECT_EQ(extra, refs[6]);
}

TEST_F(ZpoMemoryTest, KindsThisLayerDoesNotServe) {
  // The sizes are all nonzero, so a refused create can only be due to the kind. No database "x"
  // exists either, so an answer of "not supported" rather than "not found" shows that the kind is
  // checked before the name.
  const ZPO_DBSIZES sizes{1, 1, 1};
  ZPO_DBSIZES read{};
  std::uint16_t count = 0;
  ZPO_DBREF ref = 0;
  for (ZPO_KIND kind : {ZPO_KIND_HANDHELD, ZPO_KIND(0), ZPO_KIND(31)}) {
    EXPECT_EQ(ctx.zpoOpenDatabase(kind, 0, 0, "x", 0, &count, &ref), ZPO_ERR_NOT_SUPPORTED) << kind;
    EXPECT_EQ(ctx.zpoCreateDatabase(kind, 0, 0, "x", 0, &sizes), ZPO_ERR_NOT_SUPPORTED) << kind;
    EXPECT_EQ(ctx.zpoDeleteDatabase(kind, 0, 0, "x", 0), ZPO_ERR_NOT_SUPPORTED) << kind;
    EXPECT_EQ(ctx.zpoGetDatabaseSizes(kind, "x", 0, &read), ZPO_ERR_NOT_SUPPORTED) << kind;
  }
}

}  // namespace

namespace {

// A memory database's count keeps removed records, so the copy's walk ends at the capacity
// rather than running past it; the removed numbers become placeholders.
TEST_F(ZpoMemoryTest, CopyOfADatabaseWithARemovedRecord) {
  // Texts go into records 1 to 3 of 4, and 2 is then removed while the count stays 3. The copy
  // finds only two live records, so it walks on to 4 in search of the third, and both 2 and 4
  // become placeholders.
  ZPO_DBREF ref = CreateAndOpen("source", 4);
  for (const char* text : {"one", "two", "six"}) {
    std::uint16_t record = 0;
    ASSERT_EQ(ctx.zpoNewRecord(ref, &record, 3, 1), ZPO_ERR_NONE);
    ASSERT_EQ(ctx.zpoWriteRecord(ref, record, text, 0, 3), ZPO_ERR_NONE);
  }
  ASSERT_EQ(ctx.zpoRemoveRecord(ref, 2), ZPO_ERR_NONE);
  ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);

  const ZPO_DBSIZES sizes{8, 0, 0};
  ASSERT_EQ(ctx.zpoCopyDatabase(ZPO_KIND_MEMORY, 0, 0, "source", 0, ZPO_KIND_MEMORY, 0, 0, "target", 0, &sizes),
            ZPO_ERR_NONE);
  ref = Open("target");
  std::uint16_t count = 0;
  ASSERT_EQ(ctx.zpoGetRecordCount(ref, &count), ZPO_ERR_NONE);
  // Two copied records and two placeholders. The target's larger capacity of 8 adds none, so
  // record 5 is not found below.
  EXPECT_EQ(count, 4);
  std::uint16_t size = 0;
  char text[3] = {};
  ASSERT_EQ(ctx.zpoGetRecordSize(ref, 2, &size), ZPO_ERR_NONE);
  // The placeholder has a size of its own, not the 3 bytes of the removed "two".
  EXPECT_EQ(size, 2);
  ASSERT_EQ(ctx.zpoReadRecord(ref, 3, text, 0, 3), ZPO_ERR_NONE);
  // The copy keeps record numbers: "six" is still record 3 and has not moved up into the gap.
  EXPECT_EQ(std::string(text, 3), "six");
  EXPECT_EQ(ctx.zpoGetRecordSize(ref, 5, &size), ZPO_ERR_NOT_FOUND);
}

}  // namespace
