// Table descriptors in their stored form (the descriptor record) and their loaded forms: encoding,
// decoding with every count and offset checked against the record, loading, copying, freeing.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/ByteOrder.h"
#include "engine/NoxRecord.h"
#include "engine/NoxSchema.h"
#include "engine/NoxTableLists.h"
#include "engine/storage/ZpoContext.h"

namespace nox::schema {

namespace {

constexpr std::uint16_t kValueBlockSize = 14;
// Record offset of the table header: behind the record's row id.
constexpr std::uint32_t kHeaderAt = 2;
constexpr std::uint32_t kMaxRecord = 0xFFFF;

bool IsTextBlock(NOX_TYPE type) {
  return type == NOX_CHAR || type == NOX_LIST || type == NOX_VARCHAR || type == NOX_CONDITION ||
         type == NOX_CALCULATE;
}

bool IsFixedAreaBlock(NOX_TYPE type) { return type == NOX_CHAR || type == NOX_LIST; }

// The 14-byte image of a value block in host order; text payloads carry no meaning in the file.
void EncodeValueBlock(const NOX_VALUE& value, std::uint8_t* block) {
  base::bytes::PutU16LE(block, value.type);
  base::bytes::PutU16LE(block + 2, value.isNull);
  base::bytes::PutU16LE(block + 4, value.length);
  if (!ValueTypeHoldsPointer(value.type)) std::memcpy(block + 6, value.v.bytes, 8);
}

}  // namespace

std::uint32_t NextRecordOffset(std::uint32_t offset, const NOX_FLDDESC& field) {
  const std::uint32_t end = offset + NoxFieldWidth(field);
  return end + (end & 1);
}

std::uint32_t NextValueOffset(std::uint32_t offset, const NOX_FLDDESC& field, const NOX_VALUE& block) {
  const std::uint32_t end = offset + kValueBlockSize + ValueAreaSize(field, block);
  return end + (end & 1);
}

std::uint32_t ValueAreaSize(const NOX_FLDDESC& field, const NOX_VALUE& block) {
  if (IsFixedAreaBlock(block.type)) return field.Length();
  if (IsTextBlock(block.type)) return static_cast<std::uint32_t>(block.length) + 1;
  return 0;
}

bool EncodeTableDesc(const NOX_TBLDESC& desc, bool handheld, std::vector<std::uint8_t>* out) {
  const std::uint16_t count = desc.FieldCount();
  if (!desc.HasFieldArray() || desc.FieldListOffset() < NOX_TBLDESC::kSize) return false;
  const std::uint32_t listAt = kHeaderAt + desc.FieldListOffset();
  std::uint32_t size = listAt + static_cast<std::uint32_t>(NOX_FLDDESC::kSize) * count;
  for (std::uint16_t i = 0; i < count; ++i) {
    const NOX_FLDDESC& field = desc.fields[i];
    if (!field.value) continue;
    // Each block with its text area takes an even number of bytes.
    const std::uint32_t end = field.ValueOffset() + kValueBlockSize + ValueAreaSize(field, *field.value);
    size = std::max(size, listAt + end + (end & 1));
  }
  if (size > kMaxRecord) return false;
  out->assign(size - kHeaderAt, 0);
  std::uint8_t* const base = out->data() - kHeaderAt;  // record offsets below

  std::uint8_t* header = base + kHeaderAt;
  std::memcpy(header, desc.header.data(), NOX_TBLDESC::kSize);
  std::memset(header + NOX_TBLDESC::kNoteSlot, 0, 4);
  std::memset(header + NOX_TBLDESC::kSlot78, 0, 8);
  if (handheld) SwapTableHeader(header);

  const std::uint32_t noteArea = desc.FieldListOffset() - NOX_TBLDESC::kSize;
  if (noteArea > 0) {
    std::memcpy(base + kHeaderAt + NOX_TBLDESC::kSize, desc.note.data(),
                std::min<std::size_t>(desc.note.size(), noteArea - 1));
  }

  for (std::uint16_t i = 0; i < count; ++i) {
    const NOX_FLDDESC& field = desc.fields[i];
    std::uint8_t* image = base + listAt + NOX_FLDDESC::kSize * i;
    std::memcpy(image, field.bytes.data(), NOX_FLDDESC::kSize);
    base::bytes::PutU32LE(image + NOX_FLDDESC::kValueMarker, field.value ? 1 : 0);
    if (!field.value) continue;
    const NOX_VALUE& value = *field.value;
    std::uint8_t* block = base + listAt + field.ValueOffset();
    EncodeValueBlock(value, block);
    if (handheld) SwapValueBlock(block, true);
    const std::uint32_t area = ValueAreaSize(field, value);
    if (area > 0 && !value.isNull && value.v.text) {
      std::memcpy(block + kValueBlockSize, value.v.text, strnlen(value.v.text, area - 1));
    }
  }
  if (handheld) SwapFieldList(base + listAt, count);
  return true;
}

namespace {

// The value block of `field` found at record offset `at`; false when it does not fit the record.
NOX_ERR DecodeValueBlock(const std::uint8_t* record, std::uint32_t size, std::uint32_t at, bool handheld,
                         NOX_FLDDESC* field) {
  if (at + kValueBlockSize > size) return NOX_ERR_STORAGE;
  std::uint8_t block[kValueBlockSize];
  std::memcpy(block, record + at, kValueBlockSize);
  if (handheld) SwapValueBlock(block, false);
  NOX_VALUE decoded{};
  decoded.type = base::bytes::GetU16LE(block);
  decoded.isNull = base::bytes::GetU16LE(block + 2);
  decoded.length = base::bytes::GetU16LE(block + 4);
  if (!ValueTypeHoldsPointer(decoded.type)) std::memcpy(decoded.v.bytes, block + 6, 8);

  field->value.reset(new (std::nothrow) NOX_VALUE{});
  if (!field->value) return NOX_ERR_NO_MEMORY;
  if (!IsTextBlock(decoded.type)) {
    *field->value = decoded;
    return NOX_OK;
  }
  const std::uint32_t area = ValueAreaSize(*field, decoded);
  if (at + kValueBlockSize + area > size) return NOX_ERR_STORAGE;
  // One byte more than the area, so that a text without its terminator in a damaged file still ends.
  char* text = static_cast<char*>(AllocValueData(field->value.get(), decoded.type, area + 1, 0));
  if (!text) return NOX_ERR_NO_MEMORY;
  std::memcpy(text, record + at + kValueBlockSize, area);
  field->value->isNull = decoded.isNull;
  field->value->length = static_cast<std::uint16_t>(strnlen(text, area));
  return NOX_OK;
}

// True when the header's counts and sizes can describe a table: every later use indexes the
// field array, the key levels and the record image by them.
bool HeaderFits(const NOX_TBLDESC& desc) {
  const std::uint16_t count = desc.FieldCount();
  return count <= NOX_MAX_FIELDS && desc.KeyCount() <= std::min<std::uint16_t>(count, NOX_MAX_KEYS) &&
         desc.DataSize() >= NoxBitmapSize(count);
}

// True when `type` is one of the field type codes.
bool IsFieldType(NOX_TYPE type) { return NoxGetTypeWidth(type) != 0 || type == NOX_CHAR || type == NOX_LIST; }

// True when field `index` names itself by its place in the list, has a field type, keys no level
// beyond the longest key a table may have, and lies in the record's fixed area behind the null
// bitmap.
bool FieldFits(const NOX_TBLDESC& desc, const NOX_FLDDESC& field, std::uint16_t index) {
  const std::uint32_t offset = field.RecordOffset();
  return field.FldOrder() == index && IsFieldType(field.Type()) && field.KeyLevel() <= NOX_MAX_KEYS &&
         offset >= NoxBitmapSize(desc.FieldCount()) && offset + NoxFieldWidth(field) <= desc.DataSize();
}

// True when every field sits where the record layout puts it and the data size ends the layout:
// a type or length changed in the file would otherwise have reads take the neighbour's bytes.
bool RecordLayoutHolds(const NOX_TBLDESC& desc) {
  std::uint32_t running = NoxBitmapSize(desc.FieldCount());
  for (std::uint16_t i = 0; i < desc.FieldCount(); ++i) {
    const NOX_FLDDESC& field = desc.fields[i];
    if (field.RecordOffset() != running) return false;
    running = NextRecordOffset(running, field);
  }
  return desc.DataSize() == running;
}

// The bytes a stored value block takes with its text area, from its type and length words.
std::uint32_t StoredBlockSize(const std::uint8_t* record, std::uint32_t at, bool handheld, const NOX_FLDDESC& field) {
  std::uint8_t block[kValueBlockSize];
  std::memcpy(block, record + at, kValueBlockSize);
  if (handheld) SwapValueBlock(block, false);
  NOX_VALUE words{};
  words.type = base::bytes::GetU16LE(block);
  words.length = base::bytes::GetU16LE(block + 4);
  return NextValueOffset(0, field, words);
}

}  // namespace

NOX_ERR DecodeTableDesc(const std::uint8_t* record, std::uint32_t size, bool handheld, DescForm form,
                        NOX_TBLDESC* desc) {
  if (size < kHeaderAt + NOX_TBLDESC::kSize) return NOX_ERR_STORAGE;
  std::memcpy(desc->header.data(), record + kHeaderAt, NOX_TBLDESC::kSize);
  if (handheld) SwapTableHeader(desc->header.data());
  std::memset(&desc->header[NOX_TBLDESC::kNoteSlot], 0, 4);
  std::memset(&desc->header[NOX_TBLDESC::kSlot78], 0, 8);

  const std::uint16_t count = desc->FieldCount();
  const std::uint32_t listOffset = desc->FieldListOffset();
  const std::uint32_t listAt = kHeaderAt + listOffset;
  if (count == 0 || !HeaderFits(*desc) || listOffset < NOX_TBLDESC::kSize ||
      listAt + static_cast<std::uint32_t>(NOX_FLDDESC::kSize) * count > size) {
    return NOX_ERR_STORAGE;
  }
  try {
    desc->fields.resize(count);
  } catch (const std::bad_alloc&) {
    return NOX_ERR_NO_MEMORY;
  }
  std::vector<std::uint8_t> list(record + listAt, record + listAt + NOX_FLDDESC::kSize * count);
  if (handheld) SwapFieldList(list.data(), count);

  // Value blocks follow the field list in field order, each where the one before it ends.
  std::uint32_t nextBlock = static_cast<std::uint32_t>(NOX_FLDDESC::kSize) * count;
  for (std::uint16_t i = 0; i < count; ++i) {
    NOX_FLDDESC& field = desc->fields[i];
    std::memcpy(field.bytes.data(), list.data() + NOX_FLDDESC::kSize * i, NOX_FLDDESC::kSize);
    if (!FieldFits(*desc, field, i)) return NOX_ERR_STORAGE;
    const bool hasBlock = base::bytes::GetU32LE(&field.bytes[NOX_FLDDESC::kValueMarker]) != 0;
    std::memset(&field.bytes[NOX_FLDDESC::kValueMarker], 0, 4);
    field.value.reset();
    if (hasBlock) {
      const std::uint32_t at = listAt + field.ValueOffset();
      if (field.ValueOffset() != nextBlock || at + kValueBlockSize > size) return NOX_ERR_STORAGE;
      nextBlock += StoredBlockSize(record, at, handheld, field);
    }
    const bool wanted =
        form == DescForm::kFull || field.Type() == NOX_CONDITION || field.Type() == NOX_CALCULATE;
    if (!hasBlock || !wanted) continue;
    const NOX_ERR err = DecodeValueBlock(record, size, listAt + field.ValueOffset(), handheld, &field);
    if (err != NOX_OK) return err;
  }
  if (!RecordLayoutHolds(*desc)) return NOX_ERR_STORAGE;

  desc->note.clear();
  if (form == DescForm::kFull && listOffset > NOX_TBLDESC::kSize) {
    const char* note = reinterpret_cast<const char*>(record + kHeaderAt + NOX_TBLDESC::kSize);
    desc->note.assign(note, strnlen(note, listOffset - NOX_TBLDESC::kSize));
  }
  return NOX_OK;
}

}  // namespace nox::schema

