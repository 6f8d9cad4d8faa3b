// The handheld database file form. Every field is read and written at its stated offset through
// the big-endian byte helpers; every offset taken from a file is checked against the file's size
// before anything is read at it.
#include "platform/palm/PdbFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <utility>

#include "base/Bytes.h"
#include "platform/win/Prefix.h"
#include "platform/win/WinFile.h"

namespace palm {
namespace {

using base::bytes::GetU16BE;
using base::bytes::GetU32BE;
using base::bytes::PutU16BE;
using base::bytes::PutU32BE;

// Header offsets.
constexpr std::size_t kName = 0;
// The field covers bytes 0 to 31 including the NUL, so the attributes start at 32.
constexpr std::size_t kNameField = 32;
constexpr std::size_t kAttributes = 32;
constexpr std::size_t kVersion = 34;
constexpr std::size_t kCreationDate = 36;
constexpr std::size_t kModificationDate = 40;
constexpr std::size_t kBackupDate = 44;
constexpr std::size_t kModificationNumber = 48;
constexpr std::size_t kAppInfoOffset = 52;
constexpr std::size_t kSortInfoOffset = 56;
constexpr std::size_t kType = 60;
constexpr std::size_t kCreator = 64;
constexpr std::size_t kUniqueIdSeed = 68;
constexpr std::size_t kNextRecordList = 72;
// A u16, so it ends at 78, where the header stops and the record list starts.
constexpr std::size_t kRecordCount = 76;
// The two bytes after the record list that keep the first block off the list.
constexpr std::size_t kGap = 2;

// Record entry offsets.
constexpr std::size_t kEntryOffset = 0;
constexpr std::size_t kEntryAttributes = 4;
// Three bytes, 5 to 7, which fill the 8-byte entry; they are shifted in and out by hand, high byte
// first.
constexpr std::size_t kEntryUniqueId = 5;

// Returns false in every case, so a refusal is a single return statement. A null error is allowed
// for callers that want only the result.
bool Fail(std::string* error, std::string sentence) {
  if (error) *error = std::move(sentence);
  return false;
}

// System messages usually end in a line break, which is trimmed so the text can end a one-line
// sentence. A code without a message gives "error" and its number.
std::string WinErrorText(DWORD code) {
  char buffer[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                           sizeof buffer, nullptr);
  while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n')) --n;
  return n > 0 ? std::string(buffer, n) : "error " + std::to_string(code);
}

}  // namespace

// Collects the start of each block together with the vector that receives it, checks all the
// starts, and only then copies. The result is built in a local database, so a refusal at any step
// leaves *out alone.
bool DecodePdb(const std::uint8_t* bytes, std::size_t size, PdbDatabase* out, std::string* error) {
  if (size < kPdbHeaderSize)
    return Fail(error, "the database file is " + std::to_string(size) + " bytes, shorter than its header");

  std::size_t nameLength = 0;
  while (nameLength < kNameField && bytes[kName + nameLength] != 0) ++nameLength;
  if (nameLength == kNameField) return Fail(error, "the database name is not terminated within its field");

  PdbDatabase db;
  db.name.assign(reinterpret_cast<const char*>(bytes + kName), nameLength);
  db.attributes = GetU16BE(bytes + kAttributes);
  db.version = GetU16BE(bytes + kVersion);
  db.creationDate = GetU32BE(bytes + kCreationDate);
  db.modificationDate = GetU32BE(bytes + kModificationDate);
  db.backupDate = GetU32BE(bytes + kBackupDate);
  db.modificationNumber = GetU32BE(bytes + kModificationNumber);
  db.type = GetU32BE(bytes + kType);
  db.creator = GetU32BE(bytes + kCreator);
  db.uniqueIdSeed = GetU32BE(bytes + kUniqueIdSeed);
  if (db.attributes & kPdbResourceDb) return Fail(error, "resource databases are not supported");
  if (GetU32BE(bytes + kNextRecordList) != 0) return Fail(error, "chained record lists are not supported");

  const std::size_t count = GetU16BE(bytes + kRecordCount);
  // Cannot overflow: the count is 16 bits, so the largest value is 78 + 65535 * 8 = 524358.
  const std::size_t listEnd = kPdbHeaderSize + count * kPdbEntrySize;
  if (listEnd > size)
    return Fail(error, "the record list of " + std::to_string(count) + " records does not fit in the " +
                           std::to_string(size) + "-byte file");

  // The blocks in file order, each with its start; a block runs to the next one's start.
  const std::uint32_t appInfoAt = GetU32BE(bytes + kAppInfoOffset);
  const std::uint32_t sortInfoAt = GetU32BE(bytes + kSortInfoOffset);
  // Two parallel lists: targets[i] receives the bytes that begin at starts[i]. An info block with
  // offset 0 is entered in neither and stays empty.
  std::vector<std::size_t> starts;
  std::vector<std::vector<std::uint8_t>*> targets;
  if (appInfoAt != 0) {
    starts.push_back(appInfoAt);
    targets.push_back(&db.appInfo);
  }
  if (sortInfoAt != 0) {
    starts.push_back(sortInfoAt);
    targets.push_back(&db.sortInfo);
  }
  // Sized once, before the loop stores pointers to the records' data; growing the vector
  // afterwards would leave those pointers dangling.
  db.records.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = bytes + kPdbHeaderSize + i * kPdbEntrySize;
    PdbRecord& record = db.records[i];
    record.attributes = entry[kEntryAttributes];
    // Bytes 12 34 56 (hex) give the id 0x123456.
    record.uniqueId = (static_cast<std::uint32_t>(entry[kEntryUniqueId]) << 16) |
                      (static_cast<std::uint32_t>(entry[kEntryUniqueId + 1]) << 8) | entry[kEntryUniqueId + 2];
    starts.push_back(GetU32BE(entry + kEntryOffset));
    targets.push_back(&record.data);
  }

