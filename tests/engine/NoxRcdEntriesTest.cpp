// Inserts, updates and deletes write only the record-id list and change-log entries that change;
// these tests hold the stored lists to the bytes a whole rewrite would leave, over lists that span
// several storage blocks.
#include <map>

#include "tests/engine/NoxInsertTestFixture.h"

namespace tv::test {
namespace {

class NoxRcdEntriesTest : public RowTest {
 protected:
  void SetUp() override {
    RowTest::SetUp();
    Create("K", {{"ID", NOX_UINT16, 0, 1}, {"Name", NOX_CHAR, 10}});
  }

  void InsertKey(std::uint16_t key) {
    ASSERT_EQ(Insert("K", {Fld16(0, key), FldText(1, NOX_CHAR, "x")}), NOX_OK) << db_.errorText;
    listed_[key] = db_.lastRowID;
    log_.push_back({db_.lastRowID, NOX_ATTR_MODIFIED});
  }
  void Rename(std::uint16_t key, const char* name) {
    Values values = {FldText(1, NOX_CHAR, name)};
    ASSERT_EQ(NoxUpdateARecord(&db_, "K", listed_.at(key), values.data(), 1), NOX_OK) << db_.errorText;
    SetLogged(listed_.at(key), NOX_ATTR_MODIFIED);
  }
  void DeleteKeys(const std::vector<std::uint16_t>& keys) {
    std::vector<std::uint16_t> rows;
    for (std::uint16_t key : keys) rows.push_back(listed_.at(key));
    ASSERT_EQ(NoxRemoveTableRows(&db_, Describe("K").get(), rows, nullptr, nullptr), NOX_OK) << db_.errorText;
    for (std::uint16_t key : keys) {
      SetLogged(listed_.at(key), NOX_ATTR_DELETED);
      listed_.erase(key);
    }
  }
  void ClearLog() {
    std::vector<std::uint16_t> rows;
    for (NOX_RCDENTRY& e : log_) {
      rows.push_back(e.rowID);
      e.flags = 0;
    }
    ASSERT_EQ(NoxSetChangeLogFlags(&db_, Describe("K").get(), rows, 0), NOX_OK);
  }
  void SetLogged(std::uint16_t rowID, std::uint16_t flags) {
    for (NOX_RCDENTRY& e : log_) {
      if (e.rowID == rowID) e.flags = flags;
    }
  }

  // The list record holds its own row id and the listed rows in key order, and is no longer; the
  // log record holds the logged entries (it may keep room behind them).
  void ExpectStored(const char* step) {
    DescPtr desc = Describe("K");
    std::vector<NOX_RCDENTRY> list;
    for (const auto& [key, rowID] : listed_) list.push_back({rowID, 0});
    EXPECT_EQ(RowBytes(desc->IndexRowID()), Encode(desc->IndexRowID(), list)) << step;
    const Bytes log = RowBytes(desc->LogRowID());
    const Bytes wanted = Encode(desc->LogRowID(), log_);
    ASSERT_GE(log.size(), wanted.size()) << step;
    EXPECT_EQ(Bytes(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(wanted.size())), wanted) << step;
  }
  Bytes Encode(std::uint16_t own, const std::vector<NOX_RCDENTRY>& entries) const {
    Bytes bytes(2 + 4 * entries.size());
    Put16(&bytes, 0, own);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      Put16(&bytes, 2 + 4 * i, entries[i].rowID);
      Put16(&bytes, 4 + 4 * i, entries[i].flags);
    }
    return bytes;
  }

  // Runs `step` with the storage record of `rowID` unmarked and expects it marked again after,
  // as a whole rewrite marks it even when no byte changes. Memory records carry no such mark.
  template <typename Step>
  void ExpectMarkedBy(std::uint16_t rowID, Step step) {
    const std::uint16_t record = NoxRowIDToRecord(&db_, rowID);
    std::uint16_t attr = 0;
    if (kind() != NOX_KIND_MEMORY) {
      ASSERT_EQ(zpo()->zpoGetRecordAttr(db_.openDatabase, record, &attr), ZPO_ERR_NONE);
      ASSERT_EQ(zpo()->zpoSetRecordAttr(db_.openDatabase, record, attr & ~ZPO_ATTR_MODIFIED), ZPO_ERR_NONE);
    }
    step();
    if (kind() != NOX_KIND_MEMORY) {
      ASSERT_EQ(zpo()->zpoGetRecordAttr(db_.openDatabase, record, &attr), ZPO_ERR_NONE);
      EXPECT_TRUE(attr & ZPO_ATTR_MODIFIED);
    }
  }

