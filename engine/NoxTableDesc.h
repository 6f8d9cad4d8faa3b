// Table descriptors as a caller of the engine holds them: the descriptor of a table (its header,
// field descriptors and value blocks) loaded from a database or built for a new table, the limits
// and key options a descriptor is checked against, and the entries of a table's record-id list
// and change log. How descriptors are stored, and the schema directory they are found by, stay
// with the engine (engine/NoxSchema.h).
//
// Ownership: a NOX_TBLDESC is owned by whoever loaded or built it and freed whole with
// NoxFreeTableDesc (or delete); it owns its field array, each field's value (default value or
// expression text) and its note. The header and each field descriptor are held as host-order
// images (little-endian byte arrays read and written at explicit offsets); the slots that held
// memory addresses in the stored layout stay 0 in the images and the data lives in members.
// Failures: the loaders answer a NOX_ERR and write their message into the handle's error text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Bytes.h"
#include "engine/NoxTypes.h"
#include "engine/NoxValue.h"

struct NOX_DB;

// Names of tables and fields: at most 47 characters in a 48-byte slot.
inline constexpr std::uint16_t NOX_NAME_SIZE = 48;
inline constexpr std::uint16_t NOX_MAX_FIELDS = 239;
inline constexpr std::uint16_t NOX_MAX_KEYS = 8;

// A field's key option.
using NOX_KEYOPT = std::uint8_t;
inline constexpr NOX_KEYOPT NOX_KEYOPT_NONE = 0;
inline constexpr NOX_KEYOPT NOX_KEYOPT_REUSE = 1;
inline constexpr NOX_KEYOPT NOX_KEYOPT_AUTOINC = 2;
inline constexpr NOX_KEYOPT NOX_KEYOPT_NOTNULL = 3;

// ASCII names (and keywords) compared without regard to case.
inline bool NoxNamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (NoxCharToUpper(a[i]) != NoxCharToUpper(b[i])) return false;
  }
  return true;
}

// The engine's own reading and writing of the 48-byte name slots the accessors below use; not for
// callers, which take the names from the accessors.
namespace nox::schema {
// A name slot of 48 bytes. A name of 48 characters or more fills the slot without a terminator,
// which marks it as too long: the table functions refuse such names instead of cutting them.
std::string_view GetName(const std::uint8_t* slot);
void PutName(std::uint8_t* slot, std::string_view name);
}  // namespace nox::schema

// Releases a value with the text it owns (NoxFreeValueText), as the field descriptors own theirs.
struct NoxValueDeleter {
  void operator()(NOX_VALUE* value) const;
};
using NoxValuePtr = std::unique_ptr<NOX_VALUE, NoxValueDeleter>;
// A new value holding an owned copy of `value` (and of its text, for text-bearing types); null
// when no memory is left.
NoxValuePtr NoxCopyValue(const NOX_VALUE& value);

// One field descriptor: the 114-byte host-order image plus the field's value block.
struct NOX_FLDDESC {
  static constexpr std::uint16_t kSize = 114;
  static constexpr std::uint16_t kTableID = 0;
  static constexpr std::uint16_t kName = 2;
  static constexpr std::uint16_t kType = 50;
  static constexpr std::uint16_t kJoinName = 52;
  static constexpr std::uint16_t kJoinType = 100;
  static constexpr std::uint16_t kFldOrder = 102;
  static constexpr std::uint16_t kLength = 103;
  static constexpr std::uint16_t kKeyLevel = 104;
  static constexpr std::uint16_t kKeyOption = 105;
  static constexpr std::uint16_t kRecordOffset = 106;
  static constexpr std::uint16_t kValueOffset = 108;
  static constexpr std::uint16_t kValueMarker = 110;  // non-zero in a stored descriptor with a block

  std::array<std::uint8_t, kSize> bytes{};
  NoxValuePtr value;  // default value, or the expression of a calculate or condition field