  // Starts at the end of the list, not after the gap, so a file without the two gap bytes is
  // accepted as well.
  std::size_t previous = listEnd;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    if (starts[i] < previous)
      return Fail(error, "a data offset (" + std::to_string(starts[i]) + ") lies before the one ahead of it");
    // An offset equal to the file size passes and means an empty block at the end.
    if (starts[i] > size)
      return Fail(error, "a data offset (" + std::to_string(starts[i]) + ") lies beyond the " +
                             std::to_string(size) + "-byte file");
    previous = starts[i];
  }
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // Starts 100, 100 and 140 in a 150-byte file give blocks of 0, 40 and 10 bytes. The checks
    // above guarantee that end is never before the start.
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : size;
    targets[i]->assign(bytes + starts[i], bytes + end);
  }

  *out = std::move(db);
  return true;
}

// Everything the format cannot hold is refused before the buffer is allocated. The size is worked
// out exactly beforehand, so the blocks placed later fill the buffer to its last byte.
bool EncodePdb(const PdbDatabase& db, std::vector<std::uint8_t>* out, std::string* error) {
  if (db.name.size() > kPdbNameMax)
    return Fail(error, "the database name is longer than " + std::to_string(kPdbNameMax) + " characters");
  // The decoder ends the name at the first NUL, so such a name would come back shorter.
  if (db.name.find('\0') != std::string::npos) return Fail(error, "the database name holds a NUL character");
  if (db.attributes & kPdbResourceDb) return Fail(error, "resource databases are not supported");
  if (db.records.size() > std::numeric_limits<std::uint16_t>::max())
    return Fail(error, "a database holds at most 65535 records");

  // One 10-byte record and no info blocks take 78 + 8 + 2 + 10 = 98 bytes, with the data at 88.
  std::size_t total = kPdbHeaderSize + db.records.size() * kPdbEntrySize + kGap + db.appInfo.size() +
                      db.sortInfo.size();
  for (const PdbRecord& record : db.records) {
    if (record.uniqueId > kPdbUniqueIdMax)
      return Fail(error, "the record unique id " + std::to_string(record.uniqueId) + " does not fit in 24 bits");
    total += record.data.size();
  }
  // Block offsets are stored in four bytes; this limit also keeps the narrowing cast in `place`
  // exact.
  if (total > std::numeric_limits<std::uint32_t>::max()) return Fail(error, "the database is larger than 4 GiB");

  // The zero fill supplies the name's terminating NUL, the unused rest of its field and the gap.
  std::vector<std::uint8_t> bytes(total, 0);
  std::uint8_t* p = bytes.data();
  for (std::size_t i = 0; i < db.name.size(); ++i) p[kName + i] = static_cast<std::uint8_t>(db.name[i]);
  PutU16BE(p + kAttributes, db.attributes);
  PutU16BE(p + kVersion, db.version);
  PutU32BE(p + kCreationDate, db.creationDate);
  PutU32BE(p + kModificationDate, db.modificationDate);
  PutU32BE(p + kBackupDate, db.backupDate);
  PutU32BE(p + kModificationNumber, db.modificationNumber);
  PutU32BE(p + kType, db.type);
  PutU32BE(p + kCreator, db.creator);
  PutU32BE(p + kUniqueIdSeed, db.uniqueIdSeed);
  PutU32BE(p + kNextRecordList, 0);
  PutU16BE(p + kRecordCount, static_cast<std::uint16_t>(db.records.size()));

  // Blocks follow the list and its gap in file order; an empty info block is stored as offset 0.
  std::size_t at = kPdbHeaderSize + db.records.size() * kPdbEntrySize + kGap;
  // Copies a block to the current position, moves the position past it and returns where it began.
  // The order of the calls is the order in the file, and the decoder requires offsets that never
  // go down.
  auto place = [&](const std::vector<std::uint8_t>& data) {
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    const auto start = static_cast<std::uint32_t>(at);
    at += data.size();
    return start;
  };
  PutU32BE(p + kAppInfoOffset, db.appInfo.empty() ? 0 : place(db.appInfo));
  PutU32BE(p + kSortInfoOffset, db.sortInfo.empty() ? 0 : place(db.sortInfo));
  for (std::size_t i = 0; i < db.records.size(); ++i) {
    const PdbRecord& record = db.records[i];
    std::uint8_t* entry = p + kPdbHeaderSize + i * kPdbEntrySize;
    // An empty record still gets a real offset, the same as the next block's start, which decodes
    // as size 0.
    PutU32BE(entry + kEntryOffset, place(record.data));
    entry[kEntryAttributes] = record.attributes;
    entry[kEntryUniqueId] = static_cast<std::uint8_t>(record.uniqueId >> 16);
    entry[kEntryUniqueId + 1] = static_cast<std::uint8_t>(record.uniqueId >> 8);
    entry[kEntryUniqueId + 2] = static_cast<std::uint8_t>(record.uniqueId);
  }

  *out = std::move(bytes);
  return true;
}

