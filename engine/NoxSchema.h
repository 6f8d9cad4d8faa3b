// Tables of an engine database: the table descriptor (engine/NoxTableDesc.h) as it is stored in
// its descriptor record, the schema directory in record 1, table creation and dropping, and the
// lookups by name.
//
// Ownership: the structures that live in records are held as host-order images (little-endian
// byte arrays read and written at explicit offsets); the slots that held memory addresses in the
// stored layout stay 0 in the images and the data lives in members.
// Failures: every function answers a NOX_ERR and writes its message into the handle's error text.
// A stored descriptor or directory whose counts or offsets do not fit its record is a storage
// failure (1390), never a read past a buffer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Nox.h"
#include "engine/NoxTableDesc.h"
#include "engine/NoxValue.h"
#include "engine/storage/ZpoContext.h"

// Entries the schema directory holds at most, dropped tables' included.
inline constexpr std::uint16_t NOX_MAX_DIRECTORY = 240;

// Directory entry flags.
inline constexpr std::uint16_t NOX_ENTRY_DROPPED = 0x80;
inline constexpr std::uint16_t NOX_ENTRY_CHANGED = 0x40;

namespace nox::schema {
// True when the slot holds a name of at most 47 characters that NoxIsLegalName accepts.
bool IsStorableName(const std::uint8_t* slot);
// ASCII names compared without regard to case (NoxNamesEqual).
inline bool NamesEqual(std::string_view a, std::string_view b) { return NoxNamesEqual(a, b); }
// Trims blanks, tabs, CR and LF; a name that then begins with "[" loses its first and last
// character.
std::string PrepareName(const char* name);
}  // namespace nox::schema

// A 56-byte schema directory entry, as a host-order image.
struct NOX_SCHEMAENTRY {
  static constexpr std::uint16_t kSize = 56;
  static constexpr std::uint16_t kTableID = 0;
  static constexpr std::uint16_t kHasJoin = 2;
  static constexpr std::uint16_t kFlags = 4;
  static constexpr std::uint16_t kName = 6;
  static constexpr std::uint16_t kRowID = 54;

  std::array<std::uint8_t, kSize> bytes{};

  std::uint16_t TableID() const { return u16(kTableID); }
  std::uint16_t HasJoin() const { return u16(kHasJoin); }
  std::uint16_t Flags() const { return u16(kFlags); }
  std::string_view Name() const { return nox::schema::GetName(&bytes[kName]); }
  std::uint16_t RowID() const { return u16(kRowID); }
  bool IsDropped() const { return (Flags() & NOX_ENTRY_DROPPED) != 0; }

  std::uint16_t u16(std::uint16_t offset) const { return base::bytes::GetU16LE(&bytes[offset]); }
  void setU16(std::uint16_t offset, std::uint16_t v) { base::bytes::PutU16LE(&bytes[offset], v); }
};

// For the engine's own table code: the stored form of a descriptor record.
namespace nox::schema {
inline bool Handheld(const NOX_DB* db) { return db && db->handheldByteOrder != 0; }
// Bytes of the text area behind a value block: the field's length for char and list blocks, the
// text length + 1 for varchar, condition and calculate blocks, else 0.
std::uint32_t ValueAreaSize(const NOX_FLDDESC& field, const NOX_VALUE& block);
// The steps of a table's two layouts, shared by the tables that are made and the descriptors that
// are read: the record offset of the field after `field` at `offset` (the data record holds the
// null bitmap, then every field in list order, each at an even offset), and the offset of the
// value block after `field`'s `block` at `offset` (blocks with their text areas follow the field
// list in field order, each at an even offset).
std::uint32_t NextRecordOffset(std::uint32_t offset, const NOX_FLDDESC& field);
std::uint32_t NextValueOffset(std::uint32_t offset, const NOX_FLDDESC& field, const NOX_VALUE& block);
// The bytes of a descriptor record from record offset 2 on (header, note area, field list, value
// blocks at their assigned offsets) in the database's byte order. False when they would not fit
// a record.
bool EncodeTableDesc(const NOX_TBLDESC& desc, bool handheld, std::vector<std::uint8_t>* out);
enum class DescForm { kFull, kWorking };
// Fills `desc` from a whole descriptor record of `size` bytes. 0; NOX_ERR_STORAGE when a count or
// offset does not fit the record, or an index the table's users take from it does not fit the
// table (a field count above the create limit, a key count above it or the field count, a
// field whose FldOrder is not its place, whose type code names no field type, whose key level
// is beyond the longest key, or whose record offset and width leave the fixed area behind the
// null bitmap), or when a record offset, the data size or a value block's offset is not the one
// the two layouts give; NOX_ERR_NO_MEMORY.
[[nodiscard]] NOX_ERR DecodeTableDesc(const std::uint8_t* record, std::uint32_t size, bool handheld, DescForm form,
                                      NOX_TBLDESC* desc);

// Record 1 as stored and decoded: the database header, the note area behind it and the schema
// directory, header and entries in host order.
struct Directory {
  std::uint16_t record = 0;          // the storage record of row id 1
  std::vector<std::uint8_t> bytes;   // the whole record, in the database's byte order
  NOX_DBHEADER header;
  std::vector<NOX_SCHEMAENTRY> entries;
  bool damaged = false;              // the read failed on what the record holds, not on the storage

