// The checks mirror how libmdb walks a file: which page numbers it reads, which row offsets it
// takes, how it cracks a row, how far it follows a long value and how it parses a property blob.
// Where libmdb would read past a buffer, loop for ever or stop the process, the file is refused.
#include "platform/ado/jet/JetFileCheck.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

#include "base/Bytes.h"
#include "platform/ado/jet/JetFormat.h"

namespace jet {
namespace {

using base::bytes::GetU16LE;
using base::bytes::GetU32LE;
using namespace format;

constexpr std::uint8_t kTypeInteger = 0x03;
constexpr std::uint8_t kTypeLong = 0x04;
constexpr std::uint8_t kTypeText = 0x0A;
constexpr std::uint8_t kTypeOle = 0x0B;
constexpr std::uint8_t kTypeMemo = 0x0C;
constexpr std::size_t kMaxDefinitionPages = 64;
constexpr std::uint32_t kMaxIndexes = 64;
constexpr std::size_t kMaxRowsLibmdbReads = 1000;
constexpr std::size_t kMaxChainPieces = 0x01000000 / 4 + 1;
// libmdb binds a catalogue name into 256 bytes of UTF-8.
constexpr std::size_t kMaxCatalogNameBytes = 168;
constexpr std::size_t kMaxCompressedCatalogNameBytes = 127;

struct ColumnDef {
  std::uint8_t type = 0;
  std::uint8_t number = 0;
  std::uint16_t varIndex = 0;
  std::uint16_t fixedOffset = 0;
  std::uint16_t size = 0;
  bool fixed = false;
  std::string name;  // ASCII-folded, for matching catalogue columns
};

struct TableDef {
  std::uint16_t varColumns = 0;
  std::vector<ColumnDef> columns;  // in column-number order, as libmdb sorts them
  std::uint32_t usedMap = 0;
  std::uint32_t freeMap = 0;
  std::uint32_t rowCount = 0;  // the rows the definition says the table holds
};

struct Field {
  bool present = false;  // not null
  std::size_t start = 0;
  std::size_t size = 0;
};

class Walker {
 public:
  Walker(const std::vector<std::uint8_t>& file, std::string* error)
      : file_(file), pages_(static_cast<std::uint32_t>(file.size() / kPageSize)), error_(error) {}

  bool Fail(const std::string& why) const {
    *error_ = why;
    return false;
  }

  const std::uint8_t* Page(std::uint32_t n) const { return file_.data() + static_cast<std::size_t>(n) * kPageSize; }
  std::uint32_t Pages() const { return pages_; }

  // As libmdb finds row `row` of a page: its start and length; false where libmdb would fail.
  bool FindRow(std::uint32_t page, unsigned row, std::size_t* start, std::size_t* size) const {
    if (page >= pages_ || row > kMaxRowsLibmdbReads) return false;
    const std::uint8_t* p = Page(page);
    if (row >= GetU16LE(p + kDataRowCountOffset)) return false;
    const std::size_t raw = GetU16LE(p + kDataRowsOffset + 2 * row) & kRowOffsetMask;
    const std::size_t next = row == 0 ? kPageSize : (GetU16LE(p + kDataRowsOffset + 2 * (row - 1)) & kRowOffsetMask);
    if (raw >= kPageSize || raw > next || next > kPageSize) return false;
    *start = raw;
    *size = next - raw;
    return true;
  }

  bool FindPointer(std::uint32_t pointer, std::size_t* start, std::size_t* size) const {
    return FindRow(pointer >> 8, pointer & 0xFF, start, size);
  }

