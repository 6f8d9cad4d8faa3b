// Test helper: a database handle bound to an environment, named and kinded, in the byte order a
// test asks for. The caller keeps the environment alive while the handle is in use.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/Nox.h"
#include "engine/NoxEnvironment.h"
#include "tests/engine/storage/ZpoTestFiles.h"

namespace tv::test {

inline void BindNoxHandle(NOX_DB* db, CNoxEnvironment* env, const std::string& path, NOX_KIND kind, bool handheld) {
  db->environment = env;
  db->creator = kCreator;
  std::memcpy(db->type, "DATA", 4);
  std::snprintf(db->path, sizeof db->path, "%s", path.c_str());
  db->storageKind = kind;
  db->handheldByteOrder = handheld ? 1 : 0;
}

}  // namespace tv::test
