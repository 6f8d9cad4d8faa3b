/*
 * Builds the sentences for a failed sync step from the error codes the step left behind.
 * PairFailureWords picks the file and the side to name, and SystemFailureWords writes the text and
 * the advice. ReadFailureWords goes the same way, but falls back on the engine's number when the
 * system named no code.
 */
#include "desktop/sync/SyncFailure.h"

#include "desktop/sync/DatabasePair.h"
#include "platform/win/WinFile.h"

namespace {

const char* SideName(SyncSide side) {
  switch (side) {
    case SyncSide::kDesktop: return "desktop";
    case SyncSide::kDevice: return "device";
    case SyncSide::kHandheld: return "handheld";
  }
  return "";
}

}  // namespace

SyncSide PeerSide(MergePeer peer) { return peer == MergePeer::kHandheld ? SyncSide::kHandheld : SyncSide::kDevice; }

std::string SystemFailureWords(const std::string& file, SyncSide side, SyncSide other, std::uint32_t code) {
  if (code == 0) return {};
  const std::string here = SideName(side);
  std::string text = file + " on the " + here + ": " + win::ErrorSentence(code);
  switch (code) {
    case ERROR_DISK_FULL:
      text += side == SyncSide::kDesktop ? " Make room on the desktop's disk" : " Make room on the " + here;
      text += " and synchronize again.";
      break;
    case ERROR_FILE_CORRUPT:
      // `other` must differ from `side`: the advice to delete the file holds only because the pair
      // step makes a missing side from the other one.
      text += " Put back a copy of it from a backup, or delete it on the " + here +
              ": the next synchronization then makes it again from the " + SideName(other) + "'s.";
      break;
    default: break;  // what to do then is the box's: the next synchronization tries again
  }
  return text;
}

std::string ReadFailureWords(const std::string& file, SyncSide side, SyncSide other, int err, std::uint32_t code) {
  if (code != 0) return SystemFailureWords(file, side, other, code);
  return file + " on the " + SideName(side) + ": the database engine failed (" + std::to_string(err) + ").";
}

std::string PairFailureWords(const PairFile& desktop, const PairFile& peer, MergePeer peerKind,
                             const std::string& peerName, bool peerFromItsSide) {
  const SyncSide peerSide = PeerSide(peerKind);
  // The desktop's code comes first; when both files hold one, the peer's is not told.
  if (desktop.systemError != 0) {
    return SystemFailureWords(desktop.path, SyncSide::kDesktop, peerSide, desktop.systemError);
  }
  if (peer.systemError == 0) return {};
  // A full disk under the peer's copy is the desktop's: the copy is a desktop file.
  if (peerFromItsSide && peer.systemError != ERROR_DISK_FULL) {
    return SystemFailureWords(peerName, peerSide, SyncSide::kDesktop, peer.systemError);
  }
  // The peer's copy is named by its desktop path here, so a damaged one is to be deleted on the
  // desktop and made again from the peer's side.
  return SystemFailureWords(peer.path, SyncSide::kDesktop, peerSide, peer.systemError);
}
