/*
 * The open handle is the lock, not the file's presence, so a file left behind by a killed run is
 * simply opened and taken again.
 */
#include "platform/win/SyncRunLock.h"

#include "platform/win/WinFile.h"

namespace {

std::string LockPath(const std::string& folder) { return folder + "\\Sync.lck"; }

}  // namespace

SyncRunLock::SyncRunLock(const std::string& folder) : path_(LockPath(folder)) {
  HANDLE file = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  held_ = file != INVALID_HANDLE_VALUE;
  // A missing folder fails with ERROR_PATH_NOT_FOUND instead, leaving both flags false.
  heldElsewhere_ = !held_ && GetLastError() == ERROR_SHARING_VIOLATION;
  file_ = held_ ? file : nullptr;
}

SyncRunLock::~SyncRunLock() {
  if (!held_) return;
  // Closed first, since DeleteFileA takes an exclusive lock of its own and would be refused while
  // this handle is open.
  CloseHandle(static_cast<HANDLE>(file_));
  // A run that took it meanwhile keeps it: a held file is not deleted.
  DeleteFileA(path_.c_str());
}

bool SyncRunLockHeld(const std::string& folder) { return win::HeldUnshared(LockPath(folder).c_str()); }
