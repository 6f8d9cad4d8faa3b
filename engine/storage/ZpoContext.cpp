// The storage context: open-database slots, memory-database slots, the dispatch of every
// operation to the memory path or the file path, and the record-by-record database copy.
#include "engine/storage/ZpoContext.h"

#include <array>
#include <cstring>
#include <string>

#include "engine/storage/ZpoContainer.h"
#include "engine/storage/ZpoFile.h"
#include "engine/storage/ZpoMemory.h"
#include "platform/win/WinFile.h"

namespace {

// A queried record's buffer; record 0 marks a free place.
struct QueryPlace {
  std::uint16_t record = 0;
  std::uint16_t size = 0;
  std::unique_ptr<std::uint8_t[]> buffer;
};

// While a slot is in use exactly one of `file` and `memory` is set, and the methods choose their
// path by testing them. The slot owns its container, but only points at a memory database, which
// the context's state owns.
struct OpenSlot {
  bool inUse = false;
  ZPO_KIND kind = 0;
  std::string name;
  std::unique_ptr<ZpoContainer> file;      // file kinds
  ZpoMemoryDatabase* memory = nullptr;     // memory kind: its memory slot
  // Used by file kinds only. The array's length limits how many queried records one slot can hold
  // before they are released.
  std::array<QueryPlace, ZPO_QUERY_PLACES> places;

  // The cast gives both arms one type, since a container pointer and a memory database pointer
  // have only their base in common. Null for a free slot, so callers come here through SlotOf or
  // RecordSlot.
  ZpoStore* Store() { return file ? static_cast<ZpoStore*>(file.get()) : memory; }

  // Buffers still queried go with the slot rather than outlive it; they are not written back.
  void Free() {
    for (QueryPlace& place : places) place = QueryPlace{};
    file.reset();
    // Only the pointer is dropped: the memory database stays in its own slot and can be opened
    // again by name.
    memory = nullptr;
    name.clear();
    kind = 0;
    inUse = false;
  }

  // First place holding this record, or null. PlaceOf(0) therefore finds a free place, and null
  // then means that all places are taken.
  QueryPlace* PlaceOf(std::uint16_t record) {
    for (QueryPlace& place : places) {
      if (place.record == record) return &place;
    }
    return nullptr;
  }
};

bool IsFileKind(ZPO_KIND kind) { return kind == ZPO_KIND_DESKTOP || kind == ZPO_KIND_CARD; }

// A change to a file outside the caller's statements is a statement of its own.
template <typename Change>
ZPO_ERR AsStatement(OpenSlot* slot, Change change) {
  // Memory databases have no statements, so the change runs bare.
  if (!slot->file) return change();
  slot->file->BeginStatement();
  const ZPO_ERR err = change();
  // A failed change ends its statement with undo set. Its own error is the one returned, even if
  // ending also fails; an error from ending is reported only when the change itself succeeded.
  const ZPO_ERR ended = slot->file->EndStatement(err != ZPO_ERR_NONE);
  return err != ZPO_ERR_NONE ? err : ended;
}

}  // namespace

// Memory databases live apart from the open slots, so they outlast a close and several open slots
// may point at the same one.
struct CZpoContext::State {
  std::array<OpenSlot, ZPO_OPEN_SLOTS> open;
  std::array<ZpoMemoryDatabase, ZPO_MEMORY_SLOTS> memory;
  std::string openRefusal;  // see zpoGetOpenRefusal

  void FreeAll() {
    // Open slots go first, so none is left pointing at a memory database that has been freed.
    for (OpenSlot& slot : open) slot.Free();
    for (ZpoMemoryDatabase& database : memory) database.Free();
  }

  OpenSlot* SlotOf(ZPO_DBREF ref) {
    // References count from 1, leaving 0 for "no database": reference 1 is open[0]. Zero must be
    // ruled out before the subtraction, and the upper bound before the array is indexed.
    if (ref == 0 || ref > open.size() || !open[ref - 1].inUse) return nullptr;
    return &open[ref - 1];
  }

  ZpoMemoryDatabase* MemoryNamed(const char* name) {
    for (ZpoMemoryDatabase& database : memory) {
      if (database.InUse() && database.Name() == name) return &database;
    }
    return nullptr;
  }

