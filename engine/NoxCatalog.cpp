// The catalogue of tables, the database password and note, and the purge after a HotSync.
#include "engine/NoxCatalog.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/ByteOrder.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableLists.h"
#include "engine/NoxTableNotes.h"
#include "engine/storage/ZpoContext.h"

namespace {

// Row id of the record that holds the header and the directory. Its record number is looked up
// through NoxRowIDToRecord at each use instead of being kept, because a purge may move records.
constexpr std::uint16_t kHeaderRowID = 1;
// Two bytes stand in front of the header in the record, so the note area starts at 2 + 98,
// straight behind the header.
constexpr std::uint32_t kNoteAt = 2 + NOX_DBHEADER::kSize;  // record offset 100

const char* StorageText(ZPO_ERR err) { return CZpoContext::zpoGetErrorText(err); }

// The null test comes first, so a caller may pass any handle; the functions below ask this before
// they touch openDatabase or the storage context.
bool IsOpen(const NOX_DB* db) { return db && db->openDatabase != 0 && NoxGetContext(db); }

NOX_ERR Fail(NOX_DB* db, NOX_ERR code, const char* text) {
  // The text goes through "%s", so a percent sign in it is never taken for a format.
  NoxSetError(db, "%s", text);
  return code;
}

using nox::schema::Directory;
using nox::schema::ReadDirectory;

// The 98 header bytes alone, from a record 1 long enough to hold them.
ZPO_ERR ReadHeader(NOX_DB* db, NOX_DBHEADER* header) {
  const std::uint16_t record = NoxRowIDToRecord(db, kHeaderRowID);
  std::uint16_t size = 0;
  // Record number 0 means that the row id maps to no record; the storage is then not asked at all.
  ZPO_ERR err = record == 0 ? ZPO_ERR_NOT_FOUND : NoxGetContext(db)->zpoGetRecordSize(db->openDatabase, record, &size);
  if (err == ZPO_ERR_NONE && size < kNoteAt) err = ZPO_ERR_FAILED;
  return err == ZPO_ERR_NONE ? NoxReadDBHeader(db, record, header) : err;
}

// The live entry named `name` (trimmed, unbracketed); null when there is none.
const NOX_SCHEMAENTRY* FindLive(const Directory& rec, const std::string& name) {
  // Dropped entries are passed over, so a dropped table that shares the name cannot hide a live
  // one. The pointer returned points into rec.entries and is good only while that Directory stays
  // unchanged.
  for (const NOX_SCHEMAENTRY& entry : rec.entries) {
    if (!entry.IsDropped() && nox::schema::NamesEqual(entry.Name(), name)) return &entry;
  }
  return nullptr;
}

// Both table counters are read here and differ only in the header offset. *count is written on
// success alone, so a caller's value survives a failure.
NOX_ERR HeaderCount(NOX_DB* db, std::uint16_t* count, std::uint16_t offset) {
  if (!IsOpen(db) || !count) return Fail(db, NOX_ERR_PARAM, "Function:NoxUseDatabase,Parameter Error!");
  NOX_DBHEADER header;
  if (const ZPO_ERR err = ReadHeader(db, &header); err != ZPO_ERR_NONE) {
    NoxSetError(db, "Function:NoxGetTableNums,ReadRecordFast Error at [%s]!", StorageText(err));
    return NOX_ERR_STORAGE;
  }
  *count = header.u16(offset);
  return NOX_OK;
}

// Directory entries encoded in the database's byte order.
std::vector<std::uint8_t> EncodeEntries(const NOX_DB* db, const std::vector<NOX_SCHEMAENTRY>& entries) {
  std::vector<std::uint8_t> bytes(NOX_SCHEMAENTRY::kSize * entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::memcpy(&bytes[NOX_SCHEMAENTRY::kSize * i], entries[i].bytes.data(), NOX_SCHEMAENTRY::kSize);
  }
  // The swap works on the copied bytes, so the caller's entries keep the order in which their
  // fields can be read.
  if (nox::schema::Handheld(db) && !entries.empty()) {
    SwapSchemaEntries(bytes.data(), static_cast<std::uint16_t>(entries.size()));
  }
  return bytes;
}

// Removes from storage every record flagged deleted or empty and clears the attribute word of
// every record flagged changed. Row ids of removed records are released, so the handle's map
// never names a record that is gone.
ZPO_ERR PurgeStorageRecords(NOX_DB* db) {
  CZpoContext* zpo = NoxGetContext(db);
  const ZPO_DBREF ref = db->openDatabase;
  std::uint16_t count = 0;
  ZPO_DBSIZES sizes{};
  // Either failure returns before a record has been touched; both numbers are needed to bound the
  // walk below.
  if (ZPO_ERR err = zpo->zpoGetRecordCount(ref, &count)) return err;
  if (ZPO_ERR err = zpo->zpoGetDatabaseInfo(ref, &sizes)) return err;
  // The walk goes on past a failure, so that every record it can still purge is purged; the
  // first failure is the answer.
  ZPO_ERR failure = ZPO_ERR_NONE;
  // Hands its argument back, so a call can be wrapped in a condition and have its failure
  // remembered in the same step.
  auto note = [&failure](ZPO_ERR err) {
    if (failure == ZPO_ERR_NONE) failure = err;
    return err;
  };
  // The handle's map turned round: slot i of rowIDMap holds the record of row id i + 1, so
  // rowIDMap[4] == 9 gives rowOfRecord[9] = 5. There is a slot for each 16-bit record number, and
  // 0 means that no row id names the record.
  std::vector<std::uint16_t> rowOfRecord(0x10000, 0);
  for (std::size_t i = 0; i < db->rowIDMap.size(); ++i) {
    if (db->rowIDMap[i] != 0) rowOfRecord[db->rowIDMap[i]] = static_cast<std::uint16_t>(i + 1);
  }
  std::uint16_t answered = 0;
  // Record numbers may have gaps, so the walk ends when as many records have answered as were
  // counted, or at the capacity. With records 1, 2 and 7 the count is 3; numbers 3 to 6 do not
  // answer and r stops after 7. Removals do not disturb this, since count was taken beforehand.
  // The 32-bit r can pass 65535 without wrapping to 0.
  for (std::uint32_t r = 1; answered < count && r <= sizes.recordCapacity; ++r) {
    const std::uint16_t record = static_cast<std::uint16_t>(r);
    std::uint16_t attr = 0;
    std::uint16_t size = 0;
    // A number whose attributes cannot be read counts as unused: it is neither answered nor noted
    // as a failure.
    if (zpo->zpoGetRecordAttr(ref, record, &attr) != ZPO_ERR_NONE) continue;
    ++answered;
    // A size that cannot be read says nothing about the record, which is then left as it is.
    if (note(zpo->zpoGetRecordSize(ref, record, &size)) != ZPO_ERR_NONE) continue;
    if ((attr & ZPO_ATTR_DELETED) || size == 0) {
      // The header's record is kept whatever its flags say. A row id is released only after its
      // record has really gone, so a failed removal leaves the mapping in place.
      if (record != NoxRowIDToRecord(db, kHeaderRowID) && note(zpo->zpoRemoveRecord(ref, record)) == ZPO_ERR_NONE &&
          rowOfRecord[record] != 0) {
        NoxRemoveRowID(db, rowOfRecord[record]);
      }
    } else if (attr & ZPO_ATTR_MODIFIED) {
      note(zpo->zpoSetRecordAttr(ref, record, 0));
    }
  }
  // The count follows the storage as a fresh open would see it.
  if (zpo->zpoGetRecordCount(ref, &count) == ZPO_ERR_NONE) db->recordCount = count;

  // The header is given the map size that closing would write, so that a close after the purge
  // finds nothing to write and record 1 stays unmarked.
  const std::uint16_t record1 = NoxRowIDToRecord(db, kHeaderRowID);
  // Taken after the removals, which may have changed the map. The value is the highest record
  // number named in the map, not the map's length: a map of {1, 4, 0, 2} gives 4.
  const auto highest = std::max_element(db->rowIDMap.begin(), db->rowIDMap.end());
  NOX_DBHEADER header;
  std::uint16_t attr = 0;
  // With an empty map, an unreadable header or a size that already matches, record 1 is not
  // written.
  if (highest == db->rowIDMap.end() || ReadHeader(db, &header) != ZPO_ERR_NONE ||
      header.u16(NOX_DBHEADER::kRowIDMapSize) == *highest) {
    return failure;
  }
  header.setU16(NOX_DBHEADER::kRowIDMapSize, *highest);
  // The walk has already passed record 1, so a mark set by this write would stay. Only the
  // modified bit is taken off; the record's other attributes are kept.
  if (note(NoxWriteDBHeader(db, record1, header)) == ZPO_ERR_NONE && zpo->zpoGetRecordAttr(ref, record1, &attr) == ZPO_ERR_NONE) {
    note(zpo->zpoSetRecordAttr(ref, record1, static_cast<std::uint16_t>(attr & ~ZPO_ATTR_MODIFIED)));
  }
  return failure;
}

}  // namespace

