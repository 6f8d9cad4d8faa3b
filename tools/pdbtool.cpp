// pdbtool: the handheld's RAM databases (.pdb files) for users and tests. It lists one, makes one
// from an engine database, and carries one to an engine file and back, so that the engine can
// edit the handheld's data as the handheld application does.
//
//   pdbtool list FILE.pdb
//   pdbtool create --name NAME [--creator CODE] [--type CODE] ENGINEFILE FILE.pdb
//   pdbtool export FILE.pdb ENGINEFILE
//   pdbtool import ENGINEFILE FILE.pdb
//
// On the handheld a product database is a RAM database whose records are the engine's storage
// records byte for byte in handheld (big-endian) byte order: pdb record i is storage record i + 1,
// so pdb record 0 is the engine's database header record.
//
// create: a fresh handheld database from an engine database file of either byte order (told by
// the row id 1 at the head of storage record 1). A file in desktop order is first copied into
// handheld order by the engine itself (CNoxDatabase::CopyTo into a temporary file beside the
// output), and the copy's change logs are cleared as the conduit clears them before it writes a
// handheld database, so that no row is marked changed. The live storage records become the pdb's
// records in storage order, with attributes 0 and unique ids 1..n; the database, as one the conduit creates, has the backup attribute,
// version 0, creation and modification dates of now, and n as its unique id seed.
//
// export: an engine file in handheld byte order (the engine opens it with noxsql --handheld)
// whose storage record i + 1 is pdb record i with the same bytes; the record attributes deleted,
// dirty and busy become ZPO_ATTR_DELETED, ZPO_ATTR_MODIFIED and ZPO_ATTR_BUSY. A deleted record
// keeps its place as a record carrying ZPO_ATTR_DELETED, which the engine skips.
//
// What the engine file cannot hold goes into the side file ENGINEFILE.pdbinfo, which is itself a
// Palm database file (the public format PdbFile.h reads and writes: a 78-byte big-endian header,
// 8-byte record entries, the app-info and sort-info blocks, then the records' data): the pdb's
// header (name, attributes, version, dates, modification number, type, creator, unique id seed)
// and app-info and sort-info blocks unchanged, and one record per pdb record with its attribute
// byte (category and secret bit included) and unique id, whose data is only the record's first
// two bytes, the engine's row id (fewer for a shorter record).
//
// import: the pdb again from the engine file and the side file. Without edits it is the original
// byte for byte (laid out as PdbFile.h writes every .pdb; a file laid out otherwise comes back
// with the same contents in that layout). The desktop file storage keeps a record's number for the record's life:
// removing a record frees its entry and moves no other record, and a new record takes the lowest
// free entry, so a freed number can come back holding a new record. The conduit knows a
// handheld record by its index and its row id, and so does import. For every original place i:
// - storage record i + 1 is there and live, the original was live and the row ids agree: the
//   same record, with the engine's bytes, its unique id, category and secret bit, and the
//   storage attributes (dirty once the engine changed it);
// - storage record i + 1 is there and flagged deleted: the record deleted in place (its bytes
//   only when it was deleted before the export already);
// - otherwise the record is gone from storage: a deleted record (deleted and dirty, no data) with
//   its unique id, category and secret bit, as the handheld keeps it until its next purge; a
//   live storage record found in its place is a record the engine added.
// Records the engine added, in storage order, follow the original places, each dirty and with a
// new unique id: the seed plus one (an id already in use, or one past 24 bits, is passed over);
// the seed then holds the last id given.
//
// Exit status: 0 on success; 1 on a failure, with its sentence on standard error and no output
// file changed or left half written (every file is written whole under a temporary name and
// renamed); 2 for a bad command line. An output name that holds anything but a regular file (a
// folder, a FIFO, a device) is refused before anything is written; a link is followed to the
// file it names, as noxsql follows one (tools/OutputFiles.h). A listing that cannot be written (standard output closed or
// full) is a failure too, and the tool does not start while a standard stream is closed, whose
// descriptor a file of its own would take.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/NoxClasses.h"
#include "engine/NoxEnvironment.h"
#include "engine/storage/ZpoContext.h"
#include "platform/palm/PdbFile.h"
#include "platform/win/Prefix.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinTime.h"
#include "tools/OutputFiles.h"
#include "tools/StandardStreams.h"

