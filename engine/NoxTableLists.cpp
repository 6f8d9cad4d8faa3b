// The record-id list, change log and table header of every table: see NoxTableLists.h.
#include "engine/NoxTableLists.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/ByteOrder.h"
#include "engine/NoxSchema.h"
#include "engine/storage/ZpoContext.h"

namespace {

using nox::schema::Handheld;

constexpr std::uint16_t kEntrySize = 4;
constexpr std::uint32_t kMaxRecordSize = 0xFFFF;

NOX_ERR PalmFailure(NOX_DB* db, NOX_ERR code, ZPO_ERR err) {
  NoxSetError(db, "Palm Operation failure of [%s]!", CZpoContext::zpoGetErrorText(err));
  return code;
}

}  // namespace

std::uint32_t NoxListRecordSize(std::uint32_t entries) { return 2u + kEntrySize * entries; }

ZPO_ERR NoxNewRowRecord(NOX_DB* db, std::uint32_t size, std::uint16_t* rowID) {
  *rowID = 0;
  if (size > kMaxRecordSize) return ZPO_ERR_PARAM_RANGE;
  CZpoContext* zpo = NoxGetContext(db);
  std::uint16_t record = 0;
  const ZPO_ERR err = zpo->zpoNewRecord(db->openDatabase, &record, static_cast<std::uint16_t>(size), 1);
  if (err != ZPO_ERR_NONE) return err;
  std::uint16_t id = record;
  if (NoxAddRowID(db, &id) != NOX_OK) {
    zpoDiscardAfterFailure(zpo, db->openDatabase, record,
                           db->storageKind == ZPO_KIND_DESKTOP || db->storageKind == ZPO_KIND_MEMORY);
    if (NoxRowIDToRecord(db, id) == record) NoxRemoveRowID(db, id);
    return ZPO_ERR_NO_MEMORY;
  }
  *rowID = id;
  return ZPO_ERR_NONE;
}

namespace {

// The first entry from `from` on, of the `count` entries of `list` (row id and flags in turn),
// whose row id is `only`; `count` when none is. The whole list is looked through at every delete:
// sixty-four entries a step, in compares of vectors of `Words` gathered with no branch between
// them and the flags masked out once. The step that holds the row id is looked through one entry
// at a time.
template <typename Words, typename Hits>
[[gnu::always_inline]] inline std::size_t ScanForRowID(const std::uint16_t* list, std::size_t from, std::size_t count,
                                                      std::uint16_t only) {
  constexpr std::size_t kBytes = sizeof(Words);
  constexpr std::size_t kStep = 64;
  constexpr std::size_t kVectors = kStep * 4 / kBytes;
  Words wanted;
  Hits rowIDs;
  for (std::size_t i = 0; i < kBytes / 2; ++i) {
    wanted[i] = only;
    rowIDs[i] = i % 2 == 0 ? -1 : 0;
  }
  for (; from + kStep <= count; from += kStep) {
    Hits hits = {};
    for (std::size_t v = 0; v < kVectors; ++v) {
      Words words;
      std::memcpy(&words, list + 2 * from + v * kBytes / 2, sizeof words);
      hits |= reinterpret_cast<Hits>(words == wanted);
    }
    hits &= rowIDs;
    std::uint64_t parts[kBytes / 8];
    std::memcpy(parts, &hits, sizeof parts);
    std::uint64_t any = 0;
    for (std::uint64_t part : parts) any |= part;
    if (any != 0) break;
  }
  while (from < count && list[2 * from] != only) ++from;
  return from;
}

// The scan above in the widest vectors the processor has.
using Words16 = std::uint16_t __attribute__((vector_size(16)));
using Hits16 = std::int16_t __attribute__((vector_size(16)));
using Words32 = std::uint16_t __attribute__((vector_size(32)));
using Hits32 = std::int16_t __attribute__((vector_size(32)));
__attribute__((target("default"))) std::size_t FindRowID(const std::uint16_t* list, std::size_t from,
                                                         std::size_t count, std::uint16_t only) {
  return ScanForRowID<Words16, Hits16>(list, from, count, only);
}
__attribute__((target("avx2"))) std::size_t FindRowID(const std::uint16_t* list, std::size_t from, std::size_t count,
                                                      std::uint16_t only) {
  return ScanForRowID<Words32, Hits32>(list, from, count, only);
}

// An entry of the `count` entries of `list` (row id and flags in turn) that holds row id `id`,
// looked for by a bisection as if the row ids rose along the list and then among the entries
// near the one it ends at (rows added in another order within a day's meal stand close by);
// `count` when none of those holds it.
std::size_t BisectRowID(const std::uint16_t* list, std::size_t count, std::uint16_t id) {
  constexpr std::size_t kNear = 16;
  std::size_t low = 0;
  std::size_t high = count;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (list[2 * middle] < id) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  const std::size_t end = std::min(count, low + kNear);
  for (std::size_t i = low - std::min(low, kNear); i < end; ++i) {
    if (list[2 * i] == id) return i;
  }
  return count;
}

// Row ids to look up once per list entry: a test costs the same whatever the list's length. A
// statement names one row id most of the time, which is compared as it is; many take a bitmap.
class RowIDSet {
 public:
  explicit RowIDSet(const std::vector<std::uint16_t>& rowIDs) : few_(rowIDs.size() <= kFew ? rowIDs : std::vector<std::uint16_t>{}) {
    if (rowIDs.size() <= kFew) return;
    bits_.assign(65536u / 64u, 0);
    for (std::uint16_t id : rowIDs) Add(id);
  }
  // An empty set that row ids are added to one by one.
  RowIDSet() : bits_(65536u / 64u, 0) {}
  bool Contains(std::uint16_t id) const {
    if (bits_.empty()) return std::find(few_.begin(), few_.end(), id) != few_.end();
    return (bits_[id / 64u] >> (id % 64u)) & 1u;
  }
  // The first entry from `from` on, of the `count` entries of `list` (row id and flags in turn),
  // whose row id is in the set; `count` when none is.
  std::size_t Next(const std::uint16_t* list, std::size_t from, std::size_t count) const {
    if (bits_.empty() && few_.size() == 1) {
      const std::size_t found = FindRowID(list, from, count, few_[0]);
#ifndef NDEBUG
      // Checked builds look again entry by entry and in the narrower vectors, and stop on a
      // scan that answers another entry.
      std::size_t plain = from;
      while (plain < count && list[2 * plain] != few_[0]) ++plain;
      if (plain != found || ScanForRowID<Words16, Hits16>(list, from, count, few_[0]) != found) std::abort();
#endif
      return found;
    }
    while (from < count && !Contains(list[2 * from])) ++from;
    return from;
  }
  // Adds a row id to a set made empty; false when it was in already.
  bool Add(std::uint16_t id) {
    const bool had = Contains(id);
    bits_[id / 64u] |= std::uint64_t{1} << (id % 64u);
    return !had;
  }

