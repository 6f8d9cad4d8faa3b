// The database file container on desktop files: its exact bytes, the allocator's invariants under
// a long random run, and the failures that protect a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "engine/storage/ZpoContext.h"
#include "engine/storage/ZpoJournal.h"
#include "platform/win/MappingFault.h"
#include "platform/win/WinFile.h"
#include "tests/engine/storage/ZpoTestFiles.h"

namespace {

using tv::test::ContainerImage;
using tv::test::kCreator;
using tv::test::kPath;
using tv::test::kType;
using tv::test::ReadFileBytes;
using Bytes = std::vector<std::uint8_t>;

using ZpoContainerTest = tv::test::ZpoFileTest;

TEST_F(ZpoContainerTest, NewDefaultFileHasItsExactBytes) {
  ASSERT_EQ(ctx.zpoCreateDatabase(ZPO_KIND_DESKTOP, kCreator, kType, kPath, 0, nullptr), ZPO_ERR_NONE);
  const Bytes file = ReadFileBytes(DiskPath());
  ASSERT_EQ(file.size(), 163878u);
  const Bytes header = {'K', 'W', 'Z', 'T', 0x00, 0x02, 0x01, 0x00, '8', '1', '3', 'V', 'D', 'A', 'T', 'A',
                        0x00, 0x40, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 38, 0, 0, 0,
                        0x26, 0x00, 0x02, 0x00, 0x26, 0x80, 0x02, 0x00, 128, 0};
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 38), header);
  EXPECT_TRUE(std::all_of(file.begin() + 38, file.end(), [](std::uint8_t b) { return b == 0; }));

  ZPO_DBSIZES sizes{};
  ASSERT_EQ(ctx.zpoGetDatabaseSizes(ZPO_KIND_DESKTOP, kPath, 0, &sizes), ZPO_ERR_NONE);
  EXPECT_EQ(sizes.recordCapacity, 0x4000);
  EXPECT_EQ(sizes.blockCapacity, 0x4000);
  EXPECT_EQ(sizes.blockSize, 128);
}

