#include "installer/ConduitInstall.h"

#include <memory>
#include <optional>

#include "installer/ConduitRegistration.h"
#include "installer/InstallLog.h"
#include "installer/LanguageLibrary.h"
#include "installer/PalmDesktop.h"
#include "installer/RegistryText.h"
#include "installer/Text.h"
#include "platform/palm/HotSyncWindows.h"
#include "platform/win/ProcessWindow.h"
#include "platform/win/Registry.h"
#include "platform/win/WinMessageBox.h"
#include "platform/win/WinProcess.h"

namespace {

constexpr char kComBridge[] = "COMConduit.dll";
constexpr DWORD kQuitWaitStep = 2000;

constexpr unsigned kTextHotSyncUnreachable = 35;
constexpr unsigned kTextHotSyncRefusesQuit = 36;
constexpr unsigned kTextHotSyncNotEnded = 37;

bool Ask(unsigned id, UINT icon) { return MessageById(id, MB_YESNO | icon) == IDYES; }

bool WriteValues(HKEY key, const ConduitEntry& entry) {
  const bool written =
      WriteRegistryText(key, "Conduit", entry.conduitFile) && WriteRegistryDword(key, "Creator", entry.creator) &&
      WriteRegistryText(key, "Arguments", entry.arguments) && WriteRegistryText(key, "Directory", entry.directory) &&
      WriteRegistryText(key, "File0", entry.file0) && WriteRegistryText(key, "Information", entry.information) &&
      WriteRegistryDword(key, "Integrate", entry.integrate) && WriteRegistryText(key, "Module", entry.module) &&
      WriteRegistryText(key, "Name", entry.name) && WriteRegistryDword(key, "Priority", entry.priority) &&
      WriteRegistryText(key, "Remote0", entry.remote0);
  if (!written) return false;
  if (entry.comType != 1 && entry.comType != 3) {
    // What an earlier registration of a COM conduit left in the key would make this one a bridge's.
    const LONG deleted = RegDeleteValueA(key, "COMClient");
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
  }
  return WriteRegistryText(key, "COMClient", entry.comClient) && WriteRegistryText(key, "Conduit", kComBridge);
}

}  // namespace

// The HotSync Manager's windows as another process serves them. The process opened for waiting
// is kept from openProcess to the end of the wait, and closed when it ended or when it is opened
// again.
HotSyncManager RunningHotSyncManager() {
  struct Found {
    HWND window = nullptr;
    HANDLE process = nullptr;
    void Close() {
      if (process) CloseHandle(process);
      process = nullptr;
    }
  };
  auto found = std::make_shared<Found>();
  return {
      [] { return win::FindWindowA(palm::kHotSyncManagerClass, nullptr) != nullptr; },
      [found] {
        found->Close();
        found->window = win::FindWindowA(palm::kHotSyncManagerClass, nullptr);
        DWORD processId = 0;
        if (!found->window || win::GetWindowThreadProcessId(found->window, &processId) == 0) return false;
        found->process = OpenProcess(SYNCHRONIZE, FALSE, processId);
        return found->process != nullptr;
      },
      [found] {
        if (win::SendMessageA(found->window, palm::kQuitRequest, palm::kQuitRequestParam, 0) == palm::kQuitRequest)
          return true;
        // A window gone meanwhile has nobody left to agree; the wait for its process tells the rest.
        return win::GetWindowThreadProcessId(found->window, nullptr) == 0;
      },
      [found](DWORD milliseconds) {
        if (!found->process || WaitForSingleObject(found->process, milliseconds) != WAIT_OBJECT_0) return false;
        found->Close();
        return true;
      },
      [](const std::string& program) { return win::StartProgram(program, {}); },
      palm::HotSyncRunning,
  };
}

bool RegisterConduit(const std::string& keyName, const ConduitEntry& entry) {
  if (entry.creator == 0) return true;
  // A registration of this creator under this very name is written over where it stands: removed
  // and made again, it would be a key without its creator, which no later run finds, for as long
  // as a run ended between the two left it. One under another name goes first.
  for (std::optional<std::string> found = FindConduitKey(entry.creator); found && !EqualNoCase(*found, keyName);
       found = FindConduitKey(entry.creator)) {
    if (!RemoveConduit(entry.creator)) return false;
  }
  HKEY palm = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPalmDesktopKey, 0, KEY_ALL_ACCESS, &palm) != ERROR_SUCCESS) return true;
  HKEY key = nullptr;
  const LONG created = RegCreateKeyExA(palm, keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegCloseKey(palm);
  if (created != ERROR_SUCCESS) return false;
  const bool written = WriteValues(key, entry);
  RegCloseKey(key);
  if (written) LogLine(kLogInstallConduit, std::to_string(static_cast<std::int32_t>(entry.creator)));
  return written;
}

std::string FirstFreeConduitKey() {
  for (unsigned number = 0;; ++number) {
    const std::string name = "Application" + std::to_string(number);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kPalmDesktopKey) + "\\" + name).c_str(), 0, KEY_ALL_ACCESS,
                      &key) != ERROR_SUCCESS) {
      return name;
    }
    RegCloseKey(key);
  }
}

bool HotSyncWindowPresent(const HotSyncManager& hotSync) { return hotSync.present && hotSync.present(); }

bool HotSyncBusy(const HotSyncManager& hotSync) { return hotSync.busy && hotSync.busy(); }

int StopStartHotSync(const HotSyncManager& window, bool stop, bool start) {
  bool present = HotSyncWindowPresent(window);
  const std::optional<std::string> program = ReadHotSyncPath();
  if (stop && present) {
    if (!window.openProcess || !window.openProcess()) {
      MessageById(kTextHotSyncUnreachable, MB_OK | MB_ICONWARNING);
      return kHotSyncGaveUp;
    }
    while (!window.requestQuit || !window.requestQuit()) {
      if (!Ask(kTextHotSyncRefusesQuit, MB_ICONQUESTION)) return kHotSyncGaveUp;
    }
    while (!window.waitForEnd || !window.waitForEnd(kQuitWaitStep)) {
      if (!Ask(kTextHotSyncNotEnded, MB_ICONQUESTION)) return kHotSyncGaveUp;
    }
    present = false;
  }
  if (start && !present) {
    while (!program || !window.start || !window.start(*program)) {
      if (!Ask(kTextHotSyncNotEnded, MB_ICONQUESTION)) return kHotSyncGaveUp;
    }
  }
  return kHotSyncStopStartOk;
}
