// The merge of one product database pair of a device sync: the desktop's database and its device
// copy (the device file's bytes, kept in the desktop folder), both engine files in desktop byte
// order. Afterwards both hold the same rows, and the device copy goes back to the device when it
// is marked changed.
//
// Files whose sync stamps differ are not walked: the one with the higher stamp replaces the
// other whole (a missing file is the lower one). Files with equal stamps are merged table by
// table (desktop/data/TableMerge.h, with a device copy as the peer: no cascades, bulk copies, the
// conflict rule for every row changed on both sides). Whenever either file changed, both get a
// new stamp and their change flags cleared, so that the next run finds them equal.
//
// A file that is there but cannot be read is a failure, never an empty side: the pair is then
// left as far as it got, without new stamps and with its change flags, and the next run merges
// it again. A whole copy is made beside the file it replaces and renamed over it only when
// complete, so a failure never costs the older file.
#pragma once

#include <span>
#include <string>

class CNoxEnvironment;

struct PairFile {
  std::string path;  // the engine file, as a Windows path
  bool changed = false;
};

enum class PairMergeResult {
  kMerged,   // both files hold the same rows (nothing may have changed)
  kNoFiles,  // neither file is there: nothing was made
  kFailed,   // see *error
};

// `conflictRule`: 0 neither row, 10 the device copy's, 20 the desktop's (desktop/data/TableMerge.h);
// `tables` in the order parents first.
[[nodiscard]] PairMergeResult MergeDatabasePair(PairFile& desktop, PairFile& copy, CNoxEnvironment* environment,
                                                int conflictRule, std::span<const char* const> tables,
                                                std::string* error);
