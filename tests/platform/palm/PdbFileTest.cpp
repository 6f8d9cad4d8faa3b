// The handheld database file form: a hand-built file read field by field and written back byte
// for byte, a round trip through every record attribute, damaged files refused without reading
// outside them, and saving and loading under a private prefix.
#include "platform/palm/PdbFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/WinFile.h"
#include "tests/support/ScopedPrefix.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores v high byte first, the order of every multi-byte field in the fixture: Put16(b, 76, 2)
// leaves 00 02 at 76 and 77. Nothing checks the index, so b must already reach past at + 1.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, static_cast<std::uint16_t>(v >> 16));
  Put16(b, at + 2, static_cast<std::uint16_t>(v));
}

// "FoodDB" with app info "AI", no sort info, and two records: "abc" (deleted, dirty, category 3,
// id 0x0A0B0C) and "Z" (secret, id 1). List ends at 94, gap to 96, app info at 96, records at 98
// and 101, 102 bytes in all.
Bytes Fixture() {
  // The zero fill supplies whatever is not set below: the NULs after the six letters of the name,
  // the upper id bytes at 91 and 92, and the two gap bytes at 94 and 95.
  Bytes b(102, 0);
  const std::string name = "FoodDB";
  std::copy(name.begin(), name.end(), b.begin());
  Put16(b, 32, 0x0008);
  Put16(b, 34, 3);
  Put32(b, 36, 0xB1234567);
  Put32(b, 40, 0xB2000001);
  Put32(b, 44, 0xB0000002);
  Put32(b, 48, 7);
  // Blocks are stored as offsets without lengths. With no sort info (offset 0), the app info runs
  // up to the first record: 98 - 96 = 2 bytes.
  Put32(b, 52, 96);
  Put32(b, 56, 0);
  Put32(b, 60, palm::FourCc("DATA"));
  Put32(b, 64, palm::FourCc("TrmV"));
  Put32(b, 68, 0x1234);
  Put32(b, 72, 0);
  Put16(b, 76, 2);
  // A list entry takes eight bytes: offset (4), attributes (1), id (3). Entry 0 fills 78 to 85 and
  // entry 1 fills 86 to 93. A record ends where the next begins, 101 - 98 = 3 bytes, and the last
  // one ends with the file, 102 - 101 = 1.
  Put32(b, 78, 98);
  // Flags sit in the high four bits and the category in the low four: 0xC0 is deleted and dirty, 3
  // the category.
  b[82] = 0xC3;
  b[83] = 0x0A, b[84] = 0x0B, b[85] = 0x0C;
  Put32(b, 86, 101);
  b[90] = 0x10;
  b[93] = 0x01;
  b[96] = 'A', b[97] = 'I';
  b[98] = 'a', b[99] = 'b', b[100] = 'c';
  b[101] = 'Z';
  return b;
}

TEST(PdbFileTest, HandBuiltFileDecodesFieldByFieldAndEncodesBackIdentically) {
  const Bytes file = Fixture();
  palm::PdbDatabase db;
  std::string error;
  ASSERT_TRUE(palm::DecodePdb(file.data(), file.size(), &db, &error)) << error;
  EXPECT_EQ(db.name, "FoodDB");
  EXPECT_EQ(db.attributes, 0x0008);
  EXPECT_EQ(db.version, 3);
  EXPECT_EQ(db.creationDate, 0xB1234567u);
  EXPECT_EQ(db.modificationDate, 0xB2000001u);
  EXPECT_EQ(db.backupDate, 0xB0000002u);
  EXPECT_EQ(db.modificationNumber, 7u);
  EXPECT_EQ(db.appInfo, (Bytes{'A', 'I'}));
  EXPECT_TRUE(db.sortInfo.empty());
  // Spelt as a number, 'D' 'A' 'T' 'A' from the top byte down, so that FourCc is not merely
  // compared with itself.
  EXPECT_EQ(db.type, 0x44415441u);
  EXPECT_EQ(db.creator, 0x54726D56u);
  EXPECT_EQ(db.uniqueIdSeed, 0x1234u);
  ASSERT_EQ(db.records.size(), 2u);
  EXPECT_EQ(db.records[0].attributes, palm::kRecDeleted | palm::kRecDirty | 3);
  EXPECT_EQ(db.records[0].uniqueId, 0x0A0B0Cu);
  EXPECT_EQ(db.records[0].data, (Bytes{'a', 'b', 'c'}));
  EXPECT_EQ(db.records[1].attributes, palm::kRecSecret);
  EXPECT_EQ(db.records[1].uniqueId, 1u);
  EXPECT_EQ(db.records[1].data, (Bytes{'Z'}));

  Bytes encoded;
  ASSERT_TRUE(palm::EncodePdb(db, &encoded, &error)) << error;
  EXPECT_EQ(encoded, file);
}

