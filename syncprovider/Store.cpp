/*
 * Implements the store object that the host drives through IReplStore, mostly by checking the
 * handles it gets and passing the work to the one folder the store owns. Initialize supplies the
 * notify object, and GetFolderInfo hands out the folder handle that later calls take. The sync
 * itself is a CDeviceSync run, started by ReportStatus at RSC_BEGIN_CHECK, while the item
 * enumeration stays empty. Handles point to objects tagged with a type, which is tested before
 * folder or item fields are used; ObjectToBytes and BytesToObject turn these objects into flat
 * bytes and back.
 */
#include "syncprovider/Store.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "base/Bytes.h"
#include "platform/win/WinShell.h"
#include "syncprovider/DeviceSync.h"
#include "syncprovider/ProviderModule.h"

using base::bytes::GetU32LE;
using base::bytes::PutU32LE;

namespace {

constexpr char kUserDatabaseItem[] = "UserDB";
constexpr UINT kStoreInfoFlags = 1;
constexpr UINT kStoreIdSize = 4;
// The bytes of a folder object and of an item object.
constexpr UINT kTypeBytes = 4;
constexpr UINT kFolderBytes = kTypeBytes + kObjectNameSize;
// An item's bytes are the type at 0, the name at 4, then the low and high halves of its last write
// time. ObjectToBytes and BytesToObject both rely on this layout, so they must change together.
constexpr UINT kItemBytes = kFolderBytes + 8;

void Log(const char* method) {
  // The prefix takes 31 characters, which leaves 64 for the method name and one for the zero;
  // snprintf cuts anything longer.
  char line[96];
  std::snprintf(line, sizeof line, "CTrimvantageSyncProviderStore::%s", method);
  LogProviderLine(line);
}

// Null for a status not listed, in which case ReportStatus logs its heading alone.
const char* StatusName(UINT status) {
  switch (status) {
    case RSC_BEGIN_SYNC: return "RSC_BEGIN_SYNC";
    case RSC_END_SYNC: return "RSC_END_SYNC";
    case RSC_BEGIN_CHECK: return "RSC_BEGIN_CHECK";
    case RSC_END_CHECK: return "RSC_END_CHECK";
    case RSC_DATE_CHANGED: return "RSC_DATE_CHANGED";
    case RSC_RELEASE: return "RSC_RELEASE";
    case RSC_REMOTE_SYNC: return "RSC_REMOTE_SYNC";
    case RSC_INTERRUPT: return "RSC_INTERRUPT";
    case RSC_BEGIN_SYNC_OBJ: return "RSC_BEGIN_SYNC_OBJ";
    case RSC_END_SYNC_OBJ: return "RSC_END_SYNC_OBJ";
    case RSC_OBJ_TYPE_ENABLED: return "RSC_OBJ_TYPE_ENABLED";
    case RSC_OBJ_TYPE_DISABLED: return "RSC_OBJ_TYPE_DISABLED";
    case RSC_CONNECTION_CHG: return "RSC_CONNECTION_CHG";
    case RSC_WRITE_OBJ_FAILED: return "RSC_WRITE_OBJ_FAILED";
    case RSC_DELETE_OBJ_FAILED: return "RSC_DELETE_OBJ_FAILED";
    default: return nullptr;
  }
}

// strcmp and memcmp promise only the sign of their result, so the comparisons reduce it to -1, 0
// or 1.
int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// A name field read from bytes: only when its terminating zero lies inside the field.
bool ReadName(const BYTE* field, REPLOBJECT* object) {
  // The search stops at the field's end, so bytes without a zero are refused before string
  // functions can run past the name.
  const void* end = std::memchr(field, '\0', kObjectNameSize);
  if (!end) return false;
  std::memcpy(object->name, field, kObjectNameSize);
  return true;
}

}  // namespace

CTrimvantageSyncProviderStore::CTrimvantageSyncProviderStore() {
  ProviderObjectCreated();
  // The folder gets a pointer back to this store, which owns it and deletes it in the destructor.
  folder_ = new CTrimvantageSyncProviderFolder(this);
}

CTrimvantageSyncProviderStore::~CTrimvantageSyncProviderStore() {
  delete folder_;
  if (notify_) notify_->Release();
  // Lowered last, so that ProviderCanUnloadNow still answers S_FALSE while the cleanup above runs.
  ProviderObjectDestroyed();
}

HRESULT CTrimvantageSyncProviderStore::QueryInterface(REFIID iid, void** object) {
  Log("QueryInterface");
  if (!object) return E_INVALIDARG;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IReplStore)) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IReplStore*>(this);
  AddRef();
  return S_OK;
}