 private:
  static constexpr std::size_t kFew = 8;
  std::vector<std::uint16_t> few_;
  std::vector<std::uint64_t> bits_;
};

// The kept copy of list record `record`, when it still holds what the record holds.
NOX_DB::ListCopy* KeptList(NOX_DB* db, CZpoContext* zpo, std::uint16_t record) {
  const std::uint64_t stamp = zpo->zpoGetRecordStamp(db->openDatabase, record);
  for (NOX_DB::ListCopy& kept : db->lists) {
    if (stamp != 0 && kept.stamp == stamp && kept.record == record && kept.database == db->openDatabase) return &kept;
  }
  return nullptr;
}

// The kept entries, for a change: a reader that still walks them keeps the ones it took.
std::vector<std::uint16_t>& OwnWords(NOX_DB::ListCopy* kept) {
  if (!kept->words) {
    kept->words = std::make_shared<std::vector<std::uint16_t>>();
  } else if (kept->words.use_count() > 1) {
    kept->words = std::make_shared<std::vector<std::uint16_t>>(*kept->words);
  }
  return *kept->words;
}

// The row-id index of a kept log (see NOX_DB::ListCopy::positions), made from its entries; left
// empty when a row id is listed twice.
void IndexPositions(NOX_DB::ListCopy* kept) {
  const std::vector<std::uint16_t>& words = *kept->words;
  std::uint16_t highest = 0;
  for (std::size_t i = 0; i < words.size(); i += 2) highest = std::max(highest, words[i]);
  kept->positions.assign(highest + 1u, 0);
  for (std::size_t i = 0; i < words.size(); i += 2) {
    std::uint16_t& at = kept->positions[words[i]];
    if (at != 0 || i / 2 >= 0xFFFF) {
      kept->positions.clear();
      return;
    }
    at = static_cast<std::uint16_t>(i / 2 + 1);
  }
}

// Moves the index of a kept log along with a write of `count` entries from entry `first` on into
// `held` (its entries before the write).
void FollowPositions(NOX_DB::ListCopy* kept, const std::vector<std::uint16_t>& held, std::size_t first,
                     const std::uint16_t* words, std::size_t count) {
  std::vector<std::uint16_t>& positions = kept->positions;
  for (std::size_t i = first; i < first + count && 2 * i < held.size(); ++i) {
    const std::uint16_t old = held[2 * i];
    if (old < positions.size() && positions[old] == i + 1) positions[old] = 0;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t id = words[2 * i];
    const std::size_t at = first + i + 1;
    if (id >= positions.size()) positions.resize(id + 1u, 0);
    if ((positions[id] != 0 && positions[id] != at) || at > 0xFFFF) {
      positions.clear();
      return;
    }
    positions[id] = static_cast<std::uint16_t>(at);
  }
}

// Follows a write of `count` entries (row id and flags in turn) from entry `first` on into the
// copy kept of the record before the write: the copy holds what the record holds under its new
// stamp, or is dropped when the write failed or lies beyond the entries it holds.
void FollowWrite(NOX_DB* db, CZpoContext* zpo, NOX_DB::ListCopy* kept, ZPO_ERR written, std::size_t first,
                 const std::uint16_t* words, std::size_t count) {
  if (!kept) return;
  if (written != ZPO_ERR_NONE || !kept->words || 2 * first > kept->words->size()) {
    kept->stamp = 0;
    return;
  }
  std::vector<std::uint16_t>& held = OwnWords(kept);
  if (!kept->positions.empty()) FollowPositions(kept, held, first, words, count);
  if (held.size() < 2 * (first + count)) held.resize(2 * (first + count));
  // A statement may have moved the entries in the copy itself.
  if (words != held.data() + 2 * first) std::copy_n(words, 2 * count, held.begin() + static_cast<std::ptrdiff_t>(2 * first));
  // The engine writes only row ids it took from a checked list or has just given out.
  if (kept->checkedRows >= first) kept->checkedRows = std::max(kept->checkedRows, first + count);
  kept->stamp = zpo->zpoGetRecordStamp(db->openDatabase, kept->record);
}

}  // namespace

