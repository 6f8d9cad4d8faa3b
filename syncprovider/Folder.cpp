/*
 * Answers the host's questions about a folder that holds at most one item, the fixed file in
 * kItemFile. An enumeration starts with FindFirstItem, which yields an item object carrying the
 * file's path and last-write time, and ends at once with FindNextItem. The later calls take such
 * an object back and go to the disk by its path: IsItemChanged compares the stored time,
 * UpdateItem refreshes it and DeleteItem removes the file. Moving the contents is left to the
 * handler that Initialize creates.
 */
#include "syncprovider/Folder.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/Nox.h"
#include "platform/mfc/Resource.h"
#include "platform/win/WinShell.h"
#include "syncprovider/ObjHandler.h"
#include "syncprovider/ProviderModule.h"
#include "syncprovider/SettingsDialog.h"

namespace {

constexpr char kItemFile[] = "c:\\sample.txt";
constexpr int kLargeIconSize = 32;
constexpr int kSmallIconSize = 16;

void Log(const char* method) {
  char line[96];
  std::snprintf(line, sizeof line, "CTrimvantageSyncProviderFolder::%s", method);
  LogProviderLine(line);
}

// The item file's attributes, when it exists as a file.
bool ItemFileAttributes(const char* path, WIN32_FILE_ATTRIBUTE_DATA* attributes) {
  return GetFileAttributesExA(path, GetFileExInfoStandard, attributes) &&
         !(attributes->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Must run straight after the failed call, before another API call overwrites the thread's error
// code. HRESULT_FROM_WIN32(0) would be S_OK, so a failure that left no code becomes E_FAIL; code 2
// becomes 0x80070002.
HRESULT LastErrorResult() {
  const DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

HICON LoadProviderIcon(int size) {
  return static_cast<HICON>(
      LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(kProviderIconId), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

}  // namespace

// The type tag, set once by the constructors, is what makes the downcast valid, so a new kind of
// object needs a tag of its own.
CFolderObject* AsFolderObject(HREPLOBJ object) {
  return object && object->type == kFolderObject ? static_cast<CFolderObject*>(object) : nullptr;
}

CItemObject* AsItemObject(HREPLOBJ object) {
  return object && object->type == kItemObject ? static_cast<CItemObject*>(object) : nullptr;
}

void SetObjectName(REPLOBJECT* object, const char* text) {
  std::snprintf(object->name, sizeof object->name, "%s", text ? text : "");
}

CTrimvantageSyncProviderFolder::CTrimvantageSyncProviderFolder(CTrimvantageSyncProviderStore* store) : store_(store) {
  RegisterProviderResources();
}

// LoadImage without LR_SHARED gives icons that their loader must destroy, so the handles given out
// by GetObjTypeUIData end with the folder.
CTrimvantageSyncProviderFolder::~CTrimvantageSyncProviderFolder() {
  if (largeIcon_) DestroyIcon(largeIcon_);
  if (smallIcon_) DestroyIcon(smallIcon_);
}

const char* CTrimvantageSyncProviderFolder::GetPlTypeText() {
  Log("GetPlTypeText");
  return kObjectTypeName;
}

const char* CTrimvantageSyncProviderFolder::GetTypeText() {
  Log("GetTypeText");
  return kObjectTypeName;
}

const char* CTrimvantageSyncProviderFolder::GetName() {
  Log("GetName");
  return kObjectTypeName;
}

const char* CTrimvantageSyncProviderFolder::GetSyncFileName() {
  Log("GetSyncFileName");
  return kItemFile;
}

// Positive when the file was written after the item's stored time: a file of 10:05 against an item
// of 10:00 gives 1. A missing file gives 0 like an unchanged one, so a deletion shows in
// IsValidObject, not here.
int CTrimvantageSyncProviderFolder::IsItemChanged(CItemObject* item) {
  Log("IsItemChanged");
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (!item || !GetFileAttributesExA(item->name, GetFileExInfoStandard, &attributes)) return 0;
  return CompareFileTime(&attributes.ftLastWriteTime, &item->lastWrite);
}

BOOL CTrimvantageSyncProviderFolder::IsItemReplicated(CItemObject*) {
  Log("IsItemReplicated");
  return TRUE;
}

HRESULT CTrimvantageSyncProviderFolder::Initialize(IUnknown** handler) {
  Log("Initialize");
  if (!handler) return E_INVALIDARG;
  // The handler starts with one reference, which passes to the caller through *handler. Its
  // constructor also takes a reference on this folder's store.
  auto* created = new (std::nothrow) CTrimvantageSyncProviderObjHandler(this);
  if (!created) {
    *handler = nullptr;
    return E_OUTOFMEMORY;
  }
  *handler = created;
  std::snprintf(folderPath_, sizeof folderPath_, "%s", ProviderLibraryFolder().c_str());
  return S_OK;
}

HRESULT CTrimvantageSyncProviderFolder::IsValidObject(CItemObject* item) {
  Log("IsValidObject");
  if (!item) return REPL_E_NO_OBJECT;
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (!ItemFileAttributes(item->name, &attributes)) return REPL_E_OBJECT_GONE;
  return S_OK;
}

HRESULT CTrimvantageSyncProviderFolder::IsFolderChanged(BOOL* changed) {
  Log("IsFolderChanged");
  // Reported without looking at the disk, so this answer never rules out a sync.
  if (changed) *changed = TRUE;
  return S_OK;
}

HRESULT CTrimvantageSyncProviderFolder::DeleteItem(CItemObject* item) {
  Log("DeleteItem");
  // DeleteObj passes null here when its setup holds no item object.
  if (!item) return E_INVALIDARG;
  return NoxDeleteDatabaseFile(item->name) ? S_OK : LastErrorResult();
}

HRESULT CTrimvantageSyncProviderFolder::FindFirstItem(HREPLITEM* item, BOOL* exists) {
  Log("FindFirstItem");
  if (!item || !exists) return E_INVALIDARG;
  *item = nullptr;
  *exists = FALSE;
  // Both outputs are already cleared, so a missing file is a plain S_OK with no item, and a failed
  // allocation leaves the caller nothing to free.
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (!ItemFileAttributes(kItemFile, &attributes)) return S_OK;
  auto* found = new (std::nothrow) CItemObject;
  if (!found) return E_OUTOFMEMORY;
  SetObjectName(found, kItemFile);
  found->lastWrite = attributes.ftLastWriteTime;
  *item = found;
  *exists = TRUE;
  return S_OK;
}

// FindFirstItem has already given the one item, so the enumeration ends here with S_OK and *exists
// FALSE.
HRESULT CTrimvantageSyncProviderFolder::FindNextItem(HREPLITEM* item, BOOL* exists) {
  Log("FindNextItem");
  if (item) *item = nullptr;
  if (exists) *exists = FALSE;
  return S_OK;
}

HRESULT CTrimvantageSyncProviderFolder::FindItemClose() {
  Log("FindItemClose");
  return S_OK;
}

HRESULT CTrimvantageSyncProviderFolder::RemoveDuplicates() {
  Log("RemoveDuplicates");
  return S_OK;
}

HRESULT CTrimvantageSyncProviderFolder::UpdateItem(CItemObject* item) {
  Log("UpdateItem");
  if (!item) return E_INVALIDARG;
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  // On failure the stored time stays as it was; after a success IsItemChanged gives 0 until the
  // file's time changes again.
  if (!GetFileAttributesExA(item->name, GetFileExInfoStandard, &attributes)) return LastErrorResult();
  item->lastWrite = attributes.ftLastWriteTime;
  return S_OK;
}

HRESULT CTrimvantageSyncProviderFolder::GetObjTypeUIData(OBJUIDATA* data) {
  Log("GetObjTypeUIData");
  if (!data) return E_INVALIDARG;
  // Loaded on first use and then kept; a load that failed leaves null and is tried again at the
  // next call.
  if (!largeIcon_) largeIcon_ = LoadProviderIcon(kLargeIconSize);
  if (!smallIcon_) smallIcon_ = LoadProviderIcon(kSmallIconSize);
  data->largeIcon = largeIcon_;
  data->smallIcon = smallIcon_;
  std::snprintf(data->name, sizeof data->name, "%s", GetName());
  std::snprintf(data->typeText, sizeof data->typeText, "%s", GetTypeText());
  std::snprintf(data->pluralTypeText, sizeof data->pluralTypeText, "%s", GetPlTypeText());
  std::snprintf(data->syncText, sizeof data->syncText, "%s", kItemFile);
  return S_OK;
}

HRESULT CTrimvantageSyncProviderFolder::ActivateDialog(UINT dialog, HWND parent) {
  Log("ActivateDialog");
  if (dialog != 0) return E_NOTIMPL;
  // The kNotSaved end gets E_FAIL, so the host can tell it from a dialog that ended in another
  // way.
  switch (RunSettingsDialog(parent)) {
    case SettingsDialogEnd::kSaved: return S_OK;
    case SettingsDialogEnd::kNotSaved: return E_FAIL;
    default: return REPL_E_DIALOG_NOT_OK;
  }
}

HRESULT CTrimvantageSyncProviderFolder::GetConflictInfo(CONFINFO*) {
  Log("GetConflictInfo");
  return REPL_E_NO_CONFLICT_INFO;
}