ULONG CTrimvantageSyncProviderStore::AddRef() {
  Log("AddRef");
  return ++references_;
}

ULONG CTrimvantageSyncProviderStore::Release() {
  Log("Release");
  // The count is copied first because the object, and the member with it, is gone after the
  // delete.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT CTrimvantageSyncProviderStore::Initialize(IReplNotify* notify, UINT) {
  Log("Initialize");
  if (!notify) return E_INVALIDARG;
  // The new reference is taken before the old one is dropped, so passing the same object again
  // cannot destroy it in between.
  notify->AddRef();
  if (notify_) notify_->Release();
  notify_ = notify;
  initialized_ = true;
  return S_OK;
}

HRESULT CTrimvantageSyncProviderStore::GetStoreInfo(STOREINFO* info) {
  Log("GetStoreInfo");
  if (!info) return E_INVALIDARG;
  info->flags = kStoreInfoFlags;
  std::snprintf(info->progId, sizeof info->progId, "%s", kProviderProgId);
  std::snprintf(info->description, sizeof info->description, "%s", kObjectTypeName);
  // Before Initialize only the flags and names are filled in and the store has no id to give.
  if (!initialized_) return S_OK;
  // The needed size is set before the buffer is checked, so a caller with too little room learns
  // it: a buffer size of 0 gets storeIdSize 4 and E_OUTOFMEMORY, and a second call with 4 bytes
  // gets the id.
  info->storeIdSize = kStoreIdSize;
  if (info->storeIdBufferSize < kStoreIdSize) return E_OUTOFMEMORY;
  if (!info->storeId) return E_POINTER;
  PutU32LE(info->storeId, kProviderStoreId);
  return S_OK;
}

HRESULT CTrimvantageSyncProviderStore::ReportStatus(HREPLFLD, HREPLITEM, UINT status, UINT) {
  LogProviderLine("CTrimvantageSyncProviderStore::ReportStatus : ");
  // The run has shown what it met; the host learns from the result that it did not go through.
  HRESULT result = S_OK;
  if (status == RSC_BEGIN_CHECK) {
    // The whole sync runs inside this call, so the host's call returns only when the run is over.
    CDeviceSync sync(notify_);
    if (!sync.Run()) result = E_FAIL;
  }
  if (const char* name = StatusName(status)) LogProviderLine(name);
  if (status == RSC_RELEASE && notify_) {
    notify_->Release();
    // Cleared so that the destructor does not release it a second time.
    notify_ = nullptr;
  }
  return result;
}

int CTrimvantageSyncProviderStore::CompareStoreIDs(const BYTE* id1, UINT size1, const BYTE* id2, UINT size2) {
  Log("CompareStoreIDs");
  if (!id1 || !id2) return E_INVALIDARG;
  // Ids of unequal length are ordered by length alone: 4 bytes against 8 gives -1 whatever they
  // hold. This also keeps memcmp within both buffers.
  if (size1 != size2) return size1 < size2 ? -1 : 1;
  return Sign(std::memcmp(id1, id2, size1));
}

int CTrimvantageSyncProviderStore::CompareItem(HREPLITEM item1, HREPLITEM item2) {
  Log("CompareItem");
  if (!item1 || !item2) return E_INVALIDARG;
  // Equality is tested first, so that two items both named UserDB give 0 and not 1.
  if (std::strcmp(item1->name, item2->name) == 0) return 0;
  // UserDB sorts after all other names, even those strcmp would put behind it: "Zones" against
  // "UserDB" gives -1.
  if (std::strcmp(item1->name, kUserDatabaseItem) == 0) return 1;
  if (std::strcmp(item2->name, kUserDatabaseItem) == 0) return -1;
  return Sign(std::strcmp(item1->name, item2->name));
}

// Nothing is compared: an item counts as changed whenever both handles are given, and the third
// argument is ignored.
BOOL CTrimvantageSyncProviderStore::IsItemChanged(HREPLFLD folder, HREPLITEM item, HREPLITEM) {
  Log("IsItemChanged");
  return folder && item ? TRUE : FALSE;
}

BOOL CTrimvantageSyncProviderStore::IsItemReplicated(HREPLFLD folder, HREPLITEM item) {
  Log("IsItemReplicated");
  CFolderObject* folderObject = AsFolderObject(folder);
  CItemObject* itemObject = AsItemObject(item);
  // Without a usable folder and item pair the answer rests on the folder handle alone, so a
  // question about the folder itself, with a null item, gets TRUE.
  if (!folderObject || !itemObject) return folder ? TRUE : FALSE;
  return folder_->IsItemReplicated(itemObject);
}