namespace {

constexpr const char* kAppName = "Trimvantage";
constexpr const char* kSideSuffix = ".pdbinfo";
constexpr const char* kDefaultCreator = "V318";
constexpr const char* kDefaultType = "DATA";
constexpr std::uint16_t kDbBackup = 0x0008;
// Every storage record starts with its row id; the header record's is 1.
constexpr std::uint16_t kHeaderRowID = 1;

// A failure of the command, told on standard error; main answers 1.
struct Failure {
  std::string text;
};

// The command line was not understood; main prints the usage and answers 2.
struct UsageError {};

[[noreturn]] void Fail(const std::string& text) { throw Failure{text}; }

// The system's sentence for the last Windows error, without its line end.
std::string LastSystemError() {
  std::string text = zpoFormatLastError();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The sentence the storage layer kept from its last failed file call, as " (sentence)".
std::string StoredSystemError() {
  std::string text = zpoLastErrorText();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text.empty() ? std::string() : " (" + text + ")";
}

// A folder opens for nobody, which the system calls a refused permission: said as it is.
void RefuseFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    Fail(path + ": is a folder, not a file");
  }
}

// Fails with the system's sentence unless the file can be opened for reading.
void RequireReadable(const std::string& path) {
  RefuseFolder(path);
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail(path + ": " + LastSystemError());
  CloseHandle(file);
}

// The name an output is written at: links followed, and nothing but a regular file replaced
// (tools/OutputFiles.h).
std::string OutputName(const std::string& path) {
  std::string target;
  std::string refusal;
  if (!tools::WritableName(path, &target, &refusal)) Fail(refusal);
  return target;
}

void RenameOver(const std::string& from, const std::string& to) {
  if (std::rename(win::MapPath(from).c_str(), win::MapPath(to).c_str()) != 0) {
    SetLastError(win::ErrorFromErrno(errno, ERROR_WRITE_FAULT));
    Fail(to + ": " + LastSystemError());
  }
}

// Deletes a temporary file when it goes out of scope, unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) { DeleteFileA(path_.c_str()); }
  ~TemporaryFile() {
    if (!path_.empty()) DeleteFileA(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }
  void RenameTo(const std::string& target) {
    RenameOver(path_, target);
    path_.clear();
  }

 private:
  std::string path_;
};

palm::PdbDatabase LoadPdb(const std::string& path) {
  RefuseFolder(path);
  palm::PdbDatabase db;
  std::string error;
  if (!palm::LoadPdbFile(path, &db, &error)) Fail(error);
  return db;
}

void SavePdb(const std::string& path, const palm::PdbDatabase& db) {
  std::string error;
  if (!palm::SavePdbFile(path, db, &error)) Fail(error);
}

std::string ZpoText(ZPO_ERR err) { return CZpoContext::zpoGetErrorText(err); }

// One engine database file opened at the storage layer, closed again when it goes.
class StorageFile {
 public:
  StorageFile(CZpoContext& zpo, const std::string& path) : zpo_(zpo), path_(path) {
    RequireReadable(path);
    std::uint16_t count = 0;
    if (const ZPO_ERR err = zpo_.zpoOpenDatabase(ZPO_KIND_DESKTOP, 0, 0, path.c_str(), 0, &count, &ref_)) {
      Fail(path + ": not an engine database file, or damaged (" + ZpoText(err) + ")");
    }
  }
  ~StorageFile() {
    if (ref_ != 0) (void)zpo_.zpoCloseDatabase(ref_);  // read only: nothing a close could lose
  }
  StorageFile(const StorageFile&) = delete;
  StorageFile& operator=(const StorageFile&) = delete;

  struct Record {
    bool present = false;
    std::uint16_t attr = 0;
    std::vector<std::uint8_t> data;
  };