TEST(PdbFileTest, RoundTripKeepsEveryAttributeBitIdAndBlock) {
  palm::PdbDatabase db;
  db.name = std::string(palm::kPdbNameMax, 'N');
  // Any attribute bits will do here except kPdbResourceDb, which the encoder refuses.
  db.attributes = 0x8008;
  db.version = 0xFFFF;
  db.creationDate = 1, db.modificationDate = 0xFFFFFFFF, db.backupDate = 0x80000000;
  db.modificationNumber = 0x01020304;
  db.appInfo = {0, 1, 2, 3, 0xFF};
  db.sortInfo = {9, 8};
  db.type = palm::FourCc("DATA"), db.creator = palm::FourCc("TrmV"), db.uniqueIdSeed = 0x00ABCDEF;
  const std::uint8_t attributes[] = {palm::kRecDeleted, palm::kRecDirty, palm::kRecBusy, palm::kRecSecret,
                                     palm::kRecCategoryMask, 0xFF, 0};
  std::uint32_t id = 0;
  // The length a % 5 is 0 for both 0xFF and 0, so the file ends in two empty records. Their
  // offsets are equal and point at the very end of the file, which the decoder has to accept.
  for (std::uint8_t a : attributes) {
    db.records.push_back({a, id, Bytes(a % 5, a)});  // some records empty
    id = id * 3 + 0x10101;
  }
  // The seventh id from the loop is 0x797979 * 3 + 0x10101 = 0x16D6D6C, more than 24 bits, and
  // would make the encoder refuse the database. Replacing it also covers the largest id allowed.
  db.records.back().uniqueId = palm::kPdbUniqueIdMax;

  Bytes encoded;
  std::string error;
  ASSERT_TRUE(palm::EncodePdb(db, &encoded, &error)) << error;
  palm::PdbDatabase back;
  ASSERT_TRUE(palm::DecodePdb(encoded.data(), encoded.size(), &back, &error)) << error;
  EXPECT_EQ(back, db);

  // Nothing to hold: no blocks, no records.
  palm::PdbDatabase empty;
  ASSERT_TRUE(palm::EncodePdb(empty, &encoded, &error)) << error;
  // The two gap bytes follow the record list even when the list has no entries.
  EXPECT_EQ(encoded.size(), palm::kPdbHeaderSize + 2);
  ASSERT_TRUE(palm::DecodePdb(encoded.data(), encoded.size(), &back, &error)) << error;
  // back still held the full database from above, so equality also shows that decoding leaves
  // nothing of the earlier contents behind.
  EXPECT_EQ(back, empty);
}

TEST(PdbFileTest, WhatTheFormatCannotHoldIsNotEncoded) {
  // Each change breaks one limit. A 32-character name leaves no room for its NUL in the 32-byte
  // field, and 65536 records would wrap to 0 in the 16-bit count.
  const std::vector<std::pair<const char*, std::function<void(palm::PdbDatabase&)>>> cases = {
      {"name too long", [](palm::PdbDatabase& db) { db.name = std::string(32, 'N'); }},
      {"name with NUL", [](palm::PdbDatabase& db) { db.name = std::string("a\0b", 3); }},
      {"unique id over 24 bits", [](palm::PdbDatabase& db) { db.records[0].uniqueId = 0x1000000; }},
      {"resource database", [](palm::PdbDatabase& db) { db.attributes |= palm::kPdbResourceDb; }},
      {"too many records", [](palm::PdbDatabase& db) { db.records.resize(65536); }},
  };
  for (const auto& [what, change] : cases) {
    palm::PdbDatabase db;
    // One valid record makes the database encodable before the change, so the refusal can come
    // only from the change, and gives the id case a record to alter.
    db.records.push_back({0, 1, {1}});
    change(db);
    Bytes encoded = {42};
    std::string error;
    EXPECT_FALSE(palm::EncodePdb(db, &encoded, &error)) << what;
    EXPECT_FALSE(error.empty()) << what;
    EXPECT_EQ(encoded, Bytes{42}) << what;
  }
}