// Two records whose blocks interleave after a grow; deleting the other one moves the grown
// record's tail down without changing its order.
TEST_F(ZpoContainerTest, SmallFileAfterGrowAndInterleavedDeleteHasItsExactBytes) {
  const ZPO_DBSIZES sizes{4, 6, 16};
  ZPO_DBREF ref = CreateAndOpen(&sizes);
  const std::uint16_t a = NewWith(ref, std::string(16, 'A') + "aaaa");
  const std::uint16_t b = NewWith(ref, "bbbbb");
  ASSERT_EQ(a, 1);
  ASSERT_EQ(b, 2);
  ASSERT_EQ(ctx.zpoResizeRecord(ref, a, 40), ZPO_ERR_NONE);
  const std::string tail(20, 'c');
  ASSERT_EQ(ctx.zpoWriteRecord(ref, a, tail.data(), 20, 20), ZPO_ERR_NONE);
  ASSERT_EQ(ctx.zpoDeleteRecord(ref, b), ZPO_ERR_NONE);

  Bytes expected = {'K', 'W', 'Z', 'T', 0x00, 0x02, 0x01, 0x00, '8', '1', '3', 'V', 'D', 'A', 'T', 'A',
                    4, 0, 6, 0, 2, 0, 3, 0, 38, 0, 0, 0, 70, 0, 0, 0, 82, 0, 0, 0, 16, 0};
  const Bytes records = {40, 0, 1, 0, 3, 0, 0x40, 0, 5, 0, 0, 0, 0, 0, 0xC0, 0};
  expected.insert(expected.end(), records.begin(), records.end());
  expected.resize(70, 0);
  const Bytes owners = {1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  expected.insert(expected.end(), owners.begin(), owners.end());
  const std::string data = std::string(16, 'A') + "aaaa" + std::string(12, 'c') + std::string(8, 'c');
  expected.insert(expected.end(), data.begin(), data.end());
  expected.resize(130, 0);  // the moved block's unused end is what the extended file held
  EXPECT_EQ(ReadFileBytes(DiskPath()), expected);
  EXPECT_EQ(ReadAll(ref, a), std::string(16, 'A') + "aaaa" + tail);

  std::uint16_t size = 0;
  ASSERT_EQ(ctx.zpoGetRecordSize(ref, b, &size), ZPO_ERR_NONE);
  EXPECT_EQ(size, 5);  // a deletion marker keeps its size
}

// Steps that free blocks, run inside one statement, leave the file byte for byte as the same steps
// each in a statement of its own, read the same bytes between them, and change the file's length
// once (twice more around a step that grows the file).
TEST_F(ZpoContainerTest, StepsInOneStatementWriteWhatTheyWriteOneByOneAndCutTheFileOnce) {
  const ZPO_DBSIZES sizes{40, 240, 16};
  {
    // Records of one to four blocks, grown in turns so that their blocks interleave.
    ZPO_DBREF ref = CreateAndOpen(&sizes);
    for (int i = 0; i < 30; ++i) NewWith(ref, std::string(1 + (i * 7) % 40, static_cast<char>('a' + i % 26)));
    for (std::uint16_t record = 1; record <= 30; record += 3) {
      const std::string more(20, static_cast<char>('A' + record % 26));
      std::uint16_t size = 0;
      ASSERT_EQ(ctx.zpoGetRecordSize(ref, record, &size), ZPO_ERR_NONE);
      ASSERT_EQ(ctx.zpoResizeRecord(ref, record, static_cast<std::uint16_t>(size + 20)), ZPO_ERR_NONE);
      ASSERT_EQ(ctx.zpoWriteRecord(ref, record, more.data(), size, 20), ZPO_ERR_NONE);
    }
    ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
  }
  const Bytes start = ReadFileBytes(DiskPath());
  using Steps = std::function<void(ZPO_DBREF, std::string*)>;
  const auto read = [&](ZPO_DBREF ref, std::uint16_t record, std::string* seen) {
    *seen += ReadAll(ref, record) + "|";
  };
  const struct {
    const char* what;
    Steps steps;
    unsigned lengthChanges;
  } cases[] = {
      {"deletions out of the blocks' order",
       [&](ZPO_DBREF ref, std::string*) {
         for (std::uint16_t record : {7, 2, 19, 11, 5, 23, 14, 28, 1}) {
           EXPECT_EQ(ctx.zpoDeleteRecord(ref, record), ZPO_ERR_NONE);
         }
       },
       1},
      {"removals and shrinks",
       [&](ZPO_DBREF ref, std::string*) {
         EXPECT_EQ(ctx.zpoRemoveRecord(ref, 4), ZPO_ERR_NONE);
         EXPECT_EQ(ctx.zpoResizeRecord(ref, 10, 3), ZPO_ERR_NONE);
         EXPECT_EQ(ctx.zpoDeleteRecord(ref, 13), ZPO_ERR_NONE);
         EXPECT_EQ(ctx.zpoRemoveRecord(ref, 13), ZPO_ERR_NONE);
         EXPECT_EQ(ctx.zpoResizeRecord(ref, 22, 0), ZPO_ERR_NONE);
         EXPECT_EQ(ctx.zpoDeleteRecord(ref, 9), ZPO_ERR_NONE);
       },
       1},
      {"reads and writes between them",
       [&](ZPO_DBREF ref, std::string* seen) {
         EXPECT_EQ(ctx.zpoDeleteRecord(ref, 1), ZPO_ERR_NONE);
         read(ref, 25, seen);
         EXPECT_EQ(ctx.zpoDeleteRecord(ref, 16), ZPO_ERR_NONE);
         EXPECT_EQ(ctx.zpoResizeRecord(ref, 28, 2), ZPO_ERR_NONE);
         EXPECT_EQ(ctx.zpoWriteRecord(ref, 29, "written", 0, 7), ZPO_ERR_NONE);
         EXPECT_EQ(ctx.zpoDeleteRecord(ref, 3), ZPO_ERR_NONE);
         for (std::uint16_t record : {25, 28, 29, 19}) read(ref, record, seen);
       },
       1},
      {"a record made between them",
       [&](ZPO_DBREF ref, std::string* seen) {
         EXPECT_EQ(ctx.zpoDeleteRecord(ref, 6), ZPO_ERR_NONE);
         EXPECT_EQ(NewWith(ref, std::string(35, 'n'), 31), 31);
         EXPECT_EQ(ctx.zpoDeleteRecord(ref, 12), ZPO_ERR_NONE);
         for (std::uint16_t record : {31, 30, 2}) read(ref, record, seen);
       },
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tv::test::WriteFileBytes(DiskPath(), start);
    ZPO_DBREF ref = Open();
    std::string seenOneByOne;
    c.steps(ref, &seenOneByOne);
    ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
    const Bytes oneByOne = ReadFileBytes(DiskPath());

    tv::test::WriteFileBytes(DiskPath(), start);
    ref = Open();
    std::string seenTogether;
    ASSERT_EQ(ctx.zpoBeginStatement(ref), ZPO_ERR_NONE);
    win::CountLengthChanges(DiskPath().c_str());
    c.steps(ref, &seenTogether);
    bool undone = true;
    ASSERT_EQ(ctx.zpoEndStatement(ref, false, &undone), ZPO_ERR_NONE);
    EXPECT_FALSE(undone);
    EXPECT_EQ(win::LengthChangesCounted(), c.lengthChanges);
    win::StopCountingLengthChanges();
    ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
    EXPECT_EQ(seenTogether, seenOneByOne);
    EXPECT_EQ(ReadFileBytes(DiskPath()) == oneByOne, true);
    EXPECT_TRUE(Image().Sound());
  }
}

TEST_F(ZpoContainerTest, RandomRunKeepsTheInvariantsAndEveryRecordsBytes) {
  const ZPO_DBSIZES sizes{40, 64, 16};
  ZPO_DBREF ref = CreateAndOpen(&sizes);
  tv::test::RandomContainerRun(ctx, ref, sizes, [&] { return Image(); }, [&] { return Open(); });
}

}  // namespace

namespace {

TEST_F(ZpoContainerTest, RecordsTakeWholeBlocksAndAnEmptyOneTakesOne) {
  const ZPO_DBSIZES sizes{8, 16, 16};
  ZPO_DBREF ref = CreateAndOpen(&sizes);
  const std::vector<std::pair<std::uint16_t, std::size_t>> cases = {{0, 1}, {1, 1}, {16, 1}, {17, 2}, {48, 3}};
  for (const auto& [size, blocks] : cases) {
    std::uint16_t record = 0;
    ASSERT_EQ(ctx.zpoNewRecord(ref, &record, size, 1), ZPO_ERR_NONE);
    const ContainerImage image = Image();
    EXPECT_EQ(image.OwnedBlocks(record).size(), blocks) << size;
    EXPECT_TRUE(image.Sound()) << size;
  }
}

TEST_F(ZpoContainerTest, DeletingTheOnlyRecordLeavesAMarkerAndAnEmptyDataArea) {
  const ZPO_DBSIZES sizes{4, 4, 16};
  ZPO_DBREF ref = CreateAndOpen(&sizes);
  std::uint16_t record = 0;
  ASSERT_EQ(ctx.zpoNewRecord(ref, &record, 0, 1), ZPO_ERR_NONE);
  ASSERT_EQ(ctx.zpoDeleteRecord(ref, record), ZPO_ERR_NONE);
  ContainerImage image = Image();
  EXPECT_TRUE(image.Sound());
  EXPECT_EQ(image.file.size(), image.dataArea);
  EXPECT_EQ(image.recordCount, 1);
  const tv::test::ContainerEntry marker = image.Entry(record);
  EXPECT_EQ(marker.size, 2);  // an empty record's marker reports 2 bytes
  EXPECT_EQ(marker.attr, ZPO_ATTR_MODIFIED | ZPO_ATTR_DELETED);
  char bytes[2] = {'x', 'x'};
  EXPECT_EQ(ctx.zpoReadRecord(ref, record, bytes, 0, 2), ZPO_ERR_NONE);
  EXPECT_EQ(std::string(bytes, 2), std::string(2, '\0'));  // a marker has no blocks to read

  ASSERT_EQ(ctx.zpoRemoveRecord(ref, record), ZPO_ERR_NONE);
  image = Image();
  EXPECT_TRUE(image.Entry(record).Free());
  EXPECT_EQ(image.recordCount, 0);
  EXPECT_EQ(ctx.zpoRemoveRecord(ref, record), ZPO_ERR_NOT_FOUND);
  EXPECT_EQ(ctx.zpoDeleteRecord(ref, record), ZPO_ERR_NOT_FOUND);
}

TEST_F(ZpoContainerTest, FullCapacitiesRefuseAndLeaveTheFileAsItWas) {
  const ZPO_DBSIZES sizes{2, 4, 16};
  ZPO_DBREF ref = CreateAndOpen(&sizes);
  std::uint16_t record = 0;
  ASSERT_EQ(ctx.zpoNewRecord(ref, &record, 33, 1), ZPO_ERR_NONE);  // 3 of the 4 blocks
  Bytes before = ReadFileBytes(DiskPath());
  EXPECT_EQ(ctx.zpoNewRecord(ref, &record, 17, 1), ZPO_ERR_NO_SPACE);
  EXPECT_EQ(record, 0);
  EXPECT_EQ(ctx.zpoResizeRecord(ref, 1, 65), ZPO_ERR_NO_SPACE);
  EXPECT_EQ(ReadFileBytes(DiskPath()), before);

  ASSERT_EQ(ctx.zpoResizeRecord(ref, 1, 0), ZPO_ERR_NONE);
  ASSERT_EQ(ctx.zpoNewRecord(ref, &record, 1, 1), ZPO_ERR_NONE);
  before = ReadFileBytes(DiskPath());
  EXPECT_EQ(ctx.zpoNewRecord(ref, &record, 0, 1), ZPO_ERR_FAILED);  // every entry in use
  EXPECT_EQ(ReadFileBytes(DiskPath()), before);
}

TEST_F(ZpoContainerTest, OpenLooksAtTheVersionButNotTheMagic) {
  const ZPO_DBSIZES sizes{4, 4, 16};
  ASSERT_EQ(ctx.zpoCreateDatabase(ZPO_KIND_DESKTOP, kCreator, kType, kPath, 0, &sizes), ZPO_ERR_NONE);
  Bytes file = ReadFileBytes(DiskPath());
  file[0] = 'X';
  tv::test::WriteFileBytes(DiskPath(), file);
  ZPO_DBREF ref = Open();
  ASSERT_NE(ref, 0);
  ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);

  file[5] = 0x03;  // version 0x00010300
  tv::test::WriteFileBytes(DiskPath(), file);
  std::uint16_t count = 0;
  EXPECT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_DESKTOP, 0, 0, kPath, 0, &count, &ref), ZPO_ERR_FAILED);
  EXPECT_EQ(ref, 0);
  ZPO_DBSIZES read{};
  EXPECT_EQ(ctx.zpoGetDatabaseSizes(ZPO_KIND_DESKTOP, kPath, 0, &read), ZPO_ERR_FAILED);
  EXPECT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_DESKTOP, 0, 0, "C:\\Missing.wde", 0, &count, &ref), ZPO_ERR_FAILED);
}

