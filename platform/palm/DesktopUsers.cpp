/*
 * Turns the bytes of users.dat into a list of users and back, and moves those bytes to and from
 * disk. Loading reads the whole file into memory and passes it to the decoder, which walks from
 * record to record and keeps what it can. Saving encodes the whole list before it touches a file,
 * so a refused user leaves the disk as it was. Decoding is lenient and encoding strict, but both
 * use the same two name checks, so an encoded list decodes to the same users.
 */
#include "platform/palm/DesktopUsers.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "base/Bytes.h"
#include "platform/win/WinFile.h"

namespace palm {
namespace {

// Also the size of the zeroed block the encoder starts with, so the first record it appends lands
// exactly here.
constexpr std::size_t kFirstUserOffset = 13;
constexpr std::uint8_t kRecordSeparator[] = {0x00, 0x00, 0x01, 0x80};

// A name that stays one level below the folder it is joined to.
bool IsPlainName(const std::string& name, std::size_t max) {
  // The limit counts bytes. ".." is refused anywhere, so "a..b" fails too, while a single dot
  // inside a name passes. A NUL would cut the name short in calls that take C strings.
  return !name.empty() && name.size() <= max && name != "." && name.find_first_of("\\/:") == std::string::npos &&
         name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

// The text of `length` bytes at `at`, when the file holds them.
std::optional<std::string> TextAt(const std::uint8_t* bytes, std::size_t size, std::size_t at, std::size_t length) {
  // Subtracting instead of adding at + length avoids wraparound: with size 20 and at 18, a length
  // of 3 exceeds the 2 bytes left.
  if (at > size || length > size - at) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(bytes) + at, length);
}

// Where the next record starts: just after the separator found at or after `from`.
std::optional<std::size_t> NextRecord(const std::uint8_t* bytes, std::size_t size, std::size_t from) {
  // at <= size is tested first so that size - at cannot wrap.
  for (std::size_t at = from; at <= size && size - at >= sizeof kRecordSeparator; ++at) {
    if (std::equal(std::begin(kRecordSeparator), std::end(kRecordSeparator), bytes + at)) {
      return at + sizeof kRecordSeparator;
    }
  }
  return std::nullopt;
}

}  // namespace

bool IsDesktopUserName(const std::string& name) { return IsPlainName(name, kDesktopUserNameMax); }

bool IsDesktopFolderName(const std::string& folder) { return IsPlainName(folder, kDesktopFolderNameMax); }

std::vector<DesktopUser> DecodeDesktopUsers(const std::uint8_t* bytes, std::size_t size) {
  std::vector<DesktopUser> users;
  if (size < 2) return users;
  // Only an upper bound: a record that does not fit ends the walk early, and the users found
  // before it are still returned.
  const std::size_t count = base::bytes::GetU16LE(bytes);
  std::size_t at = kFirstUserOffset;
  for (std::size_t index = 0; index < count; ++index) {
    // The id and the name's length byte.
    if (at > size || size - at < 5) break;
    const std::uint32_t id = base::bytes::GetU32LE(bytes + at);
    const std::optional<std::string> name = TextAt(bytes, size, at + 5, bytes[at + 4]);
    // For a record at 13 with a 3-byte name this is 13 + 5 + 3 = 21, and the folder name starts at
    // 22.
    const std::size_t folderLengthAt = at + 5 + bytes[at + 4];
    if (!name || folderLengthAt >= size) break;
    const std::optional<std::string> folder = TextAt(bytes, size, folderLengthAt + 1, bytes[folderLengthAt]);
    if (!folder) break;
    // A refused name drops just this user; its lengths still lead to the next record.
    if (IsDesktopUserName(*name) && IsDesktopFolderName(*folder)) users.push_back({id, *name, *folder});
    if (index + 1 == count) break;
    // Searching from the record's end keeps its own bytes from matching: the id 0x80010000 is
    // stored as 00 00 01 80.
    const std::optional<std::size_t> next = NextRecord(bytes, size, folderLengthAt + 1 + folder->size());
    if (!next) break;
    at = *next;
  }
  return users;
}

bool EncodeDesktopUsers(const std::vector<DesktopUser>& users, std::vector<std::uint8_t>* out, std::string* error) {
  if (users.size() > 0xFFFF) {
    *error = "users.dat holds at most 65535 users";
    return false;
  }
  std::vector<std::uint8_t> bytes(kFirstUserOffset, 0);
  base::bytes::PutU16LE(bytes.data(), static_cast<std::uint16_t>(users.size()));
  for (std::size_t i = 0; i < users.size(); ++i) {
    const DesktopUser& user = users[i];
    if (!IsDesktopUserName(user.name)) {
      *error = "\"" + user.name + "\" cannot be a HotSync user name (1 to 20 characters, no \\, /, : or ..)";
      return false;
    }
    if (!IsDesktopFolderName(user.folder)) {
      *error = "\"" + user.folder + "\" cannot be a HotSync user's folder name (1 to 7 characters, no \\, /, : or ..)";
      return false;
    }
    if (i > 0) bytes.insert(bytes.end(), std::begin(kRecordSeparator), std::end(kRecordSeparator));
    std::uint8_t id[4];
    base::bytes::PutU32LE(id, user.id);
    bytes.insert(bytes.end(), std::begin(id), std::end(id));
    for (const std::string* text : {&user.name, &user.folder}) {
      // One byte is enough, since the checks above cap the lengths at 20 and 7.
      bytes.push_back(static_cast<std::uint8_t>(text->size()));
      bytes.insert(bytes.end(), text->begin(), text->end());
    }
  }
  *out = std::move(bytes);
  return true;
}

DesktopUsersRead LoadDesktopUsers(const std::string& path, std::vector<DesktopUser>* users) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return DesktopUsersRead::kUnopenable;
  const DWORD size = GetFileSize(file, nullptr);
  std::vector<std::uint8_t> bytes;
  DesktopUsersRead result = DesktopUsersRead::kOk;
  if (size == INVALID_FILE_SIZE) {
    result = DesktopUsersRead::kUnreadable;
  } else {
    bytes.assign(size, 0);
    DWORD done = 0;
    // An empty file skips the read and loads as an empty list with kOk.
    if (size > 0 && (!ReadFile(file, bytes.data(), size, &done, nullptr) || done != size)) {
      result = DesktopUsersRead::kUnreadable;
    }
  }
  CloseHandle(file);
  if (result == DesktopUsersRead::kOk) *users = DecodeDesktopUsers(bytes.data(), bytes.size());
  return result;
}

bool SaveDesktopUsers(const std::string& path, const std::vector<DesktopUser>& users, std::string* error) {
  std::vector<std::uint8_t> bytes;
  if (!EncodeDesktopUsers(users, &bytes, error)) return false;
  const std::string temporary = path + ".tmp";
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = temporary + " cannot be created (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  DWORD done = 0;
  const bool written = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
                       done == bytes.size();
  // Taken before CloseHandle, which may change the thread's last error.
  const DWORD writeError = GetLastError();
  const bool closed = CloseHandle(file);
  if (!written || !closed) {
    *error = temporary + " cannot be written (error " + std::to_string(written ? GetLastError() : writeError) + ")";
    DeleteFileA(temporary.c_str());
    return false;
  }
  if (!MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    *error = temporary + " cannot replace " + path + " (error " + std::to_string(GetLastError()) + ")";
    DeleteFileA(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace palm
