// The Sync Manager stand-in: databases written through the calls read back identically, the
// handheld meaning of the record attributes, the refusals, database names that never leave the
// RAM folder, injected faults that leave the files alone, and damaged files.
#include "platform/palm/SyncMgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/palm/PdbFile.h"
#include "tests/support/ScopedPrefix.h"
#include "tests/support/TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

constexpr DWORD kCreator = palm::FourCc("TrmV");
constexpr DWORD kData = palm::FourCc("DATA");

// Each test starts with a session for Ann and a registered conduit, since the calls answer
// SYNCERR_NOT_CONNECTED without them. Create and Open report a failure through EXPECT and still
// return the handle, so a test that depends on it has to check for 0 itself.
class SyncMgrTest : public testing::Test {
 protected:
  void SetUp() override {
    // The session has to come first: registering outside one is refused with
    // SYNCERR_NOT_CONNECTED.
    ASSERT_TRUE(palm::sync::BeginSession("Ann"));
    ASSERT_EQ(SyncRegisterConduit(&conduit_), SYNCERR_NONE);
  }
  void TearDown() override {
    // Disarmed before the session ends, because EndSession writes out databases still open and a
    // leftover fault could get in its way. Tests that ended the session themselves reach
    // EndSession a second time here.
    palm::sync::DisarmFaults();
    palm::sync::EndSession();
  }

  std::string Ram() const { return prefix_.file("handheld/Ann/ram"); }
  std::string File(const std::string& name) const { return Ram() + "/" + palm::sync::DatabaseFileName(name); }

  // The new database comes back open. The caller closes it, or leaves that to the end of the
  // session.
  BYTE Create(const std::string& name, DWORD creator = kCreator, DWORD type = kData) {
    SyncCreateDbRecord record;
    record.creator = creator;
    record.type = type;
    record.flags = SYNC_DB_BACKUP;
    record.version = 2;
    // copy() adds no NUL and stops one byte short of the field, so the terminator is whatever the
    // fresh record already holds there.
    name.copy(record.name, sizeof record.name - 1);
    EXPECT_EQ(SyncCreateDB(&record), SYNCERR_NONE) << name;
    return record.fileHandle;
  }

  // The default mode includes secret records; without SYNC_MODE_SECRET they are answered as not
  // found.
  BYTE Open(const std::string& name, BYTE mode = SYNC_MODE_READ | SYNC_MODE_WRITE | SYNC_MODE_SECRET) {
    BYTE handle = 0;
    EXPECT_EQ(SyncOpenDB(name.c_str(), 0, &handle, mode), SYNCERR_NONE) << name;
    return handle;
  }

  // Id 0 adds a record and brings its new id back through info.recordId. Any other id rewrites the
  // record that has it, or gives SYNCERR_NOT_FOUND. idOut is filled on failure too, so it means
  // something only after SYNCERR_NONE.
  SyncErr Write(BYTE handle, const std::string& bytes, BYTE attributes = 0, short category = 0, DWORD id = 0,
                DWORD* idOut = nullptr) {
    Bytes buffer(bytes.begin(), bytes.end());
    SyncRecordInfo info;
    info.fileHandle = handle;
    info.recordId = id;
    info.attributes = attributes;
    info.category = category;
    info.recordSize = static_cast<DWORD>(buffer.size());
    info.buffer = buffer.data();
    SyncErr err = SyncWriteRec(&info);
    if (idOut) *idOut = info.recordId;
    return err;
  }