  // The checks every record operation makes first, in this order.
  ZPO_ERR RecordSlot(ZPO_DBREF ref, std::uint16_t record, OpenSlot** slot) {
    // Record 0 is refused before the reference is even looked at, so record 0 on a closed database
    // gives "not supported", not "inactive". The query code relies on this: PlaceOf(0) would match
    // a free place. `*slot` is not set on this path.
    if (record == 0) return ZPO_ERR_NOT_SUPPORTED;
    *slot = SlotOf(ref);
    if (!*slot) return ZPO_ERR_INACTIVE_DB;
    if ((*slot)->kind != ZPO_KIND_MEMORY && !IsFileKind((*slot)->kind)) return ZPO_ERR_NOT_SUPPORTED;
    return ZPO_ERR_NONE;
  }
};

CZpoContext::CZpoContext() : state_(std::make_unique<State>()) {}

// Defaulted here rather than earlier because destroying the owned State needs its full definition,
// which stands above.
CZpoContext::~CZpoContext() = default;

// Drops every open slot and every memory database, so references given out before stop working and
// queried buffers are lost unwritten.
ZPO_ERR CZpoContext::zpoInitialize() {
  state_->FreeAll();
  return ZPO_ERR_NONE;
}

// Frees nothing: slots and memory databases stay until the next zpoInitialize or the end of the
// context.
ZPO_ERR CZpoContext::zpoTerminate() { return ZPO_ERR_NONE; }

const char* CZpoContext::zpoGetErrorText(ZPO_ERR code) {
  switch (code) {
    case ZPO_ERR_NONE: return "no error";
    case ZPO_ERR_NOT_SUPPORTED: return "database operation not supported";
    case ZPO_ERR_PARAM_RANGE: return "parameter out of range";
    case ZPO_ERR_FAILED: return "database operation failed to complete";
    case ZPO_ERR_INACTIVE_DB: return "try to perform record opeation on an inactive database";
    case ZPO_ERR_EXISTS: return "database or record already exist";
    case ZPO_ERR_NO_SPACE: return "not enough space to create a new database or a new record";
    case ZPO_ERR_NOT_FOUND: return "cannot find the specified the database or record";
    case ZPO_ERR_NO_MEMORY: return "cannot allocate the memory required for the operation";
    case ZPO_ERR_BUSY: return "database or record busy, cannot be opened again";
    default: return "other errors";
  }
}

// ---- databases ----

ZPO_ERR CZpoContext::zpoCreateDatabase(ZPO_KIND kind, std::uint32_t creator, std::uint32_t type, const char* name,
                                       std::uint16_t volume, const ZPO_DBSIZES* sizes) {
  if (!name) return ZPO_ERR_PARAM_RANGE;
  if (IsFileKind(kind)) {
    // Only file kinds have default sizes. A memory database must be given `sizes`, because its
    // record capacity comes from there.
    const ZPO_DBSIZES chosen = sizes ? *sizes : ZPO_DEFAULT_SIZES;
    if (chosen.blockSize == 0) return ZPO_ERR_PARAM_RANGE;  // no block could hold a byte
    return ZpoContainer::Create(kind, volume, name, creator, type, chosen);
  }
  if (kind != ZPO_KIND_MEMORY) return ZPO_ERR_NOT_SUPPORTED;
  if (!sizes) return ZPO_ERR_PARAM_RANGE;
  // The first free memory slot is taken; volume, creator and type play no part for this kind.
  for (ZpoMemoryDatabase& database : state_->memory) {
    if (!database.InUse()) return database.Create(name, sizes->recordCapacity);
  }
  return ZPO_ERR_NO_SPACE;
}

ZPO_ERR CZpoContext::zpoGetDatabaseSizes(ZPO_KIND kind, const char* name, std::uint16_t volume, ZPO_DBSIZES* sizes) {
  if (!IsFileKind(kind)) return ZPO_ERR_NOT_SUPPORTED;
  if (!name || !sizes) return ZPO_ERR_PARAM_RANGE;
  // The refusal text is shared with zpoOpenDatabase, so it is cleared here lest a reason from an
  // earlier call be taken for this one.
  state_->openRefusal.clear();
  return ZpoContainer::ReadSizes(kind, volume, name, sizes, &state_->openRefusal);
}

