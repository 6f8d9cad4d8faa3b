// The transfer between a handheld RAM database and its desktop mirror: the first download in
// full, later ones by changed records, the full download a disagreeing map forces, the older
// handheld copy that is not downloaded, failed handheld calls that lose nothing, the write-back,
// and whole-file copies in either byte order.
#include "conduit/Transfer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "desktop/data/ProgramFiles.h"
#include "engine/NoxClasses.h"
#include "engine/Nox.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTypes.h"
#include "platform/palm/SyncMgr.h"
#include "platform/palm/Vfs.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinMessageBox.h"
#include "platform/win/WinShell.h"
#include "tests/support/ScopedPrefix.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kCreator = NoxFourCC("V318");
constexpr std::uint32_t kHandheldStamp = 100;
const char* const kRunFolder = "C:\\Run";
const std::string kName = "FoodDB";

class Report : public RunReport {
 protected:
  void Show(const std::string&, int) override {}
};

// The records of an open engine database by storage record number, in order.
std::vector<Bytes> RecordsOf(CNoxDatabase& database) {
  std::vector<Bytes> records;
  for (std::uint32_t n = 1; n <= 64; ++n) {
    std::uint16_t size = 0;
    if (database.GetRecordSize(static_cast<std::uint16_t>(n), &size) != NOX_OK) continue;
    Bytes bytes(size);
    EXPECT_EQ(database.ReadRecord(static_cast<std::uint16_t>(n), bytes.data(), size), NOX_OK);
    records.push_back(bytes);
  }
  return records;
}

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryA(kRunFolder, nullptr));
    ASSERT_TRUE(palm::sync::BeginSession("Ann"));
    ASSERT_EQ(SyncRegisterConduit(&conduit_), SYNCERR_NONE);
    MakeHandheldDatabase();
  }
  void TearDown() override {
    palm::sync::DisarmFaults();
    (void)mirror_.Close();
    palm::sync::EndSession();
  }

  // An engine database in handheld order, as the handheld application leaves it after a sync,
  // put on the handheld record by record with one deleted record among them.
  // A database with table T and four rows, synchronised (no change marks), stamped and open.
  static void FillDatabase(CNoxDatabase& database) {
    database.SetByteOrder(1);
    ASSERT_EQ(database.Create(), NOX_OK) << database.GetErrorText();
    ASSERT_EQ(database.Open(), NOX_OK);
    ASSERT_EQ(NoxExecCreateTableSQL(database.GetHandle(), "create table T (ID uint16 not null, Name char(8), primary key(ID))"),
              NOX_OK);
    CNoxTable table(database.GetHandle());
    for (const char* row : {"(1, 'one')", "(2, 'two')", "(3, 'three')", "(4, 'four')"}) {
      ASSERT_EQ(table.ExecuteInsert((std::string("insert into T values ") + row).c_str()), NOX_OK);
    }
    ASSERT_EQ(database.SetStamp(kHandheldStamp), NOX_OK);
    ASSERT_EQ(database.HotSyncClearRec(false), NOX_OK);
    ASSERT_EQ(database.Close(), NOX_OK);
    ASSERT_EQ(database.Open(), NOX_OK);
  }

  void MakeHandheldDatabase() {
    CNoxDatabase source;
    ASSERT_EQ(source.SetParams(kCreator, "C:\\Source.wde", "DATA", &env_), NOX_OK);
    FillDatabase(source);
    engineRecords_ = RecordsOf(source);
    ASSERT_EQ(source.Drop(), NOX_OK);

    const BYTE handle = CreateHandheld(kName);
    for (std::size_t i = 0; i < engineRecords_.size(); ++i) {
      if (i == 2) {
        const DWORD id = Write(handle, 0, Bytes{0x00, 0x63, 1, 2, 3}, 0);
        Write(handle, id, {}, SYNC_REC_DELETED);
      }
      Write(handle, 0, engineRecords_[i], 0);
    }
    ASSERT_EQ(SyncCloseDB(handle), SYNCERR_NONE);
  }

  BYTE CreateHandheld(const std::string& name) {
    SyncCreateDbRecord record;
    record.creator = kCreator;
    record.type = NoxFourCC("DATA");
    name.copy(record.name, sizeof record.name - 1);
    EXPECT_EQ(SyncCreateDB(&record), SYNCERR_NONE);
    return record.fileHandle;
  }
  BYTE OpenHandheld() {
    BYTE handle = 0;
    EXPECT_EQ(SyncOpenDB(kName.c_str(), 0, &handle, SYNC_MODE_READ | SYNC_MODE_WRITE | SYNC_MODE_SECRET), SYNCERR_NONE);
    return handle;
  }
  DWORD Write(BYTE handle, DWORD id, Bytes bytes, BYTE attributes) {
    SyncRecordInfo info;
    info.fileHandle = handle;
    info.recordId = id;
    info.attributes = attributes;
    info.recordSize = static_cast<DWORD>(bytes.size());
    info.bufferSize = info.recordSize;
    info.buffer = bytes.data();
    EXPECT_EQ(SyncWriteRec(&info), SYNCERR_NONE);
    return info.recordId;
  }
  // The handheld's records that are not deleted, with their ids.
  std::vector<std::pair<DWORD, Bytes>> HandheldRecords(BYTE handle) {
    WORD count = 0;
    EXPECT_EQ(SyncGetDBRecordCount(handle, &count), SYNCERR_NONE);
    std::vector<std::pair<DWORD, Bytes>> records;
    Bytes buffer(65536);
    for (WORD i = 0; i < count; ++i) {
      SyncRecordInfo info;
      info.fileHandle = handle;
      info.recordIndex = i;
      info.bufferSize = 65535;
      info.buffer = buffer.data();
      if (SyncReadRecordByIndex(&info) != SYNCERR_NONE) continue;
      records.emplace_back(info.recordId, Bytes(buffer.begin(), buffer.begin() + info.recordSize));
    }
    return records;
  }
  std::vector<Bytes> HandheldBytes() {
    const BYTE handle = OpenHandheld();
    std::vector<Bytes> bytes;
    for (auto& [id, record] : HandheldRecords(handle)) bytes.push_back(record);
    EXPECT_EQ(SyncCloseDB(handle), SYNCERR_NONE);
    return bytes;
  }
  std::vector<Bytes> MirrorBytes() {
    EXPECT_EQ(mirror_.Open(), NOX_OK) << mirror_.GetErrorText();
    std::vector<Bytes> records = RecordsOf(mirror_);
    EXPECT_EQ(mirror_.Close(), NOX_OK);
    return records;
  }
  std::string MapPath() const { return RunFilePath(kRunFolder, kName, kRecordMapExtension); }
  Bytes FileBytes(const std::string& relative) const {
    std::ifstream in(prefix_.file(relative), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  // The handheld's database as a file on Ann's card, closed, and the entry that names it.
  void MakeCardDatabase(CNoxDatabase& onCard) {
    ASSERT_NE(palm::vfs::MountCard("Ann"), 0);
    ASSERT_EQ(env_.CreateCardFolders(), 1);
    ASSERT_EQ(onCard.SetParams(kCreator, kName.c_str(), "DATA", &env_), NOX_OK);
    onCard.SetStorageKind(NOX_KIND_CARD);
    FillDatabase(onCard);
    ASSERT_EQ(onCard.Close(), NOX_OK);
    entry_.kind = NOX_KIND_CARD;
  }
  std::unique_ptr<RecordMap> Download(BYTE* handle) {
    return DownloadHandheldDatabase(kRunFolder, entry_, handle, kCreator, mirror_, card_, &env_, report_);
  }
  // A download as the run follows it up: the handheld purged and reset, the map compacted and
  // written under the mirror's stamp.
  void Sync() {
    BYTE handle = 0;
    std::unique_ptr<RecordMap> map = Download(&handle);
    ASSERT_TRUE(map);
    ASSERT_NE(handle, 0);
    ASSERT_EQ(SyncPurgeDeletedRecs(handle), SYNCERR_NONE);
    ASSERT_EQ(SyncResetSyncFlags(handle), SYNCERR_NONE);
    ASSERT_EQ(SyncCloseDB(handle), SYNCERR_NONE);
    CompactRecordMap(map.get());
    ASSERT_EQ(mirror_.GetStamp(&map->stamp), NOX_OK);
    ASSERT_TRUE(WriteRecordMap(MapPath(), map.get()));
  }

  tv::test::ScopedPrefix prefix_;
  // The engine stamps its headers with the time of a change: one fixed second keeps them equal.
  tv::test::ScopedClock clock_{2026, 12, 14, 9, 30, 15};
  CONDHANDLE conduit_ = 0;
  CNoxEnvironment env_{"Trimvantage", kCreator, true};
  CNoxDatabase mirror_;
  CNoxDatabase card_;
  SyncDbEntry entry_{NOX_KIND_HANDHELD, false, kName};
  Report report_;
  std::vector<Bytes> engineRecords_;
};

TEST_F(TransferTest, FirstDownloadMirrorsTheLiveRecordsHeaderFirst) {
  BYTE handle = 0;
  std::unique_ptr<RecordMap> map = Download(&handle);
  ASSERT_TRUE(map) << (report_.Failed() ? report_.Failures()[0] : "");
  EXPECT_FALSE(report_.Failed());
  EXPECT_NE(handle, 0);
  EXPECT_EQ(SyncCloseDB(handle), SYNCERR_NONE);

  EXPECT_EQ(MirrorBytes(), engineRecords_);
  // A mirror downloaded whole is no state an ended run left.
  EXPECT_FALSE(entry_.mirrorKept);
  std::uint32_t stamp = 0;
  EXPECT_EQ(mirror_.GetStamp(&stamp), NOX_OK);
  EXPECT_EQ(stamp, kHandheldStamp);
  ASSERT_EQ(mirror_.Open(), NOX_OK);
  CNoxRecordset rows(mirror_);
  ASSERT_EQ(rows.Open("T"), NOX_OK);
  EXPECT_EQ(rows.GetRecordCount(), 4);
  rows.Close();
  ASSERT_EQ(mirror_.Close(), NOX_OK);

  // Handheld index 2 was the deleted record: its entry stays empty.
  const std::size_t live = engineRecords_.size();
  EXPECT_EQ(map->kind, 20u);
  EXPECT_EQ(map->handheldCount, live + 1);
  EXPECT_EQ(map->mirrorCount, live);
  EXPECT_EQ(map->handheld[2], RecordMapEntry{});
  EXPECT_EQ(map->handheld[0], (RecordMapEntry{0, 1, 1}));
  EXPECT_EQ(map->handheld[3], (RecordMapEntry{0, 4, map->mirror[2].rowId}));
  EXPECT_EQ(map->mirror[0], (RecordMapEntry{0, 1, 1}));
}

TEST_F(TransferTest, LaterDownloadsCarryOnlyTheChangedRecords) {
  Sync();
  const BYTE handle = OpenHandheld();
  std::vector<std::pair<DWORD, Bytes>> records = HandheldRecords(handle);
  ASSERT_EQ(records.size(), engineRecords_.size());
  Bytes changed = records.back().second;
  changed.push_back(0x5A);
  Write(handle, records.back().first, changed, SYNC_REC_DIRTY);
  const DWORD deleted = records[records.size() - 2].first;
  Write(handle, deleted, {}, SYNC_REC_DELETED);
  const Bytes added{0x01, 0x2C, 7, 7};  // row id 300, new on the handheld
  Write(handle, 0, added, SYNC_REC_DIRTY);
  ASSERT_EQ(SyncCloseDB(handle), SYNCERR_NONE);

  // Only the header record is read by index: a full download would read every record.
  palm::sync::ArmFault("SyncReadRecordByIndex", 2);
  BYTE opened = 0;
  std::unique_ptr<RecordMap> map = Download(&opened);
  ASSERT_TRUE(map) << (report_.Failed() ? report_.Failures()[0] : "");
  EXPECT_FALSE(report_.Failed());
  EXPECT_TRUE(entry_.mirrorKept);
  ASSERT_EQ(SyncCloseDB(opened), SYNCERR_NONE);

  // The new record takes the number the deleted one freed.
  std::vector<Bytes> expected = engineRecords_;
  expected.back() = changed;
  expected[expected.size() - 2] = added;
  EXPECT_EQ(MirrorBytes(), expected);

  const std::size_t count = engineRecords_.size();
  EXPECT_EQ(map->handheld[count - 2].deleted, 1u);
  EXPECT_EQ(map->handheld[count], (RecordMapEntry{0, static_cast<std::uint32_t>(count + 1), 300}));
  CompactRecordMap(map.get());
  EXPECT_EQ(map->handheldCount, count);
}

TEST_F(TransferTest, AMapThatDisagreesWithTheMirrorMeansAFullDownload) {
  for (const bool shortFile : {false, true}) {
    Sync();
    std::unique_ptr<RecordMap> map = ReadRecordMap(MapPath());
    ASSERT_TRUE(map);
    map->stamp += 1;
    ASSERT_TRUE(WriteRecordMap(MapPath(), map.get()));
    if (shortFile) {
      std::ofstream(prefix_.file("drive_c/Run/FoodDB.dat"), std::ios::binary | std::ios::trunc) << "short";
    }
    // A change made to the mirror alone is gone after a full download.
    ASSERT_EQ(mirror_.Open(), NOX_OK);
    const std::uint8_t junk[2] = {0xEE, 0xEE};
    ASSERT_EQ(mirror_.WriteRecord(static_cast<std::uint16_t>(engineRecords_.size()), junk, 2), NOX_OK);
    ASSERT_EQ(mirror_.Close(), NOX_OK);

    BYTE handle = 0;
    map = Download(&handle);
    ASSERT_TRUE(map);
    ASSERT_EQ(SyncCloseDB(handle), SYNCERR_NONE);
    EXPECT_EQ(MirrorBytes(), HandheldBytes()) << shortFile;
    EXPECT_EQ(map->handheldCount, engineRecords_.size()) << shortFile;
    EXPECT_FALSE(entry_.mirrorKept) << shortFile;
  }
  EXPECT_FALSE(report_.Failed());
}

TEST_F(TransferTest, AnOlderHandheldCopyIsNotDownloaded) {
  Sync();
  ASSERT_EQ(mirror_.SetStamp(kHandheldStamp + 1), NOX_OK);
  std::unique_ptr<RecordMap> map = ReadRecordMap(MapPath());
  map->stamp = kHandheldStamp + 1;
  ASSERT_TRUE(WriteRecordMap(MapPath(), map.get()));
  const Bytes mirrorFile = FileBytes("drive_c/Run/FoodDB.pde");
  const Bytes mapFile = FileBytes("drive_c/Run/FoodDB.dat");

  BYTE handle = 0;
  EXPECT_FALSE(Download(&handle));
  EXPECT_FALSE(report_.Failed());
  EXPECT_TRUE(entry_.changed);
  EXPECT_TRUE(entry_.mirrorKept);
  // Nothing was changed on the handheld since: nothing is lost, and nothing is said.
  EXPECT_TRUE(report_.Notes().empty());
  ASSERT_NE(handle, 0);
  EXPECT_EQ(SyncCloseDB(handle), SYNCERR_NONE);
  EXPECT_EQ(FileBytes("drive_c/Run/FoodDB.pde"), mirrorFile);
  EXPECT_EQ(FileBytes("drive_c/Run/FoodDB.dat"), mapFile);

  // Rows changed on the older handheld are replaced by the mirror: the run's report says so.
  handle = OpenHandheld();
  Write(handle, 0, Bytes{0x00, 0x07, 'n', 'e', 'w'}, SYNC_REC_DIRTY);
  Write(handle, HandheldRecords(handle)[1].first, HandheldRecords(handle)[1].second, SYNC_REC_DIRTY);
  ASSERT_EQ(SyncCloseDB(handle), SYNCERR_NONE);
  EXPECT_FALSE(Download(&handle));
  EXPECT_FALSE(report_.Failed());
  ASSERT_EQ(report_.Notes().size(), 1u);
  EXPECT_NE(report_.Notes()[0].find("'FoodDB' is older than its copy from this handheld's last HotSync"),
            std::string::npos)
      << report_.Notes()[0];
  EXPECT_NE(report_.Notes()[0].find("what was changed in it on the handheld since is lost"), std::string::npos)
      << report_.Notes()[0];
  ASSERT_NE(handle, 0);
  EXPECT_EQ(SyncCloseDB(handle), SYNCERR_NONE);
  EXPECT_EQ(FileBytes("drive_c/Run/FoodDB.pde"), mirrorFile);
}

// A failed handheld read stops the download: nothing half-done is handed on, the handheld keeps
// its change marks, and the next run brings everything.
TEST_F(TransferTest, AFailedHandheldReadLosesNothing) {
  const struct {
    const char* call;
    unsigned nth;
    bool afterSync;
  } cases[] = {
      {"SyncOpenDB", 1, false},
      {"SyncReadRecordByIndex", 1, false},
      {"SyncReadRecordByIndex", 3, false},
      {"SyncGetDBRecordCount", 1, false},
      {"SyncReadNextModifiedRec", 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.nth));
    Report report;
    if (c.afterSync) {
      Sync();
      // Two records new on the handheld: the first reaches the mirror before the failure.
      const BYTE handle = OpenHandheld();
      Write(handle, 0, Bytes{0x01, 0x2C, 1}, SYNC_REC_DIRTY);
      Write(handle, 0, Bytes{0x01, 0x2D, 2}, SYNC_REC_DIRTY);
      ASSERT_EQ(SyncCloseDB(handle), SYNCERR_NONE);
    }
    palm::sync::ArmFault(c.call, c.nth);
    BYTE handle = 0xFF;
    EXPECT_FALSE(DownloadHandheldDatabase(kRunFolder, entry_, &handle, kCreator, mirror_, card_, &env_, report));
    palm::sync::DisarmFaults();
    EXPECT_EQ(handle, 0);
    ASSERT_TRUE(report.Failed());
    EXPECT_NE(report.Failures()[0].find(c.call), std::string::npos) << report.Failures()[0];
    EXPECT_FALSE(entry_.changed);
    EXPECT_FALSE(FileExists(RunFilePath(kRunFolder, kName, kRecordMapExtension)));

    BYTE opened = 0;
    ASSERT_TRUE(DownloadHandheldDatabase(kRunFolder, entry_, &opened, kCreator, mirror_, card_, &env_, report));
    ASSERT_EQ(SyncCloseDB(opened), SYNCERR_NONE);
    EXPECT_EQ(MirrorBytes(), HandheldBytes());
    ASSERT_TRUE(mirror_.Drop() == NOX_OK);
  }
}