// Answers from a counter in the header, without reading the directory entries.
NOX_ERR NoxGetTableNums(NOX_DB* db, std::uint16_t* count) { return HeaderCount(db, count, NOX_DBHEADER::kLiveTables); }

NOX_ERR NoxGetTableDetailNums(NOX_DB* db, std::uint16_t* count) {
  // The counter that NoxHotSyncClearRec sets to the number of entries it keeps.
  return HeaderCount(db, count, NOX_DBHEADER::kDirectoryEntries);
}

// The list is emptied before the directory is read, so after a read failure the caller holds no
// names from an earlier call.
NOX_ERR NoxListTables(NOX_DB* db, std::vector<std::string>* names) {
  if (!IsOpen(db) || !names) return Fail(db, NOX_ERR_PARAM, "Function:NoxListTables,Parameter Error!");
  names->clear();
  Directory rec;
  if (nox::schema::ReadWholeDirectory(db, &rec, true) != ZPO_ERR_NONE) {
    if (rec.damaged) return nox::schema::DamagedDirectory(db, "NoxListTables");
    return Fail(db, NOX_ERR_RECORD_ACCESS, "Function:NoxListTables,Open Record Error On the Palm Device!");
  }
  for (const NOX_SCHEMAENTRY& entry : rec.entries) {
    if (!entry.IsDropped()) names->emplace_back(entry.Name());
  }
  return NOX_OK;
}

