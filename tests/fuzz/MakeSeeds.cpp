// Writes the binary seeds of the record, open and script targets under the corpus folder given as
// the only argument: the stored records of the fixed schema's table Food, and whole database files
// of the fixed schema, in both byte orders (for the script target each behind a byte of choices). The text seeds of the other targets are written by hand.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/NoxEnvironment.h"
#include "engine/NoxSchema.h"
#include "engine/NoxTableLists.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(f);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds CORPUS-FOLDER\n");
    return 2;
  }
  const std::string root = argv[1];
  for (int handheld = 0; handheld < 2; ++handheld) {
    const char* order = handheld ? "handheld" : "desktop";
    NOX_DB* db = tv::fuzz::SchemaDB(handheld);
    NOX_TBLDESC* loaded = nullptr;
    if (NoxLoadTableDesc(db, "Food", &loaded) != NOX_OK) return 1;
    std::unique_ptr<NOX_TBLDESC> desc(loaded);
    std::vector<NOX_RCDENTRY> rows;
    if (NoxReadRcdEntries(db, desc->IndexRowID(), desc->RecordCount(), &rows) != ZPO_ERR_NONE) return 1;
    CZpoContext* zpo = NoxGetContext(db);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::uint16_t record = NoxRowIDToRecord(db, rows[i].rowID);
      std::uint16_t size = 0;
      if (zpo->zpoGetRecordSize(db->openDatabase, record, &size) != ZPO_ERR_NONE) return 1;
      std::vector<std::uint8_t> bytes(1u + size, static_cast<std::uint8_t>(handheld));
      if (zpo->zpoReadRecord(db->openDatabase, record, bytes.data() + 1, 0, size) != ZPO_ERR_NONE) return 1;
      WriteFile(root + "/record/" + order + "-row" + std::to_string(i + 1), bytes);
    }

    const std::string path = tv::fuzz::FilePath((std::string("Seed-") + order + ".wde").c_str());
    NOX_DB file{};
    file.environment = &tv::fuzz::Environment();
    file.creator = db->creator;
    std::memcpy(file.type, "DATA", 4);
    std::snprintf(file.path, sizeof file.path, "%s", path.c_str());
    file.storageKind = NOX_KIND_DESKTOP;
    file.handheldByteOrder = static_cast<std::uint16_t>(handheld);
    tv::fuzz::MakeSchemaDB(&file, NOX_DBSIZES{40, 160, 64});
    if (NoxCloseDatabase(&file) != NOX_OK) return 1;
    const std::vector<std::uint8_t> whole = ReadFile(path);
    WriteFile(root + "/open/" + order + ".wde", whole);
    // The script target's input is one byte of script choices, then the file.
    for (const std::uint8_t choices : {0x00, 0x21, 0x4A, 0xB3, 0xFF}) {
      std::vector<std::uint8_t> input(1 + whole.size());
      input[0] = choices;
      std::copy(whole.begin(), whole.end(), input.begin() + 1);
      char name[32];
      std::snprintf(name, sizeof name, "%s-%02x", order, choices);
      WriteFile(root + "/script/" + name, input);
    }
  }
  return 0;
}