void NoxValueDeleter::operator()(NOX_VALUE* value) const {
  NoxFreeValueText(value);
  delete value;
}

NoxValuePtr NoxCopyValue(const NOX_VALUE& value) {
  NoxValuePtr copy(new (std::nothrow) NOX_VALUE{});
  if (!copy) return nullptr;
  if (!ValueTypeHoldsPointer(value.type) || !value.v.data) {
    *copy = value;
    if (ValueTypeHoldsPointer(value.type)) copy->v.data = nullptr;
    return copy;
  }
  if (value.type == NOX_IMAGE || value.type == NOX_BLOB) {
    // A large value's descriptor is not copied: a copied block holds no data of its own.
    copy->type = value.type;
    copy->isNull = value.isNull;
    return copy;
  }
  if (!NoxSetValueText(copy.get(), value.type, value.v.text, strlen(value.v.text))) return nullptr;
  copy->isNull = value.isNull;
  copy->length = value.length;
  return copy;
}

namespace {

// Decodes a descriptor record into a new descriptor, with the loaders' messages.
NOX_ERR DecodeLoaded(NOX_DB* db, const std::uint8_t* bytes, std::uint32_t size, nox::schema::DescForm form,
                     NOX_TBLDESC** out) {
  std::unique_ptr<NOX_TBLDESC> desc(new (std::nothrow) NOX_TBLDESC);
  if (!desc) {
    NoxSetError(db, "Function:NoxDescribeTable,Memory allocate error!");
    return NOX_ERR_NO_MEMORY;
  }
  const NOX_ERR err = nox::schema::DecodeTableDesc(bytes, size, nox::schema::Handheld(db), form, desc.get());
  if (err == NOX_ERR_NO_MEMORY) {
    NoxSetError(db, "Function:NoxDescribeTable,Memory allocate error!");
    return err;
  }
  if (err != NOX_OK) {
    NoxSetError(db, "Function:NoxDescribeTable,Palm Error at [%s]!", CZpoContext::zpoGetErrorText(ZPO_ERR_FAILED));
    return err;
  }
  *out = desc.release();
  return NOX_OK;
}

}  // namespace