TEST_F(ZpoContainerTest, AWriteMarksTheRecordModifiedInTheFileToo) {
  const ZPO_DBSIZES sizes{4, 4, 16};
  ZPO_DBREF ref = CreateAndOpen(&sizes);
  const std::uint16_t record = NewWith(ref, "abc");
  ASSERT_EQ(ctx.zpoSetRecordAttr(ref, record, ZPO_ATTR_BUSY | 0x01), ZPO_ERR_NONE);
  EXPECT_EQ(Image().Entry(record).attr, ZPO_ATTR_BUSY | 0x01);
  ASSERT_EQ(ctx.zpoWriteRecord(ref, record, "z", 1, 1), ZPO_ERR_NONE);
  const std::uint16_t expected = ZPO_ATTR_MODIFIED | ZPO_ATTR_BUSY | 0x01;
  EXPECT_EQ(Image().Entry(record).attr, expected);
  ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
  ref = Open();
  std::uint16_t attr = 0;
  ASSERT_EQ(ctx.zpoGetRecordAttr(ref, record, &attr), ZPO_ERR_NONE);
  EXPECT_EQ(attr, expected);
  EXPECT_EQ(ReadAll(ref, record), "azc");
}

TEST_F(ZpoContainerTest, ByteRangesAndRecordNumbersOutsideTheRecordAreRefused) {
  const ZPO_DBSIZES sizes{4, 4, 16};
  ZPO_DBREF ref = CreateAndOpen(&sizes);
  const std::uint16_t record = NewWith(ref, "abcd");
  NewWith(ref, "next");
  ASSERT_EQ(ctx.zpoSetRecordAttr(ref, record, 0), ZPO_ERR_NONE);
  const Bytes before = ReadFileBytes(DiskPath());
  char buffer[32] = {};
  std::uint16_t attr = 0;
  EXPECT_EQ(ctx.zpoWriteRecord(ref, record, buffer, 2, 3), ZPO_ERR_PARAM_RANGE);
  EXPECT_EQ(ctx.zpoWriteRecord(ref, record, buffer, 0xFFFF, 2), ZPO_ERR_PARAM_RANGE);
  EXPECT_EQ(ctx.zpoReadRecord(ref, record, buffer, 0, 17), ZPO_ERR_PARAM_RANGE);
  EXPECT_EQ(ReadFileBytes(DiskPath()), before);  // not even the modified bit
  EXPECT_EQ(ctx.zpoGetRecordAttr(ref, 5, &attr), ZPO_ERR_PARAM_RANGE);
  EXPECT_EQ(ctx.zpoGetRecordAttr(ref, 4, &attr), ZPO_ERR_NOT_FOUND);
  EXPECT_EQ(ctx.zpoGetRecordAttr(ref, 0, &attr), ZPO_ERR_NOT_SUPPORTED);
  EXPECT_EQ(ctx.zpoResizeRecord(ref, 4, 1), ZPO_ERR_NOT_FOUND);
}