  // Every record number up to the highest in use; a free number is a record not present.
  std::vector<Record> ReadAll() {
    std::uint16_t count = 0;
    ZPO_DBSIZES sizes{};
    Check(zpo_.zpoGetRecordCount(ref_, &count), 0);
    Check(zpo_.zpoGetDatabaseInfo(ref_, &sizes), 0);
    std::vector<Record> records;
    std::uint16_t found = 0;
    for (std::uint32_t number = 1; found < count && number <= sizes.recordCapacity; ++number) {
      const auto record = static_cast<std::uint16_t>(number);
      Record& out = records.emplace_back();
      const ZPO_ERR err = zpo_.zpoGetRecordAttr(ref_, record, &out.attr);
      if (err == ZPO_ERR_NOT_FOUND) continue;
      Check(err, record);
      std::uint16_t size = 0;
      Check(zpo_.zpoGetRecordSize(ref_, record, &size), record);
      out.data.resize(size);
      Check(zpo_.zpoReadRecord(ref_, record, out.data.data(), 0, size), record);
      out.present = true;
      ++found;
    }
    if (found < count) Fail(path_ + ": holds fewer records than its header counts");
    return records;
  }

 private:
  void Check(ZPO_ERR err, std::uint16_t record) {
    if (err == ZPO_ERR_NONE) return;
    Fail(path_ + ": " + (record ? "storage record " + std::to_string(record) + ": " : "") + ZpoText(err));
  }

  CZpoContext& zpo_;
  std::string path_;
  ZPO_DBREF ref_ = 0;
};

std::string FourCcText(std::uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>(code >> shift);
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return text;
}

std::uint32_t FourCcOf(const std::string& text) {
  if (text.size() != 4) throw UsageError{};
  std::uint32_t code = 0;
  for (const char c : text) code = (code << 8) | static_cast<unsigned char>(c);
  return code;
}

// ---- list ----

// The handheld counts seconds from 1904-01-01 00:00 local time.
constexpr std::int64_t kDaysFrom1904To1970 = 24107;

std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

std::string DateText(std::uint32_t seconds) {
  if (seconds == 0) return "never";
  const std::int64_t days = seconds / 86400 - kDaysFrom1904To1970;
  const std::uint32_t time = seconds % 86400;
  // Civil date from days since 1970-01-01.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(z - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02u:%02u:%02u", static_cast<long long>(year), month, day,
                time / 3600, time / 60 % 60, time % 60);
  return text;
}

std::uint32_t NowInHandheldSeconds() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const std::int64_t days = DaysFromCivil(now.wYear, now.wMonth, now.wDay) + kDaysFrom1904To1970;
  return static_cast<std::uint32_t>(days * 86400 + now.wHour * 3600 + now.wMinute * 60 + now.wSecond);
}

std::string AttributeWords(std::uint8_t attributes) {
  std::string words;
  const auto add = [&words](const char* word) { words += (words.empty() ? "" : " ") + std::string(word); };
  if (attributes & palm::kRecDeleted) add("deleted");
  if (attributes & palm::kRecDirty) add("dirty");
  if (attributes & palm::kRecBusy) add("busy");
  if (attributes & palm::kRecSecret) add("secret");
  return words;
}

int List(const std::string& path) {
  const palm::PdbDatabase db = LoadPdb(path);
  std::printf("name: %s\n", db.name.c_str());
  std::printf("type: %s\n", FourCcText(db.type).c_str());
  std::printf("creator: %s\n", FourCcText(db.creator).c_str());
  std::printf("attributes: 0x%04X\n", db.attributes);
  std::printf("version: %u\n", db.version);
  std::printf("created: %s\n", DateText(db.creationDate).c_str());
  std::printf("modified: %s\n", DateText(db.modificationDate).c_str());
  std::printf("backed up: %s\n", DateText(db.backupDate).c_str());
  std::printf("modification number: %u\n", db.modificationNumber);
  std::printf("app info: %zu bytes\n", db.appInfo.size());
  std::printf("sort info: %zu bytes\n", db.sortInfo.size());
  std::printf("unique id seed: %u\n", db.uniqueIdSeed);
  std::printf("records: %zu\n", db.records.size());
  std::printf("index attr category unique-id size flags\n");
  for (std::size_t i = 0; i < db.records.size(); ++i) {
    const palm::PdbRecord& record = db.records[i];
    const std::string words = AttributeWords(record.attributes);
    std::printf("%zu 0x%02X %u %u %zu%s%s\n", i, record.attributes, record.attributes & palm::kRecCategoryMask,
                record.uniqueId, record.data.size(), words.empty() ? "" : " ", words.c_str());
  }
  const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
  return tools::AnswersWritten("pdbtool", flushed) ? 0 : 1;
}

