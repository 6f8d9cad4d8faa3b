// activesync-host: the device sync host of the simulated machine, over the prefix's registry.
//
//   activesync-host --install-activesync   creates the Synchronization\Objects key that providers
//                                          register their object type under
//   activesync-host --register LIBRARY     loads LIBRARY and calls its DllRegisterServer
//   activesync-host --unregister LIBRARY   ... its DllUnregisterServer
//   activesync-host --sync                 one device sync of every registered object type
//
// --register and --unregister print the export's HRESULT and exit 0 on S_OK, 1 otherwise. --sync
// prints the status texts the store sends and exits 0 when every call of every object type
// succeeded, 1 otherwise; a failure is printed on standard error with the call and its HRESULT,
// but for E_FAIL from RSC_BEGIN_CHECK: a store that refused the run or met failures in it answers
// that after its own message box has said what happened.
//
// Only --sync shows windows (a provider's message boxes and dialogs): it makes the QApplication
// before any library is loaded, and without a display it says why and exits 1. The other commands
// need no display. Under QT_QPA_PLATFORM=offscreen nobody could answer a box: a provider's box is
// written to standard error and takes its default answer. Providers bind their platform calls to
// this program's copies (it exports them), so they see the same prefix, registry handles and
// windows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/ce/Rapi.h"
#include "platform/ce/Repl.h"
#include "platform/com/Com.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WindowProc.h"
#include "platform/win/Registry.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinMessageBox.h"
#include "platform/win/WinProcess.h"

// A provider library carries its own copy of the platform layer, which this program's exported
// copy replaces when the library is loaded, so that both work on one registry, one device and one
// window layer. The address checker of a sanitizer build takes a global registered by both copies
// for two definitions; that one check is off for this program (other builds ignore the function).
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }
// Memory the system's display libraries keep until the process ends is not this program's to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace {

constexpr char kUsage[] =
    "usage: activesync-host --install-activesync\n"
    "       activesync-host --register LIBRARY | --unregister LIBRARY\n"
    "       activesync-host --sync\n";

void PrintFailure(const char* what, HRESULT result) {
  std::fprintf(stderr, "activesync-host: %s failed: 0x%08X\n", what, static_cast<unsigned>(result));
}