// Unlike NoxListTables, this hands over dropped entries too; a caller that wants live tables must
// test IsDropped() itself.
NOX_ERR NoxListTableDetails(NOX_DB* db, std::vector<NOX_SCHEMAENTRY>* entries) {
  if (!IsOpen(db) || !entries) return Fail(db, NOX_ERR_PARAM, "Function:NoxListTableDetails,Parameter Error!");
  entries->clear();
  Directory rec;
  if (nox::schema::ReadWholeDirectory(db, &rec, false) != ZPO_ERR_NONE) {
    return Fail(db, NOX_ERR_STORAGE, "Function:NoxListTableDetails,Open Record Error On the Palm Device!");
  }
  *entries = std::move(rec.entries);
  return NOX_OK;
}

NOX_ERR NoxGetTableIDByName(NOX_DB* db, const char* name, std::uint16_t* tableID) {
  if (!IsOpen(db) || !name || !tableID) return Fail(db, NOX_ERR_PARAM, "Function:NoxUseDatabase,Parameter Error!");
  Directory rec;
  if (ReadDirectory(db, &rec, true) != ZPO_ERR_NONE) {
    if (rec.damaged) return nox::schema::DamagedDirectory(db, "NoxGetTableIDByName");
    return Fail(db, NOX_ERR_RECORD_ACCESS, "Function:NoxListTables,Open Record Error On the Palm Device!");
  }
  // FindLive expects a trimmed name without brackets, so the caller's spelling goes through
  // PrepareName first.
  const NOX_SCHEMAENTRY* entry = FindLive(rec, nox::schema::PrepareName(name));
  // An unknown name sets no error text and leaves *tableID as it was.
  if (!entry) return NOX_ERR_NOT_FOUND;
  *tableID = entry->TableID();
  return NOX_OK;
}

NOX_ERR NoxGetTableNameByID(NOX_DB* db, std::uint16_t tableID, std::string* name) {
  if (!IsOpen(db) || !name) return Fail(db, NOX_ERR_PARAM, "Function:NoxGetTableNameByID,Parameter Error!");
  name->clear();
  Directory rec;
  if (ReadDirectory(db, &rec, true) != ZPO_ERR_NONE) {
    if (rec.damaged) return nox::schema::DamagedDirectory(db, "NoxGetTableNameByID");
    return Fail(db, NOX_ERR_RECORD_ACCESS, "Function:NoxListTables,Open Record Error On the Palm Device!");
  }
  // Dropped entries are tested as well as the id, so the id of a dropped table answers "not
  // found", with *name left empty.
  for (const NOX_SCHEMAENTRY& entry : rec.entries) {
    if (!entry.IsDropped() && entry.TableID() == tableID) {
      name->assign(entry.Name());
      return NOX_OK;
    }
  }
  return NOX_ERR_NOT_FOUND;
}