  bool Definition(std::uint32_t tdefPage, TableDef* def) const {
    const std::string where = "the table definition at page " + std::to_string(tdefPage);
    // The definition as libmdb reads it: the first page whole, then each continuation page from
    // its offset 8 on.
    std::vector<std::uint8_t> stream;
    std::set<std::uint32_t> seen;
    std::uint32_t page = tdefPage;
    while (true) {
      if (page >= pages_ || page == 0) return Fail(where + " names a page outside the file");
      if (Page(page)[0] != kPageTdef) return Fail(where + " continues on a page that is no table definition");
      if (!seen.insert(page).second || seen.size() > kMaxDefinitionPages) return Fail(where + " runs in a circle");
      const std::uint8_t* p = Page(page);
      stream.insert(stream.end(), p + (stream.empty() ? 0 : 8), p + kPageSize);
      page = GetU32LE(p + 4);
      if (page == 0) break;
    }
    const std::uint8_t* s = stream.data();
    const std::size_t columns = GetU16LE(s + kTdefColumnCountOffset);
    def->varColumns = GetU16LE(s + kTdefVarColumnsOffset);
    const std::uint32_t indexes = GetU32LE(s + kTdefIndexCountOffset);
    const std::uint32_t realIndexes = GetU32LE(s + kTdefRealIndexCountOffset);
    def->usedMap = GetU32LE(s + kTdefUsedPagesOffset);
    def->freeMap = GetU32LE(s + kTdefFreePagesOffset);
    def->rowCount = GetU32LE(s + kTdefRowCountOffset);
    if (columns > kMaxColumns + 1 || def->varColumns > columns) return Fail(where + " has impossible column counts");
    if (indexes > kMaxIndexes || realIndexes > indexes) return Fail(where + " has impossible index counts");
    std::size_t pos = kTdefColumnsOffset + realIndexes * kRealIndexEntrySize;
    if (pos + columns * kColumnEntrySize > stream.size()) return Fail(where + " is cut off");
    for (std::size_t i = 0; i < columns; ++i) {
      const std::uint8_t* c = s + pos + i * kColumnEntrySize;
      ColumnDef col;
      col.type = c[0];
      col.number = c[5];
      col.varIndex = GetU16LE(c + 7);
      col.fixed = (c[15] & kColumnFixed) != 0;
      col.fixedOffset = GetU16LE(c + 21);
      col.size = GetU16LE(c + 23);
      if (col.fixedOffset + static_cast<std::size_t>(col.size) > kPageSize) return Fail(where + " has a column larger than a page");
      def->columns.push_back(col);
    }
    pos += columns * kColumnEntrySize;
    for (std::size_t i = 0; i < columns; ++i) {
      if (pos + 2 > stream.size()) return Fail(where + " is cut off in its column names");
      const std::size_t length = GetU16LE(s + pos);
      pos += 2;
      if (pos + length > stream.size()) return Fail(where + " is cut off in its column names");
      for (std::size_t k = 0; k + 1 < length; k += 2) {
        const char16_t unit = static_cast<char16_t>(s[pos + k] | (s[pos + k + 1] << 8));
        def->columns[i].name.push_back(unit < 0x80 ? static_cast<char>(std::tolower(unit)) : '?');
      }
      pos += length;
    }
    // Physical indexes: their key columns must be columns of the table.
    const std::size_t realStart = pos;
    if (pos + realIndexes * kRealIndexDefinitionSize + indexes * kLogicalIndexDefinitionSize > stream.size()) {
      return Fail(where + " is cut off in its indexes");
    }
    for (std::uint32_t i = 0; i < realIndexes; ++i) {
      const std::uint8_t* r = s + realStart + i * kRealIndexDefinitionSize + 4;
      for (std::size_t k = 0; k < kMaxIndexColumns; ++k) {
        const std::uint16_t number = GetU16LE(r + 3 * k);
        if (number != 0xFFFF && number >= columns) return Fail(where + " indexes a column it does not have");
      }
    }
    pos += realIndexes * kRealIndexDefinitionSize;
    // libmdb pairs each physical index with the next logical one that is no foreign key.
    std::uint32_t logical = 0;
    for (std::uint32_t i = 0; i < realIndexes; ++i) {
      while (logical < indexes && s[pos + logical * kLogicalIndexDefinitionSize + 23] == 2) ++logical;
      if (logical >= indexes) return Fail(where + " has an index without its description");
      ++logical;
    }
    pos += indexes * kLogicalIndexDefinitionSize;
    for (std::uint32_t i = 0; i < indexes; ++i) {
      if (pos + 2 > stream.size()) return Fail(where + " is cut off in its index names");
      pos += 2 + GetU16LE(s + pos);
      if (pos > stream.size()) return Fail(where + " is cut off in its index names");
    }
    std::stable_sort(def->columns.begin(), def->columns.end(),
                     [](const ColumnDef& a, const ColumnDef& b) { return a.number < b.number; });
    return true;
  }