  // The record at index, or the next modified one: its error, id, attributes, category and bytes.
  struct Read {
    SyncErr err;
    SyncRecordInfo info;
    std::string bytes;
  };
  Read ByIndex(BYTE handle, WORD index, DWORD room = 100) { return Do(handle, index, room, SyncReadRecordByIndex); }
  Read NextModified(BYTE handle, DWORD room = 100) { return Do(handle, 0, room, SyncReadNextModifiedRec); }
  // Shared by both read calls, which have the same signature. The info points into buffer_, which
  // the next read overwrites; bytes is a copy, so several Read values can be kept and compared,
  // but their info.buffer must not be followed later.
  Read Do(BYTE handle, WORD index, DWORD room, SyncErr (*call)(SyncRecordInfo*)) {
    buffer_.assign(room, 0);
    Read r{};
    r.info.fileHandle = handle;
    r.info.recordIndex = index;
    r.info.bufferSize = room;
    r.info.buffer = buffer_.data();
    r.err = call(&r.info);
    // Bytes are taken only on success, as recordSize may exceed the room: a 10-byte record read
    // with room for 4 reports 10. The min keeps the copy inside buffer_ even if a successful call
    // gave too large a size.
    if (r.err == SYNCERR_NONE)
      r.bytes.assign(buffer_.begin(), buffer_.begin() + std::min<std::size_t>(r.info.recordSize, room));
    return r;
  }

  tv::test::ScopedPrefix prefix_;
  // A fixed clock lets the modification date be compared with an exact number.
  tv::test::ScopedClock clock_{2026, 3, 14, 18, 30, 5};
  CONDHANDLE conduit_ = 0;
  Bytes buffer_;
};

TEST_F(SyncMgrTest, DatabaseWrittenThroughTheCallsReadsBackIdentically) {
  BYTE h = Create("FoodDB");
  ASSERT_NE(h, 0);
  struct Rec {
    std::string bytes;
    BYTE attributes;
    short category;
  };
  // Covers the edges: an empty record, category 15 as the highest allowed, and a deleted record
  // written with bytes that must not be kept. A busy record is left out because reading it back
  // would be refused.
  const std::vector<Rec> recs = {{"plain", 0, 0}, {"dirty", SYNC_REC_DIRTY, 3}, {"", 0, 15},
                                 {"secret", SYNC_REC_SECRET | SYNC_REC_DIRTY, 1}, {"gone", SYNC_REC_DELETED, 2}};
  std::vector<DWORD> ids;
  for (const Rec& r : recs) {
    DWORD id = 0;
    ASSERT_EQ(Write(h, r.bytes, r.attributes, r.category, 0, &id), SYNCERR_NONE);
    ids.push_back(id);
  }
  // Ids come from the seed, one new id per record.
  EXPECT_EQ(ids, (std::vector<DWORD>{1, 2, 3, 4, 5}));
  const auto beforeClose = tv::test::FolderSnapshot(Ram());
  ASSERT_EQ(SyncCloseDB(h), SYNCERR_NONE);
  EXPECT_NE(tv::test::FolderSnapshot(Ram()), beforeClose) << "the file is written at close";

  palm::PdbDatabase db;
  std::string error;
  ASSERT_TRUE(palm::LoadPdbFile(File("FoodDB"), &db, &error)) << error;
  EXPECT_EQ(db.name, "FoodDB");
  EXPECT_EQ(db.creator, kCreator);
  EXPECT_EQ(db.type, kData);
  EXPECT_EQ(db.attributes, SYNC_DB_BACKUP);
  EXPECT_EQ(db.version, 2);
  // The seed is the next id to give out, so it stands at 6 after ids 1 to 5.
  EXPECT_EQ(db.uniqueIdSeed, 6u);
  // 2026-03-14 18:30:05 local, in seconds from 1904.
  EXPECT_EQ(db.modificationDate, 3856357805u);
  ASSERT_EQ(db.records.size(), recs.size());
  for (std::size_t i = 0; i < recs.size(); ++i) {
    const bool deleted = recs[i].attributes & SYNC_REC_DELETED;
    EXPECT_EQ(db.records[i].uniqueId, ids[i]);
    // In the file the flags and the category share one byte; the calls hand them over as two
    // fields.
    EXPECT_EQ(db.records[i].attributes, recs[i].attributes | recs[i].category);
    EXPECT_EQ(std::string(db.records[i].data.begin(), db.records[i].data.end()), deleted ? "" : recs[i].bytes);
  }

  h = Open("FoodDB");
  WORD count = 0;
  ASSERT_EQ(SyncGetDBRecordCount(h, &count), SYNCERR_NONE);
  // Deleted records count until they are purged, so all five are here.
  EXPECT_EQ(count, recs.size());
  for (WORD i = 0; i < count; ++i) {
    const Read r = ByIndex(h, i);
    const bool deleted = recs[i].attributes & SYNC_REC_DELETED;
    // A deleted record is answered with an error, yet its id, attributes and category are still
    // filled in, which is why the checks below run for it as well.
    EXPECT_EQ(r.err, deleted ? SYNCERR_RECORD_DELETED : SYNCERR_NONE) << i;
    EXPECT_EQ(r.info.recordId, ids[i]);
    EXPECT_EQ(r.info.attributes, recs[i].attributes);
    EXPECT_EQ(r.info.category, recs[i].category);
    if (!deleted) {
      EXPECT_EQ(r.bytes, recs[i].bytes);
    }
  }
  // Closing without a change leaves the file byte for byte.
  const auto unchanged = tv::test::FolderSnapshot(Ram());
  ASSERT_EQ(SyncCloseDB(h), SYNCERR_NONE);
  EXPECT_EQ(tv::test::FolderSnapshot(Ram()), unchanged);
}