// Damage that would send an index out of the tables, a read past the file or a record to blocks
// that do not make up its bytes is refused when the file opens.
TEST_F(ZpoContainerTest, DamagedFilesAreRefusedAtOpen) {
  const ZPO_DBSIZES sizes{4, 4, 16};
  {
    ZPO_DBREF ref = CreateAndOpen(&sizes);
    NewWith(ref, std::string(20, 'r'));
    ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
  }
  const Bytes good = ReadFileBytes(DiskPath());
  struct Damage {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  };
  const std::vector<Damage> cases = {
      {"block size 0", 36, 0},
      {"record count above the capacity", 20, 5},
      {"record count below the entries in use", 20, 0},
      {"used blocks above the capacity", 22, 5},
      {"used blocks past the end of the file", 22, 4},
      {"block table offset", 28, 71},
      {"data area offset", 32, 81},
      {"owner above the record capacity", 70, 9},
      {"last block past the used blocks", 38 + 4, 3},
      {"first block after the last", 38 + 2, 3},
      {"fewer owned blocks than the size needs", 38 + 0, 40},
      {"more owned blocks than the size needs", 38 + 0, 16},
      {"a block of the range owned by another record", 72, 2},
  };
  for (const Damage& damage : cases) {
    Bytes file = good;
    file[damage.at] = damage.value;
    tv::test::WriteFileBytes(DiskPath(), file);
    std::uint16_t count = 0;
    ZPO_DBREF ref = 0;
    EXPECT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_DESKTOP, 0, 0, kPath, 0, &count, &ref), ZPO_ERR_FAILED) << damage.what;
    EXPECT_EQ(ref, 0) << damage.what;
  }
}

// What a step stopped between its writes leaves behind opens with every record as it was; the
// next growth and compaction take the unclaimed blocks back, leaving a sound file.
TEST_F(ZpoContainerTest, FilesLeftByAnInterruptedStepOpenWithTheirRecords) {
  using base::bytes::PutU16LE;
  const ZPO_DBSIZES sizes{4, 8, 16};
  const std::string first(20, 'a');
  const std::string second = "bbbbb";
  {
    ZPO_DBREF ref = CreateAndOpen(&sizes);
    NewWith(ref, first);   // record 1: blocks 1 and 2
    NewWith(ref, second);  // record 2: block 3
    ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
  }
  const Bytes good = ReadFileBytes(DiskPath());
  const ContainerImage image(good);
  // Block 4 appended, owned by `owner`, counted as used or not; the record count as given.
  const auto appended = [&](std::uint16_t owner, bool counted, std::uint16_t recordCount) {
    Bytes file = good;
    file.resize(file.size() + sizes.blockSize, 0);
    PutU16LE(&file[image.blockTable + 2 * 3], owner);
    PutU16LE(&file[20], recordCount);
    PutU16LE(&file[22], counted ? 4 : 3);
    return file;
  };
  struct Leftover {
    const char* what;
    Bytes file;
    std::uint16_t count;  // the record count the open reports
  };
  std::vector<Leftover> cases = {
      {"blocks appended and owned but not counted", appended(3, false, 2), 2},
      {"a new record's blocks counted, its entry not written", appended(3, true, 3), 2},
      {"a growth's block counted, the entry not written", appended(1, true, 2), 2},
      {"a removal's entry freed, the header not written", appended(0, false, 3), 2},
      {"a hole among the used blocks", appended(0, true, 2), 2},
  };
  Bytes half = appended(3, true, 3);  // a new record's entry of which only the first half came
  PutU16LE(&half[38 + 16], 7);
  PutU16LE(&half[38 + 18], 4);
  cases.push_back({"half of a new record's entry written", half, 3});

  for (const Leftover& leftover : cases) {
    tv::test::WriteFileBytes(DiskPath(), leftover.file);
    std::uint16_t count = 0;
    ZPO_DBREF ref = 0;
    ASSERT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_DESKTOP, 0, 0, kPath, 0, &count, &ref), ZPO_ERR_NONE) << leftover.what;
    EXPECT_EQ(count, leftover.count) << leftover.what;
    EXPECT_EQ(ReadAll(ref, 1), first) << leftover.what;
    EXPECT_EQ(ReadAll(ref, 2), second) << leftover.what;

    ASSERT_EQ(ctx.zpoResizeRecord(ref, 1, 40), ZPO_ERR_NONE) << leftover.what;
    const std::string tail(20, 'c');
    ASSERT_EQ(ctx.zpoWriteRecord(ref, 1, tail.data(), 20, 20), ZPO_ERR_NONE) << leftover.what;
    ASSERT_EQ(ctx.zpoDeleteRecord(ref, 2), ZPO_ERR_NONE) << leftover.what;
    if (leftover.count == 3) {
      ASSERT_EQ(ctx.zpoDeleteRecord(ref, 3), ZPO_ERR_NONE) << leftover.what;
    }
    EXPECT_EQ(ReadAll(ref, 1), first + tail) << leftover.what;
    ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
    EXPECT_TRUE(Image().Sound()) << leftover.what;
  }
}