  bool CutOff(const std::string& where, std::uint64_t page) const {
    return Fail("the file is cut off: " + where + " has its rows on page " + std::to_string(page) + ", but the file ends after page " +
                std::to_string(pages_ - 1));
  }

  // The data pages a usage map names, in the order libmdb visits them.
  bool MapPages(std::uint32_t pointer, const std::string& where, std::vector<std::uint32_t>* pages) const {
    std::size_t start = 0;
    std::size_t size = 0;
    if (!FindPointer(pointer, &start, &size)) return Fail(where + " has a page map outside the file");
    const std::uint8_t* map = Page(pointer >> 8) + start;
    if (size < 5 || (map[0] != 0 && map[0] != 1)) return Fail(where + " has a page map of unknown form");
    if (map[0] == 0) {
      const std::uint32_t first = GetU32LE(map + 1);
      for (std::size_t i = 0; i < (size - 5) * 8; ++i) {
        if (map[5 + i / 8] & (1u << (i % 8))) {
          const std::uint64_t page = static_cast<std::uint64_t>(first) + i;
          // libmdb would stop at the first page it cannot read and call the rows before it all.
          if (page >= pages_) return CutOff(where, page);
          pages->push_back(static_cast<std::uint32_t>(page));
        }
      }
      return true;
    }
    const std::size_t bitsPerPage = (kPageSize - 4) * 8;
    for (std::size_t m = 0; m < (size - 1) / 4; ++m) {
      const std::uint32_t mapPage = GetU32LE(map + 1 + 4 * m);
      if (mapPage == 0) continue;
      if (mapPage >= pages_) return Fail(where + " has a page map naming a page outside the file");
      const std::uint8_t* bits = Page(mapPage) + 4;
      for (std::size_t i = 0; i < bitsPerPage; ++i) {
        if (bits[i / 8] & (1u << (i % 8))) {
          const std::uint64_t page = m * bitsPerPage + i;
          if (page >= pages_) return CutOff(where, page);
          pages->push_back(static_cast<std::uint32_t>(page));
        }
      }
    }
    return true;
  }

  // Cracks one row as libmdb does; false when libmdb would skip the row (fields then unset).
  bool Crack(const TableDef& def, const std::uint8_t* page, std::size_t start, std::size_t size,
             std::vector<Field>* fields, bool* maskShort) const {
    *maskShort = false;
    if (size < 2) return false;
    const std::size_t rowEnd = start + size - 1;
    const std::size_t columns = GetU16LE(page + start);
    const std::size_t maskSize = (columns + 7) / 8;
    if (maskSize + 1 >= rowEnd) return false;
    const std::uint8_t* mask = page + rowEnd - maskSize + 1;
    std::size_t varColumns = 0;
    std::vector<std::size_t> offsets;
    if (def.varColumns > 0) {
      varColumns = GetU16LE(page + rowEnd - maskSize - 1);
      if (maskSize + 3 + varColumns * 2 + 2 > rowEnd) return false;
      for (std::size_t i = 0; i <= varColumns; ++i) offsets.push_back(GetU16LE(page + rowEnd - maskSize - 3 - 2 * i));
    }
    const std::size_t fixedColumns = columns - varColumns;
    std::size_t fixedFound = 0;
    fields->assign(def.columns.size(), Field{});
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
      const ColumnDef& c = def.columns[i];
      Field& f = (*fields)[i];
      const std::size_t byte = c.number / 8;
      if (byte >= maskSize) {
        *maskShort = true;
        f.present = false;
      } else {
        f.present = (mask[byte] & (1u << (c.number % 8))) != 0;
      }
      long long fieldStart = 0;
      long long fieldSize = 0;
      if (c.fixed && fixedFound < fixedColumns) {
        fieldStart = static_cast<long long>(start + c.fixedOffset + 2);
        fieldSize = c.size;
        ++fixedFound;
      } else if (!c.fixed && c.varIndex < varColumns) {
        fieldStart = static_cast<long long>(start + offsets[c.varIndex]);
        fieldSize = static_cast<long long>(offsets[c.varIndex + 1]) - static_cast<long long>(offsets[c.varIndex]);
      } else {
        f.present = false;
        continue;
      }
      if (fieldSize < 0 || fieldStart + fieldSize > static_cast<long long>(start + size)) return false;
      f.start = static_cast<std::size_t>(fieldStart);
      f.size = static_cast<std::size_t>(fieldSize);
    }
    return true;
  }