// The host's notify object. It lives as long as the process, so a store that keeps it too long
// still points at something alive; its count is only for show.
class HostNotify final : public IReplNotify {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (!IsEqualIID(iid, IID_IUnknown)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override { return references_ > 0 ? --references_ : 0; }

  HRESULT SetStatusText(const char* text) override {
    std::printf("Status: %s\n", text ? text : "");
    std::fflush(stdout);
    return S_OK;
  }
  // The host shows no window of its own: the store's boxes have no owner.
  HRESULT GetWindow(UINT, HWND* window) override {
    if (!window) return E_POINTER;
    *window = nullptr;
    return S_OK;
  }

 private:
  ULONG references_ = 0;
};

HostNotify& TheNotify() {
  static HostNotify notify;
  return notify;
}

int InstallActiveSync() {
  HKEY key = nullptr;
  const LONG error = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSyncObjectsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (error != ERROR_SUCCESS) {
    std::fprintf(stderr, "activesync-host: cannot create HKEY_LOCAL_MACHINE\\%s (error %ld)\n",
                 kSyncObjectsKey, static_cast<long>(error));
    return 1;
  }
  RegCloseKey(key);
  std::printf("ActiveSync installed: HKEY_LOCAL_MACHINE\\%s\n", kSyncObjectsKey);
  return 0;
}

// Loads the library, calls one of its registration exports and unloads it again.
int CallRegistrationExport(const char* library, const char* exportName) {
  SetLastError(ERROR_SUCCESS);
  HMODULE module = LoadLibraryA(library);
  if (!module) {
    std::fprintf(stderr, "activesync-host: cannot load %s (error %lu)\n", library,
                 static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  auto entry = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(module, exportName));
  if (!entry) {
    std::fprintf(stderr, "activesync-host: %s exports no %s\n", library, exportName);
    FreeLibrary(module);
    return 1;
  }
  const HRESULT result = entry();
  std::printf("%s: 0x%08X\n", exportName, static_cast<unsigned>(result));
  FreeLibrary(module);
  return result == S_OK ? 0 : 1;
}

// The store ProgID of one object type key; empty when the value is missing or no text.
std::string StoreProgId(HKEY objects, const std::string& objectType) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(objects, objectType.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char text[256] = {};
  DWORD type = 0;
  DWORD size = sizeof text - 1;
  const LONG error = RegQueryValueExA(key, "Store", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (error != ERROR_SUCCESS || type != REG_SZ) return {};
  return std::string(text, strnlen(text, size));
}

// One device sync of one object type, from creating its store to releasing it. True when every
// call succeeded.
bool SyncObjectType(const std::string& objectType, const std::string& progId) {
  std::printf("Object type \"%s\": store %s\n", objectType.c_str(), progId.c_str());
  CLSID clsid{};
  if (HRESULT result = CLSIDFromProgID(progId.c_str(), &clsid); FAILED(result)) {
    PrintFailure("CLSIDFromProgID", result);
    return false;
  }
  IReplStore* store = nullptr;
  if (HRESULT result = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IReplStore,
                                        reinterpret_cast<void**>(&store));
      FAILED(result)) {
    PrintFailure("CoCreateInstance", result);
    return false;
  }
  if (HRESULT result = store->Initialize(&TheNotify(), 0); FAILED(result)) {
    PrintFailure("Initialize", result);
    store->Release();
    return false;
  }

  bool ok = true;
  auto check = [&ok](const char* what, HRESULT result) {
    if (FAILED(result)) {
      PrintFailure(what, result);
      ok = false;
    }
    return SUCCEEDED(result);
  };

  BYTE storeId[256];
  STOREINFO info;
  info.storeIdBufferSize = sizeof storeId;
  info.storeId = storeId;
  if (check("GetStoreInfo", store->GetStoreInfo(&info))) {
    info.progId[sizeof info.progId - 1] = '\0';
    info.description[sizeof info.description - 1] = '\0';
    std::printf("Store: %s (%s), id of %u bytes\n", info.progId, info.description, info.storeIdSize);
  }

  HREPLFLD folder = nullptr;
  IUnknown* handler = nullptr;
  if (ok && check("GetFolderInfo", store->GetFolderInfo(objectType.c_str(), &folder, &handler))) {
    // The store does a device sync's work when the check begins; the codes around it frame it.
    static constexpr struct {
      UINT status;
      const char* name;
    } kSyncStatuses[] = {{RSC_BEGIN_SYNC, "ReportStatus(RSC_BEGIN_SYNC)"},
                         {RSC_BEGIN_CHECK, "ReportStatus(RSC_BEGIN_CHECK)"},
                         {RSC_END_CHECK, "ReportStatus(RSC_END_CHECK)"},
                         {RSC_END_SYNC, "ReportStatus(RSC_END_SYNC)"}};
    for (const auto& step : kSyncStatuses) {
      const HRESULT result = store->ReportStatus(nullptr, nullptr, step.status, 0);
      // A check the store refused, or met failures in, its own box has said: a line with the bare
      // code would only send the reader the wrong way.
      if (step.status == RSC_BEGIN_CHECK && result == E_FAIL) {
        ok = false;
        break;
      }
      if (!check(step.name, result)) break;
    }
  }
  if (folder) store->FreeObject(folder);
  if (handler) handler->Release();
  // The store lets go of the notify object here, whatever happened before.
  check("ReportStatus(RSC_RELEASE)", store->ReportStatus(nullptr, nullptr, RSC_RELEASE, 0));
  store->Release();
  return ok;
}

// Test switch: TRIMVANTAGE_END_AT="WriteFile N" ends the host at its Nth write to a file of the
// desktop, "CeWriteFile N" at its Nth write to the device, as a host killed there, so that a test
// can cut a device sync in the middle of what it writes.
void ArmProcessEndFromEnvironment() {
  std::string call;
  unsigned nth = 0;
  if (!win::EndAtFromEnvironment({"WriteFile", "CeWriteFile"}, &call, &nth)) return;
  if (call == "WriteFile") {
    win::ArmFileFault(true, nth, win::FileFault::kEnd);
  } else {
    ce::TransferFaults().Arm(true, nth, win::FileFault::kEnd);
  }
}

int Sync() {
  ArmProcessEndFromEnvironment();
  HKEY objects = nullptr;
  const LONG error = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSyncObjectsKey, 0, KEY_READ, &objects);
  if (error != ERROR_SUCCESS) {
    std::fprintf(stderr, "activesync-host: no HKEY_LOCAL_MACHINE\\%s (error %ld); run --install-activesync\n",
                 kSyncObjectsKey, static_cast<long>(error));
    return 1;
  }
  std::vector<std::string> objectTypes;
  char name[256];
  DWORD size = sizeof name;
  LONG enumError = ERROR_SUCCESS;
  for (DWORD index = 0; (enumError = RegEnumKeyExA(objects, index, name, &size, nullptr, nullptr, nullptr,
                                                   nullptr)) == ERROR_SUCCESS;
       ++index, size = sizeof name)
    objectTypes.emplace_back(name, size);
  std::vector<std::string> progIds;
  for (const std::string& objectType : objectTypes) progIds.push_back(StoreProgId(objects, objectType));
  RegCloseKey(objects);
  if (enumError != static_cast<LONG>(ERROR_NO_MORE_ITEMS)) {
    std::fprintf(stderr, "activesync-host: cannot list the object types (error %ld)\n",
                 static_cast<long>(enumError));
    return 1;
  }
  if (objectTypes.empty()) {
    std::fprintf(stderr, "activesync-host: no object type is registered under HKEY_LOCAL_MACHINE\\%s\n",
                 kSyncObjectsKey);
    return 1;
  }

  CoInitialize(nullptr);
  bool ok = true;
  for (size_t i = 0; i < objectTypes.size(); ++i) {
    if (progIds[i].empty()) {
      std::fprintf(stderr, "activesync-host: object type \"%s\" has no Store value\n",
                   objectTypes[i].c_str());
      ok = false;
      continue;
    }
    ok = SyncObjectType(objectTypes[i], progIds[i]) && ok;
  }
  CoFreeUnusedLibraries();
  CoUninitialize();
  std::printf("Sync %s.\n", ok ? "done" : "failed");
  return ok ? 0 : 1;
}

// The commands that show no window, run without the QApplication; none for --sync and for a
// command line that is not understood.
std::optional<int> RunWithoutWindows(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "--install-activesync") return InstallActiveSync();
  if (args.size() == 2 && args[0] == "--register")
    return CallRegistrationExport(args[1].c_str(), "DllRegisterServer");
  if (args.size() == 2 && args[0] == "--unregister")
    return CallRegistrationExport(args[1].c_str(), "DllUnregisterServer");
  return std::nullopt;
}

class CActiveSyncHostApp : public CWinApp {
 public:
  // The whole run happens here, inside the QApplication; no message loop follows.
  BOOL InitInstance() override {
    if (mfc::DrawsForNobody()) win::SetMessageBoxHook(nullptr);
    exitCode_ = Sync();
    return FALSE;
  }
  int ExitInstance() override { return exitCode_; }

 private:
  int exitCode_ = 1;
};

CActiveSyncHostApp theApp;

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const std::optional<int> code = RunWithoutWindows(args)) return *code;
  if (!(args.size() == 1 && args[0] == "--sync")) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string why;
  if (!mfc::CanMakeWindows(&why)) {
    std::fprintf(stderr, "activesync-host: %s A device sync shows the provider's messages on a display.\n",
                 why.c_str());
    return 1;
  }
  // Qt reads the program name only; the command line is taken.
  int qtArgc = 1;
  return RunWinApp(qtArgc, argv);
}