TEST_F(SyncMgrTest, AttributesKeepTheirHandheldMeaning) {
  BYTE h = Create("UserDB");
  DWORD plain = 0, dirty = 0, secret = 0, gone = 0, busy = 0;
  ASSERT_EQ(Write(h, "plain", 0, 0, 0, &plain), SYNCERR_NONE);
  ASSERT_EQ(Write(h, "dirty", SYNC_REC_DIRTY, 0, 0, &dirty), SYNCERR_NONE);
  ASSERT_EQ(Write(h, "secret", SYNC_REC_SECRET | SYNC_REC_DIRTY, 0, 0, &secret), SYNCERR_NONE);
  // Written as a live record first, so that the later write by id has something to delete.
  ASSERT_EQ(Write(h, "gone", SYNC_REC_DIRTY, 0, 0, &gone), SYNCERR_NONE);
  ASSERT_EQ(Write(h, "busy", SYNC_REC_BUSY | SYNC_REC_DIRTY, 0, 0, &busy), SYNCERR_NONE);
  // Deleting through a write keeps the id and drops the bytes.
  ASSERT_EQ(Write(h, "", SYNC_REC_DELETED, 0, gone), SYNCERR_NONE);
  ASSERT_EQ(SyncCloseDB(h), SYNCERR_NONE);

  // Without the secret mode the secret record is not there.
  h = Open("UserDB", SYNC_MODE_READ | SYNC_MODE_WRITE);
  // The hidden record keeps its place: index 2 answers not found, and the busy record is still at
  // index 4 rather than moving up to 3.
  EXPECT_EQ(ByIndex(h, 2).err, SYNCERR_NOT_FOUND);
  EXPECT_EQ(Write(h, "x", 0, 0, secret), SYNCERR_NOT_FOUND);
  EXPECT_EQ(ByIndex(h, 4).err, SYNCERR_RECORD_BUSY);
  EXPECT_EQ(Write(h, "x", 0, 0, busy), SYNCERR_RECORD_BUSY);
  std::vector<std::pair<SyncErr, DWORD>> modified;
  // A busy record comes back as an error but the iteration moves past it; otherwise this loop
  // would never end. Its id is not compared, so 0 stands in the list.
  for (Read r = NextModified(h); r.err != SYNCERR_NOT_FOUND; r = NextModified(h))
    modified.push_back({r.err, r.err == SYNCERR_RECORD_BUSY ? 0 : r.info.recordId});
  // plain is missing because it is not dirty, secret because this handle was opened without the
  // secret mode.
  EXPECT_EQ(modified, (std::vector<std::pair<SyncErr, DWORD>>{
                          {SYNCERR_NONE, dirty}, {SYNCERR_NONE, gone}, {SYNCERR_RECORD_BUSY, 0}}));
  ASSERT_EQ(SyncCloseDB(h), SYNCERR_NONE);

  // With it, the iteration hands out every dirty or deleted record once, after the last one.
  h = Open("UserDB");
  // A newly opened handle iterates from the start, and the earlier pass did not clear the dirty
  // flags, so the same records come up again.
  const Read first = NextModified(h);
  EXPECT_EQ(first.bytes, "dirty");
  EXPECT_EQ(first.info.recordIndex, 1);
  const Read second = NextModified(h);
  EXPECT_EQ(second.bytes, "secret");
  const Read third = NextModified(h);
  // Here a deleted record is a success, unlike in a read by index, so that a conduit can learn its
  // id and carry the deletion over.
  EXPECT_EQ(third.err, SYNCERR_NONE);
  EXPECT_EQ(third.info.recordId, gone);
  // The write that deleted it replaced its attributes instead of adding to them: the earlier dirty
  // flag is gone.
  EXPECT_EQ(third.info.attributes, SYNC_REC_DELETED);
  EXPECT_EQ(third.info.recordSize, 0u);

  // Purging removes the deleted record only; resetting clears dirty only.
  ASSERT_EQ(SyncPurgeDeletedRecs(h), SYNCERR_NONE);
  ASSERT_EQ(SyncResetSyncFlags(h), SYNCERR_NONE);
  ASSERT_EQ(SyncCloseDB(h), SYNCERR_NONE);
  palm::PdbDatabase db;
  std::string error;
  ASSERT_TRUE(palm::LoadPdbFile(File("UserDB"), &db, &error)) << error;
  std::vector<std::pair<std::uint32_t, std::uint8_t>> left;
  for (const auto& r : db.records) left.push_back({r.uniqueId, r.attributes});
  // The reset reaches the busy record too, although a write to it is refused. Secret and busy
  // survive, and the records left keep their order.
  EXPECT_EQ(left, (std::vector<std::pair<std::uint32_t, std::uint8_t>>{
                      {plain, 0}, {dirty, 0}, {secret, SYNC_REC_SECRET}, {busy, SYNC_REC_BUSY}}));

  // Rewriting a record by id keeps its id and place; purging all empties the database.
  h = Open("UserDB");
  DWORD id = 0;
  ASSERT_EQ(Write(h, "again", SYNC_REC_DIRTY, 7, dirty, &id), SYNCERR_NONE);
  EXPECT_EQ(id, dirty);
  const Read again = ByIndex(h, 1);
  EXPECT_EQ(again.bytes, "again");
  EXPECT_EQ(again.info.category, 7);
  // An id the database does not have is refused; a record is not created under an id the caller
  // chose.
  EXPECT_EQ(Write(h, "x", 0, 0, 0x123456), SYNCERR_NOT_FOUND);
  ASSERT_EQ(SyncPurgeAllRecs(h), SYNCERR_NONE);
  // Starts at 9 so that the 0 expected below has to come from the call.
  WORD count = 9;
  ASSERT_EQ(SyncGetDBRecordCount(h, &count), SYNCERR_NONE);
  EXPECT_EQ(count, 0);
}