  std::uint16_t TableID() const { return u16(kTableID); }
  void SetTableID(std::uint16_t v) { setU16(kTableID, v); }
  std::string_view Name() const { return nox::schema::GetName(&bytes[kName]); }
  void SetName(std::string_view name) { nox::schema::PutName(&bytes[kName], name); }
  NOX_TYPE Type() const { return u16(kType); }
  void SetType(NOX_TYPE v) { setU16(kType, v); }
  std::string_view JoinName() const { return nox::schema::GetName(&bytes[kJoinName]); }
  void SetJoinName(std::string_view name) { nox::schema::PutName(&bytes[kJoinName], name); }
  NOX_TYPE JoinType() const { return u16(kJoinType); }
  void SetJoinType(NOX_TYPE v) { setU16(kJoinType, v); }
  std::uint8_t FldOrder() const { return bytes[kFldOrder]; }
  void SetFldOrder(std::uint8_t v) { bytes[kFldOrder] = v; }
  std::uint8_t Length() const { return bytes[kLength]; }
  void SetLength(std::uint8_t v) { bytes[kLength] = v; }
  std::uint8_t KeyLevel() const { return bytes[kKeyLevel]; }
  void SetKeyLevel(std::uint8_t v) { bytes[kKeyLevel] = v; }
  NOX_KEYOPT KeyOption() const { return bytes[kKeyOption]; }
  void SetKeyOption(NOX_KEYOPT v) { bytes[kKeyOption] = v; }
  std::uint16_t RecordOffset() const { return u16(kRecordOffset); }
  void SetRecordOffset(std::uint16_t v) { setU16(kRecordOffset, v); }
  std::uint16_t ValueOffset() const { return u16(kValueOffset); }
  void SetValueOffset(std::uint16_t v) { setU16(kValueOffset, v); }

  std::uint16_t u16(std::uint16_t offset) const { return base::bytes::GetU16LE(&bytes[offset]); }
  void setU16(std::uint16_t offset, std::uint16_t v) { base::bytes::PutU16LE(&bytes[offset], v); }
};

// A loaded or built table descriptor: the 86-byte host-order header image, the field array, the
// note. The header's field count says how many entries of `fields` count; an array shorter than
// that counts as missing.
struct NOX_TBLDESC {
  static constexpr std::uint16_t kSize = 86;
  static constexpr std::uint16_t kTableID = 0;
  static constexpr std::uint16_t kHasJoin = 2;
  static constexpr std::uint16_t kName = 4;
  static constexpr std::uint16_t kFieldCount = 52;
  static constexpr std::uint16_t kKeyCount = 53;
  static constexpr std::uint16_t kRecordCount = 54;
  static constexpr std::uint16_t kIndexRowID = 56;
  static constexpr std::uint16_t kLogCount = 58;
  static constexpr std::uint16_t kLogRowID = 60;
  static constexpr std::uint16_t kNoteSlot = 62;
  static constexpr std::uint16_t kDataSize = 66;
  static constexpr std::uint16_t kFieldListOffset = 68;
  static constexpr std::uint16_t kStamp = 70;
  static constexpr std::uint16_t kAutoCounter = 74;
  static constexpr std::uint16_t kSlot78 = 78;
  static constexpr std::uint16_t kFieldSlot = 82;

  std::array<std::uint8_t, kSize> header{};
  std::vector<NOX_FLDDESC> fields;
  std::string note;  // the table note; empty when there is none

  NOX_TBLDESC() = default;
  NOX_TBLDESC(const NOX_TBLDESC&) = delete;
  NOX_TBLDESC& operator=(const NOX_TBLDESC&) = delete;

