// Table notes, keys and the change-log purge.
#include "engine/NoxTableNotes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/ByteOrder.h"
#include "engine/NoxTableLists.h"
#include "engine/storage/ZpoContext.h"

namespace {

using DescPtr = std::unique_ptr<NOX_TBLDESC>;

// The first two bytes of a stored record are its own row id, so header offsets are shifted by 2 to
// become record offsets.
constexpr std::uint32_t kHeaderAt = 2;
constexpr std::uint32_t kNoteAt = kHeaderAt + NOX_TBLDESC::kSize;  // record offset 88
// Record sizes are passed to the storage layer as 16-bit values, so a larger size would be cut off
// by the casts below.
constexpr std::uint32_t kMaxRecord = 0xFFFF;

// Puts the storage layer's text for err into the handle and returns code unchanged, so a caller
// can report and return in one expression.
NOX_ERR PalmFailure(NOX_DB* db, NOX_ERR code, ZPO_ERR err) {
  NoxSetError(db, "Palm Operation failure of [%s]!", CZpoContext::zpoGetErrorText(err));
  return code;
}

// A whole descriptor record, as taken from the storage layer, with its host-order header.
struct DescRecord {
  std::uint16_t record = 0;
  // These bytes stay in the database's byte order; only the separate header copy is converted to
  // host order.
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, NOX_TBLDESC::kSize> header{};

  // The offset counts from the start of the header, not of the record: 86 means the field list
  // follows the header directly and there is no note. It is meaningful only once TakeDescRecord
  // has filled the header.
  std::uint16_t ListOffset() const { return base::bytes::GetU16LE(&header[NOX_TBLDESC::kFieldListOffset]); }
};

// Takes the descriptor record `rowID` and gives it back unchanged, keeping a copy. A field-list
// offset that does not fit the record answers ZPO_ERR_FAILED.
ZPO_ERR TakeDescRecord(NOX_DB* db, std::uint16_t rowID, DescRecord* out) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo) return ZPO_ERR_INACTIVE_DB;
  out->record = NoxRowIDToRecord(db, rowID);
  // Record number 0 stands for a row id that has no record.
  if (out->record == 0) return ZPO_ERR_NOT_FOUND;
  std::uint16_t size = 0;
  std::uint8_t* bytes = nullptr;
  const ZPO_ERR err = zpo->zpoQueryRecord(db->openDatabase, out->record, &size, &bytes);
  if (err != ZPO_ERR_NONE) return err;
  // The copy is made before the release, because the pointer belongs to the storage layer and is
  // not used after the record is given back.
  out->bytes.assign(bytes, bytes + size);
  zpoReleaseUnchanged(zpo, db->openDatabase, out->record);
  // The record must hold row id and header, 88 bytes, before the header is copied out. Checking
  // after the release means that a refusal never leaves the record taken.
  if (size < kNoteAt) return ZPO_ERR_FAILED;
  std::memcpy(out->header.data(), &out->bytes[kHeaderAt], NOX_TBLDESC::kSize);
  if (nox::schema::Handheld(db)) SwapTableHeader(out->header.data());
  const std::uint32_t listOffset = out->ListOffset();
  // The lower bound keeps the note area size, offset minus 86, from wrapping below zero; the upper
  // bound keeps the area inside the record. In a record of 100 bytes, offsets 86 to 98 pass.
  if (listOffset < NOX_TBLDESC::kSize || kHeaderAt + listOffset > size) return ZPO_ERR_FAILED;
  return ZPO_ERR_NONE;
}