ZPO_ERR NoxResizeListRecord(NOX_DB* db, std::uint16_t rowID, std::uint32_t size) {
  if (size > kMaxRecordSize) return ZPO_ERR_PARAM_RANGE;
  const std::uint16_t record = NoxRowIDToRecord(db, rowID);
  if (record == 0) return ZPO_ERR_NOT_FOUND;
  CZpoContext* zpo = NoxGetContext(db);
  NOX_DB::ListCopy* kept = KeptList(db, zpo, record);
  const ZPO_ERR err = zpo->zpoResizeRecord(db->openDatabase, record, static_cast<std::uint16_t>(size));
  // A list's copy keeps the entries that still fit; growing leaves them as they are.
  if (kept && err == ZPO_ERR_NONE) {
    const std::size_t fitting = size >= 2 ? (size - 2) / kEntrySize : 0;
    if (kept->words->size() > 2 * fitting) {
      std::vector<std::uint16_t>& held = OwnWords(kept);
      for (std::size_t i = 2 * fitting; i < held.size() && !kept->positions.empty(); i += 2) {
        if (held[i] < kept->positions.size() && kept->positions[held[i]] == i / 2 + 1) kept->positions[held[i]] = 0;
      }
      held.resize(2 * fitting);
    }
    kept->stamp = zpo->zpoGetRecordStamp(db->openDatabase, record);
  } else if (kept) {
    kept->stamp = 0;
  }
  return err;
}

// --- Lists and logs ------------------------------------------------------------------------------


namespace {

// Reads `count` entries of list record `record` from storage into `words` (row id and flags of
// each entry in turn).
ZPO_ERR ReadListWords(NOX_DB* db, CZpoContext* zpo, std::uint16_t record, std::uint16_t count,
                      std::vector<std::uint16_t>* words) {
  std::uint16_t size = 0;
  ZPO_ERR err = zpo->zpoGetRecordSize(db->openDatabase, record, &size);
  if (err != ZPO_ERR_NONE) return err;
  if (NoxListRecordSize(count) > size) return ZPO_ERR_FAILED;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kEntrySize) * count);
  err = zpo->zpoReadRecord(db->openDatabase, record, bytes.data(), 2, static_cast<std::uint16_t>(bytes.size()));
  if (err != ZPO_ERR_NONE) return err;
  const bool handheld = Handheld(db);
  words->resize(2u * count);
  for (std::size_t i = 0; i < words->size(); ++i) (*words)[i] = nox::bytes::GetU16(&bytes[2 * i], handheld);
  return ZPO_ERR_NONE;
}

// Every statement reads its table's list (and a change its log) whole, and most change only a
// few entries: the handle keeps copies of the lists it read, follows its own writes into them,
// and trusts a copy only while the record's storage stamp is the one the copy was made under.
// *copy holds at least `count` entries of the record of `rowID`, until the next list operation.
ZPO_ERR KeepList(NOX_DB* db, CZpoContext* zpo, std::uint16_t rowID, std::uint16_t count, NOX_DB::ListCopy** copy) {
  *copy = nullptr;
  const std::uint16_t record = NoxRowIDToRecord(db, rowID);
  if (record == 0) return ZPO_ERR_NOT_FOUND;
  NOX_DB::ListCopy* kept = KeptList(db, zpo, record);
  if (!kept || kept->words->size() < 2u * count) {
    kept = nullptr;
    for (NOX_DB::ListCopy& slot : db->lists) {
      if (slot.record == record && slot.database == db->openDatabase) kept = &slot;
    }
    if (!kept) kept = &db->lists[db->nextList++ % db->lists.size()];
    kept->stamp = 0;
    kept->checkedRows = 0;
    kept->positions.clear();
    // A fresh vector: a reader may still walk the one the slot held.
    kept->words = std::make_shared<std::vector<std::uint16_t>>();
    if (ZPO_ERR err = ReadListWords(db, zpo, record, count, kept->words.get())) return err;
    kept->database = db->openDatabase;
    kept->record = record;
    kept->stamp = zpo->zpoGetRecordStamp(db->openDatabase, record);
  }
#ifndef NDEBUG
  // Checked builds read the list again and stop on a kept copy that went stale.
  std::vector<std::uint16_t> fresh;
  if (ReadListWords(db, zpo, record, count, &fresh) == ZPO_ERR_NONE &&
      !std::equal(fresh.begin(), fresh.end(), kept->words->begin())) {
    std::abort();
  }
#endif
  *copy = kept;
  return ZPO_ERR_NONE;
}