class ZpoCompactionTest : public ZpoContainerTest {
 protected:
  // Record 1 in block 1, record 2 in block 2, record 3 in blocks 3 and 4, in a file of 16-byte
  // blocks; answers the file.
  Bytes ThreeRecords() {
    const ZPO_DBSIZES sizes{6, 16, 16};
    ZPO_DBREF ref = CreateAndOpen(&sizes);
    NewWith(ref, std::string(5, 'a'));
    NewWith(ref, std::string(5, 'b'));
    NewWith(ref, std::string(20, 'c'));
    EXPECT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
    return ReadFileBytes(DiskPath());
  }
  // Every live record that reads whole, by number.
  std::map<std::uint16_t, std::string> Readable(ZPO_DBREF ref, std::uint16_t records) {
    std::map<std::uint16_t, std::string> readable;
    for (std::uint16_t r = 1; r <= records; ++r) {
      std::uint16_t attr = 0;
      std::uint16_t size = 0;
      if (ctx.zpoGetRecordAttr(ref, r, &attr) != ZPO_ERR_NONE || (attr & ZPO_ATTR_DELETED)) continue;
      if (ctx.zpoGetRecordSize(ref, r, &size) != ZPO_ERR_NONE) continue;
      std::string bytes(size, '\0');
      if (ctx.zpoReadRecord(ref, r, bytes.data(), 0, size) == ZPO_ERR_NONE) readable[r] = bytes;
    }
    return readable;
  }
  ZPO_ERR OpenFile(ZPO_DBREF* ref) {
    std::uint16_t count = 0;
    *ref = 0;
    return ctx.zpoOpenDatabase(ZPO_KIND_DESKTOP, 0, 0, kPath, 0, &count, ref);
  }
};

