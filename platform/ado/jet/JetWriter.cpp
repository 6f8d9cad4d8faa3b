// The Jet 4 writer. A file is laid out in one pass over the model, all in memory:
//
//   page 0   database definition page (version, the scrambled header region, sort order, date)
//   page 1   usage maps: row 0 the file's free-page map (empty: nothing is free), then the maps
//            of each table and index (further map pages when page 1 is full)
//   page 2   definition of MSysObjects, the catalogue every reader starts from
//   then     the other table definitions, and per table its data pages, long-value pages and
//            primary-key index pages; definitions too long for one page continue at the end.
//
// All numbers are little-endian except inside index entries, which sort as big-endian bytes.
#include "platform/ado/jet/JetWriter.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <unistd.h>

#include "base/Bytes.h"
#include "platform/ado/jet/JetFormat.h"
#include "platform/ado/jet/JetText.h"
#include "platform/win/WinTime.h"

namespace jet {
namespace {

using base::bytes::PutU16BE;
using base::bytes::PutU16LE;
using base::bytes::PutU32BE;
using base::bytes::PutU32LE;
using base::bytes::GetU16LE;
using namespace format;

using Bytes = std::vector<std::uint8_t>;

// The Append helpers shift bytes out of the value, lowest first, so the file comes out
// little-endian whatever the byte order of the host.
void Append16(Bytes* b, std::uint16_t v) {
  b->push_back(static_cast<std::uint8_t>(v));
  b->push_back(static_cast<std::uint8_t>(v >> 8));
}
void Append32(Bytes* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Append64(Bytes* b, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Copies the bit pattern of the double instead of converting its value; dates are stored this way
// too.
void AppendDouble(Bytes* b, double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  Append64(b, bits);
}
// The length prefix counts bytes, not characters: "Id" is written as 04 00 49 00 64 00. Names that
// passed NameAllowed have at most 64 units, so the 16-bit count cannot overflow for them.
void AppendName(Bytes* b, const Bytes& utf16) {
  Append16(b, static_cast<std::uint16_t>(utf16.size()));
  b->insert(b->end(), utf16.begin(), utf16.end());
}

// ---------------------------------------------------------------------------------------------
// The file image as pages.

class Image {
 public:
  // New pages are zero-filled, and the rest of the writer leans on that: row counts, page links
  // and index entry marks all start at 0 without being written. Growing the vector may move it, so
  // a pointer from Page must be fetched again afterwards.
  std::uint32_t AddPage() {
    bytes_.resize(bytes_.size() + kPageSize, 0);
    return Count() - 1;
  }
  std::uint32_t Count() const { return static_cast<std::uint32_t>(bytes_.size() / kPageSize); }
  // Valid until the next AddPage.
  std::uint8_t* Page(std::uint32_t number) { return bytes_.data() + static_cast<std::size_t>(number) * kPageSize; }
  // Hands the buffer over without a copy; the image is not to be used after this.
  Bytes Take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

// Sets up an empty page for AddRow. The row count is not written here, so the page must come fresh
// from AddPage. A long-value page carries the mark LVAL where other row pages name the page of the
// definition that owns them.
void InitRowPage(std::uint8_t* p, std::uint32_t owner, bool longValues) {
  p[0] = kPageData;
  p[1] = 0x01;
  PutU16LE(p + 2, static_cast<std::uint16_t>(kPageSize - kDataRowsOffset));
  if (longValues) {
    std::memcpy(p + 4, "LVAL", 4);
  } else {
    PutU32LE(p + 4, owner);
  }
}

// Puts `row` on the page below the rows already there; -1 when it does not fit.
int AddRow(std::uint8_t* p, const Bytes& row) {
  const unsigned n = GetU16LE(p + kDataRowCountOffset);
  if (n >= kMaxRowsPerPage) return -1;
  // Rows are packed from the end of the page downwards, so the start of the last row is where the
  // free space ends. The mask keeps only the offset part of the stored entry.
  const unsigned end = n == 0 ? kPageSize : (GetU16LE(p + kDataRowsOffset + 2 * (n - 1)) & kRowOffsetMask);
  // Where the table of row offsets would end with this row's two-byte entry added. The new row
  // must not reach below it.
  const std::size_t header = kDataRowsOffset + 2 * (n + 1);
  // The size is compared with end first because the subtraction is unsigned: a row larger than end
  // would wrap round to a huge number and seem to fit.
  if (row.size() > end || end - row.size() < header) return -1;
  const unsigned start = static_cast<unsigned>(end - row.size());
  if (!row.empty()) std::memcpy(p + start, row.data(), row.size());
  PutU16LE(p + kDataRowsOffset + 2 * n, static_cast<std::uint16_t>(start));
  PutU16LE(p + kDataRowCountOffset, static_cast<std::uint16_t>(n + 1));
  // What is left between the offset table and the lowest row. Row 0 of 17 bytes starts at
  // kPageSize - 17, so the free space is that less the header and one offset entry.
  PutU16LE(p + 2, static_cast<std::uint16_t>(start - header));
  return static_cast<int>(n);
}

// Rows of one kind (a table's data, its long values, the usage maps) filling pages in turn.
class RowSink {
 public:
  // The image is borrowed and must outlive the sink. The owner and the long-value flag apply to
  // pages the sink adds itself; a page given to StartOn must already be set up.
  RowSink(Image* image, std::uint32_t owner, bool longValues) : image_(image), owner_(owner), longValues_(longValues) {}

  // Starts on an existing page (the map page 1).
  void StartOn(std::uint32_t page) {
    current_ = page;
    pages_.push_back(page);
  }

  // The row's pointer (page << 8 | row number), or nullopt when the row exceeds an empty page.
  std::optional<std::uint32_t> Add(const Bytes& row) {
    // Only the newest page is tried. Once a row has not fitted, the sink moves on for good, and
    // the gap left on the earlier page stays unused even if a later, smaller row would fit.
    if (current_) {
      const int n = AddRow(image_->Page(*current_), row);
      if (n >= 0) return (*current_ << 8) | static_cast<std::uint32_t>(n);
    }
    current_ = image_->AddPage();
    pages_.push_back(*current_);
    InitRowPage(image_->Page(*current_), owner_, longValues_);
    const int n = AddRow(image_->Page(*current_), row);
    // The row did not fit an empty page either, so it fits none. The page just added stays in the
    // image, which is harmless because the callers give up the whole build on nullopt.
    if (n < 0) return std::nullopt;
    return (*current_ << 8) | static_cast<std::uint32_t>(n);
  }

  // The pages in the order they were first used, each listed once; UsageMap turns them into a bit
  // map.
  const std::vector<std::uint32_t>& Pages() const { return pages_; }

 private:
  Image* image_;
  std::uint32_t owner_;
  bool longValues_;
  std::optional<std::uint32_t> current_;
  std::vector<std::uint32_t> pages_;
};

// A type 0 usage map: a start page and one bit per page from there.
std::optional<Bytes> UsageMap(const std::vector<std::uint32_t>& pages) {
  Bytes map(kMinUsageMapSize, 0);
  // No pages gives an all-zero map of the smallest size, the same bytes Build writes for the
  // free-page map.
  if (pages.empty()) return map;
  const auto [lo, hi] = std::minmax_element(pages.begin(), pages.end());
  const std::size_t bits = *hi - *lo + 1;
  // Five bytes lead the map: the type, 0, and the four-byte start page. Pages 10, 12 and 19 need
  // 10 bits from start page 10, so two bytes follow: bits 0 and 2 make 0x05, bit 9 makes 0x02.
  const std::size_t size = std::max<std::size_t>(kMinUsageMapSize, 5 + (bits + 7) / 8);
  // A map has to fit in one row. The limit is on the distance between the first and last page, not
  // on how many pages are set, so pages spread far apart reach it sooner.
  if (size > kMaxRowSize) return std::nullopt;
  map.assign(size, 0);
  PutU32LE(map.data() + 1, *lo);
  for (std::uint32_t page : pages) {
    const std::size_t bit = page - *lo;
    map[5 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
  }
  return map;
}

// ---------------------------------------------------------------------------------------------
// Columns and values.

struct ColumnShape {
  bool fixed = false;
  std::uint16_t fixedSize = 0;  // bytes in the fixed area (0 for Boolean: its value is the null bit)
  std::uint16_t length = 0;     // the definition's column length
};

// One place decides what can be stored: nullopt makes LayOutColumns refuse the table before any of
// its rows is written. The three numbers are fixed, fixedSize and length.
std::optional<ColumnShape> ShapeOf(const Column& c) {
  switch (c.type) {
    case ColumnType::kBoolean: return ColumnShape{true, 0, 1};
    case ColumnType::kByte: return ColumnShape{true, 1, 1};
    case ColumnType::kInteger: return ColumnShape{true, 2, 2};
    case ColumnType::kLong: return ColumnShape{true, 4, 4};
    case ColumnType::kCurrency: return ColumnShape{true, 8, 8};
    case ColumnType::kSingle: return ColumnShape{true, 4, 4};
    case ColumnType::kDouble: return ColumnShape{true, 8, 8};
    case ColumnType::kDateTime: return ColumnShape{true, 8, 8};
    case ColumnType::kGuid: return ColumnShape{true, 16, 16};
    case ColumnType::kText:
      if (c.maxLength < 1 || c.maxLength > 255) return std::nullopt;
      // The limit is given in UTF-16 units and the definition wants bytes, so 255 characters
      // become 510.
      return ColumnShape{false, 0, static_cast<std::uint16_t>(2 * c.maxLength)};
    case ColumnType::kBinary:
      if (c.maxLength < 1 || c.maxLength > 255) return std::nullopt;
      return ColumnShape{false, 0, c.maxLength};
    case ColumnType::kMemo:
    case ColumnType::kOle: return ColumnShape{false, 0, 0};
    // Refused here, which is why EncodeValue has no encoding for it.
    case ColumnType::kNumeric: return std::nullopt;
  }
  return std::nullopt;
}

// Long values leave only a header in the row, may have their data elsewhere, and cannot be part of
// a primary key.
bool IsLong(ColumnType t) { return t == ColumnType::kMemo || t == ColumnType::kOle; }

// Filled by LayOutColumns with one entry per column in each vector, and then read by both RowBytes
// and AppendColumns, so the rows and the definition agree. For Long, Text, Double the fixed
// offsets are 0, 0, 4, the fixed area is 12 bytes and varCount is 1. The zero stored for the kind
// that does not apply carries no meaning.
struct Layout {
  std::vector<ColumnShape> shapes;
  std::vector<std::uint16_t> fixedOffset;  // per column, in the fixed area
  std::vector<std::uint16_t> varIndex;     // per column, among the variable-length ones
  std::uint16_t fixedAreaSize = 0;
  std::uint16_t varCount = 0;
};

// A value encoded for its column: the bytes of a fixed or variable field, or for Boolean the bit.
struct Encoded {
  bool isNull = true;
  bool bit = false;
  Bytes bytes;
};

std::string Describe(const Table& t, const Column& c) { return "table " + t.name + ", column " + c.name; }

// A truth value counts as 1 or 0, but a double is refused even when it is whole, so 3.0 in a Long
// column is an error and not a silent conversion.
bool IntegerOf(const Value& v, std::int64_t* out) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    *out = *i;
    return true;
  }
  if (const auto* b = std::get_if<bool>(&v)) {
    *out = *b ? 1 : 0;
    return true;
  }
  return false;
}

// Integers are widened, truth values are not accepted. A 64-bit integer beyond 2^53 may lose its
// low digits in the conversion.
bool DoubleOf(const Value& v, double* out) {
  if (const auto* d = std::get_if<double>(&v)) {
    *out = *d;
    return true;
  }
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    *out = static_cast<double>(*i);
    return true;
  }
  return false;
}

// Checks one model value against its column and leaves the file's bytes in e, which must come in
// empty because most cases append to it. On false, error names the table and the column, and
// EncodeRow adds the row number.
bool EncodeValue(const Table& t, const Column& c, const Value& v, Encoded* e, std::string* error) {
  e->isNull = std::holds_alternative<std::monostate>(v);
  if (c.type == ColumnType::kBoolean) {
    // A Boolean is never null in the file: its null bit is its value.
    std::int64_t i = 0;
    // Null skips the conversion and leaves i at 0, so a null Boolean is stored as false, even in a
    // required column.
    if (!e->isNull && !IntegerOf(v, &i)) {
      *error = "a value that is not a truth value in " + Describe(t, c);
      return false;
    }
    e->isNull = false;
    e->bit = i != 0;
    return true;
  }
  // Handled before the switch, so the cases below can rely on a value being there. A null leaves
  // bytes empty.
  if (e->isNull) {
    if (c.notNull) {
      *error = "a null value in the required " + Describe(t, c);
      return false;
    }
    return true;
  }
  auto bad = [&](const char* what) {
    *error = std::string(what) + " in " + Describe(t, c);
    return false;
  };
  std::int64_t i = 0;
  double d = 0;
  switch (c.type) {
    case ColumnType::kByte:
      if (!IntegerOf(v, &i) || i < 0 || i > 255) return bad("a value that is not a byte");
      e->bytes.push_back(static_cast<std::uint8_t>(i));
      return true;
    case ColumnType::kInteger:
      if (!IntegerOf(v, &i) || i < -32768 || i > 32767) return bad("a value that is not a 16-bit integer");
      Append16(&e->bytes, static_cast<std::uint16_t>(i));
      return true;
    case ColumnType::kLong:
      if (!IntegerOf(v, &i) || i < INT32_MIN || i > INT32_MAX) return bad("a value that is not a 32-bit integer");
      Append32(&e->bytes, static_cast<std::uint32_t>(i));
      return true;
    case ColumnType::kCurrency:
      // The integer is written as it stands, with no scaling, so the model has to hold it in the
      // unit the file uses.
      if (!IntegerOf(v, &i)) return bad("a value that is not a currency amount");
      Append64(&e->bytes, static_cast<std::uint64_t>(i));
      return true;
    case ColumnType::kSingle: {
      if (!DoubleOf(v, &d)) return bad("a value that is not a number");
      // Narrowing to float rounds the value: 0.1 is stored as the nearest 32-bit number, not the
      // 64-bit one.
      const float f = static_cast<float>(d);
      std::uint32_t bits = 0;
      std::memcpy(&bits, &f, sizeof bits);
      Append32(&e->bytes, bits);
      return true;
    }
    case ColumnType::kDouble:
    case ColumnType::kDateTime:
      if (!DoubleOf(v, &d)) return bad("a value that is not a number");
      AppendDouble(&e->bytes, d);
      return true;
    case ColumnType::kText:
    case ColumnType::kMemo: {
      const auto* s = std::get_if<std::string>(&v);
      if (!s) return bad("a value that is not a text");
      if (!text::ToUtf16(*s, &e->bytes)) return bad("a text that is not valid UTF-8");
      // The limit counts UTF-16 units, so a character outside the basic plane takes two of the
      // column's length. The test needs the converted bytes and therefore comes after ToUtf16.
      if (c.type == ColumnType::kText && e->bytes.size() / 2 > c.maxLength) {
        return bad(("a text longer than " + std::to_string(c.maxLength) + " characters").c_str());
      }
      if (e->bytes.size() > kMaxLongValue) return bad("a text too long for the file");
      return true;
    }
    case ColumnType::kBinary:
    case ColumnType::kOle:
    case ColumnType::kGuid: {
      const auto* b = std::get_if<std::vector<std::uint8_t>>(&v);
      if (!b) return bad("a value that is not binary");
      // A Binary column is limited by its own maxLength and a GUID has one exact size; an OLE
      // value is held only to the general limit below.
      if (c.type == ColumnType::kBinary && b->size() > c.maxLength) return bad("binary data longer than the column");
      if (c.type == ColumnType::kGuid && b->size() != 16) return bad("a GUID that is not 16 bytes");
      if (b->size() > kMaxLongValue) return bad("binary data too long for the file");
      e->bytes = *b;
      return true;
    }
    case ColumnType::kBoolean:
    case ColumnType::kNumeric: break;
  }
  return bad("a value of a type the writer does not store");
}

// ---------------------------------------------------------------------------------------------
// Index keys: each column a flag byte (0x7F: a value follows, ascending) and bytes that sort as
// the values do; text in a case-blind order of letters and digits.

std::uint8_t TextSortByte(char16_t c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(0x56 + (c - '0'));
  if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(0x60 + (c - 'a'));
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(0x60 + (c - 'A'));
  // Accented Latin letters sort with their base letter.
  static constexpr std::string_view kLatin1Base =
      "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
  if (c >= 0xC0 && c <= 0xFF) {
    // Folds through the table and then sorts as a plain letter: U+00E9 is entry 0x29, an e, and
    // gives 0x64. Entries that are not letters fall through to the general cases.
    const char base = kLatin1Base[c - 0xC0];
    if ((base >= 'a' && base <= 'z') || (base >= 'A' && base <= 'Z')) return TextSortByte(static_cast<char16_t>(base));
  }
  if (c < 0x80) return static_cast<std::uint8_t>(0x08 + (c & 0x3F) % 0x40 / 2);  // blanks and punctuation first
  // Everything else shares one value, just below the digits, so such characters are not ordered
  // among themselves.
  return 0x54;
}

// Adds one column to a key under construction; WriteRows calls it once per key column, in key
// order, so comparing whole keys byte by byte compares the first column first. The encoded bytes
// are the little-endian ones of the row and are turned round here where numbers need it.
void AppendKey(Bytes* key, const Column& c, const Encoded& e) {
  // The null flag 0x00 is below 0x7F, so nulls would sort first. For a primary key, WriteRows has
  // refused a null before it gets here.
  if (e.isNull) {
    key->push_back(0x00);
    return;
  }
  key->push_back(0x7F);
  switch (c.type) {
    case ColumnType::kByte: key->push_back(e.bytes[0]); break;
    case ColumnType::kInteger:
    case ColumnType::kLong:
    case ColumnType::kCurrency: {
      // Highest byte first, then the sign bit is flipped so that negative numbers come before
      // positive ones. As a Long, -1 becomes 7F FF FF FF, 0 becomes 80 00 00 00 and 1 becomes 80
      // 00 00 01.
      for (std::size_t k = e.bytes.size(); k-- > 0;) key->push_back(e.bytes[k]);
      (*key)[key->size() - e.bytes.size()] ^= 0x80;
      break;
    }
    case ColumnType::kSingle:
    case ColumnType::kDouble:
    case ColumnType::kDateTime: {
      // The last byte is the highest one and holds the sign. It has to be read before the bytes
      // are changed, since the two signs need different treatment.
      const bool negative = (e.bytes.back() & 0x80) != 0;
      const std::size_t first = key->size();
      for (std::size_t k = e.bytes.size(); k-- > 0;) key->push_back(e.bytes[k]);
      // A negative number of greater size has larger bits, so all its bits are inverted to reverse
      // that order; a positive one only needs its sign bit set. As Singles, -2 gives 3F FF FF FF,
      // -1 gives 40 7F FF FF and 1 gives BF 80 00 00, which sort in that order.
      if (negative) {
        for (std::size_t k = first; k < key->size(); ++k) (*key)[k] = static_cast<std::uint8_t>(~(*key)[k]);
      } else {
        (*key)[first] ^= 0x80;
      }
      break;
    }
    case ColumnType::kText:
    case ColumnType::kMemo:
      for (std::size_t k = 0; k + 1 < e.bytes.size(); k += 2) {
        key->push_back(TextSortByte(static_cast<char16_t>(e.bytes[k] | (e.bytes[k + 1] << 8))));
      }
      // Ends the text with a byte lower than any character's, so a text sorts before a longer one
      // that starts with it, also when another key column follows. "ab" gives 7F 60 61 00.
      key->push_back(0x00);
      break;
    // A Boolean has no bytes, only its bit, so the key takes the value from there.
    case ColumnType::kBoolean: key->push_back(e.bit ? 0x01 : 0x00); break;
    default: key->insert(key->end(), e.bytes.begin(), e.bytes.end()); break;
  }
}

struct IndexEntry {
  Bytes key;
  std::uint32_t pointer = 0;  // data page << 8 | row
};

// The row pointer follows the key with its highest byte first, unlike the numbers elsewhere in the
// file.
Bytes EntryBytes(const IndexEntry& entry) {
  Bytes out = entry.key;
  out.push_back(static_cast<std::uint8_t>(entry.pointer >> 24));
  out.push_back(static_cast<std::uint8_t>(entry.pointer >> 16));
  out.push_back(static_cast<std::uint8_t>(entry.pointer >> 8));
  out.push_back(static_cast<std::uint8_t>(entry.pointer));
  return out;
}

// The free space at offset 2 is left for the caller, who knows it only when the page is full. Both
// page links stay 0 until a neighbour exists.
void InitIndexPage(std::uint8_t* p, std::uint8_t type, std::uint32_t tdefPage) {
  p[0] = type;
  p[1] = 0x01;
  PutU32LE(p + 4, tdefPage);
}

// Writes one level of index pages holding `items` (entry bytes, and the child page for
// intermediate levels); returns the last item of each page written, for the level above.
std::vector<std::pair<IndexEntry, std::uint32_t>> WriteIndexLevel(
    Image* image, std::uint32_t tdefPage, bool leaf, const std::vector<std::pair<IndexEntry, std::uint32_t>>& items,
    std::vector<std::uint32_t>* indexPages) {
  std::vector<std::pair<IndexEntry, std::uint32_t>> above;
  std::optional<std::uint32_t> page;
  std::size_t used = kIndexEntriesOffset;
  std::optional<std::pair<IndexEntry, std::uint32_t>> last;
  // Closes the current page: notes its free bytes and hands its last entry upwards. It does
  // nothing before the first page. It must run before page is changed, since it works on the page
  // still current.
  auto finish = [&]() {
    if (!page) return;
    PutU16LE(image->Page(*page) + 2, static_cast<std::uint16_t>(kPageSize - used));
    above.emplace_back(last->first, *page);
  };
  for (const auto& item : items) {
    Bytes bytes = EntryBytes(item.first);
    // An intermediate entry is the last entry of a child page followed by that child's page
    // number. On the leaf level the second part of an item is unused and is not written.
    if (!leaf) {
      bytes.resize(bytes.size() + 4);
      PutU32BE(bytes.data() + bytes.size() - 4, item.second);
    }
    if (!page || used + bytes.size() > kPageSize) {
      // The old number is kept because the two pages are linked to each other only after the new
      // one has been added: offset 12 of a page names the next one, offset 8 the one before.
      const std::optional<std::uint32_t> previous = page;
      finish();
      page = image->AddPage();
      indexPages->push_back(*page);
      InitIndexPage(image->Page(*page), leaf ? kPageLeaf : kPageIndex, tdefPage);
      if (previous) {
        PutU32LE(image->Page(*previous) + 12, *page);
        PutU32LE(image->Page(*page) + 8, *previous);
      }
      used = kIndexEntriesOffset;
    }
    // Fetched afresh for each item, because an AddPage above may have moved the image.
    std::uint8_t* p = image->Page(*page);
    std::memcpy(p + used, bytes.data(), bytes.size());
    used += bytes.size();
    // Each entry's end is marked, an end at the very end of the page included.
    const std::size_t bit = used - kIndexEntriesOffset;
    p[kIndexMaskOffset + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    last = item;
  }
  finish();
  return above;
}

// Writes the index tree; returns its root page (a leaf page for an empty table).
std::uint32_t WriteIndex(Image* image, std::uint32_t tdefPage, std::vector<IndexEntry> entries,
                         std::vector<std::uint32_t>* indexPages) {
  // Plain byte order on the keys, a key that is the beginning of another first, and the row
  // pointer for equal keys. Pointers differ from row to row, so the order is fully settled.
  // WriteIndexLevel relies on it, as it takes the last entry of a page for its highest.
  std::stable_sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
    const std::size_t common = std::min(a.key.size(), b.key.size());
    const int order = common ? std::memcmp(a.key.data(), b.key.data(), common) : 0;
    if (order != 0) return order < 0;
    return a.key.size() != b.key.size() ? a.key.size() < b.key.size() : a.pointer < b.pointer;
  });
  // Needs its own branch: the loop below ends on a level of exactly one page, and no entries would
  // never make one.
  if (entries.empty()) {
    const std::uint32_t page = image->AddPage();
    indexPages->push_back(page);
    InitIndexPage(image->Page(page), kPageLeaf, tdefPage);
    PutU16LE(image->Page(page) + 2, static_cast<std::uint16_t>(kPageSize - kIndexEntriesOffset));
    return page;
  }
  std::vector<std::pair<IndexEntry, std::uint32_t>> level;
  for (auto& e : entries) level.emplace_back(std::move(e), 0);
  bool leaf = true;
  // Builds from the bottom up. Each pass writes one level and returns an entry per page, which
  // becomes the input of the next; a level that fits one page is the root. A table whose entries
  // fit one leaf has that leaf as its root.
  while (true) {
    level = WriteIndexLevel(image, tdefPage, leaf, level, indexPages);
    if (level.size() == 1) return level.front().second;
    leaf = false;
  }
}

// ---------------------------------------------------------------------------------------------
// Names.

bool NameAllowed(std::string_view name, NameCheck check, std::string* why) {
  // The length limit is in UTF-16 units, not bytes: 64 accented letters pass although they take
  // 128 bytes of UTF-8.
  const long units = text::Utf16Length(name);
  if (name.empty() || units < 0) {
    *why = "an empty or malformed name";
    return false;
  }
  if (units > kMaxNameLength) {
    *why = "a name longer than 64 characters: " + std::string(name);
    return false;
  }
  if (check == NameCheck::kNone) return true;
  if (name.front() == ' ') {
    *why = "a name that starts with a blank: " + std::string(name);
    return false;
  }
  for (char ch : name) {
    // Through unsigned char, because a plain char may be signed and every byte of a non-ASCII
    // character would then be below 0x20. Bytes from 0x80 up pass.
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x20 || ch == '.' || ch == '!' || ch == '`' || ch == '[' || ch == ']') {
      *why = "a name with a character Access does not allow: " + std::string(name);
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Table properties (the LvProp value of a catalogue row): which columns are required.

Bytes RequiredProperties(const Table& t) {
  std::vector<const Column*> required;
  for (const Column& c : t.columns) {
    if (c.notNull) required.push_back(&c);
  }
  // With no required column there is nothing to record, and FillCatalogue leaves LvProp unset on
  // an empty result.
  if (required.empty()) return {};
  Bytes out = {'M', 'R', '2', 0};
  // The length covers the chunk's own six bytes, four of length and two of type, as well as the
  // body.
  auto chunk = [&out](std::uint16_t type, const Bytes& body) {
    Append32(&out, static_cast<std::uint32_t>(6 + body.size()));
    Append16(&out, type);
    out.insert(out.end(), body.begin(), body.end());
  };
  Bytes names;
  Bytes requiredName;
  // A fixed ASCII name always converts.
  (void)text::ToUtf16("Required", &requiredName);
  AppendName(&names, requiredName);
  chunk(0x80, names);
  // The table's own block, without properties.
  Bytes tableBlock;
  // Six bytes in all: this length and the empty name's two-byte count.
  Append32(&tableBlock, 6);
  Append16(&tableBlock, 0);
  chunk(0x00, tableBlock);
  for (const Column* c : required) {
    Bytes name;
    // NameAllowed found every column name well-formed before any was written.
    (void)text::ToUtf16(c->name, &name);
    Bytes block;
    // Four bytes for this length, two for the name's count, the name, and nine for the single
    // entry. For "Id" that is 6 + 4 + 9 = 19, and the chunk around it is 25.
    Append32(&block, static_cast<std::uint32_t>(6 + name.size() + 9));
    AppendName(&block, name);
    Append16(&block, 9);  // entry length
    block.push_back(0);   // not a design-time property
    block.push_back(static_cast<std::uint8_t>(ColumnType::kBoolean));
    Append16(&block, 0);  // "Required"
    // The value is one byte long; the 0xFF after it stands for true.
    Append16(&block, 1);
    block.push_back(0xFF);
    chunk(0x01, block);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The writer proper.

constexpr std::uint32_t kTablesContainer = 0x0F000001;
constexpr std::uint32_t kDatabasesContainer = 0x0F000002;
constexpr std::uint32_t kRelationshipsContainer = 0x0F000003;
// The parent of the three container rows themselves; tables hang under kTablesContainer instead.
constexpr std::uint32_t kContainerParent = 0x0F000000;
// Has the top bit set, so as a signed 32-bit value it is negative; FillCatalogue converts it that
// way for the Long column.
constexpr std::uint32_t kSystemObjectFlags = 0x80000000;

// A table with its definition page already reserved. The page number doubles as the owner of the
// table's pages and as its Id in the catalogue, so it has to be fixed before any row is written.
// The table is only pointed to and must outlive the build.
struct PlannedTable {
  const Table* table = nullptr;
  bool system = false;
  std::uint32_t tdefPage = 0;
};

// How a table's columns lie in a row, which one numbers the rows, and which form the primary key.
struct TableShape {
  Layout layout;
  // -1 means that the table has no auto-number column.
  int autoColumn = -1;
  std::vector<int> keyColumns;
};

// What writing a table's rows left: its data pages, each row's key and place for the index, and the
// auto-number after the last.
struct WrittenRows {
  std::vector<std::uint32_t> pages;
  std::vector<IndexEntry> entries;
  // The next number to hand out, not the last one used; Definition therefore stores one less. It
  // starts at 1, so a table without numbers records 0.
  std::int64_t nextAuto = 1;
};

// Where a table's page maps lie (pointers into the map page), and the root page of its index.
struct TableMaps {
  std::uint32_t used = 0;
  std::uint32_t free = 0;
  std::uint32_t index = 0;
  std::uint32_t indexRoot = 0;
};

// The local time as days since 30 December 1899, with the time of day as a fraction; 18:00 adds
// 0.75. The catalogue's dates and the header's creation date use the same value.
double OleNow() {
  SYSTEMTIME st{};
  ::GetLocalTime(&st);
  const int y = st.wYear;
  static constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // Counts days from the year alone, adding leap days by the Gregorian rule, then the days before
  // the month and the day itself. For 1 January 1900 this gives 693961, and less 693959 that is
  // day 2.
  long n = y * 365L + y / 4 - y / 100 + y / 400 + kDaysBefore[(st.wMonth + 11) % 12] + st.wDay;
  // The year's own leap day is already counted by y / 4, but it has not happened yet in January
  // and February. For 1 January 2000 the correction yields 730485, so day 36526.
  if (leap && st.wMonth <= 2) --n;
  return static_cast<double>(n - 693959) + (st.wHour * 3600 + st.wMinute * 60 + st.wSecond) / 86400.0;
}

// Builds one file image and is good for one Build call, since the pages, plans and maps gather in
// its members and the finished image is moved out. The error string is borrowed and must not be
// null. Every step returns false through Fail or after it, and the first failure ends the build.
class Writer {
 public:
  Writer(NameCheck names, std::string* error) : names_(names), error_(error) {}

  // Pages are numbered in the order they are added, so the order here is part of the format:
  // header 0, maps 1, catalogue 2, then the other definitions. out is assigned only at the end, so
  // a failed build leaves it alone.
  bool Build(const Database& database, Bytes* out) {
    const double now = OleNow();
    WriteHeaderPage(now);
    const std::uint32_t mapPage = image_.AddPage();
    InitRowPage(image_.Page(mapPage), 0, false);
    maps_.StartOn(mapPage);
    // Has to be the first row added, as the free-page map is expected in row 0 of this page.
    if (!maps_.Add(Bytes(kMinUsageMapSize, 0))) return Fail("no room for the free-page map");

    catalog_ = Catalogue();
    relationships_ = Relationships();
    // Kept apart from plans_ because the catalogue is written last, although its page is reserved
    // first. It points to the member, so the rows FillCatalogue adds later are seen through it.
    PlannedTable catalogPlan{&catalog_, true, image_.AddPage()};
    plans_.push_back({&relationships_, true, image_.AddPage()});
    std::map<std::string, int> seen;
    for (const Table& t : database.tables) {
      // Entries of other kinds are passed over without an error and do not count as duplicates.
      if (t.kind != TableKind::kTable) continue;
      std::string folded;
      for (char ch : t.name) folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
      // Names are compared with ASCII letters folded, so "Orders" and "ORDERS" collide. The old
      // count is returned, 0 for the first table of a name.
      if (seen[folded]++) return Fail("two tables named " + t.name);
      plans_.push_back({&t, false, image_.AddPage()});
    }
    for (const PlannedTable& plan : plans_) {
      if (!WriteTable(plan)) return false;
    }
    // Needs plans_ complete, since each plan gives one catalogue row, and must come before the
    // catalogue itself is written.
    FillCatalogue(now);
    if (!WriteTable(catalogPlan)) return false;
    *out = image_.Take();
    return true;
  }

 private:
  bool Fail(std::string why) {
    *error_ = std::move(why);
    return false;
  }

  // Fills page 0. The created value is stored as the bits of a double, lowest byte first, like a
  // date in a row.
  void WriteHeaderPage(double created) {
    const std::uint32_t page = image_.AddPage();
    std::uint8_t* p = image_.Page(page);
    p[0] = 0x00;
    p[1] = 0x01;
    std::memcpy(p + 4, "Standard Jet DB", 15);
    p[kVersionOffset] = kVersionJet4;
    std::uint8_t* h = p + kScrambledOffset;
    PutU16LE(p + kCodePageOffset, kCodePage1252);
    PutU32LE(p + kDatabaseKeyOffset, 0);  // not encrypted
    PutU16LE(p + kSortOrderOffset, kSortOrderGeneral);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &created, sizeof bits);
    for (int i = 0; i < 8; ++i) p[kCreatedOffset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    // Comes last: fields from kScrambledOffset on are written in plain form above and scrambled in
    // place, so a field set there afterwards would be stored unscrambled.
    ScrambleHeader(h);
  }

  // The columns of the catalogue in the order they get their numbers. FillCatalogue finds them by
  // name, so a renamed column must be changed there too. No key is declared, so no index is
  // written for it.
  static Table Catalogue() {
    Table t;
    t.name = "MSysObjects";
    t.kind = TableKind::kSystemTable;
    auto col = [&t](const char* name, ColumnType type, std::uint16_t length = 0) {
      t.columns.push_back(Column{name, type, length, false, false});
    };
    col("Connect", ColumnType::kMemo);
    col("Database", ColumnType::kMemo);
    col("DateCreate", ColumnType::kDateTime);
    col("DateUpdate", ColumnType::kDateTime);
    col("Flags", ColumnType::kLong);
    col("ForeignName", ColumnType::kText, 128);
    col("Id", ColumnType::kLong);
    col("Lv", ColumnType::kOle);
    col("LvExtra", ColumnType::kOle);
    col("LvModule", ColumnType::kOle);
    col("LvProp", ColumnType::kOle);
    col("Name", ColumnType::kText, 128);
    col("Owner", ColumnType::kBinary, 255);
    col("ParentId", ColumnType::kLong);
    col("RmtInfoLong", ColumnType::kOle);
    col("RmtInfoShort", ColumnType::kBinary, 255);
    col("Type", ColumnType::kInteger);
    return t;
  }

  // Stays without rows; the table is written so that the file has one to describe relationships.
  static Table Relationships() {
    Table t;
    t.name = "MSysRelationships";
    t.kind = TableKind::kSystemTable;
    auto col = [&t](const char* name, ColumnType type, std::uint16_t length = 0) {
      t.columns.push_back(Column{name, type, length, false, false});
    };
    col("ccolumn", ColumnType::kLong);
    col("grbit", ColumnType::kLong);
    col("icolumn", ColumnType::kLong);
    col("szColumn", ColumnType::kText, 64);
    col("szObject", ColumnType::kText, 64);
    col("szReferencedColumn", ColumnType::kText, 64);
    col("szReferencedObject", ColumnType::kText, 64);
    col("szRelationship", ColumnType::kText, 64);
    return t;
  }

  void FillCatalogue(double now) {
    auto add = [&](std::uint32_t id, std::uint32_t parent, const std::string& name, std::int64_t type,
                   std::uint32_t flags, Bytes props) {
      Row row(catalog_.columns.size());
      // Finds the column by name and does nothing when there is none, so a misspelt name would
      // pass unnoticed. The 32-bit numbers below go through int32_t first because EncodeValue
      // refuses a Long above INT32_MAX: 0x80000000 has to arrive as -2147483648.
      auto set = [&](const char* column, Value v) {
        for (std::size_t i = 0; i < catalog_.columns.size(); ++i) {
          if (catalog_.columns[i].name == column) row[i] = std::move(v);
        }
      };
      set("DateCreate", now);
      set("DateUpdate", now);
      set("Flags", static_cast<std::int64_t>(static_cast<std::int32_t>(flags)));
      set("Id", static_cast<std::int64_t>(static_cast<std::int32_t>(id)));
      set("Name", name);
      set("ParentId", static_cast<std::int64_t>(static_cast<std::int32_t>(parent)));
      set("Type", type);
      if (!props.empty()) set("LvProp", std::move(props));
      catalog_.rows.push_back(std::move(row));
    };
    add(kTablesContainer, kContainerParent, "Tables", kObjectContainer, 0, {});
    add(kDatabasesContainer, kContainerParent, "Databases", kObjectContainer, 0, {});
    add(kRelationshipsContainer, kContainerParent, "Relationships", kObjectContainer, 0, {});
    // The catalogue lists itself. It is not in plans_, hence the separate row, and kCatalogPage
    // must equal the page Build reserved for it.
    add(kCatalogPage, kTablesContainer, "MSysObjects", kObjectTable, kSystemObjectFlags, {});
    for (const PlannedTable& plan : plans_) {
      // A table's Id is the number of its definition page, which is how a reader gets from the
      // catalogue to the table.
      add(plan.tdefPage, kTablesContainer, plan.table->name, kObjectTable, plan.system ? kSystemObjectFlags : 0,
          RequiredProperties(*plan.table));
    }
  }

  // One table: its rows on data pages (and long values on their own), its primary-key index, its
  // page maps and its definition on the page planned for it.
  bool WriteTable(const PlannedTable& plan) {
    TableShape shape;
    // The order matters: LayOutColumns refuses duplicate column names, so FindKeyColumns can match
    // each key name to a single column.
    if (!LayOutColumns(plan, &shape) || !FindKeyColumns(*plan.table, &shape.keyColumns)) return false;
    WrittenRows rows;
    if (!WriteRows(plan, shape, &rows)) return false;
    TableMaps maps;
    std::vector<std::uint32_t> indexPages;
    if (!shape.keyColumns.empty()) {
      // Runs after the rows, as the entries hold row pointers, and before the page maps, which
      // need the list of index pages. The entries are moved out; Definition uses the other fields
      // of rows only.
      maps.indexRoot = WriteIndex(&image_, plan.tdefPage, std::move(rows.entries), &indexPages);
    }
    if (!AddPageMaps(*plan.table, rows.pages, indexPages, !shape.keyColumns.empty(), &maps)) return false;
    // Last of all, because the definition records the row count, the last auto-number, the map
    // pointers and the index root.
    WriteDefinitionPages(plan.tdefPage, Definition(plan, shape, rows, maps));
    return true;
  }

  // Checks the table's and its columns' names and types, and lays the columns out in a row.
  bool LayOutColumns(const PlannedTable& plan, TableShape* shape) {
    const Table& t = *plan.table;
    std::string why;
    // System tables skip the Access naming rules but still need a name that is not empty,
    // well-formed and short enough.
    if (!NameAllowed(t.name, plan.system ? NameCheck::kNone : names_, &why)) return Fail(why);
    if (t.columns.empty()) return Fail("table " + t.name + " has no columns");
    if (t.columns.size() > kMaxColumns) return Fail("table " + t.name + " has more than 255 columns");

    Layout& layout = shape->layout;
    std::map<std::string, int> seen;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      const Column& c = t.columns[i];
      if (!NameAllowed(c.name, plan.system ? NameCheck::kNone : names_, &why)) return Fail(why + " (table " + t.name + ")");
      std::string folded;
      for (char ch : c.name) folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
      if (seen[folded]++) return Fail("two columns named " + c.name + " in table " + t.name);
      const auto columnShape = ShapeOf(c);
      if (!columnShape) return Fail("a column type or length the writer does not store: " + Describe(t, c));
      if (c.autoNumber) {
        // The second test catches another auto-number column: Definition has room for one counter.
        if (c.type != ColumnType::kLong || shape->autoColumn >= 0) return Fail("an auto-number column that is not one Long: " + Describe(t, c));
        shape->autoColumn = static_cast<int>(i);
      }
      layout.shapes.push_back(*columnShape);
      // The offset is the area's size before this column is added. A Boolean adds 0 bytes, so the
      // column after it gets the same offset.
      layout.fixedOffset.push_back(columnShape->fixed ? layout.fixedAreaSize : 0);
      layout.varIndex.push_back(columnShape->fixed ? 0 : layout.varCount);
      if (columnShape->fixed) {
        layout.fixedAreaSize = static_cast<std::uint16_t>(layout.fixedAreaSize + columnShape->fixedSize);
      } else {
        ++layout.varCount;
      }
    }
    return true;
  }

  // The positions of the primary key's columns, in key order.
  bool FindKeyColumns(const Table& t, std::vector<int>* keyColumns) {
    for (const std::string& name : t.primaryKey) {
      int found = -1;
      for (std::size_t i = 0; i < t.columns.size(); ++i) {
        // The match is exact, case included, unlike the test for duplicate names.
        if (t.columns[i].name == name) found = static_cast<int>(i);
      }
      if (found < 0) return Fail("primary key column " + name + " is not in table " + t.name);
      if (std::find(keyColumns->begin(), keyColumns->end(), found) != keyColumns->end()) {
        return Fail("primary key column " + name + " named twice in table " + t.name);
      }
      if (IsLong(t.columns[found].type)) return Fail("a memo or OLE column in the primary key of table " + t.name);
      keyColumns->push_back(found);
    }
    if (keyColumns->size() > kMaxIndexColumns) return Fail("more than 10 primary key columns in table " + t.name);
    return true;
  }

  // Writes every row of the table, numbering the auto-number column where a row leaves it empty,
  // and keeps each row's key for the index.
  bool WriteRows(const PlannedTable& plan, const TableShape& shape, WrittenRows* rows) {
    const Table& t = *plan.table;
    // Data and long values go to separate sinks, so their pages alternate in the file as each
    // fills up. Only the data pages are kept for the page maps.
    RowSink data(&image_, plan.tdefPage, false);
    RowSink longValues(&image_, plan.tdefPage, true);
    std::map<std::vector<Bytes>, std::size_t> keysSeen;
    // A first pass finds the highest number given, so that generated ones cannot meet a later
    // explicit one. With 5, empty, empty the rows get 5, 6 and 7, and nextAuto ends at 8. Negative
    // numbers do not lower the start from 1.
    if (shape.autoColumn >= 0) {
      for (const Row& r : t.rows) {
        // The row's size is not checked until EncodeRow, so a short row must not be indexed here.
        if (shape.autoColumn < static_cast<int>(r.size())) {
          if (const auto* v = std::get_if<std::int64_t>(&r[shape.autoColumn])) rows->nextAuto = std::max(rows->nextAuto, *v + 1);
        }
      }
    }
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      std::vector<Encoded> values;
      if (!EncodeRow(t, r, shape.autoColumn, &rows->nextAuto, &values)) return false;
      std::vector<Bytes> rawKey;
      Bytes key;
      for (int k : shape.keyColumns) {
        if (values[k].isNull) return Fail("a null primary key value in table " + t.name + ", row " + std::to_string(r + 1));
        rawKey.push_back(values[k].bytes);
        // A Boolean's bytes are empty, so without this true and false would look like the same
        // key.
        if (t.columns[k].type == ColumnType::kBoolean) rawKey.back().push_back(values[k].bit ? 1 : 0);
        // Has to come before RowBytes, which rewrites the encoded values of long columns.
        AppendKey(&key, t.columns[k], values[k]);
      }
      if (!shape.keyColumns.empty() && keysSeen.count(rawKey)) {
        return Fail("a duplicate primary key in table " + t.name + ", rows " + std::to_string(keysSeen[rawKey] + 1) +
                    " and " + std::to_string(r + 1));
      }
      if (!shape.keyColumns.empty()) keysSeen[rawKey] = r;
      Bytes image;
      // Adds the row's long values first, since the row holds pointers to them.
      if (!RowBytes(t, shape.layout, values, &longValues, &image)) return false;
      const auto pointer = data.Add(image);
      if (!pointer) return Fail("row " + std::to_string(r + 1) + " of table " + t.name + " is too long for a page");
      // The key is paired with the place the row has just been given; WriteIndex does the sorting.
      if (!shape.keyColumns.empty()) rows->entries.push_back({std::move(key), *pointer});
    }
    rows->pages = data.Pages();
    return true;
  }

  // The values of row r encoded for their columns; an empty auto-number takes the next number.
  bool EncodeRow(const Table& t, std::size_t r, int autoColumn, std::int64_t* nextAuto, std::vector<Encoded>* values) {
    const Row& row = t.rows[r];
    if (row.size() != t.columns.size()) {
      return Fail("row " + std::to_string(r + 1) + " of table " + t.name + " has " + std::to_string(row.size()) +
                  " values for " + std::to_string(t.columns.size()) + " columns");
    }
    values->resize(row.size());
    std::string why;
    for (std::size_t i = 0; i < row.size(); ++i) {
      Value v = row[i];
      // The number replaces the null before EncodeValue sees it, so a required auto-number column
      // accepts an empty value.
      if (static_cast<int>(i) == autoColumn && std::holds_alternative<std::monostate>(v)) {
        // The counter is 64 bits wide and can go one past INT32_MAX, so the last number is still
        // usable and only the next empty value fails.
        if (*nextAuto > INT32_MAX) return Fail("auto-number past its range in table " + t.name);
        v = (*nextAuto)++;
      }
      if (!EncodeValue(t, t.columns[i], v, &(*values)[i], &why)) return Fail(why + ", row " + std::to_string(r + 1));
    }
    return true;
  }

  // The table's maps of used and free data pages and of index pages, in the map page.
  bool AddPageMaps(const Table& t, const std::vector<std::uint32_t>& dataPages,
                   const std::vector<std::uint32_t>& indexPages, bool keyed, TableMaps* maps) {
    // Both maps are built before either is added, so a table that is too large fails with nothing
    // put on the map page.
    const auto used = UsageMap(dataPages);
    const auto indexMap = UsageMap(indexPages);
    if (!used || !indexMap) return Fail("table " + t.name + " is too large for its page maps");
    const auto usedPointer = maps_.Add(*used);
    const auto freePointer = maps_.Add(*used);
    std::optional<std::uint32_t> indexPointer;
    if (keyed) indexPointer = maps_.Add(*indexMap);
    if (!usedPointer || !freePointer || (keyed && !indexPointer)) return Fail("no room for a page map");
    maps->used = *usedPointer;
    maps->free = *freePointer;
    maps->index = indexPointer.value_or(0);
    return true;
  }

  // The table's definition, as it lies from offset 8 of its first page on.
  static Bytes Definition(const PlannedTable& plan, const TableShape& shape, const WrittenRows& rows,
                          const TableMaps& maps) {
    const Table& t = *plan.table;
    Bytes def(kTdefColumnsOffset - 8, 0);
    // Takes offsets as they are in the page and subtracts the eight header bytes that def leaves
    // out. The pointer is good only until def grows, so the fixed fields are set before anything
    // is appended.
    auto at = [&def](std::size_t fileOffset) { return def.data() + (fileOffset - 8); };
    PutU32LE(at(kTdefRowCountOffset), static_cast<std::uint32_t>(t.rows.size()));
    if (shape.autoColumn >= 0) {
      PutU32LE(at(kTdefAutoNumberOffset), static_cast<std::uint32_t>(rows.nextAuto - 1));
      *at(kTdefAutoNumberOffset + 4) = 0x01;
    }
    *at(kTdefTableTypeOffset) = plan.system ? kTableTypeSystem : kTableTypeUser;
    PutU16LE(at(kTdefMaxColumnsOffset), static_cast<std::uint16_t>(t.columns.size()));
    PutU16LE(at(kTdefVarColumnsOffset), shape.layout.varCount);
    PutU16LE(at(kTdefColumnCountOffset), static_cast<std::uint16_t>(t.columns.size()));
    // The primary key is the only index written, so the logical and physical counts are the same 0
    // or 1.
    const std::uint32_t indexCount = shape.keyColumns.empty() ? 0 : 1;
    PutU32LE(at(kTdefIndexCountOffset), indexCount);
    PutU32LE(at(kTdefRealIndexCountOffset), indexCount);
    PutU32LE(at(kTdefUsedPagesOffset), maps.used);
    PutU32LE(at(kTdefFreePagesOffset), maps.free);
    // This block stands before the column entries, while the index's own description follows the
    // names; both are left out for a table without a key.
    if (indexCount) {
      Append32(&def, 0);
      Append32(&def, static_cast<std::uint32_t>(t.rows.size()));
      Append32(&def, 0);
    }
    AppendColumns(t, shape.layout, &def);
    if (indexCount) AppendPrimaryKey(shape.keyColumns, maps, &def);
    Append16(&def, 0xFFFF);  // end of the long-value column list
    // Filled in at the end, when the size is final. The 8 adds the first page's header; headers of
    // continuation pages are not counted.
    PutU32LE(def.data(), static_cast<std::uint32_t>(def.size() + 8));
    return def;
  }

  // The column entries of a definition, then the columns' names.
  static void AppendColumns(const Table& t, const Layout& layout, Bytes* def) {
    // All entries come first and all names after them, in the same order, so a name belongs to its
    // column by position alone.
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      const Column& c = t.columns[i];
      const ColumnShape& shape = layout.shapes[i];
      Bytes entry(kColumnEntrySize, 0);
      entry[0] = static_cast<std::uint8_t>(c.type);
      // The column's number is its position in the model. The same number picks its bit in a row's
      // mask and names it in the primary key.
      PutU16LE(entry.data() + 5, static_cast<std::uint16_t>(i));
      PutU16LE(entry.data() + 7, layout.varIndex[i]);
      PutU16LE(entry.data() + 9, static_cast<std::uint16_t>(i));
      if (c.type == ColumnType::kText || c.type == ColumnType::kMemo) PutU16LE(entry.data() + 11, kSortOrderGeneral);
      std::uint8_t flags = kColumnUpdatable;
      if (shape.fixed) flags |= kColumnFixed;
      if (c.autoNumber) flags |= kColumnAutoLong;
      entry[15] = flags;
      PutU16LE(entry.data() + 21, layout.fixedOffset[i]);
      // The length from ShapeOf, in bytes: a Text column of 50 characters has 100 here, Memo and
      // OLE have 0.
      PutU16LE(entry.data() + 23, shape.length);
      def->insert(def->end(), entry.begin(), entry.end());
    }
    for (const Column& c : t.columns) {
      Bytes name;
      // NameAllowed found every column name well-formed before any was written.
      (void)text::ToUtf16(c.name, &name);
      AppendName(def, name);
    }
  }

  // The primary key's physical index over its columns, and the logical index named PrimaryKey.
  static void AppendPrimaryKey(const std::vector<int>& keyColumns, const TableMaps& maps, Bytes* def) {
    Append32(def, 0);
    // Every slot is written, used or not, so the block has a fixed size. A key on column 2 gives
    // 02 00 01 and then FF FF 00 for each remaining slot. FindKeyColumns has limited the count, so
    // no key column is dropped.
    for (std::size_t k = 0; k < kMaxIndexColumns; ++k) {
      if (k < keyColumns.size()) {
        Append16(def, static_cast<std::uint16_t>(keyColumns[k]));
        def->push_back(0x01);  // ascending
      } else {
        Append16(def, 0xFFFF);
        def->push_back(0x00);
      }
    }
    Append32(def, maps.index);
    Append32(def, maps.indexRoot);
    def->push_back(kIndexUnique | kIndexRequired);
    def->insert(def->end(), 9, 0);
    // The logical index over it.
    Append32(def, 0);
    Append32(def, 0);  // index number
    Append32(def, 0);  // its physical index
    def->push_back(0);
    Append32(def, 0xFFFFFFFF);  // no foreign key
    Append32(def, 0);
    def->push_back(0);
    def->push_back(0);
    def->push_back(kIndexTypePrimary);
    Append32(def, 0);
    Bytes name;
    // A fixed ASCII name always converts.
    (void)text::ToUtf16("PrimaryKey", &name);
    AppendName(def, name);
  }

  // Spreads a definition over the table's definition page and continuation pages.
  void WriteDefinitionPages(std::uint32_t tdefPage, const Bytes& def) {
    std::uint32_t page = tdefPage;
    std::size_t done = 0;
    // Fills the planned page first and adds others only as needed. The definition is never empty,
    // and the test for the end comes before AddPage, so one that exactly fills a page gets no
    // blank page after it. On the last page the link at offset 4 stays 0.
    while (true) {
      const std::size_t chunk = std::min(def.size() - done, kPageSize - 8);
      std::uint8_t* p = image_.Page(page);
      p[0] = kPageTdef;
      p[1] = 0x01;
      PutU16LE(p + 2, static_cast<std::uint16_t>(kPageSize - 8 - chunk));
      std::memcpy(p + 8, def.data() + done, chunk);
      done += chunk;
      if (done == def.size()) break;
      const std::uint32_t next = image_.AddPage();
      // The page is looked up again because AddPage may have moved the image and left p dangling.
      PutU32LE(image_.Page(page) + 4, next);
      page = next;
    }
  }

  // Turns encoded values into the row's bytes: column count, fixed area, variable data, its end,
  // the variable offsets in reverse, their count, and the mask. Long 1 and Text "Hi" give 02 00,
  // 01 00 00 00, 48 00 69 00, 0A 00, 06 00, 01 00, 03, which is 17 bytes. Long values in values
  // are replaced by what the row holds for them.
  bool RowBytes(const Table& t, const Layout& layout, std::vector<Encoded>& values, RowSink* longValues, Bytes* out) {
    const std::size_t n = t.columns.size();
    // Long values: inline while the row stays small, else in long-value pages.
    std::size_t base = 2 + layout.fixedAreaSize + (n + 7) / 8 + (layout.varCount ? 4 + 2 * layout.varCount : 0);
    // Sums what the row takes in any case. The headers of all long values are counted before any
    // data is placed inline, so an early memo cannot use up the room a later header needs.
    for (std::size_t i = 0; i < n; ++i) {
      if (!layout.shapes[i].fixed && !values[i].isNull && !IsLong(t.columns[i].type)) base += values[i].bytes.size();
      if (IsLong(t.columns[i].type) && !values[i].isNull) base += kLongValueHeaderSize;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (!IsLong(t.columns[i].type) || values[i].isNull) continue;
      Bytes& data = values[i].bytes;
      Bytes header(kLongValueHeaderSize, 0);
      const auto length = static_cast<std::uint32_t>(data.size());
      // Decided column by column: each value placed inline raises base, so of several short memos
      // the first ones stay in the row and later ones may move out.
      if (data.size() <= kInlineLongValueLimit && base + data.size() <= kInlineRowLimit) {
        PutU32LE(header.data(), length | kLongValueInline);
        header.insert(header.end(), data.begin(), data.end());
        base += data.size();
      } else if (data.size() <= kMaxRowSize) {
        const auto pointer = longValues->Add(data);
        if (!pointer) return Fail("a long value that does not fit a page in table " + t.name);
        PutU32LE(header.data(), length | kLongValueSinglePage);
        PutU32LE(header.data() + 4, *pointer);
      } else {
        // A chain of pieces, each led by the pointer to the next; written last first.
        std::uint32_t next = 0;
        const std::size_t piece = kMaxRowSize - 4;
        // Rounded up: if a piece held 10 bytes, 25 bytes would make three pieces, with 5 bytes in
        // the last. Four bytes of each row are kept for the pointer.
        const std::size_t pieces = (data.size() + piece - 1) / piece;
        // Working backwards means the pointer to the following piece is known when a piece is
        // written. The last piece holds 0, and next ends up naming the first, which goes in the
        // header.
        for (std::size_t k = pieces; k-- > 0;) {
          const std::size_t from = k * piece;
          const std::size_t size = std::min(piece, data.size() - from);
          Bytes row(4);
          PutU32LE(row.data(), next);
          row.insert(row.end(), data.begin() + static_cast<std::ptrdiff_t>(from),
                     data.begin() + static_cast<std::ptrdiff_t>(from + size));
          const auto pointer = longValues->Add(row);
          if (!pointer) return Fail("a long value piece that does not fit a page in table " + t.name);
          next = *pointer;
        }
        PutU32LE(header.data(), length);
        PutU32LE(header.data() + 4, next);
      }
      // From here on the value is an ordinary variable field: a header, with the data behind it
      // when inline.
      data = std::move(header);
    }

    Bytes& row = *out;
    row.assign(2 + layout.fixedAreaSize, 0);
    PutU16LE(row.data(), static_cast<std::uint16_t>(n));
    Bytes mask((n + 7) / 8, 0);
    std::vector<std::uint16_t> offsets;
    for (std::size_t i = 0; i < n; ++i) {
      const Encoded& e = values[i];
      // A set bit means a value is present, except for a Boolean, where it is the value.
      const bool present = t.columns[i].type == ColumnType::kBoolean ? e.bit : !e.isNull;
      if (present) mask[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
      // A null leaves zeros in the fixed area, so the fields after it keep their offsets. Booleans
      // are skipped as they have no bytes there.
      if (layout.shapes[i].fixed && !e.isNull && layout.shapes[i].fixedSize) {
        std::memcpy(row.data() + 2 + layout.fixedOffset[i], e.bytes.data(), e.bytes.size());
      }
    }
    if (layout.varCount) {
      for (std::size_t i = 0; i < n; ++i) {
        if (layout.shapes[i].fixed) continue;
        // Recorded for nulls too. A null and an empty text both take no bytes and share their
        // offset with the next field; only the mask tells them apart.
        offsets.push_back(static_cast<std::uint16_t>(row.size()));
        if (!values[i].isNull) row.insert(row.end(), values[i].bytes.begin(), values[i].bytes.end());
      }
      // Covers the row without its offsets and mask. A row that passes here but is too long with
      // them is refused when WriteRows adds it to a page.
      if (row.size() > kMaxRowSize) return Fail("a row too long for a page in table " + t.name);
      Append16(&row, static_cast<std::uint16_t>(row.size()));  // end of the variable data
      for (std::size_t k = offsets.size(); k-- > 0;) Append16(&row, offsets[k]);
      Append16(&row, layout.varCount);
    }
    row.insert(row.end(), mask.begin(), mask.end());
    return true;
  }

  NameCheck names_;
  std::string* error_;
  Image image_;
  // Holds a pointer to image_, so a copied or moved Writer would go on writing maps to the image
  // of the first.
  RowSink maps_{&image_, 0, false};
  Table catalog_;
  Table relationships_;
  // The user's tables and MSysRelationships in page order, without the catalogue.
  std::vector<PlannedTable> plans_;
};

}  // namespace

// error may be null, in which case the message is dropped; Writer itself needs a real string.
// image is replaced on success and left alone on failure.
bool EncodeDatabase(const Database& database, NameCheck names, std::vector<std::uint8_t>* image, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  Writer writer(names, error);
  return writer.Build(database, image);
}

bool WriteDatabase(const std::string& path, const Database& database, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  std::vector<std::uint8_t> image;
  // The whole image is built before any file is opened, so a database that cannot be stored leaves
  // the disk untouched.
  if (!EncodeDatabase(database, NameCheck::kAccessRules, &image, error)) return false;
  // A sibling file first, renamed over the target once it is whole on disk.
  const std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    *error = "cannot create " + temporary;
    return false;
  }
  // The order counts: fflush passes the C library's buffer to the system, and only then can fsync
  // bring it to the disk. A failed step skips the rest.
  const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size() && std::fflush(file) == 0 &&
                       ::fsync(fileno(file)) == 0;
  // Called even when writing failed, to release the file, and its own result matters, since an
  // error can still show up on closing.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(temporary.c_str());
    *error = "cannot write " + temporary;
    return false;
  }
  std::error_code ec;
  // With an error_code the call reports failure without throwing. The target keeps its old content
  // until this succeeds, and every failure after the sibling was created removes it.
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::remove(temporary.c_str());
    *error = "cannot replace " + path + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace jet