// With a source, the item takes the source's last write time; without one, the folder is asked for
// the current time. A source that is not an item leaves the time unchanged.
void CTrimvantageSyncProviderStore::UpdateItem(HREPLFLD folder, HREPLITEM item, HREPLITEM source) {
  Log("UpdateItem");
  CItemObject* itemObject = AsItemObject(item);
  if (!AsFolderObject(folder) || !itemObject) return;
  if (source) {
    if (CItemObject* sourceItem = AsItemObject(source)) itemObject->lastWrite = sourceItem->lastWrite;
    return;
  }
  // The call has no result to give (void); an item whose time cannot be read keeps the time it had.
  (void)folder_->UpdateItem(itemObject);
}

HRESULT CTrimvantageSyncProviderStore::GetFolderInfo(const char* objectType, HREPLFLD* folder, IUnknown** handler) {
  Log("GetFolderInfo");
  if (!objectType || !folder || !handler) return E_INVALIDARG;
  CReplFolder* named = FolderNamed(objectType);
  if (!named) return E_INVALIDARG;
  // The handler is fetched on each call, even when the caller already holds a folder handle.
  if (HRESULT result = named->Initialize(handler); FAILED(result)) return result;
  // The incoming value matters: null asks for a new object, anything else is kept as it is.
  // Callers must therefore set it before the call.
  if (*folder) return S_OK;
  auto* object = new (std::nothrow) CFolderObject;
  if (!object) {
    (*handler)->Release();
    *handler = nullptr;
    return E_OUTOFMEMORY;
  }
  SetObjectName(object, objectType);
  // A borrowed pointer: the store deletes the folder, so the handle must not be used for it after
  // the store is gone.
  object->folder = named;
  *folder = object;
  return S_OK;
}

HRESULT CTrimvantageSyncProviderStore::IsFolderChanged(HREPLFLD folder, BOOL* changed) {
  Log("IsFolderChanged");
  if (!AsFolderObject(folder) || !changed) return E_INVALIDARG;
  return folder_->IsFolderChanged(changed);
}

// Reports success with no item, so an enumeration ends at once.
HRESULT CTrimvantageSyncProviderStore::FindFirstItem(HREPLFLD folder, HREPLITEM* item, BOOL* exists) {
  Log("FindFirstItem");
  if (!folder || !item || !exists) return E_INVALIDARG;
  *item = nullptr;
  *exists = FALSE;
  return S_OK;
}

HRESULT CTrimvantageSyncProviderStore::FindNextItem(HREPLFLD folder, HREPLITEM* item, BOOL* exists) {
  Log("FindNextItem");
  if (!folder || !item || !exists) return E_INVALIDARG;
  *item = nullptr;
  *exists = FALSE;
  return S_OK;
}

HRESULT CTrimvantageSyncProviderStore::FindItemClose(HREPLFLD folder) {
  Log("FindItemClose");
  if (!AsFolderObject(folder)) return E_INVALIDARG;
  return folder_->FindItemClose();
}

// With a null buffer only the size is answered, so a caller can ask, allocate and call again. The
// buffer's length is not passed in; it must hold the size answered. If the file attributes cannot
// be read for the object's name, the answer is 0 and nothing is written.
UINT CTrimvantageSyncProviderStore::ObjectToBytes(HREPLOBJ object, BYTE* buffer) {
  Log("ObjectToBytes");
  if (!object) return static_cast<UINT>(E_INVALIDARG);
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (!GetFileAttributesExA(object->name, GetFileExInfoStandard, &attributes)) return 0;
  char line[kObjectNameSize + 32];
  std::snprintf(line, sizeof line, "FileName: %s", object->name);
  LogProviderLine(line);
  std::snprintf(line, sizeof line, "FileSize: %ul, %ul", static_cast<unsigned>(attributes.nFileSizeHigh),
                static_cast<unsigned>(attributes.nFileSizeLow));
  LogProviderLine(line);

  UINT size = kTypeBytes;
  if (object->type == kFolderObject) size = kFolderBytes;
  if (object->type == kItemObject) size = kItemBytes;
  if (buffer) {
    PutU32LE(buffer, object->type);
    if (size >= kFolderBytes) std::memcpy(buffer + kTypeBytes, object->name, kObjectNameSize);
    if (const CItemObject* item = AsItemObject(object)) {
      PutU32LE(buffer + kFolderBytes, item->lastWrite.dwLowDateTime);
      PutU32LE(buffer + kFolderBytes + 4, item->lastWrite.dwHighDateTime);
    }
  }
  return size;
}