// The descriptor record rebuilt with a note area of `note` (none when empty) in front of its
// unchanged field list and value blocks.
ZPO_ERR RewriteNoteArea(NOX_DB* db, DescRecord* desc, const std::string& note) {
  // The old size has to be taken before the next statement overwrites the offset it is derived
  // from. An offset of 92 gives an area of 6 bytes.
  const std::uint32_t oldArea = desc->ListOffset() - NOX_TBLDESC::kSize;
  // Moving the field-list offset is what records the note's size; no length is stored elsewhere. A
  // note of 5 characters takes 6 bytes and gives offset 92. The longest note allowed, 32768
  // characters, gives 32856, which still fits 16 bits.
  base::bytes::PutU16LE(&desc->header[NOX_TBLDESC::kFieldListOffset],
                       static_cast<std::uint16_t>(NOX_TBLDESC::kSize + nox::note::AreaSize(note.size())));
  // Starting from the stored 88 bytes keeps the row id in front; the header behind it is then
  // replaced by the edited copy and turned back into the database's byte order.
  std::vector<std::uint8_t> prefix(desc->bytes.begin(), desc->bytes.begin() + kNoteAt);
  std::memcpy(&prefix[kHeaderAt], desc->header.data(), NOX_TBLDESC::kSize);
  if (nox::schema::Handheld(db)) SwapTableHeader(&prefix[kHeaderAt]);
  return nox::note::RewriteArea(db, desc->record, desc->bytes, prefix, oldArea, note);
}

// The handle must be given, have a database open and have a storage context; the order of the
// tests keeps a null handle from being read.
bool IsOpen(const NOX_DB* db) { return db && db->openDatabase != 0 && NoxGetContext(db); }

// The shared start of the two note readers: checks, lookup and the descriptor record.
NOX_ERR ReadNoteArea(NOX_DB* db, const char* tableName, bool outGiven, const char* paramText, const char* nullText,
                     DescRecord* desc) {
  // The handle is judged by its creator and path here. A missing storage context is found later by
  // TakeDescRecord and reported as a storage failure.
  if (!db || db->creator == 0 || db->path[0] == '\0') {
    NoxSetError(db, "%s", paramText);
    return NOX_ERR_PARAM;
  }
  if (!tableName || !outGiven) {
    NoxSetError(db, "%s", nullText);
    return NOX_ERR_PARAM;
  }
  std::uint16_t rowID = 0;
  if (const NOX_ERR err = GetRcdIDOfSchemaTbl(db, nox::schema::PrepareName(tableName).c_str(), &rowID); err != NOX_OK) {
    return err;
  }
  if (const ZPO_ERR err = TakeDescRecord(db, rowID, desc); err != ZPO_ERR_NONE) {
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  }
  return NOX_OK;
}

}  // namespace

namespace nox::note {

std::uint32_t AreaSize(std::size_t length) {
  // An even length gets a terminator and a rounding byte, an odd one only the terminator: 4 and 5
  // characters both take 6 bytes, 6 characters take 8.
  return length == 0 ? 0 : static_cast<std::uint32_t>(length + 2 - (length & 1));
}

ZPO_ERR RewriteArea(NOX_DB* db, std::uint16_t record, const std::vector<std::uint8_t>& old,
                    const std::vector<std::uint8_t>& prefix, std::uint32_t oldArea, const std::string& note) {
  const std::uint32_t areaAt = static_cast<std::uint32_t>(prefix.size());
  const std::uint32_t oldSize = static_cast<std::uint32_t>(old.size());
  // Without this check the subtraction for the new size and the length of the tail copy could wrap
  // below zero and reach past the old bytes.
  if (areaAt < kHeaderAt || areaAt + oldArea > oldSize) return ZPO_ERR_FAILED;
  const std::uint32_t newArea = AreaSize(note.size());
  // With a record of 200 bytes, an old area of 6 and a new note of 9 characters (area 10), the new
  // size is 204, and the 106 bytes behind the note move from offset 94 to 98.
  const std::uint32_t newSize = oldSize - oldArea + newArea;
  if (newSize > kMaxRecord) return ZPO_ERR_NO_SPACE;
  // The zero fill supplies the note's terminator and its rounding byte, since only the text itself
  // is copied in.
  std::vector<std::uint8_t> bytes(newSize, 0);
  std::memcpy(bytes.data(), prefix.data(), areaAt);
  std::memcpy(&bytes[areaAt], note.data(), note.size());
  std::memcpy(&bytes[areaAt + newArea], &old[areaAt + oldArea], oldSize - areaAt - oldArea);

  CZpoContext* zpo = NoxGetContext(db);
  const ZPO_DBREF ref = db->openDatabase;
  ZPO_ERR err = ZPO_ERR_NONE;
  if (newSize > oldSize) err = zpo->zpoResizeRecord(ref, record, static_cast<std::uint16_t>(newSize));
  if (err == ZPO_ERR_NONE) {
    // Writing starts behind the row id, so the first two bytes of the prefix only hold the place
    // and the stored row id is left alone.
    err = zpo->zpoWriteRecord(ref, record, &bytes[kHeaderAt], kHeaderAt, static_cast<std::uint16_t>(newSize - kHeaderAt));
  }
  // The record is cut only after a successful write; cutting it earlier, or after a failed one,
  // would lose the end of the field data still stored there.
  if (err == ZPO_ERR_NONE && newSize < oldSize) err = zpo->zpoResizeRecord(ref, record, static_cast<std::uint16_t>(newSize));
  return err;
}

}  // namespace nox::note

