// A conduit library for the host's tests only. It writes what the host handed it, and what the
// host's Sync Manager answered it, to fake-conduit.txt in the user's desktop folder; its answer to
// OpenConduit is $FAKE_CONDUIT_RESULT (0 when unset); with $FAKE_CONDUIT_BOX set it shows a
// message box first; with $FAKE_CONDUIT_HOLD set it answers only once that file exists (or the
// tests' patience has run out), standing for a long HotSync. Built a second time without CfgConduit
// (FAKE_CONDUIT_WITHOUT_CFG) to stand for a library that lacks an entry point. The Sync Manager
// calls are left unresolved here: only the host's copies can answer them.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/palm/ConduitApi.h"
#include "platform/palm/SyncMgr.h"
#include "platform/win/WinMessageBox.h"
#include "tests/support/Eventually.h"

namespace {

std::string g_record;  // the file written, remembered for the unload

void Note(const std::string& line) {
  if (!g_record.empty()) std::ofstream(g_record, std::ios::app) << line << "\n";
}

// Notes that the library was unloaded; the host must still be there to see it.
struct Unload {
  ~Unload() { Note("unloaded"); }
} g_unload;

}  // namespace

extern "C" {

long OpenConduit(ProgressFn progress, CSyncProperties* properties) {
  g_record = std::string(properties->localDirectory) + "/fake-conduit.txt";
  Note("syncType " + std::to_string(properties->syncType));
  Note("creator " + std::to_string(properties->creator));
  Note("dbType " + std::to_string(properties->dbType));
  Note("userName " + std::string(properties->userName));
  Note("localDirectory " + std::string(properties->localDirectory));
  progress("Fake conduit at work");
  // These calls succeed only inside the session the host opened.
  CONDHANDLE handle = 0;
  Note("SyncRegisterConduit " + std::to_string(SyncRegisterConduit(&handle)));
  SyncCreateDbRecord db;
  db.creator = properties->creator;
  db.type = properties->dbType;
  std::strcpy(db.name, "FakeDB");
  Note("SyncCreateDB " + std::to_string(SyncCreateDB(&db)));
  Note("SyncCloseDB " + std::to_string(SyncCloseDB(db.fileHandle)));
  Note("SyncUnRegisterConduit " + std::to_string(SyncUnRegisterConduit(handle)));
  if (std::getenv("FAKE_CONDUIT_BOX"))
    Note("box " + std::to_string(MessageBoxA(nullptr, "Files Lock Error!", "Errors", MB_OKCANCEL | MB_DEFBUTTON2)));
  if (const char* hold = std::getenv("FAKE_CONDUIT_HOLD")) {
    (void)tv::test::Eventually([hold] { return std::ifstream(hold).good(); });
  }
  const char* result = std::getenv("FAKE_CONDUIT_RESULT");
  return result ? std::atol(result) : 0;
}

long GetConduitName(char* buffer, WORD size) {
  std::strncpy(buffer, "Fake Conduit", size);
  return 0;
}

DWORD GetConduitVersion() { return 0x0102; }

long GetConduitInfo(int, void*, void*, DWORD*) { return 0; }

#ifndef FAKE_CONDUIT_WITHOUT_CFG
long CfgConduit(int configType, void* record, DWORD* size) {
  auto* info = static_cast<CfgConduitInfo*>(record);
  g_record = std::string(info->path) + "/fake-conduit.txt";
  Note("configType " + std::to_string(configType) + " size " + std::to_string(*size));
  Note("userName " + std::string(info->userName));
  Note("creator " + std::to_string(info->creator));
  Note("permanent " + std::to_string(info->permanentSyncType) + " temporary " +
       std::to_string(info->temporarySyncType));
  info->newSyncType = kSyncDesktopToHandheld;
  info->preference = 2;
  return 0;
}
#endif

long ConfigureConduit(void*) { return 0; }

}  // extern "C"