TEST_F(SyncMgrTest, RecordLargerThanTheBufferGivesItsSizeAndIsHandedOutAgain) {
  BYTE h = Create("ExerDB");
  ASSERT_EQ(Write(h, "0123456789", SYNC_REC_DIRTY), SYNCERR_NONE);
  Read r = ByIndex(h, 0, 4);
  EXPECT_EQ(r.err, SYNCERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(r.info.recordSize, 10u);
  // A buffer that is too small must not advance the iteration, or the record would be lost to the
  // conduit. The retry with exactly 10 bytes gets it, and only then does the iteration end.
  r = NextModified(h, 4);
  EXPECT_EQ(r.err, SYNCERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(r.info.recordSize, 10u);
  r = NextModified(h, 10);
  EXPECT_EQ(r.err, SYNCERR_NONE);
  EXPECT_EQ(r.bytes, "0123456789");
  EXPECT_EQ(NextModified(h).err, SYNCERR_NOT_FOUND);
}

TEST_F(SyncMgrTest, CallsRefuseWhatTheHandheldWouldRefuse) {
  BYTE food = Create("FoodDB");
  ASSERT_EQ(SyncCloseDB(food), SYNCERR_NONE);
  // Stays open for the whole test. The in-use cases, the read-only cases and the count of twelve
  // below rely on it.
  BYTE readOnly = Open("FoodDB", SYNC_MODE_READ);
  BYTE handle = 0;
  WORD count = 0;
  SyncCreateDbRecord existing;
  std::string("FoodDB").copy(existing.name, 31);
  SyncCreateDbRecord tooLong;
  // Fills the whole field, last byte included, so no NUL is left to end the name.
  std::fill(std::begin(tooLong.name), std::end(tooLong.name), 'N');
  // The cases run in order on shared state, and each is refused, so none disturbs the next. FoodDB
  // has no records, so index 0 is already past the end, and handle 9 was never given out. The
  // conduit registered in SetUp is what makes a second registration fail.
  const std::vector<std::tuple<const char*, std::function<SyncErr()>, SyncErr>> cases = {
      {"create an existing name", [&] { return SyncCreateDB(&existing); }, SYNCERR_ALREADY_EXISTS},
      {"create a name without NUL", [&] { return SyncCreateDB(&tooLong); }, SYNCERR_BAD_ARG},
      {"delete an open database", [] { return SyncDeleteDB("FoodDB", 0); }, SYNCERR_IN_USE},
      {"open it twice", [&] { return SyncOpenDB("FoodDB", 0, &handle, SYNC_MODE_READ); }, SYNCERR_IN_USE},
      {"open a missing one", [&] { return SyncOpenDB("Nope", 0, &handle, SYNC_MODE_READ); }, SYNCERR_NOT_FOUND},
      {"open another card", [&] { return SyncOpenDB("FoodDB", 1, &handle, SYNC_MODE_READ); }, SYNCERR_NOT_FOUND},
      {"open an empty name", [&] { return SyncOpenDB("", 0, &handle, SYNC_MODE_READ); }, SYNCERR_BAD_ARG},
      {"open with no mode", [&] { return SyncOpenDB("FoodDB", 0, &handle, 0); }, SYNCERR_BAD_ARG},
      {"write read-only", [&] { return Write(readOnly, "x"); }, SYNCERR_READ_ONLY},
      {"purge read-only", [&] { return SyncPurgeDeletedRecs(readOnly); }, SYNCERR_READ_ONLY},
      {"reset read-only", [&] { return SyncResetSyncFlags(readOnly); }, SYNCERR_READ_ONLY},
      {"count of a closed handle", [&] { return SyncGetDBRecordCount(9, &count); }, SYNCERR_FILE_NOT_OPEN},
      {"read past the end", [&] { return ByIndex(readOnly, 0).err; }, SYNCERR_NOT_FOUND},
      {"register twice", [] {
         CONDHANDLE again = 0;
         return SyncRegisterConduit(&again);
       }, SYNCERR_IN_USE},
  };
  for (const auto& [what, call, expected] : cases) EXPECT_EQ(call(), expected) << what;

  // Twelve databases may be open at once.
  for (int i = 1; i < 12; ++i) ASSERT_NE(Create("Db" + std::to_string(i)), 0) << i;
  SyncCreateDbRecord thirteenth;
  std::string("Db12").copy(thirteenth.name, 31);
  EXPECT_EQ(SyncCreateDB(&thirteenth), SYNCERR_TOO_MANY_OPEN);
  // The limit is checked before anything reaches the disk, so the refused create leaves no file.
  EXPECT_FALSE(fs::exists(File("Db12")));

  // Without the conduit's registration, or outside a session, nothing is reachable.
  ASSERT_EQ(SyncUnRegisterConduit(conduit_), SYNCERR_NONE);
  // The handle was never closed; without a registration it is refused all the same.
  EXPECT_EQ(SyncGetDBRecordCount(readOnly, &count), SYNCERR_NOT_CONNECTED);
  palm::sync::EndSession();
  EXPECT_EQ(SyncRegisterConduit(&conduit_), SYNCERR_NOT_CONNECTED);
  // The user name becomes a folder under handheld, so a name that would climb out of it or add a
  // level starts no session.
  EXPECT_FALSE(palm::sync::BeginSession(".."));
  EXPECT_FALSE(palm::sync::BeginSession("a/b"));
}

TEST_F(SyncMgrTest, WriteChecksItsRecord) {
  BYTE h = Create("FoodDB");
  // The category has four bits in the record's attribute byte, so 0 to 15 is the whole range; 16
  // would spill into the flags.
  EXPECT_EQ(Write(h, "x", 0, 16), SYNCERR_BAD_ARG);
  EXPECT_EQ(Write(h, "x", 0, -1), SYNCERR_BAD_ARG);
  EXPECT_EQ(Write(h, std::string(65536, 'x')), SYNCERR_NO_SPACE);
  WORD count = 9;
  ASSERT_EQ(SyncGetDBRecordCount(h, &count), SYNCERR_NONE);
  // None of the refused writes left a record behind.
  EXPECT_EQ(count, 0);
}

TEST_F(SyncMgrTest, DatabaseNamesNeverBecomePaths) {
  // Letters, digits, space, underscore and hyphen stay as they are in these names; the other bytes
  // become % and two upper-case hex digits, '/' being %2F and '.' being %2E. With the dots escaped
  // as well, \"..\" is an ordinary file name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"DailyDB/../x", "DailyDB%2F%2E%2E%2Fx.pdb"},
      {"DailyDB..", "DailyDB%2E%2E.pdb"},
      {"..", "%2E%2E.pdb"},
      {"a\\b:c", "a%5Cb%3Ac.pdb"},
      {"Food DB_1-2", "Food DB_1-2.pdb"},
      {"\xE9t\xE9", "%E9t%E9.pdb"},
  };
  for (const auto& [name, file] : cases) {
    EXPECT_EQ(palm::sync::DatabaseFileName(name), file) << name;
    ASSERT_EQ(SyncCloseDB(Create(name)), SYNCERR_NONE) << name;
  }
  // Every file landed directly in the RAM folder, and a search gives the names back as they were.
  for (const auto& entry : fs::recursive_directory_iterator(prefix_.path())) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(entry.path().parent_path(), fs::path(Ram())) << entry.path();
    }
  }
  std::vector<std::string> found;
  SyncFindDbParams params;
  SyncFindDbResult result;
  while (SyncFindDbByTypeCreator(params, &result) == SYNCERR_NONE) {
    found.push_back(result.name);
    // The first call starts the search and later ones continue it. Left true, each call would
    // start over and the loop would not end.
    params.newSearch = false;
  }
  // The order follows the database names as unsigned bytes, not the file names: %E9t%E9.pdb would
  // sort second, but the name starting with 0xE9 comes last.
  EXPECT_EQ(found, (std::vector<std::string>{"..", "DailyDB..", "DailyDB/../x", "Food DB_1-2", "a\\b:c", "\xE9t\xE9"}));
  for (const auto& [name, file] : cases) EXPECT_EQ(SyncDeleteDB(name.c_str(), 0), SYNCERR_NONE) << name;
  EXPECT_TRUE(fs::is_empty(Ram()));
}