// Does the work of NoxSetTableNote and opens no statement itself, so it is to be reached through
// that wrapper. Lookup, argument checks and the copy of the descriptor record come before the
// single rewrite, so a refusal there leaves the record as it was.
static NOX_ERR NoxSetTableNoteInStatement(NOX_DB* db, const char* tableName, const char* note) {
  if (!IsOpen(db) || !tableName) {
    NoxSetError(db, "Function:NoxSetTableNote,Parameter Error!");
    return NOX_ERR_PARAM;
  }
  std::uint16_t rowID = 0;
  if (const NOX_ERR err = GetRcdIDOfSchemaTbl(db, nox::schema::PrepareName(tableName).c_str(), &rowID); err != NOX_OK) {
    return err;
  }
  // A null note becomes the empty text, which from here on means removal.
  const std::string text(note ? note : "");
  if (text.size() > NOX_MAX_NOTE) {
    NoxSetError(db, "Function:NoxSetTableNote,Notes is Larger than 32K!");
    return NOX_ERR_PARAM;
  }
  DescRecord desc;
  if (const ZPO_ERR err = TakeDescRecord(db, rowID, &desc); err != ZPO_ERR_NONE) {
    if (text.empty()) {
      NoxSetError(db, "Function:NoxSetTableNote,Open Record Error On the Palm Device!");
      return NOX_ERR_RECORD_ACCESS;
    }
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  }
  // There is no note to remove, so nothing is written.
  if (text.empty() && desc.ListOffset() == NOX_TBLDESC::kSize) return NOX_OK;
  if (!text.empty()) {
    // Removing a note is no change of the table's definition; setting one is.
    db->changeStamp = NoxStampOfNow();
    // The stamp goes into the host-order header copy only; RewriteNoteArea stores it in the same
    // write as the note and the new offset.
    base::bytes::PutU32LE(&desc.header[NOX_TBLDESC::kStamp], db->changeStamp);
  }
  const ZPO_ERR err = RewriteNoteArea(db, &desc, text);
  return err == ZPO_ERR_NONE ? NOX_OK : PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
}

NOX_ERR NoxSetTableNote(NOX_DB* db, const char* tableName, const char* note) {
  return NoxStatement(db, [&] { return NoxSetTableNoteInStatement(db, tableName, note); });
}

NOX_ERR NoxGetTableNoteLength(NOX_DB* db, const char* tableName, std::uint16_t* length) {
  // Cleared before any check, so every failure leaves the caller with 0.
  if (length) *length = 0;
  DescRecord desc;
  const NOX_ERR err = ReadNoteArea(db, tableName, length != nullptr, "Function:NoxGetTableNoteLength,Parameter Error!",
                                   "Function:NoxGetTableNoteLength,Parameter Cannot be NULL!", &desc);
  if (err != NOX_OK) return err;
  *length = static_cast<std::uint16_t>(desc.ListOffset() - NOX_TBLDESC::kSize);
  return NOX_OK;
}

NOX_ERR NoxGetTableNote(NOX_DB* db, const char* tableName, std::string* note) {
  if (note) note->clear();
  DescRecord desc;
  const NOX_ERR err = ReadNoteArea(db, tableName, note != nullptr, "Function:NoxUseDatabase,Parameter Error!",
                                   "Function:NoxGetTableNote,Parameter Cannot be NULL!", &desc);
  if (err != NOX_OK) return err;
  const char* area = reinterpret_cast<const char*>(&desc.bytes[kNoteAt]);
  // The area size bounds the search for the terminator, so an area lacking one ends with the area.
  // Without a note the bound is 0 and the result is empty.
  note->assign(area, strnlen(area, desc.ListOffset() - NOX_TBLDESC::kSize));
  return NOX_OK;
}