// ---- create ----

// A database file's byte order, from the row id at the head of its header record.
bool IsHandheldOrder(const std::vector<StorageFile::Record>& records, const std::string& path) {
  if (records.empty() || !records[0].present || records[0].data.size() < 2) {
    Fail(path + ": not an engine database file (no database header record)");
  }
  const std::uint8_t* head = records[0].data.data();
  if (head[0] == 0 && head[1] == kHeaderRowID) return true;
  if (head[0] == kHeaderRowID && head[1] == 0) return false;
  Fail(path + ": not an engine database file (its first record is no database header)");
}

int Create(const std::string& name, std::uint32_t creator, std::uint32_t type, const std::string& source,
           const std::string& output) {
  const std::string target = OutputName(output);
  CNoxEnvironment env(kAppName, NoxFourCC("V318"), true);
  CZpoContext* zpo = env.GetContext();
  if (!zpo) Fail("the engine's storage could not be started");

  std::vector<StorageFile::Record> records = StorageFile(*zpo, source).ReadAll();
  TemporaryFile converted(target + ".wde.tmp");
  // A source in handheld order is only read, at the storage layer; one in desktop order is opened
  // by the engine and copied into handheld order.
  if (!IsHandheldOrder(records, source)) {
    CNoxDatabase db;
    CNoxDatabase target;
    NOX_ERR err = db.SetParams(NoxFourCC("V318"), source.c_str(), kDefaultType, &env);
    if (err == NOX_OK) err = db.Open();
    if (err != NOX_OK) Fail(source + ": the engine cannot open it: " + db.GetErrorText());
    err = target.SetParams(NoxFourCC("V318"), converted.path().c_str(), kDefaultType, &env);
    target.SetByteOrder(1);
    if (err == NOX_OK) err = db.CopyTo(&target, true);
    if (err != NOX_OK) {
      const char* why = db.GetErrorText()[0] ? db.GetErrorText() : target.GetErrorText();
      Fail(source + ": the copy into handheld byte order failed: " + why);
    }
    // The copy logs every row it wrote as changed; a handheld database is written as a HotSync
    // leaves it, with no row marked changed.
    if (target.HotSyncClearRec(false) != NOX_OK || target.Close() != NOX_OK)
      Fail(source + ": the change marks of the copy cannot be cleared: " + target.GetErrorText());
    records = StorageFile(*zpo, converted.path()).ReadAll();
  }

  palm::PdbDatabase pdb;
  pdb.name = name;
  pdb.attributes = kDbBackup;
  pdb.creationDate = pdb.modificationDate = NowInHandheldSeconds();
  pdb.type = type;
  pdb.creator = creator;
  for (StorageFile::Record& record : records) {
    if (!record.present || (record.attr & ZPO_ATTR_DELETED)) continue;
    pdb.records.push_back({0, static_cast<std::uint32_t>(pdb.records.size() + 1), std::move(record.data)});
  }
  pdb.uniqueIdSeed = static_cast<std::uint32_t>(pdb.records.size());
  SavePdb(target, pdb);
  return 0;
}

// ---- export ----

std::uint16_t StorageAttributes(std::uint8_t pdbAttributes) {
  std::uint16_t attr = 0;
  if (pdbAttributes & palm::kRecDeleted) attr |= ZPO_ATTR_DELETED;
  if (pdbAttributes & palm::kRecDirty) attr |= ZPO_ATTR_MODIFIED;
  if (pdbAttributes & palm::kRecBusy) attr |= ZPO_ATTR_BUSY;
  return attr;
}

std::uint8_t PdbAttributes(std::uint16_t storageAttributes) {
  std::uint8_t attributes = 0;
  if (storageAttributes & ZPO_ATTR_DELETED) attributes |= palm::kRecDeleted;
  if (storageAttributes & ZPO_ATTR_MODIFIED) attributes |= palm::kRecDirty;
  if (storageAttributes & ZPO_ATTR_BUSY) attributes |= palm::kRecBusy;
  return attributes;
}

// What a record keeps of itself through the engine file: its category and secret bit.
constexpr std::uint8_t kKeptAttributes = palm::kRecSecret | palm::kRecCategoryMask;