// The descriptor records a handle loaded last, by table name as asked and form. A statement
// loads its table's descriptor once or twice and the schema rarely changes between statements,
// so the directory lookup, the record's image and its decoding are kept: an entry answers only
// while the directory record and the descriptor record hold what they held when it was made (the
// storage gives a record a new stamp at every change, from a count no other store repeats). A
// descriptor record that changed is read again whole, and decoded again unless only the header's
// running numbers changed. Every answer is a copy of its own.
struct NoxDescCache {
  struct Entry {
    ZPO_DBREF database = 0;
    bool handheld = false;
    nox::schema::DescForm form = nox::schema::DescForm::kFull;
    std::string name;
    std::uint16_t directoryRecord = 0;
    std::uint64_t directoryStamp = 0;
    std::uint16_t rowID = 0;
    std::uint16_t record = 0;
    std::uint64_t stamp = 0;
    std::vector<std::uint8_t> bytes;  // the descriptor record as last read
    std::unique_ptr<NOX_TBLDESC> decoded;  // as DecodeTableDesc made it from `bytes`
    bool countChecked = false;  // the record count in `bytes` was found to agree with the list
  };
  std::array<Entry, 4> entries;
  std::size_t next = 0;
  std::vector<std::uint8_t> scratch;  // a record read again, before it replaces an entry's image
};