// The records changed or deleted on the handheld since its last HotSync, one after the other, for
// a RAM database and for a card file.
TEST_F(TransferTest, NextModifiedRecordWalksTheChangedRecordsInOrder) {
  Sync();
  BYTE handle = OpenHandheld();
  std::vector<std::pair<DWORD, Bytes>> records = HandheldRecords(handle);
  ASSERT_EQ(records.size(), engineRecords_.size());
  Write(handle, records[1].first, records[1].second, SYNC_REC_DIRTY);
  Write(handle, records[3].first, {}, SYNC_REC_DELETED);
  Bytes buffer(65536);
  std::vector<std::string> walked;
  WORD last = 0;
  WORD processed = 0;
  BYTE attributes = 0;
  WORD size = 0;
  while (const WORD index = NextModifiedRecord(handle, card_, last, &processed, &attributes, &size, buffer.data())) {
    walked.push_back(std::to_string(index) + (attributes & SYNC_REC_DELETED ? " deleted" : " dirty, size ") +
                     (attributes & SYNC_REC_DELETED ? "" : std::to_string(size)));
    if (!(attributes & SYNC_REC_DELETED)) {
      EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + size), records[1].second);
    }
    last = index;
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"2 dirty, size " + std::to_string(records[1].second.size()), "4 deleted"}));
  ASSERT_EQ(SyncCloseDB(handle), SYNCERR_NONE);

  ASSERT_NE(palm::vfs::MountCard("Ann"), 0);
  ASSERT_EQ(env_.CreateCardFolders(), 1);
  ASSERT_EQ(card_.SetParams(kCreator, kName.c_str(), "DATA", &env_), NOX_OK);
  card_.SetStorageKind(NOX_KIND_CARD);
  FillDatabase(card_);
  ASSERT_EQ(CNoxTable(card_.GetHandle()).ExecuteUpdate("update T set Name = 'TWO' where ID = 2"), NOX_OK);
  ASSERT_EQ(card_.Close(), NOX_OK);
  ASSERT_EQ(card_.Open(), NOX_OK);
  const std::vector<Bytes> stored = RecordsOf(card_);
  walked.clear();
  last = 0;
  processed = 0;
  while (const WORD index = NextModifiedRecord(0, card_, last, &processed, &attributes, &size, buffer.data())) {
    ASSERT_LE(index, stored.size());
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + size), stored[index - 1u]) << index;
    walked.push_back(std::to_string(index));
    last = index;
  }
  // The changed row's record, and the change log that records it.
  EXPECT_FALSE(walked.empty());
  EXPECT_LE(processed, stored.size());
  ASSERT_EQ(card_.Close(), NOX_OK);
  palm::vfs::UnmountAll();
}

