// The numbered records of an open database for callers outside the engine: each call passes the
// storage layer's answer through unchanged.
#include "engine/NoxRawRecords.h"

#include "engine/Nox.h"
#include "engine/storage/ZpoContext.h"

// OnStorage hands storage results back without translating them, so the two sets of codes must
// agree in value. Renumbering one of these four on either side alone stops the build here.
static_assert(NOX_RCDERR_NONE == ZPO_ERR_NONE && NOX_RCDERR_FAILED == ZPO_ERR_FAILED &&
                  NOX_RCDERR_INACTIVE_DB == ZPO_ERR_INACTIVE_DB && NOX_RCDERR_NOT_FOUND == ZPO_ERR_NOT_FOUND,
              "a record result is the storage layer's own");

namespace {

// Runs `call` on the handle's storage context and open database; INACTIVE_DB without a context.
// A failure the system gave leaves its code in the handle (NOX_DB::systemError).
template <typename Call>
NOX_RCDERR OnStorage(NOX_DB* db, Call call) {
  CZpoContext* zpo = db ? NoxGetContext(db) : nullptr;
  if (!zpo) return NOX_RCDERR_INACTIVE_DB;
  // Cleared before the call so that a code found afterwards belongs to this call and not to an
  // earlier one.
  zpoClearSystemError();
  const NOX_RCDERR err = call(*zpo, db->openDatabase);
  // The handle's code changes only when the call failed and the system gave a code. After a
  // success, or a failure without a code, the earlier value stays, so it means something only
  // beside a failed result.
  if (const std::uint32_t code = zpoTakeSystemError(); err != NOX_RCDERR_NONE && code != 0) db->systemError = code;
  return err;
}

}  // namespace

NOX_RCDERR NoxGetStoredCount(NOX_DB* db, std::uint16_t* count) {
  // Without a handle or context the lambda never runs and `count` is left untouched, so the result
  // has to be checked before the value is used. The same holds for the other calls here that fill
  // in an output.
  return OnStorage(db, [&](CZpoContext& zpo, ZPO_DBREF ref) { return zpo.zpoGetRecordCount(ref, count); });
}

NOX_RCDERR NoxGetStoredAttr(NOX_DB* db, std::uint16_t record, std::uint16_t* attr) {
  return OnStorage(db, [&](CZpoContext& zpo, ZPO_DBREF ref) { return zpo.zpoGetRecordAttr(ref, record, attr); });
}

NOX_RCDERR NoxSetStoredAttr(NOX_DB* db, std::uint16_t record, std::uint16_t attr) {
  return OnStorage(db, [&](CZpoContext& zpo, ZPO_DBREF ref) { return zpo.zpoSetRecordAttr(ref, record, attr); });
}

NOX_RCDERR NoxGetStoredSize(NOX_DB* db, std::uint16_t record, std::uint16_t* size) {
  return OnStorage(db, [&](CZpoContext& zpo, ZPO_DBREF ref) { return zpo.zpoGetRecordSize(ref, record, size); });
}

NOX_RCDERR NoxReadStored(NOX_DB* db, std::uint16_t record, void* buffer, std::uint16_t offset, std::uint16_t length) {
  // Capturing by reference is sound because OnStorage runs the lambda before it returns and does
  // not keep it.
  return OnStorage(db, [&](CZpoContext& zpo, ZPO_DBREF ref) {
    return zpo.zpoReadRecord(ref, record, buffer, offset, length);
  });
}

NOX_RCDERR NoxWriteStored(NOX_DB* db, std::uint16_t record, const void* buffer, std::uint16_t offset,
                          std::uint16_t length) {
  return OnStorage(db, [&](CZpoContext& zpo, ZPO_DBREF ref) {
    return zpo.zpoWriteRecord(ref, record, buffer, offset, length);
  });
}

NOX_RCDERR NoxNewStored(NOX_DB* db, std::uint16_t* record, std::uint16_t size) {
  return OnStorage(db, [&](CZpoContext& zpo, ZPO_DBREF ref) { return zpo.zpoNewRecord(ref, record, size, 0); });
}

NOX_RCDERR NoxResizeStored(NOX_DB* db, std::uint16_t record, std::uint16_t size) {
  return OnStorage(db, [&](CZpoContext& zpo, ZPO_DBREF ref) { return zpo.zpoResizeRecord(ref, record, size); });
}

NOX_RCDERR NoxDeleteStored(NOX_DB* db, std::uint16_t record) {
  return OnStorage(db, [&](CZpoContext& zpo, ZPO_DBREF ref) { return zpo.zpoDeleteRecord(ref, record); });
}

NOX_RCDERR NoxRemoveStored(NOX_DB* db, std::uint16_t record) {
  return OnStorage(db, [&](CZpoContext& zpo, ZPO_DBREF ref) { return zpo.zpoRemoveRecord(ref, record); });
}

void NoxDiscardStoredAfterFailure(NOX_DB* db, std::uint16_t record) {
  // This does not go through OnStorage, so the cleanup leaves NOX_DB::systemError as it was, still
  // holding any code of the failure that led here. Without a handle or context it does nothing.
  if (CZpoContext* zpo = db ? NoxGetContext(db) : nullptr) zpoDiscardAfterFailure(zpo, db->openDatabase, record, true);
}

const char* NoxStoredErrorText(NOX_RCDERR err) { return CZpoContext::zpoGetErrorText(err); }