static NOX_ERR NoxSetDatabasePasswordInStatement(NOX_DB* db, const char* password) {
  if (!IsOpen(db)) return Fail(db, NOX_ERR_PARAM, "Function:NoxUseDatabase,Parameter Error!");
  // Null and "" both give length 0, which clears the password.
  const std::size_t length = password ? std::strlen(password) : 0;
  // Checked before anything is read or copied, because the memcpy below relies on this bound. A
  // password that is too long changes nothing.
  if (length > NOX_MAX_PASSWORD) return NOX_ERR_PARAM;
  NOX_DBHEADER header;
  if (const ZPO_ERR err = ReadHeader(db, &header); err != ZPO_ERR_NONE) {
    NoxSetError(db, "Function:NoxSetDatabasePassword,ReadRecordFast Error at [%s]!", StorageText(err));
    return NOX_ERR_STORAGE;
  }
  // The whole field is zeroed first, or a shorter password would keep the tail of the old one:
  // "abc" written over "secret" would read back as "abcret".
  std::memset(&header.bytes[NOX_DBHEADER::kPassword], 0, NOX_DBHEADER::kPasswordSize);
  if (length > 0) std::memcpy(&header.bytes[NOX_DBHEADER::kPassword], password, length);
  if (const ZPO_ERR err = NoxWriteDBHeader(db, NoxRowIDToRecord(db, kHeaderRowID), header); err != ZPO_ERR_NONE) {
    NoxSetError(db, "Function:NoxSetDatabasePassword,WriteRecordFast Error at [%s]!", StorageText(err));
    return NOX_ERR_STORAGE;
  }
  return NOX_OK;
}

NOX_ERR NoxSetDatabasePassword(NOX_DB* db, const char* password) {
  // The header's read and its write both run inside one NoxStatement call, so the two belong to
  // the same statement.
  return NoxStatement(db, [&] { return NoxSetDatabasePasswordInStatement(db, password); });
}

NOX_ERR NoxGetDatabasePassword(NOX_DB* db, char* password) {
  if (!IsOpen(db) || !password) return Fail(db, NOX_ERR_PARAM, "Function:NoxUseDatabase,Parameter Error!");
  NOX_DBHEADER header;
  if (const ZPO_ERR err = ReadHeader(db, &header); err != ZPO_ERR_NONE) {
    NoxSetError(db, "Function:NoxSetDatabasePassword,ReadRecordFast Error at [%s]!", StorageText(err));
    return NOX_ERR_STORAGE;
  }
  // The full field is copied however short the password is, so the caller's buffer must hold
  // kPasswordSize bytes. The last byte is then forced to zero, which ends the string even when the
  // stored field has no terminator.
  std::memcpy(password, &header.bytes[NOX_DBHEADER::kPassword], NOX_DBHEADER::kPasswordSize);
  password[NOX_DBHEADER::kPasswordSize - 1] = '\0';
  return NOX_OK;
}