TEST(PdbFileTest, DamagedFilesAreRefusedWithoutReadingOutsideThem) {
  // The numbers sit just past a limit of the fixture: 77 is one byte less than the header, 97 lies
  // before the first record at 98, 103 is past the end at 102, 80 is inside the list (78 to 93),
  // 100 is after the first record's start and 95 is before the app info at 96. A count of 0xFFFF
  // would need 78 + 8 * 65535 = 524358 bytes.
  const std::vector<std::pair<const char*, std::function<void(Bytes&)>>> cases = {
      {"shorter than the header", [](Bytes& b) { b.resize(77); }},
      {"empty", [](Bytes& b) { b.clear(); }},
      {"name not terminated", [](Bytes& b) { std::fill(b.begin(), b.begin() + 32, 'N'); }},
      {"record count beyond the file", [](Bytes& b) { Put16(b, 76, 0xFFFF); }},
      {"record list cut short", [](Bytes& b) { b.resize(90); }},
      {"records out of order", [](Bytes& b) { Put32(b, 86, 97); }},
      {"record beyond the file", [](Bytes& b) { Put32(b, 86, 103); }},
      {"record offset huge", [](Bytes& b) { Put32(b, 86, 0xFFFFFFFF); }},
      {"app info inside the record list", [](Bytes& b) { Put32(b, 52, 80); }},
      {"app info after the records", [](Bytes& b) { Put32(b, 52, 100); }},
      {"sort info before app info", [](Bytes& b) { Put32(b, 56, 95); }},
      {"resource database", [](Bytes& b) { Put16(b, 32, 0x0001); }},
      {"chained record list", [](Bytes& b) { Put32(b, 72, 200); }},
  };
  for (const auto& [what, damage] : cases) {
    Bytes file = Fixture();
    damage(file);
    palm::PdbDatabase db;
    db.name = "untouched";
    std::string error;
    EXPECT_FALSE(palm::DecodePdb(file.data(), file.size(), &db, &error)) << what;
    EXPECT_FALSE(error.empty()) << what;
    EXPECT_EQ(db.name, "untouched") << what;
  }

  // Every cut of the file short of its last record's start is refused; the sanitizers watch the
  // reads. (A cut at the last record's start is a valid file whose last record is empty.)
  const Bytes file = Fixture();
  for (std::size_t length = 0; length < 101; ++length) {
    // A vector of exactly this length puts any read past the cut outside its elements. At length 0
    // data() may be null, so the size has to be checked before the pointer is used.
    Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
    palm::PdbDatabase db;
    std::string error;
    EXPECT_FALSE(palm::DecodePdb(cut.data(), cut.size(), &db, &error)) << length;
  }
}

class PdbFileSaveTest : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(prefix_.file("handheld/Ann/ram")); }
  // An armed fault outlives the test that set it. A failing ASSERT returns before the test's own
  // disarm, and the fault would then strike the next test.
  void TearDown() override { win::DisarmFileFault(); }

  std::string Path() const { return prefix_.file("handheld/Ann/ram/FoodDB.pdb"); }

  tv::test::ScopedPrefix prefix_;
};

TEST_F(PdbFileSaveTest, SavedDatabaseLoadsBackAndReplacesTheOldOneWhole) {
  palm::PdbDatabase db;
  const Bytes fixture = Fixture();
  std::string error;
  ASSERT_TRUE(palm::DecodePdb(fixture.data(), fixture.size(), &db, &error)) << error;
  ASSERT_TRUE(palm::SavePdbFile(Path(), db, &error)) << error;
  EXPECT_EQ(std::filesystem::file_size(Path()), fixture.size());

  palm::PdbDatabase loaded;
  ASSERT_TRUE(palm::LoadPdbFile(Path(), &loaded, &error)) << error;
  EXPECT_EQ(loaded, db);

  db.records.push_back({palm::kRecDirty, 77, {'n', 'e', 'w'}});
  ASSERT_TRUE(palm::SavePdbFile(Path(), db, &error)) << error;
  ASSERT_TRUE(palm::LoadPdbFile(Path(), &loaded, &error)) << error;
  EXPECT_EQ(loaded, db);
  EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp"));
}

TEST_F(PdbFileSaveTest, FailedSaveLeavesTheOldFileAndFailedLoadSaysWhy) {
  palm::PdbDatabase db;
  db.name = "FoodDB";
  db.records.push_back({0, 1, {1, 2, 3}});
  std::string error;
  ASSERT_TRUE(palm::SavePdbFile(Path(), db, &error)) << error;

  // Differs from db in having no records, so a save that got through in spite of the fault would
  // show in the load below.
  palm::PdbDatabase changed = db;
  changed.records.clear();
  for (win::FileFault fault : {win::FileFault::kFail, win::FileFault::kShort}) {
    // The fault is armed again for each round. True is passed ahead of a save, false ahead of the
    // load further down.
    win::ArmFileFault(true, 1, fault);
    error.clear();
    EXPECT_FALSE(palm::SavePdbFile(Path(), changed, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp"));
  }
  win::DisarmFileFault();
  palm::PdbDatabase loaded;
  ASSERT_TRUE(palm::LoadPdbFile(Path(), &loaded, &error)) << error;
  EXPECT_EQ(loaded, db);

  // A read that delivers fewer bytes than asked must fail the load, not decode the part that
  // arrived.
  win::ArmFileFault(false, 1, win::FileFault::kShort);
  EXPECT_FALSE(palm::LoadPdbFile(Path(), &loaded, &error));
  win::DisarmFileFault();

  error.clear();
  EXPECT_FALSE(palm::LoadPdbFile(prefix_.file("handheld/Ann/ram/Missing.pdb"), &loaded, &error));
  EXPECT_NE(error.find("Missing.pdb"), std::string::npos) << error;

  // A damaged file on disk is refused, not read as an empty database.
  std::filesystem::resize_file(Path(), 50);
  // Fifty bytes are fewer than the 78 of the header, hence the word looked for in the message.
  error.clear();
  EXPECT_FALSE(palm::LoadPdbFile(Path(), &loaded, &error));
  EXPECT_NE(error.find("header"), std::string::npos) << error;
}

}  // namespace