// A file the open accepts stays one it accepts after a deletion's compaction, with the other
// records as they read before. A range reaching below the record's blocks (left by a compaction
// stopped between its writes, or by damage) takes in the block a compaction moves below it; a
// range whose last block is not the record's own would end past the used blocks once a
// compaction lowers them, and is refused at open.
TEST_F(ZpoCompactionTest, ACompactionNeverTurnsAnAcceptedFileIntoARefusedOne) {
  using base::bytes::PutU16LE;
  const Bytes good = ThreeRecords();
  const ContainerImage image(good);
  const auto entryWord = [](Bytes* file, std::uint16_t record, int word, std::uint16_t value) {
    PutU16LE(&(*file)[38 + 8 * (record - 1) + 2 * word], value);
  };
  struct Case {
    const char* what;
    std::function<void(Bytes*)> damage;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"a compaction stopped after the moved block's entry",
       [&](Bytes* file) {
         // Record 2 deleted; record 3's first block was to move into its hole, and only the entry
         // came.
         entryWord(file, 2, 1, 0);
         entryWord(file, 2, 2, 0);
         entryWord(file, 2, 3, 0x80 | 0x40);
         PutU16LE(&(*file)[image.blockTable + 2], 0);
         entryWord(file, 3, 1, 2);
       },
       true},
      {"a range reaching down over another record's block", [&](Bytes* file) { entryWord(file, 3, 1, 2); }, true},
      {"a range reaching up over other records' blocks", [&](Bytes* file) { entryWord(file, 1, 2, 4); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = good;
    c.damage(&file);
    tv::test::WriteFileBytes(DiskPath(), file);
    ZPO_DBREF ref = 0;
    if (!c.opens) {
      EXPECT_EQ(OpenFile(&ref), ZPO_ERR_FAILED);
      continue;
    }
    ASSERT_EQ(OpenFile(&ref), ZPO_ERR_NONE);
    std::map<std::uint16_t, std::string> before = Readable(ref, 3);
    ASSERT_EQ(before[1], std::string(5, 'a'));
    ASSERT_EQ(before[3], std::string(20, 'c'));
    ASSERT_EQ(ctx.zpoDeleteRecord(ref, 1), ZPO_ERR_NONE);
    ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
    ASSERT_EQ(OpenFile(&ref), ZPO_ERR_NONE);
    before.erase(1);
    EXPECT_EQ(Readable(ref, 3), before);
    ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
  }
}

// The same for damage of every kind to the record entries' block numbers and the owners, and for
// each step that compacts: whatever the open accepts, it accepts again after the step, with every
// other record reading as before.
TEST_F(ZpoCompactionTest, RandomDamageThatOpensStillOpensAfterACompactingStep) {
  using base::bytes::PutU16LE;
  const ZPO_DBSIZES sizes{6, 16, 16};
  {
    ZPO_DBREF ref = CreateAndOpen(&sizes);
    NewWith(ref, std::string(20, 'a'));
    NewWith(ref, std::string(5, 'b'));
    ASSERT_EQ(ctx.zpoResizeRecord(ref, 1, 40), ZPO_ERR_NONE);  // record 1 now interleaves
    NewWith(ref, std::string(30, 'c'));
    NewWith(ref, std::string(10, 'd'));
    ASSERT_EQ(ctx.zpoResizeRecord(ref, 2, 36), ZPO_ERR_NONE);
    ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
  }
  const Bytes good = ReadFileBytes(DiskPath());
  const ContainerImage image(good);
  std::mt19937 random(20261215);
  const auto pick = [&](std::uint32_t below) { return std::uniform_int_distribution<std::uint32_t>(0, below - 1)(random); };
  int accepted = 0;
  for (int trial = 0; trial < 500; ++trial) {
    Bytes file = good;
    std::string what;
    for (std::uint32_t n = 1 + pick(2); n > 0; --n) {
      if (pick(2)) {
        const std::uint32_t record = 1 + pick(4);
        const std::uint32_t word = 1 + pick(2);  // first or last block
        const std::uint32_t value = pick(image.usedBlocks + 1u);
        PutU16LE(&file[38 + 8 * (record - 1) + 2 * word], static_cast<std::uint16_t>(value));
        what += "record " + std::to_string(record) + (word == 1 ? " first " : " last ") + std::to_string(value) + "; ";
      } else {
        const std::uint32_t block = 1 + pick(image.usedBlocks);
        const std::uint32_t owner = pick(5);
        PutU16LE(&file[image.blockTable + 2 * (block - 1)], static_cast<std::uint16_t>(owner));
        what += "block " + std::to_string(block) + " owner " + std::to_string(owner) + "; ";
      }
    }
    tv::test::WriteFileBytes(DiskPath(), file);
    ZPO_DBREF ref = 0;
    if (OpenFile(&ref) != ZPO_ERR_NONE) continue;
    ++accepted;
    std::map<std::uint16_t, std::string> before = Readable(ref, 4);
    const auto victim = static_cast<std::uint16_t>(1 + pick(4));
    const std::uint32_t step = pick(3);
    what += "step " + std::to_string(step) + " on record " + std::to_string(victim);
    if (step == 0) {
      (void)ctx.zpoDeleteRecord(ref, victim);
    } else if (step == 1) {
      (void)ctx.zpoResizeRecord(ref, victim, 3);
    } else {
      (void)ctx.zpoRemoveRecord(ref, victim);
    }
    ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
    ASSERT_EQ(OpenFile(&ref), ZPO_ERR_NONE) << what;
    before.erase(victim);
    std::map<std::uint16_t, std::string> after = Readable(ref, 4);
    after.erase(victim);
    EXPECT_EQ(after, before) << what;
    ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
  }
  EXPECT_GT(accepted, 40);
}

// A read of the whole file that comes back short is not its end: the open reads on, so the bytes
// past the short read stay what the file holds even after a write lengthens the file.
TEST_F(ZpoContainerTest, AShortReadAtOpenDoesNotCutTheFile) {
  const ZPO_DBSIZES sizes{16, 8192, 128};
  std::vector<std::string> records;
  {
    ZPO_DBREF ref = CreateAndOpen(&sizes);
    for (char c = 'a'; c < 'a' + 10; ++c) {  // 10 × 60,000 bytes: past half of the first megabyte read
      records.emplace_back(60000, c);
      NewWith(ref, records.back());
    }
    ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
  }
  for (unsigned nth = 1; nth <= 8; ++nth) {
    win::ArmFileFault(false, nth, win::FileFault::kShort);
    std::uint16_t count = 0;
    ZPO_DBREF ref = 0;
    const ZPO_ERR opened = ctx.zpoOpenDatabase(ZPO_KIND_DESKTOP, 0, 0, kPath, 0, &count, &ref);
    win::DisarmFileFault();
    if (opened != ZPO_ERR_NONE) continue;  // the header or a table came back short: refused
    std::uint16_t added = 0;
    ASSERT_EQ(ctx.zpoNewRecord(ref, &added, 1, 1), ZPO_ERR_NONE);
    EXPECT_EQ(ReadAll(ref, 10), records.back()) << "short read " << nth;
    ASSERT_EQ(ctx.zpoRemoveRecord(ref, added), ZPO_ERR_NONE);
    ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
  }
}

// A map that cannot be made is the storage's own error, with its sentence, and leaves the file
// free to be opened again.
TEST_F(ZpoContainerTest, AFileThatCannotBeMappedIsAnErrorWithItsSentence) {
  const ZPO_DBSIZES sizes{4, 16, 64};
  ZPO_DBREF ref = CreateAndOpen(&sizes);
  NewWith(ref, "kept");
  ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
  std::uint16_t count = 0;
  win::ArmMappingFault(1);
  const ZPO_ERR opened = ctx.zpoOpenDatabase(ZPO_KIND_DESKTOP, 0, 0, kPath, 0, &count, &ref);
  win::DisarmMappingFault();
  EXPECT_EQ(opened, ZPO_ERR_NO_MEMORY);
  EXPECT_STREQ(CZpoContext::zpoGetErrorText(opened), "cannot allocate the memory required for the operation");
  ASSERT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_DESKTOP, 0, 0, kPath, 0, &count, &ref), ZPO_ERR_NONE);
  EXPECT_EQ(ReadAll(ref, 1), "kept");
  ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
}