  // Follows a memo or OLE value from its 12-byte header; fills *data when asked.
  bool LongValue(const std::uint8_t* header, std::size_t fieldSize, const std::string& where,
                 std::vector<std::uint8_t>* data) const {
    const std::uint32_t lengthAndKind = GetU32LE(header);
    const std::uint32_t pointer = GetU32LE(header + 4);
    std::size_t start = 0;
    std::size_t size = 0;
    if (lengthAndKind & kLongValueInline) {
      if (data) data->assign(header + kLongValueHeaderSize, header + fieldSize);
      return true;
    }
    if (lengthAndKind & kLongValueSinglePage) {
      if (!FindPointer(pointer, &start, &size)) return Fail(where + " points to a long value outside the file");
      if (data) data->assign(Page(pointer >> 8) + start, Page(pointer >> 8) + start + size);
      return true;
    }
    if (lengthAndKind & 0xF0000000u) return true;  // a kind libmdb leaves alone
    std::set<std::uint32_t> seen;
    std::uint32_t next = pointer;
    while (next != 0) {
      if (!seen.insert(next).second || seen.size() > kMaxChainPieces) return Fail(where + " has a long value that runs in a circle");
      if (!FindPointer(next, &start, &size)) return Fail(where + " has a long value piece outside the file");
      if (size < 4) break;
      const std::uint8_t* row = Page(next >> 8) + start;
      if (data) data->insert(data->end(), row + 4, row + size);
      next = GetU32LE(row);
    }
    return true;
  }

  // A property blob as libmdb parses it: every loop must move forward and stay inside.
  bool Properties(const std::vector<std::uint8_t>& blob, const std::string& where) const {
    const std::string bad = where + " has damaged properties";
    if (blob.size() < 4 || blob[3] != 0 ||
        !(std::equal(blob.begin(), blob.begin() + 3, "MR2") || std::equal(blob.begin(), blob.begin() + 3, "KKD"))) {
      return Fail(bad);
    }
    std::size_t names = 0;
    bool haveNames = false;
    std::size_t pos = 4;
    while (pos < blob.size()) {
      if (pos + 6 > blob.size()) return Fail(bad);
      const std::size_t length = GetU32LE(blob.data() + pos);
      const std::uint16_t type = GetU16LE(blob.data() + pos + 4);
      if (length < 6 || length > blob.size() - pos) return Fail(bad);
      const std::uint8_t* body = blob.data() + pos + 6;
      const std::size_t bodySize = length - 6;
      if (type == 0x80) {
        names = 0;
        haveNames = true;
        std::size_t p = 0;
        while (p < bodySize) {
          if (p + 2 > bodySize) return Fail(bad);
          p += 2 + GetU16LE(body + p);
          if (p > bodySize) return Fail(bad);
          ++names;
        }
      } else if (type <= 2 && haveNames) {
        if (bodySize < 6) return Fail(bad);
        std::size_t p = 6 + GetU16LE(body + 4);
        if (p > bodySize) return Fail(bad);
        while (p < bodySize) {
          if (p + 8 > bodySize) return Fail(bad);
          const std::size_t entry = GetU16LE(body + p);
          const std::size_t element = GetU16LE(body + p + 4);
          const std::size_t valueSize = GetU16LE(body + p + 6);
          if (element >= names || p + 8 + valueSize > bodySize) break;
          if (entry < 8) return Fail(bad);
          p += entry;
        }
      }
      pos += length;
    }
    return true;
  }

