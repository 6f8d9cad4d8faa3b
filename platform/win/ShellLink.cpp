// Shortcut files encoded and decoded at the offsets the header states.
#include "platform/win/ShellLink.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinShell.h"

namespace {

using base::bytes::GetU16LE;
using base::bytes::GetU32LE;
using base::bytes::PutU16LE;
using base::bytes::PutU32LE;

// Serves three purposes: the size of the fixed header, the value stored in its first field and
// checked on load, and the offset where the first section after the header starts.
constexpr std::uint32_t kHeaderSize = 0x4C;
constexpr std::uint8_t kLinkClassId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                           0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// Saving never sets this flag; loading knows it only to step over the list in shortcuts that carry
// one.
constexpr std::uint32_t kHasTargetIdList = 0x01;
constexpr std::uint32_t kHasLinkInfo = 0x02;
constexpr std::uint32_t kIsUnicode = 0x80;
// The string sections, in the order the format stores them: name, relative path, working folder,
// arguments, icon location.
constexpr std::uint32_t kStringFlags[] = {0x04, 0x08, 0x10, 0x20, 0x40};
constexpr std::uint32_t kHasIconLocation = 0x40;
constexpr std::uint32_t kLinkInfoHeaderSize = 0x1C;
// Four 4-byte fields take 16 bytes, and the 17th is the zero byte of an empty volume label.
constexpr std::uint32_t kVolumeSize = 0x11;

// Overwrites four bytes in place and never grows the vector, so the caller must have resized it to
// at least at + 4 first.
void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  PutU32LE(out.data() + at, value);
}

BOOL Refuse(DWORD code) {
  SetLastError(code);
  return FALSE;
}

}  // namespace

namespace win {

BOOL SaveShellLink(const char* linkPath, const ShellLink& link) {
  // The limit on iconPath also keeps its length within the 16-bit count written before the string.
  if (!linkPath || link.path.empty() || link.path.size() >= MAX_PATH || link.iconPath.size() >= MAX_PATH) {
    return Refuse(ERROR_INVALID_PARAMETER);
  }
  std::vector<std::uint8_t> bytes(kHeaderSize, 0);
  PutU32(bytes, 0, kHeaderSize);
  std::copy(std::begin(kLinkClassId), std::end(kLinkClassId), bytes.begin() + 4);
  // The Unicode flag stays clear, so the icon path is stored with one byte per character and its
  // count is a byte count.
  PutU32(bytes, 20, kHasLinkInfo | (link.iconPath.empty() ? 0 : kHasIconLocation));
  // A target that cannot be found is no error: its attributes and size stay zero and the shortcut
  // is still written.
  WIN32_FIND_DATAA target{};
  HANDLE find = FindFirstFileA(link.path.c_str(), &target);
  if (find != INVALID_HANDLE_VALUE) {
    FindClose(find);
    PutU32(bytes, 24, target.dwFileAttributes);
    PutU32(bytes, 52, target.nFileSizeLow);
  }
  PutU32(bytes, 56, static_cast<std::uint32_t>(link.iconIndex));
  PutU32(bytes, 60, 1);

  const std::size_t info = bytes.size();
  // Offsets in this block count from its own start, not from the file's. For an 8-character path,
  // pathOffset is 28 + 17 = 45, suffixOffset 45 + 8 + 1 = 54 and infoSize 55.
  const std::uint32_t pathOffset = kLinkInfoHeaderSize + kVolumeSize;
  const std::uint32_t suffixOffset = pathOffset + static_cast<std::uint32_t>(link.path.size()) + 1;
  const std::uint32_t infoSize = suffixOffset + 1;
  // The zero fill supplies the path's terminator and the empty suffix, so only the path's
  // characters are copied later.
  bytes.resize(info + infoSize, 0);
  PutU32(bytes, info + 0, infoSize);
  PutU32(bytes, info + 4, kLinkInfoHeaderSize);
  PutU32(bytes, info + 8, 1);
  PutU32(bytes, info + 12, kLinkInfoHeaderSize);
  PutU32(bytes, info + 16, pathOffset);
  PutU32(bytes, info + 20, 0);
  PutU32(bytes, info + 24, suffixOffset);
  PutU32(bytes, info + kLinkInfoHeaderSize + 0, kVolumeSize);
  PutU32(bytes, info + kLinkInfoHeaderSize + 4, 3);
  PutU32(bytes, info + kLinkInfoHeaderSize + 8, 0);
  // The label's offset within the volume block: 0x10 is its last byte, left zero by the resize.
  PutU32(bytes, info + kLinkInfoHeaderSize + 12, 0x10);
  std::copy(link.path.begin(), link.path.end(), bytes.begin() + static_cast<std::ptrdiff_t>(info + pathOffset));

  if (!link.iconPath.empty()) {
    const std::size_t at = bytes.size();
    bytes.resize(at + 2 + link.iconPath.size());
    PutU16LE(bytes.data() + at, static_cast<std::uint16_t>(link.iconPath.size()));
    std::copy(link.iconPath.begin(), link.iconPath.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 2));
  }
  // Four zero bytes form the terminal block that ends the format's list of extra data.
  bytes.resize(bytes.size() + 4, 0);