// Finds a free slot, attaches the store, and marks the slot in use only once everything has
// succeeded. Creator and type are ignored; the kind, name and volume identify the database.
ZPO_ERR CZpoContext::zpoOpenDatabase(ZPO_KIND kind, std::uint32_t, std::uint32_t, const char* name,
                                     std::uint16_t volume, std::uint16_t* recordCount, ZPO_DBREF* ref) {
  if (!name || !recordCount || !ref) return ZPO_ERR_PARAM_RANGE;
  *ref = 0;
  state_->openRefusal.clear();
  if (kind != ZPO_KIND_MEMORY && !IsFileKind(kind)) return ZPO_ERR_NOT_SUPPORTED;
  // The lowest free slot is reused. With open[0] and open[1] in use, index becomes 2 and the
  // caller gets reference 3.
  std::size_t index = 0;
  while (index < state_->open.size() && state_->open[index].inUse) ++index;
  if (index == state_->open.size()) return ZPO_ERR_NO_MEMORY;
  OpenSlot& slot = state_->open[index];

  if (kind == ZPO_KIND_MEMORY) {
    // No copy is made: opening the same name twice gives two references to the same records.
    slot.memory = state_->MemoryNamed(name);
    if (!slot.memory) return ZPO_ERR_NOT_FOUND;
  } else if (ZPO_ERR err = ZpoContainer::Open(kind, volume, name, &slot.file, &state_->openRefusal)) {
    // A file the system opened and read for us that holds no container is a damaged one.
    if (err == ZPO_ERR_FAILED && state_->openRefusal.empty()) zpoNoteSystemError(ERROR_FILE_CORRUPT);
    return err;
  }
  if (ZPO_ERR err = slot.Store()->GetRecordCount(recordCount)) {
    // The store is already attached but `inUse` is still false, so it must be detached here to
    // leave the slot empty for the next open.
    slot.Free();
    return err;
  }
  slot.name = name;
  slot.kind = kind;
  slot.inUse = true;
  *ref = static_cast<ZPO_DBREF>(index + 1);
  return ZPO_ERR_NONE;
}

// Points into the state's own string, so the text is good only until the next open or size query
// changes it. Empty when no reason was recorded.
const char* CZpoContext::zpoGetOpenRefusal() const { return state_->openRefusal.c_str(); }

// Queried records not yet released lose their edits here, so release them first.
ZPO_ERR CZpoContext::zpoCloseDatabase(ZPO_DBREF ref) {
  OpenSlot* slot = state_->SlotOf(ref);
  if (!slot) return ZPO_ERR_FAILED;
  slot->Free();
  return ZPO_ERR_NONE;
}

