// A fake sync provider for the device sync host's tests: an in-process server whose store writes
// one line per call it receives to the file named by TV_FAKE_STORE_LOG, and answers E_FAIL to the
// one call named by TV_FAKE_STORE_FAIL. Its registration writes the class, the ProgID and the
// object type key the way a provider does. Its platform calls bind to the host's copies.
#include "tests/platform/com/fake/FakeReplProvider.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ce/Repl.h"
#include "platform/win/Registry.h"
#include "tests/platform/com/fake/FakeParts.h"

// Serves a COM class whose Store object records the calls made on it as lines of text and fails
// one on request. DllGetClassObject hands out a Factory, whose CreateInstance makes the Store; the
// Store's GetFolderInfo in turn makes a Handler and a REPLOBJECT folder, which lives until
// FreeObject. Initialize has to succeed before ReportStatus can call back, since it stores the
// notify object that RSC_RELEASE later gives up. Stores and handlers share one live count, which
// DllCanUnloadNow turns into its answer.
struct REPLOBJECT {
  std::string name;
};

namespace {

using namespace tv::test;

// Counts live stores and handlers. The factory passes null instead of this counter, and folders
// are plain structs, so neither keeps DllCanUnloadNow at S_FALSE.
int g_objects = 0;

// Opens, appends and closes for each line, so a line is in the file before the logged call goes on
// and the order of lines is the order of calls. Without the variable, or when the file cannot be
// opened, the line is dropped and the call behaves the same.
void Log(const std::string& line) {
  const char* path = std::getenv(kFakeStoreLogVariable);
  if (!path) return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

// The call's answer: E_FAIL when the test named it, else S_OK.
HRESULT Answer(const char* call) {
  // The whole name must match: "ReportStatus 3" fails that one status and leaves "ReportStatus 1"
  // alone.
  const char* failing = std::getenv(kFakeStoreFailVariable);
  return failing && std::strcmp(failing, call) == 0 ? E_FAIL : S_OK;
}

class Handler final : public ComObject<IReplObjHandler> {
 public:
  // With IID_IUnknown as its own interface, QueryInterface refuses every other id,
  // IReplObjHandler's included; GetFolderInfo hands the pointer out directly.
  Handler() : ComObject(IID_IUnknown, &g_objects) {}
  ~Handler() override { Log("Handler destroyed"); }
  HRESULT Setup(REPLSETUP*) override { return E_NOTIMPL; }
  HRESULT Reset(REPLSETUP*) override { return E_NOTIMPL; }
  HRESULT GetPacket(const BYTE**, DWORD*, DWORD) override { return E_NOTIMPL; }
  HRESULT SetPacket(const BYTE*, DWORD) override { return E_NOTIMPL; }
  HRESULT DeleteObj(REPLSETUP*) override { return E_NOTIMPL; }
};

class Store final : public ComObject<IReplStore> {
 public:
  Store() : ComObject(IID_IReplStore, &g_objects) {}
  ~Store() override {
    // The wording tells whether RSC_RELEASE arrived: a notify object still held here means it did
    // not. The line is written before the base destructor lowers g_objects.
    Log(notify_ ? "Store destroyed holding the notify object" : "Store destroyed");
    if (notify_) notify_->Release();
  }

  HRESULT Initialize(IReplNotify* notify, UINT flags) override {
    Log("Initialize " + std::to_string(flags));
    if (!notify) return E_INVALIDARG;
    // A forced failure returns before the notify object is kept, so the store then dies with the
    // plain "Store destroyed" line.
    const HRESULT result = Answer("Initialize");
    if (FAILED(result)) return result;
    notify_ = notify;
    notify_->AddRef();
    return S_OK;
  }
  HRESULT GetStoreInfo(STOREINFO* info) override {
    Log("GetStoreInfo");
    if (!info) return E_INVALIDARG;
    std::snprintf(info->progId, sizeof info->progId, "%s", kFakeStoreProgId);
    std::snprintf(info->description, sizeof info->description, "Fake store");
    // The size is set before the buffer is checked, so a caller whose buffer is too small gets
    // E_OUTOFMEMORY together with the 4 bytes it needs.
    info->storeIdSize = 4;
    if (info->storeIdBufferSize < 4) return E_OUTOFMEMORY;
    if (!info->storeId) return E_POINTER;
    std::memcpy(info->storeId, "FAKE", 4);
    return Answer("GetStoreInfo");
  }
  HRESULT ReportStatus(HREPLFLD folder, HREPLITEM item, UINT status, UINT parameter) override {
    Log("ReportStatus " + std::to_string(status) + (folder || item || parameter ? " with arguments" : ""));
    if (status == RSC_BEGIN_CHECK && notify_) {
      notify_->SetStatusText(kFakeStatusText);
      // Starts as a non-null value so that "none" is logged only if GetWindow itself writes null;
      // a pointer left untouched logs "unexpected".
      HWND window = reinterpret_cast<HWND>(this);
      const HRESULT result = notify_->GetWindow(0, &window);
      Log(std::string("GetWindow ") + (SUCCEEDED(result) && !window ? "none" : "unexpected"));
    }
    // Gives back the reference from Initialize. Clearing the pointer keeps the destructor from
    // releasing it a second time.
    if (status == RSC_RELEASE && notify_) {
      notify_->Release();
      notify_ = nullptr;
    }
    // The answer comes after the callbacks, so a status made to fail still logs its GetWindow
    // line.
    return Answer(("ReportStatus " + std::to_string(status)).c_str());
  }
  HRESULT GetFolderInfo(const char* objectType, HREPLFLD* folder, IUnknown** handler) override {
    Log(std::string("GetFolderInfo ") + (objectType ? objectType : "(null)"));
    if (!objectType || !folder || !handler || std::strcmp(objectType, kFakeObjectType) != 0)
      return E_INVALIDARG;
    // Fails before anything is allocated, so the caller has no handler or folder to free. On
    // success the new handler's initial reference passes to the caller.
    if (HRESULT result = Answer("GetFolderInfo"); FAILED(result)) return result;
    *handler = static_cast<IReplObjHandler*>(new Handler);
    // A folder the caller already has is kept; a new one belongs to the caller until it calls
    // FreeObject.
    if (!*folder) *folder = new REPLOBJECT{objectType};
    return S_OK;
  }
  void FreeObject(HREPLOBJ object) override {
    Log("FreeObject " + (object ? object->name : std::string("(null)")));
    delete object;
  }

  // Not called by the host's sync.
  int CompareStoreIDs(const BYTE*, UINT, const BYTE*, UINT) override { return Unexpected("CompareStoreIDs"); }
  int CompareItem(HREPLITEM, HREPLITEM) override { return Unexpected("CompareItem"); }
  BOOL IsItemChanged(HREPLFLD, HREPLITEM, HREPLITEM) override { return Unexpected("IsItemChanged"); }
  BOOL IsItemReplicated(HREPLFLD, HREPLITEM) override { return Unexpected("IsItemReplicated"); }
  void UpdateItem(HREPLFLD, HREPLITEM, HREPLITEM) override { Unexpected("UpdateItem"); }
  HRESULT IsFolderChanged(HREPLFLD, BOOL*) override { return Unexpected("IsFolderChanged"); }
  HRESULT FindFirstItem(HREPLFLD, HREPLITEM*, BOOL*) override { return Unexpected("FindFirstItem"); }
  HRESULT FindNextItem(HREPLFLD, HREPLITEM*, BOOL*) override { return Unexpected("FindNextItem"); }
  HRESULT FindItemClose(HREPLFLD) override { return Unexpected("FindItemClose"); }
  UINT ObjectToBytes(HREPLOBJ, BYTE*) override { return static_cast<UINT>(Unexpected("ObjectToBytes")); }
  HREPLOBJ BytesToObject(const BYTE*, UINT) override {
    Unexpected("BytesToObject");
    return nullptr;
  }
  BOOL CopyObject(HREPLOBJ, HREPLOBJ) override { return Unexpected("CopyObject"); }
  HRESULT IsValidObject(HREPLFLD, HREPLITEM, UINT) override { return Unexpected("IsValidObject"); }
  HRESULT ActivateDialog(UINT, HWND, HREPLFLD, IUnknown*) override { return Unexpected("ActivateDialog"); }
  HRESULT GetObjTypeUIData(HREPLFLD, OBJUIDATA*) override { return Unexpected("GetObjTypeUIData"); }
  HRESULT GetConflictInfo(CONFINFO*) override { return Unexpected("GetConflictInfo"); }
  HRESULT RemoveDuplicates(const char*, UINT) override { return Unexpected("RemoveDuplicates"); }

 private:
  // The extra line breaks a test's exact comparison of the log. E_NOTIMPL is not zero, so the
  // methods returning BOOL answer true.
  static HRESULT Unexpected(const char* call) {
    Log(std::string("unexpected ") + call);
    return E_NOTIMPL;
  }

  IReplNotify* notify_ = nullptr;
};

class Factory final : public ComObject<IClassFactory> {
 public:
  Factory() : ComObject(IID_IClassFactory, nullptr) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    return CreateObject<Store>(outer, iid, object);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

extern "C" {

// The class id is not looked at: a request for any class gets this factory.
HRESULT DllGetClassObject(REFCLSID, REFIID iid, void** object) {
  return CreateObject<Factory>(nullptr, iid, object);
}

HRESULT DllCanUnloadNow() {
  const HRESULT result = g_objects == 0 ? S_OK : S_FALSE;
  Log(result == S_OK ? "DllCanUnloadNow S_OK" : "DllCanUnloadNow S_FALSE");
  return result;
}

// The class and ProgID keys first; the object type key needs the host's Objects key.
HRESULT DllRegisterServer() {
  // Asks the loader which file holds this very function, so the registered path is the library's
  // own wherever it was built.
  Dl_info self{};
  if (!dladdr(reinterpret_cast<void*>(&DllRegisterServer), &self) || !self.dli_fname) return E_FAIL;
  const std::string classKey = std::string("CLSID\\") + kFakeStoreClsidText;
  LONG error = SetRegistryText(HKEY_CLASSES_ROOT, classKey + "\\InprocServer32", nullptr, self.dli_fname);
  if (!error)
    error = SetRegistryText(HKEY_CLASSES_ROOT, std::string(kFakeStoreProgId) + "\\CLSID", nullptr,
                            kFakeStoreClsidText);
  if (error) return HRESULT_FROM_WIN32(error);
  HKEY objects = nullptr;
  // If the key is missing, the class and ProgID written above stay behind and the error is passed
  // on: Win32 error 2 becomes 0x80070002.
  if ((error = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSyncObjectsKey, 0, KEY_ALL_ACCESS, &objects)))
    return HRESULT_FROM_WIN32(error);
  error = SetRegistryText(objects, kFakeObjectType, "Store", kFakeStoreProgId);
  RegCloseKey(objects);
  return HRESULT_FROM_WIN32(error);
}

HRESULT DllUnregisterServer() {
  const std::string classKey = std::string("CLSID\\") + kFakeStoreClsidText;
  const std::string progIdKey = kFakeStoreProgId;
  const std::string typeKey = std::string(kSyncObjectsKey) + "\\" + kFakeObjectType;
  // Subkeys stand before their parents, because RegDeleteKeyA does not delete a key that still has
  // subkeys.
  const struct {
    HKEY root;
    std::string path;
  } keys[] = {{HKEY_CLASSES_ROOT, classKey + "\\InprocServer32"},
              {HKEY_CLASSES_ROOT, classKey},
              {HKEY_CLASSES_ROOT, progIdKey + "\\CLSID"},
              {HKEY_CLASSES_ROOT, progIdKey},
              {HKEY_LOCAL_MACHINE, typeKey}};
  // Stops at the first failure, so unregistering twice reports the missing InprocServer32 key and
  // does not try the others.
  for (const auto& key : keys)
    if (LONG error = RegDeleteKeyA(key.root, key.path.c_str())) return HRESULT_FROM_WIN32(error);
  return S_OK;
}

}  // extern "C"
