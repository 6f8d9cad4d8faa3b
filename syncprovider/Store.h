// The provider's store: what the device sync host creates through COM for the object type
// "Trimvantage". It offers one folder and no items, so nothing ever moves as packets; its work is
// the device sync it runs when the host reports the beginning of a check (RSC_BEGIN_CHECK).
//
// Every method writes its name to the diagnostic log on entry. Each store counts as one of the
// library's live objects from its creation to its last Release.
#pragma once

#include <atomic>

#include "platform/ce/Repl.h"
#include "syncprovider/Folder.h"

// The store's id in its 4 bytes.
inline constexpr DWORD kProviderStoreId = 8223;

class CTrimvantageSyncProviderStore final : public IReplStore {
 public:
  CTrimvantageSyncProviderStore();
  CTrimvantageSyncProviderStore(const CTrimvantageSyncProviderStore&) = delete;
  CTrimvantageSyncProviderStore& operator=(const CTrimvantageSyncProviderStore&) = delete;

  // IID_IUnknown and IID_IReplStore.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Initialize(IReplNotify* notify, UINT flags) override;
  HRESULT GetStoreInfo(STOREINFO* info) override;
  // RSC_BEGIN_CHECK runs the device sync before it returns; RSC_RELEASE lets go of the notify
  // object. Always S_OK.
  HRESULT ReportStatus(HREPLFLD folder, HREPLITEM item, UINT status, UINT parameter) override;
  int CompareStoreIDs(const BYTE* id1, UINT size1, const BYTE* id2, UINT size2) override;
  // An item named "UserDB" sorts after every other.
  int CompareItem(HREPLITEM item1, HREPLITEM item2) override;
  BOOL IsItemChanged(HREPLFLD folder, HREPLITEM item, HREPLITEM comparison) override;
  BOOL IsItemReplicated(HREPLFLD folder, HREPLITEM item) override;
  void UpdateItem(HREPLFLD folder, HREPLITEM item, HREPLITEM source) override;
  HRESULT GetFolderInfo(const char* objectType, HREPLFLD* folder, IUnknown** handler) override;
  HRESULT IsFolderChanged(HREPLFLD folder, BOOL* changed) override;
  HRESULT FindFirstItem(HREPLFLD folder, HREPLITEM* item, BOOL* exists) override;
  HRESULT FindNextItem(HREPLFLD folder, HREPLITEM* item, BOOL* exists) override;
  HRESULT FindItemClose(HREPLFLD folder) override;
  // A folder object as its type (u32 at 0) and name (260 bytes at 4): 264 bytes; an item object
  // adds its last-write time (low u32 at 264, high u32 at 268): 272. Little-endian. 0 when the
  // object names no file that exists.
  UINT ObjectToBytes(HREPLOBJ object, BYTE* buffer) override;
  // The reverse, checked against `size`: bytes too short for their type, a name without its
  // terminating zero, a folder other than this store's or an item other than the item file
  // give none.
  HREPLOBJ BytesToObject(const BYTE* bytes, UINT size) override;
  void FreeObject(HREPLOBJ object) override;
  BOOL CopyObject(HREPLOBJ source, HREPLOBJ target) override;
  HRESULT IsValidObject(HREPLFLD folder, HREPLITEM item, UINT flags) override;
  HRESULT ActivateDialog(UINT dialog, HWND parent, HREPLFLD folder, IUnknown* folderList) override;
  HRESULT GetObjTypeUIData(HREPLFLD folder, OBJUIDATA* data) override;
  HRESULT GetConflictInfo(CONFINFO* info) override;
  HRESULT RemoveDuplicates(const char* objectType, UINT flags) override;

 private:
  ~CTrimvantageSyncProviderStore();
  // The store's folder of that name (multibyte comparison), or null.
  CReplFolder* FolderNamed(const char* name);

  std::atomic<ULONG> references_{1};
  bool initialized_ = false;
  CTrimvantageSyncProviderFolder* folder_ = nullptr;
  IReplNotify* notify_ = nullptr;
};
