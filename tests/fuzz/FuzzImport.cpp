// An Access file of any content imported into an engine database: the checks before the reader,
// the reader, the schema reading and the row copy must refuse what they cannot use, never crash.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/exchange/AccessImport.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string access = tv::fuzz::FilePath("Fuzz.mdb");
  static const std::string database = tv::fuzz::FilePath("Fuzz.wde");
  if (std::FILE* f = std::fopen(access.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    std::abort();
  }
  ExchangeFailures failures;
  (void)ImportFromAccess(access, database, NOX_DEFAULT_SIZES, &tv::fuzz::Environment(), &failures);
  std::remove(database.c_str());
  return 0;
}