namespace {

// The stamp of the directory record (row id 1) and its record; 0 when it cannot be trusted.
std::uint64_t DirectoryStamp(NOX_DB* db, CZpoContext* zpo, std::uint16_t* record) {
  *record = NoxRowIDToRecord(db, 1);
  return zpo && db->openDatabase != 0 && *record != 0 ? zpo->zpoGetRecordStamp(db->openDatabase, *record) : 0;
}

// The header words a statement changes as it adds, changes and removes rows (record count,
// record-id list, change log, stamp, counter), as offsets into the header; no check of a decoding
// and nothing it reads besides the header itself depends on them.
constexpr std::pair<std::uint16_t, std::uint16_t> kRunningNumbers[] = {
    {NOX_TBLDESC::kRecordCount, NOX_TBLDESC::kNoteSlot}, {NOX_TBLDESC::kStamp, NOX_TBLDESC::kSlot78}};

// True when two header images differ at most in their running numbers.
bool OnlyRunningNumbersDifferIn(const std::uint8_t* a, const std::uint8_t* b) {
  std::size_t from = 0;
  for (const auto& [begin, end] : kRunningNumbers) {
    if (std::memcmp(a + from, b + from, begin - from) != 0) return false;
    from = end;
  }
  return std::memcmp(a + from, b + from, NOX_TBLDESC::kSize - from) == 0;
}

// True when two images of a descriptor record differ at most in the header's running numbers.
bool OnlyRunningNumbersDiffer(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  constexpr std::size_t kHeaderEnd = nox::schema::kHeaderAt + NOX_TBLDESC::kSize;
  if (a.size() != b.size() || a.size() < kHeaderEnd) return false;
  return std::memcmp(a.data(), b.data(), nox::schema::kHeaderAt) == 0 &&
         OnlyRunningNumbersDifferIn(a.data() + nox::schema::kHeaderAt, b.data() + nox::schema::kHeaderAt) &&
         std::memcmp(a.data() + kHeaderEnd, b.data() + kHeaderEnd, a.size() - kHeaderEnd) == 0;
}

// The header image as DecodeTableDesc makes it from a record.
std::array<std::uint8_t, NOX_TBLDESC::kSize> DecodedHeader(const std::uint8_t* record, bool handheld) {
  std::array<std::uint8_t, NOX_TBLDESC::kSize> header;
  std::memcpy(header.data(), record + nox::schema::kHeaderAt, NOX_TBLDESC::kSize);
  if (handheld) SwapTableHeader(header.data());
  std::memset(&header[NOX_TBLDESC::kNoteSlot], 0, 4);
  std::memset(&header[NOX_TBLDESC::kSlot78], 0, 8);
  return header;
}

// True when the entry's directory lookup of `name` still holds: made on this database in this
// byte order, with the directory record as it is now.
bool LookupHolds(const NOX_DB* db, const NoxDescCache::Entry& kept, std::uint16_t directoryRecord,
                 std::uint64_t directoryStamp, bool handheld, const std::string& name) {
  return kept.database == db->openDatabase && kept.directoryStamp == directoryStamp &&
         kept.directoryRecord == directoryRecord && kept.handheld == handheld && kept.name == name;
}

// Takes the record image now in the entry's bytes, stamped `stamp`, as a read of the record takes
// it: the decoding is kept, its header taken again, when only running numbers changed
// (`onlyRunning`), and the record count is checked again at the next use.
void TakeNewImage(NoxDescCache::Entry* kept, bool onlyRunning, bool handheld, std::uint64_t stamp) {
  if (onlyRunning && kept->decoded) {
    kept->decoded->header = DecodedHeader(kept->bytes.data(), handheld);
  } else {
    kept->decoded.reset();
  }
  kept->stamp = stamp;
  kept->countChecked = false;
}

// A descriptor equal to the kept decoding: its header, field list and note copied, its value
// blocks decoded again from the kept record as the decoding read them.
NOX_ERR CopyDecoded(NOX_DB* db, const NoxDescCache::Entry& kept, NOX_TBLDESC** out) {
  const NOX_TBLDESC& from = *kept.decoded;
  std::unique_ptr<NOX_TBLDESC> desc(new (std::nothrow) NOX_TBLDESC);
  NOX_ERR err = desc ? NOX_OK : NOX_ERR_NO_MEMORY;
  try {
    if (desc) {
      desc->header = from.header;
      desc->note = from.note;
      desc->fields.resize(from.fields.size());
    }
  } catch (const std::bad_alloc&) {
    err = NOX_ERR_NO_MEMORY;
  }
  const std::uint32_t listAt = nox::schema::kHeaderAt + from.FieldListOffset();
  const bool handheld = nox::schema::Handheld(db);
  for (std::size_t i = 0; err == NOX_OK && i < from.fields.size(); ++i) {
    NOX_FLDDESC& field = desc->fields[i];
    field.bytes = from.fields[i].bytes;
    if (!from.fields[i].value) continue;
    err = nox::schema::DecodeValueBlock(kept.bytes.data(), static_cast<std::uint32_t>(kept.bytes.size()),
                                        listAt + field.ValueOffset(), handheld, &field);
  }
  if (err != NOX_OK) {
    NoxSetError(db, "Function:NoxDescribeTable,Memory allocate error!");
    return err;
  }
  *out = desc.release();
  return NOX_OK;
}

// The entry whose directory lookup still holds for `name`, its descriptor record's bytes brought
// up to date; null when there is none or the record cannot be read again.
NoxDescCache::Entry* KeptDescriptor(NOX_DB* db, CZpoContext* zpo, const std::string& name, nox::schema::DescForm form) {
  if (!db->descriptors) return nullptr;
  std::uint16_t directoryRecord = 0;
  const std::uint64_t directoryStamp = DirectoryStamp(db, zpo, &directoryRecord);
  if (directoryStamp == 0) return nullptr;
  const bool handheld = nox::schema::Handheld(db);
  for (NoxDescCache::Entry& kept : db->descriptors->entries) {
    if (!LookupHolds(db, kept, directoryRecord, directoryStamp, handheld, name) || kept.form != form ||
        NoxRowIDToRecord(db, kept.rowID) != kept.record) {
      continue;
    }
    const std::uint64_t stamp = zpo->zpoGetRecordStamp(db->openDatabase, kept.record);
    if (stamp == 0) return nullptr;
    if (stamp != kept.stamp) {
      std::uint16_t size = 0;
      // The image read last keeps its buffer for the next read: a record of the same size is not
      // cleared or allocated again.
      std::vector<std::uint8_t>& bytes = db->descriptors->scratch;
      if (zpo->zpoGetRecordSize(db->openDatabase, kept.record, &size) != ZPO_ERR_NONE) return nullptr;
      bytes.resize(size);
      if (size > 0 && zpo->zpoReadRecord(db->openDatabase, kept.record, bytes.data(), 0, size) != ZPO_ERR_NONE) {
        kept = NoxDescCache::Entry{};
        return nullptr;
      }
      // Nothing a decoding checks or reads changed when only running numbers did.
      const bool onlyRunning = OnlyRunningNumbersDiffer(kept.bytes, bytes);
      kept.bytes.swap(bytes);
      TakeNewImage(&kept, onlyRunning, handheld, zpo->zpoGetRecordStamp(db->openDatabase, kept.record));
    }
    return &kept;
  }
  return nullptr;
}

// KeptDescriptor with the record count of a record read again checked, as a load checks it: the
// entry is forgotten and the check's answer given when the count does not agree.
NOX_ERR CheckedKeptDescriptor(NOX_DB* db, CZpoContext* zpo, const std::string& name, nox::schema::DescForm form,
                              NoxDescCache::Entry** out) {
  *out = nullptr;
  NoxDescCache::Entry* kept = KeptDescriptor(db, zpo, name, form);
  if (!kept) return NOX_OK;
  if (!kept->countChecked) {
    NOX_TBLDESC header;
    header.header = DecodedHeader(kept->bytes.data(), nox::schema::Handheld(db));
    if (const NOX_ERR err = NoxCheckRecordCount(db, header); err != NOX_OK) {
      *kept = NoxDescCache::Entry{};
      return err;
    }
    kept->countChecked = true;
  }
  *out = kept;
  return NOX_OK;
}

// Decodes the kept record once more for the entry; left without when that fails.
void KeepDecoded(NOX_DB* db, NoxDescCache::Entry* kept, nox::schema::DescForm form) {
  kept->decoded.reset(new (std::nothrow) NOX_TBLDESC);
  if (kept->decoded && nox::schema::DecodeTableDesc(kept->bytes.data(), static_cast<std::uint32_t>(kept->bytes.size()),
                                                    nox::schema::Handheld(db), form, kept->decoded.get()) != NOX_OK) {
    kept->decoded.reset();
  }
}

// The shared steps of the two loading forms.
NOX_ERR LoadTableDesc(NOX_DB* db, const char* tableName, NOX_TBLDESC** out, nox::schema::DescForm form) {
  if (!db) return NOX_ERR_PARAM;
  if (!tableName || !out) {
    NoxSetError(db, "Function:NoxDescribeTable,parameters cannot be NULL!");
    return NOX_ERR_PARAM;
  }
  *out = nullptr;
  const std::string name = nox::schema::PrepareName(tableName);
  CZpoContext* zpo = NoxGetContext(db);
  NoxDescCache::Entry* kept = nullptr;
  if (const NOX_ERR err = CheckedKeptDescriptor(db, zpo, name, form, &kept); err != NOX_OK) return err;
  if (kept) {
    if (kept->decoded) return CopyDecoded(db, *kept, out);
    const NOX_ERR err = DecodeLoaded(db, kept->bytes.data(), static_cast<std::uint32_t>(kept->bytes.size()), form, out);
    if (err == NOX_OK) KeepDecoded(db, kept, form);
    return err;
  }
  std::uint16_t directoryRecord = 0;
  const std::uint64_t directoryStamp = DirectoryStamp(db, zpo, &directoryRecord);
  std::uint16_t rowID = 0;
  const NOX_ERR found = GetRcdIDOfSchemaTbl(db, name.c_str(), &rowID);
  if (found != NOX_OK) {
    return form == nox::schema::DescForm::kFull && found != NOX_ERR_STORAGE ? NOX_ERR_NOT_FOUND : found;
  }

  const std::uint16_t record = NoxRowIDToRecord(db, rowID);
  std::uint16_t size = 0;
  std::uint8_t* bytes = nullptr;
  const ZPO_ERR zerr = zpo ? zpo->zpoQueryRecord(db->openDatabase, record, &size, &bytes) : ZPO_ERR_INACTIVE_DB;
  if (zerr != ZPO_ERR_NONE) {
    NoxSetError(db, "Function:NoxDescribeTable,Palm Error at [%s]!", CZpoContext::zpoGetErrorText(zerr));
    return NOX_ERR_STORAGE;
  }
  std::vector<std::uint8_t> copy(bytes, bytes + size);
  zpoReleaseUnchanged(zpo, db->openDatabase, record);
  NOX_ERR err = DecodeLoaded(db, copy.data(), size, form, out);
  if (err == NOX_OK && !nox::schema::NamesEqual((*out)->Name(), name)) {
    // The directory entry names another table's descriptor, or a record that is none.
    NoxFreeTableDesc(*out);
    *out = nullptr;
    NoxSetError(db, "Function:NoxDescribeTable,Palm Error at [%s]!", CZpoContext::zpoGetErrorText(ZPO_ERR_FAILED));
    return NOX_ERR_STORAGE;
  }
  if (err != NOX_OK) return err;
  if (const NOX_ERR counted = NoxCheckRecordCount(db, **out); counted != NOX_OK) {
    NoxFreeTableDesc(*out);
    *out = nullptr;
    return counted;
  }
  if (directoryStamp == 0) return err;
  const std::uint64_t stamp = zpo->zpoGetRecordStamp(db->openDatabase, record);
  if (stamp == 0) return err;
  if (!db->descriptors) db->descriptors = std::make_shared<NoxDescCache>();
  NoxDescCache& cache = *db->descriptors;
  NoxDescCache::Entry& entry = cache.entries[cache.next];
  cache.next = (cache.next + 1) % cache.entries.size();
  entry.database = db->openDatabase;
  entry.handheld = nox::schema::Handheld(db);
  entry.form = form;
  entry.name = name;
  entry.directoryRecord = directoryRecord;
  entry.directoryStamp = directoryStamp;
  entry.rowID = rowID;
  entry.record = record;
  entry.stamp = stamp;
  entry.bytes = std::move(copy);
  entry.countChecked = true;
  KeepDecoded(db, &entry, form);
  return NOX_OK;
}

// Header and field array of `desc` without value blocks or note.
NOX_TBLDESC* CopyHeaderAndFields(const NOX_TBLDESC* desc) {
  if (!desc) return nullptr;
  std::unique_ptr<NOX_TBLDESC> copy(new (std::nothrow) NOX_TBLDESC);
  if (!copy) return nullptr;
  copy->header = desc->header;
  std::memset(&copy->header[NOX_TBLDESC::kSlot78], 0, 4);
  try {
    copy->fields.resize(desc->fields.size());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  for (std::size_t i = 0; i < desc->fields.size(); ++i) copy->fields[i].bytes = desc->fields[i].bytes;
  return copy.release();
}

}  // namespace

NOX_ERR NoxDescribeTable(NOX_DB* db, const char* tableName, NOX_TBLDESC** desc) {
  return LoadTableDesc(db, tableName, desc, nox::schema::DescForm::kFull);
}

NOX_ERR NoxLoadTableDesc(NOX_DB* db, const char* tableName, NOX_TBLDESC** desc) {
  return LoadTableDesc(db, tableName, desc, nox::schema::DescForm::kWorking);
}

NOX_ERR NoxKeptTableDesc(NOX_DB* db, const char* tableName, const NOX_TBLDESC** desc) {
  *desc = nullptr;
  if (!db || !tableName) return NOX_OK;
  const std::string name = nox::schema::PrepareName(tableName);
  CZpoContext* zpo = NoxGetContext(db);
  NoxDescCache::Entry* kept = nullptr;
  if (const NOX_ERR err = CheckedKeptDescriptor(db, zpo, name, nox::schema::DescForm::kWorking, &kept); err != NOX_OK) {
    return err;
  }
  if (!kept || !kept->decoded) return NOX_OK;
#ifndef NDEBUG
  // Checked builds read the record again and stop on a kept image or header that went stale.
  std::uint16_t size = 0;
  if (zpo->zpoGetRecordSize(db->openDatabase, kept->record, &size) == ZPO_ERR_NONE) {
    std::vector<std::uint8_t> fresh(size);
    if (size > 0 && zpo->zpoReadRecord(db->openDatabase, kept->record, fresh.data(), 0, size) == ZPO_ERR_NONE &&
        (fresh != kept->bytes ||
         DecodedHeader(fresh.data(), nox::schema::Handheld(db)) != kept->decoded->header)) {
      std::abort();
    }
  }
#endif
  *desc = kept->decoded.get();
  return NOX_OK;
}

NOX_ERR NoxDescriptorRowID(NOX_DB* db, const std::string& tableName, std::uint16_t* rowID) {
  CZpoContext* zpo = NoxGetContext(db);
  std::uint16_t directoryRecord = 0;
  const std::uint64_t directoryStamp = db && db->descriptors ? DirectoryStamp(db, zpo, &directoryRecord) : 0;
  if (directoryStamp != 0) {
    const bool handheld = nox::schema::Handheld(db);
    for (const NoxDescCache::Entry& kept : db->descriptors->entries) {
      if (!LookupHolds(db, kept, directoryRecord, directoryStamp, handheld, tableName)) continue;
#ifndef NDEBUG
      // Checked builds look the name up again and stop on a kept row id that went stale; the
      // lookup's own messages are not the statement's.
      char errorText[sizeof db->errorText];
      std::memcpy(errorText, db->errorText, sizeof errorText);
      const std::uint32_t systemError = db->systemError;
      std::uint16_t fresh = 0;
      if (GetRcdIDOfSchemaTbl(db, tableName.c_str(), &fresh) == NOX_OK && fresh != kept.rowID) std::abort();
      std::memcpy(db->errorText, errorText, sizeof errorText);
      db->systemError = systemError;
#endif
      *rowID = kept.rowID;
      return NOX_OK;
    }
  }
  return GetRcdIDOfSchemaTbl(db, tableName.c_str(), rowID);
}

void NoxFollowHeaderWrite(NOX_DB* db, std::uint16_t record, std::uint64_t stampBefore, const std::uint8_t* written) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo || !db->descriptors || stampBefore == 0) return;
  const std::uint64_t stamp = zpo->zpoGetRecordStamp(db->openDatabase, record);
  const bool handheld = nox::schema::Handheld(db);
  for (NoxDescCache::Entry& kept : db->descriptors->entries) {
    if (kept.database != db->openDatabase || kept.record != record || kept.stamp != stampBefore ||
        kept.handheld != handheld || kept.bytes.size() < nox::schema::kHeaderAt + NOX_TBLDESC::kSize) {
      continue;
    }
    std::uint8_t* header = kept.bytes.data() + nox::schema::kHeaderAt;
    const bool onlyRunning = OnlyRunningNumbersDifferIn(header, written);
    std::memcpy(header, written, NOX_TBLDESC::kSize);
    TakeNewImage(&kept, onlyRunning, handheld, stamp);
  }
}

NOX_TBLDESC* NoxCopyTableDesc(const NOX_TBLDESC* desc) { return CopyHeaderAndFields(desc); }

NOX_TBLDESC* NoxCloneTableDesc(const NOX_TBLDESC* desc) {
  std::unique_ptr<NOX_TBLDESC> clone(CopyHeaderAndFields(desc));
  if (!clone) return nullptr;
  for (std::size_t i = 0; i < desc->fields.size(); ++i) {
    if (!desc->fields[i].value) continue;
    clone->fields[i].value = NoxCopyValue(*desc->fields[i].value);
    if (!clone->fields[i].value) return nullptr;
  }
  return clone.release();
}

NOX_ERR NoxFreeTableDesc(NOX_TBLDESC* desc) {
  if (!desc) return NOX_ERR_PARAM;
  delete desc;
  return NOX_OK;
}
