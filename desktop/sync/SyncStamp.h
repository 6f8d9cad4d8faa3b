// The sync stamp both sync programs write into the header of every file a sync leaves: seconds
// since 1970-01-01 00:00 UTC as 32 bits, 0 for a file no sync has stamped. Equal stamps say that
// two files left one sync together; a later stamp says a later sync.
//
// "Later" is told as for serial numbers: a stamp is later than another when it is ahead of it by
// less than half the range, counting on past the top. A sync's stamp is later than every stamp it
// replaces, so a stamp at the top of the range (2106-02-07 06:28:15, or what a clock set before
// 1970 once gave) is followed by 1, 2, ... and then by the clock's stamps again: stamps never stop
// moving on, and the stored form stays 32 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Whether stamp `a` is later than stamp `b`; 0 is earlier than every other stamp.
[[nodiscard]] bool SyncStampLater(std::uint32_t a, std::uint32_t b);

// The stamp a sync writes into files that carried `a` and `b` (a pair's two files, or a file and
// the one it is written to meet): the clock's when that is later than both, else one past the
// later of them; never 0. A clock outside the stamps' range is passed over.
[[nodiscard]] std::uint32_t NextSyncStamp(std::uint32_t a, std::uint32_t b);

// The stamp `stamp` when it is later than `earlier`, else one past `earlier`; never 0. A writer
// that replaces a file whole gives it a stamp past the one it replaces, which every peer's stamp
// is at most, so that no peer takes the new file for one it left a sync with.
[[nodiscard]] std::uint32_t StampPast(std::uint32_t stamp, std::uint32_t earlier);

// The sentence that refuses a sync before it writes anything, when the clock is outside the
// times a stamp can hold; none when it can give stamps.
[[nodiscard]] std::optional<std::string> SyncClockRefusal();
