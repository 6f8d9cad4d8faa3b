// The HotSync users of Palm Desktop: users.dat in its data folder (the value Path of its "Core"
// key). Palm Desktop owns the file; the installer reads it, the HotSync Manager reads it to find a
// user's folder and id, and the stand-in that makes a Palm Desktop for a prefix writes it.
//
// Little-endian: a u16 count at offset 0; the first user record at offset 13; a record is a u32
// user id, a length byte and the user name, a length byte and the user's folder name (one folder
// below the data folder); the record after it starts just after the next four bytes 00 00 01 80
// at or after the end of the folder name. Bytes 2 to 12 are Palm Desktop's own; they are written
// as zeros.
//
// The file comes from outside: every field is checked against the file's length, a record whose
// name or folder name does not fit (20 and 7 characters) or could lead out of its folder (a
// separator, a drive colon, "..") is passed over, and a file that ends inside a record, or before
// the next separator, ends the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace palm {

inline constexpr std::size_t kDesktopUserNameMax = 20;
inline constexpr std::size_t kDesktopFolderNameMax = 7;

struct DesktopUser {
  std::uint32_t id = 0;
  std::string name;
  std::string folder;  // below Palm Desktop's data folder

  bool operator==(const DesktopUser&) const = default;
};

// A user name the file keeps: 1 to 20 characters, no separator, drive colon or "..".
[[nodiscard]] bool IsDesktopUserName(const std::string& name);
// A folder name the file keeps: 1 to 7 characters, not ".", no separator, drive colon or "..".
[[nodiscard]] bool IsDesktopFolderName(const std::string& folder);

// The users the file's bytes hold, in file order, by the rules of the header comment.
std::vector<DesktopUser> DecodeDesktopUsers(const std::uint8_t* bytes, std::size_t size);
// The file's bytes for `users`. Refuses, with a sentence in *error, a user whose name or folder
// name the file would not keep, or more than 65535 users.
[[nodiscard]] bool EncodeDesktopUsers(const std::vector<DesktopUser>& users, std::vector<std::uint8_t>* out,
                                      std::string* error);

enum class DesktopUsersRead {
  kOk,
  kUnopenable,  // missing, or held by Palm Desktop (the file is opened without sharing)
  kUnreadable,  // opened but not read whole
};
// Reads the file at `path` (any path the desktop's file calls take) whole, without sharing, and
// decodes it. *users is replaced only with kOk.
[[nodiscard]] DesktopUsersRead LoadDesktopUsers(const std::string& path, std::vector<DesktopUser>* users);
// Writes the file whole: path + ".tmp" first, renamed over path, so the old list stays until the
// new one is complete. False with a sentence in *error.
[[nodiscard]] bool SaveDesktopUsers(const std::string& path, const std::vector<DesktopUser>& users,
                                    std::string* error);

}  // namespace palm