// Builds a new object that FreeObject deletes, or answers null for short input, an unknown type or
// a refused name. Extra bytes after the expected size are ignored.
HREPLOBJ CTrimvantageSyncProviderStore::BytesToObject(const BYTE* bytes, UINT size) {
  Log("BytesToObject");
  if (!bytes || size < kTypeBytes) return nullptr;
  const UINT type = GetU32LE(bytes);
  if (type == kFolderObject && size >= kFolderBytes) {
    auto* object = new (std::nothrow) CFolderObject;
    if (!object) return nullptr;
    // The bytes carry only the name, since a pointer would mean nothing in another run; the folder
    // is looked up again from it.
    object->folder = ReadName(bytes + kTypeBytes, object) ? FolderNamed(object->name) : nullptr;
    if (!object->folder) {
      delete object;
      return nullptr;
    }
    return object;
  }
  if (type == kItemObject && size >= kItemBytes) {
    auto* object = new (std::nothrow) CItemObject;
    if (!object) return nullptr;
    // The item machinery knows one file; any other name is refused, never opened.
    if (!ReadName(bytes + kTypeBytes, object) || strcasecmp(object->name, folder_->GetSyncFileName()) != 0) {
      delete object;
      return nullptr;
    }
    // The match ignored case, so the folder's own spelling replaces the one read; CompareItem
    // distinguishes case.
    SetObjectName(object, folder_->GetSyncFileName());
    object->lastWrite.dwLowDateTime = GetU32LE(bytes + kFolderBytes);
    object->lastWrite.dwHighDateTime = GetU32LE(bytes + kFolderBytes + 4);
    return object;
  }
  return nullptr;
}

void CTrimvantageSyncProviderStore::FreeObject(HREPLOBJ object) {
  Log("FreeObject");
  delete object;
}

BOOL CTrimvantageSyncProviderStore::CopyObject(HREPLOBJ source, HREPLOBJ target) {
  Log("CopyObject");
  // Equal types are what make the source casts below non-null once the target's cast has
  // succeeded.
  if (!source || !target || source->type != target->type) return FALSE;
  std::memcpy(target->name, source->name, kObjectNameSize);
  if (CFolderObject* folderTarget = AsFolderObject(target)) folderTarget->folder = AsFolderObject(source)->folder;
  if (CItemObject* itemTarget = AsItemObject(target)) itemTarget->lastWrite = AsItemObject(source)->lastWrite;
  return TRUE;
}

// The order of the checks decides the answer: a handle of the wrong type gives E_HANDLE, no item
// gives S_OK even without a folder, and an item without a folder gives E_INVALIDARG.
HRESULT CTrimvantageSyncProviderStore::IsValidObject(HREPLFLD folder, HREPLITEM item, UINT) {
  Log("IsValidObject");
  if (folder && !AsFolderObject(folder)) return E_HANDLE;
  if (!item) return S_OK;
  CItemObject* itemObject = AsItemObject(item);
  if (!itemObject) return E_HANDLE;
  if (!folder) return E_INVALIDARG;
  return folder_->IsValidObject(itemObject);
}

HRESULT CTrimvantageSyncProviderStore::ActivateDialog(UINT dialog, HWND parent, HREPLFLD folder,
                                                      IUnknown* folderList) {
  Log("ActivateDialog");
  if (!parent || !AsFolderObject(folder) || !folderList) return E_INVALIDARG;
  return folder_->ActivateDialog(dialog, parent);
}

HRESULT CTrimvantageSyncProviderStore::GetObjTypeUIData(HREPLFLD folder, OBJUIDATA* data) {
  Log("GetObjTypeUIData");
  if (!AsFolderObject(folder) || !data) return E_INVALIDARG;
  return folder_->GetObjTypeUIData(data);
}

HRESULT CTrimvantageSyncProviderStore::GetConflictInfo(CONFINFO* info) {
  Log("GetConflictInfo");
  if (!info) return E_INVALIDARG;
  return folder_->GetConflictInfo(info);
}

HRESULT CTrimvantageSyncProviderStore::RemoveDuplicates(const char* objectType, UINT) {
  Log("RemoveDuplicates");
  // A null type means the store's own folder, while a name that matches no folder is an error.
  CReplFolder* folder = objectType ? FolderNamed(objectType) : folder_;
  if (!folder) return E_INVALIDARG;
  return folder->RemoveDuplicates();
}

// The match is exact, case included. The result still belongs to the store, and a null name gives
// null.
CReplFolder* CTrimvantageSyncProviderStore::FolderNamed(const char* name) {
  return name && std::strcmp(name, folder_->GetName()) == 0 ? folder_ : nullptr;
}