static NOX_ERR NoxSetDatabaseNoteInStatement(NOX_DB* db, const char* note) {
  if (!IsOpen(db)) return Fail(db, NOX_ERR_PARAM, "Function:NoxSetDatabaseNote,Parameter Error!");
  // A null note is treated as an empty one, which removes the stored note.
  const std::string text(note ? note : "");
  if (text.size() > NOX_MAX_NOTE) return Fail(db, NOX_ERR_PARAM, "Function:NoxSetDatabaseNote,Notes is Larger than 32K!");
  Directory rec;
  if (ReadDirectory(db, &rec, true) != ZPO_ERR_NONE) {
    if (rec.damaged) return nox::schema::DamagedDirectory(db, "NoxSetDatabaseNote");
    return Fail(db, NOX_ERR_RECORD_ACCESS,
                text.empty() ? "Function:NoxSetDatabaseNote,Open Record Error On the Palm Device!"
                             : "Function:NoxGetTableNums,Open Record Error On the Palm Device!");
  }
  // Read before the header's directory offset changes below, since RewriteArea must be told the
  // size of the area as it still stands in the record.
  const std::uint32_t oldArea = rec.NoteLength();
  if (text.empty() && oldArea == 0) return NOX_OK;
  // The directory moves when the note's area changes size. The offset counts from the header, not
  // from the record's two leading bytes: an area of 20 bytes gives 98 + 20 = 118.
  rec.header.setU16(NOX_DBHEADER::kDirectoryOffset,
                    static_cast<std::uint16_t>(NOX_DBHEADER::kSize + nox::note::AreaSize(text.size())));
  // The first 100 bytes are taken as stored, then the header part is replaced. The two leading
  // bytes are already in the database's order, so only the header is swapped back for a handheld
  // database.
  std::vector<std::uint8_t> prefix(rec.bytes.begin(), rec.bytes.begin() + kNoteAt);
  std::memcpy(&prefix[2], rec.header.bytes.data(), NOX_DBHEADER::kSize);
  if (nox::schema::Handheld(db)) SwapDBHeader(&prefix[2]);
  if (const ZPO_ERR err = nox::note::RewriteArea(db, rec.record, rec.bytes, prefix, oldArea, text);
      err != ZPO_ERR_NONE) {
    NoxSetError(db, "Palm Operation failure of [%s]!", StorageText(err));
    return NOX_ERR_RECORD_ACCESS;
  }
  return NOX_OK;
}

NOX_ERR NoxSetDatabaseNote(NOX_DB* db, const char* note) {
  return NoxStatement(db, [&] { return NoxSetDatabaseNoteInStatement(db, note); });
}

NOX_ERR NoxGetDatabaseNoteLength(NOX_DB* db, std::uint16_t* length) {
  if (!length) return NOX_ERR_PARAM;
  *length = 0;
  if (!IsOpen(db)) return Fail(db, NOX_ERR_PARAM, "Function:NoxGetDatabaseNoteLength,Parameter Error!");
  Directory rec;
  if (const ZPO_ERR err = ReadDirectory(db, &rec, false); err != ZPO_ERR_NONE) {
    NoxSetError(db, "Function:NoxGetDatabaseNoteLength,ReadRecordFast Error at [%s]!", StorageText(err));
    return NOX_ERR_STORAGE;
  }
  *length = static_cast<std::uint16_t>(rec.NoteLength());
  return NOX_OK;
}

NOX_ERR NoxGetDatabaseNote(NOX_DB* db, std::string* note) {
  if (!note) return NOX_ERR_PARAM;
  note->clear();
  if (!IsOpen(db)) return Fail(db, NOX_ERR_PARAM, "Function:NoxGetDatabaseNote,Parameter Error!");
  Directory rec;
  if (const ZPO_ERR err = ReadDirectory(db, &rec, false); err != ZPO_ERR_NONE) {
    NoxSetError(db, "Function:NoxGetDatabaseNote,ReadRecordFast Error at [%s]!", StorageText(err));
    return NOX_ERR_STORAGE;
  }
  const char* area = reinterpret_cast<const char*>(&rec.bytes[kNoteAt]);
  note->assign(area, strnlen(area, rec.NoteLength()));
  return NOX_OK;
}