// Makes the fields whose positions are in orders the table's key, the first being key level 1.
// With orders {3, 1}, the field of order 3 gets level 1 and the field of order 1 gets level 2.
// Descriptor and record-id list are both brought in line with the new key.
static NOX_ERR NoxSetTableKeyInStatement(NOX_DB* db, const char* tableName, const std::uint16_t* orders, int count) {
  if (!db || !tableName || !orders || count <= 0 || count > NOX_MAX_KEYS) return NOX_ERR_PARAM;
  const std::string name = nox::schema::PrepareName(tableName);
  std::uint16_t rowID = 0;
  if (const NOX_ERR err = GetRcdIDOfSchemaTbl(db, name.c_str(), &rowID); err != NOX_OK) return err;
  NOX_TBLDESC* loaded = nullptr;
  if (const NOX_ERR err = NoxDescribeTable(db, name.c_str(), &loaded); err != NOX_OK) return err;
  // Owns the loaded descriptor, so each return below frees it.
  const DescPtr desc(loaded);

  // Every position must name its own field: a key count that disagrees with the key levels would
  // leave a key no record can be ordered or found by.
  std::vector<int> fieldOf(static_cast<std::size_t>(count), -1);
  for (int j = 0; j < count; ++j) {
    for (std::uint16_t i = 0; i < desc->FieldCount(); ++i) {
      if (desc->fields[i].FldOrder() == orders[j]) fieldOf[j] = i;
    }
    // A value of -1 means no field has that position. The count looks only at earlier entries, so
    // orders {2, 2} is refused at the second one.
    if (fieldOf[j] < 0 || std::count(fieldOf.begin(), fieldOf.begin() + j, fieldOf[j]) > 0) return NOX_ERR_PARAM;
  }
  // All levels are cleared first, so that fields of the former key which are not in the new one do
  // not stay key fields.
  for (std::uint16_t i = 0; i < desc->FieldCount(); ++i) desc->fields[i].SetKeyLevel(0);
  for (int j = 0; j < count; ++j) desc->fields[fieldOf[j]].SetKeyLevel(static_cast<std::uint8_t>(j + 1));
  desc->SetKeyCount(static_cast<std::uint8_t>(count));
  db->changeStamp = NoxStampOfNow();
  desc->SetStamp(db->changeStamp);

  std::vector<std::uint8_t> encoded;
  // Encoding comes before the first write, so a descriptor that cannot be encoded leaves the
  // stored one untouched.
  if (!nox::schema::EncodeTableDesc(*desc, nox::schema::Handheld(db), &encoded)) {
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, ZPO_ERR_FAILED);
  }
  // The key count and stamp live in the header, the key levels in the field list, so both parts
  // have to be written.
  if (const NOX_ERR err = NoxWriteTableHeader(db, rowID, desc.get()); err != NOX_OK) return err;
  const std::uint32_t listOffset = desc->FieldListOffset();
  const std::uint32_t listSize = static_cast<std::uint32_t>(NOX_FLDDESC::kSize) * desc->FieldCount();
  // The encoded form starts at the header while the record starts with the row id, hence the shift
  // by 2: without a note, encoded offset 86 goes to record offset 88. Only the field descriptors
  // are written; the note and the value blocks keep their bytes.
  const ZPO_ERR err = NoxGetContext(db)->zpoWriteRecord(db->openDatabase, NoxRowIDToRecord(db, rowID),
                                                        &encoded[listOffset], static_cast<std::uint16_t>(kHeaderAt + listOffset),
                                                        static_cast<std::uint16_t>(listSize));
  if (err != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  // The record-id list is kept in key order, so a new key requires the rows to be sorted again.
  return SortTableRcdIDList(db, desc.get());
}

NOX_ERR NoxSetTableKey(NOX_DB* db, const char* tableName, const std::uint16_t* orders, int count) {
  return NoxStatement(db, [&] { return NoxSetTableKeyInStatement(db, tableName, orders, count); });
}