TEST_F(SyncMgrTest, SearchFiltersByTypeAndCreatorAndSeesOpenChanges) {
  ASSERT_EQ(SyncCloseDB(Create("UserDB")), SYNCERR_NONE);
  // Differs from the search only in its creator, and Appl below only in its type, so each filter
  // is tested alone.
  ASSERT_EQ(SyncCloseDB(Create("Other", palm::FourCc("Othr"))), SYNCERR_NONE);
  ASSERT_EQ(SyncCloseDB(Create("Appl", kCreator, palm::FourCc("appl"))), SYNCERR_NONE);
  // Left open with its record unsaved. The count of 1 found for it below has to include changes
  // not yet in the file.
  BYTE food = Create("FoodDB");
  ASSERT_EQ(Write(food, "r"), SYNCERR_NONE);

  SyncFindDbParams params;
  params.creator = kCreator;
  params.type = kData;
  SyncFindDbResult result;
  std::vector<std::pair<std::string, WORD>> found;
  while (SyncFindDbByTypeCreator(params, &result) == SYNCERR_NONE) {
    found.push_back({result.name, result.recordCount});
    EXPECT_EQ(result.creator, kCreator);
    params.newSearch = false;
  }
  EXPECT_EQ(found, (std::vector<std::pair<std::string, WORD>>{{"FoodDB", 1}, {"UserDB", 0}}));
}