// A journal whose side file cannot be mapped writes its records through the file calls instead,
// from the statement whose map failed on (the records it had in the map taken out of it) and in
// every later statement of the open file: when the side file's first map fails, and when a
// larger map fails once a statement's records outgrow the first. Statements that keep old bytes
// (whole and partial writes, shortening resizes, a deletion, a record made) end with the bytes
// they end with on a mapped journal, and a run stopped at any of its writes opens again with the
// file as before the statement it stopped in.
TEST_F(ZpoContainerTest, AJournalThatCannotBeMappedKeepsAndLeadsBackThroughTheFileCalls) {
  const std::string journal = ZpoJournal::PathOf(DiskPath().c_str());
  const auto length = [](int i, bool large) { return static_cast<std::uint16_t>(large ? 60000 : 10 + 5 * i); };
  const struct {
    const char* what;
    ZPO_DBSIZES sizes;
    bool large;          // records that fill more than the side file's first map
    unsigned failedMap;  // the side file's map that fails, 1 its first
  } cases[] = {
      {"its first map fails", {24, 160, 16}, false, 1},
      {"a larger map fails", {24, 1400, 1024}, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      ZPO_DBREF ref = CreateAndOpen(&c.sizes);
      for (int i = 0; i < 20; ++i) NewWith(ref, std::string(length(i, c.large), static_cast<char>('a' + i)));
      ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
    }
    const Bytes start = ReadFileBytes(DiskPath());
    // The first statement meets the failed map; the second runs without one from its start.
    const std::function<ZPO_ERR(ZPO_DBREF)> statements[] = {
        [&](ZPO_DBREF ref) {
          // A piece a quarter in first, so that the whole write after it keeps the rest as two
          // runs: the larger map, needed about 27 KB into a record's old bytes here, fails with the
          // record's first run in the map, not yet in the side file.
          ZPO_ERR err = ZPO_ERR_NONE;
          for (int i = 0; i < 20 && err == ZPO_ERR_NONE; ++i) {
            err = ctx.zpoWriteRecord(ref, static_cast<std::uint16_t>(i + 1), "p", length(i, c.large) / 4, 1);
          }
          for (int i = 0; i < 20 && err == ZPO_ERR_NONE; ++i) {
            const std::string bytes(length(i, c.large), static_cast<char>('A' + i));
            err = ctx.zpoWriteRecord(ref, static_cast<std::uint16_t>(i + 1), bytes.data(), 0,
                                     static_cast<std::uint16_t>(bytes.size()));
          }
          if (err == ZPO_ERR_NONE) err = ctx.zpoResizeRecord(ref, 5, 4);
          if (err == ZPO_ERR_NONE) err = ctx.zpoWriteRecord(ref, 9, "over", 2, 4);
          return err;
        },
        [&](ZPO_DBREF ref) {
          ZPO_ERR err = ctx.zpoResizeRecord(ref, 11, 2);
          if (err == ZPO_ERR_NONE) err = ctx.zpoDeleteRecord(ref, 3);
          if (err == ZPO_ERR_NONE) err = ctx.zpoWriteRecord(ref, 12, "late", 0, 4);
          std::uint16_t made = 0;
          if (err == ZPO_ERR_NONE) err = ctx.zpoNewRecord(ref, &made, 40, 21);
          return err;
        },
    };
    // Runs the statements on a fresh open of `start` with the journal's map failing (when asked)
    // and the writes from `stop` on failing for good (0: none); answers how many ended, the writes
    // counted by the end of each and, run whole, the file after each.
    struct Run {
      std::size_t ended = 0;
      std::vector<unsigned> writes;
      std::vector<Bytes> after;
      bool mapFailed = false;
    };
    const auto run = [&](bool unmappable, unsigned stop) {
      Run result;
      tv::test::WriteFileBytes(DiskPath(), start);
      ZPO_DBREF ref = Open();
      if (unmappable) win::ArmMappingFault(c.failedMap);
      win::ArmFileFault(true, stop, stop == 0 ? win::FileFault::kFail : win::FileFault::kStop);
      for (const auto& statement : statements) {
        EXPECT_EQ(ctx.zpoBeginStatement(ref), ZPO_ERR_NONE);
        const ZPO_ERR err = statement(ref);
        bool undone = false;
        const ZPO_ERR ended = ctx.zpoEndStatement(ref, err != ZPO_ERR_NONE, &undone);
        result.writes.push_back(win::FileFaultCount());
        if (err != ZPO_ERR_NONE || ended != ZPO_ERR_NONE) break;
        ++result.ended;
        if (stop == 0) result.after.push_back(ReadFileBytes(DiskPath()));
      }
      result.mapFailed = win::MappingFaultGiven();
      (void)ctx.zpoCloseDatabase(ref);  // its writes are lost too once a statement has stopped
      win::DisarmFileFault();
      win::DisarmMappingFault();
      return result;
    };

    const Run mapped = run(false, 0);
    ASSERT_EQ(mapped.after.size(), 2u);
    const Run unmapped = run(true, 0);
    ASSERT_TRUE(unmapped.mapFailed);
    ASSERT_EQ(unmapped.after.size(), 2u);
    EXPECT_EQ(unmapped.after[0] == mapped.after[0], true);
    EXPECT_EQ(unmapped.after[1] == mapped.after[1], true);
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_TRUE(Image().Sound());

    // Stopped at each write from the last down to the first one made before the map failed: a
    // stop before that finds the journal mapped, as every statement crash test does. A larger map
    // that fails is stopped in its own statement only: the one after it runs as in the first case.
    const unsigned total = unmapped.writes.back();
    bool mapFailed = true;
    for (unsigned stop = c.failedMap > 1 ? unmapped.writes[0] : total; stop >= 1 && mapFailed; --stop) {
      SCOPED_TRACE("stopped at write " + std::to_string(stop) + " of " + std::to_string(total));
      const Run cut = run(true, stop);
      mapFailed = cut.mapFailed;
      ASSERT_LT(cut.ended, 2u) << "the run reported success";
      ZPO_DBREF ref = Open();
      ASSERT_NE(ref, 0);
      ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
      const Bytes& expected = stop <= unmapped.writes[0] ? start : unmapped.after[0];
      EXPECT_EQ(ReadFileBytes(DiskPath()) == expected, true) << "the file is not as before the stopped statement";
      EXPECT_FALSE(std::filesystem::exists(journal));
    }
  }
}