  std::map<std::uint16_t, std::uint16_t> listed_;  // key -> row id
  std::vector<NOX_RCDENTRY> log_;                  // in insertion order
};
TV_SCHEMA_TEST_SUITE(NoxRcdEntriesTest);

TEST_P(NoxRcdEntriesTest, ListAndLogHoldWhatAWholeRewriteWouldLeave) {
  // Keys in a scattered order: each insert lands at the front, the end or somewhere inside a list
  // of up to 240 bytes, in 128-byte blocks.
  for (std::uint16_t i = 0; i < 60; ++i) {
    InsertKey(static_cast<std::uint16_t>((i * 37) % 61 + 1));
    ExpectStored("insert");
  }
  ClearLog();
  ExpectStored("log cleared");
  Rename(30, "mid");
  Rename(61, "last");
  ExpectStored("updates");

  DeleteKeys({3, 17, 44, 58, 31});
  ExpectStored("scattered delete");
  DeleteKeys({1});
  ExpectStored("delete at the front");
  InsertKey(17);
  InsertKey(1);
  InsertKey(62);
  ExpectStored("inserts after the deletes");
}

TEST_P(NoxRcdEntriesTest, AWriteThatChangesNoEntryStillMarksTheRecord) {
  for (std::uint16_t key = 1; key <= 40; ++key) InsertKey(key);
  DescPtr desc = Describe("K");
  // Every row is logged as changed already, so the update changes no log byte.
  ExpectMarkedBy(desc->LogRowID(), [&] { Rename(20, "again"); });
  // The last rows go: the entries in front of them stay where they are.
  ExpectMarkedBy(desc->IndexRowID(), [&] { DeleteKeys({40, 39}); });
  ExpectStored("after");
}

TEST_P(NoxRcdEntriesTest, FlagsOfALongLogGoWhereAWalkOfItPutsThem) {
  // A few rows flagged in a log of hundreds are looked up by row id, an index that must follow
  // every write to the log: appends, flag changes and a log damaged to name a row twice.
  for (std::uint16_t i = 0; i < 300; ++i) InsertKey(static_cast<std::uint16_t>((i * 97) % 301 + 1));
  ClearLog();
  Rename(150, "mid");
  Rename(1, "first");
  ExpectStored("updates in a long log");
  DeleteKeys({77});
  DeleteKeys({150});
  ExpectStored("deletes in a long log");
  InsertKey(400);
  InsertKey(77);
  Rename(400, "new");
  Rename(77, "again");
  DeleteKeys({400});
  ExpectStored("rows logged after the first lookups");
  // The log now names row 2's record at two places: both take the flag, as a walk gives them.
  DescPtr desc = Describe("K");
  std::vector<NOX_RCDENTRY> damaged = log_;
  damaged[10].rowID = listed_.at(2);
  ASSERT_EQ(NoxWriteRcdEntries(&db_, desc->LogRowID(), damaged, 10, 11), ZPO_ERR_NONE);
  log_ = damaged;
  Rename(2, "twice");
  ExpectStored("a row logged twice");
}

TEST_P(NoxRcdEntriesTest, AListReadInPlaceKeepsWhatItHeldWhileTheListChanges) {
  for (std::uint16_t key = 1; key <= 40; ++key) InsertKey(static_cast<std::uint16_t>(key * 2));
  NoxRowList before;
  ASSERT_EQ(NoxViewTableRows(&db_, Describe("K").get(), &before), NOX_OK);
  ASSERT_EQ(before.size(), 40u);
  std::vector<std::uint16_t> held;
  for (std::size_t i = 0; i < before.size(); ++i) held.push_back(before.RowID(i));
  InsertKey(1);
  DeleteKeys({40});
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before.RowID(i), held[i]) << i;
  NoxRowList after;
  ASSERT_EQ(NoxViewTableRows(&db_, Describe("K").get(), &after), NOX_OK);
  ASSERT_EQ(after.size(), listed_.size());
  std::size_t i = 0;
  for (const auto& [key, rowID] : listed_) EXPECT_EQ(after.RowID(i++), rowID) << key;
  ExpectStored("after");
}

}  // namespace
}  // namespace tv::test