// Room the engine gets beyond the records it is handed, in records and in blocks.
constexpr std::uint32_t kHeadroom = ZPO_DEFAULT_SIZES.recordCapacity;

int Export(const std::string& input, const std::string& engineFile) {
  const std::string target = OutputName(engineFile);
  const std::string sideTarget = OutputName(engineFile + kSideSuffix);
  const palm::PdbDatabase pdb = LoadPdb(input);
  ZPO_DBSIZES sizes = ZPO_DEFAULT_SIZES;
  std::uint32_t blocks = 0;
  for (std::size_t i = 0; i < pdb.records.size(); ++i) {
    const std::size_t size = pdb.records[i].data.size();
    if (size > 0xFFFF) Fail(input + ": record " + std::to_string(i) + " is larger than an engine record can be");
    blocks += static_cast<std::uint32_t>(std::max<std::size_t>(1, (size + sizes.blockSize - 1) / sizes.blockSize));
  }
  // The file counts records and blocks in 16 bits.
  if (blocks > 0xFFFF) Fail(input + ": holds more data than an engine file can");
  sizes.recordCapacity = static_cast<std::uint16_t>(
      std::min<std::uint32_t>(0xFFFF, std::max<std::uint32_t>(sizes.recordCapacity, pdb.records.size() + kHeadroom)));
  sizes.blockCapacity = static_cast<std::uint16_t>(
      std::min<std::uint32_t>(0xFFFF, std::max<std::uint32_t>(sizes.blockCapacity, blocks + kHeadroom)));

  // Declared before the storage context, so that the file is closed before it is deleted.
  TemporaryFile written(target + ".tmp");
  CZpoContext zpo;
  if (zpo.zpoInitialize() != ZPO_ERR_NONE) Fail("the engine's storage could not be started");
  const auto failed = [&](ZPO_ERR err) { Fail(engineFile + ": " + ZpoText(err) + StoredSystemError()); };
  if (const ZPO_ERR err =
          zpo.zpoCreateDatabase(ZPO_KIND_DESKTOP, pdb.creator, pdb.type, written.path().c_str(), 0, &sizes)) {
    failed(err);
  }
  std::uint16_t count = 0;
  ZPO_DBREF ref = 0;
  if (const ZPO_ERR err =
          zpo.zpoOpenDatabase(ZPO_KIND_DESKTOP, pdb.creator, pdb.type, written.path().c_str(), 0, &count, &ref)) {
    failed(err);
  }
  ZPO_ERR err = ZPO_ERR_NONE;
  for (std::size_t i = 0; err == ZPO_ERR_NONE && i < pdb.records.size(); ++i) {
    const palm::PdbRecord& record = pdb.records[i];
    const auto size = static_cast<std::uint16_t>(record.data.size());
    std::uint16_t number = 0;
    err = zpo.zpoNewRecord(ref, &number, size, static_cast<std::uint16_t>(i + 1));
    if (err == ZPO_ERR_NONE && number != i + 1) err = ZPO_ERR_FAILED;
    if (err == ZPO_ERR_NONE) err = zpo.zpoWriteRecord(ref, number, record.data.data(), 0, size);
    if (err == ZPO_ERR_NONE) err = zpo.zpoSetRecordAttr(ref, number, StorageAttributes(record.attributes));
  }
  if (const ZPO_ERR closed = zpo.zpoCloseDatabase(ref); err == ZPO_ERR_NONE) err = closed;
  if (err != ZPO_ERR_NONE) failed(err);

  palm::PdbDatabase side = pdb;
  for (palm::PdbRecord& record : side.records) record.data.resize(std::min<std::size_t>(record.data.size(), 2));
  SavePdb(sideTarget, side);
  written.RenameTo(target);
  return 0;
}

// ---- import ----

std::vector<std::uint8_t> RowIdHead(const std::vector<std::uint8_t>& data) {
  return std::vector<std::uint8_t>(data.begin(),
                                   data.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(data.size(), 2)));
}

