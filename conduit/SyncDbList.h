// The two lists of product databases a HotSync run keeps, one for the desktop's files and one for
// the handheld's databases, slot for slot: 0 the food catalogue, 1 the exercise catalogue, 2 the
// user database, 3 to 31 one daily database per plan, in ascending plan order once sorted.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/NoxTypes.h"

inline constexpr int kSyncDbSlots = 32;
inline constexpr int kSyncFoodSlot = 0;
inline constexpr int kSyncExerciseSlot = 1;
inline constexpr int kSyncUserSlot = 2;
inline constexpr int kSyncFirstDailySlot = 3;
inline constexpr std::size_t kSyncDbNameMax = 47;  // characters of a name, without the NUL

struct SyncDbEntry {
  NOX_KIND kind = 0;     // NOX_KIND_DESKTOP, NOX_KIND_HANDHELD, NOX_KIND_CARD; 0 when free
  bool changed = false;  // this side's copy changed in the run and must be written
  std::string name;      // empty when the entry is free
  // The merge of this pair stopped part way (set on both lists' entries): the change logs of both
  // files must keep their flags, so that the next run pairs the same rows again; the run clears
  // no change flag of either file. Last, so that {kind, changed, name} still makes an entry.
  bool mergeFailed = false;
  // Handheld entries: the download kept the mirror that the last run to end left with its record
  // map. Only then do a mirror and a desktop database of equal stamps pair their rows by place; a
  // mirror downloaded whole, or one whose handheld database is gone, goes by key.
  bool mirrorKept = false;

  bool Used() const { return !name.empty(); }
};

struct SyncDbList {
  std::array<SyncDbEntry, kSyncDbSlots> entries;
  int count = 0;  // the next free entry after the last one used
};
