// Record map files: the little-endian layout, maps that are no maps (short, damaged counts),
// presence fields, the write that leaves the old file whole when it fails, compaction after a
// download, and the map the run writes after a synchronise (mirror order, handheld numbered
// without gaps).
#include "conduit/RecordMap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "engine/NoxClasses.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTypes.h"
#include "platform/win/WinFile.h"
#include "tests/support/ScopedPrefix.h"

namespace {

// The same file as Native() in RecordMapTest: the code under test opens it by its Windows path,
// the checks read and write it through the native one.
const char* const kMapPath = "C:\\FoodDB.dat";

// Builds a header by hand, so the expected layout does not depend on the writer under test. Counts
// and presence are separate arguments, which lets a case make them contradict each other.
std::vector<std::uint8_t> Header(std::uint32_t stamp, std::uint32_t handheldCount, std::uint32_t kind,
                                 std::uint32_t mirrorCount, std::uint32_t handheldPresent,
                                 std::uint32_t mirrorPresent) {
  std::vector<std::uint8_t> bytes(kRecordMapHeaderSize);
  const std::uint32_t fields[] = {stamp, handheldCount, kind, mirrorCount, handheldPresent, mirrorPresent};
  // Field i lies at byte i * 4: the stamp at 0, the handheld count at 4, the kind at 8, the mirror
  // count at 12 and the two presence fields at 16 and 20.
  for (std::size_t i = 0; i < 6; ++i) base::bytes::PutU32LE(&bytes[i * 4], fields[i]);
  return bytes;
}

// An entry takes 12 bytes in the file: the deleted mark, the record number and the row id, each
// widened to 32 bits.
void AppendEntry(std::vector<std::uint8_t>* bytes, RecordMapEntry entry) {
  const std::uint32_t fields[] = {entry.deleted, entry.recordNumber, entry.rowId};
  for (std::uint32_t field : fields) {
    std::uint8_t raw[4];
    base::bytes::PutU32LE(raw, field);
    bytes->insert(bytes->end(), raw, raw + 4);
  }
}

class RecordMapTest : public ::testing::Test {
 protected:
  std::string Native() const { return prefix_.file("drive_c/FoodDB.dat"); }
  // Bypasses WriteRecordMap so that a test can put a short or contradictory file in place.
  void WriteBytes(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(Native(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened gives an empty vector, not a failure; the check for a left-over
  // ".tmp" file relies on this.
  std::vector<std::uint8_t> ReadBytes(const std::string& native) const {
    std::ifstream in(native, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  tv::test::ScopedPrefix prefix_;
};

TEST_F(RecordMapTest, WritesEveryFieldLittleEndianAtItsOffsetAndReadsItBack) {
  std::unique_ptr<RecordMap> map = NewRecordMap(NOX_KIND_HANDHELD);
  map->stamp = 0x11223344;
  map->handheldCount = 2;
  map->handheld[0] = {0, 1, 0x0102};
  map->handheld[1] = {1, 5, 0x0304};
  map->mirrorCount = 3;
  map->mirror[0] = {0, 1, 0x0102};
  // mirror[1] is left unset on purpose. With a mirror count of 3 it still takes its 12 bytes in
  // the file, because an entry's position stands for its record number less one.
  map->mirror[2] = {0, 3, 0xFFFF};
  ASSERT_TRUE(WriteRecordMap(kMapPath, map.get()));

  // Kind 20 is the stored value of NOX_KIND_HANDHELD. The tables follow the header without
  // padding, handheld first, so 2 + 3 entries add 60 bytes.
  std::vector<std::uint8_t> expected = Header(0x11223344, 2, 20, 3, 1, 1);
  for (RecordMapEntry entry : {map->handheld[0], map->handheld[1], map->mirror[0], map->mirror[1], map->mirror[2]}) {
    AppendEntry(&expected, entry);
  }
  EXPECT_EQ(ReadBytes(Native()), expected);

  std::unique_ptr<RecordMap> read = ReadRecordMap(kMapPath);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->stamp, map->stamp);
  EXPECT_EQ(read->kind, map->kind);
  EXPECT_EQ(read->handheldCount, 2u);
  EXPECT_EQ(read->mirrorCount, 3u);
  // Compares the whole tables, so the slots past the count must also come back as they were.
  EXPECT_EQ(read->handheld, map->handheld);
  EXPECT_EQ(read->mirror, map->mirror);
}

TEST_F(RecordMapTest, ReadsOnlyWhatTheFileHoldsAndTheTablesCanTake) {
  // Numbers the entries on across both tables. With one handheld and two mirror entries, the
  // handheld gets number 1 and the mirror 2 and 3, which is why mirror[1] is expected to be {0, 3,
  // 7} below.
  auto withEntries = [](std::vector<std::uint8_t> bytes, int entries) {
    for (int i = 0; i < entries; ++i) AppendEntry(&bytes, {0, static_cast<std::uint32_t>(i + 1), 7});
    return bytes;
  };
  // The handheld case over the limit carries all 65536 entries, so the file is long enough and the
  // count alone must reject it. A presence of 0 overrides its count: the 3 and 4 are read as 0
  // although 7 entries follow.
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool isMap;
    std::uint32_t handheldCount, mirrorCount;
  } cases[] = {
      {"short header", std::vector<std::uint8_t>(kRecordMapHeaderSize - 1), false, 0, 0},
      {"handheld table short", withEntries(Header(1, 3, 20, 0, 1, 0), 2), false, 0, 0},
      {"mirror table short", withEntries(Header(1, 1, 20, 2, 1, 1), 2), false, 0, 0},
      {"handheld count over the limit", withEntries(Header(1, 65536, 20, 0, 1, 0), 65536), false, 0, 0},
      {"mirror count over the limit", withEntries(Header(1, 0, 20, 0xFFFFFFFF, 0, 1), 4), false, 0, 0},
      {"presence 0 with counts set", withEntries(Header(1, 3, 20, 4, 0, 0), 7), true, 0, 0},
      {"any non-zero presence", withEntries(Header(1, 1, 10, 2, 7, 0x80000000), 3), true, 1, 2},
      {"empty tables", Header(1, 0, 20, 0, 1, 1), true, 0, 0},
  };
  for (const auto& c : cases) {
    WriteBytes(c.bytes);
    std::unique_ptr<RecordMap> map = ReadRecordMap(kMapPath);
    ASSERT_EQ(map != nullptr, c.isMap) << c.what;
    if (!map) continue;
    EXPECT_EQ(map->stamp, 1u) << c.what;
    EXPECT_EQ(map->handheldCount, c.handheldCount) << c.what;
    EXPECT_EQ(map->mirrorCount, c.mirrorCount) << c.what;
    // A table is either absent or at its full size, never just as long as its count. A count of 0
    // leaves it empty even when its presence field is set.
    EXPECT_EQ(map->handheld.size(), c.handheldCount ? kRecordMapEntries : 0u) << c.what;
    EXPECT_EQ(map->mirror.size(), c.mirrorCount ? kRecordMapEntries : 0u) << c.what;
    if (c.mirrorCount) {
      EXPECT_EQ(map->mirror[1], (RecordMapEntry{0, 3, 7})) << c.what;
    }
  }
  EXPECT_FALSE(ReadRecordMap("C:\\missing.dat"));
}

TEST_F(RecordMapTest, AFailedWriteLeavesTheOldMapWhole) {
  std::unique_ptr<RecordMap> map = NewRecordMap(NOX_KIND_HANDHELD);
  map->stamp = 5;
  ASSERT_TRUE(WriteRecordMap(kMapPath, map.get()));
  const std::vector<std::uint8_t> before = ReadBytes(Native());

  map->stamp = 6;
  // The new map differs from the old in its stamp and its length, so a write that reached the old
  // file would show in the bytes.
  map->mirrorCount = 100;
  for (const win::FileFault fault : {win::FileFault::kFail, win::FileFault::kShort}) {
    win::ArmFileFault(true, 1, fault);
    EXPECT_FALSE(WriteRecordMap(kMapPath, map.get()));
    win::DisarmFileFault();
    EXPECT_EQ(ReadBytes(Native()), before);
  }
  // Share mode 0 keeps others from opening the file while this handle is open, so the write has to
  // fail at the target itself and not through an armed fault.
  HANDLE held = CreateFileA(kMapPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteRecordMap(kMapPath, map.get()));
  CloseHandle(held);
  EXPECT_EQ(ReadBytes(Native()), before);
  // The failed attempts must not leave data behind in the temporary file beside the map.
  EXPECT_TRUE(ReadBytes(Native() + ".tmp").empty());

  map->handheld.clear();
  map->handheldCount = 3;  // a count without its table is written as none
  ASSERT_TRUE(WriteRecordMap(kMapPath, map.get()));
  std::unique_ptr<RecordMap> read = ReadRecordMap(kMapPath);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->stamp, 6u);
  EXPECT_EQ(read->handheldCount, 0u);
  EXPECT_TRUE(read->handheld.empty());

  // A null map is nothing to write, which counts as success and leaves no file that reads as a
  // map.
  EXPECT_TRUE(WriteRecordMap("C:\\none.dat", nullptr));
  EXPECT_FALSE(ReadRecordMap("C:\\none.dat"));
}

// In kind 20 the handheld entries move together but keep their record numbers: {0, 3, 13} goes
// from index 2 to index 1 and still says 3. The mirror, and both tables in kind 10, only blank a
// deleted entry in place, and the count drops past blanks at the end: four card entries with 2 and
// 4 deleted give a count of 3.
TEST(RecordMapCompactTest, DropsDeletedAndEmptyEntriesAsEachKindNumbersItsRecords) {
  const struct {
    const char* what;
    std::uint32_t kind;
    std::vector<RecordMapEntry> handheld, mirror;
    std::vector<RecordMapEntry> handheldAfter, mirrorAfter;
  } cases[] = {
      // Record 2 of 3 deleted in a RAM database: its indexes close up after the purge.
      {"RAM database",
       20,
       {{0, 1, 11}, {1, 2, 12}, {0, 3, 13}},
       {{0, 1, 11}, {1, 2, 12}, {0, 3, 13}},
       {{0, 1, 11}, {0, 3, 13}},
       {{0, 1, 11}, {}, {0, 3, 13}}},
      {"RAM database, empty entry between",
       20,
       {{0, 1, 11}, {}, {0, 3, 13}, {1, 4, 14}},
       {},
       {{0, 1, 11}, {0, 3, 13}},
       {}},
      // A card file's record numbers stay where they are.
      {"card file", 10, {{0, 1, 11}, {1, 2, 12}, {0, 3, 13}, {1, 4, 14}}, {{0, 1, 11}, {0, 2, 12}, {1, 3, 13}},
       {{0, 1, 11}, {}, {0, 3, 13}}, {{0, 1, 11}, {0, 2, 12}}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<RecordMap> map = NewRecordMap(c.kind);
    std::copy(c.handheld.begin(), c.handheld.end(), map->handheld.begin());
    map->handheldCount = static_cast<std::uint32_t>(c.handheld.size());
    std::copy(c.mirror.begin(), c.mirror.end(), map->mirror.begin());
    map->mirrorCount = static_cast<std::uint32_t>(c.mirror.size());
    CompactRecordMap(map.get());

    EXPECT_EQ(map->handheldCount, c.handheldAfter.size()) << c.what;
    EXPECT_TRUE(std::equal(c.handheldAfter.begin(), c.handheldAfter.end(), map->handheld.begin())) << c.what;
    // An entry that moved down must not stay in its old slot as well, so everything after the kept
    // entries has to be blank.
    EXPECT_TRUE(std::all_of(map->handheld.begin() + static_cast<long>(c.handheldAfter.size()), map->handheld.end(),
                            [](const RecordMapEntry& e) { return e == RecordMapEntry{}; }))
        << c.what;
    // A case without mirror entries says nothing about the mirror, so its check is skipped.
    if (!c.mirror.empty()) {
      EXPECT_EQ(map->mirrorCount, c.mirrorAfter.size()) << c.what;
      EXPECT_TRUE(std::equal(c.mirrorAfter.begin(), c.mirrorAfter.end(), map->mirror.begin())) << c.what;
    }
  }
}

// The map a synchronise run writes: the mirror's records by number (a removed record leaves a
// gap) and the handheld as the write-back leaves it, one record per mirror record, numbered 1, 2,
// 3 ... without gaps.
TEST_F(RecordMapTest, MapAfterASyncNumbersTheHandheldWithoutGaps) {
  CNoxEnvironment env("Trimvantage", NoxFourCC("V318"), true);
  CNoxDatabase mirror;
  ASSERT_EQ(mirror.SetParams(NoxFourCC("V318"), "C:\\FoodDB.pde", "DATA", &env), NOX_OK);
  // Set before Create so that the file is made in big-endian order; the row ids are read back with
  // GetU16BE below.
  mirror.SetByteOrder(1);
  ASSERT_EQ(mirror.Create(), NOX_OK);
  ASSERT_EQ(mirror.Open(), NOX_OK);
  ASSERT_EQ(NoxExecCreateTableSQL(mirror.GetHandle(), "create table T (ID uint16 not null, primary key(ID))"), NOX_OK);
  CNoxTable table(mirror.GetHandle());
  for (int id = 1; id <= 4; ++id) {
    ASSERT_EQ(table.ExecuteInsert(("insert into T values (" + std::to_string(id) + ")").c_str()), NOX_OK);
  }
  // The deleted row is what gives the mirror its gap once HotSyncClearRec has purged it.
  ASSERT_EQ(table.DeleteWhere("T", "ID = 2"), NOX_OK);
  ASSERT_EQ(mirror.HotSyncClearRec(false), NOX_OK);
  ASSERT_EQ(mirror.Close(), NOX_OK);

  std::unique_ptr<RecordMap> map = BuildRecordMap(mirror);
  ASSERT_TRUE(map);
  // BuildRecordMap is given a closed database and leaves it closed, so the test opens it again to
  // compare.
  EXPECT_FALSE(mirror.IsOpen());
  // The handheld table stays empty until RebuildHandheldTable fills it from the mirror's.
  EXPECT_TRUE(map->handheld.empty());
  ASSERT_EQ(mirror.Open(), NOX_OK);
  std::vector<RecordMapEntry> expected;
  for (std::uint32_t n = 1; n <= map->mirrorCount; ++n) {
    std::uint8_t rowId[2];
    // A record number that cannot be read is a removed record, and its entry must be blank. For
    // the others the first two bytes of the record are its row id.
    if (mirror.ReadRecord(static_cast<std::uint16_t>(n), rowId, 2) != NOX_OK) {
      EXPECT_EQ(map->mirror[n - 1], RecordMapEntry{}) << n;
      continue;
    }
    EXPECT_EQ(map->mirror[n - 1], (RecordMapEntry{0, n, base::bytes::GetU16BE(rowId)})) << n;
    // The next handheld number is the count of live records so far plus one: live mirror records
    // 1, 2 and 4 would become handheld records 1, 2 and 3.
    expected.push_back({0, static_cast<std::uint32_t>(expected.size() + 1), base::bytes::GetU16BE(rowId)});
  }
  ASSERT_EQ(mirror.Close(), NOX_OK);
  // Without a gap the two numberings would be the same and the test would prove nothing.
  ASSERT_LT(expected.size(), map->mirrorCount) << "the purge leaves a gap in the mirror";
  EXPECT_EQ(map->mirror[0].rowId, 1u) << "the header record";

  map->kind = NOX_KIND_HANDHELD;
  RebuildHandheldTable(map.get());
  ASSERT_TRUE(WriteRecordMap(kMapPath, map.get()));
  std::unique_ptr<RecordMap> read = ReadRecordMap(kMapPath);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->kind, 20u);
  // Asserted before the comparison, which looks at expected.size() entries and would not notice
  // extra ones.
  ASSERT_EQ(read->handheldCount, expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), read->handheld.begin()));
}

}  // namespace
