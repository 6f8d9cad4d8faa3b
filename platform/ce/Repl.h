// The replication interfaces between the device sync host (activesync-host) and a sync provider
// library: the store the host creates through COM (IReplStore), the object handler the store hands
// out for a folder (IReplObjHandler), the host's notify object (IReplNotify), the records they
// fill in for each other, and the status codes the host reports.
//
// A provider registers an object type as a subkey of kSyncObjectsKey whose "Store" value is the
// ProgID of its store class. For a sync the host creates the store with
// CoCreateInstance(IID_IReplStore), calls Initialize with its notify object, GetStoreInfo and
// GetFolderInfo for the object type, reports RSC_BEGIN_SYNC, RSC_BEGIN_CHECK, RSC_END_CHECK,
// RSC_END_SYNC and RSC_RELEASE, frees the folder handle, releases the handler and the store, and
// asks the library whether it can unload (CoFreeUnusedLibraries). Any failing HRESULT ends that
// object type's sync: a store that was initialised still gets RSC_RELEASE and its Release.
//
// Ownership: records are the caller's; the callee fills them. A folder or item handle that the
// store hands out (GetFolderInfo, FindFirstItem, BytesToObject) is the host's until it gives it
// back with FreeObject. Interface pointers follow COM: one reference per pointer handed out.
// Text is the Windows ANSI code page, zero-terminated.
#pragma once

#include "platform/com/Com.h"
#include "platform/mfc/AfxTypes.h"
#include "platform/win/WinTypes.h"

// Under HKEY_LOCAL_MACHINE: one subkey per object type, named after it. The key exists once the
// host is installed; a provider's registration opens it and fails without it.
inline constexpr char kSyncObjectsKey[] =
    "Software\\Microsoft\\Windows CE Services\\Services\\Synchronization\\Objects";

// The interface id a host asks the store's class for.
inline constexpr IID IID_IReplStore = {
    0xA417BC0F, 0x7BE1, 0x11CE, {0xAD, 0x82, 0x00, 0xAA, 0x00, 0x6E, 0xC5, 0x59}};

// A replication object: a folder or an item of the provider. The provider completes this type
// (its own base class of folder and item objects); the host only holds and passes the handles.
struct REPLOBJECT;
using HREPLOBJ = REPLOBJECT*;
using HREPLFLD = HREPLOBJ;
using HREPLITEM = HREPLOBJ;

// The status codes of ReportStatus. 13 and 14 have no name and no meaning here.
inline constexpr UINT RSC_BEGIN_SYNC = 1;          // a sync of the device starts
inline constexpr UINT RSC_END_SYNC = 2;            // ... and has ended
inline constexpr UINT RSC_BEGIN_CHECK = 3;         // the host starts checking the store for changes
inline constexpr UINT RSC_END_CHECK = 4;           // ... and has finished checking
inline constexpr UINT RSC_DATE_CHANGED = 5;        // the desktop's date changed
inline constexpr UINT RSC_RELEASE = 6;             // the host lets go of the store: release the notify object
inline constexpr UINT RSC_REMOTE_SYNC = 7;         // a sync over a remote connection
inline constexpr UINT RSC_INTERRUPT = 8;           // the host asks the store to stop what it is doing
inline constexpr UINT RSC_BEGIN_SYNC_OBJ = 9;      // a sync of one object type starts
inline constexpr UINT RSC_END_SYNC_OBJ = 10;       // ... and has ended
inline constexpr UINT RSC_OBJ_TYPE_ENABLED = 11;   // the user turned the object type on
inline constexpr UINT RSC_OBJ_TYPE_DISABLED = 12;  // ... or off
inline constexpr UINT RSC_CONNECTION_CHG = 15;     // the device connected or disconnected
inline constexpr UINT RSC_WRITE_OBJ_FAILED = 16;   // the device could not write an object
inline constexpr UINT RSC_DELETE_OBJ_FAILED = 17;  // the device could not delete an object

