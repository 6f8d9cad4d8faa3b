/*
 * Carries the item file between the disk and the host as a single packet. The host first passes a
 * setup to Setup, which files it as the read or the write side; GetPacket then reads the file of
 * the read setup's item into packet_, and SetPacket writes the given bytes to the file of the
 * write setup's item. Reset forgets a setup and frees the buffer. The handler lives by its
 * reference count.
 */
#include "syncprovider/ObjHandler.h"

#include <cstdio>
#include <new>

#include "platform/win/WinFile.h"
#include "syncprovider/Folder.h"
#include "syncprovider/ProviderModule.h"
#include "syncprovider/Store.h"

namespace {

void Log(const char* method) {
  char line[96];
  std::snprintf(line, sizeof line, "CTrimvantageSyncProviderObjHandler::%s", method);
  LogProviderLine(line);
}

}  // namespace

CTrimvantageSyncProviderObjHandler::CTrimvantageSyncProviderObjHandler(CTrimvantageSyncProviderFolder* folder)
    : folder_(folder) {
  folder_->Store()->AddRef();
}

CTrimvantageSyncProviderObjHandler::~CTrimvantageSyncProviderObjHandler() {
  delete[] packet_;
  // Comes last: this may be the reference that keeps the store and its folder alive, so folder_
  // must not be used after it.
  folder_->Store()->Release();
}

HRESULT CTrimvantageSyncProviderObjHandler::QueryInterface(REFIID iid, void** object) {
  Log("QueryInterface");
  if (!object) return E_INVALIDARG;
  if (!IsEqualIID(iid, IID_IUnknown)) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IUnknown*>(this);
  AddRef();
  return S_OK;
}

ULONG CTrimvantageSyncProviderObjHandler::AddRef() {
  Log("AddRef");
  return ++references_;
}

ULONG CTrimvantageSyncProviderObjHandler::Release() {
  Log("Release");
  // The count is kept in a local because the member is gone after the delete, and the single
  // atomic decrement lets just one caller see 0.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT CTrimvantageSyncProviderObjHandler::Setup(REPLSETUP* setup) {
  Log("Setup");
  if (!setup) return E_INVALIDARG;
  if (!setup->read) {
    // Only the pointer is kept, so the setup must stay alive until Reset; SetPacket may also store
    // a new item in it.
    writeSetup_ = setup;
    return S_OK;
  }
  readSetup_ = setup;
  if (!packet_) packet_ = new (std::nothrow) BYTE[kPacketSize];
  return packet_ ? S_OK : E_OUTOFMEMORY;
}

HRESULT CTrimvantageSyncProviderObjHandler::Reset(REPLSETUP* setup) {
  Log("Reset");
  if (!setup) return E_INVALIDARG;
  // Ends the life of the data GetPacket handed out; a later read needs Setup again for a new
  // buffer.
  delete[] packet_;
  packet_ = nullptr;
  // The host may free the setup once it is reset; nothing reads it afterwards.
  if (setup == readSetup_) readSetup_ = nullptr;
  if (setup == writeSetup_) writeSetup_ = nullptr;
  return S_OK;
}

HRESULT CTrimvantageSyncProviderObjHandler::GetPacket(const BYTE** data, DWORD* size, DWORD) {
  Log("GetPacket");
  if (!data || !size) return E_INVALIDARG;
  const CItemObject* item = packet_ && readSetup_ ? AsItemObject(readSetup_->item) : nullptr;
  if (!item) return REPL_E_PACKET_NOT_READ;
  HANDLE file = CreateFileA(item->name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return REPL_E_PACKET_NOT_READ;
  // The item goes as one packet; a file that does not fit would arrive cut short as if whole.
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  DWORD done = 0;
  // A file of 4000 bytes passes and one of 4001 is refused; an empty file goes as a packet of 0
  // bytes. As done must equal low, a short read is refused too.
  const bool read = low != INVALID_FILE_SIZE && high == 0 && low <= kPacketSize &&
                    ReadFile(file, packet_, kPacketSize, &done, nullptr) && done == low;
  CloseHandle(file);
  if (!read) return REPL_E_PACKET_NOT_READ;
  *data = packet_;
  *size = done;
  return REPL_S_LAST_PACKET;
}

HRESULT CTrimvantageSyncProviderObjHandler::SetPacket(const BYTE* data, DWORD size) {
  Log("SetPacket");
  if (!data) return E_INVALIDARG;
  if (!writeSetup_) return REPL_E_PACKET_NOT_WRITTEN;
  if ((writeSetup_->flags & REPLSETUP_NEW_OBJECT) && !writeSetup_->item) {
    auto* item = new (std::nothrow) CItemObject;
    if (!item) return REPL_E_PACKET_NOT_WRITTEN;
    // The path comes from the folder, not from the host, and the object is handed over through the
    // setup.
    SetObjectName(item, folder_->GetSyncFileName());
    writeSetup_->item = item;
  }
  const CItemObject* item = AsItemObject(writeSetup_->item);
  if (!item) return REPL_E_PACKET_NOT_WRITTEN;
  // CREATE_ALWAYS empties an existing file, so the packet must hold the whole contents; a second
  // call replaces the first one's bytes.
  HANDLE file = CreateFileA(item->name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return REPL_E_PACKET_NOT_WRITTEN;
  DWORD done = 0;
  const bool written = WriteFile(file, data, size, &done, nullptr) && done == size;
  // Closed whether or not the write succeeded, and a failed close counts as a failed write.
  const bool closed = CloseHandle(file);
  return written && closed ? S_OK : REPL_E_PACKET_NOT_WRITTEN;
}

HRESULT CTrimvantageSyncProviderObjHandler::DeleteObj(REPLSETUP* setup) {
  Log("DeleteObj");
  if (!setup) return E_INVALIDARG;
  return folder_->DeleteItem(AsItemObject(setup->item));
}