static NOX_ERR NoxHotSyncClearRecInStatement(NOX_DB* db, bool directoryOnly) {
  if (!IsOpen(db)) return NOX_ERR_PARAM;
  const char* const openFailure = "Function:NoxHotSyncClearRec,Open Record Error On the Palm Device!";
  // The purge writes the directory back whole.
  Directory rec;
  if (nox::schema::ReadWholeDirectory(db, &rec, true) != ZPO_ERR_NONE) {
    if (rec.damaged) return nox::schema::DamagedDirectory(db, "NoxHotSyncClearRec");
    return Fail(db, NOX_ERR_RECORD_ACCESS, openFailure);
  }
  if (rec.entries.empty()) return NOX_OK;

  std::vector<NOX_SCHEMAENTRY> kept;
  NOX_ERR logFailure = NOX_OK;
  for (const NOX_SCHEMAENTRY& entry : rec.entries) {
    if (entry.IsDropped()) continue;
    const NOX_ERR err = NoxClearTableChangeLog(db, std::string(entry.Name()).c_str());
    if (logFailure == NOX_OK) logFailure = err;
    kept.push_back(entry);
  }

  // The tables' purges may have moved records; record 1 is taken afresh for the directory.
  const std::size_t discarded = rec.entries.size() - kept.size();
  if (ReadDirectory(db, &rec, true) != ZPO_ERR_NONE) {
    if (rec.damaged) return nox::schema::DamagedDirectory(db, "NoxHotSyncClearRec");
    return Fail(db, NOX_ERR_RECORD_ACCESS, openFailure);
  }
  db->changeStamp = NoxStampOfNow();
  rec.header.setU16(NOX_DBHEADER::kDirectoryEntries, static_cast<std::uint16_t>(kept.size()));
  rec.header.setU32(NOX_DBHEADER::kChangeStamp, db->changeStamp);
  CZpoContext* zpo = NoxGetContext(db);
  const std::vector<std::uint8_t> entries = EncodeEntries(db, kept);
  ZPO_ERR err = NoxWriteDBHeader(db, rec.record, rec.header);
  if (err == ZPO_ERR_NONE && !entries.empty()) {
    err = zpo->zpoWriteRecord(db->openDatabase, rec.record, entries.data(), static_cast<std::uint16_t>(rec.EntryAt(0)),
                              static_cast<std::uint16_t>(entries.size()));
  }
  if (err == ZPO_ERR_NONE && discarded > 0) {
    err = zpo->zpoResizeRecord(db->openDatabase, rec.record,
                               static_cast<std::uint16_t>(rec.EntryAt(0) + entries.size()));
  }
  if (err != ZPO_ERR_NONE) {
    NoxSetError(db, "Palm Operation failure of [%s]!", StorageText(err));
    return NOX_ERR_RECORD_ACCESS;
  }
  if (!directoryOnly) err = PurgeStorageRecords(db);
  if (err != ZPO_ERR_NONE) {
    NoxSetError(db, "Palm Operation failure of [%s]!", StorageText(err));
    return NOX_ERR_RECORD_ACCESS;
  }
  return logFailure;
}

NOX_ERR NoxHotSyncClearRec(NOX_DB* db, bool directoryOnly) {
  return NoxStatement(db, [&] { return NoxHotSyncClearRecInStatement(db, directoryOnly); });
}

static NOX_ERR NoxRemoveRcdIDInStatement(NOX_DB* db, const char* tableName, std::uint16_t rowID) {
  if (!db) return NOX_ERR_PARAM;
  NOX_TBLDESC* loaded = nullptr;
  if (const NOX_ERR err = NoxLoadTableDesc(db, tableName, &loaded); err != NOX_OK) return err;
  const std::unique_ptr<NOX_TBLDESC> desc(loaded);
  std::vector<NOX_RCDENTRY> log;
  if (desc->LogRowID() != 0) {
    if (const ZPO_ERR err = NoxReadRcdEntries(db, desc->LogRowID(), desc->LogCount(), &log); err != ZPO_ERR_NONE) {
      NoxSetError(db, "Palm Operation failure of [%s]!", StorageText(err));
      return NOX_ERR_RECORD_ACCESS;
    }
  }
  const bool logged = std::any_of(log.begin(), log.end(), [rowID](const NOX_RCDENTRY& e) { return e.rowID == rowID; });
  const std::uint32_t tableStamp = desc->Stamp();
  const std::uint32_t handleStamp = db->changeStamp;
  const NOX_ERR err = NoxRemoveTableRows(db, desc.get(), {rowID}, nullptr, nullptr);
  if (err == NOX_ERR_NOT_FOUND) return NOX_OK;
  if (err != NOX_OK || logged) return err;
  // Only a change-log entry marked deleted is news for the next HotSync; without one the stamps
  // stay as they were.
  db->changeStamp = handleStamp;
  desc->SetStamp(tableStamp);
  std::uint16_t descRowID = 0;
  if (const NOX_ERR found = GetRcdIDOfSchemaTbl(db, std::string(desc->Name()).c_str(), &descRowID); found != NOX_OK) {
    return found;
  }
  return NoxWriteTableHeader(db, descRowID, desc.get());
}

NOX_ERR NoxRemoveRcdID(NOX_DB* db, const char* tableName, std::uint16_t rowID) {
  return NoxStatement(db, [&] { return NoxRemoveRcdIDInStatement(db, tableName, rowID); });
}