ZPO_ERR CZpoContext::zpoDeleteDatabase(ZPO_KIND kind, std::uint32_t, std::uint32_t, const char* name,
                                       std::uint16_t volume) {
  if (!name) return ZPO_ERR_PARAM_RANGE;
  if (kind == ZPO_KIND_MEMORY) {
    ZpoMemoryDatabase* database = state_->MemoryNamed(name);
    if (!database) return ZPO_ERR_NOT_FOUND;
    database->Free();
    return ZPO_ERR_NONE;
  }
  // The journal goes after the database: a journal left alone names a file that is gone and is
  // discarded by the next open, while a database left without its journal could not be undone.
  if (kind == ZPO_KIND_DESKTOP) {
    // A desktop database that is not there counts as deleted.
    bool exists = true;
    // Whether the file is gone is what the check below decides.
    (void)zpoFileDelete(kind, volume, name);
    // `exists` starts true and counts only if the check succeeds, so when the answer is unknown
    // the journal is kept.
    if (zpoFileExists(kind, volume, name, &exists) == ZPO_ERR_NONE && !exists) {
      // A journal left names a file that is gone, and the next open discards it.
      (void)ZpoJournal::Discard(kind, volume, name);
    }
    return ZPO_ERR_NONE;
  }
  if (kind == ZPO_KIND_CARD) {
    // A failed delete returns before the journal is touched, so a card database that is still
    // there keeps it.
    if (zpoFileDelete(kind, volume, name) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
    return ZpoJournal::Discard(kind, volume, name);
  }
  return ZPO_ERR_NOT_SUPPORTED;
}

ZPO_ERR CZpoContext::zpoReplaceDatabase(ZPO_KIND kind, const char* from, const char* to) {
  if (!from || !to) return ZPO_ERR_PARAM_RANGE;
  if (kind != ZPO_KIND_DESKTOP) return ZPO_ERR_NOT_SUPPORTED;
  // The file first: a journal left beside `to` by a stop in between names the file replaced, and
  // the next open discards it.
  if (zpoFileRename(kind, from, to) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  // An error here comes after the rename, so the database already stands under `to` even though
  // the call fails.
  return ZpoJournal::Follow(kind, from, to);
}

ZPO_ERR CZpoContext::zpoBeginStatement(ZPO_DBREF ref) {
  OpenSlot* slot = state_->SlotOf(ref);
  if (!slot) return ZPO_ERR_INACTIVE_DB;
  // Succeeds without effect for a memory database.
  if (slot->file) slot->file->BeginStatement();
  return ZPO_ERR_NONE;
}

// `undone` is written before any check, so it must not be null. For a memory database `undo`
// changes nothing, and `*undone` stays false to show it.
ZPO_ERR CZpoContext::zpoEndStatement(ZPO_DBREF ref, bool undo, bool* undone) {
  *undone = false;
  OpenSlot* slot = state_->SlotOf(ref);
  if (!slot) return ZPO_ERR_INACTIVE_DB;
  return slot->file ? slot->file->EndStatement(undo, undone) : ZPO_ERR_NONE;
}

ZPO_ERR CZpoContext::zpoGetDatabaseInfo(ZPO_DBREF ref, ZPO_DBSIZES* sizes) {
  if (ref == 0 || !sizes) return ZPO_ERR_PARAM_RANGE;
  OpenSlot* slot = state_->SlotOf(ref);
  if (!slot) return ZPO_ERR_FAILED;
  return slot->Store()->GetSizes(sizes);
}

ZPO_ERR CZpoContext::zpoGetRecordCount(ZPO_DBREF ref, std::uint16_t* count) {
  if (!count) return ZPO_ERR_PARAM_RANGE;
  OpenSlot* slot = state_->SlotOf(ref);
  if (!slot) return ZPO_ERR_FAILED;
  return slot->Store()->GetRecordCount(count);
}

// ---- records ----

ZPO_ERR CZpoContext::zpoNewRecord(ZPO_DBREF ref, std::uint16_t* record, std::uint16_t size, std::uint16_t hint) {
  if (!record) return ZPO_ERR_PARAM_RANGE;
  *record = 0;
  OpenSlot* slot = state_->SlotOf(ref);
  if (!slot) return ZPO_ERR_INACTIVE_DB;
  const ZPO_ERR err = AsStatement(slot, [&] { return slot->Store()->NewRecord(size, hint, record); });
  // The number is known only after the call, so the change is noted afterwards, here whenever a
  // number was given, even if an error is returned too.
  if (*record != 0) slot->Store()->NoteChange(*record);
  return err;
}

ZPO_ERR CZpoContext::zpoDeleteRecord(ZPO_DBREF ref, std::uint16_t record) {
  OpenSlot* slot;
  if (ZPO_ERR err = state_->RecordSlot(ref, record, &slot)) return err;
  // Noted before the attempt, so a deletion that fails still counts as a change. The other
  // changing operations on an existing record do the same.
  slot->Store()->NoteChange(record);
  return AsStatement(slot, [&] { return slot->Store()->DeleteRecord(record); });
}

ZPO_ERR CZpoContext::zpoRemoveRecord(ZPO_DBREF ref, std::uint16_t record) {
  OpenSlot* slot;
  if (ZPO_ERR err = state_->RecordSlot(ref, record, &slot)) return err;
  slot->Store()->NoteChange(record);
  return AsStatement(slot, [&] { return slot->Store()->RemoveRecord(record); });
}

ZPO_ERR CZpoContext::zpoGetRecordAttr(ZPO_DBREF ref, std::uint16_t record, std::uint16_t* attr) {
  OpenSlot* slot;
  if (ZPO_ERR err = state_->RecordSlot(ref, record, &slot)) return err;
  if (!attr) return ZPO_ERR_PARAM_RANGE;
  return slot->Store()->GetAttr(record, attr);
}

ZPO_ERR CZpoContext::zpoSetRecordAttr(ZPO_DBREF ref, std::uint16_t record, std::uint16_t attr) {
  OpenSlot* slot;
  if (ZPO_ERR err = state_->RecordSlot(ref, record, &slot)) return err;
  slot->Store()->NoteChange(record);
  return AsStatement(slot, [&] { return slot->Store()->SetAttr(record, attr); });
}

ZPO_ERR CZpoContext::zpoResizeRecord(ZPO_DBREF ref, std::uint16_t record, std::uint16_t newSize) {
  OpenSlot* slot;
  if (ZPO_ERR err = state_->RecordSlot(ref, record, &slot)) return err;
  slot->Store()->NoteChange(record);
  return AsStatement(slot, [&] { return slot->Store()->Resize(record, newSize); });
}

ZPO_ERR CZpoContext::zpoGetRecordSize(ZPO_DBREF ref, std::uint16_t record, std::uint16_t* size) {
  OpenSlot* slot;
  if (ZPO_ERR err = state_->RecordSlot(ref, record, &slot)) return err;
  if (!size) return ZPO_ERR_PARAM_RANGE;
  return slot->Store()->GetSize(record, size);
}

// A memory record is handed out in place, while a file record is loaded into a buffer the slot
// owns. That buffer stays valid until the record is released or the slot is freed, and edits to it
// reach the file only through zpoReleaseRecord with `writeBack`.
ZPO_ERR CZpoContext::zpoQueryRecord(ZPO_DBREF ref, std::uint16_t record, std::uint16_t* size,
                                    std::uint8_t** bytes) {
  OpenSlot* slot;
  if (ZPO_ERR err = state_->RecordSlot(ref, record, &slot)) return err;
  if (!size || !bytes) return ZPO_ERR_PARAM_RANGE;
  if (slot->memory) {
    slot->memory->NoteChange(record);  // the caller is handed the record's own bytes to change
    return slot->memory->Bytes(record, size, bytes);
  }

  std::unique_ptr<std::uint8_t[]> loaded;
  std::uint16_t loadedSize = 0;
  if (ZPO_ERR err = slot->file->Load(record, &loaded, &loadedSize)) return err;
  // Each query of a file record takes a place of its own, even for a record already queried, so
  // each needs its own release.
  QueryPlace* place = slot->PlaceOf(0);
  if (!place) return ZPO_ERR_NO_MEMORY;  // the loaded buffer goes with it
  place->record = record;
  place->size = loadedSize;
  place->buffer = std::move(loaded);
  *size = loadedSize;
  *bytes = place->buffer.get();
  return ZPO_ERR_NONE;
}

ZPO_ERR CZpoContext::zpoReleaseRecord(ZPO_DBREF ref, std::uint16_t record, bool writeBack) {
  OpenSlot* slot;
  if (ZPO_ERR err = state_->RecordSlot(ref, record, &slot)) return err;
  // Nothing to write back, as the caller changed the record's own bytes; `writeBack` is ignored
  // and the result only tells whether the record exists.
  if (slot->memory) {
    slot->memory->NoteChange(record);
    return slot->memory->Exists(record);
  }

  QueryPlace* place = slot->PlaceOf(record);
  if (!place) return ZPO_ERR_NOT_FOUND;
  ZPO_ERR err = ZPO_ERR_NONE;
  // The place is emptied whether or not the store succeeds, so after a failed write-back the edits
  // are gone and the record must be queried again.
  if (writeBack) {
    slot->file->NoteChange(record);
    err = AsStatement(slot, [&] { return slot->file->StoreBack(record, place->buffer.get(), place->size); });
  }
  *place = QueryPlace{};
  return err;
}

namespace {

// The queried copy of a file record, checked against the byte range asked for.
ZPO_ERR QueriedRange(OpenSlot* slot, std::uint16_t record, std::uint16_t offset, std::uint16_t length,
                     std::uint8_t** at) {
  // With a 10-byte record, offset 4 and length 3, `*at` points at byte 4 and the caller may touch
  // bytes 4 to 6.
  QueryPlace* place = slot->PlaceOf(record);
  if (!place) return ZPO_ERR_NOT_FOUND;
  if (!place->buffer) return ZPO_ERR_FAILED;
  if (!ZpoRangeFits(place->size, offset, length)) return ZPO_ERR_PARAM_RANGE;
  *at = place->buffer.get() + offset;
  return ZPO_ERR_NONE;
}

}  // namespace

// For a file record this reads the queried copy, so it sees edits made since the query that
// zpoReadRecord does not.
ZPO_ERR CZpoContext::zpoReadQueried(ZPO_DBREF ref, std::uint16_t record, void* buffer, std::uint16_t offset,
                                    std::uint16_t length) {
  OpenSlot* slot;
  if (ZPO_ERR err = state_->RecordSlot(ref, record, &slot)) return err;
  if (!buffer && length) return ZPO_ERR_PARAM_RANGE;
  if (slot->memory) return slot->memory->Read(record, buffer, offset, length);
  std::uint8_t* at;
  if (ZPO_ERR err = QueriedRange(slot, record, offset, length, &at)) return err;
  // A null buffer is allowed with length 0, and memcpy must not be given a null pointer even for
  // zero bytes.
  if (length) std::memcpy(buffer, at, length);
  return ZPO_ERR_NONE;
}

ZPO_ERR CZpoContext::zpoWriteQueried(ZPO_DBREF ref, std::uint16_t record, const void* buffer,
                                     std::uint16_t offset, std::uint16_t length) {
  OpenSlot* slot;
  if (ZPO_ERR err = state_->RecordSlot(ref, record, &slot)) return err;
  if (!buffer && length) return ZPO_ERR_PARAM_RANGE;
  slot->Store()->NoteChange(record);
  if (slot->memory) return slot->memory->Write(record, buffer, offset, length);
  std::uint8_t* at;
  if (ZPO_ERR err = QueriedRange(slot, record, offset, length, &at)) return err;
  // Only the copy changes, so no statement is needed here; the file is written at release.
  if (length) std::memcpy(at, buffer, length);
  return ZPO_ERR_NONE;
}

// 0 stands for a database that is not open. The record number goes to the store without the usual
// checks.
std::uint64_t CZpoContext::zpoGetRecordStamp(ZPO_DBREF ref, std::uint16_t record) {
  OpenSlot* slot = state_->SlotOf(ref);
  return slot ? slot->Store()->RecordStamp(record) : 0;
}

ZPO_ERR CZpoContext::zpoReadRecord(ZPO_DBREF ref, std::uint16_t record, void* buffer, std::uint16_t offset,
                                   std::uint16_t length) {
  OpenSlot* slot;
  if (ZPO_ERR err = state_->RecordSlot(ref, record, &slot)) return err;
  if (!buffer && length) return ZPO_ERR_PARAM_RANGE;
  return slot->Store()->Read(record, buffer, offset, length);
}

const std::uint8_t* CZpoContext::zpoViewRecordBytes(ZPO_DBREF ref, std::uint16_t record, std::uint16_t offset,
                                                    std::uint16_t length) {
  OpenSlot* slot;
  // The reason for a refusal is lost here, since the caller sees only null.
  if (state_->RecordSlot(ref, record, &slot) != ZPO_ERR_NONE) return nullptr;
  return slot->Store()->View(record, offset, length);
}

// Writes straight to the store; a copy of the record already queried from a file is not updated.
ZPO_ERR CZpoContext::zpoWriteRecord(ZPO_DBREF ref, std::uint16_t record, const void* buffer, std::uint16_t offset,
                                    std::uint16_t length) {
  OpenSlot* slot;
  if (ZPO_ERR err = state_->RecordSlot(ref, record, &slot)) return err;
  if (!buffer && length) return ZPO_ERR_PARAM_RANGE;
  slot->Store()->NoteChange(record);
  return AsStatement(slot, [&] { return slot->Store()->Write(record, buffer, offset, length); });
}
