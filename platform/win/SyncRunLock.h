#pragma once

#include <string>

// Taken by a sync program for its whole run over the desktop folder `folder`: the HotSync and the
// device sync never run at once on one installation, so that neither merges a pair the other is
// writing. The file it holds ("Sync.lck", open unshared) goes again when the run ends. The
// installer, which shares no code of the programs, asks the same file through SyncRunLockHeld.
class SyncRunLock {
 public:
  explicit SyncRunLock(const std::string& folder);
  ~SyncRunLock();
  SyncRunLock(const SyncRunLock&) = delete;
  SyncRunLock& operator=(const SyncRunLock&) = delete;

  // False while another run holds the folder (or the file cannot be made).
  [[nodiscard]] bool Held() const { return held_; }
  // Not taken because another run holds the folder (not for a folder that is not there).
  [[nodiscard]] bool HeldElsewhere() const { return heldElsewhere_; }

 private:
  std::string path_;
  void* file_ = nullptr;
  bool held_ = false;
  bool heldElsewhere_ = false;
};

// Whether a run holds the lock of `folder` now. Asking makes no file.
[[nodiscard]] bool SyncRunLockHeld(const std::string& folder);