  std::uint16_t Size() const { return static_cast<std::uint16_t>(bytes.size()); }
  std::uint16_t DirectoryOffset() const { return header.u16(NOX_DBHEADER::kDirectoryOffset); }
  std::uint32_t NoteLength() const { return DirectoryOffset() - NOX_DBHEADER::kSize; }
  // Record offset of directory entry `index`.
  std::uint32_t EntryAt(std::size_t index) const {
    return 2u + DirectoryOffset() + NOX_SCHEMAENTRY::kSize * static_cast<std::uint32_t>(index);
  }
};
// Copies record 1 out of storage - taking it (`query`) or reading it - and decodes the header and
// every directory entry. ZPO_ERR_INACTIVE_DB without storage, ZPO_ERR_NOT_FOUND without record 1,
// the storage's code when it fails; ZPO_ERR_FAILED with dir->damaged when the header, the note
// area or the directory does not fit the record, or when the entries disagree with the header: a
// live count other than the header's, a name that is no table name, a dropped entry that still
// names a descriptor or a live one that names none. Those need nothing but the record, so every
// read of the directory makes them.
[[nodiscard]] ZPO_ERR ReadDirectory(NOX_DB* db, Directory* dir, bool query = false);
// ReadDirectory for a read that answers or rewrites the directory whole (a listing, a create, the
// purge): each live entry's descriptor is read too, and must be there and bear the entry's name
// (ZPO_ERR_FAILED with dir->damaged otherwise), since a name damaged into another valid one
// disagrees with nothing else.
[[nodiscard]] ZPO_ERR ReadWholeDirectory(NOX_DB* db, Directory* dir, bool query = false);
// True when a live entry's descriptor is missing or bears another name (letter case included).
bool DescriptorsDisagree(NOX_DB* db, const Directory& dir);
// The answer to a directory found damaged: 1390 with "Function:<function>,ReadRecordFast Error at
// [...]!".
NOX_ERR DamagedDirectory(NOX_DB* db, const char* function);
// The host-order table header of the descriptor record `rowID`: ZPO_ERR_FAILED when the record is
// too short for it, else the storage's code.
[[nodiscard]] ZPO_ERR ReadTableHeader(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* desc);
}  // namespace nox::schema

// --- Tables --------------------------------------------------------------------------------------

// Row id of the descriptor record of the live table `tableName` (compared as given, case ignored).
[[nodiscard]] NOX_ERR GetRcdIDOfSchemaTbl(NOX_DB* db, const char* tableName, std::uint16_t* rowID);
[[nodiscard]] NOX_ERR NoxGetRecordNumofTable(NOX_DB* db, const char* tableName, std::uint16_t* count);
// The field lookups within a descriptor write no message.
[[nodiscard]] NOX_ERR NoxGetFldOrderByName(const NOX_TBLDESC* desc, const char* fieldName, std::uint16_t* order);
// The same lookup for a statement: a field the table lacks is named with its table in the
// handle's text ("Field [%s] is not in table [%s]!").
[[nodiscard]] NOX_ERR NoxFindFldOrder(NOX_DB* db, const NOX_TBLDESC* desc, const char* fieldName, std::uint16_t* order);
// `name` holds NOX_NAME_SIZE bytes.
[[nodiscard]] NOX_ERR GetFldNameByOrder(const NOX_TBLDESC* desc, char* name, std::uint16_t order);
[[nodiscard]] NOX_ERR NoxGetFldOrderOfTable(NOX_DB* db, const char* tableName, const char* fieldName,
                                            std::uint16_t* order);
[[nodiscard]] NOX_ERR GetFldNameOfTable(NOX_DB* db, const char* tableName, char* name, std::uint16_t order);
// 1 when a record of the table holds a null in field `order` (an empty large value counts as
// null), or when a record or the record-id list cannot be read; else 0.
int FieldHasNullInRecords(NOX_DB* db, const NOX_TBLDESC* desc, std::uint16_t order);
// 0 when another calculate or condition field's expression uses field `order`, else 1.
int IsFieldUnreferenced(NOX_DB* db, NOX_TBLDESC* desc, std::uint16_t order);

struct NOX_SORTLIST;
// Sorts `count` entries by the records' fields named in `sort` (read once per record, without
// recomputation) with a quicksort around each range's middle entry; the smaller part is always
// sorted first, so at most log2(count) ranges wait at any time.
void NoxSortRcdEntries(NOX_DB* db, NOX_RCDENTRY* entries, int count, NOX_TBLDESC* desc, const NOX_SORTLIST* sort);
// Re-orders the table's stored record-id list by its key; 0 (1100 for a null handle).
[[nodiscard]] NOX_ERR SortTableRcdIDList(NOX_DB* db, NOX_TBLDESC* desc);

// The name of the live table whose id is `tableID`; empty when there is none or on a read failure.
std::string NoxTableNameOfID(NOX_DB* db, std::uint16_t tableID);