TEST_F(TransferTest, WriteBackPutsTheMirrorOnTheHandheldInOrder) {
  Sync();
  const BYTE handle = CreateHandheld("Copy");
  ASSERT_EQ(mirror_.Open(), NOX_OK);  // the write closes it first
  ASSERT_TRUE(WriteHandheldDatabase(handle, nullptr, mirror_, report_));
  EXPECT_FALSE(mirror_.IsOpen());
  std::vector<Bytes> written;
  for (auto& [id, bytes] : HandheldRecords(handle)) written.push_back(bytes);
  EXPECT_EQ(written, MirrorBytes());
  EXPECT_EQ(written, engineRecords_);
  ASSERT_EQ(SyncCloseDB(handle), SYNCERR_NONE);

  // Without a handle and without a card object there is nowhere to write.
  EXPECT_FALSE(WriteHandheldDatabase(0, nullptr, mirror_, report_));
  ASSERT_TRUE(report_.Failed());
  EXPECT_EQ(MirrorBytes(), engineRecords_);
}

TEST_F(TransferTest, AFailedRecordWriteIsReported) {
  Sync();
  const BYTE handle = CreateHandheld("Copy");
  palm::sync::ArmFault("SyncWriteRec", 3);
  EXPECT_FALSE(WriteHandheldDatabase(handle, nullptr, mirror_, report_));
  ASSERT_TRUE(report_.Failed());
  EXPECT_NE(report_.Failures()[0].find("SyncWriteRec"), std::string::npos);
  EXPECT_FALSE(mirror_.IsOpen());
  EXPECT_EQ(HandheldRecords(handle).size(), 2u);
  ASSERT_EQ(SyncCloseDB(handle), SYNCERR_NONE);
}