// Results of the replication calls beyond the general HRESULTs.
inline constexpr HRESULT REPL_S_LAST_PACKET = 0x00140001;                                  // GetPacket: no more packets follow
inline constexpr HRESULT REPL_E_DIALOG_NOT_OK = static_cast<HRESULT>(0x80140003u);       // ActivateDialog: not ended with OK
inline constexpr HRESULT REPL_E_NO_CONFLICT_INFO = static_cast<HRESULT>(0x80140005u);    // GetConflictInfo: nothing to tell
inline constexpr HRESULT REPL_E_OBJECT_GONE = static_cast<HRESULT>(0x80140007u);         // IsValidObject: the item no longer exists
inline constexpr HRESULT REPL_E_NO_OBJECT = static_cast<HRESULT>(0x80140008u);           // IsValidObject: no item named
inline constexpr HRESULT REPL_E_PACKET_NOT_WRITTEN = static_cast<HRESULT>(0x80140100u);  // SetPacket failed
inline constexpr HRESULT REPL_E_PACKET_NOT_READ = static_cast<HRESULT>(0x80140101u);     // GetPacket failed

// What the store says of itself (GetStoreInfo). The host sets storeIdBufferSize and storeId (the
// room for the store's id); the store fills the rest.
struct STOREINFO {
  UINT flags = 0;
  char progId[256] = {};       // the store class's ProgID
  char description[200] = {};  // shown to the user
  UINT storeIdSize = 0;        // bytes of the store's id (out)
  UINT storeIdBufferSize = 0;  // room in storeId (in)
  BYTE* storeId = nullptr;     // the store's id (out); null asks only for storeIdSize
};

// How an object type shows itself (GetObjTypeUIData). The icons are the store's and stay valid
// while the store lives.
struct OBJUIDATA {
  HICON largeIcon = nullptr;     // 32 x 32
  HICON smallIcon = nullptr;     // 16 x 16
  char name[260] = {};           // the object type's name
  char syncText[260] = {};       // what is synchronised, as the user reads it
  char typeText[80] = {};        // one object of the type
  char pluralTypeText[80] = {};  // several of them
};

// Two versions of an item that changed on both sides (GetConflictInfo).
struct CONFINFO {
  HREPLFLD folder = nullptr;
  HREPLITEM localItem = nullptr;
  HREPLITEM remoteItem = nullptr;
};

// One object moving through an object handler: read (turned into packets for the device) or
// written (packets from the device turned into an object).
inline constexpr DWORD REPLSETUP_NEW_OBJECT = 0x2;  // written: the object is new, the handler names it
struct REPLSETUP {
  BOOL read = FALSE;         // TRUE: the object is read into packets; FALSE: written from them
  DWORD flags = 0;           // REPLSETUP_NEW_OBJECT
  HREPLITEM item = nullptr;  // the object; a handler sets it for a new object
};

// The host's side, handed to IReplStore::Initialize; the store keeps it (AddRef) until
// RSC_RELEASE.
struct IReplNotify : IUnknown {
  // One line for the user on the host's status display.
  virtual HRESULT SetStatusText(const char* text) = 0;
  // The window that owns the store's message boxes and dialogs (flags 0); *window is null when
  // the host shows none, and the boxes then have no owner.
  virtual HRESULT GetWindow(UINT flags, HWND* window) = 0;

 protected:
  ~IReplNotify() = default;
};

// Turns items of one folder into packets and back; handed out by IReplStore::GetFolderInfo.
struct IReplObjHandler : IUnknown {
  // Starts reading (setup->read) or writing an object.
  virtual HRESULT Setup(REPLSETUP* setup) = 0;
  // Ends the object that Setup started; its buffers are freed.
  virtual HRESULT Reset(REPLSETUP* setup) = 0;
  // The next packet of the object being read: *data stays the handler's until the next call.
  virtual HRESULT GetPacket(const BYTE** data, DWORD* size, DWORD recommendedSize) = 0;
  // The next packet of the object being written.
  virtual HRESULT SetPacket(const BYTE* data, DWORD size) = 0;
  // Deletes the setup's object from the store.
  virtual HRESULT DeleteObj(REPLSETUP* setup) = 0;

