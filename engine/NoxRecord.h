// The record image of a table row and the codec between record images and typed values: the null
// bitmap, the fixed field area (numbers in the database's byte order, texts as they are), the
// varchar slots with their texts in the variable part, join fields that show a field of a record
// in another table, and the conversion of a typed value to a field's type.
//
// Image layout: u16 row id; null bitmap (NoxBitmapSize bytes); each field at 2 + its record
// offset; the texts of non-null varchar fields from 2 + the table's record data size on, each
// padded to an even size. Every offset and length taken from an image or a stored record is
// checked against its real size; a field that does not fit reads as null and is not written.
//
// Ownership: values read from stored records own their texts (free them with NoxFreeValueText);
// values decoded from an image in memory point into it and own nothing, except join values,
// which are read from the target record and own their text like a read value. Read or decoded,
// a value is typed by what it holds: a calculate field as a float and a condition field as a
// uint16, since the types of those fields stand for the expression text of their value blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/NoxRawRecords.h"
#include "engine/NoxSchema.h"
#include "engine/NoxValue.h"
#include "engine/storage/ZpoContext.h"

class CZpoContext;

// Bytes of the null bitmap of a table of `fieldCount` fields: whole 16-bit words.
inline std::uint16_t NoxBitmapSize(std::uint16_t fieldCount) {
  return fieldCount % 16 == 0 ? fieldCount / 8 : static_cast<std::uint16_t>((fieldCount / 16) * 2 + 2);
}
// Bytes a varchar text of `length` characters takes in the variable part, its terminator and
// padding included.
inline std::uint32_t NoxVarTextSize(std::uint32_t length) { return length + 2 - (length & 1); }
// Bytes a field takes in the fixed area: char and list fields their declared length.
inline std::uint16_t NoxFieldWidth(const NOX_FLDDESC& field) {
  const NOX_TYPE type = field.Type();
  return type == NOX_CHAR || type == NOX_LIST ? field.Length() : NoxGetTypeWidth(type);
}

// True when the null bit of field `fldOrder` is set in the bitmap.
inline bool IsFldNull(const std::uint8_t* bitmap, std::uint16_t fldOrder) {
  return ((bitmap[fldOrder / 8] >> (fldOrder % 8)) & 1) != 0;
}

// Decodes field `field` of an image of `imageSize` bytes into `value` (zeroed first). In handheld
// byte order a large-value descriptor is turned into host order in place inside the image.
// False when the field's own bytes are damaged (see NoxDamageWatch, which sees it too): the value
// is then a null. A join's target row is read through the storage layer, and only a watch sees
// damage there.
bool DecodeRcdFld(NOX_DB* db, std::uint8_t* image, std::uint16_t imageSize, int field, NOX_VALUE* value,
                  NOX_TBLDESC* table);

// Watches the field reads of this thread for damage: a record shorter than its bitmap or its
// fields, a storage read that failed, a char text without its terminator, a varchar slot whose
// text lies outside the record, is not ended by its terminator, holds a zero or overlaps another
// field's text. Such a read still answers a null, as the readers inside the engine expect; a
// statement that hands values to its caller watches its reads and fails with 1390 instead of
// handing out the null. Watches nest: an outer watch also sees what an inner one saw.
class NoxDamageWatch {
 public:
  NoxDamageWatch();
  ~NoxDamageWatch();
  NoxDamageWatch(const NoxDamageWatch&) = delete;
  NoxDamageWatch& operator=(const NoxDamageWatch&) = delete;
  // True when a read since this watch began met damage.
  bool Met() const;
  // 1390, with the storage layer's sentence for a damaged structure in db's error text.
  static NOX_ERR Fail(NOX_DB* db);

 private:
  bool outer_;
};

// Reads field `field` of the stored record `rowID`; a read failure gives a null value.
void ReadRcdFld(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, int field, NOX_VALUE* value,
                bool withoutRecalc);
// ReadRcdFld after recomputing a calculate or condition field.
void GetRcdFldValueRecalc(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, int field, NOX_VALUE* value);
// ReadRcdFld as the record holds it.
void GetRcdFldValue(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, int field, NOX_VALUE* value);
// Room for the bitmap and the fixed area of a row up to a field, for NoxViewFixedFld.
struct NoxFldScratch {
  std::uint8_t bytes[512];
};
// Reads a field of the fixed area (a number, date, time, boolean, char or list field) of the
// stored record `rowID` as GetRcdFldValue does, but in one storage read into `scratch` and
// without a copy: a text points into it and lives until its next use; nothing is to be freed.
// False, with the value untouched, for every other field and for a row too wide for the scratch:
// the caller reads those with GetRcdFldValue. A bisection over a key field reads one field of
// many rows, and this is its cost.
bool NoxViewFixedFld(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, int field, NOX_VALUE* value,
                     NoxFldScratch* scratch);
