#include "desktop/data/SyncRunLock.h"

#include "platform/win/WinFile.h"

SyncRunLock::SyncRunLock(const std::string& folder) : path_(folder + "\\Sync.lck") {
  HANDLE file = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  held_ = file != INVALID_HANDLE_VALUE;
  file_ = held_ ? file : nullptr;
}

SyncRunLock::~SyncRunLock() {
  if (!held_) return;
  CloseHandle(static_cast<HANDLE>(file_));
  // A run that took it meanwhile keeps it: a held file is not deleted.
  DeleteFileA(path_.c_str());
}