TEST_F(TransferTest, ACardFileTravelsAsTheRamDatabaseDoes) {
  CNoxDatabase onCard;
  MakeCardDatabase(onCard);
  auto cardRecords = [&] {
    EXPECT_EQ(onCard.Open(), NOX_OK) << onCard.GetErrorText();
    std::vector<Bytes> records = RecordsOf(onCard);
    EXPECT_EQ(onCard.Close(), NOX_OK);
    return records;
  };

  BYTE handle = 0xFF;
  std::unique_ptr<RecordMap> map = Download(&handle);
  ASSERT_TRUE(map) << (report_.Failed() ? report_.Failures()[0] : "");
  EXPECT_EQ(handle, 0);
  EXPECT_TRUE(card_.IsOpen());
  ASSERT_EQ(card_.HotSyncClearRec(false), NOX_OK);
  ASSERT_EQ(card_.Close(), NOX_OK);
  EXPECT_EQ(MirrorBytes(), cardRecords());
  EXPECT_EQ(map->kind, 10u);
  ASSERT_EQ(mirror_.GetStamp(&map->stamp), NOX_OK);
  ASSERT_TRUE(WriteRecordMap(MapPath(), map.get()));

  // A row changed on the card comes over by itself.
  ASSERT_EQ(onCard.Open(), NOX_OK);
  ASSERT_EQ(CNoxTable(onCard.GetHandle()).ExecuteUpdate("update T set Name = 'TWO' where ID = 2"), NOX_OK);
  ASSERT_EQ(onCard.Close(), NOX_OK);
  map = Download(&handle);
  ASSERT_TRUE(map) << (report_.Failed() ? report_.Failures()[0] : "");
  ASSERT_EQ(card_.Close(), NOX_OK);
  const std::vector<Bytes> withChange = cardRecords();
  EXPECT_EQ(MirrorBytes(), withChange);

  // The write-back rebuilds the card file from the mirror, without change marks.
  ASSERT_EQ(mirror_.Open(), NOX_OK);
  ASSERT_EQ(CNoxTable(mirror_.GetHandle()).ExecuteUpdate("update T set Name = 'FOUR' where ID = 4"), NOX_OK);
  ASSERT_EQ(mirror_.Close(), NOX_OK);
  ASSERT_TRUE(WriteHandheldDatabase(0, &card_, mirror_, report_));
  EXPECT_FALSE(card_.IsOpen());
  ASSERT_EQ(mirror_.HotSyncClearRec(false), NOX_OK);
  const std::vector<Bytes> written = cardRecords();
  EXPECT_EQ(written, MirrorBytes());
  EXPECT_NE(written, withChange);
  EXPECT_FALSE(report_.Failed());
  palm::vfs::UnmountAll();
}