// NoxViewFixedFld's reading of one field, with what the field's description gives worked out
// once for the many rows a search reads it of. The handle and the descriptor must outlive it.
class NoxFixedFldView {
 public:
  NoxFixedFldView(NOX_DB* db, NOX_TBLDESC* table, int field);
  // False where NoxViewFixedFld answers false; Read is then not to be called.
  bool Usable() const { return usable_; }
  // NoxViewFixedFld of row `rowID`.
  void Read(std::uint16_t rowID, NOX_VALUE* value, NoxFldScratch* scratch) const;
  // Read for a comparison, of several fields of one row at once: looks at the first `span` bytes
  // behind the row id (at least Span() of each field to be decoded from them) where they lie in
  // the mapped file, or reads them into the scratch where they cannot be seen there, and decodes
  // this field from them. Answers those bytes, or null, with the value as a damaged field's, when
  // the read fails. Decode then gives another field's value from the same bytes. A text points
  // into them: it is only to be compared, and before the database next changes.
  std::uint32_t Span() const { return end_; }
  [[nodiscard]] const std::uint8_t* Read(std::uint16_t rowID, NOX_VALUE* value, NoxFldScratch* scratch,
                                         std::uint32_t span) const;
  void Decode(const std::uint8_t* bytes, NOX_VALUE* value) const;

 private:
  NOX_DB* db_;
  CZpoContext* zpo_ = nullptr;
  std::uint16_t field_ = 0;
  NOX_TYPE type_ = 0;
  NOX_TYPE valueType_ = 0;
  bool text_ = false;
  bool handheld_ = false;
  bool usable_ = false;
  std::uint32_t width_ = 0;
  std::uint32_t at_ = 0;   // the field's offset in the bytes read, which start behind the row id
  std::uint32_t end_ = 0;  // how many bytes a read takes

  // The two steps of a read, each made without a call.
  bool FetchInline(std::uint16_t rowID, NoxFldScratch* scratch, std::uint32_t span) const;
  void DecodeInline(const std::uint8_t* bytes, NOX_VALUE* value) const;
};
// A field of a stored record read for a comparison: through NoxViewFixedFld where it can be,
// else by GetRcdFldValue into a copy this frees. Answers what GetRcdFldValue answers.
class NoxFldRead {
 public:
  NoxFldRead(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, int field);
  ~NoxFldRead();
  NoxFldRead(const NoxFldRead&) = delete;
  NoxFldRead& operator=(const NoxFldRead&) = delete;
  const NOX_VALUE& value() const { return value_; }

 private:
  NOX_VALUE value_{};
  bool viewed_ = false;
  NoxFldScratch scratch_;
};

// Zeroes `count` values and reads each listed field.
void GetRcdFldValues(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, const std::uint16_t* fields,
                     NOX_VALUE* values, int count);

// PutRcdFldValue modes.
inline constexpr int NOX_PUT_BUILD = 0;   // the record is being built field by field
inline constexpr int NOX_PUT_CHANGE = 1;  // an existing record is being changed

// Writes `value` into field `field` of the record `rowID`, which the caller holds queried from the
// storage layer and gives back afterwards. `image` (imageSize bytes) is the caller's copy of the
// record as it is before this write; the write is made in it too, so that it stays the record's
// current copy. The stored record must already have room for any growth of the variable part.
// 0; 1340 with "Palm Operation failure of [%s]!" when the storage layer refuses a write; 1390 when
// the field or a text does not fit the record or the image; 3410 for a char or list text as long
// as the field; 3430 for a field type that stores no value; for a join, 1110 when its target
// table or field is gone.
[[nodiscard]] NOX_ERR PutRcdFldValue(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, int mode, std::uint8_t* image,
                                     std::uint16_t imageSize, int field, NOX_VALUE* value);

// True when an image of `size` bytes holds the null bitmap and the fixed area of `table`, and the
// slot of every non-null varchar names a terminated text behind the fixed area inside the image.
bool NoxVarTextsSound(NOX_DB* db, const NOX_TBLDESC* table, const std::uint8_t* image, std::uint32_t size);
// Lays the texts of the non-null varchar fields of a sound image (NoxVarTextsSound) one behind the
// other in field order from the end of the fixed area, as a new record holds them, and cuts the
// image to the size they need: the room of texts whose fields were set null is given back.
void NoxPackVarTexts(NOX_DB* db, const NOX_TBLDESC* table, std::vector<std::uint8_t>* image);

// Copy a value's stored bytes into, or out of, an image in memory at 2 + recordOffset, in host
// order, without touching the bitmap. Nothing is copied that would not fit imageSize. A text
// copied out gets an owned buffer of declaredLength + 1 bytes.
void CopyValueToRcdBuf(std::uint8_t* image, std::uint16_t imageSize, std::uint16_t recordOffset,
                       const NOX_VALUE* value);
void CopyValueFromRcdBuf(const std::uint8_t* image, std::uint16_t imageSize, std::uint16_t recordOffset,
                         NOX_VALUE* value, std::uint16_t declaredLength);

// Converts a typed value in place to `target` where the conversion table lists the pair; leaves
// every other value exactly as it was. Never touches the null flag, the length word or a text.
void ConvertValueType(NOX_VALUE* value, NOX_TYPE target);
// Converts each list value to the type of the field its FldOrder names (out-of-range orders are
// left alone).
void ConvertFldValues(const NOX_TBLDESC* table, NOX_FLDVALUE* list, int count);