  // Rows of a table with their fields, for each valid row libmdb returns. Every page the table's
  // map names must be one of its data pages, and the rows found must be as many as its definition
  // declares: libmdb passes over a page or a row it cannot use with a warning, which would make a
  // damaged table read as a smaller sound one.
  template <typename Visit>
  bool Rows(std::uint32_t tdefPage, const TableDef& def, const std::string& where, Visit visit) const {
    std::vector<std::uint32_t> dataPages;
    if (!MapPages(def.usedMap, where, &dataPages)) return false;
    std::vector<std::uint32_t> unused;
    if (!MapPages(def.freeMap, where, &unused)) return false;
    std::vector<Field> fields;
    std::uint64_t found = 0;
    for (std::uint32_t page : dataPages) {
      const std::uint8_t* p = Page(page);
      if (p[0] == kPageData && std::equal(p + 4, p + 8, "LVAL")) continue;  // its long values
      if (p[0] != kPageData || GetU32LE(p + 4) != tdefPage) {
        return Fail(where + " has page " + std::to_string(page) + " among its data, but that page is no data page of it");
      }
      const unsigned rows = GetU16LE(p + kDataRowCountOffset);
      for (unsigned r = 0; r < rows && r <= kMaxRowsLibmdbReads; ++r) {
        const std::size_t raw = GetU16LE(p + kDataRowsOffset + 2 * r);
        if (raw & 0x4000) continue;  // deleted
        std::size_t start = 0;
        std::size_t size = 0;
        bool maskShort = false;
        if (!FindRow(page, r, &start, &size) || size == 0 || !Crack(def, p, start, size, &fields, &maskShort)) {
          return Fail(where + " has a damaged row (row " + std::to_string(r) + " of page " + std::to_string(page) + ")");
        }
        ++found;
        if (!visit(p, fields, maskShort)) return false;
      }
    }
    if (found != def.rowCount) {
      return Fail(where + " declares " + std::to_string(def.rowCount) + " rows, but " + std::to_string(found) +
                  " are in the file");
    }
    return true;
  }

 private:
  const std::vector<std::uint8_t>& file_;
  std::uint32_t pages_;
  std::string* error_;
};

bool IsLongColumn(std::uint8_t type) { return type == kTypeMemo || type == kTypeOle; }

}  // namespace

bool FileCheck::Header(std::string* error) const {
  auto refuse = [error](const char* why) {
    *error = why;
    return false;
  };
  if (file_.empty()) return refuse("the file is empty");
  const auto signedAs = [this](const char* signature) {
    return file_.size() >= kSignatureOffset + kSignatureSize &&
           std::equal(signature, signature + kSignatureSize, file_.begin() + kSignatureOffset);
  };
  if (file_[0] != kPageDefinition || !(signedAs(kJetSignature) || signedAs(kAceSignature))) {
    return refuse("the file is no Access database");
  }
  if (file_.size() <= kScrambledOffset + kScrambledSizeJet4) return refuse("the file is cut off in its first page");
  const std::uint8_t version = file_[kVersionOffset];
  if (version == kVersionJet3) return refuse("the file is an Access 97 (Jet 3) database; only Jet 4 files are read");
  if (version >= kVersionAceFirst || signedAs(kAceSignature)) {
    return refuse("the file is an Access 2007 or later (.accdb) database; only Jet 4 (.mdb) files are read");
  }
  if (version != kVersionJet4) return refuse("the file is no Jet 4 Access database");
  if (file_.size() % kPageSize != 0) return refuse("the file is cut off (its length is no whole number of pages)");
  std::uint8_t header[kScrambledSizeJet4];
  std::copy(file_.begin() + kScrambledOffset, file_.begin() + kScrambledOffset + kScrambledSizeJet4, header);
  ScrambleHeader(header);
  const auto at = [&header](std::size_t offset) { return header + (offset - kScrambledOffset); };
  if (GetU32LE(at(kDatabaseKeyOffset)) != 0) return refuse("the file is encrypted");
  // Without the password the file cannot be opened; libmdb would read it regardless.
  double created = 0;
  std::memcpy(&created, at(kCreatedOffset), sizeof created);
  std::uint8_t mask[4] = {};
  if (std::isfinite(created) && created > INT32_MIN && created < INT32_MAX) {
    base::bytes::PutU32LE(mask, static_cast<std::uint32_t>(static_cast<std::int32_t>(created)));
  }
  bool zeros = true;
  bool maskOnly = true;
  for (std::size_t i = 0; i < kPasswordSize; ++i) {
    const std::uint8_t b = at(kPasswordOffset)[i];
    zeros = zeros && b == 0;
    maskOnly = maskOnly && b == mask[i % 4];
  }
  if (!zeros && !maskOnly) return refuse("the file is protected by a password");
  if (file_.size() / kPageSize <= kCatalogPage) return refuse("the file is cut off before its catalogue");
  return true;
}