// Writes `count` entries (row id and flags of each in turn in `words`, which lie in no kept copy
// or in the one of this record at their own place) at entry `first` of the list or log record of `rowID`, which holds `total` entries.
ZPO_ERR WriteEntryWords(NOX_DB* db, CZpoContext* zpo, std::uint16_t rowID, std::size_t total,
                        const std::uint16_t* words, std::size_t first, std::size_t count) {
  const std::uint16_t record = NoxRowIDToRecord(db, rowID);
  if (record == 0) return ZPO_ERR_NOT_FOUND;
  if (NoxListRecordSize(static_cast<std::uint32_t>(total)) > kMaxRecordSize) return ZPO_ERR_PARAM_RANGE;
  // A desktop file's entries are the words as this little-endian host holds them; the handheld
  // order is converted into a buffer of one byte more than the span, so that a span of no entries
  // still hands storage a buffer (not zeroed, as every byte of the span is put below).
  const bool handheld = Handheld(db);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(words);
  std::unique_ptr<std::uint8_t[]> converted;
  if (handheld || std::endian::native != std::endian::little || count == 0) {
    converted = std::make_unique_for_overwrite<std::uint8_t[]>(kEntrySize * count + 1);
    for (std::size_t i = 0; i < 2 * count; ++i) nox::bytes::PutU16(&converted[2 * i], words[i], handheld);
    bytes = converted.get();
  }
  NOX_DB::ListCopy* kept = KeptList(db, zpo, record);
  const ZPO_ERR err = zpo->zpoWriteRecord(db->openDatabase, record, bytes,
                                          static_cast<std::uint16_t>(NoxListRecordSize(static_cast<std::uint32_t>(first))),
                                          static_cast<std::uint16_t>(kEntrySize * count));
  FollowWrite(db, zpo, kept, err, first, words, count);
  return err;
}

}  // namespace

ZPO_ERR NoxReadRcdEntries(NOX_DB* db, std::uint16_t rowID, std::uint16_t count, std::vector<NOX_RCDENTRY>* entries) {
  entries->clear();
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo) return ZPO_ERR_INACTIVE_DB;
  if (count == 0) return ZPO_ERR_NONE;
  NOX_DB::ListCopy* kept = nullptr;
  if (ZPO_ERR err = KeepList(db, zpo, rowID, count, &kept)) return err;
  static_assert(sizeof(NOX_RCDENTRY) == 2 * sizeof(std::uint16_t) && offsetof(NOX_RCDENTRY, flags) == 2);
  entries->resize(count);
  std::memcpy(entries->data(), kept->words->data(), sizeof(NOX_RCDENTRY) * count);
  return ZPO_ERR_NONE;
}

ZPO_ERR NoxWriteRcdEntries(NOX_DB* db, std::uint16_t rowID, const std::vector<NOX_RCDENTRY>& entries, std::size_t first,
                           std::size_t end) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo) return ZPO_ERR_INACTIVE_DB;
  if (entries.empty()) return ZPO_ERR_NONE;
  end = std::min(end, entries.size());
  first = std::min(first, end);
  std::vector<std::uint16_t> words(2 * (end - first));
  for (std::size_t i = first; i < end; ++i) {
    words[2 * (i - first)] = entries[i].rowID;
    words[2 * (i - first) + 1] = entries[i].flags;
  }
  return WriteEntryWords(db, zpo, rowID, entries.size(), words.data(), first, end - first);
}

