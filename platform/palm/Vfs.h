// The handheld's expansion-card file calls, served from a folder of the prefix.
//
// A mounted card is the folder <prefix>/handheld/<user>/card/ (palm::vfs::MountCard). Card paths
// are absolute ("/PALM/Programs/Trimvantage/FoodDB.dat", '/' or '\' between names); a path with a
// ".." component is refused, so no call reaches outside the card's folder. Names are compared
// with their case, as the host's file system does.
//
// Every call returns VFS_ERR_NONE (0) or one of the VFS_ERR_ codes below. A file reference belongs
// to its caller until VFSFileClose (UnmountAll closes any left open). Opening with
// VFS_MODE_EXCLUSIVE holds the file the way the desktop's exclusive open does: no other open of
// it, through these calls or the desktop's file calls, in this process or another, succeeds until
// it is closed; without the bit the open is shared and only an exclusive holder keeps it out.
#pragma once

#include <cstdint>
#include <string>

using VfsErr = std::uint16_t;
using VfsFileRef = std::uint32_t;

inline constexpr VfsErr VFS_ERR_NONE = 0;
inline constexpr VfsErr VFS_ERR_BAD_PARAM = 0x2A01;      // a null pointer, a mode or origin not known
inline constexpr VfsErr VFS_ERR_NO_CARD = 0x2A02;        // the volume is not mounted
inline constexpr VfsErr VFS_ERR_BAD_PATH = 0x2A03;       // not absolute, or ".." in it
inline constexpr VfsErr VFS_ERR_NOT_FOUND = 0x2A04;      // the file or a folder on its path is missing
inline constexpr VfsErr VFS_ERR_EXISTS = 0x2A05;         // a folder to create is already there
inline constexpr VfsErr VFS_ERR_IN_USE = 0x2A06;         // held by another open
inline constexpr VfsErr VFS_ERR_ACCESS = 0x2A07;         // not opened for writing, or refused by the host
inline constexpr VfsErr VFS_ERR_BAD_REF = 0x2A08;        // not an open file reference
inline constexpr VfsErr VFS_ERR_IS_FOLDER = 0x2A09;      // a file operation on a folder
inline constexpr VfsErr VFS_ERR_NOT_FOLDER = 0x2A0A;     // enumerating a file
inline constexpr VfsErr VFS_ERR_EOF = 0x2A0B;            // a read ended before the bytes asked for
inline constexpr VfsErr VFS_ERR_NO_MORE = 0x2A0C;        // an enumeration has nothing more
inline constexpr VfsErr VFS_ERR_BUFFER_TOO_SMALL = 0x2A0D;
inline constexpr VfsErr VFS_ERR_NO_SPACE = 0x2A0E;
inline constexpr VfsErr VFS_ERR_IO = 0x2A0F;             // any other failure of the host

// Open modes: bits that may be combined. 2 reads (files and folders); 7 reads and writes a file
// and holds it exclusively.
inline constexpr std::uint16_t VFS_MODE_EXCLUSIVE = 0x1;
inline constexpr std::uint16_t VFS_MODE_READ = 0x2;
inline constexpr std::uint16_t VFS_MODE_WRITE = 0x4;
inline constexpr std::uint16_t VFS_MODE_READ_WRITE = VFS_MODE_EXCLUSIVE | VFS_MODE_READ | VFS_MODE_WRITE;

inline constexpr std::uint16_t VFS_ORIGIN_BEGINNING = 0;
inline constexpr std::uint16_t VFS_ORIGIN_CURRENT = 1;
inline constexpr std::uint16_t VFS_ORIGIN_END = 2;

inline constexpr std::uint32_t VFS_ATTR_FOLDER = 0x10;

inline constexpr std::uint16_t VFS_VOLUME_ITERATOR_START = 0;
inline constexpr std::uint16_t VFS_VOLUME_ITERATOR_STOP = 0xFFFF;
inline constexpr std::uint32_t VFS_ENTRY_ITERATOR_START = 0;
inline constexpr std::uint32_t VFS_ENTRY_ITERATOR_STOP = 0xFFFFFFFFu;

