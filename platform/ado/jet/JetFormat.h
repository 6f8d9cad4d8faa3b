// The Jet 4 file layout shared by the writer and the reader's checks: page types, offsets within
// pages, and the scrambling of the database definition page's header region.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jet::format {

constexpr std::size_t kPageSize = 4096;

constexpr std::uint8_t kPageDefinition = 0x00;  // page 0 only
constexpr std::uint8_t kPageData = 0x01;
constexpr std::uint8_t kPageTdef = 0x02;
constexpr std::uint8_t kPageIndex = 0x03;
constexpr std::uint8_t kPageLeaf = 0x04;

// Database definition page.
constexpr std::size_t kSignatureOffset = 4;
constexpr char kJetSignature[] = "Standard Jet DB";  // 15 bytes, without the zero
constexpr char kAceSignature[] = "Standard ACE DB";
constexpr std::size_t kSignatureSize = sizeof kJetSignature - 1;
constexpr std::size_t kVersionOffset = 0x14;
constexpr std::uint8_t kVersionJet3 = 0x00;
constexpr std::uint8_t kVersionJet4 = 0x01;
// 0x02 and above: the formats of Access 2007 and later (.accdb).
constexpr std::uint8_t kVersionAceFirst = 0x02;
constexpr std::size_t kScrambledOffset = 0x18;
constexpr std::size_t kScrambledSizeJet4 = 128;
constexpr std::size_t kCodePageOffset = 0x3C;
constexpr std::size_t kDatabaseKeyOffset = 0x3E;
// The database password: 20 UTF-16 units, each byte further masked with the four low bytes of the
// whole days of the creation date (an empty password leaves the mask itself, or zeros).
constexpr std::size_t kPasswordOffset = 0x42;
constexpr std::size_t kPasswordSize = 40;
constexpr std::size_t kSortOrderOffset = 0x6E;
constexpr std::size_t kCreatedOffset = 0x72;
constexpr std::uint16_t kCodePage1252 = 1252;
constexpr std::uint16_t kSortOrderGeneral = 0x0409;

// Scrambles or unscrambles (the same operation) the header region that starts at
// kScrambledOffset, `size` bytes long.
void ScrambleHeader(std::uint8_t* region, std::size_t size = kScrambledSizeJet4);

// Data and long-value pages: rows from the end of the page, their offsets after the header.
constexpr std::size_t kDataRowCountOffset = 12;
constexpr std::size_t kDataRowsOffset = 14;
constexpr std::uint16_t kRowOffsetMask = 0x1FFF;
constexpr unsigned kMaxRowsPerPage = 255;  // a row pointer keeps the row number in one byte
constexpr std::size_t kMaxRowSize = kPageSize - kDataRowsOffset - 2;

// Usage maps (type 0: a start page, then one bit per page).
constexpr std::size_t kMinUsageMapSize = 64;

// Table definition.
constexpr std::size_t kTdefRowCountOffset = 16;
constexpr std::size_t kTdefAutoNumberOffset = 20;
constexpr std::size_t kTdefTableTypeOffset = 40;
constexpr std::size_t kTdefMaxColumnsOffset = 41;
constexpr std::size_t kTdefVarColumnsOffset = 43;
constexpr std::size_t kTdefColumnCountOffset = 45;
constexpr std::size_t kTdefIndexCountOffset = 47;
constexpr std::size_t kTdefRealIndexCountOffset = 51;
constexpr std::size_t kTdefUsedPagesOffset = 55;
constexpr std::size_t kTdefFreePagesOffset = 59;
constexpr std::size_t kTdefColumnsOffset = 63;  // real index entries, then the columns
constexpr std::size_t kRealIndexEntrySize = 12;
constexpr std::size_t kColumnEntrySize = 25;
constexpr std::size_t kRealIndexDefinitionSize = 52;
constexpr std::size_t kLogicalIndexDefinitionSize = 28;
constexpr std::uint8_t kTableTypeUser = 0x4E;
constexpr std::uint8_t kTableTypeSystem = 0x53;
constexpr std::uint8_t kColumnFixed = 0x01;
constexpr std::uint8_t kColumnUpdatable = 0x02;
constexpr std::uint8_t kColumnAutoLong = 0x04;
constexpr std::size_t kMaxColumns = 255;
constexpr std::size_t kMaxIndexColumns = 10;
constexpr std::uint8_t kIndexUnique = 0x01;
constexpr std::uint8_t kIndexRequired = 0x08;
constexpr std::uint8_t kIndexTypePrimary = 0x01;
constexpr long kMaxNameLength = 64;

// Index pages: entries from kIndexEntriesOffset, a bit mask marking where each one ends.
constexpr std::size_t kIndexMaskOffset = 0x1B;
constexpr std::size_t kIndexEntriesOffset = 0x1E0;
static_assert((kIndexEntriesOffset - kIndexMaskOffset) * 8 > kPageSize - kIndexEntriesOffset,
              "the mask marks an end anywhere up to the end of the page");

// Memo and OLE values: a 12-byte header in the row (length and kind, pointer), the data inline
// after it, in one long-value row, or in a chain of them.
constexpr std::size_t kLongValueHeaderSize = 12;
constexpr std::uint32_t kLongValueInline = 0x80000000;
constexpr std::uint32_t kLongValueSinglePage = 0x40000000;
constexpr std::size_t kMaxLongValue = 0x00FFFFFF;
constexpr std::size_t kInlineLongValueLimit = 1024;
constexpr std::size_t kInlineRowLimit = 2048;

// Catalogue.
constexpr std::uint32_t kCatalogPage = 2;
constexpr std::int64_t kObjectTable = 1;
constexpr std::int64_t kObjectContainer = 3;

}  // namespace jet::format