 protected:
  ~IReplObjHandler() = default;
};

// A provider's store: the 25 slots in this order, the three of IUnknown first. Results that are
// not HRESULTs say what they answer; E_INVALIDARG there is that HRESULT's bit pattern.
struct IReplStore : IUnknown {
  // 3. Keeps the host's notify object; the store is usable after it.
  virtual HRESULT Initialize(IReplNotify* notify, UINT flags) = 0;
  // 4. Fills *info.
  virtual HRESULT GetStoreInfo(STOREINFO* info) = 0;
  // 5. The host's progress (RSC_*); parameter depends on the status, 0 for those the host sends.
  virtual HRESULT ReportStatus(HREPLFLD folder, HREPLITEM item, UINT status, UINT parameter) = 0;
  // 6. -1, 0 or 1 as id1 sorts before, with or after id2.
  virtual int CompareStoreIDs(const BYTE* id1, UINT size1, const BYTE* id2, UINT size2) = 0;
  // 7. -1, 0 or 1 as item1 sorts before, with or after item2.
  virtual int CompareItem(HREPLITEM item1, HREPLITEM item2) = 0;
  // 8. Whether the item changed since `comparison` (or since it was last replicated).
  virtual BOOL IsItemChanged(HREPLFLD folder, HREPLITEM item, HREPLITEM comparison) = 0;
  // 9. Whether the item takes part in replication.
  virtual BOOL IsItemReplicated(HREPLFLD folder, HREPLITEM item) = 0;
  // 10. Brings the item's record of its state up to date (from source when given).
  virtual void UpdateItem(HREPLFLD folder, HREPLITEM item, HREPLITEM source) = 0;
  // 11. The folder of an object type: *folder is a new handle unless the host already holds one,
  //     *handler the folder's object handler (IUnknown of an IReplObjHandler).
  virtual HRESULT GetFolderInfo(const char* objectType, HREPLFLD* folder, IUnknown** handler) = 0;
  // 12. Whether anything in the folder changed.
  virtual HRESULT IsFolderChanged(HREPLFLD folder, BOOL* changed) = 0;
  // 13-15. Walks the folder's items; *exists is FALSE after the last one.
  virtual HRESULT FindFirstItem(HREPLFLD folder, HREPLITEM* item, BOOL* exists) = 0;
  virtual HRESULT FindNextItem(HREPLFLD folder, HREPLITEM* item, BOOL* exists) = 0;
  virtual HRESULT FindItemClose(HREPLFLD folder) = 0;
  // 16. The object's bytes for the host to keep; with a null buffer only their count.
  virtual UINT ObjectToBytes(HREPLOBJ object, BYTE* buffer) = 0;
  // 17. A new handle from bytes ObjectToBytes gave; null when they name nothing.
  virtual HREPLOBJ BytesToObject(const BYTE* bytes, UINT size) = 0;
  // 18. Gives back a handle the store handed out.
  virtual void FreeObject(HREPLOBJ object) = 0;
  // 19. Copies source into target, both of one kind; FALSE when it cannot.
  virtual BOOL CopyObject(HREPLOBJ source, HREPLOBJ target) = 0;
  // 20. Whether the handles still name a folder and an item of the store.
  virtual HRESULT IsValidObject(HREPLFLD folder, HREPLITEM item, UINT flags) = 0;
  // 21. Shows the store's dialog `dialog` (0: its settings) owned by parent.
  virtual HRESULT ActivateDialog(UINT dialog, HWND parent, HREPLFLD folder, IUnknown* folderList) = 0;
  // 22. Fills *data for the folder's object type.
  virtual HRESULT GetObjTypeUIData(HREPLFLD folder, OBJUIDATA* data) = 0;
  // 23. Fills *info about an item changed on both sides.
  virtual HRESULT GetConflictInfo(CONFINFO* info) = 0;
  // 24. Removes duplicate items of an object type.
  virtual HRESULT RemoveDuplicates(const char* objectType, UINT flags) = 0;

 protected:
  ~IReplStore() = default;
};