  // Whole or not at all: a shortcut already there stays until the new one is complete.
  return win::ReplaceFileWithBytes(linkPath, bytes.data(), bytes.size());
}

// Parses into a local result and assigns *link only at the end, so a failed load leaves the
// caller's object as it was.
BOOL LoadShellLink(const char* linkPath, ShellLink* link) {
  if (!linkPath || !link) return Refuse(ERROR_INVALID_PARAMETER);
  HANDLE file = CreateFileA(linkPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  const DWORD size = GetFileSize(file, nullptr);
  std::vector<std::uint8_t> bytes(size == INVALID_FILE_SIZE ? 0 : size);
  DWORD got = 0;
  const BOOL read = size != INVALID_FILE_SIZE && ReadFile(file, bytes.data(), size, &got, nullptr);
  // Taken before CloseHandle, which may change the last error.
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!read) return Refuse(error);
  if (got != size) return Refuse(ERROR_READ_FAULT);

  const std::size_t total = bytes.size();
  // Subtracting from total instead of adding at + count avoids wraparound. With total 100, at 90
  // and count 20, 20 <= 10 fails and the range is refused.
  auto fits = [total](std::size_t at, std::size_t count) { return at <= total && count <= total - at; };
  if (!fits(0, kHeaderSize) || GetU32LE(bytes.data()) != kHeaderSize ||
      !std::equal(std::begin(kLinkClassId), std::end(kLinkClassId), bytes.begin() + 4)) {
    return Refuse(ERROR_BAD_FORMAT);
  }
  const std::uint32_t flags = GetU32LE(bytes.data() + 20);
  ShellLink result;
  result.iconIndex = static_cast<std::int32_t>(GetU32LE(bytes.data() + 56));
  std::size_t at = kHeaderSize;
  if (flags & kHasTargetIdList) {
    if (!fits(at, 2)) return Refuse(ERROR_BAD_FORMAT);
    // The stored length leaves out its own two bytes. A length running past the end is caught by
    // the next fits call, since at would then exceed total.
    at += 2 + GetU16LE(bytes.data() + at);
  }
  if (!(flags & kHasLinkInfo) || !fits(at, kLinkInfoHeaderSize)) return Refuse(ERROR_BAD_FORMAT);
  const std::uint32_t infoSize = GetU32LE(bytes.data() + at);
  const std::uint32_t pathOffset = GetU32LE(bytes.data() + at + 16);
  if (!fits(at, infoSize) || !(GetU32LE(bytes.data() + at + 8) & 1) || pathOffset >= infoSize) {
    return Refuse(ERROR_BAD_FORMAT);
  }
  const auto infoBegin = bytes.begin() + static_cast<std::ptrdiff_t>(at);
  // The search stops at the block's end, so a path without a terminator is refused instead of
  // running into the following sections.
  const auto pathEnd = std::find(infoBegin + pathOffset, infoBegin + infoSize, 0);
  if (pathEnd == infoBegin + infoSize) return Refuse(ERROR_BAD_FORMAT);
  result.path.assign(infoBegin + pathOffset, pathEnd);
  at += infoSize;
  const std::size_t unit = (flags & kIsUnicode) ? 2 : 1;
  // Sections have no index, so each one present must be measured and passed to reach the icon
  // location. A two-byte string of count 5 moves at by 2 + 10 = 12.
  for (std::uint32_t section : kStringFlags) {
    if (!(flags & section)) continue;
    if (!fits(at, 2)) return Refuse(ERROR_BAD_FORMAT);
    const std::size_t count = GetU16LE(bytes.data() + at);
    if (!fits(at + 2, count * unit)) return Refuse(ERROR_BAD_FORMAT);
    if (section == kHasIconLocation) {
      for (std::size_t i = 0; i < count; ++i) result.iconPath.push_back(static_cast<char>(bytes[at + 2 + i * unit]));
    }
    at += 2 + count * unit;
  }
  *link = result;
  return TRUE;
}

}  // namespace win