// A card database that cannot be written or read fails the transfer, and the failure says the
// card file, the handheld's side and the system's words with what to do, as for a RAM database.
TEST_F(TransferTest, ACardFileThatFailsIsSaidInTheSystemsWords) {
  CNoxDatabase onCard;
  MakeCardDatabase(onCard);
  const std::string cardPath = onCard.GetHandle()->path;
  BYTE handle = 0xFF;
  ASSERT_TRUE(Download(&handle)) << (report_.Failed() ? report_.Failures()[0] : "");
  ASSERT_EQ(card_.Close(), NOX_OK);

  // The card fills while the mirror is written back.
  win::ArmFileFault(true, 1, win::FileFault::kFull);
  EXPECT_FALSE(WriteHandheldDatabase(0, &card_, mirror_, report_));
  const bool full = win::FileFaultGiven();
  win::DisarmFileFault();
  EXPECT_TRUE(full);
  ASSERT_TRUE(report_.Failed());
  EXPECT_NE(report_.Failures().back().find(cardPath + " on the handheld: There is no space left on the disk. Make "
                                                      "room on the handheld and synchronize again."),
            std::string::npos)
      << report_.Failures().back();

  // A card file that holds no database.
  std::ofstream(palm::vfs::CardFolder("Ann") + cardPath, std::ios::binary | std::ios::trunc) << "no database";
  Report damaged;
  EXPECT_FALSE(DownloadHandheldDatabase(kRunFolder, entry_, &handle, kCreator, mirror_, card_, &env_, damaged));
  ASSERT_TRUE(damaged.Failed());
  EXPECT_NE(damaged.Failures().back().find(
                kName + " on the handheld: The file is damaged and cannot be read. Put back a copy of it from a "
                        "backup, or delete it on the handheld: the next synchronization then makes it again from "
                        "the desktop's."),
            std::string::npos)
      << damaged.Failures().back();
  EXPECT_EQ(damaged.Failures().back().find("Palm Device"), std::string::npos);
  palm::vfs::UnmountAll();
}

