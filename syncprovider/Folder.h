// The provider's one folder, "Trimvantage", and the replication objects the store hands the host:
// folder objects naming it and item objects naming the one item file the folder knows. The
// provider keeps no items of its own (its work is the device sync the store runs), so the item
// machinery only ever meets that fixed file, never a path of the host's choosing.
#pragma once

#include <cstddef>

#include "platform/ce/Repl.h"
#include "platform/mfc/AfxTypes.h"
#include "platform/win/WinTime.h"

// A folder (kFolderObject) or an item (kItemObject) handed to the host as an HREPLOBJ; the host
// gives it back with FreeObject.
inline constexpr UINT kFolderObject = 1;
inline constexpr UINT kItemObject = 2;
inline constexpr std::size_t kObjectNameSize = 260;

struct REPLOBJECT {
  explicit REPLOBJECT(UINT objectType) : type(objectType) {}
  virtual ~REPLOBJECT() = default;
  REPLOBJECT(const REPLOBJECT&) = delete;
  REPLOBJECT& operator=(const REPLOBJECT&) = delete;

  const UINT type;
  // A folder's object type name or an item's file path, zero-terminated.
  char name[kObjectNameSize] = {};
};

class CReplFolder;

struct CFolderObject : REPLOBJECT {
  CFolderObject() : REPLOBJECT(kFolderObject) {}
  CReplFolder* folder = nullptr;
};

struct CItemObject : REPLOBJECT {
  CItemObject() : REPLOBJECT(kItemObject) {}
  FILETIME lastWrite = {};
};

// The handle as a folder or an item object; null for a null handle or one of the other kind.
CFolderObject* AsFolderObject(HREPLOBJ object);
CItemObject* AsItemObject(HREPLOBJ object);

// Copies `text` into a name field, cut to fit and always terminated.
void SetObjectName(REPLOBJECT* object, const char* text);

// What a folder of a store answers.
class CReplFolder {
 public:
  virtual ~CReplFolder() = default;
  virtual const char* GetPlTypeText() = 0;
  virtual const char* GetTypeText() = 0;
  virtual const char* GetName() = 0;
  virtual int IsItemChanged(CItemObject* item) = 0;
  virtual BOOL IsItemReplicated(CItemObject* item) = 0;
  virtual HRESULT Initialize(IUnknown** handler) = 0;
  virtual HRESULT IsValidObject(CItemObject* item) = 0;
  virtual HRESULT IsFolderChanged(BOOL* changed) = 0;
  virtual HRESULT DeleteItem(CItemObject* item) = 0;
  virtual HRESULT FindFirstItem(HREPLITEM* item, BOOL* exists) = 0;
  virtual HRESULT FindNextItem(HREPLITEM* item, BOOL* exists) = 0;
  virtual HRESULT FindItemClose() = 0;
  virtual HRESULT RemoveDuplicates() = 0;
  virtual HRESULT UpdateItem(CItemObject* item) = 0;
  virtual HRESULT GetObjTypeUIData(OBJUIDATA* data) = 0;
  virtual HRESULT ActivateDialog(UINT dialog, HWND parent) = 0;
  virtual HRESULT GetConflictInfo(CONFINFO* info) = 0;
};

class CTrimvantageSyncProviderStore;

class CTrimvantageSyncProviderFolder final : public CReplFolder {
 public:
  explicit CTrimvantageSyncProviderFolder(CTrimvantageSyncProviderStore* store);
  ~CTrimvantageSyncProviderFolder() override;
  CTrimvantageSyncProviderFolder(const CTrimvantageSyncProviderFolder&) = delete;
  CTrimvantageSyncProviderFolder& operator=(const CTrimvantageSyncProviderFolder&) = delete;

  // "Trimvantage", all three.
  const char* GetPlTypeText() override;
  const char* GetTypeText() override;
  const char* GetName() override;
  // The item file's last-write time against the item's (-1, 0, 1); 0 when the file cannot be
  // asked.
  int IsItemChanged(CItemObject* item) override;
  BOOL IsItemReplicated(CItemObject* item) override;
  // A new object handler for this folder in *handler (its IUnknown); records the library's folder.
  HRESULT Initialize(IUnknown** handler) override;
  // REPL_E_NO_OBJECT without an item, REPL_E_OBJECT_GONE when its file is missing.
  HRESULT IsValidObject(CItemObject* item) override;
  HRESULT IsFolderChanged(BOOL* changed) override;
  HRESULT DeleteItem(CItemObject* item) override;
  // An item object for the item file when it exists (the host frees it), else none.
  HRESULT FindFirstItem(HREPLITEM* item, BOOL* exists) override;
  HRESULT FindNextItem(HREPLITEM* item, BOOL* exists) override;
  HRESULT FindItemClose() override;
  HRESULT RemoveDuplicates() override;
  // The item's last-write time from its file.
  HRESULT UpdateItem(CItemObject* item) override;
  // Icons (kept by the folder while it lives), names and the synchronisation text.
  HRESULT GetObjTypeUIData(OBJUIDATA* data) override;
  // Dialog 0, the settings dialog: S_OK when it ends with OK, else REPL_E_DIALOG_NOT_OK; other
  // dialogs E_NOTIMPL.
  HRESULT ActivateDialog(UINT dialog, HWND parent) override;
  HRESULT GetConflictInfo(CONFINFO* info) override;

  // The one item file the item machinery knows.
  const char* GetSyncFileName();

  CTrimvantageSyncProviderStore* Store() const { return store_; }

 private:
  CTrimvantageSyncProviderStore* const store_;
  char folderPath_[kObjectNameSize] = {};
  HICON largeIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
};