namespace {

// The records of the database that are not data rows of table `own`: record 1, the descriptor,
// record-id list and change-log records of every table, and the rows every other table lists.
// *ownShared is set when own's list or log is claimed twice (two tables name the same list, say),
// so that nothing is decided on a claim that cannot be told apart.
ZPO_ERR CollectForeignRows(NOX_DB* db, CZpoContext* zpo, const NOX_TBLDESC& own, RowIDSet* foreign, bool* ownShared) {
  *ownShared = false;
  nox::schema::Directory dir;
  if (const ZPO_ERR err = nox::schema::ReadDirectory(db, &dir); err != ZPO_ERR_NONE) return err;
  RowIDSet claimed;
  RowIDSet twice;
  const auto claim = [&](std::uint16_t row) {
    if (row == 0) return;
    if (!claimed.Add(row)) twice.Add(row);
    foreign->Add(row);
  };
  claim(1);
  std::vector<std::uint16_t> words;
  for (const NOX_SCHEMAENTRY& entry : dir.entries) {
    if (entry.IsDropped() || entry.RowID() == 0) continue;
    claim(entry.RowID());
    NOX_TBLDESC table;
    if (const ZPO_ERR err = nox::schema::ReadTableHeader(db, entry.RowID(), &table); err != ZPO_ERR_NONE) return err;
    claim(table.IndexRowID());
    claim(table.LogRowID());
    // The table's own entry is the one that names its list (a table without rows lists nothing).
    if (table.IndexRowID() == own.IndexRowID()) continue;
    // Another table's rows. Its change log is left out: rows it logs as deleted leave storage
    // with the next purge, and a stale entry there must not make this table's rows foreign. A
    // list that cannot be read claims nothing here.
    const std::uint16_t record = NoxRowIDToRecord(db, table.IndexRowID());
    if (record == 0 || table.RecordCount() == 0 ||
        ReadListWords(db, zpo, record, table.RecordCount(), &words) != ZPO_ERR_NONE) {
      continue;
    }
    for (std::size_t i = 0; i < words.size(); i += 2) foreign->Add(words[i]);
  }
  *ownShared = twice.Contains(own.IndexRowID()) || twice.Contains(own.LogRowID());
  return ZPO_ERR_NONE;
}

// True when each of the `count` entries (row id and flags in turn) names a stored record that is
// none of `foreign`, and no row id is named twice.
bool EntriesNameOwnRows(NOX_DB* db, const std::uint16_t* words, std::size_t count, const RowIDSet& foreign) {
  RowIDSet seen;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t rowID = words[2 * i];
    if (NoxRowIDToRecord(db, rowID) == 0 || foreign.Contains(rowID) || !seen.Add(rowID)) return false;
  }
  return true;
}

NOX_ERR DamagedList(NOX_DB* db) { return PalmFailure(db, NOX_ERR_STORAGE, ZPO_ERR_FAILED); }

}  // namespace

NOX_ERR NoxCheckRecordCount(NOX_DB* db, const NOX_TBLDESC& desc) {
  const std::uint16_t count = desc.RecordCount();
  std::uint32_t listed = 0;
  if (desc.IndexRowID() != 0) {
    const std::uint16_t record = NoxRowIDToRecord(db, desc.IndexRowID());
    CZpoContext* zpo = NoxGetContext(db);
    std::uint16_t size = 0;
    if (!zpo || record == 0 || zpo->zpoGetRecordSize(db->openDatabase, record, &size) != ZPO_ERR_NONE) {
      listed = 0x10000;  // no list to count: nothing agrees with it
    } else {
      listed = size >= 2 ? (size - 2u) / kEntrySize : 0;
      if (NoxListRecordSize(listed) != size) listed = 0x10000;
    }
  }
  if (listed == count) return NOX_OK;
  const std::string name(desc.Name());
  if (listed > 0xFFFF) {
    NoxSetError(db, "Table [%s] counts %u rows but has no readable record-id list: the database is damaged!",
                name.c_str(), count);
  } else {
    NoxSetError(db, "Table [%s] counts %u rows but its record-id list holds %u: the database is damaged!",
                name.c_str(), count, listed);
  }
  return NOX_ERR_STORAGE;
}

NOX_ERR NoxViewTableRows(NOX_DB* db, const NOX_TBLDESC* desc, NoxRowList* rows) {
  *rows = NoxRowList();
  if (!db || !desc) return NOX_ERR_PARAM;
  const std::uint16_t count = desc->RecordCount();
  if (desc->IndexRowID() == 0 || count == 0) return NOX_OK;
  CZpoContext* zpo = NoxGetContext(db);
  NOX_DB::ListCopy* kept = nullptr;
  ZPO_ERR err = zpo ? KeepList(db, zpo, desc->IndexRowID(), count, &kept) : ZPO_ERR_INACTIVE_DB;
  if (err != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  if (kept->checkedRows < count) {
    RowIDSet foreign;
    bool shared = false;
    err = CollectForeignRows(db, zpo, *desc, &foreign, &shared);
    if (err != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_STORAGE, err);
    if (shared || !EntriesNameOwnRows(db, kept->words->data(), count, foreign)) return DamagedList(db);
    kept->checkedRows = count;
  }
  *rows = NoxRowList(kept->words, count);
  return NOX_OK;
}

NOX_ERR NoxReadTableRows(NOX_DB* db, const NOX_TBLDESC* desc, std::vector<NOX_RCDENTRY>* rows) {
  rows->clear();
  NoxRowList list;
  if (const NOX_ERR err = NoxViewTableRows(db, desc, &list); err != NOX_OK) return err;
  rows->resize(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) (*rows)[i] = {list.RowID(i), list.Flags(i)};
  return NOX_OK;
}

ZPO_ERR NoxInsertRcdEntry(NOX_DB* db, std::uint16_t rowID, std::uint16_t count, std::size_t position, NOX_RCDENTRY entry) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo) return ZPO_ERR_INACTIVE_DB;
  position = std::min<std::size_t>(position, count);
  std::vector<std::uint16_t> moved;
  moved.reserve(2 * (count - position + 1));
  moved.push_back(entry.rowID);
  moved.push_back(entry.flags);
  if (count > 0) {
    NOX_DB::ListCopy* kept = nullptr;
    if (const ZPO_ERR err = KeepList(db, zpo, rowID, count, &kept); err != ZPO_ERR_NONE) return err;
    const std::uint16_t* list = kept->words->data();
    moved.insert(moved.end(), list + 2 * position, list + 2 * count);
  }
  return WriteEntryWords(db, zpo, rowID, count + 1u, moved.data(), position, count - position + 1);
}