  std::uint16_t TableID() const { return u16(kTableID); }
  void SetTableID(std::uint16_t v) { setU16(kTableID, v); }
  std::uint16_t HasJoin() const { return u16(kHasJoin); }
  void SetHasJoin(std::uint16_t v) { setU16(kHasJoin, v); }
  std::string_view Name() const { return nox::schema::GetName(&header[kName]); }
  void SetName(std::string_view name) { nox::schema::PutName(&header[kName], name); }
  std::uint8_t FieldCount() const { return header[kFieldCount]; }
  void SetFieldCount(std::uint8_t v) { header[kFieldCount] = v; }
  std::uint8_t KeyCount() const { return header[kKeyCount]; }
  void SetKeyCount(std::uint8_t v) { header[kKeyCount] = v; }
  std::uint16_t RecordCount() const { return u16(kRecordCount); }
  void SetRecordCount(std::uint16_t v) { setU16(kRecordCount, v); }
  std::uint16_t IndexRowID() const { return u16(kIndexRowID); }
  void SetIndexRowID(std::uint16_t v) { setU16(kIndexRowID, v); }
  std::uint16_t LogCount() const { return u16(kLogCount); }
  void SetLogCount(std::uint16_t v) { setU16(kLogCount, v); }
  std::uint16_t LogRowID() const { return u16(kLogRowID); }
  void SetLogRowID(std::uint16_t v) { setU16(kLogRowID, v); }
  std::uint16_t DataSize() const { return u16(kDataSize); }
  void SetDataSize(std::uint16_t v) { setU16(kDataSize, v); }
  std::uint16_t FieldListOffset() const { return u16(kFieldListOffset); }
  void SetFieldListOffset(std::uint16_t v) { setU16(kFieldListOffset, v); }
  std::uint32_t Stamp() const { return base::bytes::GetU32LE(&header[kStamp]); }
  void SetStamp(std::uint32_t v) { base::bytes::PutU32LE(&header[kStamp], v); }
  std::uint32_t AutoCounter() const { return base::bytes::GetU32LE(&header[kAutoCounter]); }
  void SetAutoCounter(std::uint32_t v) { base::bytes::PutU32LE(&header[kAutoCounter], v); }

  // True when the field array holds every counted field.
  bool HasFieldArray() const { return fields.size() >= FieldCount() && !fields.empty(); }

  std::uint16_t u16(std::uint16_t offset) const { return base::bytes::GetU16LE(&header[offset]); }
  void setU16(std::uint16_t offset, std::uint16_t v) { base::bytes::PutU16LE(&header[offset], v); }
};

// An entry of a table's record-id list or change log, in host order.
struct NOX_RCDENTRY {
  std::uint16_t rowID;
  std::uint16_t flags;
};

// --- Descriptors ---------------------------------------------------------------------------------

// Full form: every value block with its text, and the note.
[[nodiscard]] NOX_ERR NoxDescribeTable(NOX_DB* db, const char* tableName, NOX_TBLDESC** desc);
// Working form: only the expressions of calculate and condition fields, no note.
[[nodiscard]] NOX_ERR NoxLoadTableDesc(NOX_DB* db, const char* tableName, NOX_TBLDESC** desc);
// The working-form descriptor the handle keeps of `tableName`, brought up to date and checked as
// NoxLoadTableDesc checks it, lent for reading until the next descriptor load on the handle. Null
// in *desc when none is kept (the caller then loads its own); the load's code when a check fails.
[[nodiscard]] NOX_ERR NoxKeptTableDesc(NOX_DB* db, const char* tableName, const NOX_TBLDESC** desc);
// The row id of the descriptor record the directory names for `tableName` (taken as it is
// given), as GetRcdIDOfSchemaTbl answers it: a kept descriptor's while the directory is the one it
// was looked up in, a lookup in the directory otherwise.
[[nodiscard]] NOX_ERR NoxDescriptorRowID(NOX_DB* db, const std::string& tableName, std::uint16_t* rowID);
// Follows a write of the header image `written` (kSize bytes as stored) into descriptor record
// `record` into the descriptors the handle keeps of that record as it was under `stampBefore`, so
// that the next statement need not read the record again.
void NoxFollowHeaderWrite(NOX_DB* db, std::uint16_t record, std::uint64_t stampBefore, const std::uint8_t* written);
// Header and field array without value blocks or note; null for null or when no memory is left.
NOX_TBLDESC* NoxCopyTableDesc(const NOX_TBLDESC* desc);
// A copy with its own copies of the value blocks; null for null or when no memory is left.
NOX_TBLDESC* NoxCloneTableDesc(const NOX_TBLDESC* desc);
// Frees the descriptor whole; 1100 for null.
NOX_ERR NoxFreeTableDesc(NOX_TBLDESC* desc);
