// The object handler of the provider's folder: turns the item file into one packet and a packet
// back into the item file. The host gets one from each GetFolderInfo and holds it until its last
// Release; while it lives it holds the folder's store, so that the folder (and the library) stay.
#pragma once

#include <atomic>

#include "platform/ce/Repl.h"

class CTrimvantageSyncProviderFolder;

// The room of the one packet an item fits in.
inline constexpr DWORD kPacketSize = 4000;

class CTrimvantageSyncProviderObjHandler final : public IReplObjHandler {
 public:
  explicit CTrimvantageSyncProviderObjHandler(CTrimvantageSyncProviderFolder* folder);
  CTrimvantageSyncProviderObjHandler(const CTrimvantageSyncProviderObjHandler&) = delete;
  CTrimvantageSyncProviderObjHandler& operator=(const CTrimvantageSyncProviderObjHandler&) = delete;

  // IID_IUnknown only.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // A read setup gets the packet buffer; a write setup is only kept.
  HRESULT Setup(REPLSETUP* setup) override;
  // Frees the packet buffer.
  HRESULT Reset(REPLSETUP* setup) override;
  // The read item's file, up to kPacketSize bytes, as the last packet (REPL_S_LAST_PACKET);
  // REPL_E_PACKET_NOT_READ without an item, its file or a packet buffer.
  HRESULT GetPacket(const BYTE** data, DWORD* size, DWORD recommendedSize) override;
  // Writes the packet as the whole item file (a new object becomes the item file first);
  // REPL_E_PACKET_NOT_WRITTEN when it cannot.
  HRESULT SetPacket(const BYTE* data, DWORD size) override;
  HRESULT DeleteObj(REPLSETUP* setup) override;

 private:
  ~CTrimvantageSyncProviderObjHandler();

  std::atomic<ULONG> references_{1};
  CTrimvantageSyncProviderFolder* const folder_;
  REPLSETUP* readSetup_ = nullptr;
  REPLSETUP* writeSetup_ = nullptr;
  BYTE* packet_ = nullptr;
};