// Turns a comma-separated list of field names into field positions and hands them to
// NoxSetTableKey, which does the checks and the writing.
static NOX_ERR NoxSetTableKeyByNamesInStatement(NOX_DB* db, const char* tableName, const char* names) {
  if (!db || !tableName || !names) return NOX_ERR_PARAM;
  NOX_TBLDESC* loaded = nullptr;
  if (const NOX_ERR err = NoxLoadTableDesc(db, tableName, &loaded); err != NOX_OK) return err;
  const DescPtr desc(loaded);
  std::vector<std::uint16_t> orders;
  const std::string_view text(names);
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    if (!first) {
      while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    }
    const std::size_t comma = text.find(',', start);
    // For "id, name" the first piece runs from 0 to the comma at 2; the next start is 3, the blank
    // is skipped and the piece from 4 to the end is "name".
    const std::string_view piece = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    for (std::uint16_t i = 0; i < desc->FieldCount(); ++i) {
      if (nox::schema::NamesEqual(desc->fields[i].Name(), piece)) {
        orders.push_back(desc->fields[i].FldOrder());
        break;
      }
    }
    // A comma that ends the text ends the list too, without an empty last piece.
    if (comma == std::string_view::npos || comma + 1 >= text.size()) break;
    start = comma + 1;
  }
  // This enters NoxStatement a second time, inside the statement of NoxSetTableKeyByNames. If no
  // name matched, the count is 0 and the answer is NOX_ERR_PARAM.
  return NoxSetTableKey(db, tableName, orders.data(), static_cast<int>(orders.size()));
}

NOX_ERR NoxSetTableKeyByNames(NOX_DB* db, const char* tableName, const char* names) {
  return NoxStatement(db, [&] { return NoxSetTableKeyByNamesInStatement(db, tableName, names); });
}

NOX_ERR NoxTableKeyMatch(NOX_DB* db, const char* fieldName, NOX_TYPE type, const char* tableName) {
  if (!db) return NOX_ERR_PARAM;
  if (!fieldName || !tableName) {
    NoxSetError(db, "Function:NoxTableKeyMatch,Parameter Cannot be NULL!");
    return 1;
  }
  NOX_TBLDESC* loaded = nullptr;
  if (NoxLoadTableDesc(db, tableName, &loaded) != NOX_OK) return 1;
  const DescPtr desc(loaded);
  // A table without a key, or with a key of several fields, never matches.
  if (desc->KeyCount() != 1) return 1;
  const std::string name = nox::schema::PrepareName(fieldName);
  for (std::uint16_t i = 0; i < desc->FieldCount(); ++i) {
    const NOX_FLDDESC& field = desc->fields[i];
    // The first field at key level 1 decides; the result is 0 only when both its name and its type
    // agree.
    if (field.KeyLevel() == 1) return nox::schema::NamesEqual(field.Name(), name) && field.Type() == type ? 0 : 1;
  }
  // Reached when the header counts one key but no field carries level 1.
  return 1;
}

NOX_ERR NoxTableHasJoinFld(NOX_DB* db, const char* tableName, std::uint16_t* hasJoin) {
  if (!db || !tableName || !hasJoin) return NOX_ERR_PARAM;
  // The name size includes the terminator, so a name of exactly NOX_NAME_SIZE characters is
  // already too long.
  if (nox::schema::PrepareName(tableName).size() >= NOX_NAME_SIZE) {
    NoxSetError(db, "Function:NoxParseSortClause,TblName Cannot be longer than 47 Chars!");
    return NOX_ERR_PARAM;
  }
  NOX_TBLDESC* loaded = nullptr;
  if (const NOX_ERR err = NoxLoadTableDesc(db, tableName, &loaded); err != NOX_OK) return err;
  *hasJoin = loaded->HasJoin();
  // The has-join word is copied out before the descriptor is freed here.
  NoxFreeTableDesc(loaded);
  return NOX_OK;
}

