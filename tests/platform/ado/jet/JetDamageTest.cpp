// Damaged, cut and foreign files are refused with a reason; none of them crashes or hangs the
// reader (the test build runs under the address and undefined-behaviour sanitizers).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "platform/ado/jet/JetFormat.h"
#include "platform/ado/jet/JetWriter.h"
#include "tests/platform/ado/jet/JetSample.h"
#include "tests/platform/ado/jet/JetSpoil.h"
#include "tests/support/TempDir.h"

namespace jet::test {
namespace {

// Encodes the sample in memory and returns the bytes. It uses EXPECT rather than ASSERT because a
// fatal gtest assertion may stand only in a function returning void; after a failure the caller
// still gets whatever the image holds.
Image SampleImage(bool small = false) {
  Database db = Sample();
  // The small one keeps a row of each table, with its memo and OLE value inline: few pages, each
  // holding a different structure.
  if (small) {
    // Cutting each table to its first row drops Journal's memos of 4,096 and 20,000 characters and
    // its 5,000-byte picture, which sit in the second and third rows.
    for (Table& t : db.tables) t.rows.resize(1);
  }
  Image image;
  std::string error;
  EXPECT_TRUE(EncodeDatabase(db, NameCheck::kAccessRules, &image, &error)) << error;
  return image;
}

void Save(const std::string& path, const Image& image) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement; a read
  // that follows sees the whole file. An empty image leaves a file of zero bytes.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                               static_cast<std::streamsize>(image.size()));
}

// Replaces the file at `path` with the image and reads it into a database that is then thrown
// away: callers judge only the result and the error text.
bool Read(const std::string& path, const Image& image, std::string* error) {
  Save(path, image);
  Database db;
  return ReadDatabase(path, &db, error);
}

TEST(JetDamage, ForeignAndBrokenFilesAreRefusedWithTheirReason) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below capture nothing and must work out each offset
    // from the image they are given.
    void (*spoil)(Image*);
    // A part of the expected error text, not the whole of it.
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"empty", [](Image* i) { i->clear(); }, "empty"},
      {"a few random bytes", [](Image* i) { i->assign({0x00, 0x13, 0x37}); }, "no Access database"},
      {"no definition page", [](Image* i) { (*i)[0] = 0x01; }, "no Access database"},
      {"cut inside a page", [](Image* i) { i->resize(i->size() - 100); }, "cut off"},
      {"cut before the catalogue", [](Image* i) { i->resize(2 * format::kPageSize); }, "cut off"},
      {"Jet 3", [](Image* i) { (*i)[format::kVersionOffset] = 0x00; }, "Jet 3"},
      {"a later version", [](Image* i) { (*i)[format::kVersionOffset] = 0x03; }, "Access 2007 or later (.accdb)"},
      {"encrypted", [](Image* i) { (*i)[format::kDatabaseKeyOffset] ^= 0x01; }, "encrypted"},
      {"catalogue column count",
       [](Image* i) { (*i)[2 * format::kPageSize + format::kTdefColumnCountOffset + 1] = 0x7F; }, "column counts"},
      {"catalogue page map outside",
       [](Image* i) { Put32(i, 2 * format::kPageSize + format::kTdefUsedPagesOffset, 0x00FFFF00); }, "page map"},
      {"catalogue definition continues outside",
       [](Image* i) { Put32(i, 2 * format::kPageSize + 4, 0x00FFFFFF); }, "outside the file"},
      {"catalogue definition continues on itself", [](Image* i) { Put32(i, 2 * format::kPageSize + 4, 2); },
       "circle"},
      {"not an Access file at all", [](Image* i) { (*i)[format::kSignatureOffset] = 'X'; }, "no Access database"},
      {"an .accdb file",
       [](Image* i) {
         // The signature is overwritten in place at the same length, so every later header offset
         // still holds.
         std::copy(format::kAceSignature, format::kAceSignature + format::kSignatureSize,
                   i->begin() + format::kSignatureOffset);
         (*i)[format::kVersionOffset] = 0x02;
       },
       ".accdb"},
      {"protected by a password", [](Image* i) { SetPassword(i, "secret"); }, "password"},
      {"cut on the page boundary before a table's rows",
       [](Image* i) { i->resize(FirstTableDataPage(*i)); }, "cut off"},
      {"a table's data page zeroed (a bad sector)",
       [](Image* i) { ZeroPage(i, FirstTableDataPage(*i)); },
       "no data page of it"},
      {"a row marked deleted",
       [](Image* i) { (*i)[FirstTableDataPage(*i) + format::kDataRowsOffset + 1] |= 0x40; }, "declares"},
      {"more rows declared than the pages hold",
       [](Image* i) {
         // A data page names its owner's page number at offset 4. Multiplied by the page size it
         // gives the byte offset of the table definition; FirstTableDataPage has already checked
         // that this page lies inside the image and is a definition.
         const std::size_t tdef = Get32(*i, FirstTableDataPage(*i) + 4) * format::kPageSize;
         // Only the declared count goes up by one. The rows stay as they were, so a reader that
         // counts them comes out one short.
         Put32(i, tdef + format::kTdefRowCountOffset, Get32(*i, tdef + format::kTdefRowCountOffset) + 1);
       },
       "declares"},
      {"fewer catalogue rows than declared",
       [](Image* i) {
         // The catalogue's definition has a fixed page number, so no data page is needed to find
         // it.
         const std::size_t tdef = format::kCatalogPage * format::kPageSize;
         Put32(i, tdef + format::kTdefRowCountOffset, Get32(*i, tdef + format::kTdefRowCountOffset) - 1);
       },
       "the file's catalogue declares"},
  };
  tv::test::TempDir dir;
  std::string error;
  Database db;
  // The directory is still empty here, so this covers a path at which no file exists.
  EXPECT_FALSE(ReadDatabase(dir.file("missing.mdb"), &db, &error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
  for (const Case& c : cases) {
    // A new image for each case keeps the damage of one from adding to that of the next.
    Image image = SampleImage();
    c.spoil(&image);
    // Without this, a reason left by the previous case could satisfy the search below.
    error.clear();
    EXPECT_FALSE(Read(dir.file("Damaged.mdb"), image, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

// Reads one image twice: as the encoder wrote it, and with the password area rewritten to hold the
// mask alone.
TEST(JetDamage, AFileWithoutPasswordReadsWhetherItsPasswordAreaIsMaskedOrZero) {
  tv::test::TempDir dir;
  Image image = SampleImage(true);
  std::string error;
  EXPECT_TRUE(Read(dir.file("Zeros.mdb"), image, &error)) << error;
  // An empty password makes every plain byte 0, so each byte becomes a byte of the creation day.
  // Day 45000 is 0xAFC8, which gives C8 AF 00 00 over and over before the header is scrambled
  // again.
  SetPassword(&image, "");
  EXPECT_TRUE(Read(dir.file("Masked.mdb"), image, &error)) << error;
}

// Every page boundary cut and overwritten bytes spread over every page: each read ends with a
// result, whatever it is, and a cut file that reads at all reads every row. (The fuzz target over
// the reader goes much further.)
TEST(JetDamage, CutsAndOverwrittenBytesNeverCrashTheReader) {
  tv::test::TempDir dir;
  const std::string path = dir.file("Damaged.mdb");
  const Image original = SampleImage();
  std::string error;
  // Runs from one page to one less than the full count, so each cut keeps something and loses
  // something: an image of 10 pages is cut to 1 through 9.
  for (std::size_t pages = 1; pages < original.size() / format::kPageSize; ++pages) {
    Image cut(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(pages * format::kPageSize));
    Save(path, cut);
    Database db;
    // A refusal is a valid outcome; only a read that claims success is held to the row counts
    // below.
    if (!ReadDatabase(path, &db, &error)) continue;
    const Database whole = Sample();
    for (const Table& t : whole.tables) {
      // Looked up by name because the reader returns system tables as well.
      const auto read = std::find_if(db.tables.begin(), db.tables.end(), [&t](const Table& r) { return r.name == t.name; });
      // Fatal, because the next line dereferences the iterator.
      ASSERT_NE(read, db.tables.end()) << "cut after " << pages << " pages: " << t.name << " is missing";
      EXPECT_EQ(read->rows.size(), t.rows.size()) << "cut after " << pages << " pages: " << t.name;
    }
  }
  const Image small = SampleImage(true);
  // The fixed seed yields the same positions and values on every run, so a failure can be
  // repeated.
  std::mt19937 random(28);
  constexpr int kBytesPerPage = 24;
  for (std::size_t page = 0; page < small.size() / format::kPageSize; ++page) {
    for (int k = 0; k < kBytesPerPage; ++k) {
      // Half of them among the page's header and first rows, where most structure lies.
      const std::size_t within = k % 2 ? random() % 128 : random() % format::kPageSize;
      // Starting from the undamaged image means that each read meets one overwritten byte at most;
      // the random value may equal the old one.
      Image image = small;
      image[page * format::kPageSize + within] = static_cast<std::uint8_t>(random());
      (void)Read(path, image, &error);
    }
  }
}

}  // namespace
}  // namespace jet::test