TEST_F(SyncMgrTest, InjectedFaultsChangeNothingOnDisk) {
  BYTE h = Create("FoodDB");
  DWORD id = 0;
  ASSERT_EQ(Write(h, "one", SYNC_REC_DIRTY, 0, 0, &id), SYNCERR_NONE);
  // Gives the purge something to remove, as the dirty record above gives the reset something to
  // clear; otherwise a call that ran despite its fault could go unnoticed.
  ASSERT_EQ(Write(h, "two", SYNC_REC_DELETED), SYNCERR_NONE);
  ASSERT_EQ(SyncCloseDB(h), SYNCERR_NONE);
  // Closed at once, because an open database could be neither deleted nor opened again and those
  // cases would fail for another reason.
  ASSERT_EQ(SyncCloseDB(Create("Spare")), SYNCERR_NONE);
  h = Open("FoodDB");

  SyncCreateDbRecord create;
  std::string("NewDB").copy(create.name, 31);
  WORD count = 0;
  SyncFindDbResult found;
  const std::vector<std::pair<const char*, std::function<SyncErr()>>> cases = {
      {"SyncCreateDB", [&] { return SyncCreateDB(&create); }},
      {"SyncDeleteDB", [] { return SyncDeleteDB("Spare", 0); }},
      {"SyncWriteRec", [&] { return Write(h, "new"); }},
      {"SyncPurgeDeletedRecs", [&] { return SyncPurgeDeletedRecs(h); }},
      {"SyncPurgeAllRecs", [&] { return SyncPurgeAllRecs(h); }},
      {"SyncResetSyncFlags", [&] { return SyncResetSyncFlags(h); }},
      {"SyncCloseDB", [&] { return SyncCloseDB(h); }},
      {"SyncOpenDB", [&] {
         BYTE other = 0;
         return SyncOpenDB("Spare", 0, &other, SYNC_MODE_READ);
       }},
      {"SyncReadRecordByIndex", [&] { return ByIndex(h, 0).err; }},
      {"SyncReadNextModifiedRec", [&] { return NextModified(h).err; }},
      {"SyncGetDBRecordCount", [&] { return SyncGetDBRecordCount(h, &count); }},
      {"SyncFindDbByTypeCreator", [&] { return SyncFindDbByTypeCreator(SyncFindDbParams{}, &found); }},
      {"SyncYieldCycles", [] { return SyncYieldCycles(1); }},
      {"SyncUnRegisterConduit", [&] { return SyncUnRegisterConduit(conduit_); }},
  };
  const auto before = tv::test::FolderSnapshot(Ram());
  for (const auto& [call, run] : cases) {
    // Armed anew for each case with a count of 1, so the very next call of that name fails. The
    // handle and the registration have to survive their own failed calls, as the later cases and
    // the checks below still use them.
    palm::sync::ArmFault(call, 1);
    EXPECT_EQ(run(), SYNCERR_INJECTED) << call;
  }
  EXPECT_EQ(tv::test::FolderSnapshot(Ram()), before);
  // The database kept its records and its handle: the close writes nothing new, as nothing changed.
  WORD records = 0;
  ASSERT_EQ(SyncGetDBRecordCount(h, &records), SYNCERR_NONE);
  // The snapshot covers only the disk; these checks cover the open database. Two records mean the
  // write and both purges did nothing.
  EXPECT_EQ(records, 2);
  // The first record is still dirty and still next in turn, so neither the failed reset nor the
  // failed read of the next modified record had an effect.
  EXPECT_EQ(NextModified(h).info.recordId, id);
  ASSERT_EQ(SyncCloseDB(h), SYNCERR_NONE);
  EXPECT_EQ(tv::test::FolderSnapshot(Ram()), before);

  // The count runs from arming: the calls before the nth go through.
  h = Open("FoodDB");
  // With a count of 2 the first write passes, the second fails and the third passes again: a fault
  // strikes once.
  palm::sync::ArmFault("SyncWriteRec", 2);
  EXPECT_EQ(Write(h, "a"), SYNCERR_NONE);
  EXPECT_EQ(Write(h, "b"), SYNCERR_INJECTED);
  EXPECT_EQ(Write(h, "c"), SYNCERR_NONE);
}