// Discards the records the change log flags as deleted, then rewrites the log as the table's
// current rows with flags 0. With log {5, 0x40}, {7, 0x80}, {9, 0} and rows 5 and 9 listed, record
// 7 is discarded, the log becomes {5, 0}, {9, 0} and its record shrinks from 14 to 10 bytes.
static NOX_ERR NoxClearTableChangeLogInStatement(NOX_DB* db, const char* tableName) {
  if (!db || !tableName) return NOX_ERR_PARAM;
  NOX_TBLDESC* loaded = nullptr;
  if (const NOX_ERR err = NoxLoadTableDesc(db, tableName, &loaded); err != NOX_OK) return err;
  const DescPtr desc(loaded);
  if (desc->LogRowID() == 0 || desc->LogCount() == 0) return NOX_OK;

  std::vector<NOX_RCDENTRY> log;
  std::vector<NOX_RCDENTRY> list;
  ZPO_ERR err = NoxReadRcdEntries(db, desc->LogRowID(), desc->LogCount(), &log);
  if (err != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  // The log is rewritten from the list: a list that names a row twice, or a record that is not a
  // row of this table, is refused before anything is discarded or copied.
  if (const NOX_ERR listed = NoxReadTableRows(db, desc.get(), &list); listed != NOX_OK) return listed;

  // The descriptor's own row id is needed below, to keep a log entry naming it from discarding the
  // table's definition.
  std::uint16_t descRowID = 0;
  if (const NOX_ERR found = GetRcdIDOfSchemaTbl(db, std::string(desc->Name()).c_str(), &descRowID); found != NOX_OK) {
    return found;
  }
  const auto listed = [&list](std::uint16_t row) {
    return std::any_of(list.begin(), list.end(), [row](const NOX_RCDENTRY& e) { return e.rowID == row; });
  };
  std::vector<std::uint16_t> deleted;
  for (const NOX_RCDENTRY& entry : log) {
    // The deleted bit alone decides, whatever other flags the entry has.
    if (entry.flags & NOX_ATTR_DELETED) deleted.push_back(entry.rowID);
  }
  // A damaged log must not take a record of the database that is not a row of this table.
  std::vector<std::uint16_t> foreign;
  if (!deleted.empty()) {
    if (const NOX_ERR found = NoxForeignRows(db, desc.get(), &foreign, deleted); found != NOX_OK) return found;
  }
  for (const std::uint16_t row : deleted) {
    // A row still in the record-id list is live even if the log calls it deleted, so it is kept,
    // as are the descriptor and records foreign to the table.
    if (row == descRowID || listed(row) || std::find(foreign.begin(), foreign.end(), row) != foreign.end()) continue;
    // The log stays as it is, so that the next purge discards what this one could not.
    if (const ZPO_ERR discardErr = NoxDiscardRecord(db, row); discardErr != ZPO_ERR_NONE) {
      // Stopping here is repeatable: on the next purge, row ids already released are unknown to
      // NoxDiscardRecord, which passes over them with 0.
      return PalmFailure(db, NOX_ERR_RECORD_ACCESS, discardErr);
    }
  }

  // The list copy becomes the new log content; the stored record-id list itself is not written.
  for (NOX_RCDENTRY& entry : list) entry.flags = 0;
  CZpoContext* zpo = NoxGetContext(db);
  const std::uint16_t logRecord = NoxRowIDToRecord(db, desc->LogRowID());
  const auto resizeLog = [&] {
    // Two lead bytes and four per entry, using the size of the list, since the log is to hold one
    // entry per current row.
    return zpo->zpoResizeRecord(db->openDatabase, logRecord, static_cast<std::uint16_t>(2 + 4 * list.size()));
  };
  // A log shorter than the list grows before the list is written into it.
  if (list.size() > log.size()) err = resizeLog();
  if (err == ZPO_ERR_NONE) err = NoxWriteRcdEntries(db, desc->LogRowID(), list);
  // The header keeps its old count unless the log now holds the new entries.
  if (err != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  desc->SetLogCount(static_cast<std::uint16_t>(list.size()));
  // Shrinking waits until the entries are written. If it fails, the log is merely longer than its
  // count, so the header is still written with the new count.
  if (list.size() < log.size()) err = resizeLog();
  const NOX_ERR written = NoxStampAndWriteHeader(db, desc.get());
  // A failed shrink is reported ahead of the result of the header write.
  return err != ZPO_ERR_NONE ? PalmFailure(db, NOX_ERR_RECORD_ACCESS, err) : written;
}

NOX_ERR NoxClearTableChangeLog(NOX_DB* db, const char* tableName) {
  return NoxStatement(db, [&] { return NoxClearTableChangeLogInStatement(db, tableName); });
}
