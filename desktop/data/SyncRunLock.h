#pragma once

#include <string>

// Taken by a sync program for its whole run over the desktop folder `folder`: the HotSync and the
// device sync never run at once on one installation, so that neither merges a pair the other is
// writing. The file it holds ("Sync.lck") goes again when the run ends.
class SyncRunLock {
 public:
  explicit SyncRunLock(const std::string& folder);
  ~SyncRunLock();
  SyncRunLock(const SyncRunLock&) = delete;
  SyncRunLock& operator=(const SyncRunLock&) = delete;

  // False while another run holds the folder (or the file cannot be made).
  [[nodiscard]] bool Held() const { return held_; }

 private:
  std::string path_;
  void* file_ = nullptr;
  bool held_ = false;
};