bool FileCheck::Table(std::uint32_t tdefPage, std::string* error) const {
  Walker walker(file_, error);
  TableDef def;
  if (!walker.Definition(tdefPage, &def)) return false;
  const std::string where =
      tdefPage == kCatalogPage ? std::string("the file's catalogue") : "the table at page " + std::to_string(tdefPage);
  return walker.Rows(tdefPage, def, where, [&](const std::uint8_t* page, const std::vector<Field>& fields, bool maskShort) {
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
      if (!IsLongColumn(def.columns[i].type)) continue;
      if (maskShort) return walker.Fail(where + " has a row whose null mask misses a long value");
      const Field& f = fields[i];
      if (!f.present || f.size < kLongValueHeaderSize) continue;
      if (!walker.LongValue(page + f.start, f.size, where, nullptr)) return false;
    }
    return true;
  });
}

bool FileCheck::Catalogue(std::string* error) const {
  if (!Table(kCatalogPage, error)) return false;
  Walker walker(file_, error);
  TableDef def;
  if (!walker.Definition(kCatalogPage, &def)) return false;
  // libmdb binds these by name (first match, letter case ignored) into buffers sized for them.
  auto find = [&def](std::string_view name) -> int {
    for (std::size_t i = 0; i < def.columns.size(); ++i) {
      if (def.columns[i].name == name) return static_cast<int>(i);
    }
    return -1;
  };
  const int id = find("id");
  const int name = find("name");
  const int type = find("type");
  const int flags = find("flags");
  const int props = find("lvprop");
  if (id < 0 || name < 0 || type < 0 || flags < 0 || props < 0 || def.columns[id].type != kTypeLong ||
      def.columns[name].type != kTypeText || def.columns[type].type != kTypeInteger ||
      def.columns[flags].type != kTypeLong || def.columns[props].type != kTypeOle) {
    *error = "the file's catalogue lacks the columns of an Access catalogue";
    return false;
  }
  return walker.Rows(kCatalogPage, def, "the file's catalogue", [&](const std::uint8_t* page, const std::vector<Field>& fields, bool maskShort) {
    if (maskShort) return walker.Fail("the file's catalogue has a row whose null mask is cut short");
    const Field& n = fields[name];
    if (n.present) {
      const bool compressed = n.size >= 2 && page[n.start] == 0xFF && page[n.start + 1] == 0xFE;
      if (n.size > (compressed ? kMaxCompressedCatalogNameBytes : kMaxCatalogNameBytes)) {
        return walker.Fail("the file's catalogue holds a name too long for an Access object");
      }
    }
    const Field& p = fields[props];
    if (!p.present) return true;
    if (p.size < kLongValueHeaderSize) return walker.Fail("the file's catalogue has damaged properties");
    std::vector<std::uint8_t> blob;
    if (!walker.LongValue(page + p.start, p.size, "the file's catalogue", &blob)) return false;
    return walker.Properties(blob, "the file's catalogue");
  });
}

}  // namespace jet