TEST_F(TransferTest, CopiesAWholeDatabaseIntoEitherByteOrder) {
  std::vector<std::string> boxes;
  win::SetMessageBoxHook([&](HWND, const std::string& text, const std::string& caption, UINT) {
    boxes.push_back(caption + ": " + text);
    return IDOK;
  });
  Sync();
  CNoxDatabase desktop;
  ASSERT_EQ(desktop.SetParams(kCreator, RunFilePath(kRunFolder, kName, ".wde").c_str(), "MNGR", &env_), NOX_OK);
  CNoxDatabase back;
  ASSERT_EQ(back.SetParams(kCreator, RunFilePath(kRunFolder, "Back", ".pde").c_str(), "DATA", &env_), NOX_OK);

  ASSERT_TRUE(CopyDatabaseFile(mirror_, desktop, false, report_));
  ASSERT_TRUE(CopyDatabaseFile(desktop, back, true, report_));
  for (CNoxDatabase* database : {&desktop, &back}) {
    ASSERT_EQ(database->Open(), NOX_OK) << database->GetErrorText();
    std::uint8_t rowId[2] = {};
    ASSERT_EQ(database->ReadRecord(1, rowId, 2), NOX_OK);
    EXPECT_EQ(rowId[database == &back ? 1 : 0], 1) << "the header's row id in the file's byte order";
    CNoxRecordset rows(*database);
    ASSERT_EQ(rows.Open("T", "ID = 3"), NOX_OK);
    ASSERT_EQ(rows.GetRecordCount(), 1);
    EXPECT_STREQ(rows.GetText(1), "three");
    rows.Close();
    ASSERT_EQ(database->Close(), NOX_OK);
  }
  EXPECT_FALSE(report_.Failed());
  EXPECT_TRUE(boxes.empty());

  // A copy that fails leaves the target as it was.
  const Bytes before = FileBytes("drive_c/Run/FoodDB.wde");
  CNoxDatabase empty;
  ASSERT_EQ(empty.SetParams(kCreator, RunFilePath(kRunFolder, "Empty", ".wde").c_str(), "MNGR", &env_), NOX_OK);
  ASSERT_EQ(empty.Create(), NOX_OK);
  EXPECT_FALSE(CopyDatabaseFile(empty, desktop, false, report_));
  EXPECT_TRUE(report_.Failed());
  EXPECT_EQ(boxes, std::vector<std::string>{"Errors: Copy database Error!"});
  EXPECT_EQ(FileBytes("drive_c/Run/FoodDB.wde"), before);
  EXPECT_FALSE(FileExists(RunFilePath(kRunFolder, kName, ".wde.tmp")));
  (void)empty.Close();
  win::SetMessageBoxHook({});
}

}  // namespace
