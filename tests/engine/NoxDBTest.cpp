/*
 * Runs the database engine against real files in a temporary folder and against memory databases,
 * checking return codes, error texts and the bytes left behind. The usual path is to bind a
 * handle, create the database, open it, change it, close it and then reopen it or compare its
 * file. Tests on the shared fixture run once for each byte order, while name checks, error
 * formatting and environment setup are tested without it. Some tests go below the engine to the
 * storage context to plant damage, and others fork processes to compete for one file. The order of
 * calls matters: create leaves the database closed, and the stamp and info calls refuse a closed
 * handle.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ByteOrder.h"
#include "engine/Nox.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxValue.h"
#include "engine/sql/NoxFunctions.h"
#include "platform/win/MappingFault.h"
#include "platform/win/WinFile.h"
#include "tests/support/ScopedPrefix.h"
#include "tests/engine/storage/NoxTestHandle.h"
#include "tests/support/TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using base::bytes::GetU16LE;
using base::bytes::GetU32LE;


using tv::test::BindNoxHandle;
using tv::test::kCreator;
using tv::test::ReadFileBytes;

// The bool parameter picks the byte order: false for desktop, true for handheld. Members are
// destroyed in reverse order, so the environment goes first, while the clock, folder and prefix
// objects still exist.
class NoxDBTest : public ::testing::TestWithParam<bool> {
 protected:
  bool handheld() const { return GetParam(); }
  // Prepares a handle but opens nothing. The tests also call it again on a handle they have
  // already used, to point it at another path or kind.
  void Bind(NOX_DB* db, const std::string& path, NOX_KIND kind = NOX_KIND_DESKTOP) {
    BindNoxHandle(db, &env_, path, kind, handheld());
  }
  // Reads fields inside a record, whose byte order follows the test parameter. The container
  // header around the records is little-endian in both runs and is read with GetU16LE and GetU32LE
  // instead.
  std::uint16_t U16(const std::uint8_t* p) const { return nox::bytes::GetU16(p, handheld()); }
  std::uint32_t U32(const std::uint8_t* p) const { return nox::bytes::GetU32(p, handheld()); }
  CZpoContext* zpo() { return env_.GetContext(); }

  tv::test::ScopedPrefix prefix_;
  tv::test::TempDir dir_;
  // Holds the time at 14 December 2026, 09:30:15, so a stamp made during a test can be compared
  // with DateTimeToStamp(20261214, 93015).
  tv::test::ScopedClock clock_{2026, 12, 14, 9, 30, 15};
  CNoxEnvironment env_{"Trimvantage", kCreator, true};
};

// The generator gives both runs readable names, so a failure shows at once which byte order it
// belongs to.
INSTANTIATE_TEST_SUITE_P(ByteOrders, NoxDBTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Handheld" : "Desktop"; });

TEST_P(NoxDBTest, NewDatabaseFile) {
  NOX_DB db{};
  Bind(&db, dir_.file("Food.wde"));
  ASSERT_EQ(NoxCreateDatabase(&db, nullptr), NOX_OK) << db.errorText;
  // Creation leaves the handle closed; NoxUseDatabase must follow before the database can be used.
  EXPECT_EQ(db.openDatabase, 0);

  const Bytes file = ReadFileBytes(dir_.file("Food.wde"));
  // 38 header bytes, ten areas of 0x4000 bytes and one block of 128: 38 + 163840 + 128 = 164006.
  ASSERT_EQ(file.size(), 164006u);
  // Container header: one record of one block.
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "KWZT");
  EXPECT_EQ(GetU32LE(&file[4]), 0x00010200u);
  EXPECT_EQ(GetU32LE(&file[8]), kCreator);
  EXPECT_EQ(std::string(file.begin() + 12, file.begin() + 16), "DATA");
  EXPECT_EQ(GetU16LE(&file[16]), 0x4000);
  EXPECT_EQ(GetU16LE(&file[18]), 0x4000);
  EXPECT_EQ(GetU16LE(&file[20]), 1);
  EXPECT_EQ(GetU16LE(&file[22]), 1);
  EXPECT_EQ(GetU32LE(&file[24]), 38u);
  EXPECT_EQ(GetU32LE(&file[28]), 38u + 8 * 0x4000);
  // The data starts after the two tables: 38 + 131072 + 32768 = 163878. The one block of 128 bytes
  // from there reaches the end of the file.
  const std::uint32_t dataOffset = GetU32LE(&file[32]);
  EXPECT_EQ(dataOffset, 38u + 8 * 0x4000 + 2 * 0x4000);
  EXPECT_EQ(GetU16LE(&file[36]), 128);
  // The 100 bytes are the 2 of the row id and the 98 of the database header.
  EXPECT_EQ(GetU16LE(&file[38]), 100);  // record 1: size, first and last block
  EXPECT_EQ(GetU16LE(&file[40]), 1);
  EXPECT_EQ(GetU16LE(&file[42]), 1);

  const std::uint8_t* record = &file[dataOffset];
  EXPECT_EQ(U16(record), 1);  // row id
  // Offsets below count from here, behind the row id. Storage calls count from the start of the
  // record, so header offset 0 is record offset 2 for them.
  const std::uint8_t* header = record + 2;
  EXPECT_EQ(Bytes(header, header + 4), (Bytes{1, 6, 2, 10}));
  EXPECT_STREQ(reinterpret_cast<const char*>(header + 4), "Food.wde");
  EXPECT_EQ(Bytes(header + 52, header + 68), Bytes(16, 0));  // no password
  EXPECT_EQ(U16(header + 68), 1);
  EXPECT_EQ(U16(header + 70), 0);
  EXPECT_EQ(U16(header + 72), 0);
  EXPECT_EQ(U16(header + 74), 0);
  EXPECT_EQ(GetU32LE(header + 76), 0u);
  // The directory offset equals the header's length, 98, so a new database has no note between the
  // two.
  EXPECT_EQ(U16(header + 80), 98);
  EXPECT_EQ(U32(header + 82), DateTimeToStamp(20261214, 93015));
  EXPECT_EQ(U32(header + 86), 0u);
  EXPECT_EQ(Bytes(header + 90, header + 98), Bytes(8, 0));
}

TEST_P(NoxDBTest, OpenAndCloseWithoutChangeKeepsEveryByte) {
  NOX_DB db{};
  Bind(&db, dir_.file("Food.wde"));
  ASSERT_EQ(NoxCreateDatabase(&db, nullptr), NOX_OK);
  const Bytes before = ReadFileBytes(dir_.file("Food.wde"));
  // Moves the clock on, so a stamp renewed by the open or the close would differ from the one made
  // at creation and show in the comparison.
  tv::test::ScopedClock later{2027, 1, 2, 3, 4, 5};
  // Plants a stale message, to show that a successful open empties the error text.
  std::snprintf(db.errorText, sizeof db.errorText, "an earlier failure");
  ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK);
  EXPECT_STREQ(db.errorText, "");
  EXPECT_EQ(db.changeStamp, DateTimeToStamp(20261214, 93015));
  EXPECT_EQ(NoxRowIDToRecord(&db, 1), 1);
  ASSERT_EQ(NoxCloseDatabase(&db), NOX_OK);
  EXPECT_EQ(ReadFileBytes(dir_.file("Food.wde")), before);
}

// A header whose map size disagrees with the records found, as damage leaves it: opening and
// closing without a statement leaves it so, where the close used to write the map it found.
TEST_P(NoxDBTest, OpenAndCloseOfAFileWhoseHeaderDisagreesKeepsEveryByte) {
  NOX_DB db{};
  Bind(&db, dir_.file("Food.wde"));
  ASSERT_EQ(NoxCreateDatabase(&db, nullptr), NOX_OK);
  ASSERT_EQ(NoxUseDatabase(&db, true), NOX_OK);
  NOX_DBHEADER header;
  ASSERT_EQ(NoxReadDBHeader(&db, 1, &header), ZPO_ERR_NONE);
  // The map of a new database has one entry, for record 1, so 17 cannot agree with what the next
  // open finds.
  header.setU16(NOX_DBHEADER::kRowIDMapSize, 17);
  ASSERT_EQ(NoxWriteDBHeader(&db, 1, header), ZPO_ERR_NONE);
  ASSERT_EQ(NoxCloseDatabase(&db), NOX_OK);
  const Bytes before = ReadFileBytes(dir_.file("Food.wde"));

  ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK);
  EXPECT_EQ(NoxRowIDToRecord(&db, 1), 1);
  ASSERT_EQ(NoxCloseDatabase(&db), NOX_OK);
  EXPECT_EQ(ReadFileBytes(dir_.file("Food.wde")), before);

  // A statement's change is still written back, with the map as found.
  ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK);
  // The new stamp is set in the handle alone. It gives the close a reason to write the header, and
  // the map size goes out with it, corrected from 17 to 1.
  db.changeStamp = 777;
  ASSERT_EQ(NoxCloseDatabase(&db), NOX_OK);
  ASSERT_EQ(NoxUseDatabase(&db, true), NOX_OK);
  ASSERT_EQ(NoxReadDBHeader(&db, 1, &header), ZPO_ERR_NONE);
  EXPECT_EQ(header.u16(NOX_DBHEADER::kRowIDMapSize), 1);
  EXPECT_EQ(header.u32(NOX_DBHEADER::kChangeStamp), 777u);
  EXPECT_EQ(NoxCloseDatabase(&db), NOX_OK);
}

TEST_P(NoxDBTest, HeaderInfoStampsAndCloseWriteBack) {
  NOX_DB db{};
  ASSERT_EQ(mkdir(dir_.file("sub").c_str(), 0700), 0);
  // The path mixes both kinds of separator. The stored name must be just the part after the last
  // one, Daily.wde, as checked below.
  Bind(&db, dir_.path() + "/sub\\Daily.wde");
  ASSERT_EQ(NoxCreateDatabase(&db, nullptr), NOX_OK);
  std::uint32_t stamp = 0;
  EXPECT_EQ(NoxGetDBStamp(&db, &stamp), NOX_ERR_PARAM);  // closed
  NOX_DBINFO info;
  EXPECT_EQ(NoxGetDBInfo(&db, &info), NOX_ERR_PARAM);
  EXPECT_STREQ(db.errorText, "Function:NoxGetDBInfo,Parameter Error!");

  ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK);
  // This is the sync stamp, kept apart from db.changeStamp. Its four bytes differ, so a value
  // written in one byte order and read in the other would not compare equal.
  ASSERT_EQ(NoxSetDBStamp(&db, 0x01020304), NOX_OK);
  ASSERT_EQ(NoxGetDBStamp(&db, &stamp), NOX_OK);
  EXPECT_EQ(stamp, 0x01020304u);
  ASSERT_EQ(NoxGetDBInfo(&db, &info), NOX_OK);
  EXPECT_EQ(info.header.version(), 1);
  EXPECT_STREQ(info.header.name(), "Daily.wde");
  EXPECT_EQ(info.header.u16(NOX_DBHEADER::kDirectoryOffset), 98);
  EXPECT_EQ(info.header.u32(NOX_DBHEADER::kSyncStamp), 0x01020304u);
  EXPECT_TRUE(info.note.empty());
  NOX_DBSIZES sizes{};
  ASSERT_EQ(NoxGetDBSizes(&db, &sizes), NOX_OK);
  EXPECT_EQ(sizes.blockSize, 128);

  // A changed stamp and a record beyond the old map size are written back at close.
  std::uint16_t record = 0;
  // Record 1 is the database header, so the first record added gets number 2.
  ASSERT_EQ(zpo()->zpoNewRecord(db.openDatabase, &record, 4, 1), ZPO_ERR_NONE);
  ASSERT_EQ(record, 2);
  // The argument works both ways: it carries the record number in and the row id out. Here both
  // are 2.
  ASSERT_EQ(NoxAddRowID(&db, &record), NOX_OK);
  db.changeStamp = 777;
  ASSERT_EQ(NoxCloseDatabase(&db), NOX_OK);
  EXPECT_EQ(db.openDatabase, 0);
  EXPECT_TRUE(db.rowIDMap.empty());

  ASSERT_EQ(NoxUseDatabase(&db, true), NOX_OK);  // without map: the header alone
  ASSERT_EQ(NoxGetDBStamp(&db, &stamp), NOX_OK);
  // The close rewrote the header for the change stamp and the map, and must not have lost the sync
  // stamp set earlier.
  EXPECT_EQ(stamp, 0x01020304u);
  ASSERT_EQ(NoxCloseDatabase(&db), NOX_OK);
  ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK);
  EXPECT_EQ(db.changeStamp, 777u);
  EXPECT_EQ(db.highestRowID, 2);
  EXPECT_EQ(NoxRowIDToRecord(&db, 2), 2);
  EXPECT_EQ(NoxCloseDatabase(&db), NOX_OK);
}

// A close whose header write-back fails says so, and still gives up the file.
TEST_P(NoxDBTest, CloseReportsAFailedHeaderWriteBack) {
  NOX_DB db{};
  Bind(&db, dir_.file("Daily.wde"));
  ASSERT_EQ(NoxCreateDatabase(&db, nullptr), NOX_OK);
  ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK);
  std::uint16_t record = 0;
  ASSERT_EQ(zpo()->zpoNewRecord(db.openDatabase, &record, 4, 1), ZPO_ERR_NONE);
  ASSERT_EQ(NoxAddRowID(&db, &record), NOX_OK);
  db.changeStamp = 777;
  // Armed after the setup, so that the fault strikes inside the close and not in an earlier call.
  win::ArmFileFault(true, 1, win::FileFault::kFail);
  const NOX_ERR closed = NoxCloseDatabase(&db);
  // Asked before disarming. Without this check, a close that never met the fault could be mistaken
  // for one that handled it.
  const bool given = win::FileFaultGiven();
  // Disarmed before the first assertion, since a failing ASSERT leaves the test at once and would
  // keep the fault armed for later tests.
  win::DisarmFileFault();
  ASSERT_TRUE(given);
  EXPECT_EQ(closed, NOX_ERR_STORAGE);
  EXPECT_EQ(db.openDatabase, 0);
  // The file is no longer held, and still opens.
  ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK) << db.errorText;
  EXPECT_EQ(NoxCloseDatabase(&db), NOX_OK);
}

// A desktop file that cannot be mapped (no address space left) is refused at open as any file
// the storage cannot open, gives up the file, and opens once the map can be made.
TEST_P(NoxDBTest, AFileThatCannotBeMappedIsRefusedWithItsReason) {
  NOX_DB db{};
  Bind(&db, dir_.file("Daily.wde"));
  ASSERT_EQ(NoxCreateDatabase(&db, nullptr), NOX_OK);
  // As with the file fault, the result is stored and the fault disarmed before anything is
  // checked. The second open below then runs without it.
  win::ArmMappingFault(1);
  const NOX_ERR opened = NoxUseDatabase(&db, false);
  win::DisarmMappingFault();
  EXPECT_EQ(opened, NOX_ERR_OPEN_DB);
  EXPECT_EQ(db.openDatabase, 0);
  EXPECT_STREQ(db.errorText, "Function:NoxUseDatabase,Open Database Error On the Palm Device!");
  ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK) << db.errorText;
  EXPECT_EQ(NoxCloseDatabase(&db), NOX_OK);
}

TEST_P(NoxDBTest, OtherVersionIsRefusedAndClosed) {
  NOX_DB db{};
  Bind(&db, dir_.file("Food.wde"));
  ASSERT_EQ(NoxCreateDatabase(&db, nullptr), NOX_OK);
  ASSERT_EQ(NoxUseDatabase(&db, true), NOX_OK);
  const std::uint8_t two = 2;
  // Offset 2 is the version byte, the first byte after the row id. One byte changes from 1 to 2
  // and the rest of the header stays valid.
  ASSERT_EQ(zpo()->zpoWriteRecord(db.openDatabase, 1, &two, 2, 1), ZPO_ERR_NONE);
  ASSERT_EQ(NoxCloseDatabase(&db), NOX_OK);

  EXPECT_EQ(NoxUseDatabase(&db, false), NOX_ERR_INCOMPATIBLE);
  EXPECT_STREQ(db.errorText, "Incompatibale database version!");
  EXPECT_EQ(db.openDatabase, 0);
  std::uint16_t count = 0;
  ZPO_DBREF ref = 0;
  // Opens through the storage layer, which does not look at the engine's version. NoxUseDatabase
  // would refuse the file again and could not show that it was released.
  EXPECT_EQ(zpo()->zpoOpenDatabase(ZPO_KIND_DESKTOP, kCreator, 0, dir_.file("Food.wde").c_str(), 0, &count, &ref),
            ZPO_ERR_NONE);  // the file was let go
  EXPECT_EQ(zpo()->zpoCloseDatabase(ref), ZPO_ERR_NONE);
}

// A record 1 too short for the header is a storage failure, not a read past the record.
TEST_P(NoxDBTest, ShortHeaderRecordIsAStorageFailure) {
  const ZPO_DBSIZES sizes{10, 0, 0};
  ASSERT_EQ(zpo()->zpoCreateDatabase(ZPO_KIND_MEMORY, kCreator, 0, "Short", 0, &sizes), ZPO_ERR_NONE);
  std::uint16_t count = 0;
  ZPO_DBREF ref = 0;
  ASSERT_EQ(zpo()->zpoOpenDatabase(ZPO_KIND_MEMORY, kCreator, 0, "Short", 0, &count, &ref), ZPO_ERR_NONE);
  std::uint16_t record = 0;
  // Ten bytes hold the row id and the start of a header, far short of the 100 a full header record
  // takes.
  ASSERT_EQ(zpo()->zpoNewRecord(ref, &record, 10, 1), ZPO_ERR_NONE);
  // The third byte lands at record offset 2 and gives version 1, so the refusal comes from the
  // length and not from the version.
  const std::uint8_t version[] = {0, 1, 1};
  ASSERT_EQ(zpo()->zpoWriteRecord(ref, record, version, 0, 3), ZPO_ERR_NONE);
  ASSERT_EQ(zpo()->zpoCloseDatabase(ref), ZPO_ERR_NONE);

  NOX_DB db{};
  Bind(&db, "Short", NOX_KIND_MEMORY);
  EXPECT_EQ(NoxUseDatabase(&db, false), NOX_ERR_STORAGE);
  EXPECT_STREQ(db.errorText, "Function:NoxUseDatabase,ReadRecordFast Error at [parameter out of range]!");
  EXPECT_EQ(db.openDatabase, 0);
}

TEST_P(NoxDBTest, MissingOrHeldDatabaseCannotBeOpened) {
  const char* message = "Function:NoxUseDatabase,Open Database Error On the Palm Device!";
  NOX_DB db{};
  Bind(&db, dir_.file("Missing.wde"));
  EXPECT_EQ(NoxUseDatabase(&db, false), NOX_ERR_OPEN_DB);
  EXPECT_STREQ(db.errorText, message);
  NOX_DB memory{};
  Bind(&memory, "NoSuchMemoryDB", NOX_KIND_MEMORY);
  // A missing memory database has its own code, while a missing file shares NOX_ERR_OPEN_DB with a
  // held one. The message is the same for all of them.
  EXPECT_EQ(NoxUseDatabase(&memory, false), NOX_ERR_NOT_FOUND);
  EXPECT_STREQ(memory.errorText, message);

  Bind(&db, dir_.file("Food.wde"));
  ASSERT_EQ(NoxCreateDatabase(&db, nullptr), NOX_OK);
  ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK);
  NOX_DB second{};
  Bind(&second, dir_.file("Food.wde"));
  // The hold applies between handles of one process too, even when they share an environment.
  EXPECT_EQ(NoxUseDatabase(&second, false), NOX_ERR_OPEN_DB);
  EXPECT_STREQ(second.errorText, message);

  ASSERT_EQ(NoxCloseDatabase(&db), NOX_OK);

  // Held by another process: the child opens the database and keeps it until the parent is done.
  int held[2];
  // One pipe for each direction: held tells the parent that the child has tried to open, done
  // tells the child that it may close. Both must exist before the fork to be inherited.
  int done[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CNoxEnvironment env("Trimvantage", kCreator, true);
    NOX_DB holder{};
    BindNoxHandle(&holder, &env, dir_.file("Food.wde"), NOX_KIND_DESKTOP, false);
    const char opened = NoxUseDatabase(&holder, false) == NOX_OK ? 'y' : 'n';
    char byte = 0;
    // The read blocks until the parent has made its attempt, which keeps the database open for
    // that whole time.
    const bool talked = write(held[1], &opened, 1) == 1 && read(done[0], &byte, 1) == 1;
    const bool closed = NoxCloseDatabase(&holder) == NOX_OK;
    // _exit ends the child without running destructors, so its inherited copies of the fixture's
    // objects, the temporary folder among them, are not torn down under the parent.
    _exit(talked && closed ? 0 : 1);
  }
  char opened = 0;
  // Blocks until the child has reported, so the open below cannot run before the child holds the
  // file.
  ASSERT_EQ(read(held[0], &opened, 1), 1);
  EXPECT_EQ(opened, 'y');
  EXPECT_EQ(NoxUseDatabase(&db, false), NOX_ERR_OPEN_DB);
  EXPECT_STREQ(db.errorText, message);
  ASSERT_EQ(write(done[1], "x", 1), 1);
  int status = 0;
  // The child must have exited before the last open, or that open could still meet its hold.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {held[0], held[1], done[0], done[1]}) close(fd);
  EXPECT_EQ(NoxUseDatabase(&db, false), NOX_OK);  // let go with the child
  EXPECT_EQ(NoxCloseDatabase(&db), NOX_OK);
}

// Two processes that find the file missing create it at once, as two command-line shells
// started together on a new file do. Whoever loses may be refused (the other holds the file), but
// one of them always has the database open, and what is left is a database every later open reads.
TEST_P(NoxDBTest, ConcurrentCreationLeavesAWholeDatabase) {
  constexpr int kRounds = 30;
  int lostBoth = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string path = dir_.file("Race" + std::to_string(round) + ".wde");
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t children[2];
    for (pid_t& child : children) {
      child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // The start signal is end of file on this pipe. A child that kept its own write end open
        // would wait for itself forever.
        close(go[1]);
        CNoxEnvironment env("Trimvantage", kCreator, true);
        NOX_DB db{};
        BindNoxHandle(&db, &env, path, NOX_KIND_DESKTOP, handheld());
        char byte = 0;
        // A read of 0 means that every write end is closed. Anything else means the start failed,
        // and status 2 keeps that apart from a lost race.
        if (read(go[0], &byte, 1) != 0) _exit(2);
        HANDLE probe = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        // The error code is read before another call can replace it. A file the other child holds
        // fails with a different code and does not count as missing, so this child goes on to the
        // open.
        const bool missing = probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND;
        if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
        // With the file already there, creation is skipped and NOX_OK leads straight to the open.
        // After that, each step runs only if the one before it succeeded.
        NOX_ERR err = missing ? NoxCreateDatabase(&db, nullptr) : NOX_OK;
        if (err == NOX_OK) err = NoxUseDatabase(&db, false);
        if (err == NOX_OK) err = NoxCloseDatabase(&db);
        _exit(err == NOX_OK ? 0 : 1);
      }
    }
    close(go[0]);
    close(go[1]);  // both children start now
    int succeeded = 0;
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      // Status 1 is an allowed outcome for the loser. A crash or status 2 ends the test, since
      // that round would prove nothing about the race.
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2);
      if (WEXITSTATUS(status) == 0) ++succeeded;
    }
    // One loser is fine, two are not. Such rounds are counted and judged after the loop, so one of
    // them does not stop the remaining rounds.
    if (succeeded == 0) ++lostBoth;
    NOX_DB db{};
    Bind(&db, path);
    // Both children have exited by now, so a refusal here can only come from the state of the file
    // and not from a hold of theirs.
    ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK) << "round " << round << ": " << db.errorText;
    ASSERT_EQ(NoxCloseDatabase(&db), NOX_OK);
  }
  EXPECT_EQ(lostBoth, 0);
  // Nothing but the databases is left in the folder.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().extension(), ".wde") << entry.path();
    ++files;
  }
  // One file per round, 30 in all. Together with the extension check this shows that creation
  // leaves no helper files behind.
  EXPECT_EQ(files, kRounds);
}

// A file whose creation stopped before its header record was written is refused, and the
// refusal leaves it exactly as it was.
TEST_P(NoxDBTest, AFileWithoutItsHeaderRecordIsRefusedUntouched) {
  const std::string path = dir_.file("Bare.wde");
  // Creating through the storage layer gives a valid container without record 1, which
  // NoxCreateDatabase would have added.
  ASSERT_EQ(zpo()->zpoCreateDatabase(ZPO_KIND_DESKTOP, kCreator, 0, path.c_str(), 0, nullptr), ZPO_ERR_NONE);
  const Bytes bare = ReadFileBytes(path);
  NOX_DB db{};
  Bind(&db, path);
  EXPECT_EQ(NoxUseDatabase(&db, false), NOX_ERR_STORAGE);
  EXPECT_EQ(db.openDatabase, 0);
  EXPECT_EQ(ReadFileBytes(path), bare);
}

TEST_P(NoxDBTest, CreateAndDropRefuseBadParameters) {
  NOX_DB db{};
  Bind(&db, dir_.file("Food.wde"));
  db.creator = 0;
  EXPECT_EQ(NoxCreateDatabase(&db, nullptr), NOX_ERR_PARAM);
  EXPECT_STREQ(db.errorText, "Function:NoxCreateDatabase,Parameter Error!");
  EXPECT_EQ(NoxDropDatabase(&db), NOX_ERR_PARAM);
  // The text names NoxUseDatabase although the drop was called, so a bad parameter to a drop is
  // reported under the name of the open.
  EXPECT_STREQ(db.errorText, "Function:NoxUseDatabase,Parameter Error!");
  EXPECT_EQ(NoxCreateDatabase(nullptr, nullptr), NOX_ERR_PARAM);

  Bind(&db, "");
  EXPECT_EQ(NoxCreateDatabase(&db, nullptr), NOX_ERR_PARAM);
  // With no terminator in the array, the length check has to stop at the array's size.
  std::memset(db.path, 'a', sizeof db.path);  // 260 characters, no room for the terminator
  EXPECT_EQ(NoxCreateDatabase(&db, nullptr), NOX_ERR_PARAM);

  // A memory database takes its capacity from the sizes it is given.
  Bind(&db, "Scratch", NOX_KIND_MEMORY);
  // No sizes are passed, so there is no capacity to create with. The same kind succeeds further
  // down with a capacity of 10.
  EXPECT_EQ(NoxCreateDatabase(&db, nullptr), NOX_ERR_CREATE_DB);
  EXPECT_STREQ(db.errorText, "Function:NoxCreateDatabase,Create Database Error On the Palm Device!");

  // A card database needs a card.
  Bind(&db, "Card", NOX_KIND_CARD);
  EXPECT_EQ(NoxCreateDatabase(&db, nullptr), NOX_ERR_CREATE_DB);
  EXPECT_EQ(NoxUseDatabase(&db, false), NOX_ERR_OPEN_DB);
  // Without a card the drop is a storage failure, whereas a missing memory database below gives
  // NOX_ERR_DB_NOT_EXIST.
  EXPECT_EQ(NoxDropDatabase(&db), NOX_ERR_STORAGE);

  Bind(&db, "Gone", NOX_KIND_MEMORY);
  EXPECT_EQ(NoxDropDatabase(&db), NOX_ERR_DB_NOT_EXIST);
  EXPECT_STREQ(db.errorText, "Function:NoxDropDatabase,The Database is not existed!");
  const NOX_DBSIZES sizes{10, 0, 0};
  ASSERT_EQ(NoxCreateDatabase(&db, &sizes), NOX_OK);
  EXPECT_EQ(NoxDropDatabase(&db), NOX_OK);
  EXPECT_EQ(NoxUseDatabase(&db, false), NOX_ERR_NOT_FOUND);
}

TEST_P(NoxDBTest, CopyDatabaseFileReplacesTarget) {
  NOX_DB db{};
  Bind(&db, dir_.file("Food.wde"));
  ASSERT_EQ(NoxCreateDatabase(&db, nullptr), NOX_OK);
  ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK);
  // The stamp marks the source, so finding 42 in the copy proves that the contents came from it.
  ASSERT_EQ(NoxSetDBStamp(&db, 42), NOX_OK);
  EXPECT_EQ(NoxCloseDatabase(&db), NOX_OK);
  {
    // The inner block closes the stream, so the old file is flushed and released before the copy
    // replaces it.
    std::ofstream old(dir_.file("Copy.wde"), std::ios::binary);
    old << "an older file in the way";
  }
  const NOX_DBSIZES small{64, 64, 32};
  ASSERT_EQ(NoxCopyDatabaseFile(&db, kCreator, dir_.file("Copy.wde").c_str(), NOX_KIND_DESKTOP, 0, &small), NOX_OK);
  NOX_DB copy{};
  Bind(&copy, dir_.file("Copy.wde"));
  ASSERT_EQ(NoxUseDatabase(&copy, false), NOX_OK);
  std::uint32_t stamp = 0;
  ASSERT_EQ(NoxGetDBStamp(&copy, &stamp), NOX_OK);
  EXPECT_EQ(stamp, 42u);
  NOX_DBSIZES sizes{};
  ASSERT_EQ(NoxGetDBSizes(&copy, &sizes), NOX_OK);
  // The capacity comes from the sizes given to the copy call.
  EXPECT_EQ(sizes.recordCapacity, 64);
  EXPECT_EQ(NoxCloseDatabase(&copy), NOX_OK);

  Bind(&db, dir_.file("Missing.wde"));
  EXPECT_EQ(NoxCopyDatabaseFile(&db, kCreator, dir_.file("Copy2.wde").c_str(), NOX_KIND_DESKTOP, 0, nullptr),
            NOX_ERR_STORAGE);
  EXPECT_EQ(NoxCopyDatabaseFile(nullptr, kCreator, dir_.file("Copy2.wde").c_str(), NOX_KIND_DESKTOP, 0, nullptr),
            NOX_ERR_PARAM);
}

// Row ids on a memory database: a record's own number when that row id is free, else the lowest
// free one; the map grows before it could run out and never loses an entry.
TEST_P(NoxDBTest, RowIDMap) {
  NOX_DB db{};
  Bind(&db, "Rows", NOX_KIND_MEMORY);
  const NOX_DBSIZES sizes{1000, 0, 0};
  ASSERT_EQ(NoxCreateDatabase(&db, &sizes), NOX_OK);
  ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK);
  // The map starts with room for the one row id in use and 256 more.
  EXPECT_EQ(db.mapCapacity, 1 + 256);
  EXPECT_EQ(db.recordCount, 1);

  // Adds a 4-byte record near the hint and gives it a row id. It checks that the id stands in the
  // record's first two bytes and that the map leads back to the record, then returns the record
  // number and the row id.
  const auto add = [&](std::uint16_t hint) {
    std::uint16_t record = 0;
    EXPECT_EQ(zpo()->zpoNewRecord(db.openDatabase, &record, 4, hint), ZPO_ERR_NONE);
    std::uint16_t rowID = record;
    EXPECT_EQ(NoxAddRowID(&db, &rowID), NOX_OK);
    std::uint8_t head[2];
    EXPECT_EQ(zpo()->zpoReadRecord(db.openDatabase, record, head, 0, 2), ZPO_ERR_NONE);
    EXPECT_EQ(U16(head), rowID);
    EXPECT_EQ(NoxRowIDToRecord(&db, rowID), record);
    return std::pair{record, rowID};
  };
  EXPECT_EQ(add(1), (std::pair<std::uint16_t, std::uint16_t>{2, 2}));
  EXPECT_EQ(add(1), (std::pair<std::uint16_t, std::uint16_t>{3, 3}));
  EXPECT_EQ(add(1), (std::pair<std::uint16_t, std::uint16_t>{4, 4}));
  // Row id 2 is given up while its record stays; record 3 leaves storage while row id 3 stays.
  ASSERT_EQ(NoxRemoveRowID(&db, 2), NOX_OK);
  // Zero means that the row id has no record. The bytes of record 2 still say 2, which matters at
  // the reopening below.
  EXPECT_EQ(NoxRowIDToRecord(&db, 2), 0);
  ASSERT_EQ(zpo()->zpoRemoveRecord(db.openDatabase, 3), ZPO_ERR_NONE);
  // Storage hands out record 3 again, but row id 3 is still taken, so the lowest free one, 2, is
  // used. Row ids 2 and 3 now both lead to record 3.
  EXPECT_EQ(add(1), (std::pair<std::uint16_t, std::uint16_t>{3, 2}));
  EXPECT_EQ(db.recordCount, 4);

  // Up to 4 short of the capacity the map holds; then it grows 256 beyond the new row id.
  for (std::uint16_t n = 5; n <= 253; ++n) add(n);
  // 253 is exactly 4 below the capacity of 257, so nothing has grown yet. Row id 254 crosses that
  // line and makes it 254 + 256 = 510.
  EXPECT_EQ(db.mapCapacity, 257);
  add(254);
  EXPECT_EQ(db.mapCapacity, 254 + 256);
  EXPECT_EQ(db.highestRowID, 254);
  // A record number beyond the map grows it first.
  EXPECT_EQ(add(600), (std::pair<std::uint16_t, std::uint16_t>{600, 600}));
  // Row id 600 must stay at least 4 short of the capacity, hence 604. The exact size is left open.
  EXPECT_GE(db.mapCapacity, 604);
  for (std::uint16_t n = 4; n <= 254; ++n) ASSERT_EQ(NoxRowIDToRecord(&db, n), n);
  EXPECT_EQ(NoxRowIDToRecord(&db, 2), 3);
  // A row id beyond the map and row id 0 both answer 0, without reading outside the map. Removing
  // one beyond the map succeeds and changes nothing.
  EXPECT_EQ(NoxRowIDToRecord(&db, 5000), 0);
  EXPECT_EQ(NoxRowIDToRecord(&db, 0), 0);
  EXPECT_EQ(NoxRemoveRowID(&db, 5000), NOX_OK);

  // Reopening rebuilds the map from the row ids in the records. Record 2 still carries the row id 2
  // that record 3 was given after it, and nothing tells which is the row: the open is refused.
  std::vector<std::uint16_t> map(db.rowIDMap.begin(), db.rowIDMap.begin() + 600);
  // Row id r sits at index r - 1. The old entry for row id 3 lived in memory alone, since record 3
  // carries 2, so a rebuilt map has nothing there.
  map[3 - 1] = 0;
  ASSERT_EQ(NoxCloseDatabase(&db), NOX_OK);
  EXPECT_EQ(NoxUseDatabase(&db, false), NOX_ERR_STORAGE);
  EXPECT_STREQ(db.errorText, "Function:NoxUseDatabase,Records 2 and 3 both carry row id 2: the database is damaged!");
  // Without record 2, record 3 carries row id 2 alone.
  ASSERT_EQ(NoxUseDatabase(&db, true), NOX_OK);
  // The open with true builds no map and so does not meet the duplicate, which leaves a way to
  // remove record 2.
  ASSERT_EQ(zpo()->zpoRemoveRecord(db.openDatabase, 2), ZPO_ERR_NONE);
  ASSERT_EQ(NoxCloseDatabase(&db), NOX_OK);
  ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK) << db.errorText;
  EXPECT_EQ(db.highestRowID, 600);
  // Must hold before the comparison, which takes 600 entries from the start of the map.
  ASSERT_GE(db.rowIDMap.size(), 600u);
  EXPECT_EQ(std::vector<std::uint16_t>(db.rowIDMap.begin(), db.rowIDMap.begin() + 600), map);
  EXPECT_EQ(NoxCloseDatabase(&db), NOX_OK);
}

TEST(NoxIsLegalNameTest, Names) {
  struct Case {
    std::string name;
    bool legal;
  };
  // The longest legal name has 63 characters. A space is refused at the front but allowed inside,
  // and the empty name passes. Of the unprintable bytes tried, tab and 0xE9 are refused while 0x7F
  // is accepted.
  const Case cases[] = {
      {"Food", true},
      {"", true},
      {"Food Group_2", true},
      {std::string(63, 'a'), true},
      {std::string(64, 'a'), false},
      {" Food", false},
      {"Food.Name", false},
      {"Food!", false},
      {"Food`", false},
      {"[Food", false},
      {"Food]", false},
      {"Tab\tName", false},
      {"Caf\xe9", false},
      {"Del\x7f", true},
  };
  for (const Case& c : cases) EXPECT_EQ(NoxIsLegalName(c.name.c_str()), c.legal) << c.name;
  EXPECT_FALSE(NoxIsLegalName(nullptr));
}

TEST(NoxSetErrorTest, CutsAtTheBufferAndIgnoresNullHandle) {
  NOX_DB db{};
  // The full text would be 19 + 400 = 419 characters. It is cut to 255, followed by the
  // terminator.
  NoxSetError(&db, "Function:%s,%s", "NoxInsert", std::string(400, 'x').c_str());
  EXPECT_EQ(std::strlen(db.errorText), 255u);
  EXPECT_EQ(std::string(db.errorText, 18), "Function:NoxInsert");
  // The argument is the very buffer being written, so the old text must be read in full before it
  // is overwritten.
  NoxSetError(&db, "Details: %s", db.errorText);
  EXPECT_EQ(std::string(db.errorText, 27), "Details: Function:NoxInsert");
  NoxSetError(nullptr, "ignored");
}

TEST(NoxEnvironmentTest, ApplicationFolderAndFunctions) {
  CNoxEnvironment env("Trimvantage", kCreator, false);
  EXPECT_STREQ(env.GetAppFolder(), "/PALM/Programs/Trimvantage/");
  // The last constructor argument decides whether a storage context is made. The function table is
  // there either way.
  EXPECT_EQ(env.GetContext(), nullptr);
  EXPECT_TRUE(env.IsReady());
  EXPECT_EQ(FindFunctionID(env.GetFunctionTable(), "DateAdd"), NOX_FUNC_DATEADD);
  // A slash already at the end is not doubled, so both spellings give the same folder.
  CNoxEnvironment slash("Trimvantage/", kCreator, true);
  EXPECT_STREQ(slash.GetAppFolder(), "/PALM/Programs/Trimvantage/");
  EXPECT_NE(slash.GetContext(), nullptr);
  EXPECT_EQ(slash.GetCardVolume(), 0);
  slash.Release();
  EXPECT_EQ(slash.GetContext(), nullptr);

  CNoxEnvironment noCreator("Trimvantage", 0, false);
  // A creator of 0 is refused, which leaves the environment not ready and without a function
  // table.
  EXPECT_EQ(noCreator.InitFunctions(), NOX_ERR_PARAM);
  EXPECT_FALSE(noCreator.IsReady());
  EXPECT_EQ(noCreator.GetFunctionTable(), nullptr);
  CNoxEnvironment longName(std::string(200, 'n').c_str(), kCreator, false);
  // The prefix of 15 characters and the name of 200 exceed the buffer, so the folder is cut to 127
  // characters.
  EXPECT_EQ(std::strlen(longName.GetAppFolder()), 127u);
}

}  // namespace