bool LoadPdbFile(const std::string& path, PdbDatabase* out, std::string* error) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail(error, path + ": " + WinErrorText(GetLastError()));
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  // A nonzero high word means 4 GiB or more, beyond what the format's 32-bit offsets reach; it is
  // reported as a read fault.
  if (size == INVALID_FILE_SIZE || high != 0) {
    const DWORD code = size == INVALID_FILE_SIZE ? GetLastError() : ERROR_READ_FAULT;
    CloseHandle(file);
    return Fail(error, path + ": " + WinErrorText(code));
  }
  std::vector<std::uint8_t> bytes(size);
  DWORD done = 0;
  const BOOL read = size == 0 || ReadFile(file, bytes.data(), size, &done, nullptr);
  // Kept before CloseHandle can change it; it has a meaning only when the read failed.
  const DWORD code = GetLastError();
  CloseHandle(file);
  if (!read) return Fail(error, path + ": " + WinErrorText(code));
  // A read that succeeds but delivers fewer bytes than the size is reported as an unexpected end
  // of file.
  if (done != size) return Fail(error, path + ": " + WinErrorText(ERROR_HANDLE_EOF));

  std::string why;
  if (!DecodePdb(bytes.data(), bytes.size(), out, &why)) return Fail(error, path + ": " + why);
  return true;
}

bool SavePdbFile(const std::string& path, const PdbDatabase& db, std::string* error) {
  std::vector<std::uint8_t> bytes;
  std::string why;
  // Encoding comes first, so a database the format cannot hold never creates a temporary file.
  if (!EncodePdb(db, &bytes, &why)) return Fail(error, path + ": " + why);

  const std::string temporary = path + ".tmp";
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail(error, temporary + ": " + WinErrorText(GetLastError()));
  DWORD done = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  // `code` carries the first failure through write, close and rename. A write that reports success
  // but falls short becomes ERROR_WRITE_FAULT.
  DWORD code = ok ? (done == bytes.size() ? ERROR_SUCCESS : ERROR_WRITE_FAULT) : GetLastError();
  // The handle is closed whatever happened, and before the rename; its error counts only when the
  // write went well.
  if (!CloseHandle(file) && code == ERROR_SUCCESS) code = GetLastError();
  // std::rename works on host paths, so both names are mapped first, and its errno is turned into
  // a Windows code for WinErrorText.
  if (code == ERROR_SUCCESS && std::rename(win::MapPath(temporary).c_str(), win::MapPath(path).c_str()) != 0)
    code = win::ErrorFromErrno(errno, ERROR_WRITE_FAULT);
  if (code != ERROR_SUCCESS) {
    DeleteFileA(temporary.c_str());
    return Fail(error, path + ": " + WinErrorText(code));
  }
  return true;
}

}  // namespace palm