TEST_F(SyncMgrTest, ChangesReachTheFileAtCloseOrAtTheEndOfTheSession) {
  BYTE h = Create("FoodDB");
  const auto created = tv::test::FolderSnapshot(Ram());
  ASSERT_EQ(Write(h, "r"), SYNCERR_NONE);
  EXPECT_EQ(tv::test::FolderSnapshot(Ram()), created);
  // The handle is deliberately still open, so writing the change falls to the end of the session.
  palm::sync::EndSession();
  palm::PdbDatabase db;
  std::string error;
  ASSERT_TRUE(palm::LoadPdbFile(File("FoodDB"), &db, &error)) << error;
  EXPECT_EQ(db.records.size(), 1u);
  EXPECT_FALSE(fs::exists(File("FoodDB") + ".tmp"));
}

TEST_F(SyncMgrTest, DamagedFilesAreReportedNotRead) {
  ASSERT_EQ(SyncCloseDB(Create("Good")), SYNCERR_NONE);
  // A sound file whose inner name, Other, does not match the name its file stands for. That
  // mismatch alone counts as damage.
  palm::PdbDatabase renamed;
  renamed.name = "Other";
  std::string error;
  ASSERT_TRUE(palm::SavePdbFile(File("Renamed"), renamed, &error)) << error;
  // Empty and Short end before the 78-byte header does. Garbage is long enough for one, but its
  // name field has no NUL.
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"Empty", {}},
      {"Short", Bytes(40, 'x')},
      {"Garbage", Bytes(200, 0xFF)},
  };
  for (const auto& [name, bytes] : files) {
    // The stream lives for one pass of the loop, so its bytes are flushed and the file closed
    // before anything opens it.
    std::ofstream out(File(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  for (const char* name : {"Empty", "Short", "Garbage", "Renamed"}) {
    BYTE h = 0;
    EXPECT_EQ(SyncOpenDB(name, 0, &h, SYNC_MODE_READ), SYNCERR_DAMAGED) << name;
  }
  // Damaged files whose names stand for no database name, or for one spelt otherwise.
  for (const char* file : {"bad%zz.pdb", "%41pple.pdb", "Odd%2.pdb"}) std::ofstream(Ram() + "/" + file) << "x";
  // A search reports each damaged file in its turn, named after the database its file stands
  // for, and goes on to the good one.
  SyncFindDbParams params;
  SyncFindDbResult result;
  std::vector<std::string> damaged;
  std::vector<std::string> names;
  // Only SYNCERR_NOT_FOUND ends the search. A damaged file is reported once and passed over, so
  // the loop must not stop at that error.
  for (SyncErr err; (err = SyncFindDbByTypeCreator(params, &result)) != SYNCERR_NOT_FOUND;) {
    EXPECT_TRUE(err == SYNCERR_NONE || err == SYNCERR_DAMAGED) << err;
    (err == SYNCERR_NONE ? names : damaged).push_back(result.name);
    params.newSearch = false;
  }
  // The empty names are the three odd files in their sorted places: %41pple.pdb first, Odd%2.pdb
  // after Garbage, bad%zz.pdb last. %41 would decode to 'A', but the database Apple belongs in
  // Apple.pdb, so the file stands for no name.
  EXPECT_EQ(damaged, (std::vector<std::string>{"", "Empty", "Garbage", "", "Renamed", "Short", ""}));
  EXPECT_EQ(names, (std::vector<std::string>{"Good"}));
  // A damaged database can still be deleted and made again.
  EXPECT_EQ(SyncDeleteDB("Garbage", 0), SYNCERR_NONE);
  // Create would fail with SYNCERR_ALREADY_EXISTS if the delete had left the damaged file in
  // place.
  EXPECT_NE(Create("Garbage"), 0);
}

TEST(SyncMgrWordTest, HostWordInHandheldOrder) {
  // The handheld keeps the high byte first, so the bytes in memory must read 54 72 6D 56. A
  // little-endian host gets them by swapping the value to 0x566D7254.
  const DWORD value = SyncHostToHHDWord(0x54726D56);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  EXPECT_EQ(std::string(bytes, bytes + 4), "TrmV");
}

}  // namespace
