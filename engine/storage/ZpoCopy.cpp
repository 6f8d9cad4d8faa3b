// Copying a storage database record by record, into a target that must not exist yet. Record
// numbers are kept: a free source entry becomes a 2-byte placeholder record in the target and a
// deletion marker becomes a deletion marker at the same number.
#include <cstring>

#include "engine/storage/ZpoContext.h"

namespace {

constexpr std::uint16_t kPlaceholderSize = 2;

}  // namespace

ZPO_ERR CZpoContext::zpoCopyDatabase(ZPO_KIND sourceKind, std::uint32_t sourceCreator, std::uint32_t sourceType,
                                     const char* sourceName, std::uint16_t sourceVolume, ZPO_KIND targetKind,
                                     std::uint32_t targetCreator, std::uint32_t targetType,
                                     const char* targetName, std::uint16_t targetVolume,
                                     const ZPO_DBSIZES* sizes) {
  std::uint16_t count = 0;
  ZPO_DBREF target = 0;
  if (zpoOpenDatabase(targetKind, targetCreator, targetType, targetName, targetVolume, &count, &target) ==
      ZPO_ERR_NONE) {
    (void)zpoCloseDatabase(target);  // opened only to see that it exists
    return ZPO_ERR_EXISTS;
  }
  // The target missing is what the copy wants: the probe's failure is no failure of the copy.
  zpoClearSystemError();
  ZPO_DBREF source = 0;
  std::uint16_t sourceCount = 0;
  if (zpoOpenDatabase(sourceKind, sourceCreator, sourceType, sourceName, sourceVolume, &sourceCount, &source) !=
      ZPO_ERR_NONE) {
    return ZPO_ERR_INACTIVE_DB;
  }
  const ZPO_DBSIZES targetSizes = sizes ? *sizes : ZPO_DEFAULT_SIZES;
  if (zpoCreateDatabase(targetKind, targetCreator, targetType, targetName, targetVolume, &targetSizes) !=
          ZPO_ERR_NONE ||
      zpoOpenDatabase(targetKind, targetCreator, targetType, targetName, targetVolume, &count, &target) !=
          ZPO_ERR_NONE) {
    (void)zpoCloseDatabase(source);  // only read; the failed target is the error reported
    return ZPO_ERR_FAILED;
  }

  // The walk ends when every counted source entry has been seen, or at the source's capacity for
  // a count that says more than the entries hold (a memory database's count keeps removed records).
  ZPO_DBSIZES sourceSizes{};
  ZPO_ERR err = zpoGetDatabaseInfo(source, &sourceSizes);
  std::uint32_t seen = 0;
  for (std::uint32_t number = 1; err == ZPO_ERR_NONE && seen < sourceCount && number <= sourceSizes.recordCapacity;
       ++number) {
    const auto record = static_cast<std::uint16_t>(number);
    std::uint16_t copied = 0;
    std::uint16_t attr = 0;
    const ZPO_ERR attrErr = zpoGetRecordAttr(source, record, &attr);
    if (attrErr == ZPO_ERR_NOT_FOUND) {
      err = zpoNewRecord(target, &copied, kPlaceholderSize, record);
      continue;
    }
    if (attrErr != ZPO_ERR_NONE) {
      err = attrErr;
      break;
    }
    ++seen;
    if (attr & ZPO_ATTR_DELETED) {
      err = zpoNewRecord(target, &copied, kPlaceholderSize, record);
      if (err == ZPO_ERR_NONE) err = zpoDeleteRecord(target, copied);
      continue;
    }
    std::uint16_t size = 0;
    std::uint8_t* from = nullptr;
    std::uint16_t targetSize = 0;
    std::uint8_t* to = nullptr;
    err = zpoQueryRecord(source, record, &size, &from);
    if (err == ZPO_ERR_NONE) err = zpoNewRecord(target, &copied, size, record);
    if (err == ZPO_ERR_NONE) err = zpoQueryRecord(target, copied, &targetSize, &to);
    if (err == ZPO_ERR_NONE) {
      if (size) std::memcpy(to, from, size);
      err = zpoSetRecordAttr(target, copied, attr);
    }
    if (err == ZPO_ERR_NONE) err = zpoReleaseRecord(source, record, false);
    if (err == ZPO_ERR_NONE) err = zpoReleaseRecord(target, copied, true);
  }

  // Closing gives back whatever a failed step left queried. The source was only read; the
  // target's close writes it, so a copy whose target cannot be closed is no copy.
  (void)zpoCloseDatabase(source);
  if (const ZPO_ERR closed = zpoCloseDatabase(target); err == ZPO_ERR_NONE) err = closed;
  if (err != ZPO_ERR_NONE) {
    (void)zpoDeleteDatabase(targetKind, targetCreator, targetType, targetName, targetVolume);  // best effort
    return ZPO_ERR_FAILED;
  }
  return ZPO_ERR_NONE;
}