// One folder entry. The caller provides the name buffer and its size (NUL included).
struct VfsEntryInfo {
  std::uint32_t attributes;  // VFS_ATTR_FOLDER for a folder, 0 for a file
  char* nameP;               // may be null when only the attributes are wanted
  std::uint16_t nameBufLen;
};

// The card service is always present in this build: 0 with *version non-zero and *flags 0.
VfsErr VFSSupport(std::uint32_t* version, std::uint32_t* flags);
// The next mounted volume from *iterator (start 0). After the last volume, and when there is
// none, *iterator reads 0xFFFF; called at 0xFFFF or past the last it answers VFS_ERR_NO_MORE.
VfsErr VFSVolumeEnumerate(std::uint16_t* volume, std::uint16_t* iterator);

// Creates the file empty. A file already there is emptied, so that a database created over an
// old one replaces it; a held file is left as it is (VFS_ERR_IN_USE). The folder must exist.
VfsErr VFSFileCreate(std::uint16_t volume, const char* path);
// Opens a file (any mode) or a folder (read only, for VFSDirEntryEnumerate); *file is 0 on failure.
VfsErr VFSFileOpen(std::uint16_t volume, const char* path, std::uint16_t mode, VfsFileRef* file);
VfsErr VFSFileClose(VfsFileRef file);
// Reads up to `length` bytes at the file's position; *done (may be null) tells how many moved.
// Fewer than asked (the end of the file) is VFS_ERR_EOF with *done set.
VfsErr VFSFileRead(VfsFileRef file, std::uint32_t length, void* buffer, std::uint32_t* done);
VfsErr VFSFileWrite(VfsFileRef file, std::uint32_t length, const void* buffer, std::uint32_t* done);
// Moves the position; it may pass the end (a write there grows the file), not the beginning.
VfsErr VFSFileSeek(VfsFileRef file, std::uint16_t origin, std::int32_t offset);
// Cuts or grows (with zero bytes) the file; the position stays where it was.
VfsErr VFSFileResize(VfsFileRef file, std::uint32_t length);
// Deletes a file that no one holds. Folders are not deleted (VFS_ERR_IS_FOLDER).
VfsErr VFSFileDelete(std::uint16_t volume, const char* path);
// Creates one folder; its parent must exist, and a folder already there is VFS_ERR_EXISTS.
VfsErr VFSDirCreate(std::uint16_t volume, const char* path);
// The entry at *iterator (start 0) of a folder opened with VFSFileOpen, in the order of their
// names' bytes. After the last entry *iterator reads 0xFFFFFFFF; called there, or on an empty
// folder, it answers VFS_ERR_NO_MORE. A name that does not fit the buffer answers
// VFS_ERR_BUFFER_TOO_SMALL, with the buffer empty and the iterator moved past it.
VfsErr VFSDirEntryEnumerate(VfsFileRef folder, std::uint32_t* iterator, VfsEntryInfo* info);
// The card's default folder for files of a type: "/PALM/Launcher/" for every type. *length is
// the buffer's size on the way in and the path's length (without its NUL) on the way out.
VfsErr VFSGetDefaultDirectory(std::uint16_t volume, const char* fileType, char* path, std::uint16_t* length);

namespace palm::vfs {

// The Windows error code that says a card error in the system's words (win::ErrorSentence), so
// that a full or refused card reads as a full or refused disk does; 0 for VFS_ERR_NONE and for
// VFS_ERR_IO, which names no cause.
std::uint32_t SystemErrorOf(VfsErr err);

// The folder a volume stands for: <prefix>/handheld/<user>/card.
std::string CardFolder(const std::string& user);

// Inserts `user`'s card (its folder is made when missing) and returns its volume reference
// (non-zero; the same one while it stays mounted), or 0 for a user name that is empty, "." or
// "..", or holds '/' or '\', or when the folder cannot be made.
std::uint16_t MountCard(const std::string& user);

// Removes every card, closing the file references still open; volume numbers start again at 1.
void UnmountAll();

}  // namespace palm::vfs
