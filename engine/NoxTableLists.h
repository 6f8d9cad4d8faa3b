// The two per-table lists every record operation keeps, and the table header that counts them:
// the record-id list (the table's live row ids, in key order for keyed tables) and the change log
// (one {row id, flags} entry per record not yet purged, 0x40 inserted or changed, 0x80 deleted).
// Both are stored records of {u16 row id, u16 flags} entries behind the record's own row id, in
// the database's byte order; their entry counts live in the table header, never in record sizes.
// Insert, update, delete, select, alter and the table tools all reach these records through
// here; this unit knows nothing of statements.
//
// Promises: counts and row ids read from the file are checked against the real size of the
// record they describe; what does not fit is a storage failure, never a read past a record. The
// handle keeps copies of the lists it read (NOX_DB::lists), follows its own writes into them and
// trusts a copy only under the record's storage stamp, so a read answers what the file holds.
// A failed write leaves the header counting only entries the list still holds.
// Ownership: the caller owns every descriptor and vector it passes. Nothing here hands out memory.
// Failures: a ZPO_ERR from storage, or a NOX_ERR with the message in the handle's error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Nox.h"
#include "engine/NoxRawRecords.h"
#include "engine/NoxSchema.h"
#include "engine/storage/ZpoContext.h"

// Bytes of a list or log record holding `entries` entries (a 2-byte lead, then 4 per entry).
std::uint32_t NoxListRecordSize(std::uint32_t entries);

// Creates a storage record of `size` bytes and gives it a row id.
[[nodiscard]] ZPO_ERR NoxNewRowRecord(NOX_DB* db, std::uint32_t size, std::uint16_t* rowID);
// Resizes the record of row id `rowID` to `size` bytes; a kept copy of the list it holds keeps
// the entries that still fit.
[[nodiscard]] ZPO_ERR NoxResizeListRecord(NOX_DB* db, std::uint16_t rowID, std::uint32_t size);

// Whether the header's record count is the one the table's record-id list holds: the engine keeps
// the list record exactly as long as the entries counted, and a table without a list counts none.
// A count that disagrees (a damaged bit lowers it, and rows drop out of every read and are
// overwritten by the next insert) answers 1390 naming the table; 0 when they agree.
[[nodiscard]] NOX_ERR NoxCheckRecordCount(NOX_DB* db, const NOX_TBLDESC& desc);
// Reads the record-id list of the table `desc` describes, for reading or writing rows through its
// entries: every entry must name a stored record that is a data row of this table - not record 1,
// not any table's descriptor, list or log record, not a row another table lists - and
// name it once. 0; 1390 when an entry does not or the tables' records cannot be told apart, and
// nothing is read through the list; 1340 with the storage message when the list cannot be read.
[[nodiscard]] NOX_ERR NoxReadTableRows(NOX_DB* db, const NOX_TBLDESC* desc, std::vector<NOX_RCDENTRY>* rows);
// A table's record-id list as the handle keeps it, read in place: a search walks it without a copy
// per statement. It holds what the list held when it was taken, whatever is written to the list
// while it lives (the handle's writes then go to a copy of their own), so a reader that only
// looks drops it before it writes.
class NoxRowList {
 public:
  NoxRowList() = default;
  NoxRowList(std::shared_ptr<const std::vector<std::uint16_t>> words, std::size_t count)
      : words_(std::move(words)), count_(count) {}
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::uint16_t RowID(std::size_t i) const { return (*words_)[2 * i]; }
  std::uint16_t Flags(std::size_t i) const { return (*words_)[2 * i + 1]; }

 private:
  std::shared_ptr<const std::vector<std::uint16_t>> words_;
  std::size_t count_ = 0;
};
// NoxReadTableRows without the copy: the same checks and answers, the entries in *rows.
[[nodiscard]] NOX_ERR NoxViewTableRows(NOX_DB* db, const NOX_TBLDESC* desc, NoxRowList* rows);
// Puts `entry` at index `position` of the list or log record `rowID`, which holds `count` entries
// and has room for one more: the entries from there on move up by one, those in front keep their
// places and are not written.
[[nodiscard]] ZPO_ERR NoxInsertRcdEntry(NOX_DB* db, std::uint16_t rowID, std::uint16_t count, std::size_t position,
                                        NOX_RCDENTRY entry);
// The row ids of `rowIDs` that are records of the database other than data rows of `desc`'s table
// (as NoxReadTableRows tells them), into *found: rows a damaged change log names that must not be
// discarded with the table's own. 0; 1390 as NoxReadTableRows.
[[nodiscard]] NOX_ERR NoxForeignRows(NOX_DB* db, const NOX_TBLDESC* desc, std::vector<std::uint16_t>* found,
                                     const std::vector<std::uint16_t>& rowIDs);

// Appends {rowID, 0x40} to the table's change log (creating it at 8 bytes when the header names
// none) and counts it in `desc`'s header. 1340 with the storage message on any failure.
[[nodiscard]] NOX_ERR NoxAppendChangeLog(NOX_DB* db, NOX_TBLDESC* desc, std::uint16_t rowID);
// Gives every change-log entry whose row id is in `rowIDs` exactly `flags`. 1340 with the storage
// message when the log cannot be read or written.
[[nodiscard]] NOX_ERR NoxSetChangeLogFlags(NOX_DB* db, const NOX_TBLDESC* desc, const std::vector<std::uint16_t>& rowIDs,
                                           std::uint16_t flags);
// Writes the 86-byte header of `desc` at offset 2 of its descriptor record `descRowID`, in the
// database's byte order. 1340 with the storage message on failure.
[[nodiscard]] NOX_ERR NoxWriteTableHeader(NOX_DB* db, std::uint16_t descRowID, const NOX_TBLDESC* desc);
// Sets a fresh change stamp as the handle's and the table header's and writes the header into the
// descriptor record of the table named as in `desc`. 1340 with the storage message on failure.
[[nodiscard]] NOX_ERR NoxStampAndWriteHeader(NOX_DB* db, NOX_TBLDESC* desc);

// Deletes a record of the database and releases its row id; desktop and memory databases remove it
// from storage too. Record 1 and an unknown row id are left alone (0). On a storage failure the
// row id stays taken and the storage code is returned.
[[nodiscard]] ZPO_ERR NoxDiscardRecord(NOX_DB* db, std::uint16_t rowID);
// NoxDiscardRecord on a path that has already failed: that first failure is the one reported, so
// a second one here is not reported over it.
inline void NoxDiscardAfterFailure(NOX_DB* db, std::uint16_t rowID) { (void)NoxDiscardRecord(db, rowID); }

// Takes the records `rowIDs` out of the table: the record-id list is compacted (and deleted with
// its last entry), the header's counts follow, their change-log entries get 0x80, and the stamped
// header is written. *removed (when given) receives the number of entries taken out. 1110 and
// nothing changed when none of the row ids is listed; 1340 on a storage failure, with
// `listFailureText` (or the storage message when null) when the list itself cannot be taken.
[[nodiscard]] NOX_ERR NoxRemoveTableRows(NOX_DB* db, NOX_TBLDESC* desc, const std::vector<std::uint16_t>& rowIDs,
                                         const char* listFailureText, std::uint16_t* removed);