int Import(const std::string& engineFile, const std::string& output) {
  const std::string target = OutputName(output);
  CZpoContext zpo;
  if (zpo.zpoInitialize() != ZPO_ERR_NONE) Fail("the engine's storage could not be started");
  std::vector<StorageFile::Record> storage = StorageFile(zpo, engineFile).ReadAll();
  palm::PdbDatabase pdb = LoadPdb(engineFile + kSideSuffix);

  std::set<std::uint32_t> usedIds;
  for (const palm::PdbRecord& record : pdb.records) usedIds.insert(record.uniqueId);
  std::vector<std::size_t> added;  // storage indexes, in storage order
  for (std::size_t i = 0; i < std::max(pdb.records.size(), storage.size()); ++i) {
    StorageFile::Record* now = i < storage.size() && storage[i].present ? &storage[i] : nullptr;
    if (i >= pdb.records.size()) {
      if (now) added.push_back(i);
      continue;
    }
    palm::PdbRecord& record = pdb.records[i];
    const bool wasDeleted = record.attributes & palm::kRecDeleted;
    const std::uint8_t kept = record.attributes & kKeptAttributes;
    if (now && (now->attr & ZPO_ATTR_DELETED)) {
      record.attributes = kept | PdbAttributes(now->attr);
      record.data = wasDeleted ? std::move(now->data) : std::vector<std::uint8_t>();
    } else if (now && !wasDeleted && RowIdHead(now->data) == record.data) {
      record.attributes = kept | PdbAttributes(now->attr);
      record.data = std::move(now->data);
    } else {
      record.attributes = kept | palm::kRecDeleted | palm::kRecDirty;
      record.data.clear();
      if (now) added.push_back(i);
    }
  }

  std::uint32_t seed = pdb.uniqueIdSeed;
  for (const std::size_t index : added) {
    StorageFile::Record& now = storage[index];
    if (now.attr & ZPO_ATTR_DELETED) now.data.clear();  // the handheld keeps no data of a deleted record
    std::uint32_t id = seed;
    do {
      id = id >= palm::kPdbUniqueIdMax ? 1 : id + 1;
      if (id == seed) Fail(output + ": no unique id is left for a new record");
    } while (usedIds.count(id) != 0);
    usedIds.insert(id);
    seed = id;
    pdb.records.push_back(
        {static_cast<std::uint8_t>(PdbAttributes(now.attr) | palm::kRecDirty), id, std::move(now.data)});
  }
  pdb.uniqueIdSeed = seed;
  SavePdb(target, pdb);
  return 0;
}

// ---- command line ----

void PrintUsage() {
  std::fprintf(stderr,
               "usage: pdbtool list FILE.pdb\n"
               "       pdbtool create --name NAME [--creator CODE] [--type CODE] ENGINEFILE FILE.pdb\n"
               "       pdbtool export FILE.pdb ENGINEFILE\n"
               "       pdbtool import ENGINEFILE FILE.pdb\n");
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError{};
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  for (const std::string& arg : rest) {
    if (arg.empty()) throw UsageError{};
  }
  if (command == "list" && rest.size() == 1) return List(rest[0]);
  if (command == "export" && rest.size() == 2) return Export(rest[0], rest[1]);
  if (command == "import" && rest.size() == 2) return Import(rest[0], rest[1]);
  if (command != "create") throw UsageError{};

  std::string name;
  std::string creator = kDefaultCreator;
  std::string type = kDefaultType;
  std::vector<std::string> files;
  bool named = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const std::string& arg = rest[i];
    const bool option = arg == "--name" || arg == "--creator" || arg == "--type";
    if (!option) {
      files.push_back(arg);
      continue;
    }
    if (i + 1 == rest.size()) throw UsageError{};
    const std::string& value = rest[++i];
    if (arg == "--name") {
      name = value;
      named = true;
    } else {
      (arg == "--creator" ? creator : type) = value;
    }
  }
  if (!named || files.size() != 2) throw UsageError{};
  if (name.size() > palm::kPdbNameMax) Fail("--name: a handheld database name holds at most 31 bytes");
  return Create(name, FourCcOf(creator), FourCcOf(type), files[0], files[1]);
}

}  // namespace

int main(int argc, char** argv) {
  if (!tools::StandardStreamsOpen("pdbtool")) return 1;
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError&) {
    PrintUsage();
    return 2;
  } catch (const Failure& failure) {
    std::fprintf(stderr, "pdbtool: %s\n", failure.text.c_str());
    return 1;
  }
}
