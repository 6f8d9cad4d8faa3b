// The database handle: error text, row-id map, header record and the database lifecycle.
#include <cstdarg>
#include <cstdio>

#include "engine/Nox.h"
#include "engine/NoxEnvironment.h"

void NoxSetError(NOX_DB* db, const char* format, ...) {
  if (!db) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(db->errorText, sizeof db->errorText, format, args);
  va_end(args);
}

CZpoContext* NoxGetContext(const NOX_DB* db) {
  return db && db->environment ? db->environment->GetContext() : nullptr;
}

std::uint16_t NoxRowIDToRecord(const NOX_DB* db, std::uint16_t rowID) {
  if (!db || rowID == 0 || rowID > db->rowIDMap.size()) return 0;
  return db->rowIDMap[rowID - 1];
}