// An open desktop file is mapped: a file another program cuts shorter behind its back ends the
// process at the next read of bytes it lost (a file too short for its used blocks already fails
// at open, above). docs/engine.md says so.
TEST_F(ZpoContainerTest, AFileCutBehindTheOpenFilesBackEndsTheProcessAtItsNextReadThere) {
  const ZPO_DBSIZES sizes{4, 128, 128};
  ZPO_DBREF ref = CreateAndOpen(&sizes);
  NewWith(ref, std::string(12000, 'r'));
  char bytes[20];
  ASSERT_EQ(ctx.zpoReadRecord(ref, 1, bytes, 11000, 20), ZPO_ERR_NONE);
  EXPECT_EQ(std::string(bytes, 20), std::string(20, 'r'));
  const std::uint64_t cut = Image().dataArea + 18;
  std::filesystem::resize_file(DiskPath(), cut);
  EXPECT_DEATH((void)ctx.zpoReadRecord(ref, 1, bytes, 11000, 20), "");
}

// The file's checksum sums its units' hashes however many of them a call takes (processors with
// wide vectors take eight at a time): every sum and every unit's hash is the one UnitHash gives
// that unit alone, the last one as long as it is.
TEST(ZpoUnitHashTest, SumsOfUnitsAreTheSumsOfEachUnitsOwnHash) {
  constexpr std::uint64_t kUnit = ZpoJournal::kHashUnit;
  std::mt19937_64 random(68);
  Bytes bytes(40 * kUnit + 17);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  struct Case {
    std::uint64_t firstUnit;
    std::size_t from;
    std::size_t length;
  };
  const Case cases[] = {
      {0, 0, 0},           {3, 5, 1},           {9, 0, kUnit - 1},       {0, 0, kUnit},
      {7, 3, kUnit + 1},   {0, 0, 7 * kUnit},   {1, 0, 8 * kUnit},       {2, 9, 8 * kUnit + 5},
      {0, 0, 9 * kUnit},   {5, 1, 16 * kUnit - 1}, {0, 64, 17 * kUnit},  {11, 0, 40 * kUnit + 17},
      {(1ull << 32) - 3, 2, 23 * kUnit + 40}, {~0ull - 30, 0, 24 * kUnit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first unit " << c.firstUnit << ", length " << c.length);
    const std::uint8_t* run = bytes.data() + c.from;
    std::uint64_t expected = 0;
    std::vector<std::uint64_t> each;
    for (std::size_t at = 0; at < c.length; at += kUnit) {
      each.push_back(ZpoJournal::UnitHash(c.firstUnit + at / kUnit, run + at,
                                          static_cast<std::uint32_t>(std::min<std::size_t>(kUnit, c.length - at))));
      expected += each.back();
    }
    std::vector<std::uint64_t> got(each.size() + 1, 0);
    EXPECT_EQ(ZpoJournal::UnitsHash(c.firstUnit, run, c.length, got.data()), expected);
    got.pop_back();
    EXPECT_EQ(got, each);
    EXPECT_EQ(ZpoJournal::UnitsHash(c.firstUnit, run, c.length), expected);
    if (c.firstUnit == 0) {
      EXPECT_EQ(ZpoJournal::WholeHash(run, c.length), expected);
    }
  }
  // Whole units named in any order, some of them twice, each hash kept at its unit.
  for (std::size_t count : {0, 1, 7, 8, 9, 25, 64}) {
    SCOPED_TRACE(testing::Message() << count << " listed units");
    std::vector<std::uint64_t> listed;
    for (std::size_t i = 0; i < count; ++i) listed.push_back(random() % (bytes.size() / kUnit));
    std::vector<std::uint64_t> hashes(bytes.size() / kUnit, 0);
    std::vector<std::uint64_t> expectedHashes(hashes.size(), 0);
    std::uint64_t expected = 0;
    for (std::uint64_t unit : listed) {
      expectedHashes[unit] = ZpoJournal::UnitHash(unit, bytes.data() + unit * kUnit, kUnit);
      expected += expectedHashes[unit];
    }
    EXPECT_EQ(ZpoJournal::ListedUnitsHash(bytes.data(), listed.data(), listed.size(), hashes.data()), expected);
    EXPECT_EQ(hashes, expectedHashes);
  }
}

}  // namespace
