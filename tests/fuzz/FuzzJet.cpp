// An Access file of any content read whole through the Jet reader: the checks before libmdb, the
// catalogue, every table definition and every value of every row.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ado/jet/JetModel.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = tv::fuzz::FilePath("Fuzz.mdb");
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    std::abort();
  }
  jet::Database database;
  std::string error;
  // Either result is fine; only a crash, a hang or a sanitizer report is a finding.
  (void)jet::ReadDatabase(path, &database, &error);
  return 0;
}
