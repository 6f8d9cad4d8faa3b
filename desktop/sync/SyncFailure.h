// What a person reads when a sync met a failure the system named (a full disk, a damaged file):
// the file, the side it is on, what happened in the system's words, and what to do. Both sync
// programs say it through here, so that a full disk or a damaged file reads alike in each.
#pragma once

#include <cstdint>
#include <string>

#include "desktop/sync/TableMerge.h"

struct PairFile;

enum class SyncSide { kDesktop, kDevice, kHandheld };

// The side a pair's peer stands for.
[[nodiscard]] SyncSide PeerSide(MergePeer peer);

// "<file> on the <side>: <the system's sentence for code>", and what to do for a full disk or a
// damaged file; "" for code 0. `other` is the side that holds the file's data too, from which a
// deleted damaged file is made again.
[[nodiscard]] std::string SystemFailureWords(const std::string& file, SyncSide side, SyncSide other,
                                             std::uint32_t code);

// The same for a failed read of `file` by the engine, whose code is `err`: "<file> on the <side>:
// the database engine failed (<err>)." when the system named no code.
[[nodiscard]] std::string ReadFailureWords(const std::string& file, SyncSide side, SyncSide other, int err,
                                           std::uint32_t code);

// The same for a failed pair step over `desktop` and `peer`, named `name` on the desktop: the
// first of the two files that holds the system's error code. A peer whose damage is its side's
// (`peerFromItsSide`: the copy was just taken from there) is named on that side by `peerName`,
// else as the desktop file it is. "" when neither holds one.
[[nodiscard]] std::string PairFailureWords(const PairFile& desktop, const PairFile& peer, MergePeer peerKind,
                                           const std::string& peerName, bool peerFromItsSide);