NOX_ERR NoxForeignRows(NOX_DB* db, const NOX_TBLDESC* desc, std::vector<std::uint16_t>* found,
                       const std::vector<std::uint16_t>& rowIDs) {
  found->clear();
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo || !desc) return NOX_ERR_PARAM;
  RowIDSet foreign;
  bool shared = false;
  if (const ZPO_ERR err = CollectForeignRows(db, zpo, *desc, &foreign, &shared); err != ZPO_ERR_NONE) {
    return PalmFailure(db, NOX_ERR_STORAGE, err);
  }
  if (shared) return DamagedList(db);
  for (std::uint16_t rowID : rowIDs) {
    if (foreign.Contains(rowID)) found->push_back(rowID);
  }
  return NOX_OK;
}

NOX_ERR NoxAppendChangeLog(NOX_DB* db, NOX_TBLDESC* desc, std::uint16_t rowID) {
  const std::uint32_t entries = desc->LogCount() + 1u;
  // Every failure here is the log's write failing: the record it logs is already in the table.
  if (NoxListRecordSize(entries) > kMaxRecordSize) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, ZPO_ERR_PARAM_RANGE);
  std::uint16_t logRowID = desc->LogRowID();
  if (logRowID == 0 || NoxRowIDToRecord(db, logRowID) == 0) {
    const ZPO_ERR err = NoxNewRowRecord(db, 8, &logRowID);
    if (err != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
    desc->SetLogRowID(logRowID);
    desc->SetLogCount(0);
  } else if (const ZPO_ERR err = NoxResizeListRecord(db, logRowID, NoxListRecordSize(entries)); err != ZPO_ERR_NONE) {
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  }
  std::uint8_t entry[kEntrySize];
  nox::bytes::PutU16(entry, rowID, Handheld(db));
  nox::bytes::PutU16(entry + 2, NOX_ATTR_MODIFIED, Handheld(db));
  const std::uint32_t at = 2u + kEntrySize * desc->LogCount();
  CZpoContext* zpo = NoxGetContext(db);
  const std::uint16_t logRecord = NoxRowIDToRecord(db, logRowID);
  NOX_DB::ListCopy* kept = KeptList(db, zpo, logRecord);
  const ZPO_ERR err = zpo->zpoWriteRecord(db->openDatabase, logRecord, entry, static_cast<std::uint16_t>(at), kEntrySize);
  const std::uint16_t words[2] = {rowID, NOX_ATTR_MODIFIED};
  FollowWrite(db, zpo, kept, err, desc->LogCount(), words, 1);
  if (err != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  desc->SetLogCount(static_cast<std::uint16_t>(desc->LogCount() + 1));
  return NOX_OK;
}

NOX_ERR NoxSetChangeLogFlags(NOX_DB* db, const NOX_TBLDESC* desc, const std::vector<std::uint16_t>& rowIDs,
                             std::uint16_t flags) {
  if (desc->LogRowID() == 0 || desc->LogCount() == 0 || rowIDs.empty()) return NOX_OK;
  CZpoContext* zpo = NoxGetContext(db);
  NOX_DB::ListCopy* kept = nullptr;
  ZPO_ERR err = zpo ? KeepList(db, zpo, desc->LogRowID(), desc->LogCount(), &kept) : ZPO_ERR_INACTIVE_DB;
  if (err != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  const std::size_t count = desc->LogCount();
  const std::uint16_t* log = kept->words->data();
  const RowIDSet named(rowIDs);
  // Only the span from the first to the last entry whose flags change is written; when none
  // changes, the write of no entries still leaves the log record marked changed.
  std::size_t first = count;
  std::size_t end = 0;
  const auto consider = [&](std::size_t i) {
    if (log[2 * i + 1] == flags || !named.Contains(log[2 * i])) return;
    first = std::min(first, i);
    end = std::max(end, i + 1);
  };
  // A statement flags a few rows of a log that holds every row: they are looked up, not walked to.
  if (kept->positions.empty() && rowIDs.size() < count / 64) IndexPositions(kept);
  if (!kept->positions.empty() && rowIDs.size() < count / 64) {
    for (std::uint16_t id : rowIDs) {
      const std::size_t at = id < kept->positions.size() ? kept->positions[id] : 0;
      if (at != 0 && at <= count) consider(at - 1);
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) consider(i);
  }
  first = std::min(first, end);
  std::vector<std::uint16_t> span(log + 2 * first, log + 2 * end);
  for (std::size_t i = 0; i < end - first; ++i) {
    if (named.Contains(span[2 * i])) span[2 * i + 1] = flags;
  }
  err = WriteEntryWords(db, zpo, desc->LogRowID(), count, span.data(), first, end - first);
  return err == ZPO_ERR_NONE ? NOX_OK : PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
}

NOX_ERR NoxWriteTableHeader(NOX_DB* db, std::uint16_t descRowID, const NOX_TBLDESC* desc) {
  std::array<std::uint8_t, NOX_TBLDESC::kSize> bytes = desc->header;
  if (Handheld(db)) SwapTableHeader(bytes.data());
  const std::uint16_t record = NoxRowIDToRecord(db, descRowID);
  CZpoContext* zpo = NoxGetContext(db);
  std::uint16_t size = 0;
  ZPO_ERR err = record == 0 || !zpo ? ZPO_ERR_NOT_FOUND : zpo->zpoGetRecordSize(db->openDatabase, record, &size);
  if (err == ZPO_ERR_NONE && size < 2u + NOX_TBLDESC::kSize) err = ZPO_ERR_FAILED;
  if (err != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  const std::uint64_t stampBefore = zpo->zpoGetRecordStamp(db->openDatabase, record);
  err = zpo->zpoWriteRecord(db->openDatabase, record, bytes.data(), 2, NOX_TBLDESC::kSize);
  if (err != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  NoxFollowHeaderWrite(db, record, stampBefore, bytes.data());
  return NOX_OK;
}

NOX_ERR NoxStampAndWriteHeader(NOX_DB* db, NOX_TBLDESC* desc) {
  const std::uint32_t stamp = NoxStampOfNow();
  db->changeStamp = stamp;
  desc->SetStamp(stamp);
  const std::string name(desc->Name());
  std::uint16_t descRowID = 0;
  if (NoxDescriptorRowID(db, name, &descRowID) != NOX_OK) {
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, ZPO_ERR_NOT_FOUND);
  }
  return NoxWriteTableHeader(db, descRowID, desc);
}

ZPO_ERR NoxDiscardRecord(NOX_DB* db, std::uint16_t rowID) {
  const std::uint16_t record = NoxRowIDToRecord(db, rowID);
  CZpoContext* zpo = NoxGetContext(db);
  if (record == 0 || !zpo || rowID == 1) return ZPO_ERR_NONE;
  ZPO_ERR err = zpo->zpoDeleteRecord(db->openDatabase, record);
  if (err == ZPO_ERR_NONE && (db->storageKind == ZPO_KIND_DESKTOP || db->storageKind == ZPO_KIND_MEMORY)) {
    err = zpo->zpoRemoveRecord(db->openDatabase, record);
  }
  // A record still in storage keeps its row id, so that no later record is given it.
  if (err != ZPO_ERR_NONE) return err;
  NoxRemoveRowID(db, rowID);
  return ZPO_ERR_NONE;
}

NOX_ERR NoxRemoveTableRows(NOX_DB* db, NOX_TBLDESC* desc, const std::vector<std::uint16_t>& rowIDs,
                           const char* listFailureText, std::uint16_t* removed) {
  if (removed) *removed = 0;
  if (!db || !desc) return NOX_ERR_PARAM;
  if (desc->IndexRowID() == 0 || desc->RecordCount() == 0) return NOX_ERR_NOT_FOUND;
  CZpoContext* zpo = NoxGetContext(db);
  NOX_DB::ListCopy* copy = nullptr;
  ZPO_ERR err = zpo ? KeepList(db, zpo, desc->IndexRowID(), desc->RecordCount(), &copy) : ZPO_ERR_INACTIVE_DB;
  if (err != ZPO_ERR_NONE) {
    if (listFailureText) {
      NoxSetError(db, "%s", listFailureText);
      return NOX_ERR_RECORD_ACCESS;
    }
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  }
  const std::size_t count = desc->RecordCount();
  const std::uint16_t* list = copy->words->data();
  const RowIDSet named(rowIDs);
  std::vector<std::uint16_t> gone;
  std::vector<std::size_t> goneAt;  // where each entry taken out stood
  // Rows are mostly added in about key order, so that row ids mostly rise along a list: the one
  // row id a delete by key names is looked for by bisection first, and the entry found is the
  // only one when the list was checked (a checked list names each row once). The whole list is
  // looked through when the bisection misses.
  const std::size_t guessed = rowIDs.size() == 1 && copy->checkedRows >= count ? BisectRowID(list, count, rowIDs[0]) : count;
#ifndef NDEBUG
  // Checked builds look through the whole list as well and stop on another answer.
  if (guessed < count && (named.Next(list, 0, count) != guessed || named.Next(list, guessed + 1, count) != count)) {
    std::abort();
  }
#endif
  if (guessed < count) {
    gone.push_back(rowIDs[0]);
    goneAt.push_back(guessed);
  } else {
    for (std::size_t i = named.Next(list, 0, count); i < count; i = named.Next(list, i + 1, count)) {
      gone.push_back(list[2 * i]);
      goneAt.push_back(i);
    }
  }
  if (gone.empty()) return NOX_ERR_NOT_FOUND;
  const std::size_t keptCount = count - gone.size();
  // The kept entries in front of the first one taken out stay where they are stored; only the
  // entries from there on are written, each moved down over the ones taken out. The kept runs
  // between entries taken out are moved whole: a list is long and a statement takes out few. They
  // move in the kept copy itself when no reader holds it (the write then follows it in place),
  // else into a vector of their own.
  const std::size_t firstMoved = goneAt.front();
  std::vector<std::uint16_t> goneFlags;
  goneFlags.reserve(goneAt.size());
  for (std::size_t at : goneAt) goneFlags.push_back(list[2 * at + 1]);
  const bool inPlace = copy->words.use_count() == 1 && copy->positions.empty();
  std::vector<std::uint16_t> ownMoved;
  if (!inPlace) ownMoved.resize(2 * (keptCount - firstMoved));
  std::uint16_t* const moved = inPlace ? copy->words->data() + 2 * firstMoved : ownMoved.data();
  const std::size_t movedWords = 2 * (keptCount - firstMoved);
  for (std::size_t k = 0, out = 0; k < goneAt.size(); ++k) {
    const std::size_t from = goneAt[k] + 1;
    const std::size_t to = k + 1 < goneAt.size() ? goneAt[k + 1] : count;
    if (to > from) std::memmove(moved + out, list + 2 * from, sizeof(std::uint16_t) * 2 * (to - from));
    out += 2 * (to - from);
  }
  // Keeps the moved entries while the statement may still need them to put the list back (a
  // later list operation may give the copy's slot to another record).
  std::shared_ptr<std::vector<std::uint16_t>> movedHolder;
  NOX_ERR result = NOX_OK;
  // Until the list itself is rewritten the table keeps its old list and count, so that a failed
  // write loses no row the list still names.
  if (keptCount == 0) {
    if (err = NoxDiscardRecord(db, desc->IndexRowID()); err != ZPO_ERR_NONE) {
      return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
    }
    desc->SetIndexRowID(0);
  }
  // The entries as they were, put back when the list or the header cannot be rewritten: a list
  // left shifted under its old count would name a row twice, and such a list is refused. They are
  // made again from the moved ones and those taken out only then.
  const auto restore = [&] {
    std::vector<std::uint16_t> original;
    original.reserve(2 * (count - firstMoved));
    std::size_t next = 0;  // the next entry taken out
    std::size_t from = 0;  // the next moved word
    for (std::size_t i = firstMoved; i < count; ++i) {
      if (next < goneAt.size() && goneAt[next] == i) {
        original.insert(original.end(), {gone[next], goneFlags[next]});
        ++next;
      } else {
        original.insert(original.end(), {moved[from], moved[from + 1]});
        from += 2;
      }
    }
    // Best effort after the failure reported: the statement's undo restores the list whole.
    (void)WriteEntryWords(db, zpo, desc->IndexRowID(), count, original.data(), firstMoved, count - firstMoved);
  };
  if (keptCount > 0) {
    err = WriteEntryWords(db, zpo, desc->IndexRowID(), keptCount, moved, firstMoved, movedWords / 2);
    if (inPlace) movedHolder = copy->words;
    if (err != ZPO_ERR_NONE) {
      restore();  // best effort: the failed write is the error reported
      return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
    }
  }
  desc->SetRecordCount(static_cast<std::uint16_t>(keptCount));
  if (removed) *removed = static_cast<std::uint16_t>(gone.size());
  if (const NOX_ERR logged = NoxSetChangeLogFlags(db, desc, gone, NOX_ATTR_DELETED); result == NOX_OK) {
    result = logged;
  }
  // The header follows the list whatever happened to the log, so that its count never names
  // entries the list no longer holds.
  const NOX_ERR written = NoxStampAndWriteHeader(db, desc);
  if (result == NOX_OK) result = written;
  if (written != NOX_OK && keptCount > 0) {
    restore();  // best effort, as above
    desc->SetRecordCount(static_cast<std::uint16_t>(count));
  }
  // The list record shrinks only once the header no longer counts the entries cut off; the kept
  // copy follows it without a copy of its own once nothing else holds it.
  movedHolder.reset();
  if (written == NOX_OK && keptCount > 0) {
    err = NoxResizeListRecord(db, desc->IndexRowID(), NoxListRecordSize(static_cast<std::uint32_t>(keptCount)));
    if (err != ZPO_ERR_NONE && result == NOX_OK) result = PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  }
  return result;
}
